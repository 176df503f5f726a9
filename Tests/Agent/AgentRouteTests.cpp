// The tool server's agent routes on a started module: a whole run as one event stream, the answer route, the
// session route, and their refusals.
#include "../Module/ModuleTestSupport.h"
#include "AgentTestSupport.h"
#include "Misc/FileHelper.h"
#include "Account/OrvaneAIAuth.h"

using namespace ModuleTest;

class AgentRouteTest : public FModuleFixture
{
protected:
	/** A stored sign-in for the backend in use: the credentials file is all the route checks. */
	void SignIn() const
	{
		const FString Path = FPaths::Combine(FOrvaneAIModule::GetConfigDir(), OrvaneAIAuthInternal::CredentialsFileNameForUrl(OrvaneAIAuth::GetBackendUrl()));
		ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{\"user_id\":\"u1\"}"), *Path));
	}

	void StartAgainstFakeApi()
	{
		Start();
		SignIn();
		FOrvaneAIAgentConfig Changed = Module->GetConfig();
		Changed.AnthropicApiKey = TEXT("sk-route-key");
		Changed.AnthropicBaseUrl = Api.BaseUrl();
		Changed.Model = TEXT("claude-sonnet-4-6");
		Module->SetConfig(Changed);
	}

	AgentTest::FFakeModelServer Api;
};

TEST_F(AgentRouteTest, RunAnswersAllEventsAsOneStreamAndAskUserDoesNotWait)
{
	StartAgainstFakeApi();
	Api.Push(AgentTest::Sse(AgentTest::ToolAnswer("toolu_q", "ask_user", "{\"questions\":[{\"question\":\"Which?\",\"options\":[\"A\",\"B\"]}]}")));
	Api.Push(AgentTest::Sse(AgentTest::TextAnswer("Went with A")));
	const FAnswer Answer = Post("/api/v1/agent/run", "{\"input\":\"Do the thing\",\"max_steps\":500}");

	ASSERT_EQ(Answer.Status, 200);
	EXPECT_EQ(Answer.ContentType.rfind("text/event-stream", 0), 0u) << Answer.ContentType;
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
		const TArray<TSharedPtr<FJsonObject>> Entries = FOrvaneAISessionStorage::LoadAllEntries(Module->GetCurrentSessionId());
		ASSERT_GE(Entries.Num(), 2) << Case.Name;
		EXPECT_EQ(Utf8(Entries[0]->GetStringField(TEXT("type"))), "session_start") << Case.Name;
	}
	EXPECT_EQ(Utf8(Module->GetCurrentSessionId()), "fresh-session-1");
	EXPECT_FALSE(Log.ContainsText(TEXT("Failed to load session file")));
	const FOrvaneAIModule::FDiffState* Review = Module->FindDiffState(Module->GetCurrentSessionId());
	ASSERT_NE(Review, nullptr);
	EXPECT_EQ(Utf8(Review->BlueprintPath), "/Game/BP_Door") << "the request's Blueprint is the run's review baseline";
}

TEST_F(AgentRouteTest, RefusalsOfTheAgentRoutes)
{
	Start();
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", "[1]").Body)), "invalid_json");
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", "{\"input\":\"\"}").Body)), "missing_input");
	// Signed out: the sign-in is asked for before any key; signed in, the missing key is named.
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", "{\"input\":\"x\",\"max_steps\":3}").Body)), "no_orvane_session");
	SignIn();
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", "{\"input\":\"x\"}").Body)), "no_api_key"); // no Anthropic key in this HOME
	FOrvaneAIAgentConfig Changed = Module->GetConfig();
	Changed.AnthropicApiKey = TEXT("k");
	Module->SetConfig(Changed);
	// One rule for session ids: what the session route would refuse to read, the run route refuses to write.
	for (const char* Id : { "../../etc", "notes..v2" })
	{
		EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", std::string("{\"input\":\"x\",\"session_id\":\"") + Id + "\"}").Body)), "invalid_session_id") << Id;
	}

	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/answer", "nope").Body)), "INVALID_BODY");
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/answer", "{\"answers\":{}}").Body)), "MISSING_FIELD");
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/answer", "{\"question_id\":\"Q\",\"answers\":\"A\"}").Body)), "NO_PENDING_QUESTION");

	EXPECT_EQ(Utf8(ErrorCodeOf(Get("/api/v1/agent/session").Body)), "missing_id");
	const TSharedPtr<FJsonObject> Outside = ParseObject(Get("/api/v1/agent/session?id=..%2Fsecret").Body);
	ASSERT_TRUE(Outside.IsValid());
	EXPECT_EQ((int)Outside->GetObjectField(TEXT("data"))->GetNumberField(TEXT("count")), 0);
}

TEST(AgentStreamFormat, OwnNamesAndSteps)
{
	EXPECT_EQ(ModuleTest::Utf8(FOrvaneAIModule::FormatAgentStreamBlock(TEXT("DONE"), TEXT("{}"))), "event: DONE\ndata: {}\n\n");
	EXPECT_EQ(ModuleTest::Utf8(FOrvaneAIModule::FormatAgentStreamBlock(TEXT("token_stats"), TEXT("{}"))), "event: step\ndata: {}\n\n");
}
