// get_references: referencers and dependencies of saved packages, level by level, with the engine filter and limit.
#include "AssetLogToolsTestSupport.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "CoreUObject.h"
#include "Engine/Blueprint.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "HAL/FileManager.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Misc/PackageName.h"
#include "StandIn/AssetRegistrySeams.h"
#include "StandIn/ObjectSystem.h"

using namespace AssetLogToolsTest;

namespace
{
	// Provides saved Blueprints whose parent classes form known dependency edges, and short forms
	// for reading the answer's lists.
	class FGetReferencesTest : public FToolTest
	{
	protected:
		void SetUp() override
		{
			// The object system comes up before the base SetUp constructs the module, and the
			// registry is scanned once Content exists.
			UE::StandIn::InitializeObjectSystem();
			FToolTest::SetUp();
			IFileManager::Get().MakeDirectory(*(ProjectDir + TEXT("Content")), true);
			UE::StandIn::RescanAssetRegistry();
		}
		void TearDown() override
		{
			// The module is destroyed before the objects it worked with are reset.
			FToolTest::TearDown();
			UE::StandIn::ResetObjectsForTest();
		}

		/** A saved Blueprint: its package depends on its parent's package. */
		UBlueprint* SavedBlueprint(const FString& PackageName, UClass* Parent)
		{
			UPackage* Package = CreatePackage(*PackageName);
			UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(Parent, Package, FName(*FPackageName::GetShortName(PackageName)), BPTYPE_Normal,
				UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
			// The registry is told of the new asset by hand, because this Blueprint is made
			// directly and not through a tool handler.
			IAssetRegistry::GetChecked().AssetCreated(Blueprint);
			// Saving writes the package out; the reference lists are expected to come from saved
			// packages. A failed save is recorded but does not stop the helper.
			EXPECT_TRUE(UPackage::SavePackage(Package, Blueprint, *FPackageName::LongPackageNameToFilename(PackageName, TEXT(".uasset")), FSavePackageArgs()));
			return Blueprint;
		}

		/** BP_Chain0 (an Actor) <- BP_Chain1 <- ... <- BP_Chain<Count - 1>. */
		void BuildChain(int32 Count)
		{
			UClass* Parent = FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor"));
			for (int32 Index = 0; Index < Count; ++Index)
			{
				// Each generated class becomes the parent of the next Blueprint, which makes the
				// package of BP_Chain1 depend on that of BP_Chain0, and so on up the chain.
				Parent = SavedBlueprint(FString::Printf(TEXT("/Game/Chain/BP_Chain%d"), Index), Parent)->GeneratedClass;
			}
		}

		static TArray<FString> Paths(const FToolAnswer& Answer, const TCHAR* List)
		{
			TArray<FString> Out;
			// A missing list and an empty one both give an empty array, so tests that care about
			// the difference check the field itself.
			if (!Answer.Data || !Answer.Data->HasField(List)) { return Out; }
			for (const TSharedPtr<FJsonValue>& Value : Answer.Data->GetArrayField(List)) { Out.Add(Value->AsObject()->GetStringField(TEXT("path"))); }
			return Out;
		}

		static FString Chain(int32 Index) { return FString::Printf(TEXT("/Game/Chain/BP_Chain%d"), Index); }
		FToolAnswer References(const FString& Body) { return Call(&FOrvaneAIModule::HandleGetReferences, Body); }
	};
}

TEST_F(FGetReferencesTest, DirectAndRecursiveWalks)
{
	// Twelve Blueprints, 0 to 11, put BP_Chain11 eleven levels away from BP_Chain0, one more than
	// the recursive walk below reaches.
	BuildChain(12);
	// An object path is accepted here and a bare package path in the next calls. Without a
	// direction the answer holds referencers alone, and without recursive just the direct one.
	FToolAnswer Answer = References(TEXT("{\"asset_path\":\"/Game/Chain/BP_Chain0.BP_Chain0\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Paths(Answer, TEXT("referencers")), TArray<FString>{ Chain(1) });
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("referencers_count")), 1);
	EXPECT_FALSE(Answer.Data->HasField(TEXT("dependencies")));
	EXPECT_FALSE(Answer.Data->HasField(TEXT("recursive")));
	const TSharedPtr<FJsonObject> Entry = Answer.Data->GetArrayField(TEXT("referencers"))[0]->AsObject();
	EXPECT_EQ(Entry->GetStringField(TEXT("class")), TEXT("Blueprint"));
	EXPECT_EQ(Entry->GetStringField(TEXT("name")), TEXT("BP_Chain1"));

	Answer = References(TEXT("{\"asset_path\":\"/Game/Chain/BP_Chain0\",\"recursive\":true}"));
	TArray<FString> Expected;
	// Levels 1 to 10 are expected; BP_Chain11 also depends on the chain but lies beyond the last
	// level walked.
	for (int32 Index = 1; Index <= 10; ++Index) { Expected.Add(Chain(Index)); }
	EXPECT_EQ(Paths(Answer, TEXT("referencers")), Expected) << "ten levels, breadth first";
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("recursive")));

	// The limit also cuts a recursive walk: ten entries are within reach, but one is listed and
	// counted.
	Answer = References(TEXT("{\"asset_path\":\"/Game/Chain/BP_Chain0\",\"recursive\":true,\"limit\":1}"));
	EXPECT_EQ(Paths(Answer, TEXT("referencers")), TArray<FString>{ Chain(1) });
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("referencers_count")), 1);

	// The direction is matched in upper case too. BP_Chain11 is the end of the chain, so its
	// referencers are an empty list with a count, not a missing field.
	Answer = References(TEXT("{\"asset_path\":\"/Game/Chain/BP_Chain11\",\"direction\":\"BOTH\"}"));
	TArray<FString> Keys;
	for (const auto& Field : Answer.Data->Values) { Keys.Add(Field.Key); }
	EXPECT_EQ(Keys, (TArray<FString>{ TEXT("asset_path"), TEXT("dependencies"), TEXT("dependencies_count"), TEXT("referencers"), TEXT("referencers_count") }));
	EXPECT_EQ(Paths(Answer, TEXT("dependencies")), TArray<FString>{ Chain(10) }) << "script packages never listed";
	EXPECT_EQ(Paths(Answer, TEXT("referencers")), TArray<FString>());

	// Turning the engine filter off does not bring in script packages.
	Answer = References(TEXT("{\"asset_path\":\"/Game/Chain/BP_Chain1\",\"direction\":\"dependencies\",\"filter_engine\":false,\"recursive\":true}"));
	for (const FString& Path : Paths(Answer, TEXT("dependencies"))) { EXPECT_FALSE(Path.StartsWith(TEXT("/Script/"))) << Utf8(Path); }
	// The loop above would pass on an empty list, so this makes sure that the walk found
	// something.
	EXPECT_TRUE(Paths(Answer, TEXT("dependencies")).Contains(Chain(0)));

	// An unknown direction is not an error: the answer keeps a single field, so neither list
	// appears with its count.
	Answer = References(TEXT("{\"asset_path\":\"/Game/Chain/BP_Chain1\",\"direction\":\"sideways\"}"));
	EXPECT_EQ(Answer.Data->Values.Num(), 1);
}

