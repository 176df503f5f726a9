// Model calls that fail on the way: an answer whose connection drops after HTTP 200 (curl exit 18, or 28 once bytes
// arrived) is retried like a stream that ended without its last event, and the texts of a failed call name the
// provider that was called with advice that fits the cause (the Codex proxy's refusal has its own).
#include "AgentTestSupport.h"

using namespace AgentTest;

namespace
{
	// Fixture for calls that fail on the way. One fake server plays the providers: a test queues
	// scripted replies, runs a new agent and reads the recorded events, the captured log and the
	// requests the server saw. Events and requests pile up over a whole test, so a test that loops
	// has to reset the first and count the second from a mark.
	class ModelCallFailureTest : public FAgentFixture
	{
	protected:
		void TearDown() override
		{
			// The limit is a static member of the agent class, so it outlives the test that lowers
			// it to 5. Without this line, tests that run later in the same process would keep the
			// short limit.
			FOrvaneAIAgent::ModelCallTimeLimitSeconds = 300;
			FAgentFixture::TearDown();
		}

		// Selects a provider through the model name alone. Both keys and both addresses are set
		// whatever the model is, so a caller can loop over families without undoing anything. It
		// must run before MakeAgent, and a test that wants another address has to set it
		// afterwards, because this call points the variables back at the live server.
		void UseFamily(const TCHAR* Model)
		{
			Config.Model = Model;
			Config.OpenAIApiKey = TEXT("sk-openai-test");
			Config.MinimaxApiKey = TEXT("sk-minimax-test");
			Environment.Set(TEXT("OPENAI_BASE_URL"), Server.BaseUrl());
			Environment.Set(TEXT("MINIMAX_BASE_URL"), Server.BaseUrl());
		}

		// Joins the text deltas in the order they were recorded, over all attempts of a run. Text
		// that leaked from a cut attempt would therefore show up as "Half an ansA whole answer."
		// and fail an exact comparison.
		FString TextShown() const
		{
			FString Text;
			for (const FRecordedEvent& Event : Events)
			{
				if (Event.Type == TEXT("text_delta")) { Text += ParseObject(Event.Json)->GetStringField(TEXT("text")); }
			}
			return Text;
		}

		// Null means that no error event was recorded, which the retry tests expect; the other
		// tests assert that it is valid before they read fields.
		TSharedPtr<FJsonObject> ErrorEvent() const
		{
			const FRecordedEvent* Error = FindEvent(TEXT("error"));
			return Error ? ParseObject(Error->Json) : nullptr;
		}

		// Joins the suggestions with " | ", so one string can be searched for a phrase or compared
		// as a whole, order and number included. The error event is dereferenced without a check:
		// call this only after asserting that ErrorEvent() is valid.
		FString Suggestions() const
		{
			TArray<FString> Texts;
			const TSharedPtr<FJsonObject> Error = ErrorEvent();
			for (const TSharedPtr<FJsonValue>& Value : Error->GetArrayField(TEXT("suggestions"))) { Texts.Add(Value->AsString()); }
			return FString::Join(Texts, TEXT(" | "));
		}
	};

	// One provider family: the label for failed checks, the model that selects it, its name as the
	// user reads it, and two stream bodies.
	struct FFamily
	{
		const char* Name;
		const TCHAR* Model;
		const TCHAR* Shown;
		// A stream that has begun to answer but lacks its closing events. It has to contain some
		// text, since the tests are about answers that break off after bytes arrived.
		std::string Partial;
		std::string Whole;
	};

	// The Anthropic and MiniMax rows use the same event format and differ in model and shown name;
	// OpenAI has its own stream helpers. The order matters to the time limit test, which takes row
	// 0 for its Anthropic stream.
	std::vector<FFamily> Families()
	{
		return {
			{ "Anthropic", TEXT("claude-sonnet-4-6"), TEXT("Anthropic"), MessageStart(100) + Event("content_block_start", R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})")
				+ Event("content_block_delta", R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Half an ans"}})"), TextAnswer("A whole answer.") },
			{ "MiniMax", TEXT("MiniMax-M2.7"), TEXT("MiniMax"), MessageStart(100) + Event("content_block_start", R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})")
				+ Event("content_block_delta", R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Half an ans"}})"), TextAnswer("A whole answer.") },
			{ "OpenAI", TEXT("gpt-5.4"), TEXT("OpenAI"), OpenAITextPart("Half an ans"), OpenAITextAnswer("A whole answer.") },
		};
	}
}

