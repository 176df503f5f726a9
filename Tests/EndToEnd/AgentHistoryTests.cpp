// What the model is told and what the user keeps, in the real host with a scripted model: tool ids a provider
// reuses every turn (with an exact repeat after a write) all reach the model, live and after a restart; a session
// that a run is using takes no second run, in either order; and a review mark never stays in a saved package once
// its review is gone (accepted, or its review file lost).
#include "FakeResponsesServer.h"
#include "TestSupport.h"

#include <chrono>
#include <future>
#include <thread>

using namespace EndToEnd;

namespace
{
	const char* const SessionId = "7c1d9e20-4b3a-4f6e-8d2c-1a0b9c8d7e6f";
	const char* const Door = "/Game/Blueprints/BP_Door";

	std::string RunBody(const std::string& Input, const std::string& Extra = std::string())
	{
		return R"({"input":)" + Quote(Input) + R"(,"session_id":")" + SessionId + "\"" + Extra + "}";
	}

	/** The call ids of the function calls and of their outputs in a request the model received, in order. */
	std::pair<std::vector<std::string>, std::vector<std::string>> CallIds(const std::string& Body)
	{
		rapidjson::Document Request;
		Request.Parse(Body.c_str(), Body.size());
		std::vector<std::string> Calls, Outputs;
		if (!Request.IsObject() || !Request.HasMember("input")) { return { Calls, Outputs }; }
		for (const rapidjson::Value& Item : Request["input"].GetArray())
		{
			const std::string Type = Item.HasMember("type") && Item["type"].IsString() ? Item["type"].GetString() : "";
			if (Type == "function_call") { Calls.push_back(Item["call_id"].GetString()); }
			if (Type == "function_call_output") { Outputs.push_back(Item["call_id"].GetString()); }
		}
		return { Calls, Outputs };
	}

	class FAgentHistoryTest : public FAgentEndToEndTest
	{
	protected:
		FAgentHistoryTest() : FAgentEndToEndTest({}) {}

		void BeforeStart() override
		{
			FAgentEndToEndTest::BeforeStart();
			Host.AddArgument("--browser");
		}

		/** The stored entries' types of the session, in file order. */
		std::vector<std::string> EntryTypes() const
		{
			std::vector<std::string> Types;
			const FAnswer Session = Host.Get(std::string("agent/session?id=") + SessionId);
			if (!Session.Ok() || !Session.Data().HasMember("entries")) { return Types; }
			for (const rapidjson::Value& Entry : Session.Data()["entries"].GetArray()) { Types.push_back(Entry["type"].GetString()); }
			return Types;
		}

		/** Waits (at most 60 s) until the session holds Count session_meta entries: that many runs have ended. */
		bool WaitForRunsEnded(size_t Count) const
		{
			const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
			while (std::chrono::steady_clock::now() < Deadline)
			{
				const std::vector<std::string> Types = EntryTypes();
				if ((size_t)std::count(Types.begin(), Types.end(), "session_meta") >= Count) { return true; }
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
			return false;
		}

		std::string PackageText() const { return UE::StandIn::Test::ReadFileBytes(Host.ProjectDir() + "/Content/Blueprints/BP_Door.uasset"); }
	};

	const std::string Compile = R"({"blueprint":"/Game/Blueprints/BP_Door"})";

	/** The model's write_blueprint call that adds a custom event (a node the review marks with a pinned comment). */
	std::string AddEventCall(const std::string& Function)
	{
		const std::string Event = "Begin Object Class=/Script/BlueprintGraph.K2Node_CustomEvent Name=\"K2Node_CustomEvent_" + Function + "\"\n"
			"   CustomFunctionName=\"" + Function + "\"\n"
			"   CustomProperties Pin (PinId=LINK_" + Function + "_THEN,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n"
			"End Object\n";
		return FunctionCallReply("write_blueprint", std::string(R"({"blueprint":"/Game/Blueprints/BP_Door","t3d":)") + Quote(Event) + "}");
	}
	std::string AddVariable(const std::string& Name = "bLocked")
	{
		return R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"add_variable","name":")" + Name + R"(","type":"bool"}]})";
	}
}

