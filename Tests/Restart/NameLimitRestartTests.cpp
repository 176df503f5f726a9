// The longest name each rule accepts is used the way that derives the longest name from it (a RepNotify variable and
// a recompile, a component overridden in a child Blueprint, a save), saved, and read back after a restart; one
// character more is refused. A package file holding a longer name than the engine takes is refused at load.
#include "RestartTestSupport.h"

#include "Common/OrvaneAIDerivedNames.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "StandIn/LogCapture.h"

using namespace RestartTest;

namespace
{
	using OrvaneAIDerivedNames::ESource;

	class FNameLimitRestartTest : public FRestartTest
	{
	protected:
		FToolAnswer CreateBlueprint(const FString& Folder, const FString& Name, const FString& Parent)
		{
			return Tool(&FOrvaneAIModule::HandleCreateAsset, FString::Printf(TEXT("{\"asset_type\":\"Blueprint\",\"path\":\"%s\",\"name\":\"%s\",\"parent_class\":\"%s\"}"), *Folder, *Name, *Parent));
		}

		void Save(const FString& PackageName)
		{
			const FToolAnswer Saved = ManageAsset(FString::Printf(TEXT("\"action\":\"save\",\"asset_path\":\"%s\""), *PackageName));
			ASSERT_TRUE(Saved.bSuccess) << Utf8(Saved.Raw.Left(600));
		}

		/** The error code of the first failed operation of a batch, or of the envelope; empty when all succeeded. */
		static FString Refusal(const FToolAnswer& Answer)
		{
			if (!Answer.bSuccess) { return Answer.ErrorCode; }
			const TSharedPtr<FJsonObject> First = Answer.Item(TEXT("results"), 0);
			bool bSuccess = true;
			if (First.IsValid() && First->TryGetBoolField(TEXT("success"), bSuccess) && !bSuccess) { return First->GetStringField(TEXT("error_code")); }
			return FString();
		}
	};
}

TEST_F(FNameLimitRestartTest, TheLongestRepNotifyVariableCompilesTwiceSavesAndReadsBack)
{
	const TCHAR* const Lamp = TEXT("/Game/Blueprints/BP_Lamp");
	const int32 Longest = OrvaneAIDerivedNames::MaxNameLength(ESource::Variable);
	const auto AddNotified = [this, Lamp](int32 Length)
	{
		return ManageBlueprint(Lamp, FString::Printf(TEXT("[{\"action\":\"add_variable\",\"name\":\"%s\",\"type\":\"float\",\"replication\":\"RepNotify\"}]"), *FString::ChrN(Length, TEXT('R'))));
	};
	EXPECT_EQ(Utf8(Refusal(AddNotified(Longest + 1))), "INVALID_NAME");
	ASSERT_EQ(Utf8(Refusal(AddNotified(Longest))), "");
	// A recompile retires the notify function made by the first compile under a longer name.
	const FToolAnswer Compiled = Tool(&FOrvaneAIModule::HandleCompile, FString::Printf(TEXT("{\"blueprint\":\"%s\"}"), Lamp));
	ASSERT_TRUE(Compiled.bSuccess) << Utf8(Compiled.Raw.Left(600));
	Save(Lamp);
	const FString Read = FString::Printf(TEXT("{\"class_name\":\"%s.BP_Lamp_C\",\"limit\":200}"), Lamp);
	const FString Before = ReadBack(&FOrvaneAIModule::HandleInspectClass, Read);
	ASSERT_TRUE(Before.Contains(TEXT("OnRep_") + FString::ChrN(Longest, TEXT('R')))) << Utf8(Before.Left(400));

	Restart();
	EXPECT_EQ(Utf8(ReadBack(&FOrvaneAIModule::HandleInspectClass, Read)), Utf8(Before));
}

TEST_F(FNameLimitRestartTest, TheLongestComponentOverriddenInAChildSavesAndTheChildLoads)
{
	const int32 Longest = OrvaneAIDerivedNames::MaxNameLength(ESource::Component);
	const FString Component = FString::ChrN(Longest, TEXT('C'));
	ASSERT_TRUE(CreateBlueprint(TEXT("/Game/Limits"), TEXT("BP_Parent"), TEXT("Actor")).bSuccess);
	const auto AddComponent = [this](const FString& Name)
	{
		return ManageComponents(TEXT("/Game/Limits/BP_Parent"), FString::Printf(TEXT("[{\"action\":\"add_component\",\"class\":\"SceneComponent\",\"name\":\"%s\"}]"), *Name));
	};
	EXPECT_EQ(Utf8(Refusal(AddComponent(Component + TEXT("C")))), "INVALID_NAME");
	ASSERT_EQ(Utf8(Refusal(AddComponent(Component))), "");
	ASSERT_TRUE(CreateBlueprint(TEXT("/Game/Limits"), TEXT("BP_Child"), TEXT("/Game/Limits/BP_Parent.BP_Parent_C")).bSuccess);
	const FToolAnswer Overridden = ManageComponents(TEXT("/Game/Limits/BP_Child"),
		FString::Printf(TEXT("[{\"action\":\"set_component_property\",\"name\":\"%s\",\"property\":\"bHiddenInGame\",\"value\":\"true\"}]"), *Component));
	ASSERT_EQ(Utf8(Refusal(Overridden)), "") << Utf8(Overridden.Raw.Left(600));
	Save(TEXT("/Game/Limits/BP_Parent"));
	Save(TEXT("/Game/Limits/BP_Child"));
	const FString Read = FString::Printf(TEXT("{\"blueprint\":\"/Game/Limits/BP_Child\",\"operations\":[{\"action\":\"get_component_property\",\"name\":\"%s\",\"property\":\"bHiddenInGame\"}]}"), *Component);
	const FString Before = ReadBack(&FOrvaneAIModule::HandleManageComponents, Read);
	ASSERT_TRUE(Before.Contains(TEXT("true"), ESearchCase::IgnoreCase)) << Utf8(Before.Left(300));

	Restart();
	EXPECT_EQ(Utf8(ReadBack(&FOrvaneAIModule::HandleManageComponents, Read)), Utf8(Before));
}

