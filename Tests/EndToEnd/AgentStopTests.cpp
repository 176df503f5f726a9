// Runs stopped part-way in the real host, then continued in the same session. Route runs: an exit request (SIGTERM)
// and a client that hangs up both stop the run before its next model or tool call, and the host exits promptly.
// Panel runs: a turn cut short while its first call waits for the user (by steering, or by a killed editor). In
// each case the next message of the session reaches the model last, after a whole history, also after a restart.
#include "FakeResponsesServer.h"
#include "TestSupport.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <iostream>
#include <thread>

using namespace EndToEnd;

namespace
{
	const char* const SessionId = "5b7d2a10-1f3e-4c8b-9a6d-0e2f4c6a8b1d";

	std::string AddVariable(const std::string& Name)
	{
		return R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"add_variable","name":")" + Name + R"(","type":"float"}]})";
	}

	std::string RunBody(const std::string& Input) { return R"({"input":)" + Quote(Input) + R"(,"session_id":")" + SessionId + R"("})"; }

	/** The "input" items of a request the model received. */
	rapidjson::Document RequestItems(const std::string& Body)
	{
		rapidjson::Document Request;
		Request.Parse(Body.c_str(), Body.size());
		rapidjson::Document Items;
		if (Request.IsObject() && Request.HasMember("input")) { Items.CopyFrom(Request["input"], Items.GetAllocator()); }
		return Items;
	}

	/** Every function call of the request is followed by its output before the next user message. */
	::testing::AssertionResult WholeHistoryEndingWith(const std::string& Body, const std::string& LastUserText)
	{
		const rapidjson::Document Items = RequestItems(Body);
		if (!Items.IsArray() || Items.Empty()) { return ::testing::AssertionFailure() << "no input items: " << Body.substr(0, 300); }
		int Open = 0;
		for (const rapidjson::Value& Item : Items.GetArray())
		{
			const std::string Type = Item.HasMember("type") && Item["type"].IsString() ? Item["type"].GetString() : "";
			if (Type == "function_call") { ++Open; }
			if (Type == "function_call_output") { --Open; }
			if (Item.HasMember("role") && std::string(Item["role"].GetString()) == "user" && Open != 0) { return ::testing::AssertionFailure() << "a call without its output before a user message"; }
		}
		const rapidjson::Value& Last = Items[Items.Size() - 1];
		if (!Last.HasMember("content") || !Last["content"].IsString() || Last["content"].GetString() != LastUserText)
		{
			return ::testing::AssertionFailure() << "the last item is not the user's message: " << Serialize(Last);
		}
		return ::testing::AssertionSuccess();
	}

	/** Sends a request to the agent route over a connection of its own and returns the connection. */
	int SendAgentRun(const FEditorHostProcess& Host, const std::string& Body)
	{
		const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_port = htons((uint16_t)Host.Port());
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		EXPECT_EQ(::connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)), 0);
		const std::string Request = "POST /api/v1/agent/run HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Orvane-Token: " + Host.LaunchToken()
			+ "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + Body;
		EXPECT_EQ(::send(Socket, Request.data(), Request.size(), MSG_NOSIGNAL), (ssize_t)Request.size());
		return Socket;
	}

	/** A base of the agent tests here: the door Blueprint's variables read over the tool route. */
	class FAgentStopTest : public FAgentEndToEndTest
	{
	protected:
		FAgentStopTest() : FAgentEndToEndTest({}) {}

		bool HasVariable(const std::string& Name) const
		{
			const FAnswer Value = Host.Call("manage_blueprint", R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"get_class_default","property":")" + Name + R"("}]})");
			return Value.Status == 200 && Value.Body.find("PROPERTY_NOT_FOUND") == std::string::npos && Value.Body.find(Name) != std::string::npos;
		}
	};
}

