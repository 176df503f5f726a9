// Request bodies, endpoints and header lines of the three adapters: golden requests per model family, the
// prompt-cache marker, routing, and the factory.
#include "ProviderTestSupport.h"

#include "Common/OrvaneAIEndpointUrl.h"
#include "StandIn/Environment.h"

#include <cstdlib>

using namespace ProviderTest;

namespace
{
	const char* const SystemPrompt = "You are the Blueprint assistant.";

	TArray<TSharedPtr<FJsonValue>> SampleTools()
	{
		return ParseArray(R"([{"name":"read_blueprint","description":"Read a Blueprint","input_schema":{"type":"object","properties":{"blueprint":{"type":"string"}},"required":["blueprint"]}},
			{"name":"compile_blueprint","description":"Compile it","input_schema":{"type":"object"}}])");
	}

	TArray<TSharedPtr<FJsonValue>> SampleConversation()
	{
		return ParseArray(R"([{"role":"user","content":"Open BP_Hero"},
			{"role":"assistant","content":[{"type":"thinking","thinking":"Need the graph.","signature":"sig"},{"type":"text","text":"Reading it."},
				{"type":"tool_use","id":"toolu_1","name":"read_blueprint","input":{"blueprint":"BP_Hero"}}]},
			{"role":"user","content":[{"type":"tool_result","tool_use_id":"toolu_1","content":"EventGraph: 3 nodes","is_error":false}]}])");
	}

	FOrvaneAIAgentConfig ConfigFor(const TCHAR* Model)
	{
		FOrvaneAIAgentConfig Config;
		Config.Model = Model;
		Config.AnthropicApiKey = TEXT("sk-ant-test-anthropic");
		Config.OpenAIApiKey = TEXT("sk-test-openai");
		Config.MinimaxApiKey = TEXT("mm-test-minimax");
		Config.CodexProxyKey = TEXT("codex-proxy-key");
		Config.CodexProxyUrl = TEXT("http://127.0.0.1:8080");
		Config.AnthropicBaseUrl = TEXT("https://api.anthropic.com");
		return Config;
	}

	struct FRequestCase
	{
		const char* Name;
		FOrvaneAIAgentConfig Config;
	};

	std::vector<FRequestCase> RequestCases()
	{
		std::vector<FRequestCase> Cases;
		auto Add = [&Cases](const char* Name, const TCHAR* Model, TFunction<void(FOrvaneAIAgentConfig&)> Change = nullptr)
		{
			FOrvaneAIAgentConfig Config = ConfigFor(Model);
			if (Change)
			{
				Change(Config);
			}
			Cases.push_back({ Name, Config });
		};
		Add("anthropic default (Sonnet 4.6: adaptive thinking, effort behind the beta)", TEXT("claude-sonnet-4-6"));
		Add("anthropic Opus 4.8 at xhigh effort (summarised adaptive thinking, no beta)", TEXT("claude-opus-4-8"),
			[](FOrvaneAIAgentConfig& C) { C.EffortLevel = EEffortLevel::XHigh; });
		Add("anthropic Haiku 4.5 with a thinking budget", TEXT("claude-haiku-4-5-20251001"),
			[](FOrvaneAIAgentConfig& C) { C.ThinkingMode = EThinkingMode::Enabled; C.MaxTokens = 8192; });
		Add("anthropic Claude 3.5 (no thinking: temperature)", TEXT("claude-3-5-sonnet-20241022"),
			[](FOrvaneAIAgentConfig& C) { C.Temperature = 0.5f; });
		Add("anthropic Mythos 5 thinks adaptively even with thinking off", TEXT("claude-mythos-5"),
			[](FOrvaneAIAgentConfig& C) { C.ThinkingMode = EThinkingMode::Disabled; C.EffortLevel = EEffortLevel::Max; });
		Add("minimax M3 default (adaptive thinking without display)", TEXT("MiniMax-M3"));
		Add("minimax M2.7 in fast mode (high-speed wire model, temperature)", TEXT("MiniMax-M2.7"),
			[](FOrvaneAIAgentConfig& C) { C.bFastMode = true; });
		Add("openai GPT-4o (temperature, no reasoning)", TEXT("gpt-4o"), [](FOrvaneAIAgentConfig& C) { C.Temperature = 0.7f; });
		Add("openai GPT-5 at xhigh effort (sent as high)", TEXT("gpt-5"), [](FOrvaneAIAgentConfig& C) { C.EffortLevel = EEffortLevel::XHigh; });
		Add("openai o3 at low effort", TEXT("o3"), [](FOrvaneAIAgentConfig& C) { C.EffortLevel = EEffortLevel::Low; });
		Add("codex GPT-5.5 through the proxy", TEXT("gpt-5.5-codex"), [](FOrvaneAIAgentConfig& C) { C.CodexProxyUrl = TEXT("http://127.0.0.1:18080"); });
		return Cases;
	}

	/** Everything one call would send: {"url", "headers", "shape", "body"}. */
	std::string DescribeRequest(const FOrvaneAIAgentConfig& Config)
	{
		const TUniquePtr<ILLMProvider> Provider = MakeProviderForModel(Config.Model);
		FLLMRequestShape Shape;
		const TSharedPtr<FJsonObject> Body = Provider->BuildRequestBody(Config, SampleConversation(), SampleTools(), Str(SystemPrompt), Shape);

		TArray<TSharedPtr<FJsonValue>> Headers;
		for (const FString& Line : Provider->GetExtraCurlHeaders(Config, Shape))
		{
			Headers.Add(MakeShared<FJsonValueString>(Line));
		}
		TSharedPtr<FJsonObject> ShapeObject = MakeShared<FJsonObject>();
		ShapeObject->SetBoolField(TEXT("thinking"), Shape.bThinkingEnabled);
		ShapeObject->SetBoolField(TEXT("effort"), Shape.bEffortEnabled);

		TSharedPtr<FJsonObject> Request = MakeShared<FJsonObject>();
		Request->SetStringField(TEXT("provider"), Provider->GetName());
		Request->SetStringField(TEXT("url"), Provider->GetEndpointUrl(Config));
		Request->SetArrayField(TEXT("headers"), Headers);
		Request->SetObjectField(TEXT("shape"), ShapeObject);
		Request->SetObjectField(TEXT("body"), Body);
		return Json(Request);
	}

	/** A clean environment for the variables the adapters read. */
	class FProviderEnvironment
	{
	public:
		FProviderEnvironment()
		{
			for (const TCHAR* Name : { TEXT("MINIMAX_BASE_URL"), TEXT("OPENAI_BASE_URL"), TEXT("OPENAI_ORG_ID"), TEXT("OPENAI_PROJECT_ID") })
			{
				Overlay.Unset(Name);
			}
		}
		UE::StandIn::FScopedEnvironmentOverlay Overlay;
	};

	std::vector<std::string> HeaderLines(const ILLMProvider& Provider, const FOrvaneAIAgentConfig& Config, FLLMRequestShape Shape = {})
	{
		std::vector<std::string> Lines;
		for (const FString& Line : Provider.GetExtraCurlHeaders(Config, Shape))
		{
			Lines.push_back(Utf8(Line));
		}
		return Lines;
	}

	int32 CountCacheMarkers(const TArray<TSharedPtr<FJsonValue>>& Messages)
	{
		const std::string Text = Json(Messages);
		int32 Count = 0;
		for (size_t At = Text.find("cache_control"); At != std::string::npos; At = Text.find("cache_control", At + 1))
		{
			++Count;
		}
		return Count;
	}
}

