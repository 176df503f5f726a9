// Values a careless client or model sends, through the real host with a restart: each is refused with the code
// that names its rule and nothing of it reaches the disk, or it is stored and reads back the same. One table per
// kind of value; after each table every asset of the project still loads cleanly.
#include "FakeResponsesServer.h"

#include <chrono>
#include <filesystem>

using namespace EndToEnd;

namespace
{
	/** One request of a table and the refusal it must get ("" for an accepted one). */
	struct FRow
	{
		std::string Route;
		std::string Body;
		std::string Refusal;
	};

	std::string Repeat(const std::string& Text, size_t Count)
	{
		std::string Out;
		for (size_t Index = 0; Index < Count; ++Index) { Out += Text; }
		return Out;
	}

	std::string Batch(const char* Key, const std::string& Target, const std::string& Operation)
	{
		return std::string("{\"") + Key + "\":\"" + Target + "\",\"operations\":[" + Operation + "]}";
	}

	std::string Lamp(const std::string& Operation) { return Batch("blueprint", "/Game/Blueprints/BP_Lamp", Operation); }
	std::string Hero(const std::string& Operation) { return R"({"blueprint":"/Game/Characters/ABP_Hero","state_machine":"AnimGraph/Locomotion","operations":[)" + Operation + "]}"; }
	std::string Wave(const std::string& Operation) { return Batch("asset", "/Game/Characters/Animations/AM_Wave", Operation); }
	std::string Hud(const std::string& Operation) { return Batch("widget", "/Game/UI/WBP_Hud", Operation); }

	class FValueRulesTest : public FEndToEndTest
	{
	protected:
		/** Runs each row and expects its refusal (or its success); the host answers JSON throughout. */
		void ExpectRows(const std::vector<FRow>& Rows)
		{
			for (const FRow& Row : Rows)
			{
				const FAnswer Answer = Host.Call(Row.Route, Row.Body);
				ASSERT_FALSE(Answer.Json->IsNull()) << "not JSON (or no answer) for " << Row.Route << " " << Row.Body.substr(0, 300) << "\n" << Answer.Body.substr(0, 600) << Host.Output().substr(Host.Output().size() > 2000 ? Host.Output().size() - 2000 : 0);
				EXPECT_EQ(RefusalOf(Answer), Row.Refusal) << Row.Route << " " << Row.Body.substr(0, 300) << "\n" << Answer.Body.substr(0, 1500);
			}
		}

		/** Restarts the host and loads every asset of the project: no package may fail to load or lose a member. */
		void ExpectProjectLoadsAfterRestart()
		{
			ASSERT_TRUE(Host.Restart()) << Host.Output();
			LoadEveryAsset(Host);
			const std::string Log = Host.Log();
			EXPECT_EQ(Log.find("failed to load"), std::string::npos) << Log;
			EXPECT_EQ(Log.find("cannot read"), std::string::npos) << Log;
		}
	};

	bool HasAsset(const FEditorHostProcess& Host, const std::string& Relative)
	{
		return std::filesystem::exists(Host.ProjectDir() + "/Content/" + Relative + ".uasset");
	}
}

