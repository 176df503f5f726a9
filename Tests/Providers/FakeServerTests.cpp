// Whole model calls against a fake model server on 127.0.0.1: each adapter's request goes through the real
// /usr/bin/curl in the model transport's argument form, the server checks request line, headers and body,
// and streams recorded event streams back in chunks that split lines, CRLF pairs and UTF-8 characters.
#include "DecoderTestSupport.h"

#include "HAL/PlatformProcess.h"
#include "StandIn/Environment.h"

#include <httplib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace ProviderTest;

namespace
{
	struct FReceivedRequest
	{
		std::string Method;
		std::string Path;
		std::string Version;
		std::multimap<std::string, std::string> Headers; // names lower-cased
		std::string Body;
	};

	struct FReply
	{
		int Status = 200;
		std::string ContentType = "text/event-stream";
		std::string Body;
		/** Byte offsets at which the body is cut into separate chunks. */
		std::vector<size_t> Cuts;
	};

	/** Cuts inside every CRLF pair and every multi-byte UTF-8 character, and every Stride bytes besides. */
	std::vector<size_t> HostileCuts(const std::string& Body, size_t Stride)
	{
		std::set<size_t> Cuts;
		for (size_t Index = 0; Index + 1 < Body.size(); ++Index)
		{
			const unsigned char Byte = (unsigned char)Body[Index];
			if ((Body[Index] == '\r' && Body[Index + 1] == '\n') || Byte >= 0xC0)
			{
				Cuts.insert(Index + 1);
			}
			if (Index % Stride == Stride - 1)
			{
				Cuts.insert(Index + 1);
			}
		}
		return std::vector<size_t>(Cuts.begin(), Cuts.end());
	}

