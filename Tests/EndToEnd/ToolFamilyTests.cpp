// One realistic multi-step scenario per tool family, each ending with a restart and a read-back comparison.
#include "EndToEndSupport.h"

#include <fstream>
#include <iterator>

using namespace EndToEnd;

namespace
{
	/** Every operation of a batch answer's "results" (or "operations") succeeded. */
	::testing::AssertionResult AllOperationsSucceeded(const FAnswer& Answer)
	{
		// A batch can be answered as Ok while single operations in it failed, so the answer's own
		// state is only the first check.
		if (!Answer.Ok()) { return ::testing::AssertionFailure() << Answer.Body; }
		for (const char* Key : { "results", "operations", "parameters" })
		{
			const rapidjson::Value& Data = Answer.Data();
			// HasMember comes first because RapidJSON asserts when a missing member is read
			// through operator[]. An answer with none of the three lists passes on its Ok alone.
			if (!Data.HasMember(Key) || !Data[Key].IsArray()) { continue; }
			for (const rapidjson::Value& Result : Data[Key].GetArray())
			{
				// An entry without "success" counts as succeeded; only an explicit false fails,
				// and the message then shows that entry ahead of the whole answer.
				if (Result.HasMember("success") && !Result["success"].GetBool()) { return ::testing::AssertionFailure() << Serialize(Result) << "\nin " << Answer.Body; }
			}
		}
		return ::testing::AssertionSuccess();
	}

	// Key is the name the route uses for its asset ("blueprint", "material", "widget"). Rest is
	// either empty or starts with a comma, and must close any array it opens, since only the outer
	// brace is added here. Nothing is escaped: "widget" with "/Game/UI/WBP_Menu" and an empty Rest
	// gives {"widget":"/Game/UI/WBP_Menu"}.
	std::string With(const char* Key, const std::string& Path, const std::string& Rest) { return std::string("{\"") + Key + "\":\"" + Path + "\"" + Rest + "}"; }

	/** Material tools and asset creation leave their asset an unsaved change of the editor, as the editor does;
	 *  the user saves it. */
	::testing::AssertionResult Save(FEditorHostProcess& Host, const std::string& Asset)
	{
		const FAnswer Saved = Host.Call("manage_asset", With("asset_path", Asset, R"(,"action":"save")"));
		// The stream operator binds tighter than the conditional, so the message belongs to the
		// failure branch alone.
		return Saved.Ok() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << Asset << ": " << Saved.Body;
	}
}

TEST_F(FEndToEndTest, StructureAndComponentsOfAnActorBlueprintSurviveARestart)
{
	const std::string Fan = "/Game/Blueprints/BP_Fan";
	// Fatal, because every later call works on this asset.
	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Blueprint","name":"BP_Fan","path":"/Game/Blueprints","parent_class":"Actor"})").Ok());
	// The order of the list matters: add_function_param names TurnOn, which the operation before
	// it creates.
	EXPECT_TRUE(AllOperationsSucceeded(Host.Call("manage_blueprint", With("blueprint", Fan, R"(,"operations":[)"
		R"({"action":"add_variable","name":"Brightness","type":"float","default_value":"2.5","category":"Light"},)"
		R"({"action":"add_variable","name":"Colors","type":"struct:LinearColor","container_type":"array"},)"
		R"({"action":"add_function","name":"TurnOn"},)"
		R"({"action":"add_function_param","function":"TurnOn","param_name":"bFade","type":"bool"},)"
		R"({"action":"add_macro","name":"Flicker"},)"
		R"({"action":"add_event_dispatcher","name":"OnSwitched"},)"
		R"({"action":"add_custom_event","name":"Reset"}])"))));
	// Base is listed before Bulb, which names it as parent, and Bulb before the operation that
	// sets its Intensity.
	EXPECT_TRUE(AllOperationsSucceeded(Host.Call("manage_components", With("blueprint", Fan, R"(,"operations":[)"
		R"({"action":"add_component","name":"Base","class":"StaticMeshComponent"},)"
		R"({"action":"add_component","name":"Bulb","class":"PointLightComponent","parent":"Base"},)"
		R"({"action":"set_component_property","name":"Bulb","property":"Intensity","value":"5000"}])"))));

	// The list is read on both sides of the restart, so the manage_ calls in it use only get
	// actions; one that wrote would put back what the restart should have kept. The class is
	// inspected by its generated name, with the suffix _C. No Save comes first, so the edits above
	// have to be kept without one.
	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "inspect_class", R"({"class_name":"/Game/Blueprints/BP_Fan.BP_Fan_C"})" },
		{ "manage_blueprint", With("blueprint", Fan, R"(,"operations":[{"action":"get_class_default","property":"Brightness"}])") },
		{ "manage_components", With("blueprint", Fan, R"(,"operations":[{"action":"get_component_property","name":"Bulb","property":"Intensity"}])") },
		{ "describe_graph", With("blueprint", Fan, R"(,"graph":"TurnOn")") },
		{ "describe_graph", With("blueprint", Fan, "") },
		{ "search_assets", R"({"query":"Fan"})" },
	}));
}