TEST_F(FValueRulesTest, NamesTheSaveCannotKeepAreRefusedAndTheBlueprintKeepsItsGraphs)
{
	ExpectRows({
		{ "manage_blueprint", Lamp(R"({"action":"add_function","name":"Fn.Dot"})"), "INVALID_NAME" },
		{ "manage_blueprint", Lamp(R"({"action":"add_macro","name":"Mac:Colon"})"), "INVALID_NAME" },
		{ "manage_blueprint", Lamp(R"({"action":"add_event_dispatcher","name":"On'Quote"})"), "INVALID_NAME" },
		{ "manage_blueprint", Lamp(R"({"action":"add_variable","name":"Line\nBreak","type":"float"})"), "INVALID_NAME" },
		{ "manage_blueprint", Lamp(R"({"action":"add_custom_event","name":" Padded"})"), "INVALID_NAME" },
		{ "manage_components", Lamp(R"({"action":"add_component","class":"StaticMeshComponent","name":"Mesh.Dot"})"), "INVALID_NAME" },
		{ "manage_components", Lamp(R"({"action":"add_component","class":"StaticMeshComponent","name":"Mesh:Colon"})"), "INVALID_NAME" },
		{ "manage_state_machine", Hero(R"({"action":"add_state","name":"Run.Fast"})"), "INVALID_NAME" },
		{ "manage_state_machine", Hero(R"({"action":"add_state","name":"Run:Fast"})"), "INVALID_NAME" },
		{ "manage_state_machine", Hero(R"({"action":"add_conduit","name":"Run'Fast"})"), "INVALID_NAME" },
		{ "manage_state_machine", Hero(R"({"action":"add_state","name":"Run\nFast"})"), "INVALID_NAME" },
		// What the engine's own rules allow stays allowed: blanks inside member and state names.
		{ "manage_blueprint", Lamp(R"({"action":"add_function","name":"Turn On"})"), "" },
		{ "manage_state_machine", Hero(R"({"action":"add_state","name":"Run Fast"})"), "" },
	});
	const FAnswer Functions = Host.Call("describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Lamp","graph":"Turn On"})");
	ExpectProjectLoadsAfterRestart();
	EXPECT_TRUE(SameAnswer(Functions, Host.Call("describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Lamp","graph":"Turn On"})")));
	EXPECT_TRUE(Host.Call("describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Lamp","graph":"UserConstructionScript"})").Ok());
}

TEST_F(FValueRulesTest, FloatFieldsRefuseNumbersNoFloatHoldsAndEveryAnswerStaysJson)
{
	const FAnswer Glow = Host.Call("describe_material", R"({"material":"/Game/Materials/M_Glow"})");
	std::string Scalar;
	for (const rapidjson::Value& Node : Glow.Data()["expressions"].GetArray())
	{
		if (std::string(Node["class"].GetString()).find("ScalarParameter") != std::string::npos) { Scalar = Node["id"].GetString(); }
	}
	ASSERT_FALSE(Scalar.empty()) << Glow.Body;
	ExpectRows({
		{ "manage_state_machine", Hero(R"({"action":"set_transition_properties","from":"Idle","to":"Move","crossfade_duration":1e39})"), "INVALID_VALUE" },
		{ "manage_animation", Wave(R"({"action":"add_notify","name":"Step","time":1e39})"), "INVALID_VALUE" },
		{ "manage_animation", Wave(R"({"action":"add_notify","notify_class":"AnimNotifyState","duration":-1e39})"), "INVALID_VALUE" },
		{ "manage_animation", Wave(R"({"action":"add_segment","animation":"/Game/Characters/Animations/A_Idle","start_time":1e39})"), "INVALID_VALUE" },
		{ "manage_animation", Wave(R"({"action":"add_segment","animation":"/Game/Characters/Animations/A_Idle","end_time":1e39})"), "INVALID_VALUE" },
		{ "manage_animation", Wave(R"({"action":"add_segment","animation":"/Game/Characters/Animations/A_Idle","play_rate":1e39})"), "INVALID_VALUE" },
		{ "manage_animation", Wave(R"({"action":"add_section","name":"Later","start_time":1e39})"), "INVALID_VALUE" },
		{ "manage_animation", Batch("asset", "/Game/Characters/Animations/BS_Locomotion", R"({"action":"set_axis","axis":"x","min":-1e39})"), "INVALID_VALUE" },
		{ "manage_animation", Batch("asset", "/Game/Characters/Animations/BS_Locomotion", R"({"action":"set_axis","axis":"x","max":1e39})"), "INVALID_VALUE" },
		{ "set_material_instance_parameter", R"({"instance":"/Game/Materials/MI_Glow_Red","parameters":[{"type":"scalar","name":"Strength","value":1e39}]})", "INVALID_VALUE" },
		{ "set_material_instance_parameter", R"({"instance":"/Game/Materials/MI_Glow_Red","parameters":[{"type":"vector","name":"Tint","value":[1e39,0,0,1]}]})", "INVALID_VALUE" },
		{ "edit_material", Batch("material", "/Game/Materials/M_Glow", R"({"action":"set_property","node":")" + Scalar + R"(","property":"DefaultValue","value":1e39})"), "INVALID_VALUE" },
		{ "manage_blueprint", Lamp(R"({"action":"set_class_default","property":"Brightness","value":"1e39"})"), "INVALID_VALUE" },
		{ "manage_components", Batch("blueprint", "/Game/Blueprints/BP_Lamp", R"({"action":"add_component","class":"PostProcessComponent","name":"Grade"},{"action":"set_post_process_material","name":"Grade","material":"/Game/Materials/M_Glow","weight":1e39})"), "INVALID_VALUE" },
	});
	const std::vector<FRead> Reads = {
		{ "manage_animation", Wave(R"({"action":"get"})") },
		{ "manage_animation", Batch("asset", "/Game/Characters/Animations/BS_Locomotion", R"({"action":"get"})") },
		{ "material_overview", R"({"material":"/Game/Materials/MI_Glow_Red"})" },
		{ "describe_material", R"({"material":"/Game/Materials/M_Glow"})" },
		{ "manage_state_machine", Hero(R"({"action":"get"})") },
	};
	EXPECT_TRUE(ReadsSurviveRestart(Host, Reads));
	ExpectProjectLoadsAfterRestart();
}

TEST_F(FValueRulesTest, TextsAreReadWholeIntegersAreNeverSaturatedAndEnumEndsAreRefused)
{
	ExpectRows({
		{ "manage_blueprint", Lamp(R"({"action":"add_variable","name":"Count","type":"int","default_value":"12abc"})"), "INVALID_VALUE" },
		{ "manage_blueprint", Lamp(R"({"action":"add_variable","name":"Count","type":"int","default_value":"abc"})"), "INVALID_VALUE" },
		{ "manage_blueprint", Lamp(R"({"action":"add_variable","name":"Count","type":"int","default_value":"99999999999"})"), "INVALID_VALUE" },
		{ "manage_blueprint", Lamp(R"({"action":"add_variable","name":"Lit","type":"bool","default_value":"true garbage"})"), "INVALID_VALUE" },
		{ "manage_blueprint", Lamp(R"({"action":"add_variable","name":"Scale","type":"float","default_value":"1e39"})"), "INVALID_VALUE" },
		{ "manage_blueprint", Lamp(R"({"action":"add_variable","name":"Count","type":"int","default_value":"12"})"), "" },
		{ "manage_blueprint", Lamp(R"({"action":"set_class_default","property":"Count","value":"99999999999"})"), "INVALID_VALUE" },
		{ "manage_blueprint", Lamp(R"({"action":"set_class_default","property":"Brightness","value":"2.5 watts"})"), "INVALID_VALUE" },
		{ "manage_blueprint", Lamp(R"({"action":"set_variable_property","name":"Count","property":"replication_condition","value":"COND_MAX"})"), "INVALID_VALUE" },
		{ "manage_blueprint", Lamp(R"({"action":"set_variable_property","name":"Count","property":"replication_condition","value":"COND_OwnerOnly"})"), "" },
		{ "manage_animation", Wave(R"({"action":"add_segment","animation":"/Game/Characters/Animations/A_Idle","start_time":0.02,"end_time":0.01})"), "INVALID_VALUE" },
		// An engine string ends at a NUL: a category holding one was cut short in the save, and every variable with it.
		{ "manage_blueprint", Lamp(R"({"action":"add_variable","name":"Cut","type":"int","category":"Light\u0000s"})"), "VALIDATION_ERROR" },
	});
	const std::string Read = Lamp(R"({"action":"get_class_default","property":"Count"})");
	const FAnswer Before = Host.Call("manage_blueprint", Read);
	EXPECT_NE(Before.Body.find("\"value\": \"12\""), std::string::npos) << Before.Body;
	ExpectProjectLoadsAfterRestart();
	EXPECT_TRUE(SameAnswer(Before, Host.Call("manage_blueprint", Read)));
}

TEST_F(FValueRulesTest, AssetNamesAndFoldersMustFitAFileName)
{
	const std::string Euro = "\xE2\x82\xAC";
	ExpectRows({
		{ "create_asset", R"({"asset_type":"Blueprint","path":"/Game/Blueprints","name":")" + Repeat("A", 300) + "\"}", "INVALID_ASSET_NAME" },
		{ "create_asset", R"({"asset_type":"Blueprint","path":"/Game/Blueprints","name":"BP_)" + Repeat(Euro, 100) + "\"}", "INVALID_ASSET_NAME" },
		{ "create_asset", R"({"asset_type":"Material","path":"/Game/)" + Repeat("F", 300) + R"(","name":"M_Deep"})", "INVALID_ASSET_PATH" },
		// A NUL is refused in every text of a request before a tool sees it (the name rule refuses it too).
		{ "create_asset", R"({"asset_type":"Material","path":"/Game/Materials","name":"M_a\u0000b"})", "VALIDATION_ERROR" },
		{ "create_material_instance", R"({"name":")" + Repeat("I", 300) + R"(","path":"/Game/Materials","parent":"/Game/Materials/M_Glow"})", "INVALID_ASSET_NAME" },
		{ "manage_asset", R"({"action":"duplicate","asset_path":"/Game/Blueprints/BP_Door.BP_Door","new_name":")" + Repeat(Euro, 100) + "\"}", "INVALID_ASSET_NAME" },
		// The longest name a file takes with the package extension is still a name.
		{ "create_asset", R"({"asset_type":"Material","path":"/Game/Materials","name":")" + Repeat("M", 248) + "\"}", "" },
	});
	const FFileSnapshot Files = Host.SnapshotContent();
	ExpectProjectLoadsAfterRestart();
	EXPECT_TRUE(SameFiles(Files, Host.SnapshotContent()));
	EXPECT_FALSE(HasAsset(Host, "Materials/M_a"));
}