TEST(ProviderRequests, GoldenRequestPerModelFamily)
{
	FProviderEnvironment Environment;
	const std::string GoldenPath = FixturePath("golden/requests.json");
	TSharedPtr<FJsonObject> Actual = MakeShared<FJsonObject>();
	for (const FRequestCase& Case : RequestCases())
	{
		Actual->SetObjectField(Str(Case.Name), ParseObject(DescribeRequest(Case.Config)));
	}
	if (const char* Write = std::getenv("ORVANE_WRITE_GOLDEN"); Write && std::string(Write) == "1")
	{
		FString Pretty;
		FJsonSerializer::Serialize(Actual.ToSharedRef(), TJsonWriterFactory<TCHAR>::Create(&Pretty));
		std::ofstream(GoldenPath, std::ios::binary) << Utf8(Pretty) << "\n";
		return;
	}
	const TSharedPtr<FJsonObject> Golden = ParseObject(ReadFile(GoldenPath));
	ASSERT_TRUE(Golden.IsValid());
	EXPECT_EQ(Golden->Values.Num(), Actual->Values.Num());
	for (const auto& [Name, Value] : Actual->Values)
	{
		const TSharedPtr<FJsonObject>* Expected = nullptr;
		ASSERT_TRUE(Golden->TryGetObjectField(Name, Expected)) << "no golden for " << Utf8(Name);
		EXPECT_EQ(Json(Value->AsObject()), Json(*Expected)) << Utf8(Name);
	}
}