TEST_F(ModelCallFailureTest, AStreamCutAfterHttp200IsRetriedForEachProviderFamily)
{
	for (const FFamily& Family : Families())
	{
		// Without this, the done event and the text of the previous family would still be found
		// and could satisfy the checks of this one.
		Events.Empty();
		UseFamily(Family.Model);
		// The server keeps the requests of earlier families, so the count is taken relative to
		// this mark: 0, 2 and 4 for the three rows.
		const size_t Before = Server.Requests().size();
		// Replies are used in the order they are pushed: the first request gets the cut stream,
		// the retry gets the whole one.
		Server.Push(DroppedAfter(Family.Partial));
		Server.Push(Sse(Family.Whole));
		// Created before the run and renewed for each family, so that a log line of one family
		// cannot pass the check for the next.
		const UE::StandIn::FLogCapture Log;
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Run(*Agent, TEXT("Hi"));

		EXPECT_EQ(Server.Requests().size(), Before + 2) << Family.Name;
		EXPECT_EQ(ErrorEvent(), nullptr) << Family.Name;
		EXPECT_TRUE(FindEvent(TEXT("done")) && FindEvent(TEXT("done"))->Json.Contains(TEXT("\"status\":\"completed\""))) << Family.Name;
		EXPECT_EQ(TextShown(), TEXT("A whole answer.")) << Family.Name << ": nothing of the cut attempt is shown";
		EXPECT_TRUE(Log.ContainsText(TEXT("its stream was cut after"))) << Family.Name;
		// Exit 18 is curl's code for a transfer that closed before all the announced data came.
		EXPECT_TRUE(Log.ContainsText(TEXT("curl exit 18"))) << Family.Name;
	}
}

TEST_F(ModelCallFailureTest, ATimeLimitReachedAfterTheAnswerBeganIsRetried)
{
	FOrvaneAIAgent::ModelCallTimeLimitSeconds = 5; // room for the first bytes on a loaded machine
	// UseFamily is not called here, so the stalled stream has to be in the format that the
	// fixture's default model reads.
	Server.Push(StalledAfter(Families()[0].Partial));
	Server.Push(Sse(TextAnswer("A whole answer.")));
	const UE::StandIn::FLogCapture Log;
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Hi"));

	EXPECT_EQ(Server.Requests().size(), 2u);
	EXPECT_EQ(ErrorEvent(), nullptr);
	EXPECT_EQ(TextShown(), TEXT("A whole answer."));
	EXPECT_TRUE(Log.ContainsText(TEXT("its stream was cut after"))) << "retried as a cut stream, not as a failed connection";
	EXPECT_TRUE(Log.ContainsText(TEXT("curl exit 28"))) << "curl's time limit ended the stalled answer";
}

TEST_F(ModelCallFailureTest, AnAnswerCutEveryTimeEndsWithATextThatNamesTheProviderAndFitsTheCause)
{
	// One retry after the first attempt makes two calls, which is why each family gets exactly two
	// dropped replies below.
	Config.MaxRetries = 1;
	for (const FFamily& Family : Families())
	{
		Events.Empty();
		UseFamily(Family.Model);
		Server.Push(DroppedAfter(Family.Partial));
		Server.Push(DroppedAfter(Family.Partial));
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Run(*Agent, TEXT("Hi"));

		const TSharedPtr<FJsonObject> Error = ErrorEvent();
		ASSERT_TRUE(Error.IsValid()) << Family.Name;
		const FString Message = Error->GetStringField(TEXT("message"));
		EXPECT_TRUE(Message.Contains(FString::Printf(TEXT("The connection to %s dropped while the answer was streaming"), Family.Shown))) << Family.Name << ": " << Utf8(Message);
		EXPECT_EQ(Error->GetStringField(TEXT("error_code")), TEXT("stream_cut")) << Family.Name;
		EXPECT_TRUE(Suggestions().Contains(TEXT("Check your internet connection"))) << Family.Name;
		// The fake server listens on this address, so finding it shows that the advice was built
		// from the configured URL and not from a fixed provider host.
		EXPECT_TRUE(Suggestions().Contains(TEXT("127.0.0.1"))) << Family.Name << ": the advice names the host that was called: " << Utf8(Suggestions());
		// Key and prompt size advice belongs to other causes: here the provider had accepted the
		// request and had started to answer.
		EXPECT_FALSE(Suggestions().Contains(TEXT("Check API key")) || Suggestions().Contains(TEXT("Reduce prompt size"))) << Family.Name;
	}
}