TEST_F(FValueRulesTest, AssetToolsActOnlyOnTheAssetAndRefuseItsGeneratedClassOrDefaultObject)
{
	ExpectRows({
		{ "manage_asset", R"({"action":"rename","asset_path":"/Game/Blueprints/BP_Lamp.BP_Lamp_C","new_name":"BP_Moved"})", "INVALID_ASSET_PATH" },
		{ "manage_asset", R"({"action":"duplicate","asset_path":"/Game/Blueprints/BP_Lamp.BP_Lamp_C","new_name":"BP_Copy"})", "INVALID_ASSET_PATH" },
		{ "manage_asset", R"({"action":"delete","asset_path":"/Game/Blueprints/BP_Door.BP_Door_C"})", "INVALID_ASSET_PATH" },
		{ "manage_asset", R"({"action":"delete","asset_path":"/Game/Blueprints/BP_Door.Default__BP_Door_C"})", "INVALID_ASSET_PATH" },
		{ "manage_asset", R"({"action":"move","asset_path":"/Game/Blueprints/BP_Door.SKEL_BP_Door_C","new_path":"/Game/Elsewhere"})", "INVALID_ASSET_PATH" },
	});
	const FAnswer Refused = Host.Call("manage_asset", R"({"action":"rename","asset_path":"/Game/Blueprints/BP_Lamp.BP_Lamp_C","new_name":"BP_Moved"})");
	EXPECT_NE(Refused.Body.find("/Game/Blueprints/BP_Lamp.BP_Lamp_C"), std::string::npos) << "the refusal names the path: " << Refused.Body;
	ExpectProjectLoadsAfterRestart();
	EXPECT_TRUE(Host.Call("describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Lamp"})").Ok());
	EXPECT_TRUE(Host.Call("describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door"})").Ok());
	EXPECT_FALSE(HasAsset(Host, "Blueprints/BP_Moved"));
	EXPECT_FALSE(HasAsset(Host, "Blueprints/BP_Copy"));
}

