// The tool server's agent routes on a started module: a whole run as one event stream, the answer route, the
// session route, and their refusals.
#include "../Module/ModuleTestSupport.h"
#include "AgentTestSupport.h"
#include "Misc/FileHelper.h"
#include "Account/OrvaneAIAuth.h"
#include "CoreGlobals.h"
#include "StandIn/LogCapture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace ModuleTest;

namespace
{
	/** A raw loopback connection that has sent a request to the agent route; -1 when it could not connect. */
	int SendAgentRun(uint16 Port, const std::string& Body)
	{
		// The call is checked together with connect further down, so a failed socket and a refused
		// connection both give the caller -1.
		const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_port = htons(Port);
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		if (Socket < 0 || ::connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) != 0) { return -1; }
		// Content-Length is taken from the bytes of Body, so it has to be built from the same
		// string that is appended. "Connection: close" makes the server end the connection after
		// its answer, which is the end that ReadToEnd waits for.
		const std::string Request = "POST /api/v1/agent/run HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Orvane-Token: " + std::string(TestToken)
			+ "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + Body;
		// MSG_NOSIGNAL turns a write to a closed connection into an error result; without it
		// SIGPIPE would end the whole test process.
		EXPECT_EQ(::send(Socket, Request.data(), Request.size(), MSG_NOSIGNAL), (ssize_t)Request.size());
		return Socket;
	}

	/** Everything the server sends until it closes the connection (or 60 s pass). */
	std::string ReadToEnd(int Socket)
	{
		// The limit holds for each recv call, so it starts anew whenever a piece of the stream
		// arrives.
		timeval Limit{ 60, 0 };
		setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &Limit, sizeof(Limit));
		std::string Text;
		char Buffer[4096];
		// Zero means the server closed the connection and a negative value means a timeout or an
		// error. Both end the loop, and the caller gets whatever had arrived by then.
		for (ssize_t Got; (Got = ::recv(Socket, Buffer, sizeof(Buffer), 0)) > 0;) { Text.append(Buffer, (size_t)Got); }
		return Text;
	}
}

// Couples a started module with a fake model server, so that a request to the real route leads to
// scripted model answers.
class AgentRouteTest : public FModuleFixture
{
protected:
	/** A stored sign-in for the backend in use: the credentials file is all the route checks. */
	void SignIn() const
	{
		// The file name is derived from the backend URL, so the sign-in belongs to that one
		// backend.
		const FString Path = FPaths::Combine(FOrvaneAIModule::GetConfigDir(), OrvaneAIAuthInternal::CredentialsFileNameForUrl(OrvaneAIAuth::GetBackendUrl()));
		// ASSERT in a helper leaves only the helper; the calling test goes on and fails later at
		// its own checks.
		ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{\"user_id\":\"u1\"}"), *Path));
	}

	void StartAgainstFakeApi()
	{
		Start();
		SignIn();
		// Works on a copy and hands it back whole, so that settings not named here keep the values
		// the module started with.
		FOrvaneAIAgentConfig Changed = Module->GetConfig();
		Changed.AnthropicApiKey = TEXT("sk-route-key");
		Changed.AnthropicBaseUrl = Api.BaseUrl();
		Changed.Model = TEXT("claude-sonnet-4-6");
		Module->SetConfig(Changed);
	}

	// Replies are scripted with Push before the request that uses them, and recorded requests add
	// up over a whole test.
	AgentTest::FFakeModelServer Api;
};

