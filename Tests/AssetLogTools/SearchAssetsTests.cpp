// search_assets and the shared asset query: class filters with subclasses, name, folder and parent filters, the
// limit and the answer's shape.
#include "AssetLogToolsTestSupport.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "CoreUObject.h"
#include "Engine/Blueprint.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "HAL/FileManager.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Assets/OrvaneAIAssetTools.h"
#include "StandIn/AssetRegistrySeams.h"
#include "StandIn/ObjectSystem.h"

using namespace AssetLogToolsTest;

namespace
{
	// Looks among classes already in memory, so "Actor" becomes /Script/Engine.Actor and an
	// unknown name gives null.
	UClass* EngineClass(const TCHAR* Name) { return FindObject<UClass>(nullptr, *(FString(TEXT("/Script/Engine.")) + Name)); }

	// The helpers here register assets without saving them, so the searches have to find assets
	// that exist in memory alone. Each test starts with a scan of its own Content folder, and
	// Search sends a JSON body through the same handler that serves the tool.
	class FSearchAssetsTest : public FToolTest
	{
	protected:
		void SetUp() override
		{
			UE::StandIn::InitializeObjectSystem();
			FToolTest::SetUp();
			IFileManager::Get().MakeDirectory(*(ProjectDir + TEXT("Content")), true);
			UE::StandIn::RescanAssetRegistry();
		}
		void TearDown() override
		{
			FToolTest::TearDown();
			UE::StandIn::ResetObjectsForTest();
		}

		UObject* MakeAsset(const TCHAR* PackageName, UClass* Class)
		{
			UPackage* Package = CreatePackage(PackageName);
			// RF_Public is what lets Unreal count the object as an asset, and RF_Standalone keeps
			// it alive although nothing refers to it.
			UObject* Asset = NewObject<UObject>(Package, Class, FName(*FPackageName::GetShortName(PackageName)), RF_Public | RF_Standalone);
			IAssetRegistry::GetChecked().AssetCreated(Asset);
			return Asset;
		}