TEST_F(FValueRulesTest, WidgetPropertiesRefuseReferencesAndUnknownEnumValuesAndRemovedWidgetsAreGone)
{
	ExpectRows({
		{ "edit_widget", Hud(R"({"action":"set_widget_property","name":"Title","properties":{"Slot":"None"}})"), "INVALID_VALUE" },
		{ "edit_widget", Hud(R"({"action":"set_widget_property","name":"Title","properties":{"Visibility":"Garbage"}})"), "INVALID_VALUE" },
		{ "edit_widget", Hud(R"({"action":"set_widget_property","name":"Title","properties":{"Visibility":"Hidden"}})"), "" },
		{ "edit_widget", Hud(R"({"action":"remove_widget","name":"Title"})"), "" },
		{ "edit_widget", Hud(R"({"action":"add_widget","class":"TextBlock","name":"Subtitle","parent":"Column"})"), "" },
	});
	const std::string Tree = R"({"widget":"/Game/UI/WBP_Hud"})";
	const FAnswer Before = Host.Call("describe_widget", Tree);
	EXPECT_EQ(Before.Body.find("\"Title\""), std::string::npos) << "the removed widget is gone: " << Before.Body;
	ExpectProjectLoadsAfterRestart();
	EXPECT_TRUE(SameAnswer(Before, Host.Call("describe_widget", Tree)));
}

