// Blueprints saved as package files and loaded back: graphs, pins, links, variables, components, compiled classes.
#include "BlueprintTestSupport.h"

#include "EdGraphUtilities.h"
#include "Engine/SimpleConstructionScript.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "StandIn/BlueprintFixtures.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"
#include "TestSupport.h"
#include "UObject/Package.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	class FSaveLoadTest : public FBlueprintTest
	{
	protected:
		void SetUp() override
		{
			FBlueprintTest::SetUp();
			FFileHelper::SaveStringToFile(TEXT("{ \"FileVersion\": 3 }"), *(Temp.Path() / TEXT("Test.uproject")));
			IFileManager::Get().MakeDirectory(*(Temp.Path() / TEXT("Content")), true);
			SetProjectFile(Temp.Path() / TEXT("Test.uproject"));
		}
		void TearDown() override
		{
			FBlueprintTest::TearDown();
			SetProjectFile(FString());
		}

		static bool Save(UBlueprint* Blueprint)
		{
			UPackage* Package = Blueprint->GetOutermost();
			const FString File = FPackageName::LongPackageNameToFilename(Package->GetName(), FPackageName::GetAssetPackageExtension());
			FSavePackageArgs Args;
			Args.TopLevelFlags = RF_Public | RF_Standalone;
			return UPackage::SavePackage(Package, Blueprint, *File, Args);
		}

		/** All nodes of all graphs as paste text without export paths: names, properties, pins, links. */
		static std::string Describe(UBlueprint* Blueprint)
		{
			TArray<UEdGraph*> Graphs;
			Blueprint->GetAllGraphs(Graphs);
			std::string Text;
			for (UEdGraph* Graph : Graphs)
			{
				TSet<UObject*> Nodes;
				for (UEdGraphNode* Node : Graph->Nodes) { Nodes.Add(Node); }
				FString Exported;
				FEdGraphUtilities::ExportNodesToText(Nodes, Exported);
				TArray<FString> Lines;
				Exported.ParseIntoArrayLines(Lines);
				Text += Utf8(Graph->GetName()) + "\n";
				for (FString Line : Lines)
				{
					const int32 At = Line.Find(TEXT(" ExportPath="));
					Text += Utf8(At == INDEX_NONE ? Line : Line.Left(At)) + "\n";
				}
			}
			return Text;
		}

		FTempDir Temp;
	};
}

TEST_F(FSaveLoadTest, SavedBlueprintsLoadBackTheSame)
{
	UBlueprint* Door = BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Door"));
	UBlueprint* Hero = BuildCharacterBlueprintFixture(TEXT("/Game/Tests/BP_Hero"));
	const std::string DoorText = Describe(Door);
	const std::string HeroText = Describe(Hero);
	ASSERT_TRUE(Save(Door));
	ASSERT_TRUE(Save(Hero));

	ResetObjectsForTest();
	ResetPackageLoadCount();
	UBlueprint* LoadedDoor = LoadObject<UBlueprint>(nullptr, TEXT("/Game/Tests/BP_Door.BP_Door"));
	UBlueprint* LoadedHero = LoadObject<UBlueprint>(nullptr, TEXT("/Game/Tests/BP_Hero.BP_Hero"));
	ASSERT_NE(LoadedDoor, nullptr);
	ASSERT_NE(LoadedHero, nullptr);
	EXPECT_EQ(GetPackageLoadCount(), 2);
	EXPECT_NE(LoadedDoor, Door);
	EXPECT_EQ(Describe(LoadedDoor), DoorText);
	EXPECT_EQ(Describe(LoadedHero), HeroText);
	EXPECT_EQ(LoadedDoor->Status, BS_UpToDate);
	EXPECT_FALSE(LoadedDoor->GetOutermost()->IsDirty());
	ASSERT_NE(LoadedDoor->GeneratedClass.Get(), nullptr);
	EXPECT_NE(LoadedDoor->GeneratedClass->FindPropertyByName(FName(TEXT("OpenSpeed"))), nullptr);
	EXPECT_EQ(LoadedDoor->NewVariables.Num(), 3);
	ASSERT_NE(LoadedHero->SimpleConstructionScript.Get(), nullptr);
	EXPECT_EQ(LoadedHero->SimpleConstructionScript->GetAllNodes().Num(), 3);
}

TEST_F(FBlueprintTest, DemoProjectBlueprintsLoadAndCompileCleanly)
{
	SetProjectFile(FString(UTF8_TO_TCHAR(ORVANE_SOURCE_DIR)) / TEXT("Samples/DemoProject/DemoProject.uproject"));
	UBlueprint* Door = LoadObject<UBlueprint>(nullptr, TEXT("/Game/Blueprints/BP_Door.BP_Door"));
	UBlueprint* Hero = LoadObject<UBlueprint>(nullptr, TEXT("/Game/Blueprints/BP_Hero.BP_Hero"));
	SetProjectFile(FString());
	ASSERT_NE(Door, nullptr);
	ASSERT_NE(Hero, nullptr);
	EXPECT_EQ(Door->Status, BS_UpToDate);
	EXPECT_EQ(Hero->Status, BS_UpToDate);
	EXPECT_NE(FindNodeByTitle(EventGraph(Door), TEXT("Branch")), nullptr);
	EXPECT_EQ(Door->FunctionGraphs.Num(), 2);
	EXPECT_EQ(Door->MacroGraphs.Num(), 1);
	EXPECT_EQ(Hero->SimpleConstructionScript->GetAllNodes().Num(), 3);
	EXPECT_TRUE(Hero->ParentClass->IsChildOf(FindClass(TEXT("/Script/Engine.Character"))));
}