TEST_F(FAgentStopTest, AnExitRequestStopsARouteRunAtOnceAndTheSessionGoesOnAfterTheRestart)
{
	// The provider numbers every call "call_1": the turns of the session must not be taken for repeats of each other.
	Model.Append({ FunctionCallReply("manage_blueprint", AddVariable("FirstStep")), Held(FunctionCallReply("manage_blueprint", AddVariable("NeverAdded"))) });
	std::future<FAnswer> Run = std::async(std::launch::async, [this] { return Host.Call("agent/run", RunBody("Add two variables")); });
	Model.WaitForHeldRequest();

	const auto Signalled = std::chrono::steady_clock::now();
	EXPECT_EQ(Host.Stop(SIGTERM), std::optional<int>(0)) << Host.Output();
	const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Signalled).count();
	std::cout << "[ measured ] host exit after SIGTERM during an agent route run: " << Seconds << " s" << std::endl;
	RecordProperty("exit_seconds_after_sigterm", std::to_string(Seconds));
	const FAnswer Stopped = Run.get();
	Model.Release();

	EXPECT_EQ(Model.RequestCount(), 2u) << "no model call after the stop";
	EXPECT_NE(Host.Log().find("Stopping the agent run of /api/v1/agent/run: the editor is exiting"), std::string::npos);
	if (Stopped.Status == 200) { EXPECT_NE(Stopped.Body.find("\"status\":\"aborted\""), std::string::npos) << Stopped.Body; }

	ASSERT_TRUE(Host.Start()) << Host.Output();
	EXPECT_TRUE(HasVariable("FirstStep")) << "the call that ran was saved";
	EXPECT_FALSE(HasVariable("NeverAdded")) << "the call the model never got to make was not made";

	Model.Append({ FunctionCallReply("manage_blueprint", AddVariable("SecondStep")), TextReply("Both added.") });
	const FAnswer Continued = Host.Call("agent/run", RunBody("Now add SecondStep"));
	ASSERT_EQ(Continued.Status, 200) << Continued.Body;
	ASSERT_EQ(Model.RequestCount(), 4u) << Continued.Body;
	EXPECT_TRUE(WholeHistoryEndingWith(Model.Request(2), "Now add SecondStep"));
	const rapidjson::Document Last = RequestItems(Model.Request(3));
	int Calls = 0;
	for (const rapidjson::Value& Item : Last.GetArray()) { Calls += Item.HasMember("type") && std::string(Item["type"].GetString()) == "function_call" ? 1 : 0; }
	EXPECT_EQ(Calls, 2) << "both turns that used call_1 stay in the history";
	EXPECT_TRUE(HasVariable("SecondStep"));
}

TEST_F(FAgentStopTest, AClientThatHangsUpStopsItsRunAndTheSessionGoesOn)
{
	Model.Append({ Held(TextReply("nobody is listening")) });
	const int Socket = SendAgentRun(Host, RunBody("Think slowly"));
	Model.WaitForHeldRequest();
	::close(Socket);

	// The route's run holds the game thread: the next answer of the host means the run has ended.
	const auto HungUp = std::chrono::steady_clock::now();
	ASSERT_TRUE(Host.Get("status").Ok());
	std::cout << "[ measured ] status answered after the client hung up: "
		<< std::chrono::duration<double>(std::chrono::steady_clock::now() - HungUp).count() << " s" << std::endl;
	Model.Release();
	EXPECT_NE(Host.Log().find("Stopping the agent run of /api/v1/agent/run: its client disconnected"), std::string::npos);

	Model.Append({ TextReply("Here now.") });
	const FAnswer Continued = Host.Call("agent/run", RunBody("Are you there?"));
	ASSERT_EQ(Continued.Status, 200) << Continued.Body;
	ASSERT_EQ(Model.RequestCount(), 2u);
	EXPECT_TRUE(WholeHistoryEndingWith(Model.Request(1), "Are you there?"));
}