TEST_F(FValueRulesTest, InspectClassListsTheCategoryOfABlueprintsFunctions)
{
	ExpectRows({ { "manage_blueprint", Lamp(R"({"action":"add_function","name":"Dim","category":"Lights"})"), "" } });
	const std::string Inspect = R"({"class_name":"/Game/Blueprints/BP_Lamp.BP_Lamp_C"})";
	const FAnswer Before = Host.Call("inspect_class", Inspect);
	ASSERT_TRUE(Before.Ok()) << Before.Body;
	const rapidjson::Value& Data = Before.Data();
	std::string Category;
	for (const rapidjson::Value& Function : Data["functions"].GetArray())
	{
		if (std::string(Function["name"].GetString()) == "Dim" && Function.HasMember("category")) { Category = Function["category"].GetString(); }
	}
	EXPECT_EQ(Category, "Lights") << Before.Body;
	ExpectProjectLoadsAfterRestart();
	// Pending the stand-in's save of a function entry's metadata (it is not a saved property yet): categories are compared
	// after the restart once the package file keeps it.
	EXPECT_TRUE(SameAnswer(Before, Host.Call("inspect_class", Inspect), { "category" }));
}

TEST_F(FValueRulesTest, EveryAddressAStateMachineToolWritesResolves)
{
	const FAnswer Nested = Host.Call("manage_state_machine", R"({"blueprint":"/Game/Characters/ABP_Hero","operations":[)"
		R"({"action":"add_state_machine","state_machine":"AnimGraph/Locomotion/Idle","name":"Inner"},{"action":"add_state","name":"Deep"}]})");
	ASSERT_TRUE(Nested.Ok()) << Nested.Body;
	const rapidjson::Value& Results = Nested.Data()["results"];
	ASSERT_EQ(Results.Size(), 2u) << Nested.Body;
	EXPECT_EQ(std::string(Results[0]["graph_address"].GetString()), "AnimGraph/Locomotion/Idle/Inner");
	EXPECT_EQ(std::string(Results[1]["graph_address"].GetString()), "AnimGraph/Locomotion/Idle/Inner/Deep");
	for (const rapidjson::Value& Result : Results.GetArray())
	{
		const std::string Address = Result["graph_address"].GetString();
		EXPECT_TRUE(Host.Call("describe_graph", R"({"blueprint":"/Game/Characters/ABP_Hero","graph":)" + Quote(Address) + "}").Ok()) << Address;
	}
	// Rule graphs of different transitions may share an object name: each address still names this transition's graph.
	const FAnswer Linked = Host.Call("manage_state_machine", R"({"blueprint":"/Game/Characters/ABP_Hero","state_machine":"AnimGraph/Locomotion","operations":[)"
		R"({"action":"add_state","name":"Near"},{"action":"add_state","name":"Far"},{"action":"add_transition","from":"Near","to":"Far"},)"
		R"({"action":"set_transition_properties","from":"Near","to":"Far","crossfade_duration":0.5}]})");
	ASSERT_TRUE(Linked.Ok()) << Linked.Body;
	// The exported text holds the graph's own node GUIDs: two graphs alike in every other way still differ in it.
	const auto Described = [this](const std::string& Address) {
		return Host.Call("export_t3d", R"({"blueprint":"/Game/Characters/ABP_Hero","graph":)" + Quote(Address) + "}").Str("t3d");
	};
	const rapidjson::Value& Added = Linked.Data()["results"][2];
	const std::string Rule = Described(Added["rule_graph_address"].GetString());
	ASSERT_NE(Rule.find("NodeGuid="), std::string::npos) << Linked.Body;
	EXPECT_EQ(Described(Added["graph_address"].GetString()), Rule) << Linked.Body;
	EXPECT_EQ(Described(Linked.Data()["results"][3]["graph_address"].GetString()), Rule) << Linked.Body;

	const std::string Listing = R"({"blueprint":"/Game/Characters/ABP_Hero","state_machine":"AnimGraph/Locomotion/Idle/Inner","operations":[{"action":"get"}]})";
	const FAnswer Before = Host.Call("manage_state_machine", Listing);
	ASSERT_TRUE(Before.Ok()) << Before.Body;
	const rapidjson::Value& States = Before.Data()["results"][0]["states"];
	for (const rapidjson::Value& State : States.GetArray())
	{
		if (!State.HasMember("bound_graph")) { continue; }
		EXPECT_TRUE(Host.Call("describe_graph", R"({"blueprint":"/Game/Characters/ABP_Hero","graph":)" + Quote(State["bound_graph"].GetString()) + "}").Ok()) << Serialize(State);
	}
	ExpectProjectLoadsAfterRestart();
	EXPECT_TRUE(SameAnswer(Before, Host.Call("manage_state_machine", Listing)));
}