		// Hands back the Blueprint so that its GeneratedClass can serve as the parent of another
		// one.
		UBlueprint* MakeBlueprint(const TCHAR* PackageName, UClass* Parent)
		{
			UPackage* Package = CreatePackage(PackageName);
			UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(Parent, Package, FName(*FPackageName::GetShortName(PackageName)), BPTYPE_Normal,
				UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
			IAssetRegistry::GetChecked().AssetCreated(Blueprint);
			return Blueprint;
		}

		// Keeps the order of the answer, so comparing the result also checks the order. An answer
		// without data gives an empty list, just like a search with no match, so callers check
		// bSuccess first.
		static TArray<FString> Names(const FToolAnswer& Answer)
		{
			TArray<FString> Out;
			if (!Answer.Data) { return Out; }
			for (const TSharedPtr<FJsonValue>& Value : Answer.Data->GetArrayField(TEXT("assets"))) { Out.Add(Value->AsObject()->GetStringField(TEXT("asset_name"))); }
			return Out;
		}

		FToolAnswer Search(const FString& Body) { return Call(&FOrvaneAIModule::HandleSearchAssets, Body); }
	};
}

TEST_F(FSearchAssetsTest, FiltersCombineAndEntriesCarryTheParent)
{
	UBlueprint* Base = MakeBlueprint(TEXT("/Game/Core/BP_Base"), EngineClass(TEXT("Actor")));
	// The parent is the class generated from BP_Base, named BP_Base_C, which the parent_class
	// filter is matched against below.
	MakeBlueprint(TEXT("/Game/UI/BP_Door"), Base->GeneratedClass);
	MakeBlueprint(TEXT("/Game/UIExtras/BP_Lamp"), EngineClass(TEXT("Actor")));
	MakeAsset(TEXT("/Game/UI/Menus/SM_Door"), EngineClass(TEXT("StaticMesh")));
	MakeAsset(TEXT("/Game/Other/SM_Rock"), EngineClass(TEXT("StaticMesh")));

	// Matching ignores case. The path filter is looser than a folder: "/game/ui" also takes in
	// /Game/UIExtras. "base" matches a part of BP_Base_C, so BP_Door is found but not BP_Base,
	// whose parent is Actor. Combined filters must all hold: the Actor children are no meshes and
	// the meshes have no parent.
	const struct { const TCHAR* Body; TArray<FString> Expected; } Cases[] = {
		{ TEXT("{}"), { TEXT("BP_Base"), TEXT("BP_Door"), TEXT("BP_Lamp"), TEXT("SM_Door"), TEXT("SM_Rock") } },
		{ TEXT("{\"query\":\"DOOR\"}"), { TEXT("BP_Door"), TEXT("SM_Door") } },
		{ TEXT("{\"class_filter\":\"blueprint\"}"), { TEXT("BP_Base"), TEXT("BP_Door"), TEXT("BP_Lamp") } },
		{ TEXT("{\"path\":\"/game/ui\"}"), { TEXT("BP_Door"), TEXT("BP_Lamp"), TEXT("SM_Door") } },
		{ TEXT("{\"parent_class\":\"base\"}"), { TEXT("BP_Door") } },
		{ TEXT("{\"parent_class\":\"actor\",\"class_filter\":\"StaticMesh\"}"), {} },
		{ TEXT("{\"query\":\"XxNeverMatchesXx\"}"), {} },
	};
	for (const auto& Case : Cases)
	{
		const FToolAnswer Answer = Search(Case.Body);
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		EXPECT_EQ(Names(Answer), Case.Expected) << Utf8(Case.Body);
		// With five assets the default limit is out of reach, so the number returned and the
		// number matched agree.
		EXPECT_EQ(Answer.Data->GetNumberField(TEXT("count")), Case.Expected.Num());
		EXPECT_EQ(Answer.Data->GetNumberField(TEXT("total")), Case.Expected.Num());
		EXPECT_FALSE(Answer.Data->HasField(TEXT("truncated"))) << "absent, not false";
	}

	const FToolAnswer Answer = Search(TEXT("{\"query\":\"BP_Door\"}"));
	const TSharedPtr<FJsonObject> Entry = Answer.Data->GetArrayField(TEXT("assets"))[0]->AsObject();
	TArray<FString> Keys;
	for (const auto& Field : Entry->Values) { Keys.Add(Field.Key); }
	// The comparison covers the order of the fields as well as their names.
	EXPECT_EQ(Keys, (TArray<FString>{ TEXT("asset_path"), TEXT("asset_name"), TEXT("asset_type"), TEXT("package_path"), TEXT("parent_class") }));
	EXPECT_EQ(Entry->GetStringField(TEXT("asset_path")), TEXT("/Game/UI/BP_Door.BP_Door"));
	EXPECT_EQ(Entry->GetStringField(TEXT("asset_type")), TEXT("Blueprint"));
	EXPECT_EQ(Entry->GetStringField(TEXT("package_path")), TEXT("/Game/UI"));
	// This is the name of the generated class, with its _C, and not the name of the parent asset.
	EXPECT_EQ(Entry->GetStringField(TEXT("parent_class")), TEXT("BP_Base_C"));
	// An asset that is not a Blueprint lacks the field altogether; it is not sent empty.
	EXPECT_FALSE(Search(TEXT("{\"query\":\"SM_Rock\"}")).Data->GetArrayField(TEXT("assets"))[0]->AsObject()->HasField(TEXT("parent_class")));
}

TEST_F(FSearchAssetsTest, LimitRulesAndTruncation)
{
	// 210 assets exceed even the largest limit of 200, so each case below is cut short. Padding to
	// three digits makes name order and creation order the same, with SM_Rock000 first.
	for (int32 Index = 0; Index < 210; ++Index) { MakeAsset(*FString::Printf(TEXT("/Game/Rocks/SM_Rock%03d"), Index), EngineClass(TEXT("StaticMesh"))); }
	// A missing, zero or negative limit falls back to 50, 500 is brought down to 200, and 7.9
	// loses its fraction and becomes 7, not 8.
	const struct { const TCHAR* Body; int32 Count; } Cases[] = {
		{ TEXT("{}"), 50 }, { TEXT("{\"limit\":0}"), 50 }, { TEXT("{\"limit\":-3}"), 50 }, { TEXT("{\"limit\":500}"), 200 }, { TEXT("{\"limit\":7.9}"), 7 } };
	for (const auto& Case : Cases)
	{
		const FToolAnswer Answer = Search(Case.Body);
		ASSERT_TRUE(Answer.bSuccess);
		EXPECT_EQ(Answer.Data->GetNumberField(TEXT("count")), Case.Count) << Utf8(Case.Body);
		// The total counts the matches before the limit is applied, so it stays 210 whatever the
		// count.
		EXPECT_EQ(Answer.Data->GetNumberField(TEXT("total")), 210);
		EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("truncated")));
	}
	TArray<FAssetData> Assets;
	OrvaneAIAssetTools::QueryAssets(FString(), TEXT("StaticMesh"), 5, Assets);
	ASSERT_EQ(Assets.Num(), 5);
	EXPECT_EQ(Assets[0].AssetName.ToString(), TEXT("SM_Rock000"));
	// Assets still holds the five results from the call before, so the zero shows that an unknown
	// class empties the array and does not fall back to an unfiltered query.
	OrvaneAIAssetTools::QueryAssets(FString(), TEXT("NotARealClassXyz"), 5, Assets);
	EXPECT_EQ(Assets.Num(), 0);
}

TEST_F(FSearchAssetsTest, RequestErrors)
{
	FToolAnswer Answer = Search(TEXT("{\"class_filter\":\"NotARealClassXyz\"}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("INVALID_CLASS_FILTER"));
	EXPECT_EQ(Answer.Message, TEXT("Unknown class_filter: 'NotARealClassXyz'"));
	ASSERT_EQ(Answer.Suggestions.Num(), 1);
	// Just the start of the suggestion is compared, which leaves room for the list of classes to
	// grow.
	EXPECT_TRUE(Answer.Suggestions[0].StartsWith(TEXT("Use: Blueprint, WidgetBlueprint, ")));
	// An array is valid JSON, but the request body has to be an object, so this counts as a parse
	// error.
	Answer = CallWithText(&FOrvaneAIModule::HandleSearchAssets, TEXT("[]"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("INVALID_JSON"));
	EXPECT_EQ(Answer.Message, TEXT("Could not parse request body"));
	// Known class names are accepted in any case. The project has no assets, so an empty result
	// must still be a success.
	EXPECT_TRUE(Search(TEXT("{\"class_filter\":\"materialinstance\"}")).bSuccess);
}