namespace
{
	/** A panel run (browser mode) whose model asks the user, then adds a variable, in one turn. */
	class FPanelStopTest : public FAgentStopTest
	{
	protected:
		void BeforeStart() override
		{
			FAgentStopTest::BeforeStart();
			Host.AddArgument("--browser");
		}

		/** True once an entry of the stored session has the type (and, when given, the status) within 60 s. */
		bool WaitForEntry(const std::string& Type, const std::string& Status = std::string()) const
		{
			const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
			while (std::chrono::steady_clock::now() < Deadline)
			{
				const FAnswer Session = Host.Get(std::string("agent/session?id=") + SessionId);
				if (Session.Ok() && Session.Data().HasMember("entries"))
				{
					for (const rapidjson::Value& Entry : Session.Data()["entries"].GetArray())
					{
						const bool bType = Entry.HasMember("type") && Entry["type"].IsString() && Entry["type"].GetString() == Type;
						const bool bStatus = Status.empty() || (Entry.HasMember("status") && Entry["status"].IsString() && Entry["status"].GetString() == Status);
						if (bType && bStatus) { return true; }
					}
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
			return false;
		}

		/** Starts the run in the session and waits until its turn of two calls is stored (the question then waits). */
		void StartTurnThatAsksFirst()
		{
			Model.Append({ FunctionCallItem("ask_user", R"({"questions":[{"question":"Which type?","options":["float","int"]}]})", "call_ask", 0)
				+ FunctionCallItem("manage_blueprint", AddVariable("NeverAdded"), "call_add", 1) + Completed(100) });
			ASSERT_TRUE(Panel("AcceptEula"));
			ASSERT_TRUE(Panel("SetSessionId", "[" + Quote(SessionId) + "]"));
			ASSERT_TRUE(Panel("EnqueueMessage", R"(["Add a variable, ask me its type first","",""])"));
			ASSERT_TRUE(WaitForEntry("assistant_message")) << Host.Log();
		}

		/** The route's next message in the session reaches the model after a whole history, as the last item. */
		void ContinueByRoute(const std::string& Text)
		{
			const size_t Before = Model.RequestCount();
			Model.Append({ TextReply("Done.") });
			const FAnswer Continued = Host.Call("agent/run", RunBody(Text));
			ASSERT_EQ(Continued.Status, 200) << Continued.Body;
			ASSERT_EQ(Model.RequestCount(), Before + 1) << Continued.Body;
			EXPECT_TRUE(WholeHistoryEndingWith(Model.Request(Before), Text));
			EXPECT_NE(Model.Request(Before).find("Add a variable, ask me its type first"), std::string::npos) << "the stopped run's message stays";
		}
	};
}

TEST_F(FPanelStopTest, AMessageSteeredIntoAStoppedTurnReachesTheModelLastWithAWholeHistoryAlsoAfterARestart)
{
	StartTurnThatAsksFirst();
	Model.Append({ TextReply("Understood.") });
	ASSERT_TRUE(Panel("SteerNow", R"(["Never mind, add nothing","",""])"));
	ASSERT_TRUE(WaitForEntry("session_meta", "completed")) << Host.Log();
	ASSERT_EQ(Model.RequestCount(), 2u);
	EXPECT_TRUE(WholeHistoryEndingWith(Model.Request(1), "Never mind, add nothing"));

	ASSERT_TRUE(Host.Restart()) << Host.Output();
	ContinueByRoute("Are we done?");
	EXPECT_FALSE(HasVariable("NeverAdded")) << "the call the stop cut off never ran";
}

TEST_F(FPanelStopTest, AnEditorKilledMidTurnLosesNoneOfTheUsersNextMessage)
{
	StartTurnThatAsksFirst();
	Host.Stop(SIGKILL);
	ASSERT_TRUE(Host.Start()) << Host.Output();
	ContinueByRoute("Never mind, add nothing");
	ASSERT_TRUE(Host.Restart()) << Host.Output();
	ContinueByRoute("Are we done?");
	EXPECT_FALSE(HasVariable("NeverAdded"));
}