TEST_F(FValueRulesTest, ANegativeNotifyTrackIsTheFirstTrack)
{
	ExpectRows({ { "manage_animation", Wave(R"({"action":"add_notify","name":"Step","time":0.01,"track":-1})"), "" } });
	const std::string Read = Wave(R"({"action":"get"})");
	const FAnswer Before = Host.Call("manage_animation", Read);
	const rapidjson::Value& Notifies = Before.Data()["results"][0]["structure"]["notifies"];
	ASSERT_EQ(Notifies.Size(), 1u) << Before.Body;
	EXPECT_EQ(Notifies[0]["track"].GetInt(), 0) << Before.Body;
	ExpectProjectLoadsAfterRestart();
	EXPECT_TRUE(SameAnswer(Before, Host.Call("manage_animation", Read)));
}

TEST_F(FValueRulesTest, NamesTheEngineWouldLengthenPastItsLimitAreRefusedAndTheHostStaysUp)
{
	const std::string Long = Repeat("N", 1023);
	const std::string Pin(1500, 'P');
	const std::string T3D = "Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"K2Node_CallFunction_90\"\n"
		"   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"PrintString\")\n"
		"   CustomProperties Pin (PinId=LINK_A,PinName=\"InString\",PinType.PinCategory=\"string\",PinType.PinSubCategory=\"" + Pin + "\")\n"
		"End Object\n";
	std::vector<FRow> Rows = {
		{ "create_asset", R"({"asset_type":"Blueprint","path":"/Game/Blueprints","name":")" + Repeat("B", 1000) + "\"}", "INVALID_ASSET_NAME" },
		{ "manage_asset", R"({"action":"rename","asset_path":"/Game/Blueprints/BP_Door.BP_Door","new_name":")" + Long + "\"}", "INVALID_ASSET_NAME" },
		{ "manage_asset", R"({"action":"duplicate","asset_path":"/Game/Blueprints/BP_Door.BP_Door","new_name":")" + Long + "\"}", "INVALID_ASSET_NAME" },
		{ "create_asset", R"({"asset_type":"Material","name":")" + Repeat("M", 40) + R"(","path":"/Game/)" + Repeat(Repeat("D", 200) + "/", 4) + Repeat("D", 200) + "\"}", "INVALID_ASSET_PATH" },
		{ "manage_blueprint", Lamp(R"({"action":"add_function","name":")" + Long + "\"}"), "INVALID_NAME" },
		{ "manage_blueprint", Lamp(R"({"action":"add_variable","type":"float","replication":"RepNotify","name":")" + Repeat("R", 1020) + "\"}"), "INVALID_NAME" },
		{ "manage_blueprint", Lamp(R"({"action":"add_event_dispatcher","name":")" + Repeat("E", 1010) + "\"}"), "INVALID_NAME" },
		{ "manage_components", Lamp(R"({"action":"add_component","class":"StaticMeshComponent","name":")" + Repeat("C", 1015) + "\"}"), "INVALID_NAME" },
		{ "inject_t3d", R"({"blueprint":"/Game/Blueprints/BP_Lamp","t3d":)" + Quote(T3D) + "}", "INVALID_T3D" },
	};
	for (const char* Kind : { "Blueprint", "WidgetBlueprint", "Material", "UserDefinedEnum", "UserDefinedStruct" })
	{
		Rows.push_back({ "create_asset", std::string(R"({"asset_type":")") + Kind + R"(","path":"/Game/Data","name":")" + Long + "\"}", "INVALID_ASSET_NAME" });
	}
	Rows.push_back({ "create_material_instance", R"({"path":"/Game/Materials","parent":"/Game/Materials/M_Glow","name":")" + Long + "\"}", "INVALID_ASSET_NAME" });
	ExpectRows(Rows);
	ExpectProjectLoadsAfterRestart();
}