TEST_F(FEndToEndTest, AMaterialWithParametersAndAnInstanceSurvivesARestart)
{
	const std::string Pulse = "/Game/Materials/M_Pulse";
	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Material","name":"M_Pulse","path":"/Game/Materials"})").Ok());
	// The host chooses the expression ids, so they are collected in creation order: 0 is Tint, 1
	// is Strength and 2 is the Multiply node. The wiring below relies on that order.
	std::vector<std::string> Ids;
	for (const char* Node : { R"("node":"VectorParameter","parameter_name":"Tint")", R"("node":"ScalarParameter","parameter_name":"Strength")", R"("node":"Multiply")" })
	{
		// The fragments in the list have no leading comma, so it is added here for With.
		const FAnswer Created = Host.Call("create_material_expression", With("material", Pulse, std::string(",") + Node));
		ASSERT_TRUE(Created.Ok()) << Created.Body;
		Ids.push_back(Created.Str("id"));
	}
	// Tint goes to input A and Strength to input B of the Multiply node, whose result feeds
	// EmissiveColor. Strength gets the default 4.0, a value the instance below overrides.
	EXPECT_TRUE(AllOperationsSucceeded(Host.Call("edit_material", With("material", Pulse, R"(,"operations":[)"
		R"({"action":"connect","from_node":")" + Ids[0] + R"(","to_node":")" + Ids[2] + R"(","to_input":"A"},)"
		R"({"action":"connect","from_node":")" + Ids[1] + R"(","to_node":")" + Ids[2] + R"(","to_input":"B"},)"
		R"({"action":"connect","from_node":")" + Ids[2] + R"(","to_property":"EmissiveColor"},)"
		R"({"action":"set_property","node":")" + Ids[1] + R"(","property":"DefaultValue","value":"4.0"}])"))));
	ASSERT_TRUE(Host.Call("manage_material", With("material", Pulse, R"(,"two_sided":true)")).Ok());
	ASSERT_TRUE(Host.Call("create_material_instance", R"({"name":"MI_Pulse_Red","path":"/Game/Materials","parent":"/Game/Materials/M_Pulse"})").Ok());
	// Strength is 8 here and 4 in the parent, so an instance that lost its override in the restart
	// would read back differently.
	EXPECT_TRUE(AllOperationsSucceeded(Host.Call("set_material_instance_parameter", R"({"instance":"/Game/Materials/MI_Pulse_Red","parameters":[)"
		R"({"name":"Strength","type":"scalar","value":8},{"name":"Tint","type":"vector","value":[1,0,0,1]}]})")));
	// Both assets are saved before the restart, since each is still only an unsaved change of the
	// editor and would be gone afterwards.
	EXPECT_TRUE(Save(Host, Pulse));
	EXPECT_TRUE(Save(Host, "/Game/Materials/MI_Pulse_Red"));

	// The material and its instance are read separately, because an overview of the parent does
	// not show the overrides. The compile result has to be the same after the restart as well.
	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "describe_material", With("material", Pulse, "") },
		{ "material_overview", With("material", Pulse, "") },
		{ "material_overview", R"({"material":"/Game/Materials/MI_Pulse_Red"})" },
		{ "compile_material", With("material", Pulse, "") },
	}));
}