	std::string Lower(std::string Text)
	{
		std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char C) { return (char)std::tolower(C); });
		return Text;
	}

	/** A model API on a loopback port: records each request and answers with the reply it was given. */
	class FFakeModelServer
	{
	public:
		FFakeModelServer()
		{
			Server.Post(R"(/.*)", [this](const httplib::Request& Request, httplib::Response& Response) { Handle(Request, Response); });
			Port = Server.bind_to_any_port("127.0.0.1");
			Thread = std::thread([this] { Server.listen_after_bind(); });
			while (!Server.is_running())
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
		}

		~FFakeModelServer()
		{
			Server.stop();
			Thread.join();
		}

		void SetReply(FReply InReply)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Reply = std::move(InReply);
		}

		std::vector<FReceivedRequest> Received() const
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return Requests;
		}

		FString BaseUrl() const { return Str("http://127.0.0.1:" + std::to_string(Port)); }
		int Port = 0;

	private:
		void Handle(const httplib::Request& Request, httplib::Response& Response)
		{
			FReceivedRequest Received{ Request.method, Request.path, Request.version, {}, Request.body };
			for (const auto& [Name, Value] : Request.headers)
			{
				Received.Headers.emplace(Lower(Name), Value);
			}
			FReply Current;
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				Requests.push_back(std::move(Received));
				Current = Reply;
			}
			Response.status = Current.Status;
			if (Current.Status != 200)
			{
				Response.set_content(Current.Body, Current.ContentType.c_str());
				return;
			}
			std::vector<std::string> Chunks;
			size_t Start = 0;
			for (const size_t Cut : Current.Cuts)
			{
				Chunks.push_back(Current.Body.substr(Start, Cut - Start));
				Start = Cut;
			}
			Chunks.push_back(Current.Body.substr(Start));
			Response.set_chunked_content_provider(Current.ContentType, [Chunks](size_t, httplib::DataSink& Sink)
			{
				for (const std::string& Chunk : Chunks)
				{
					if (!Chunk.empty() && !Sink.write(Chunk.data(), Chunk.size()))
					{
						return false;
					}
				}
				Sink.done();
				return true;
			});
		}

		httplib::Server Server;
		std::thread Thread;
		mutable std::mutex Mutex;
		FReply Reply;
		std::vector<FReceivedRequest> Requests;
	};

	/** What one model call through curl gave: the outcome and the decoder's callbacks. */
	struct FCallResult
	{
		int32 CurlExitCode = -1;
		int32 HttpStatus = 0;
		std::string RequestBody;
		FAnthropicCallOutcome Outcome;
		FDecodeTrace Trace;
		bool bRefused = false;
	};

	/**
	 * One model call as the agent's transport makes it: the body in a request file, the adapter's header
	 * lines in a header file of mode 0600, the URL as one quoted argument, then the answer framed and decoded
	 * after curl has exited.
	 */
	class FCurlCall
	{
	public:
		FCurlCall()
		{
			static std::atomic<int> Counter{ 0 };
			Folder = std::filesystem::temp_directory_path() / ("orvane-providers-" + std::to_string(getpid()) + "-" + std::to_string(Counter++));
			std::filesystem::create_directories(Folder);
		}
		~FCurlCall() { std::filesystem::remove_all(Folder); }

		FCallResult Run(const ILLMProvider& Provider, const FOrvaneAIAgentConfig& Config, const TArray<TSharedPtr<FJsonValue>>& Messages)
		{
			FCallResult Result;
			FString Problem;
			if (!Provider.ValidateRequestSettings(Config, Problem))
			{
				Result.bRefused = true;
				Result.Outcome.ErrorType = TEXT("invalid_settings");
				Result.Outcome.ErrorMessage = Problem;
				return Result;
			}

			FLLMRequestShape Shape;
			Result.RequestBody = Json(Provider.BuildRequestBody(Config, Messages, ParseArray(R"([{"name":"read_blueprint","description":"Read","input_schema":{"type":"object"}}])"),
				TEXT("You are the assistant."), Shape));
			const std::string RequestPath = (Folder / "request_body.json").string();
			const std::string HeaderPath = (Folder / "request_headers.txt").string();
			const std::string ResponsePath = (Folder / "response_sse.txt").string();
			std::ofstream(RequestPath, std::ios::binary) << Result.RequestBody;
			{
				std::ofstream Headers(HeaderPath, std::ios::binary);
				chmod(HeaderPath.c_str(), 0600);
				for (const FString& Line : Provider.GetExtraCurlHeaders(Config, Shape))
				{
					Headers << Utf8(Line) << "\n";
				}
			}

			// Tests talk to the fake server on the loopback interface and nowhere else.
			const FString Url = Provider.GetEndpointUrl(Config);
			if (!Url.StartsWith(TEXT("http://127.0.0.1:"), ESearchCase::CaseSensitive))
			{
				ADD_FAILURE() << "refusing a model call to " << Utf8(Url);
				return Result;
			}
			const FString Params = FString::Printf(
				TEXT("-sS --no-buffer --connect-timeout 10 --max-time 300 -X POST \"%s\" -H \"Content-Type: application/json\" -H \"@%s\" -d \"@%s\" -o \"%s\" -w \"%%{http_code}\""),
				*Url, *Str(HeaderPath), *Str(RequestPath), *Str(ResponsePath));
			FString StdOut;
			FString StdErr;
			EXPECT_TRUE(FPlatformProcess::ExecProcess(TEXT("/usr/bin/curl"), *Params, &Result.CurlExitCode, &StdOut, &StdErr));
			Result.HttpStatus = FCString::Atoi(*StdOut.TrimStartAndEnd());
			const std::string Answer = std::filesystem::exists(ResponsePath) ? ReadFile(ResponsePath) : std::string();

			Result.Outcome.HttpStatus = Result.HttpStatus;
			if (Result.CurlExitCode == 0 && Result.HttpStatus == 200)
			{
				const TSharedPtr<ILLMStreamState> Decoder = Provider.CreateStreamState();
				Result.Trace = Decode(*Decoder, Answer);
				if (Result.Trace.bStreamError)
				{
					Result.Outcome.Result = EAnthropicCallResult::RetryableError;
					Result.Outcome.ErrorType = Str(Result.Trace.ErrorCode);
					Result.Outcome.ErrorMessage = Str(Result.Trace.ErrorMessage);
				}
				else
				{
					Result.Outcome.Result = EAnthropicCallResult::Success;
					Result.Outcome.Response = Result.Trace.Response;
				}
			}
			else if (const TSharedPtr<FJsonObject> ErrorBody = ParseObject(Answer))
			{
				Provider.ParseErrorBody(ErrorBody, Result.Outcome);
			}
			return Result;
		}

	private:
		std::filesystem::path Folder;
	};

	/** Names and values of the request's headers, without the ones curl adds itself. */
	std::vector<std::string> ProviderHeaders(const FReceivedRequest& Request)
	{
		std::vector<std::string> Lines;
		for (const auto& [Name, Value] : Request.Headers)
		{
			// curl's own headers, and the connection details the server library files among the headers.
			static const std::set<std::string> NotFromTheAdapter{ "host", "user-agent", "accept", "content-length", "expect",
				"local_addr", "local_port", "remote_addr", "remote_port" };
			if (!NotFromTheAdapter.contains(Name))
			{
				Lines.push_back(Name + ": " + Value);
			}
		}
		return Lines;
	}

	FOrvaneAIAgentConfig ConfigFor(const TCHAR* Model, const FFakeModelServer& Server)
	{
		FOrvaneAIAgentConfig Config;
		Config.Model = Model;
		Config.AnthropicBaseUrl = Server.BaseUrl();
		Config.CodexProxyUrl = Server.BaseUrl();
		Config.AnthropicApiKey = TEXT("sk-ant-api03-SECRET-anthropic-key");
		Config.OpenAIApiKey = TEXT("sk-proj-SECRET-openai-key");
		Config.MinimaxApiKey = TEXT("mm-SECRET-minimax-key");
		Config.CodexProxyKey = TEXT("SECRET-codex-proxy-key");
		return Config;
	}

	TArray<TSharedPtr<FJsonValue>> Conversation()
	{
		return ParseArray(R"([{"role":"user","content":"Öffne BP_Größe 🎮"},{"role":"assistant","content":[{"type":"tool_use","id":"toolu_1","name":"read_blueprint","input":{"blueprint":"BP_Größe"}}]},
			{"role":"user","content":[{"type":"tool_result","tool_use_id":"toolu_1","content":"EventGraph: 3 nodes"}]}])");
	}

	class FFakeServerTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			for (const TCHAR* Name : { TEXT("MINIMAX_BASE_URL"), TEXT("OPENAI_BASE_URL"), TEXT("OPENAI_ORG_ID"), TEXT("OPENAI_PROJECT_ID") })
			{
				Environment.Unset(Name);
			}
		}

		/** Streams the fixture (with CRLF line ends when asked) in hostile chunks and makes the call. */
		FCallResult Stream(const std::string& Fixture, bool bCrLf, const FOrvaneAIAgentConfig& Config, size_t Stride = 61)
		{
			const std::string Body = bCrLf ? WithCrLf(ReadFixture(Fixture)) : ReadFixture(Fixture);
			FReply Reply;
			Reply.Body = Body;
			Reply.Cuts = HostileCuts(Body, Stride);
			Server.SetReply(Reply);
			const TUniquePtr<ILLMProvider> Provider = MakeProviderForModel(Config.Model);
			return FCurlCall().Run(*Provider, Config, Conversation());
		}

		FReceivedRequest LastRequest() const
		{
			const std::vector<FReceivedRequest> Requests = Server.Received();
			EXPECT_FALSE(Requests.empty());
			return Requests.empty() ? FReceivedRequest{} : Requests.back();
		}

		/** The call's callbacks and response equal those of decoding the fixture text directly. */
		void ExpectSameAsDirectDecoding(const FCallResult& Result, const char* Fixture, const TCHAR* Model)
		{
			const TUniquePtr<ILLMProvider> Provider = MakeProviderForModel(Model);
			EXPECT_EQ(Result.Trace.ToGoldenJson(), DecodeWith(*Provider, ReadFixture(Fixture)).ToGoldenJson());
		}

		UE::StandIn::FScopedEnvironmentOverlay Environment;
		FFakeModelServer Server;
	};
}