TEST_F(FGetReferencesTest, MissingAssetsAndBadBodies)
{
	// A body without asset_path and one with an unknown path get the same code and the same
	// suggestion.
	for (const TCHAR* Body : { TEXT("{}"), TEXT("{\"asset_path\":\"/Game/Nope.Nope\"}") })
	{
		const FToolAnswer Answer = References(Body);
		EXPECT_EQ(Answer.ErrorCode, TEXT("ASSET_NOT_FOUND")) << Utf8(Body);
		EXPECT_EQ(Answer.Suggestions, TArray<FString>{ TEXT("Use search_assets to find the correct asset path") });
	}
	EXPECT_EQ(References(TEXT("{\"asset_path\":\"/Game/Nope.Nope\"}")).Message, TEXT("Asset not found: '/Game/Nope.Nope'"));
	// Sent as raw text, since References would parse the body first and record a failure of its
	// own.
	EXPECT_EQ(CallWithText(&FOrvaneAIModule::HandleGetReferences, TEXT("nope")).ErrorCode, TEXT("INVALID_JSON"));
}

namespace
{
	/** A package file of one enum whose package names the given packages as dependencies. */
	std::string EnumPackage(const std::string& Name, std::initializer_list<std::string> Dependencies)
	{
		// Written as text so that a test can state edges that Blueprint parents cannot form, such
		// as a cycle. Each package also depends on /Script/Engine, which gives the tests a script
		// package that must not be listed.
		std::string Text = "StandInPackage 1\nAsset Name=\"" + Name + "\" Class=/Script/Engine.UserDefinedEnum\nDependency /Script/Engine\n";
		for (const std::string& Dependency : Dependencies) { Text += "Dependency " + Dependency + "\n"; }
		return Text + "Begin Object Class=/Script/Engine.UserDefinedEnum Name=\"" + Name + "\" Flags=Public|Standalone\nEnd Object\n";
	}
}