// The route has no one to put a question to during the run, so ask_user must be answered at once
// and the run must reach its second model answer within the same stream.
TEST_F(AgentRouteTest, RunAnswersAllEventsAsOneStreamAndAskUserDoesNotWait)
{
	StartAgainstFakeApi();
	// Two replies are needed: the first asks the question, the second answers the request that
	// carries the tool result.
	Api.Push(AgentTest::Sse(AgentTest::ToolAnswer("toolu_q", "ask_user", "{\"questions\":[{\"question\":\"Which?\",\"options\":[\"A\",\"B\"]}]}")));
	Api.Push(AgentTest::Sse(AgentTest::TextAnswer("Went with A")));
	const FAnswer Answer = Post("/api/v1/agent/run", "{\"input\":\"Do the thing\",\"max_steps\":500}");

	ASSERT_EQ(Answer.Status, 200);
	// rfind with position 0 tests for a prefix, so parameters after the media type are allowed.
	EXPECT_EQ(Answer.ContentType.rfind("text/event-stream", 0), 0u) << Answer.ContentType;
	// session_start travels under the event name "step" and keeps its own name only in the JSON,
	// while text_delta and done also appear as event names.
	EXPECT_EQ(Answer.Body.rfind("event: step\ndata: {\"type\":\"session_start\"", 0), 0u) << Answer.Body.substr(0, 200);
	EXPECT_NE(Answer.Body.find("event: text_delta\ndata: {\"type\":\"text_delta\",\"text\":\"Went with A\"}\n\n"), std::string::npos);
	EXPECT_NE(Answer.Body.find("event: done\ndata: {\"type\":\"done\""), std::string::npos);
	EXPECT_EQ(Answer.Body.find("\"type\":\"question\""), std::string::npos);
	EXPECT_NE(Answer.Body.find("user_available"), std::string::npos);

	// The run's session is stored and served by the session route.
	const FString SessionId = Module->GetCurrentSessionId();
	ASSERT_FALSE(SessionId.IsEmpty());
	const FAnswer Session = Get("/api/v1/agent/session?id=" + Utf8(SessionId));
	const TSharedPtr<FJsonObject> Envelope = ParseObject(Session.Body);
	ASSERT_TRUE(Envelope.IsValid());
	// Seven entries is what one tool turn and one text turn give: session_start, user_message,
	// token_stats, assistant_message, tool_result_message, token_stats, assistant_message.
	const TSharedPtr<FJsonObject> Data = Envelope->GetObjectField(TEXT("data"));
	// A run without an id starts its session: session_start first, with the model, prompt and tool names.
	EXPECT_GE((int)Data->GetNumberField(TEXT("count")), 7);
	const TSharedPtr<FJsonObject> First = Data->GetArrayField(TEXT("entries"))[0]->AsObject();
	EXPECT_EQ(Utf8(First->GetStringField(TEXT("type"))), "session_start");
	EXPECT_EQ(Utf8(First->GetStringField(TEXT("model"))), "claude-sonnet-4-6");
	EXPECT_FALSE(First->GetStringField(TEXT("system_prompt")).IsEmpty());
	EXPECT_GT(First->GetArrayField(TEXT("tools")).Num(), 0);
	EXPECT_EQ(Utf8(Data->GetArrayField(TEXT("entries"))[1]->AsObject()->GetStringField(TEXT("type"))), "user_message");
	EXPECT_EQ(Answer.Body.find(Utf8(SessionId)) != std::string::npos, true) << "the stream names the session the agent made";
}

TEST_F(AgentRouteTest, NewRunsStartTheirSessionWithoutALoadWarningAndPassTheBlueprintOn)
{
	StartAgainstFakeApi();
	// One capture spans both runs, so the check after the loop covers the case without an id as
	// well as the one with a new id.
	UE::StandIn::FLogCapture Log;
	struct FCase { const char* Name; std::string Body; };
	const FCase Cases[] = {
		{ "no session id", R"({"input":"Hi","blueprint":"/Game/BP_Door"})" },
		{ "a new session id", R"({"input":"Hi","session_id":"fresh-session-1","blueprint":"/Game/BP_Door"})" },
	};
	for (const FCase& Case : Cases)
	{
		Api.Push(AgentTest::Sse(AgentTest::TextAnswer("Hello")));
		ASSERT_EQ(Post("/api/v1/agent/run", Case.Body).Status, 200) << Case.Name;
		// Reads the stored session, not the stream, to show that even an id supplied by the client
		// gets a session_start as its first entry.
		const TArray<TSharedPtr<FJsonObject>> Entries = FOrvaneAISessionStorage::LoadAllEntries(Module->GetCurrentSessionId());
		ASSERT_GE(Entries.Num(), 2) << Case.Name;
		EXPECT_EQ(Utf8(Entries[0]->GetStringField(TEXT("type"))), "session_start") << Case.Name;
	}
	// Holds because the case with the explicit id runs last; reordering the cases would break this
	// check.
	EXPECT_EQ(Utf8(Module->GetCurrentSessionId()), "fresh-session-1");
	EXPECT_FALSE(Log.ContainsText(TEXT("Failed to load session file")));
	const FOrvaneAIModule::FDiffState* Review = Module->FindDiffState(Module->GetCurrentSessionId());
	ASSERT_NE(Review, nullptr);
	EXPECT_EQ(Utf8(Review->BlueprintPath), "/Game/BP_Door") << "the request's Blueprint is the run's review baseline";
}