TEST_F(FFakeServerTest, AnthropicCallOverCrLfAndSplitCharacters)
{
	const FOrvaneAIAgentConfig Config = ConfigFor(TEXT("claude-sonnet-4-6"), Server);
	const FCallResult Result = Stream("anthropic/multibyte_tool_use.sse", true, Config, 5);
	ASSERT_EQ(Result.CurlExitCode, 0);
	EXPECT_EQ(Result.HttpStatus, 200);
	EXPECT_EQ(Result.Outcome.Result, EAnthropicCallResult::Success);
	ExpectSameAsDirectDecoding(Result, "anthropic/multibyte_tool_use.sse", TEXT("claude-sonnet-4-6"));
	EXPECT_EQ(Json(Result.Outcome.Response->GetArrayField(TEXT("content"))[2]->AsObject()),
		R"({"type":"tool_use","id":"toolu_01Größe","name":"read_blueprint","input":{"blueprint":"/Game/BP_Größe","note":"🎮"}})");

	const FReceivedRequest Request = LastRequest();
	EXPECT_EQ(Request.Method + " " + Request.Path + " " + Request.Version, "POST /v1/messages HTTP/1.1");
	EXPECT_EQ(Request.Body, Result.RequestBody);
	EXPECT_EQ(ProviderHeaders(Request), (std::vector<std::string>{ "anthropic-beta: interleaved-thinking-2025-05-14,effort-2025-11-24",
		"anthropic-version: 2023-06-01", "content-type: application/json", "x-api-key: sk-ant-api03-SECRET-anthropic-key" }));
	EXPECT_EQ(Request.Headers.find("host")->second, "127.0.0.1:" + std::to_string(Server.Port));
}

