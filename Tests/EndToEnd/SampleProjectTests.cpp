// The demo project as a new user meets it: every asset loads without a warning, and reads answer the same after
// a restart.
#include "EndToEndSupport.h"

#include <sstream>

using namespace EndToEnd;

TEST_F(FEndToEndTest, EveryAssetOfTheDemoProjectLoadsAndReadsTheSameAfterARestart)
{
	const FAnswer All = Host.Call("search_assets", R"({"path":"/Game","limit":200})");
	ASSERT_TRUE(All.Ok()) << All.Body;
	EXPECT_GE(All.Num("count"), 17) << All.Body;

	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door"})" },
		{ "describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Hero"})" },
		{ "export_t3d", R"({"blueprint":"/Game/Blueprints/BP_Door"})" },
		{ "compile", R"({"blueprint":"/Game/Blueprints/BP_Door"})" },
		{ "compile", R"({"blueprint":"/Game/Blueprints/BP_Lamp"})" },
		{ "inspect_class", R"({"class_name":"/Game/Blueprints/BP_Lamp.BP_Lamp_C"})" },
		{ "describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Lamp","graph":"TurnOn"})" },
		{ "describe_graph", R"({"blueprint":"/Game/Characters/ABP_Hero","graph":"AnimGraph"})" },
		{ "manage_state_machine", R"({"blueprint":"/Game/Characters/ABP_Hero","state_machine":"Locomotion","operations":[{"action":"get"}]})" },
		{ "manage_animation", R"({"asset":"/Game/Characters/Animations/BS_Locomotion","operations":[{"action":"get"}]})" },
		{ "manage_animation", R"({"asset":"/Game/Characters/Animations/AM_Wave","operations":[{"action":"get"}]})" },
		{ "describe_material", R"({"material":"/Game/Materials/M_Glow"})" },
		{ "material_overview", R"({"material":"/Game/Materials/MI_Glow_Red"})" },
		{ "describe_widget", R"({"widget":"/Game/UI/WBP_Hud"})" },
		{ "read_source", R"({"file":"Source/DemoProject/SwitchableLight.h"})" },
		{ "search_assets", R"({"path":"/Game","limit":200})" },
	}));

	// Nothing in the project fails to load or warns (the missing model API key is the user's to set).
	std::istringstream Lines(Host.Log());
	for (std::string Line; std::getline(Lines, Line);)
	{
		const bool bWarning = Line.find("Warning:") != std::string::npos || Line.find("Error:") != std::string::npos;
		EXPECT_FALSE(bWarning && Line.find("No API key found") == std::string::npos) << Line;
		EXPECT_EQ(Line.find("failed to load"), std::string::npos) << Line;
	}
}