TEST(ProviderRequests, FactoryAndModelIdTests)
{
	struct FCase
	{
		const TCHAR* Id;
		const char* Provider;
		bool bOpenAI;
		bool bCodex;
		bool bMinimax;
	};
	const FCase Cases[] = {
		{ TEXT(""), "anthropic", false, false, false },
		{ TEXT("claude-sonnet-4-6"), "anthropic", false, false, false },
		{ TEXT("claude-opus-4-7"), "anthropic", false, false, false },
		{ TEXT("claude-opus-4-8"), "anthropic", false, false, false },
		{ TEXT("gpt-5"), "openai", true, false, false },
		{ TEXT("GPT-5"), "openai", true, false, false },
		{ TEXT("gpt-4o"), "openai", true, false, false },
		{ TEXT("gpt-4-turbo"), "openai", true, false, false },
		{ TEXT("gpt5-mini"), "openai", true, false, false },
		{ TEXT("o3"), "openai", true, false, false },
		{ TEXT("o4-mini"), "openai", true, false, false },
		{ TEXT("o1"), "anthropic", false, false, false },
		{ TEXT("o1-preview"), "anthropic", false, false, false },
		{ TEXT("gpt4"), "anthropic", false, false, false },
		{ TEXT("codex-mini"), "openai", true, true, false },
		{ TEXT("gpt-5.5-codex"), "openai", true, true, false },
		{ TEXT("my-codex-model"), "anthropic", false, true, false },
		{ TEXT("MiniMax-M3"), "minimax", false, false, true },
		{ TEXT("minimax-m2.7"), "minimax", false, false, true },
		{ TEXT("minimax"), "anthropic", false, false, false },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.Id));
		const TUniquePtr<ILLMProvider> Provider = MakeProviderForModel(Case.Id);
		ASSERT_TRUE(Provider.IsValid());
		EXPECT_EQ(Utf8(Provider->GetName()), Case.Provider);
		EXPECT_EQ(Provider->CacheTtlSeconds(), 300);
		EXPECT_EQ(IsOpenAIModel(Case.Id), Case.bOpenAI);
		EXPECT_EQ(IsCodexModelId(Case.Id), Case.bCodex);
		EXPECT_EQ(IsMinimaxModel(Case.Id), Case.bMinimax);
	}
}

// -------------------------------------------------------------------------------------------------
// Anthropic

TEST(AnthropicRequests, OneCacheMarkerOverRepeatedBuilds)
{
	const FAnthropicProvider Provider;
	const FOrvaneAIAgentConfig Config = ConfigFor(TEXT("claude-sonnet-4-6"));
	TArray<TSharedPtr<FJsonValue>> Messages = SampleConversation();
	for (int32 Build = 0; Build < 3; ++Build)
	{
		FLLMRequestShape Shape;
		const TSharedPtr<FJsonObject> Body = Provider.BuildRequestBody(Config, Messages, SampleTools(), TEXT("sys"), Shape);
		EXPECT_EQ(CountCacheMarkers(Messages), 1) << "build " << Build;
		EXPECT_EQ(Json(Messages.Last()->AsObject()), R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"toolu_1","content":"EventGraph: 3 nodes","is_error":false,"cache_control":{"type":"ephemeral"}}]})");
		// The body holds the caller's own message values, so it shows the same marker.
		EXPECT_EQ(Json(Body->GetArrayField(TEXT("messages"))), Json(Messages));
		Messages.Add(ObjectValue(R"({"role":"assistant","content":[{"type":"text","text":"more"}]})"));
		Messages.Add(ObjectValue(R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"toolu_1","content":"EventGraph: 3 nodes","is_error":false}]})"));
	}
}