TEST_F(FFakeServerTest, AnthropicFixturesSurviveTheWire)
{
	const FOrvaneAIAgentConfig Config = ConfigFor(TEXT("claude-haiku-4-5"), Server);
	for (const char* Fixture : { "anthropic/docs_tool_use.sse", "anthropic/docs_extended_thinking_gcd.sse", "anthropic/sdk_python_tool_use_response.sse",
			 "anthropic/redacted_thinking.sse" })
	{
		for (const bool bCrLf : { false, true })
		{
			SCOPED_TRACE(std::string(Fixture) + (bCrLf ? " CRLF" : " LF"));
			const FCallResult Result = Stream(Fixture, bCrLf, Config, 3);
			EXPECT_EQ(Result.Outcome.Result, EAnthropicCallResult::Success);
			ExpectSameAsDirectDecoding(Result, Fixture, TEXT("claude-haiku-4-5"));
		}
	}
}

TEST_F(FFakeServerTest, InStreamFailuresOfA200Answer)
{
	const FOrvaneAIAgentConfig Config = ConfigFor(TEXT("claude-sonnet-4-6"), Server);
	FCallResult Result = Stream("anthropic/error_mid_stream.sse", true, Config);
	EXPECT_EQ(Result.HttpStatus, 200);
	EXPECT_EQ(Result.Outcome.Result, EAnthropicCallResult::RetryableError);
	EXPECT_EQ(Utf8(Result.Outcome.ErrorType), "overloaded_error");
	EXPECT_EQ(Utf8(Result.Outcome.ErrorMessage), "Overloaded");
	EXPECT_EQ(Result.Trace.Callbacks, (std::vector<std::string>{ "text:Working on" }));

	Result = Stream("anthropic/cut_off.sse", false, Config);
	EXPECT_EQ(Result.Outcome.Result, EAnthropicCallResult::RetryableError);
	EXPECT_EQ(Utf8(Result.Outcome.ErrorType), "incomplete_stream");

	Environment.Set(TEXT("OPENAI_BASE_URL"), Server.BaseUrl());
	Result = Stream("openai/responses_failed_docs.sse", false, ConfigFor(TEXT("gpt-5"), Server));
	EXPECT_EQ(Result.Outcome.Result, EAnthropicCallResult::RetryableError);
	EXPECT_EQ(Utf8(Result.Outcome.ErrorType), "server_error");
	EXPECT_EQ(Utf8(Result.Outcome.ErrorMessage), "The model failed to generate a response.");
}

TEST_F(FFakeServerTest, MinimaxCallGoesToTheEnvironmentBaseWithABearerKey)
{
	Environment.Set(TEXT("MINIMAX_BASE_URL"), Server.BaseUrl() + TEXT("/anthropic/"));
	FOrvaneAIAgentConfig Config = ConfigFor(TEXT("MiniMax-M2.7"), Server);
	Config.bFastMode = true;
	const FCallResult Result = Stream("minimax/m3_thinking_stream.sse", true, Config, 7);
	EXPECT_EQ(Result.Outcome.Result, EAnthropicCallResult::Success);
	ExpectSameAsDirectDecoding(Result, "minimax/m3_thinking_stream.sse", TEXT("MiniMax-M2.7"));

	const FReceivedRequest Request = LastRequest();
	EXPECT_EQ(Request.Method + " " + Request.Path, "POST /anthropic/v1/messages");
	EXPECT_EQ(ProviderHeaders(Request), (std::vector<std::string>{ "authorization: Bearer mm-SECRET-minimax-key", "content-type: application/json" }));
	EXPECT_EQ(Utf8(ParseObject(Request.Body)->GetStringField(TEXT("model"))), "MiniMax-M2.7-highspeed");
	EXPECT_EQ(Request.Body, Result.RequestBody);
}