TEST_F(FNameLimitRestartTest, TheLongestAssetNameAndPackageNameSaveAndLoad)
{
	// The asset name: its save writes <name>.uasset.saving first, a file name of at most 255 bytes.
	const FString LongestName = FString::ChrN(OrvaneAIDerivedNames::MaxAssetNameBytes, TEXT('A'));
	EXPECT_EQ(Utf8(CreateBlueprint(TEXT("/Game/Limits"), LongestName + TEXT("A"), TEXT("Actor")).ErrorCode), "INVALID_ASSET_NAME");
	ASSERT_TRUE(CreateBlueprint(TEXT("/Game/Limits"), LongestName, TEXT("Actor")).bSuccess);
	Save(TEXT("/Game/Limits/") + LongestName);
	// The object path <package>.<asset>: the longest its default object's path leaves room for, in deep folders.
	FString Folder = TEXT("/Game");
	for (int32 Depth = 0; Depth < 4; ++Depth) { Folder /= FString::ChrN(200, TEXT('D')); }
	const int32 LongestObjectPath = OrvaneAIDerivedNames::MaxNameLength(ESource::AssetObjectPath);
	const FString Deepest = FString::ChrN((LongestObjectPath - Folder.Len() - 2) / 2, TEXT('B'));
	EXPECT_EQ(Utf8(CreateBlueprint(Folder, Deepest + TEXT("B"), TEXT("Actor")).ErrorCode), "INVALID_ASSET_PATH");
	ASSERT_TRUE(CreateBlueprint(Folder, Deepest, TEXT("Actor")).bSuccess);
	ASSERT_GE((Folder / Deepest + TEXT(".") + Deepest).Len(), LongestObjectPath - 1);
	Save(Folder / Deepest);
	const FString Variable = TEXT("[{\"action\":\"add_variable\",\"name\":\"Kept\",\"type\":\"int\",\"default_value\":\"7\"}]");
	ASSERT_EQ(Utf8(Refusal(ManageBlueprint(Folder / Deepest, Variable))), "");
	Save(Folder / Deepest);
	const FString Read = FString::Printf(TEXT("{\"blueprint\":\"%s\",\"operations\":[{\"action\":\"get_class_default\",\"property\":\"Kept\"}]}"), *(Folder / Deepest));
	const FString Before = ReadBack(&FOrvaneAIModule::HandleManageBlueprint, Read);

	Restart();
	EXPECT_TRUE(IFileManager::Get().FileExists(*FileOf(TEXT("/Game/Limits/") + LongestName)));
	EXPECT_TRUE(Tool(&FOrvaneAIModule::HandleDescribeGraph, FString::Printf(TEXT("{\"blueprint\":\"/Game/Limits/%s\"}"), *LongestName)).bSuccess);
	EXPECT_EQ(Utf8(ReadBack(&FOrvaneAIModule::HandleManageBlueprint, Read)), Utf8(Before));
}

TEST_F(FNameLimitRestartTest, APackageFileHoldingANameTooLongForTheEngineIsRefusedAndTheEditorGoesOn)
{
	// A file written by hand or by another tool: its first pin name is longer than any engine name.
	const FString Lamp = FileOf(TEXT("/Game/Blueprints/BP_Lamp"));
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *Lamp));
	const int32 At = Text.Find(TEXT("PinName=\""));
	ASSERT_NE(At, INDEX_NONE);
	Text.InsertAt(At + 9, FString::ChrN(NAME_SIZE + 100, TEXT('P')));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Lamp));

	Restart();
	UE::StandIn::FLogCapture Log;
	EXPECT_EQ(Utf8(Tool(&FOrvaneAIModule::HandleDescribeGraph, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Lamp\"}")).ErrorCode), "BLUEPRINT_NOT_FOUND");
	EXPECT_TRUE(Log.ContainsText(TEXT("cannot read"))) << "the refusal names the file";
	EXPECT_TRUE(Log.ContainsText(TEXT("name too long")));
	EXPECT_TRUE(Tool(&FOrvaneAIModule::HandleDescribeGraph, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\"}")).bSuccess) << "the editor goes on";
}
