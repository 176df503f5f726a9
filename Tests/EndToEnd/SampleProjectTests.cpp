// The demo project as a new user meets it: every asset loads without a warning, and reads answer the same after
// a restart.
#include "EndToEndSupport.h"

#include <fstream>
#include <sstream>

using namespace EndToEnd;

TEST_F(FEndToEndTest, EveryAssetOfTheDemoProjectLoadsAndReadsTheSameAfterARestart)
{
	const FAnswer All = Host.Call("search_assets", R"({"path":"/Game","limit":200})");
	ASSERT_TRUE(All.Ok()) << All.Body;
	// A lower bound, so assets can be added to the project without breaking the test; the limit of
	// 200 in the request leaves room for them.
	EXPECT_GE(All.Num("count"), 17) << All.Body;
	const FAnswer Pose = Host.Call("describe_graph", R"({"blueprint":"/Game/Characters/ABP_Hero","graph":"AnimGraph"})");
	// The line break and the two-space indent are part of the expectation: the state machine must
	// be listed directly beneath the output pose.
	EXPECT_NE(Pose.Str("description").find("Output Pose\n  Locomotion State Machine"), std::string::npos) << Pose.Body;

	// Asks for each kind of content in the project, among them Blueprints, animation, materials, a
	// widget and a source file, and compares the answers across a restart. It runs before the log
	// is checked, so whatever these reads log is checked too.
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
	// Going line by line makes a failure print only the offending line instead of the whole log.
	for (std::string Line; std::getline(Lines, Line);)
	{
		const bool bWarning = Line.find("Warning:") != std::string::npos || Line.find("Error:") != std::string::npos;
		// Fails only for a warning or error that is not the API key notice. A line with "Warning:"
		// and "No API key found" passes, while "failed to load" is refused below whatever the
		// severity.
		EXPECT_FALSE(bWarning && Line.find("No API key found") == std::string::npos) << Line;
		EXPECT_EQ(Line.find("failed to load"), std::string::npos) << Line;
	}
}

namespace
{
	/** The demo project plus a Blueprint package that names a node class no module has. */
	class FBrokenPackageTest : public FEndToEndTest
	{
	protected:
		// Writes BP_Broken as a changed copy of BP_Door before the host starts. BP_Door itself
		// stays as it was, so the test can compare the two.
		void BeforeStart() override
		{
			std::ifstream In(Host.ProjectDir() + "/Content/Blueprints/BP_Door.uasset", std::ios::binary);
			std::ostringstream Text;
			Text << In.rdbuf();
			std::string Broken = Text.str();
			// The search resumes at the same position after each replacement, which cannot loop
			// forever because "BP_Broken" does not contain "BP_Door". Longer names built on it
			// change too, for example BP_Door_C to BP_Broken_C.
			for (size_t At = Broken.find("BP_Door"); At != std::string::npos; At = Broken.find("BP_Door", At)) { Broken.replace(At, 7, "BP_Broken"); }
			const std::string Known = "/Script/BlueprintGraph.K2Node_IfThenElse";
			// Changes the first occurrence only. If the class name were absent, find would return
			// npos and replace would throw, so the setup cannot quietly produce an intact copy.
			Broken.replace(Broken.find(Known), Known.size(), "/Script/BlueprintGraph.K2Node_NoSuchNode");
			// The stream is a temporary, so the file is flushed and closed at the end of this
			// statement.
			std::ofstream(Host.ProjectDir() + "/Content/Blueprints/BP_Broken.uasset", std::ios::binary) << Broken;
		}
	};
}

TEST_F(FBrokenPackageTest, APackageNamingAnUnknownClassLoadsWithoutThatObjectAndTheClassInTheLog)
{
	// As the editor loads a package with a missing import: the node is left out, the rest of the Blueprint is there.
	const FAnswer Broken = Host.Call("describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Broken"})");
	ASSERT_TRUE(Broken.Ok()) << Broken.Body;
	// The intact Blueprint is the control: it shows that the branch node does appear in a
	// description when its class is known.
	const FAnswer Door = Host.Call("describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door"})");
	ASSERT_TRUE(Door.Ok()) << Door.Body;
	EXPECT_EQ(Broken.Body.find("K2Node_IfThenElse"), std::string::npos) << Broken.Body;
	EXPECT_NE(Door.Body.find("K2Node_IfThenElse"), std::string::npos) << Door.Body;
	// A different Blueprint must still compile, so the broken package does not disturb its
	// neighbours.
	EXPECT_TRUE(Host.Call("compile", R"({"blueprint":"/Game/Blueprints/BP_Lamp"})").Ok());
	// The host is stopped before its log is read, so the log is final. Comparing with an optional
	// also fails when there is no exit code at all.
	ASSERT_EQ(Host.Stop(), std::optional<int>(0));
	const std::string Log = Host.Log();
	const size_t Line = Log.find("/Game/Blueprints/BP_Broken: missing import: unknown class /Script/BlueprintGraph.K2Node_NoSuchNode");
	EXPECT_NE(Line, std::string::npos) << Log;
	EXPECT_EQ(Log.find("failed to load"), std::string::npos) << Log;
}

TEST_F(FEndToEndTest, TheLampShowsAMeshWhoseMaterialSlotTakesAMaterialInstance)
{
	const FAnswer Mesh = Host.Call("manage_components", R"({"blueprint":"/Game/Blueprints/BP_Lamp","operations":[{"action":"get_component_property","name":"Base","property":"StaticMesh"}]})");
	EXPECT_NE(Mesh.Body.find("SM_Lamp"), std::string::npos) << Mesh.Body;
	const FAnswer Slot = Host.Call("manage_components", R"({"blueprint":"/Game/Blueprints/BP_Lamp","operations":[{"action":"set_material","name":"Base","index":0,"material":"/Game/Materials/MI_Glow_Red"}]})");
	// An accepted call is not enough; the answer must also carry no refusal.
	ASSERT_TRUE(Slot.Ok() && RefusalOf(Slot).empty()) << Slot.Body;
	// Index 1 is the first one past the end, since the only slot is index 0.
	const FAnswer Beyond = Host.Call("manage_components", R"({"blueprint":"/Game/Blueprints/BP_Lamp","operations":[{"action":"set_material","name":"Base","index":1,"material":"/Game/Materials/MI_Glow_Red"}]})");
	EXPECT_EQ(RefusalOf(Beyond), "INDEX_OUT_OF_RANGE") << "the mesh has one slot\n" << Beyond.Body;

	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "manage_components", R"({"blueprint":"/Game/Blueprints/BP_Lamp","operations":[{"action":"get_component_property","name":"Base","property":"OverrideMaterials"}]})" },
		{ "compile", R"({"blueprint":"/Game/Blueprints/BP_Lamp"})" },
	}));
	// Equal answers across the restart would also result if the override were missing both times,
	// so the material is looked for by name.
	const FAnswer After = Host.Call("manage_components", R"({"blueprint":"/Game/Blueprints/BP_Lamp","operations":[{"action":"get_component_property","name":"Base","property":"OverrideMaterials"}]})");
	EXPECT_NE(After.Body.find("MI_Glow_Red"), std::string::npos) << After.Body;
}