TEST_F(FGetReferencesTest, CyclesEnginePackagesPathOnlyEntriesAndTheLimitClamps)
{
	// A <-> B, A also uses an engine package and a package that holds no asset on disk.
	WriteProjectFile(TEXT("Content/Cycle/E_A.uasset"), EnumPackage("E_A", { "/Game/Cycle/E_B", "/Engine/Shapes/E_Cube", "/Game/Cycle/Ghost" }));
	// Closes the cycle: E_B points back to E_A, so a walk that did not remember visited packages
	// would go round again.
	WriteProjectFile(TEXT("Content/Cycle/E_B.uasset"), EnumPackage("E_B", { "/Game/Cycle/E_A" }));
	WriteEngineFile(TEXT("Content/Shapes/E_Cube.uasset"), EnumPackage("E_Cube", {}));
	// 205 packages that use one hub.
	WriteProjectFile(TEXT("Content/Hub/E_Hub.uasset"), EnumPackage("E_Hub", {}));
	// 205 spokes exceed the largest limit the tool grants, 200, so that cap can be seen. Starting
	// at 1000 keeps the names equally long, from E_Spoke1000 to E_Spoke1204.
	for (int32 Index = 0; Index < 205; ++Index)
	{
		const std::string Name = "E_Spoke" + std::to_string(1000 + Index);
		WriteProjectFile(FString::Printf(TEXT("Content/Hub/%hs.uasset"), Name.c_str()), EnumPackage(Name, { "/Game/Hub/E_Hub" }));
	}
	// The files were written straight to disk after the scan in SetUp, so the registry does not
	// know them until this second scan.
	UE::StandIn::RescanAssetRegistry();

	FToolAnswer Answer = References(TEXT("{\"asset_path\":\"/Game/Cycle/E_A.E_A\",\"direction\":\"both\",\"recursive\":true}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// From E_A the walk finds E_B and Ghost. E_B leads back to E_A, which is the starting point
	// and is not listed, and E_Cube falls to the engine filter that is on by default.
	EXPECT_EQ(Paths(Answer, TEXT("dependencies")), (TArray<FString>{ TEXT("/Game/Cycle/E_B"), TEXT("/Game/Cycle/Ghost") })) << "B once, A never, the engine filtered";
	EXPECT_EQ(Paths(Answer, TEXT("referencers")), TArray<FString>{ TEXT("/Game/Cycle/E_B") });
	const TArray<TSharedPtr<FJsonValue>>& Dependencies = Answer.Data->GetArrayField(TEXT("dependencies"));
	ASSERT_EQ(Dependencies.Num(), 2);
	EXPECT_EQ(Utf8(Dependencies[0]->AsObject()->GetStringField(TEXT("class"))), "UserDefinedEnum");
	TArray<FString> GhostKeys;
	for (const auto& Field : Dependencies[1]->AsObject()->Values) { GhostKeys.Add(Field.Key); }
	// Ghost is named as a dependency but has no file, so there is no name or class to report; a
	// reader of the answer cannot count on those keys.
	EXPECT_EQ(GhostKeys, TArray<FString>{ TEXT("path") }) << "a package with no asset on disk is listed by its path alone";

	// The same start without the filter: E_Cube now appears, in the order in which E_A names its
	// dependencies.
	Answer = References(TEXT("{\"asset_path\":\"/Game/Cycle/E_A\",\"direction\":\"dependencies\",\"filter_engine\":false}"));
	EXPECT_EQ(Paths(Answer, TEXT("dependencies")), (TArray<FString>{ TEXT("/Game/Cycle/E_B"), TEXT("/Engine/Shapes/E_Cube"), TEXT("/Game/Cycle/Ghost") }))
		<< "engine packages listed, script packages still left out";

	struct FClamp { const TCHAR* Limit; int32 Count; };
	// A limit of 0 gives 50 entries, not 1; 300 is cut to 200, -4 is raised to 1, and 7.9 loses
	// its fraction and becomes 7.
	for (const FClamp& Clamp : { FClamp{ TEXT("0"), 50 }, FClamp{ TEXT("300"), 200 }, FClamp{ TEXT("-4"), 1 }, FClamp{ TEXT("7.9"), 7 } })
	{
		Answer = References(FString::Printf(TEXT("{\"asset_path\":\"/Game/Hub/E_Hub\",\"limit\":%s}"), Clamp.Limit));
		EXPECT_EQ(Paths(Answer, TEXT("referencers")).Num(), Clamp.Count) << Utf8(Clamp.Limit);
		// The count is the number of entries listed, not the total: with a limit of 300 it says
		// 200 although 205 packages use the hub.
		EXPECT_EQ(Answer.Data->GetNumberField(TEXT("referencers_count")), Clamp.Count) << Utf8(Clamp.Limit);
	}
}