TEST_F(ModelCallFailureTest, AnUnreachableOrTimedOutProviderIsNamedInTheTextTheUserSees)
{
	// The port of a server that is gone: curl cannot connect (exit 7).
	FString Closed;
	{
		FFakeModelServer Gone;
		// Only the address leaves the block. The server is destroyed at the closing brace, and
		// nothing listens on its port when the agents run.
		Closed = Gone.BaseUrl();
	}
	struct FRow { const char* Name; const TCHAR* Model; const TCHAR* Message; };
	const FRow Rows[] = {
		{ "MiniMax", TEXT("MiniMax-M2.7"), TEXT("Could not reach the MiniMax API.") },
		{ "OpenAI", TEXT("gpt-5.4"), TEXT("Could not reach the OpenAI API.") },
		{ "Anthropic", TEXT("claude-sonnet-4-6"), TEXT("Could not reach the Anthropic API.") },
	};
	for (const FRow& Row : Rows)
	{
		Events.Empty();
		UseFamily(Row.Model);
		// These three lines have to follow UseFamily, which has just pointed the OpenAI and
		// MiniMax addresses at the live server. All three are set for each row, so whichever one
		// the model uses leads to the closed port.
		Config.AnthropicBaseUrl = Closed;
		Environment.Set(TEXT("OPENAI_BASE_URL"), Closed);
		Environment.Set(TEXT("MINIMAX_BASE_URL"), Closed);
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Run(*Agent, TEXT("Hi"));
		const TSharedPtr<FJsonObject> Error = ErrorEvent();
		ASSERT_TRUE(Error.IsValid()) << Row.Name;
		EXPECT_TRUE(Error->GetStringField(TEXT("message")).StartsWith(Row.Message)) << Row.Name << ": " << Utf8(Error->GetStringField(TEXT("message")));
		EXPECT_TRUE(Suggestions().Contains(TEXT("Verify that 127.0.0.1 is reachable from this machine"))) << Row.Name << ": " << Utf8(Suggestions());
	}

	// The texts of a connection that failed in other ways, for every service.
	struct FTextRow { const TCHAR* Service; const TCHAR* Overloaded; const TCHAR* Unreachable; };
	// These rows call BuildUserFacingError directly with hand-made outcomes, which covers the
	// codex service without a run and checks that each service key maps to its shown name.
	const FTextRow Texts[] = {
		{ TEXT("anthropic"), TEXT("Claude is overloaded"), TEXT("Could not reach the Anthropic API.") },
		{ TEXT("openai"), TEXT("OpenAI is overloaded"), TEXT("Could not reach the OpenAI API.") },
		{ TEXT("minimax"), TEXT("MiniMax is overloaded"), TEXT("Could not reach the MiniMax API.") },
		{ TEXT("codex"), TEXT("Codex Proxy is overloaded"), TEXT("Could not reach the Codex Proxy API.") },
	};
	for (const FTextRow& Row : Texts)
	{
		FAnthropicCallOutcome Overloaded;
		Overloaded.Result = EAnthropicCallResult::RetryableError;
		Overloaded.HttpStatus = 529;
		EXPECT_TRUE(FOrvaneAIAgent::BuildUserFacingError(Overloaded, Row.Service).Message.Contains(Row.Overloaded)) << Utf8(Row.Service);
		FAnthropicCallOutcome Unreachable;
		Unreachable.Result = EAnthropicCallResult::NetworkUnreachable;
		// The third argument is the host that the advice names. It is passed separately from the
		// service, so a custom address appears in the text in place of the provider's usual one.
		const FUserFacingError Error = FOrvaneAIAgent::BuildUserFacingError(Unreachable, Row.Service, TEXT("models.example.net"));
		EXPECT_TRUE(Error.Message.StartsWith(Row.Unreachable)) << Utf8(Error.Message);
		EXPECT_TRUE(Error.Suggestions.Contains(TEXT("Verify that models.example.net is reachable from this machine"))) << Utf8(Row.Service);
		FAnthropicCallOutcome TimedOut; // a 200 whose answer never began within the time limit
		TimedOut.Result = EAnthropicCallResult::FatalError;
		TimedOut.HttpStatus = 200;
		TimedOut.ErrorType = TEXT("connection_error");
		TimedOut.ErrorMessage = TEXT("Could not connect");
		// A 200 status says that the request got past authentication, so advice to check the key
		// would send the user the wrong way.
		EXPECT_FALSE(FOrvaneAIAgent::BuildUserFacingError(TimedOut, Row.Service).Suggestions.Contains(TEXT("Check API key"))) << Utf8(Row.Service);
	}
}