TEST_F(FFakeServerTest, OpenAICallWithOrganisationAndProject)
{
	Environment.Set(TEXT("OPENAI_BASE_URL"), Server.BaseUrl());
	Environment.Set(TEXT("OPENAI_ORG_ID"), TEXT("  org-123 \n"));
	Environment.Set(TEXT("OPENAI_PROJECT_ID"), TEXT("proj_456"));
	const FOrvaneAIAgentConfig Config = ConfigFor(TEXT("gpt-5"), Server);
	for (const char* Fixture : { "openai/multibyte_text.sse", "openai/function_call_completed.sse", "openai/reasoning_text_completed.sse" })
	{
		SCOPED_TRACE(Fixture);
		const FCallResult Result = Stream(Fixture, true, Config, 4);
		EXPECT_EQ(Result.Outcome.Result, EAnthropicCallResult::Success);
		ExpectSameAsDirectDecoding(Result, Fixture, TEXT("gpt-5"));
	}
	const FReceivedRequest Request = LastRequest();
	EXPECT_EQ(Request.Method + " " + Request.Path + " " + Request.Version, "POST /v1/responses HTTP/1.1");
	EXPECT_EQ(ProviderHeaders(Request), (std::vector<std::string>{ "authorization: Bearer sk-proj-SECRET-openai-key", "content-type: application/json",
		"openai-organization: org-123", "openai-project: proj_456" }));
	const TSharedPtr<FJsonObject> Body = ParseObject(Request.Body);
	EXPECT_EQ(Json(Body->GetArrayField(TEXT("input"))[0]->AsObject()), R"({"role":"user","content":"Öffne BP_Größe 🎮"})");
}

TEST_F(FFakeServerTest, CodexCallUsesTheProxyAndItsKey)
{
	Environment.Set(TEXT("OPENAI_BASE_URL"), TEXT("http://127.0.0.1:1"));
	const FOrvaneAIAgentConfig Config = ConfigFor(TEXT("gpt-5.5-codex"), Server);
	const FCallResult Result = Stream("openai/codex_cli_responses_fixture.sse", false, Config, 2);
	EXPECT_EQ(Result.Outcome.Result, EAnthropicCallResult::Success);
	EXPECT_EQ(Result.Trace.Callbacks, (std::vector<std::string>{ "text:fixture hello" }));
	const FReceivedRequest Request = LastRequest();
	EXPECT_EQ(Request.Path, "/v1/responses");
	EXPECT_EQ(ProviderHeaders(Request), (std::vector<std::string>{ "authorization: Bearer SECRET-codex-proxy-key", "content-type: application/json" }));
	EXPECT_EQ(Utf8(ParseObject(Request.Body)->GetStringField(TEXT("model"))), "gpt-5.5");
}

TEST_F(FFakeServerTest, ErrorAnswersGoToTheAdaptersErrorReader)
{
	struct FCase
	{
		const TCHAR* Model;
		int Status;
		const char* Body;
		const char* Type;
	};
	const FCase Cases[] = {
		{ TEXT("claude-sonnet-4-6"), 429, "errors/anthropic/rate_limit_429.json", "rate_limit_error" },
		{ TEXT("claude-sonnet-4-6"), 529, "errors/anthropic/overloaded_529.json", "overloaded_error" },
		{ TEXT("claude-sonnet-4-6"), 400, "errors/anthropic/invalid_request_prompt_too_long_400.json", "invalid_request_error" },
		{ TEXT("gpt-5"), 400, "errors/openai/context_length_exceeded_overflow.json", "context_length_exceeded" },
	};
	Environment.Set(TEXT("OPENAI_BASE_URL"), Server.BaseUrl());
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Body);
		FReply Reply;
		Reply.Status = Case.Status;
		Reply.ContentType = "application/json";
		Reply.Body = ReadFixture(Case.Body);
		Server.SetReply(Reply);
		const FCallResult Result = FCurlCall().Run(*MakeProviderForModel(Case.Model), ConfigFor(Case.Model, Server), Conversation());
		EXPECT_EQ(Result.CurlExitCode, 0);
		EXPECT_EQ(Result.HttpStatus, Case.Status);
		EXPECT_EQ(Utf8(Result.Outcome.ErrorType), Case.Type);
	}
}