TEST_F(FEndToEndTest, AWidgetTreeSurvivesARestart)
{
	const std::string Menu = "/Game/UI/WBP_Menu";
	const FAnswer Created = Host.Call("create_asset", R"({"asset_type":"WidgetBlueprint","name":"WBP_Menu","path":"/Game/UI"})");
	ASSERT_TRUE(Created.Ok()) << Created.Body;
	// No operation here creates CanvasPanel_0, so the batch relies on the new Widget Blueprint
	// coming with it as root. Parents are listed before their children: Column, then Title and
	// Retry inside it, then RetryLabel inside Retry.
	EXPECT_TRUE(AllOperationsSucceeded(Host.Call("edit_widget", With("widget", Menu, R"(,"operations":[)"
		R"({"action":"add_widget","class":"VerticalBox","name":"Column","parent":"CanvasPanel_0"},)"
		R"({"action":"add_widget","class":"TextBlock","name":"Title","parent":"Column"},)"
		R"({"action":"set_widget_property","name":"Title","properties":{"Text":"Health"}},)"
		R"({"action":"add_widget","class":"Button","name":"Retry","parent":"Column"},)"
		R"({"action":"add_widget","class":"TextBlock","name":"RetryLabel","parent":"Retry"}])"))));

	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "describe_widget", With("widget", Menu, "") },
		{ "widget_overview", With("widget", Menu, "") },
	}));
}

TEST_F(FEndToEndTest, AnAnimBlueprintStateMachineSurvivesARestart)
{
	const std::string Anim = "/Game/Anim/ABP_Mover";
	// A template Animation Blueprint is not tied to a skeleton, so the test needs no skeleton
	// asset.
	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"AnimBlueprint","name":"ABP_Mover","path":"/Game/Anim","template":true})").Ok());
	// States are listed before the transitions, the alias and the entry state that refer to them
	// by name. Each transition goes one way, so moving between Idle and Walk and back takes two.
	EXPECT_TRUE(AllOperationsSucceeded(Host.Call("manage_state_machine", With("blueprint", Anim, R"(,"operations":[)"
		R"({"action":"add_state_machine","name":"Locomotion"},)"
		R"({"action":"add_state","state_machine":"Locomotion","name":"Idle"},)"
		R"({"action":"add_state","state_machine":"Locomotion","name":"Walk"},)"
		R"({"action":"add_transition","state_machine":"Locomotion","from":"Idle","to":"Walk"},)"
		R"({"action":"add_transition","state_machine":"Locomotion","from":"Walk","to":"Idle"},)"
		R"({"action":"add_state_alias","state_machine":"Locomotion","name":"AnyMove","aliased_states":["Idle","Walk"]},)"
		R"({"action":"set_entry_state","state_machine":"Locomotion","state":"Idle"}])"))));
	const FAnswer Blend = Host.Call("insert_node", With("blueprint", Anim, R"(,"graph":"AnimGraph","node":"Blend")"));
	EXPECT_TRUE(Blend.Ok()) << Blend.Body;
	// The short name "Blend" has to resolve to the two-way blend node; another blend class would
	// also answer Ok.
	EXPECT_EQ(Blend.Str("node_class"), "AnimGraphNode_TwoWayBlend");

	// The state machine is read through the same tool that built it, with a single get operation
	// that leaves it unchanged.
	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "describe_graph", With("blueprint", Anim, R"(,"graph":"AnimGraph")") },
		{ "manage_state_machine", With("blueprint", Anim, R"(,"state_machine":"Locomotion","operations":[{"action":"get"}])") },
		{ "export_t3d", With("blueprint", Anim, R"(,"graph":"AnimGraph")") },
		{ "inspect_class", R"({"class_name":"/Script/AnimGraph.AnimGraphNode_TwoWayBlend"})" },
	}));
}