TEST_F(ModelCallFailureTest, TheCodexProxysRefusalGetsItsOwnTextAndOtherRefusalsKeepTheirs)
{
	// Codex models and plain OpenAI models both have to reach the fake server, because the last
	// row needs a refusal that does not come from the proxy.
	Config.CodexProxyUrl = Server.BaseUrl();
	Environment.Set(TEXT("OPENAI_BASE_URL"), Server.BaseUrl());
	Config.OpenAIApiKey = TEXT("sk-openai-test");
	struct FRow { const char* Name; const TCHAR* Model; FScriptedReply Reply; bool bCodexText; };
	// The Codex text needs two things: a Codex model, and a refusal about authentication. Status
	// 401 or 403 is enough for the second, and so is the type authentication_error on a 400. Row
	// four fails the second condition, row five the first.
	const FRow Rows[] = {
		{ "401 from the proxy", TEXT("gpt-5.5-codex"), FScriptedReply{ 401, R"({"error":{"message":"Invalid key","type":"invalid_request_error","code":"invalid_api_key"}})", "application/json" }, true },
		{ "403 from the proxy", TEXT("gpt-5.4-codex"), FScriptedReply{ 403, R"({"error":{"message":"Forbidden","type":"permission_error"}})", "application/json" }, true },
		{ "an auth type on another status", TEXT("gpt-5.5-codex"), FScriptedReply{ 400, R"({"error":{"message":"bad","type":"authentication_error"}})", "application/json" }, true },
		{ "another refusal of the proxy", TEXT("gpt-5.5-codex"), FScriptedReply{ 400, R"({"error":{"message":"Unsupported parameter","type":"invalid_request_error"}})", "application/json" }, false },
		{ "401 of a model that is not Codex", TEXT("gpt-5.4"), FScriptedReply{ 401, R"({"error":{"message":"Invalid key","type":"invalid_request_error","code":"invalid_api_key"}})", "application/json" }, false },
	};
	for (const FRow& Row : Rows)
	{
		Events.Empty();
		Config.Model = Row.Model;
		Server.Push(Row.Reply);
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Run(*Agent, TEXT("Hi"));
		const TSharedPtr<FJsonObject> Error = ErrorEvent();
		ASSERT_TRUE(Error.IsValid()) << Row.Name;
		const FString Message = Error->GetStringField(TEXT("message"));
		// Comparing the result with bCodexText checks both directions: rows marked false fail if
		// the Codex text appears.
		EXPECT_EQ(Message.StartsWith(TEXT("Codex Proxy rejected the request. Check that OPENAI_BASE_URL points to the proxy")), Row.bCodexText) << Row.Name << ": " << Utf8(Message);
		// The whole joined string is compared, so an added, missing or reordered suggestion fails
		// the rows marked true.
		EXPECT_EQ(Suggestions() == TEXT("Use the Codex Proxy dashboard key, usually qzv | Do not enter a random OpenAI key | Fully restart Unreal Editor and the Epic Games Launcher after changing environment variables"),
			Row.bCodexText) << Row.Name << ": " << Utf8(Suggestions());
	}
}