TEST(AnthropicRequests, CacheMarkerPlacementCases)
{
	struct FCase
	{
		const char* Name;
		const char* Messages;
		const char* Expected;
	};
	const FCase Cases[] = {
		{ "string contents: the last becomes a one-block array with the marker",
			R"([{"role":"user","content":"a"},{"role":"assistant","content":"b"},{"role":"user","content":"c"}])",
			R"([{"role":"user","content":"a"},{"role":"assistant","content":"b"},{"role":"user","content":[{"type":"text","text":"c","cache_control":{"type":"ephemeral"}}]}])" },
		{ "a last block that is no object gets no marker; earlier markers still go",
			R"([{"role":"user","content":[{"type":"text","text":"a","cache_control":{"type":"ephemeral"}}]},{"role":"user","content":[{"type":"text","text":"b"},"raw"]}])",
			R"([{"role":"user","content":[{"type":"text","text":"a"}]},{"role":"user","content":[{"type":"text","text":"b"},"raw"]}])" },
		{ "an empty last content gets no marker",
			R"([{"role":"user","content":[{"type":"text","text":"a","cache_control":{"type":"ephemeral"}}]},{"role":"user","content":[]}])",
			R"([{"role":"user","content":[{"type":"text","text":"a"}]},{"role":"user","content":[]}])" },
		{ "a last message with the role system stays in place, marked",
			R"([{"role":"user","content":"a"},{"role":"assistant","content":"b"},{"role":"user","content":"c"},{"role":"system","content":"Plan mode is on."}])",
			R"([{"role":"user","content":"a"},{"role":"assistant","content":"b"},{"role":"user","content":"c"},{"role":"system","content":[{"type":"text","text":"Plan mode is on.","cache_control":{"type":"ephemeral"}}]}])" },
		{ "a last message that is no object ends the pass after the clean slate",
			R"([{"role":"user","content":[{"type":"text","text":"a","cache_control":{"type":"ephemeral"}}]},"stray"])",
			R"([{"role":"user","content":[{"type":"text","text":"a"}]},"stray"])" },
		{ "no messages, no marker", "[]", "[]" },
	};
	const FAnthropicProvider Provider;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const TArray<TSharedPtr<FJsonValue>> Messages = ParseArray(Case.Messages);
		FLLMRequestShape Shape;
		const TSharedPtr<FJsonObject> Body = Provider.BuildRequestBody(ConfigFor(TEXT("claude-sonnet-4-6")), Messages, {}, TEXT(""), Shape);
		EXPECT_EQ(Json(Body->GetArrayField(TEXT("messages"))), Canonical(Case.Expected));
		// The system block is always there and always marked, also for an empty prompt.
		EXPECT_EQ(Json(Body->GetArrayField(TEXT("system"))), R"([{"type":"text","text":"","cache_control":{"type":"ephemeral"}}])");
		EXPECT_EQ(Json(Body->GetArrayField(TEXT("tools"))), "[]");
	}
}

TEST(AnthropicRequests, EndpointAndHeaderLines)
{
	const FAnthropicProvider Provider;
	FOrvaneAIAgentConfig Config = ConfigFor(TEXT("claude-opus-4-8"));
	Config.AnthropicBaseUrl = TEXT("http://127.0.0.1:9/");
	EXPECT_EQ(Utf8(Provider.GetEndpointUrl(Config)), "http://127.0.0.1:9//v1/messages");
	Config.AnthropicBaseUrl.Reset();
	EXPECT_EQ(Utf8(Provider.GetEndpointUrl(Config)), "") << "no scheme: not an endpoint";

	// With both flags false there is no beta line, whatever the model.
	EXPECT_EQ(HeaderLines(Provider, ConfigFor(TEXT("claude-sonnet-4-6"))), (std::vector<std::string>{ "x-api-key: sk-ant-test-anthropic", "anthropic-version: 2023-06-01" }));
	EXPECT_EQ(HeaderLines(Provider, ConfigFor(TEXT("claude-sonnet-4-6")), FLLMRequestShape{ true, true }),
		(std::vector<std::string>{ "x-api-key: sk-ant-test-anthropic", "anthropic-version: 2023-06-01", "anthropic-beta: interleaved-thinking-2025-05-14,effort-2025-11-24" }));
	Config = ConfigFor(TEXT("claude-sonnet-4-6"));
	Config.AnthropicApiKey.Reset();
	EXPECT_EQ(HeaderLines(Provider, Config)[0], "x-api-key: ");
}

// -------------------------------------------------------------------------------------------------
// MiniMax

TEST(MinimaxRequests, WireModelTable)
{
	struct FCase
	{
		const TCHAR* Model;
		bool bFast;
		const char* Wire;
	};
	const FCase Cases[] = {
		{ TEXT("MiniMax-M2.7"), true, "MiniMax-M2.7-highspeed" },
		{ TEXT("minimax-m2.7"), true, "MiniMax-M2.7-highspeed" },
		{ TEXT("MiniMax-M2.7"), false, "MiniMax-M2.7" },
		{ TEXT("MiniMax-M3"), true, "MiniMax-M3" },
		{ TEXT("MiniMax-M2.7-highspeed"), true, "MiniMax-M2.7-highspeed" },
		{ TEXT("MiniMax-M2.7x"), true, "MiniMax-M2.7x" },
	};
	for (const FCase& Case : Cases)
	{
		FOrvaneAIAgentConfig Config = ConfigFor(Case.Model);
		Config.bFastMode = Case.bFast;
		FLLMRequestShape Shape;
		const TSharedPtr<FJsonObject> Body = FMinimaxProvider().BuildRequestBody(Config, {}, {}, TEXT(""), Shape);
		EXPECT_EQ(Utf8(Body->GetStringField(TEXT("model"))), Case.Wire) << Utf8(Case.Model);
		EXPECT_EQ(Json(Body).find("cache_control"), std::string::npos);
	}
}