TEST_F(FEndToEndTest, AssetsReferencesSourceAndLogsSurviveARestart)
{
	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Material","name":"M_Base","path":"/Game/Materials"})").Ok());
	// Saved before it is duplicated, so the copy starts from an asset that is already on disk.
	EXPECT_TRUE(Save(Host, "/Game/Materials/M_Base"));
	const FAnswer Duplicate = Host.Call("manage_asset", R"({"action":"duplicate","asset_path":"/Game/Materials/M_Base","new_name":"M_Copy","new_path":"/Game/Materials"})");
	EXPECT_TRUE(Duplicate.Ok()) << Duplicate.Body;
	const FAnswer Rename = Host.Call("manage_asset", R"({"action":"rename","asset_path":"/Game/Materials/M_Copy","new_name":"M_Renamed"})");
	EXPECT_TRUE(Rename.Ok()) << Rename.Body;
	// The copy is saved once, under its final name; M_Base keeps its own.
	EXPECT_TRUE(Save(Host, "/Game/Materials/M_Renamed"));
	const FAnswer Found = Host.Call("read_source", R"({"mode":"find","pattern":"*Switchable*","scope":"project"})");
	// The count depends on the demo project: adding or removing a source file that matches
	// *Switchable* changes it.
	EXPECT_EQ(Found.Num("count"), 2) << Found.Body;
	const FAnswer Logs = Host.Call("read_logs", R"({"pattern":"HTTP server started","level":"all"})");
	// Checks that the route answers, not that a line matched the pattern.
	EXPECT_TRUE(Logs.Ok()) << Logs.Body;

	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "search_assets", R"({"path":"/Game/Materials"})" },
		{ "search_assets", R"({"class_filter":"Blueprint"})" },
		{ "get_references", R"({"asset_path":"/Game/Blueprints/BP_Hero","direction":"both"})" },
		{ "read_source", R"({"file":"Source/DemoProject/SwitchableLight.h"})" },
	}));
	// The comparison above only shows that both reads agree, which they would also do if the
	// renamed asset were missing from both. This looks for it by path in the restarted host.
	const FAnswer After = Host.Call("search_assets", R"({"query":"M_Renamed"})");
	EXPECT_NE(After.Body.find("/Game/Materials/M_Renamed"), std::string::npos) << After.Body;
}