// The refusals are met in the order the route checks them: each step supplies what the previous
// refusal asked for, so the next one comes to light. No fake model server is configured, so every
// run request here must be refused before a model call.
TEST_F(AgentRouteTest, RefusalsOfTheAgentRoutes)
{
	Start();
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", "[1]").Body)), "invalid_json");
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", "{\"input\":\"\"}").Body)), "missing_input");
	// Signed out: the sign-in is asked for before any key; signed in, the missing key is named.
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", "{\"input\":\"x\",\"max_steps\":3}").Body)), "no_orvane_session");
	SignIn();
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", "{\"input\":\"x\"}").Body)), "no_api_key"); // no Anthropic key in this HOME
	// With sign-in and key in place, the session id is the only thing left to refuse.
	FOrvaneAIAgentConfig Changed = Module->GetConfig();
	Changed.AnthropicApiKey = TEXT("k");
	Module->SetConfig(Changed);
	// One rule for session ids: what the session route would refuse to read, the run route refuses to write.
	for (const char* Id : { "../../etc", "notes..v2" })
	{
		// The second id has no path separator, which shows that two dots in a row are enough for a
		// refusal.
		EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", std::string("{\"input\":\"x\",\"session_id\":\"") + Id + "\"}").Body)), "invalid_session_id") << Id;
	}

	// Three stages of the answer route: a body that is not JSON, a body without question_id, and a
	// well-formed answer while no question is waiting.
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/answer", "nope").Body)), "INVALID_BODY");
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/answer", "{\"answers\":{}}").Body)), "MISSING_FIELD");
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/answer", "{\"question_id\":\"Q\",\"answers\":\"A\"}").Body)), "NO_PENDING_QUESTION");

	EXPECT_EQ(Utf8(ErrorCodeOf(Get("/api/v1/agent/session").Body)), "missing_id");
	// The id decodes to "../secret". This route does not answer with an error code but with a
	// normal envelope that counts zero entries.
	const TSharedPtr<FJsonObject> Outside = ParseObject(Get("/api/v1/agent/session?id=..%2Fsecret").Body);
	ASSERT_TRUE(Outside.IsValid());
	EXPECT_EQ((int)Outside->GetObjectField(TEXT("data"))->GetNumberField(TEXT("count")), 0);
}

TEST_F(AgentRouteTest, ARunStopsWhenItsClientHangsUpOrTheEditorIsAskedToExit)
{
	StartAgainstFakeApi();
	struct FCase { const char* Name; bool bHangUp; const TCHAR* Reason; };
	for (const FCase& Case : { FCase{ "client hangs up", true, TEXT("its client disconnected") }, FCase{ "exit request", false, TEXT("the editor is exiting") } })
	{
		SCOPED_TRACE(Case.Name);
		// The held answer asks for a tool call, so a run that failed to stop would go on to the
		// tool and a second model request, and the request count would show it.
		AgentTest::FScriptedReply Held = AgentTest::Sse(AgentTest::ToolAnswer("toolu_1", "compile_blueprint", "{\"blueprint\":\"/Game/BP_Door\"}"));
		Held.bHold = true;
		Api.Push(Held);
		// The fake server lives through both cases, so the second one starts with requests already
		// recorded.
		const size_t RequestsBefore = Api.Requests().size();
		UE::StandIn::FLogCapture Log;
		const std::string Answer = RunWhilePumping([this, &Case, &Log]
		{
			const int Socket = SendAgentRun(Port, "{\"input\":\"Compile the door\"}");
			// Waiting for the held request places the stop in the middle of a model call, not
			// before the run has begun.
			Api.WaitForHeldRequest();
			if (Case.bHangUp) { ::close(Socket); }
			else { RequestEngineExit(TEXT("test")); }
			// The run holds the game thread: a run that does not stop gets its model's answer after a while, so the
			// test fails on what the run did next instead of hanging.
			for (int Wait = 0; Wait < 600 && !Log.ContainsText(TEXT("Stopping the agent run")); ++Wait) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
			// The wait above lasts at most 600 * 50 ms = 30 s. Releasing earlier would let the
			// model's answer race with the stop.
			Api.Release();
			std::string Text;
			if (!Case.bHangUp) { Text = ReadToEnd(Socket); ::close(Socket); }
			return Text;
		});
		// The exit request would otherwise stay set and affect what runs next.
		UE::StandIn::ResetEngineExitRequested();

		EXPECT_EQ(Api.Requests().size(), RequestsBefore + 1) << "no model call and no tool call after the stop";
		EXPECT_TRUE(Log.ContainsText(FString(TEXT("Stopping the agent run of /api/v1/agent/run: ")) + Case.Reason));
		const TArray<TSharedPtr<FJsonObject>> Entries = FOrvaneAISessionStorage::LoadAllEntries(Module->GetCurrentSessionId());
		ASSERT_GT(Entries.Num(), 0);
		EXPECT_EQ(Utf8(Entries.Last()->GetStringField(TEXT("status"))), "aborted");
		// The client that hung up read nothing, so only the exit case has a stream to look at.
		if (!Case.bHangUp) { EXPECT_NE(Answer.find("\"status\":\"aborted\""), std::string::npos) << Answer; }
	}
}