TEST(MinimaxRequests, EndpointFromTheEnvironment)
{
	struct FCase
	{
		const char* Variable; // null: unset
		const char* Url;
	};
	const FCase Cases[] = {
		{ nullptr, "https://api.minimax.io/anthropic/v1/messages" },
		{ "", "https://api.minimax.io/anthropic/v1/messages" },
		{ "http://127.0.0.1:9/anthropic", "http://127.0.0.1:9/anthropic/v1/messages" },
		{ "http://127.0.0.1:9/anthropic/", "http://127.0.0.1:9/anthropic/v1/messages" },
		{ "http://127.0.0.1:9/anthropic//", "http://127.0.0.1:9/anthropic//v1/messages" },
	};
	for (const FCase& Case : Cases)
	{
		FProviderEnvironment Environment;
		if (Case.Variable)
		{
			Environment.Overlay.Set(TEXT("MINIMAX_BASE_URL"), Str(Case.Variable));
		}
		EXPECT_EQ(Utf8(FMinimaxProvider().GetEndpointUrl(ConfigFor(TEXT("MiniMax-M3")))), Case.Url) << (Case.Variable ? Case.Variable : "<unset>");
	}
}

TEST(MinimaxRequests, OnlyTheBearerLineAndTheCallerMessagesUntouched)
{
	const FMinimaxProvider Provider;
	const FOrvaneAIAgentConfig Config = ConfigFor(TEXT("MiniMax-M3"));
	EXPECT_EQ(HeaderLines(Provider, Config, FLLMRequestShape{ true, true }), (std::vector<std::string>{ "Authorization: Bearer mm-test-minimax" }));

	const TArray<TSharedPtr<FJsonValue>> Messages = SampleConversation();
	const std::string Before = Json(Messages);
	for (int32 Build = 0; Build < 2; ++Build)
	{
		FLLMRequestShape Shape;
		Provider.BuildRequestBody(Config, Messages, SampleTools(), TEXT("sys"), Shape);
	}
	EXPECT_EQ(Json(Messages), Before);
}

// -------------------------------------------------------------------------------------------------
// OpenAI

TEST(OpenAIRequests, ReasoningEffortAndTemperatureTable)
{
	struct FCase
	{
		const TCHAR* Model;
		EEffortLevel Effort;
		const char* Reasoning; // null: temperature instead
	};
	const FCase Cases[] = {
		{ TEXT("gpt-5-mini"), EEffortLevel::XHigh, R"({"effort":"high","summary":"auto"})" },
		{ TEXT("o3-mini"), EEffortLevel::Max, R"({"effort":"high","summary":"auto"})" },
		{ TEXT("gpt-5"), EEffortLevel::Medium, R"({"effort":"medium","summary":"auto"})" },
		{ TEXT("o4-mini"), EEffortLevel::Low, R"({"effort":"low","summary":"auto"})" },
		{ TEXT("o1-preview"), EEffortLevel::High, R"({"effort":"high","summary":"auto"})" },
		{ TEXT("codex-mini"), EEffortLevel::Medium, R"({"effort":"medium","summary":"auto"})" },
		{ TEXT("gpt5-nano"), EEffortLevel::Medium, R"({"effort":"medium","summary":"auto"})" },
		{ TEXT("gpt-5"), (EEffortLevel)9, R"({"effort":"high","summary":"auto"})" },
		{ TEXT("gpt-4o"), EEffortLevel::Low, nullptr },
		{ TEXT("gpt-4-turbo"), EEffortLevel::Low, nullptr },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.Model));
		FOrvaneAIAgentConfig Config = ConfigFor(Case.Model);
		Config.EffortLevel = Case.Effort;
		Config.Temperature = 0.7f;
		FLLMRequestShape Shape{ true, false };
		const TSharedPtr<FJsonObject> Body = FOpenAIProvider().BuildRequestBody(Config, {}, {}, TEXT(""), Shape);
		EXPECT_FALSE(Shape.bThinkingEnabled);
		EXPECT_EQ(Shape.bEffortEnabled, Case.Reasoning != nullptr);
		EXPECT_EQ(FOpenAIProvider::IsReasoningModel(Case.Model), Case.Reasoning != nullptr);
		if (Case.Reasoning)
		{
			EXPECT_EQ(Json(Body->GetObjectField(TEXT("reasoning"))), Case.Reasoning);
			EXPECT_FALSE(Body->HasField(TEXT("temperature")));
		}
		else
		{
			EXPECT_NEAR(Body->GetNumberField(TEXT("temperature")), 0.7, 0.001);
			EXPECT_FALSE(Body->HasField(TEXT("reasoning")));
		}
		for (const TCHAR* Absent : { TEXT("max_tokens"), TEXT("messages"), TEXT("system"), TEXT("thinking") })
		{
			EXPECT_FALSE(Body->HasField(Absent)) << Utf8(Absent);
		}
	}
}