TEST_F(FEndToEndTest, AHudOfTheCommonWidgetClassesWithTheirPropertiesSurvivesARestart)
{
	const std::string Hud = "/Game/UI/WBP_Hud";
	// WBP_Hud and its panel Column are not created here, so the project must already hold them.
	// The delimiter j is needed where a value ends in a parenthesis followed by a quote, as in
	// "(X=0,Y=12)", since that pair would end a plain raw string. set_slot_property names the
	// child, not the panel: ManaBar gets its slot from BarBox and FirstMessage from Messages.
	// WidthOverride is set together with its bOverride_ flag, because a SizeBox ignores the width
	// without it.
	EXPECT_TRUE(AllOperationsSucceeded(Host.Call("edit_widget", With("widget", Hud, R"(,"operations":[)"
		R"j({"action":"add_widget","class":"ProgressBar","name":"HealthBar","parent":"Column"},)j"
		R"j({"action":"set_widget_property","name":"HealthBar","properties":{"Percent":0.75,"FillColorAndOpacity":"(R=1,G=0,B=0,A=1)","BarFillType":"RightToLeft"}},)j"
		R"j({"action":"add_widget","class":"Image","name":"Icon","parent":"Column"},)j"
		R"j({"action":"set_widget_property","name":"Icon","properties":{"ColorAndOpacity":"(R=0.5,G=0.5,B=1,A=1)"}},)j"
		R"({"action":"add_widget","class":"Slider","name":"Volume","parent":"Column"},)"
		R"({"action":"set_widget_property","name":"Volume","properties":{"Value":0.5,"MaxValue":2,"Orientation":"Orient_Vertical"}},)"
		R"({"action":"add_widget","class":"CheckBox","name":"Mute","parent":"Column"},)"
		R"({"action":"set_widget_property","name":"Mute","properties":{"CheckedState":"Checked"}},)"
		R"({"action":"add_widget","class":"EditableText","name":"PlayerName","parent":"Column"},)"
		R"({"action":"set_widget_property","name":"PlayerName","properties":{"HintText":"Your name","Justification":"Center"}},)"
		R"j({"action":"add_widget","class":"Spacer","name":"Gap","parent":"Column"},)j"
		R"j({"action":"set_widget_property","name":"Gap","properties":{"Size":"(X=0,Y=12)"}},)j"
		R"({"action":"add_widget","class":"SizeBox","name":"BarBox","parent":"Column"},)"
		R"({"action":"set_widget_property","name":"BarBox","properties":{"WidthOverride":200,"bOverride_WidthOverride":true}},)"
		R"({"action":"add_widget","class":"ProgressBar","name":"ManaBar","parent":"BarBox"},)"
		R"({"action":"set_slot_property","name":"ManaBar","properties":{"padding":[2,2,2,2],"h_align":"Center"}},)"
		R"({"action":"add_widget","class":"ScrollBox","name":"Messages","parent":"Column"},)"
		R"({"action":"set_widget_property","name":"Messages","properties":{"AlwaysShowScrollbar":true}},)"
		R"({"action":"add_widget","class":"TextBlock","name":"FirstMessage","parent":"Messages"},)"
		R"({"action":"set_widget_property","name":"FirstMessage","properties":{"Text":"Welcome"}},)"
		R"({"action":"set_slot_property","name":"FirstMessage","properties":{"size_rule":"Fill","padding":[4,0,4,0]}}])"))));
	// The compile route takes the same asset path under "blueprint" instead of "widget". Both Ok
	// and the status are checked, so an answer that succeeds with another status still fails here.
	const FAnswer Compiled = Host.Call("compile", With("blueprint", Hud, ""));
	EXPECT_TRUE(Compiled.Ok() && Compiled.Str("status") == "compiled") << Compiled.Body;

	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "describe_widget", With("widget", Hud, "") },
		{ "widget_overview", With("widget", Hud, "") },
	}));
	// Read from the restarted host. The comparison above would accept a widget missing on both
	// sides, so each class is looked for by name.
	const FAnswer Tree = Host.Call("describe_widget", With("widget", Hud, ""));
	// SizeBoxSlot and ScrollBoxSlot appear in no operation above; they come from putting ManaBar
	// in a SizeBox and FirstMessage in a ScrollBox.
	for (const char* Expected : { R"("class":"ProgressBar")", R"("class":"Image")", R"("class":"Slider")", R"("class":"CheckBox")", R"("class":"EditableText")",
			R"("class":"Spacer")", R"("class":"SizeBox")", R"("class":"SizeBoxSlot")", R"("class":"ScrollBox")", R"("class":"ScrollBoxSlot")" })
	{
		// The expected texts have no space after the colon, so they match only while Serialize
		// writes compact JSON.
		EXPECT_NE(Serialize(Tree.Data()).find(Expected), std::string::npos) << Expected << "\n" << Tree.Body;
	}
	// /Game/UI/WBP_Hud is stored under the project's Content folder. If the file does not open,
	// Saved is empty and every search below fails.
	std::ifstream Stream(Host.ProjectDir() + "/Content/UI/WBP_Hud.uasset");
	// The extra parentheses around the first argument keep this from being parsed as a function
	// declaration.
	const std::string Saved((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
	// The file holds the properties as Name=Value text, in the editor's spelling and not that of
	// the request: true is stored as True, and h_align "Center" as
	// HorizontalAlignment=HAlign_Center. For HintText only the name is checked, not how its text
	// is written.
	for (const char* Line : { "Percent=0.75", "BarFillType=RightToLeft", "MaxValue=2", "Orientation=Orient_Vertical", "CheckedState=Checked",
			"HintText=", "Justification=Center", "WidthOverride=200", "bOverride_WidthOverride=True", "AlwaysShowScrollbar=True", "HorizontalAlignment=HAlign_Center" })
	{
		EXPECT_NE(Saved.find(Line), std::string::npos) << Line;
	}
}