TEST_F(FFakeServerTest, UnsafeSettingsAreRefusedBeforeAnythingIsSent)
{
	FOrvaneAIAgentConfig Config = ConfigFor(TEXT("claude-sonnet-4-6"), Server);
	Config.AnthropicApiKey = TEXT("sk-ant-SECRET\r\nx-injected: 1");
	FCallResult Result = FCurlCall().Run(*MakeProviderForModel(Config.Model), Config, Conversation());
	EXPECT_TRUE(Result.bRefused);
	EXPECT_EQ(Utf8(Result.Outcome.ErrorMessage), "The Anthropic API key contains a line break or another control character and cannot be sent in a request header; enter it again without them.");

	Environment.Set(TEXT("OPENAI_BASE_URL"), Server.BaseUrl() + TEXT("\" -o /tmp/stolen \""));
	Result = FCurlCall().Run(*MakeProviderForModel(TEXT("gpt-5")), ConfigFor(TEXT("gpt-5"), Server), Conversation());
	EXPECT_TRUE(Result.bRefused);
	EXPECT_EQ(Utf8(Result.Outcome.ErrorMessage), "OPENAI_BASE_URL contains quotes, white space or a control character and cannot be used as the endpoint URL; set it to a plain URL.");
	EXPECT_TRUE(Server.Received().empty());
}

TEST_F(FFakeServerTest, KeysNeverAppearInLogsErrorsOrEvents)
{
	UE::StandIn::FLogCapture Capture;
	LogOrvaneAIAgent.SetVerbosity(ELogVerbosity::VeryVerbose);
	LogOrvaneAIOpenAIProvider.SetVerbosity(ELogVerbosity::VeryVerbose);
	LogOrvaneAIOpenAIStream.SetVerbosity(ELogVerbosity::VeryVerbose);
	Environment.Set(TEXT("OPENAI_BASE_URL"), Server.BaseUrl());
	Environment.Set(TEXT("MINIMAX_BASE_URL"), Server.BaseUrl() + TEXT("/anthropic"));
	Environment.Set(TEXT("OPENAI_PROJECT_ID"), TEXT("proj-SECRET-project"));

	std::vector<std::string> Texts;
	auto Collect = [&Texts](const FCallResult& Result)
	{
		Texts.push_back(Utf8(Result.Outcome.ErrorType) + " " + Utf8(Result.Outcome.ErrorMessage));
		Texts.insert(Texts.end(), Result.Trace.Callbacks.begin(), Result.Trace.Callbacks.end());
		Texts.push_back(Result.Trace.ToGoldenJson());
	};
	for (const TCHAR* Model : { TEXT("claude-sonnet-4-6"), TEXT("MiniMax-M3"), TEXT("gpt-5"), TEXT("gpt-5.5-codex") })
	{
		for (const char* Fixture : { "anthropic/error_mid_stream.sse", "openai/responses_error_event_docs.sse", "anthropic/docs_tool_use.sse" })
		{
			Collect(Stream(Fixture, false, ConfigFor(Model, Server)));
		}
		FOrvaneAIAgentConfig Broken = ConfigFor(Model, Server);
		Broken.AnthropicApiKey += TEXT("\n");
		Broken.AnthropicApiKey += TEXT("\x01");
		Broken.OpenAIApiKey += TEXT("\x7F");
		Broken.MinimaxApiKey = TEXT("mm-SECRET\r\n");
		Broken.MinimaxApiKey += TEXT("\x1B");
		Broken.CodexProxyKey += TEXT("\t\n");
		Broken.CodexProxyKey += TEXT("\x02");
		Collect(FCurlCall().Run(*MakeProviderForModel(Model), Broken, Conversation()));
		Environment.Set(TEXT("OPENAI_ORG_ID"), TEXT("org-SECRET\nvalue"));
		Collect(FCurlCall().Run(*MakeProviderForModel(Model), ConfigFor(Model, Server), Conversation()));
		Environment.Unset(TEXT("OPENAI_ORG_ID"));
	}
	LogOrvaneAIAgent.ResetToDefault();
	LogOrvaneAIOpenAIProvider.ResetToDefault();
	LogOrvaneAIOpenAIStream.ResetToDefault();

	for (const UE::StandIn::FCapturedLogLine& Line : Capture.GetLines())
	{
		Texts.push_back(Utf8(Line.Text));
	}
	EXPECT_GT(Texts.size(), 20u);
	for (const std::string& Text : Texts)
	{
		EXPECT_EQ(Text.find("SECRET"), std::string::npos) << Text;
	}
}
