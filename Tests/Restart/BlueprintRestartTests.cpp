// Blueprints changed through the tools read back the same after a restart: class defaults, native component values,
// and assets renamed, moved, duplicated or deleted.
#include "RestartTestSupport.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/FileHelper.h"

using namespace RestartTest;

namespace
{
	const TCHAR* const Door = TEXT("/Game/Blueprints/BP_Door");
	const TCHAR* const Hero = TEXT("/Game/Blueprints/BP_Hero");

	class FBlueprintRestartTest : public FRestartTest
	{
	protected:
		/** The value get_class_default answers for the property. */
		FString ClassDefault(const TCHAR* Blueprint, const TCHAR* Property)
		{
			const FToolAnswer Answer = ManageBlueprint(Blueprint, FString::Printf(TEXT("[{\"action\":\"get_class_default\",\"property\":\"%s\"}]"), Property));
			const TSharedPtr<FJsonObject> Result = Answer.Item(TEXT("results"), 0);
			return Result.IsValid() ? Result->GetStringField(TEXT("value")) : FString();
		}
		FString ComponentProperty(const TCHAR* Blueprint, const TCHAR* Component, const TCHAR* Property)
		{
			const FToolAnswer Answer = ManageComponents(Blueprint, FString::Printf(TEXT("[{\"action\":\"get_component_property\",\"name\":\"%s\",\"property\":\"%s\"}]"), Component, Property));
			const TSharedPtr<FJsonObject> Result = Answer.Item(TEXT("results"), 0);
			return Result.IsValid() ? Result->GetStringField(TEXT("value")) : FString();
		}
		static FString FileText(const FString& PackageName)
		{
			FString Text;
			FFileHelper::LoadFileToString(Text, *FileOf(PackageName));
			return Text;
		}
		static bool Exists(const FString& PackageName) { return IFileManager::Get().FileExists(*FileOf(PackageName)); }
	};
}