TEST_F(FAgentHistoryTest, IdsReusedEveryTurnWithAnExactRepeatAfterAWriteAllReachTheModelAlsoAfterARestart)
{
	Model.Append({ FunctionCallReply("compile_blueprint", Compile), FunctionCallReply("manage_blueprint", AddVariable()), FunctionCallReply("compile_blueprint", Compile),
		TextReply("Added bLocked and compiled twice.") });
	const FAnswer Run = Host.Call("agent/run", RunBody("Add bLocked and compile before and after"));
	ASSERT_EQ(Run.Status, 200) << Run.Body;
	ASSERT_EQ(Model.RequestCount(), 4u) << Run.Body;
	const std::vector<std::string> Expected = { "call_1", "call_1_2", "call_1_3" };
	EXPECT_EQ(CallIds(Model.Request(3)).first, Expected) << "the compile after the write ran again and stays, with its own id";
	EXPECT_EQ(CallIds(Model.Request(3)).second, Expected);

	ASSERT_TRUE(Host.Restart()) << Host.Output();
	Model.Append({ TextReply("Both compiles passed.") });
	const FAnswer Continued = Host.Call("agent/run", RunBody("Did both compiles pass?"));
	ASSERT_EQ(Continued.Status, 200) << Continued.Body;
	ASSERT_EQ(Model.RequestCount(), 5u);
	EXPECT_EQ(CallIds(Model.Request(4)).first, Expected) << "after the restart every turn is still there";
	EXPECT_EQ(CallIds(Model.Request(4)).second, Expected);
}

TEST_F(FAgentHistoryTest, ASessionThatARunIsUsingTakesNoSecondRunInEitherOrder)
{
	ASSERT_TRUE(Panel("AcceptEula"));
	ASSERT_TRUE(Panel("SetSessionId", std::string("[") + Quote(SessionId) + "]"));

	// The panel's run holds the session: the route is refused with 409 and nothing is written.
	Model.Append({ Held(TextReply("Panel answer.")) });
	ASSERT_TRUE(Panel("EnqueueMessage", R"(["From the panel","",""])"));
	Model.WaitForHeldRequest();
	const std::vector<std::string> Before = EntryTypes();
	const FAnswer Refused = Host.Call("agent/run", RunBody("From the route"));
	EXPECT_EQ(Refused.Status, 409) << Refused.Body;
	EXPECT_EQ(Refused.ErrorCode(), "session_busy") << Refused.Body;
	EXPECT_NE(Refused.Body.find(SessionId), std::string::npos) << "the refusal names the session";
	EXPECT_EQ(EntryTypes(), Before) << "nothing written to the session";
	EXPECT_EQ(Model.RequestCount(), 1u);
	Model.Release();
	ASSERT_TRUE(WaitForRunsEnded(1)) << Host.Log();

	// The route's run holds the session (and the editor): the panel's message waits and runs after it, never inside it.
	Model.Append({ Held(TextReply("Route answer.")), TextReply("Second panel answer.") });
	std::future<FAnswer> Route = std::async(std::launch::async, [this] { return Host.Call("agent/run", RunBody("From the route")); });
	Model.WaitForHeldRequest();
	std::future<FAnswer> Second = std::async(std::launch::async, [this] { return Host.CallPanel("EnqueueMessage", R"(["From the panel again","",""])"); });
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	Model.Release();
	EXPECT_EQ(Route.get().Status, 200);
	EXPECT_EQ(Second.get().Status, 200);
	ASSERT_TRUE(WaitForRunsEnded(3)) << Host.Log();

	// Each run's question is followed by its own answer before the next question: no interleaved turns.
	std::vector<std::string> Turns;
	for (const std::string& Type : EntryTypes())
	{
		if (Type == "user_message" || Type == "assistant_message") { Turns.push_back(Type); }
	}
	EXPECT_EQ(Turns, (std::vector<std::string>{ "user_message", "assistant_message", "user_message", "assistant_message", "user_message", "assistant_message" }));
	ASSERT_EQ(Model.RequestCount(), 3u);
	const std::string Last = Model.Request(2);
	EXPECT_LT(Last.find("From the route"), Last.find("From the panel again")) << "the later run sees the earlier one whole";
}