TEST(OpenAIRequests, WireModelsOfTheCodexLineUp)
{
	const std::pair<const TCHAR*, const char*> Cases[] = {
		{ TEXT("gpt-5.5-codex"), "gpt-5.5" },
		{ TEXT("gpt-5.4-codex"), "gpt-5.4" },
		{ TEXT("gpt-5.4-mini-codex"), "gpt-5.4-mini" },
		{ TEXT("gpt-5.3-codex-spark"), "gpt-5.3-codex-spark" },
		{ TEXT("GPT-5.5-CODEX"), "GPT-5.5" },
		{ TEXT("gpt-5-codex-codex"), "gpt-5-codex" },
		{ TEXT("gpt-4o"), "gpt-4o" },
	};
	for (const auto& [Model, Wire] : Cases)
	{
		EXPECT_EQ(Utf8(FOpenAIProvider::GetWireModel(Model)), Wire) << Utf8(Model);
	}
}

TEST(OpenAIRequests, ToolsBecomeFunctionTools)
{
	TArray<TSharedPtr<FJsonValue>> Tools = SampleTools();
	Tools.Add(MakeShared<FJsonValueString>(TEXT("not a tool")));
	Tools.Add(ObjectValue(R"({"name":"no_schema"})"));
	FLLMRequestShape Shape;
	const TSharedPtr<FJsonObject> Body = FOpenAIProvider().BuildRequestBody(ConfigFor(TEXT("gpt-4o")), {}, Tools, TEXT(""), Shape);
	EXPECT_EQ(Json(Body->GetArrayField(TEXT("tools"))), Canonical(R"([
		{"type":"function","name":"read_blueprint","description":"Read a Blueprint","parameters":{"type":"object","properties":{"blueprint":{"type":"string"}},"required":["blueprint"]}},
		{"type":"function","name":"compile_blueprint","description":"Compile it","parameters":{"type":"object"}},
		{"type":"function","name":"no_schema","description":"","parameters":{}}])"));
	// The schema object is shared with the caller's tool, not copied.
	EXPECT_EQ(Body->GetArrayField(TEXT("tools"))[0]->AsObject()->GetObjectField(TEXT("parameters")).Get(),
		Tools[0]->AsObject()->GetObjectField(TEXT("input_schema")).Get());
}

TEST(OpenAIRequests, EndpointsAndKeysNeverCrossRoutes)
{
	FProviderEnvironment Environment;
	const FOpenAIProvider Provider;
	FOrvaneAIAgentConfig Codex = ConfigFor(TEXT("gpt-5.5-codex"));
	Codex.CodexProxyUrl = TEXT("http://127.0.0.1:18080");
	FOrvaneAIAgentConfig Public = ConfigFor(TEXT("gpt-5.5"));
	Public.CodexProxyUrl = Codex.CodexProxyUrl;

	EXPECT_EQ(Utf8(Provider.GetEndpointUrl(Codex)), "http://127.0.0.1:18080/v1/responses");
	EXPECT_EQ(Utf8(Provider.GetEndpointUrl(Public)), "https://api.openai.com/v1/responses");
	EXPECT_EQ(HeaderLines(Provider, Codex), (std::vector<std::string>{ "Authorization: Bearer codex-proxy-key" }));
	EXPECT_EQ(HeaderLines(Provider, Public), (std::vector<std::string>{ "Authorization: Bearer sk-test-openai" }));

	Codex.CodexProxyUrl.Reset();
	EXPECT_EQ(Utf8(Provider.GetEndpointUrl(Codex)), "http://127.0.0.1:8080/v1/responses");
	Public.OpenAIApiKey.Reset();
	EXPECT_EQ(HeaderLines(Provider, Public), (std::vector<std::string>{ "Authorization: Bearer " }));

	Environment.Overlay.Set(TEXT("OPENAI_BASE_URL"), TEXT("http://127.0.0.1:9/"));
	Environment.Overlay.Set(TEXT("OPENAI_ORG_ID"), TEXT("org-123"));
	Environment.Overlay.Set(TEXT("OPENAI_PROJECT_ID"), TEXT("proj_456"));
	EXPECT_EQ(Utf8(Provider.GetEndpointUrl(Public)), "http://127.0.0.1:9//v1/responses");
	EXPECT_EQ(Utf8(Provider.GetEndpointUrl(ConfigFor(TEXT("gpt-5.5-codex")))), "http://127.0.0.1:8080/v1/responses");
	EXPECT_EQ(HeaderLines(Provider, Codex), (std::vector<std::string>{ "Authorization: Bearer codex-proxy-key", "OpenAI-Organization: org-123", "OpenAI-Project: proj_456" }));
}