TEST_F(FBlueprintRestartTest, ClassDefaultsAndNativeComponentValuesSurviveARestart)
{
	FToolAnswer Answer = ManageBlueprint(Door, TEXT("[{\"action\":\"set_class_default\",\"property\":\"OpenSpeed\",\"value\":\"12\"},")
		TEXT("{\"action\":\"set_class_default\",\"property\":\"bCanBeDamaged\",\"value\":\"false\"}]"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	Answer = ManageComponents(Hero, TEXT("[{\"action\":\"set_component_property\",\"name\":\"CapsuleComponent\",\"property\":\"CapsuleHalfHeight\",\"value\":\"120\"}]"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const FString Speed = ClassDefault(Door, TEXT("OpenSpeed"));
	const FString Damage = ClassDefault(Door, TEXT("bCanBeDamaged"));
	const FString HalfHeight = ComponentProperty(Hero, TEXT("CapsuleComponent"), TEXT("CapsuleHalfHeight"));
	EXPECT_EQ(FCString::Atod(*Speed), 12.0) << Utf8(Speed);
	EXPECT_TRUE(Damage.Equals(TEXT("false"), ESearchCase::IgnoreCase)) << Utf8(Damage);
	EXPECT_EQ(FCString::Atod(*HalfHeight), 120.0) << Utf8(HalfHeight);

	Restart();
	EXPECT_EQ(Utf8(ClassDefault(Door, TEXT("OpenSpeed"))), Utf8(Speed));
	EXPECT_EQ(Utf8(ClassDefault(Door, TEXT("bCanBeDamaged"))), Utf8(Damage));
	EXPECT_EQ(Utf8(ComponentProperty(Hero, TEXT("CapsuleComponent"), TEXT("CapsuleHalfHeight"))), Utf8(HalfHeight));
	// The default object is saved with the Blueprint, never listed as an asset of its own.
	EXPECT_FALSE(FileText(Door).Contains(TEXT("Asset Name=\"Default__")));
}

TEST_F(FBlueprintRestartTest, RenameMoveDuplicateAndDeleteLeaveTheFilesAsTheyReport)
{
	ASSERT_TRUE(ManageBlueprint(Door, TEXT("[{\"action\":\"set_class_default\",\"property\":\"OpenSpeed\",\"value\":\"7\"}]")).bSuccess);
	FToolAnswer Answer = ManageAsset(TEXT("\"action\":\"rename\",\"asset_path\":\"/Game/Blueprints/BP_Door\",\"new_name\":\"BP_Gate\""));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_FALSE(Exists(Door)) << "the old file goes once the new one is saved";
	EXPECT_TRUE(FileText(TEXT("/Game/Blueprints/BP_Gate")).Contains(TEXT("Value=\"/Game/Blueprints/BP_Gate.BP_Gate_C\"")));
	Answer = ManageAsset(TEXT("\"action\":\"move\",\"asset_path\":\"/Game/Blueprints/BP_Gate\",\"new_path\":\"/Game/Moved\""));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_FALSE(Exists(TEXT("/Game/Blueprints/BP_Gate")));
	EXPECT_TRUE(FileText(TEXT("/Game/Moved/BP_Gate")).Contains(TEXT("Value=\"/Game/Moved/BP_Gate.BP_Gate_C\"")));

	// A duplicate compiles a class of its own and keeps the original's defaults.
	Answer = ManageAsset(TEXT("\"action\":\"duplicate\",\"asset_path\":\"/Game/Moved/BP_Gate\",\"new_name\":\"BP_Gate2\""));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	ASSERT_TRUE(ManageAsset(TEXT("\"action\":\"save\",\"asset_path\":\"/Game/Moved/BP_Gate2\"")).bSuccess);
	EXPECT_TRUE(FileText(TEXT("/Game/Moved/BP_Gate2")).Contains(TEXT("Value=\"/Game/Moved/BP_Gate2.BP_Gate2_C\"")));
	EXPECT_FALSE(FileText(TEXT("/Game/Moved/BP_Gate2")).Contains(TEXT("BP_Gate_C")));

	Restart();
	EXPECT_EQ(ManageAsset(TEXT("\"action\":\"save\",\"asset_path\":\"/Game/Blueprints/BP_Door\"")).ErrorCode, TEXT("ASSET_NOT_FOUND"));
	EXPECT_EQ(ManageAsset(TEXT("\"action\":\"save\",\"asset_path\":\"/Game/Blueprints/BP_Gate\"")).ErrorCode, TEXT("ASSET_NOT_FOUND"));
	EXPECT_EQ(FCString::Atod(*ClassDefault(TEXT("/Game/Moved/BP_Gate"), TEXT("OpenSpeed"))), 7.0);
	EXPECT_EQ(FCString::Atod(*ClassDefault(TEXT("/Game/Moved/BP_Gate2"), TEXT("OpenSpeed"))), 7.0);

	// A delete removes the file and releases the name at once.
	Answer = ManageAsset(TEXT("\"action\":\"delete\",\"asset_path\":\"/Game/Moved/BP_Gate2\""));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Num(TEXT("deleted_count")), 1);
	EXPECT_FALSE(Exists(TEXT("/Game/Moved/BP_Gate2")));
	Answer = Tool(&FOrvaneAIModule::HandleCreateAsset, TEXT("{\"asset_type\":\"Blueprint\",\"name\":\"BP_Gate2\",\"path\":\"/Game/Moved\",\"parent_class\":\"Actor\"}"));
	EXPECT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	ASSERT_TRUE(ManageAsset(TEXT("\"action\":\"delete\",\"asset_path\":\"/Game/Moved/BP_Gate2\"")).bSuccess);
	Restart();
	EXPECT_EQ(ManageAsset(TEXT("\"action\":\"save\",\"asset_path\":\"/Game/Moved/BP_Gate2\"")).ErrorCode, TEXT("ASSET_NOT_FOUND"));
	EXPECT_EQ(FilesNamingTransientObjects().Num(), 0);
}

TEST_F(FBlueprintRestartTest, ParentsThatWouldLoopOrChangeTheBlueprintsKindAreRefusedWithNothingChanged)
{
	FToolAnswer Answer = Tool(&FOrvaneAIModule::HandleCreateAsset,
		TEXT("{\"asset_type\":\"Blueprint\",\"name\":\"BP_DoorChild\",\"path\":\"/Game/Blueprints\",\"parent_class\":\"/Game/Blueprints/BP_Door.BP_Door_C\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	ASSERT_TRUE(ManageAsset(TEXT("\"action\":\"save\",\"asset_path\":\"/Game/Blueprints/BP_DoorChild\"")).bSuccess);
	const FString Overview = ReadBack(&FOrvaneAIModule::HandleBlueprintOverview, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\"}"));
	struct FCase { const TCHAR* Parent; const char* Reason; };
	const FCase Cases[] = {
		{ TEXT("/Game/Blueprints/BP_Door.BP_Door_C"), "it is the Blueprint's own class" },
		{ TEXT("/Game/Blueprints/BP_DoorChild.BP_DoorChild_C"), "it derives from the Blueprint's own class" },
		{ TEXT("/Script/CoreUObject.Interface"), "it is an interface (use add_interface)" },
		{ TEXT("/Script/Engine.ActorComponent"), "the Blueprint's parent must derive from Actor" },
	};
	for (const FCase& Case : Cases)
	{
		Answer = ManageBlueprint(Door, FString::Printf(TEXT("[{\"action\":\"set_parent_class\",\"parent_class_path\":\"%s\"}]"), Case.Parent));
		const TSharedPtr<FJsonObject> Result = Answer.Item(TEXT("results"), 0);
		ASSERT_TRUE(Result.IsValid()) << Utf8(Answer.Raw);
		EXPECT_EQ(Utf8(Result->GetStringField(TEXT("error_code"))), "INVALID_PARENT_CLASS");
		EXPECT_EQ(Utf8(Result->GetStringField(TEXT("error"))), Utf8(FString::Printf(TEXT("%s cannot be the parent of BP_Door: "), Case.Parent)) + Case.Reason);
	}
	EXPECT_EQ(FilesNamingTransientObjects().Num(), 0);
	Restart();
	EXPECT_EQ(Utf8(ReadBack(&FOrvaneAIModule::HandleBlueprintOverview, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\"}"))), Utf8(Overview));
}

TEST_F(FBlueprintRestartTest, ADeleteThatCannotRemoveTheFileFailsAndKeepsTheAsset)
{
	IPlatformFile& Files = FPlatformFileManager::Get().GetPlatformFile();
	ASSERT_TRUE(Files.SetReadOnly(*FileOf(Hero), true));
	const FToolAnswer Answer = ManageAsset(TEXT("\"action\":\"delete\",\"asset_path\":\"/Game/Blueprints/BP_Hero\""));
	EXPECT_EQ(Answer.ErrorCode, TEXT("DELETE_FAILED")) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Message, TEXT("Failed to delete '/Game/Blueprints/BP_Hero'"));
	EXPECT_TRUE(Exists(Hero));
	EXPECT_TRUE(ManageAsset(TEXT("\"action\":\"save\",\"asset_path\":\"/Game/Blueprints/BP_Hero\"")).ErrorCode != TEXT("ASSET_NOT_FOUND"));
	Files.SetReadOnly(*FileOf(Hero), false);
	Restart();
	EXPECT_FALSE(ComponentProperty(Hero, TEXT("CapsuleComponent"), TEXT("CapsuleHalfHeight")).IsEmpty());
}