TEST_F(FValueRulesTest, ListsOfARequestAreBoundedLikeOperations)
{
	std::string Entries;
	for (int Index = 0; Index < 201; ++Index) { Entries += (Index ? ",\"E" : "\"E") + std::to_string(Index) + "\""; }
	std::string Fields;
	for (int Index = 0; Index < 5000; ++Index) { Fields += (Index ? "," : "") + std::string(R"({"name":"F)") + std::to_string(Index) + R"(","type":"int"})"; }
	std::string Parameters;
	for (int Index = 0; Index < 201; ++Index) { Parameters += (Index ? "," : "") + std::string(R"({"type":"scalar","name":"Strength","value":1})"); }
	std::string Kept;
	for (int Index = 0; Index < 200; ++Index) { Kept += (Index ? ",\"E" : "\"E") + std::to_string(Index) + "\""; }
	ExpectRows({
		{ "create_asset", R"({"asset_type":"UserDefinedEnum","path":"/Game/Data","name":"E_Many","entries":[)" + Entries + "]}", "VALIDATION_ERROR" },
		{ "create_asset", R"({"asset_type":"UserDefinedStruct","path":"/Game/Data","name":"S_Many","fields":[)" + Fields + "]}", "VALIDATION_ERROR" },
		{ "set_material_instance_parameter", R"({"instance":"/Game/Materials/MI_Glow_Red","parameters":[)" + Parameters + "]}", "VALIDATION_ERROR" },
		{ "create_asset", R"({"asset_type":"UserDefinedEnum","path":"/Game/Data","name":"E_Full","entries":[)" + Kept + "]}", "" },
	});
	EXPECT_TRUE(Host.Call("manage_asset", R"({"action":"save","asset_path":"/Game/Data/E_Full"})").Ok());
	ExpectProjectLoadsAfterRestart();
	EXPECT_FALSE(HasAsset(Host, "Data/E_Many"));
	EXPECT_FALSE(HasAsset(Host, "Data/S_Many"));
}

namespace
{
	/** The model adds a RepNotify variable whose notify function the engine could not name. */
	class FOverlongNameFromTheModelTest : public FAgentEndToEndTest
	{
	protected:
		FOverlongNameFromTheModelTest() : FAgentEndToEndTest({
			FunctionCallReply("manage_blueprint", R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"add_variable","name":")" + std::string(1023, 'R')
				+ R"(","type":"float","replication":"RepNotify"}]})"),
			TextReply("The name was refused."),
		}) {}
	};
}

TEST_F(FOverlongNameFromTheModelTest, TheRunAnswersAndTheToolResultNamesTheRefusal)
{
	const FAnswer Run = Host.Call("agent/run", R"({"input":"Add a replicated variable with a very long name"})");
	ASSERT_EQ(Run.Status, 200) << Run.Body << Host.Output();
	EXPECT_NE(Run.Body.find("The name was refused."), std::string::npos) << Run.Body;
	ASSERT_EQ(Model.RequestCount(), 2u);
	EXPECT_NE(Model.Request(1).find("INVALID_NAME"), std::string::npos) << Model.Request(1).substr(0, 3000);
}