TEST(EndpointUrls, OnlyHttpsOrLoopbackHttpFromTheEnvironmentAndSettings)
{
	struct FRow
	{
		const char* Name;
		const TCHAR* Model;
		/** The environment variable set to Url; null: the Codex proxy URL of the configuration (ORVANEAI_CODEX_PROXY_URL). */
		const TCHAR* Variable;
		const TCHAR* Url;
		bool bAllowed;
	};
	const FRow Rows[] = {
		{ "OpenAI over https", TEXT("gpt-5"), TEXT("OPENAI_BASE_URL"), TEXT("https://gateway.example.test"), true },
		{ "OpenAI to a local gateway", TEXT("gpt-5"), TEXT("OPENAI_BASE_URL"), TEXT("http://localhost:4000"), true },
		{ "OpenAI to 127.0.0.2", TEXT("gpt-5"), TEXT("OPENAI_BASE_URL"), TEXT("HTTP://127.0.0.2:4000/x"), true },
		{ "OpenAI to [::1]", TEXT("gpt-5"), TEXT("OPENAI_BASE_URL"), TEXT("http://[::1]:4000"), true },
		{ "OpenAI reading a local file", TEXT("gpt-5"), TEXT("OPENAI_BASE_URL"), TEXT("file:///etc/passwd"), false },
		{ "OpenAI over plain http to another host", TEXT("gpt-5"), TEXT("OPENAI_BASE_URL"), TEXT("http://10.0.0.5:8080"), false },
		{ "OpenAI to a host that only starts like loopback", TEXT("gpt-5"), TEXT("OPENAI_BASE_URL"), TEXT("http://127.0.0.1.evil.example.test"), false },
		{ "OpenAI with loopback only as user info", TEXT("gpt-5"), TEXT("OPENAI_BASE_URL"), TEXT("http://localhost@evil.example.test"), false },
		{ "OpenAI with loopback and a backslash as user info", TEXT("gpt-5"), TEXT("OPENAI_BASE_URL"), TEXT("http://127.0.0.1\\@192.0.2.2:8080"), false },
		{ "OpenAI with user info before a loopback host", TEXT("gpt-5"), TEXT("OPENAI_BASE_URL"), TEXT("https://user:secret@127.0.0.1:4000"), false },
		{ "MiniMax with an encoded backslash as user info", TEXT("MiniMax-M3"), TEXT("MINIMAX_BASE_URL"), TEXT("http://127.0.0.1%5c@192.0.2.2/anthropic"), false },
		{ "Codex proxy with [::1] as user info", TEXT("gpt-5.5-codex"), nullptr, TEXT("http://[::1]@192.0.2.2:8080"), false },
		{ "Codex proxy upper case", TEXT("gpt-5.5-codex"), nullptr, TEXT("HTTP://LOCALHOST:18080"), true },
		{ "MiniMax over ftp", TEXT("MiniMax-M3"), TEXT("MINIMAX_BASE_URL"), TEXT("ftp://files.example.test/anthropic"), false },
		{ "MiniMax reading a local file", TEXT("MiniMax-M3"), TEXT("MINIMAX_BASE_URL"), TEXT("file:///home/user/.ssh/id_rsa"), false },
		{ "Codex proxy reading a local file", TEXT("gpt-5.5-codex"), nullptr, TEXT("file:///etc/hosts"), false },
		{ "Codex proxy on loopback", TEXT("gpt-5.5-codex"), nullptr, TEXT("http://127.0.0.1:18080"), true },
	};
	for (const FRow& Row : Rows)
	{
		FProviderEnvironment Environment;
		FOrvaneAIAgentConfig Config = ConfigFor(Row.Model);
		if (Row.Variable) { Environment.Overlay.Set(Row.Variable, Row.Url); }
		else { Config.CodexProxyUrl = Row.Url; }
		const TUniquePtr<ILLMProvider> Provider = MakeProviderForModel(Row.Model);
		FString Problem;
		EXPECT_EQ(Provider->ValidateRequestSettings(Config, Problem), Row.bAllowed) << Row.Name << ": " << Utf8(Problem);
		EXPECT_EQ(Provider->GetEndpointUrl(Config).IsEmpty(), !Row.bAllowed) << Row.Name;
		if (!Row.bAllowed)
		{
			const FString Setting = Row.Variable ? FString(Row.Variable) : FString(TEXT("ORVANEAI_CODEX_PROXY_URL"));
			EXPECT_EQ(Utf8(Problem), Utf8(Setting + TEXT(" is not used: an endpoint URL must use https (plain http only for localhost, 127.0.0.1 or [::1]) and carry no user name or password.")))
				<< Row.Name;
		}
	}
}

