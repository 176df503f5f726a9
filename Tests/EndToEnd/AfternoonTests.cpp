// An afternoon with the agent through the real host: five everyday requests (a flickering lamp, a health bar on the
// HUD, a red glowing material instance on the lamp, a Run state, the lamp renamed and moved), each accepted, then a
// follow-up that is rejected, and a stop without any save step. Afterwards the project holds what the user accepted.
#include "FakeResponsesServer.h"

using namespace EndToEnd;

namespace
{
	using FCalls = std::vector<std::pair<std::string, std::string>>;

	class FAfternoonTest : public FAgentEndToEndTest
	{
	protected:
		FAfternoonTest() : FAgentEndToEndTest({}) {}

		void BeforeStart() override
		{
			FAgentEndToEndTest::BeforeStart();
			Host.AddArgument("--browser");
		}

		/** One request from the chat, focused on a Blueprint when one is given: the model makes the calls, then answers. */
		void Ask(const std::string& Words, const FCalls& Calls, const std::string& Blueprint = "")
		{
			std::deque<std::string> Replies;
			for (const auto& [Tool, Arguments] : Calls) { Replies.push_back(FunctionCallReply(Tool, Arguments, "call_" + std::to_string(++CallCount))); }
			Replies.push_back(TextReply("Done."));
			Model.Append(std::move(Replies));
			std::string Body = R"({"input":)" + Quote(Words);
			if (!Blueprint.empty()) { Body += R"(,"blueprint":)" + Quote(Blueprint); }
			const FAnswer Run = Host.Call("agent/run", Body + "}");
			ASSERT_EQ(Run.Status, 200) << Words << "\n" << Run.Body;
			EXPECT_EQ(Run.Body.find("tool_use_error"), std::string::npos) << Words << "\n" << Run.Body;
			EXPECT_EQ(Run.Body.find("\"success\":false"), std::string::npos) << Words << "\n" << Run.Body;
		}

		void Answer(const char* Function)
		{
			const FAnswer Answered = Host.CallPanel(Function);
			ASSERT_TRUE(Answered.Status == 200 && (*Answered.Json)["ok"].IsTrue()) << Function << "\n" << Answered.Body;
		}

		int CallCount = 0;
	};

	const char* const Lamp = "/Game/Lights/BP_FlickerLamp";
	std::string OnLamp(const std::string& Rest) { return std::string(R"({"blueprint":")") + Lamp + "\"" + Rest + "}"; }
}

TEST_F(FAfternoonTest, FiveRequestsAcceptedAndARejectedFollowUpLeaveWhatTheUserAcceptedAfterAStopWithoutSaving)
{
	ASSERT_NO_FATAL_FAILURE(Ask("Make the lamp flicker", {
		{ "manage_blueprint", R"({"blueprint":"/Game/Blueprints/BP_Lamp","operations":[{"action":"add_variable","name":"FlickerInterval","type":"float","default_value":"0.2"}]})" },
		{ "insert_node", R"({"blueprint":"/Game/Blueprints/BP_Lamp","node":"Delay","connect_from":{"node":"K2Node_CallFunction_1","pin":"then"}})" },
	}, "/Game/Blueprints/BP_Lamp"));
	ASSERT_NO_FATAL_FAILURE(Answer("AcceptChanges"));
	ASSERT_NO_FATAL_FAILURE(Ask("Put a health bar on the HUD", {
		{ "edit_widget", R"j({"widget":"/Game/UI/WBP_Hud","operations":[{"action":"add_widget","class":"ProgressBar","name":"HealthBar","parent":"Column"},)j"
			R"j({"action":"set_widget_property","name":"HealthBar","properties":{"Percent":1.0,"FillColorAndOpacity":"(R=1,G=0,B=0,A=1)"}}]})j" },
	}));
	ASSERT_NO_FATAL_FAILURE(Ask("Give the lamp a red glowing material", {
		{ "create_material_instance", R"({"name":"MI_Lamp_Glow","path":"/Game/Materials","parent":"/Game/Materials/M_Glow"})" },
		{ "set_material_instance_parameter", R"({"instance":"/Game/Materials/MI_Lamp_Glow","parameters":[{"name":"Strength","type":"scalar","value":12}]})" },
		{ "manage_components", R"({"blueprint":"/Game/Blueprints/BP_Lamp","operations":[{"action":"set_material","name":"Base","index":0,"material":"/Game/Materials/MI_Lamp_Glow"}]})" },
	}));
	ASSERT_NO_FATAL_FAILURE(Ask("Add a Run state on speed", {
		{ "manage_state_machine", R"({"blueprint":"/Game/Characters/ABP_Hero","state_machine":"AnimGraph/Locomotion","operations":[{"action":"add_state","name":"Run"},{"action":"add_transition","from":"Idle","to":"Run"}]})" },
	}));
	ASSERT_NO_FATAL_FAILURE(Ask("Rename the lamp to BP_FlickerLamp and move it to Lights", {
		{ "manage_asset", R"({"action":"rename","asset_path":"/Game/Blueprints/BP_Lamp","new_name":"BP_FlickerLamp"})" },
		{ "manage_asset", R"({"action":"move","asset_path":"/Game/Blueprints/BP_FlickerLamp","new_path":"/Game/Lights"})" },
	}));

	// The follow-up splices a print into the accepted chain; the user rejects it: the chain is whole again.
	const FAnswer Accepted = Host.Call("export_t3d", OnLamp(""));
	ASSERT_TRUE(Accepted.Ok()) << Accepted.Body;
	ASSERT_NO_FATAL_FAILURE(Ask("Also print when it flickers", {
		{ "insert_node", OnLamp(R"(,"node":"Print String","connect_from":{"node":"K2Node_CallFunction_0","pin":"then","splice":true})") },
	}, Lamp));
	EXPECT_FALSE(SameAnswer(Accepted, Host.Call("export_t3d", OnLamp(""))));
	ASSERT_NO_FATAL_FAILURE(Answer("RejectChanges"));
	EXPECT_TRUE(SameAnswer(Accepted, Host.Call("export_t3d", OnLamp("")))) << "the rejected graph equals what was accepted, links included";

	const std::vector<FRead> Reads = {
		{ "export_t3d", OnLamp("") },
		{ "compile", OnLamp("") },
		{ "manage_blueprint", OnLamp(R"(,"operations":[{"action":"get_class_default","property":"FlickerInterval"}])") },
		{ "manage_components", OnLamp(R"(,"operations":[{"action":"get_component_property","name":"Base","property":"OverrideMaterials"}])") },
		{ "material_overview", R"({"material":"/Game/Materials/MI_Lamp_Glow"})" },
		{ "describe_widget", R"({"widget":"/Game/UI/WBP_Hud"})" },
		{ "manage_state_machine", R"({"blueprint":"/Game/Characters/ABP_Hero","state_machine":"AnimGraph/Locomotion","operations":[{"action":"get"}]})" },
	};
	const FAnswer Compiled = Host.Call("compile", OnLamp(""));
	EXPECT_EQ(Compiled.Str("status"), "compiled") << Compiled.Body;
	EXPECT_NE(Host.Call("manage_components", Reads[3].Body).Body.find("MI_Lamp_Glow"), std::string::npos);
	EXPECT_NE(Host.Call("describe_widget", Reads[5].Body).Body.find("HealthBar"), std::string::npos);
	EXPECT_NE(Host.Call("manage_state_machine", Reads[6].Body).Body.find("\"Run\""), std::string::npos);
	EXPECT_TRUE(ReadsSurviveRestart(Host, Reads));
}
