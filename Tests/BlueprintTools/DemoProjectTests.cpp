// The read tools on the demo project's saved Blueprints, found by short name through the asset registry.
#include "BlueprintToolsTestSupport.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Modules/ModuleManager.h"
#include "Misc/Paths.h"
#include "Common/OrvaneAIUtils.h"
#include "StandIn/AssetRegistrySeams.h"
#include "StandIn/Project.h"

using namespace BlueprintToolsTest;

namespace
{
	// Fixture that swaps the scratch project for the demo project in the source tree and makes its
	// assets known to the registry.
	class FDemoProjectTest : public FBlueprintToolsTest
	{
	protected:
		void SetUp() override
		{
			FBlueprintToolsTest::SetUp();
			UE::StandIn::SetProjectFile(FString(UTF8_TO_TCHAR(ORVANE_SOURCE_DIR)) / TEXT("Samples/DemoProject/DemoProject.uproject"));
			// The registry module must be loaded before the rescan, which replaces what it knew
			// with the content of the project set above.
			FModuleManager::Get().LoadModule(TEXT("AssetRegistry"));
			UE::StandIn::RescanAssetRegistry();
		}

		void TearDown() override
		{
			FBlueprintToolsTest::TearDown();
			UE::StandIn::SetProjectFile(FString());
			// Scanned again with no project set, so that later tests in the same process do not
			// find the demo assets.
			UE::StandIn::RescanAssetRegistry();
		}
	};
}

TEST_F(FDemoProjectTest, SavedBlueprintsAreReadByShortName)
{
	UBlueprint* Hero = OrvaneAIUtils::FindBlueprint(TEXT("BP_Hero"));
	ASSERT_NE(Hero, nullptr) << "loaded from the project's content by its short name";
	EXPECT_EQ(Hero->GetPathName(), TEXT("/Game/Blueprints/BP_Hero.BP_Hero"));
	// The path of the generated class, with its _C ending, leads to the same Blueprint object as
	// the short name.
	EXPECT_EQ(OrvaneAIUtils::FindBlueprint(TEXT("/Game/Blueprints/BP_Door.BP_Door_C")), OrvaneAIUtils::FindBlueprint(TEXT("BP_Door")));

	FToolAnswer Answer = Call(&FOrvaneAIModule::HandleBlueprintOverview, Body({ { TEXT("blueprint"), TEXT("BP_Hero") } }));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// Just the opening is compared, so the rest of the overview can follow the asset's content.
	EXPECT_TRUE(Answer.Data->GetStringField(TEXT("description")).StartsWith(TEXT("## BP_Hero Overview\n\n### Parent Class\nCharacter (/Script/Engine.Character)\n"), ESearchCase::CaseSensitive));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("blueprint")), TEXT("BP_Hero"));

	Answer = Call(&FOrvaneAIModule::HandleDescribeGraph, Body({ { TEXT("blueprint"), TEXT("BP_Door") } }));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// The request names no graph, so the event graph is the default.
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("graph")), TEXT("EventGraph"));
	EXPECT_GT(Answer.Data->GetIntegerField(TEXT("entry_points")), 0);

	Answer = Call(&FOrvaneAIModule::HandleExportT3D, Body({ { TEXT("blueprint"), TEXT("BP_Door") } }));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// The count field must agree with the list it describes, whatever the number of nodes in the
	// saved asset.
	EXPECT_EQ(Answer.Data->GetArrayField(TEXT("nodes")).Num(), Answer.Data->GetIntegerField(TEXT("node_count")));

	Answer = Call(&FOrvaneAIModule::HandleCompile, Body({ { TEXT("blueprint"), TEXT("BP_Door") } }));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("success"))) << Utf8(Answer.Raw);
}