TEST(EndpointUrls, AddressesAreJudgedAsLibcurlReadsThem)
{
	using OrvaneAIEndpointUrl::EReach;
	struct FRow
	{
		const char* Name;
		FString Url;
		bool bEndpoint;
		bool bSecureOnly;
		bool bWeb;
	};
	FString WithNul = TEXT("http://127.0.0.1:8080/");
	WithNul.AppendChar(TCHAR(0));
	WithNul += TEXT("@192.0.2.2/");
	const FRow Rows[] = {
		{ "backslash before @ (libcurl: user info)", TEXT("http://127.0.0.1\\@192.0.2.2:8080/"), false, false, false },
		{ "encoded backslash before @", TEXT("http://127.0.0.1%5c@192.0.2.2/"), false, false, false },
		{ "loopback as user name", TEXT("http://127.0.0.1@192.0.2.2/"), false, false, false },
		{ "[::1] as user info", TEXT("http://[::1]@192.0.2.2/"), false, false, false },
		{ "password only", TEXT("https://:secret@api.example.test/"), false, false, false },
		{ "user and password over https", TEXT("https://user:secret@api.example.test/"), false, false, false },
		{ "empty user info", TEXT("http://@127.0.0.1:8080/"), true, false, true },
		{ "upper-case scheme and host", TEXT("HTTP://LOCALHOST:4000"), true, false, true },
		{ "upper-case https", TEXT("HTTPS://API.EXAMPLE.TEST/v1"), true, true, true },
		{ "IPv6 loopback", TEXT("http://[::1]:4000/"), true, false, true },
		{ "IPv6 loopback written out", TEXT("http://[0:0:0:0:0:0:0:1]/"), true, false, true },
		{ "IPv4-mapped loopback", TEXT("http://[::ffff:127.0.0.1]/"), true, false, true },
		{ "another IPv6 host", TEXT("http://[::2]/"), false, false, true },
		{ "loopback in short form", TEXT("http://127.1/"), true, false, true },
		{ "loopback as one number", TEXT("http://2130706433/"), true, false, true },
		{ "encoded loopback host", TEXT("http://%31%32%37.0.0.1/"), true, false, true },
		{ "a name ending in a dot", TEXT("http://localhost./"), false, false, true },
		{ "a host that only starts like loopback", TEXT("http://127.0.0.1.evil.example.test/"), false, false, true },
		{ "NUL inside the address", WithNul, false, false, false },
		{ "white space", TEXT("http://127.0.0.1 @192.0.2.2/"), false, false, false },
		{ "no scheme", TEXT("127.0.0.1:8080"), false, false, false },
		{ "no host", TEXT("https://"), false, false, false },
		{ "file", TEXT("file:///etc/passwd"), false, false, false },
		{ "ftp to loopback", TEXT("ftp://127.0.0.1/"), false, false, false },
		{ "script", TEXT("javascript:alert(1)"), false, false, false },
	};
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(OrvaneAIEndpointUrl::IsAllowed(Row.Url), Row.bEndpoint) << Row.Name;
		EXPECT_EQ(OrvaneAIEndpointUrl::IsAllowed(Row.Url, EReach::SecureOnly), Row.bSecureOnly) << Row.Name;
		EXPECT_EQ(OrvaneAIEndpointUrl::IsAllowed(Row.Url, EReach::Web), Row.bWeb) << Row.Name;
	}
}
