// The tool server's agent routes on a started module: a whole run as one event stream, the answer route, the
// session route, and their refusals.
#include "../Module/ModuleTestSupport.h"
#include "AgentTestSupport.h"

using namespace ModuleTest;

class AgentRouteTest : public FModuleFixture
{
protected:
	void StartAgainstFakeApi()
	{
		Start();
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
	// The route always names the session, so the run continues it: no session_start entry.
	EXPECT_GE((int)Data->GetNumberField(TEXT("count")), 6);
	EXPECT_EQ(Utf8(Data->GetArrayField(TEXT("entries"))[0]->AsObject()->GetStringField(TEXT("type"))), "user_message");
}

TEST_F(AgentRouteTest, RefusalsOfTheAgentRoutes)
{
	Start();
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", "[1]").Body)), "invalid_json");
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", "{\"input\":\"\"}").Body)), "missing_input");
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", "{\"input\":\"x\"}").Body)), "no_api_key"); // no Anthropic key in this HOME
	FOrvaneAIAgentConfig Changed = Module->GetConfig();
	Changed.AnthropicApiKey = TEXT("k");
	Module->SetConfig(Changed);
	EXPECT_EQ(Utf8(ErrorCodeOf(Post("/api/v1/agent/run", "{\"input\":\"x\",\"session_id\":\"../../etc\"}").Body)), "invalid_session_id");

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