TEST_F(AgentRouteTest, StepLimitIsClampedForTheRunAndEachModelFamilyNeedsItsOwnKey)
{
	StartAgainstFakeApi();
	// The accepted range is 1 to 128. Fractions are cut off, so 3.9 gives 3, and 1e12, too large
	// for a 32-bit integer, must still end at 128.
	struct FSteps { const char* Value; int Expected; };
	for (const FSteps Case : { FSteps{ "0", 1 }, FSteps{ "-7", 1 }, FSteps{ "500", 128 }, FSteps{ "1e12", 128 }, FSteps{ "3.9", 3 } })
	{
		Api.Push(AgentTest::Sse(AgentTest::TextAnswer("ok")));
		ASSERT_EQ(Post("/api/v1/agent/run", std::string("{\"input\":\"x\",\"max_steps\":") + Case.Value + "}").Status, 200) << Case.Value;
		const TArray<TSharedPtr<FJsonObject>> Entries = FOrvaneAISessionStorage::LoadAllEntries(Module->GetCurrentSessionId());
		ASSERT_GT(Entries.Num(), 0);
		// The limit in force is read from the session_start entry, where the run records it.
		EXPECT_EQ((int)Entries[0]->GetNumberField(TEXT("max_steps")), Case.Expected) << Case.Value;
	}
	// The last run was limited to 3, so a value of 128 here shows that the request's limit was not
	// written back.
	EXPECT_EQ(Module->GetConfig().MaxSteps, 128) << "the clamp is the run's, not the editor's";

	// Each key case starts from this copy, and it is put back at the end.
	const FOrvaneAIAgentConfig Original = Module->GetConfig();
	struct FKey { const char* Name; const TCHAR* Model; const char* ErrorCode; const char* MessagePart; };
	const FKey Keys[] = {
		{ "OpenAI model without its key", TEXT("gpt-5"), "no_api_key", "No OpenAI API key configured." },
		{ "MiniMax model without its key", TEXT("MiniMax-M2.7"), "no_api_key", "No MiniMax API key configured." },
		{ "Codex model runs through the proxy without an OpenAI key", TEXT("gpt-5.4-codex"), "", "" },
	};
	for (const FKey& Key : Keys)
	{
		FOrvaneAIAgentConfig Config = Original;
		Config.Model = Key.Model;
		// The Anthropic key is present in every case, so a refusal can only come from the key of
		// the chosen model's family.
		Config.AnthropicApiKey = TEXT("sk-anthropic-only");
		Config.CodexProxyUrl = Api.BaseUrl();
		// No reply is scripted for these cases; without retries a failing model call ends the run
		// at once.
		Config.MaxRetries = 0;
		Module->SetConfig(Config);
		const FAnswer Answer = Post("/api/v1/agent/run", "{\"input\":\"x\"}");
		EXPECT_EQ(Utf8(ErrorCodeOf(Answer.Body)), Key.ErrorCode) << Key.Name;
		EXPECT_NE(Answer.Body.find(Key.MessagePart), std::string::npos) << Key.Name;
		if (!*Key.ErrorCode) { EXPECT_EQ(Answer.ContentType.rfind("text/event-stream", 0), 0u) << Key.Name << ": " << Answer.Body; }
	}
	Module->SetConfig(Original);
}

TEST(AgentStreamFormat, OwnNamesAndSteps)
{
	// The empty line at the end of a block is what closes an event in the event-stream format.
	// DONE stays an event name of its own, while token_stats is sent as a "step".
	EXPECT_EQ(ModuleTest::Utf8(FOrvaneAIModule::FormatAgentStreamBlock(TEXT("DONE"), TEXT("{}"))), "event: DONE\ndata: {}\n\n");
	EXPECT_EQ(ModuleTest::Utf8(FOrvaneAIModule::FormatAgentStreamBlock(TEXT("token_stats"), TEXT("{}"))), "event: step\ndata: {}\n\n");
}