TEST_F(FAgentHistoryTest, AnAcceptedReviewLeavesNoMarkInTheSavedPackageAlsoAfterARestart)
{
	// The agent adds a custom event; the review marks it with a pinned comment.
	Model.Append({ AddEventCall("OnLater"), TextReply("Added OnLater.") });
	const FAnswer Run = Host.Call("agent/run", RunBody("Add an OnLater event", std::string(R"(,"blueprint":")") + Door + "\""));
	ASSERT_EQ(Run.Status, 200) << Run.Body;
	EXPECT_EQ(Run.Body.find("tool_use_error"), std::string::npos) << Run.Body;
	ASSERT_NE(Host.Call("export_t3d", R"({"blueprint":"/Game/Blueprints/BP_Door"})").Body.find("Added by Orvane"), std::string::npos) << "the open review marks the event";

	// A save while the review is open (a tool's auto-save), then the user accepts.
	ASSERT_TRUE(Host.Call("manage_blueprint", AddVariable("bSavedDuringReview")).Ok());
	ASSERT_NE(PackageText().find("OnLater"), std::string::npos) << "the package holds the event now";
	ASSERT_TRUE(Panel("SetSessionId", std::string("[") + Quote(SessionId) + "]"));
	ASSERT_TRUE(Panel("AcceptChanges"));
	EXPECT_EQ(PackageText().find("Added by Orvane"), std::string::npos) << "what the user accepted is what the package holds";
	EXPECT_NE(PackageText().find("OnLater"), std::string::npos);

	ASSERT_TRUE(Host.Restart()) << Host.Output();
	const std::string After = Host.Call("export_t3d", R"({"blueprint":"/Game/Blueprints/BP_Door"})").Body;
	EXPECT_NE(After.find("OnLater"), std::string::npos);
	EXPECT_EQ(After.find("Added by Orvane"), std::string::npos) << After;
}

TEST_F(FAgentHistoryTest, AMarkStoredInAPackageWhoseReviewIsGoneIsRemovedWhenThePackageLoads)
{
	Model.Append({ AddEventCall("OnSoon"), TextReply("Added OnSoon.") });
	ASSERT_EQ(Host.Call("agent/run", RunBody("Add an OnSoon event", std::string(R"(,"blueprint":")") + Door + "\"")).Status, 200);
	ASSERT_TRUE(Host.Call("manage_blueprint", AddVariable("bSavedDuringReview")).Ok()) << "saved while the review is open";

	// The review is lost with its file (another tool, a crash while it was written): the mark has no review left.
	ASSERT_EQ(Host.Stop(), std::optional<int>(0));
	std::remove((Host.ProjectDir() + "/Saved/OrvaneAI/diff_state.json").c_str());
	ASSERT_TRUE(Host.Start()) << Host.Output();
	const std::string Loaded = Host.Call("export_t3d", R"({"blueprint":"/Game/Blueprints/BP_Door"})").Body;
	EXPECT_NE(Loaded.find("OnSoon"), std::string::npos);
	EXPECT_EQ(Loaded.find("Added by Orvane"), std::string::npos) << Loaded;
	// The package is saved without the mark right after the load that found it.
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (PackageText().find("Added by Orvane") != std::string::npos && std::chrono::steady_clock::now() < Deadline) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
	EXPECT_EQ(PackageText().find("Added by Orvane"), std::string::npos) << "the package was saved without it";
	EXPECT_NE(PackageText().find("OnSoon"), std::string::npos);
}
