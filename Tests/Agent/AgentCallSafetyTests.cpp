// The model call's secrets and files: keys redacted from provider errors wherever the text goes, request files
// written whole and owner-only (or no call at all), stale files swept, and an abort that ends a retry wait.
#include "AgentTestSupport.h"

#include "Agent/OrvaneAIKeyRedaction.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Policies/CondensedJsonPrintPolicy.h"

#include <csignal>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace AgentTest;

namespace
{
	const std::string EchoedKey = "sk-ant-secret-0123456789";

	/** Files of Folder whose names begin with Prefix. */
	TArray<FString> FilesStartingWith(const FString& Folder, const TCHAR* Prefix)
	{
		TArray<FString> Names;
		IFileManager::Get().FindFiles(Names, *Folder, TEXT("*"));
		return Names.FilterByPredicate([Prefix](const FString& Name) { return Name.StartsWith(Prefix, ESearchCase::CaseSensitive); });
	}

	int ModeOf(const FString& Path)
	{
		struct stat Info {};
		return ::stat(TCHAR_TO_UTF8(*Path), &Info) == 0 ? (int)(Info.st_mode & 0777) : -1;
	}

	/** Lowers the file-size limit of this process for its lifetime; writes past it fail with EFBIG. */
	struct FScopedFileSizeLimit
	{
		explicit FScopedFileSizeLimit(rlim_t Bytes)
		{
			getrlimit(RLIMIT_FSIZE, &Saved);
			PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
			rlimit Limit = Saved;
			Limit.rlim_cur = Bytes;
			setrlimit(RLIMIT_FSIZE, &Limit);
		}
		~FScopedFileSizeLimit()
		{
			setrlimit(RLIMIT_FSIZE, &Saved);
			std::signal(SIGXFSZ, PreviousHandler);
		}
		rlimit Saved{};
		void (*PreviousHandler)(int) = nullptr;
	};
}

class AgentCallSafetyTest : public FAgentFixture {};

TEST(AgentRedaction, KeysAndKeyShapedTokensAreCutOutOfErrorTexts)
{
	FOrvaneAIAgentConfig Config;
	Config.AnthropicApiKey = TEXT("ant-configured-key");
	Config.OpenAIApiKey = TEXT("openai-configured");
	Config.MinimaxApiKey = TEXT("mm-configured-key");
	Config.CodexProxyKey = TEXT("qzv");
	struct FCase { const TCHAR* Text; const TCHAR* Expected; };
	const FCase Cases[] = {
		{ TEXT("Incorrect API key provided: sk-proj-abcDEF123456."), TEXT("Incorrect API key provided: [REDACTED].") },
		{ TEXT("masked echo sk-proj-****************wxyz here"), TEXT("masked echo [REDACTED] here") },
		{ TEXT("key ant-configured-key rejected"), TEXT("key [REDACTED] rejected") },
		{ TEXT("\"openai-configured\" and mm-configured-key"), TEXT("\"[REDACTED]\" and [REDACTED]") },
		{ TEXT("token eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9 expired"), TEXT("token [REDACTED] expired") },
		{ TEXT("model claude-sonnet-4-6 overloaded; request req_01 failed"), TEXT("model claude-sonnet-4-6 overloaded; request req_01 failed") },
		{ TEXT("skip sk- and the short sk-abc"), TEXT("skip sk- and the short sk-abc") },
		{ TEXT("the default proxy key qzv stays readable"), TEXT("the default proxy key qzv stays readable") },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Utf8(FOrvaneAIKeyRedactor(Config).Redact(Case.Text, FOrvaneAIKeyRedactor::ERule::ErrorText)), Utf8(Case.Expected)) << Utf8(Case.Text);
	}
}

TEST(AgentRedaction, WhatTheModelWroteLosesOnlyRunsOfAKeyAlsoAcrossPiecesAndFieldNames)
{
	FOrvaneAIAgentConfig Config;
	Config.AnthropicApiKey = TEXT("sk-ant-api03-abcdefghijklmnop");
	Config.CodexProxyKey = TEXT("local"); // a word of a key, too short to be cut out of what the model writes
	const FOrvaneAIKeyRedactor Redactor(Config);
	struct FCase { const TCHAR* Text; const TCHAR* Expected; };
	const FCase Cases[] = {
		{ TEXT("the key sk-ant-api03-abcdefghijklmnop."), TEXT("the key [REDACTED].") },
		{ TEXT("a part: api03-abcdefgh, twice: abcdefghijklmnopabcdefghijklmnop"), TEXT("a part: [REDACTED], twice: [REDACTED]") },
		{ TEXT("eleven: bcdefghijkl"), TEXT("eleven: bcdefghijkl") },
		{ TEXT("GUID 0123456789ABCDEF0123456789ABCDEF, sk-proj-abcDEF123456 and a local file"), TEXT("GUID 0123456789ABCDEF0123456789ABCDEF, sk-proj-abcDEF123456 and a local file") },
	};
	for (const FCase& Case : Cases) { EXPECT_EQ(Utf8(Redactor.Redact(Case.Text)), Utf8(Case.Expected)) << Utf8(Case.Text); }

	// Pieces of a stream keep their number; the key split across them is found in their joined text.
	FString Pieces[] = { TEXT("x sk-ant-api"), TEXT("03-abcdefghij"), TEXT("klmnop y"), TEXT(" and more") };
	Redactor.RedactPieces({ &Pieces[0], &Pieces[1], &Pieces[2], &Pieces[3] });
	EXPECT_EQ(Utf8(Pieces[0]), "x [REDACTED]");
	EXPECT_EQ(Utf8(Pieces[1]), "");
	EXPECT_EQ(Utf8(Pieces[2]), " y");
	EXPECT_EQ(Utf8(Pieces[3]), " and more");

	// Arguments are JSON text: the escape in front of a run goes with it, so that what is left still parses.
	EXPECT_EQ(Utf8(Redactor.Redact(TEXT("{\"a\":\"\\abcdefghijklmnop\",\"b\":\"\\\\abcdefghijklmnop\"}"))), "{\"a\":\"[REDACTED]\",\"b\":\"\\\\[REDACTED]\"}");
	const TSharedPtr<FJsonObject> Input = ParseObject(TEXT("{\"path\":\"/Game/sk-ant-api03-abcdefghijklmnop\",\"list\":[1,\"abcdefghijklmnop\"],\"sk-ant-api03-abcdefghijklmnop\":true}"));
	Redactor.RedactJson(Input);
	FString Condensed;
	FJsonSerializer::Serialize(Input.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Condensed));
	EXPECT_EQ(Utf8(Condensed), "{\"path\":\"/Game/[REDACTED]\",\"list\":[1,\"[REDACTED]\"],\"[REDACTED]\":true}");
}

TEST_F(AgentCallSafetyTest, ProviderErrorEchoingTheKeyIsRedactedInEventLogAndSession)
{
	Config.AnthropicApiKey = Str(EchoedKey);
	Server.Push(ErrorReply(401, "authentication_error", "Incorrect API key provided: " + EchoedKey + ". Old key sk-old-ABCDEF987654 too."));
	UE::StandIn::FLogCapture Log;
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	const FString Result = Run(*Agent, TEXT("Hi"));

	const FRecordedEvent* Error = FindEvent(TEXT("error"));
	ASSERT_NE(Error, nullptr);
	EXPECT_TRUE(Error->Json.Contains(TEXT("Incorrect API key provided: [REDACTED]"))) << Utf8(Error->Json);
	FString SessionText;
	ASSERT_TRUE(FFileHelper::LoadFileToString(SessionText, *FOrvaneAISessionStorage::GetSessionFilePath(Agent->SessionId)));
	for (const FString& Secret : { Str(EchoedKey), FString(TEXT("sk-old-ABCDEF987654")) })
	{
		EXPECT_FALSE(Error->Json.Contains(Secret));
		EXPECT_FALSE(Result.Contains(Secret));
		EXPECT_FALSE(SessionText.Contains(Secret));
		EXPECT_FALSE(Log.ContainsText(Secret)) << "the log";
	}
}

TEST_F(AgentCallSafetyTest, APlainHttpModelIsCalledDirectlyWhateverTheProxyVariablesAndCurlrcSay)
{
	UE::StandIn::Test::FConnectionRecorder Proxy;
	UE::StandIn::Test::FTempDir Home;
	const std::string ProxyUrl = "http://127.0.0.1:" + std::to_string(Proxy.Port());
	UE::StandIn::Test::WriteFileBytes(Home.PathUtf8() + "/.curlrc", "proxy = \"" + ProxyUrl + "\"\nheader = \"X-Curlrc: read\"\n");
	Environment.Set(TEXT("HOME"), Home.Path());
	for (const TCHAR* Name : { TEXT("http_proxy"), TEXT("HTTPS_PROXY"), TEXT("https_proxy"), TEXT("ALL_PROXY"), TEXT("all_proxy") }) { Environment.Set(Name, Str(ProxyUrl)); }
	for (const TCHAR* Name : { TEXT("no_proxy"), TEXT("NO_PROXY"), TEXT("CURL_HOME"), TEXT("XDG_CONFIG_HOME") }) { Environment.Unset(Name); }
	Server.Push(Sse(TextAnswer("Straight from the model")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();

	EXPECT_EQ(Utf8(Run(*Agent, TEXT("Hi"))), "Straight from the model");
	EXPECT_TRUE(Proxy.Received().empty()) << "the proxy received: " << Proxy.Received().front();
	ASSERT_EQ(Server.AllHeaders().size(), 1u);
	EXPECT_EQ(Server.AllHeaders()[0].count("X-Curlrc"), 0u) << "curl read the .curlrc";
}

TEST_F(AgentCallSafetyTest, RequestAndResponseFilesAreOwnerOnlyWhileTheCallRuns)
{
	FScriptedReply Held = Sse(TextAnswer("ok"));
	Held.bHold = true;
	Server.Push(Held);
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	FOrvaneAIAgent* Raw = Agent.Get();
	auto Finished = std::async(std::launch::async, [this, Raw] { return Run(*Raw, TEXT("Secret conversation")); });
	Server.WaitForHeldRequest();
	const TArray<FString> Bodies = FilesStartingWith(OrvaneSavedDir(), TEXT("request_body_"));
	const TArray<FString> Headers = FilesStartingWith(OrvaneSavedDir(), TEXT("request_headers_"));
	const int BodyMode = Bodies.Num() == 1 ? ModeOf(FPaths::Combine(OrvaneSavedDir(), Bodies[0])) : -1;
	const int HeaderMode = Headers.Num() == 1 ? ModeOf(FPaths::Combine(OrvaneSavedDir(), Headers[0])) : -1;
	const TArray<FString> Responses = FilesStartingWith(OrvaneSavedDir(), TEXT("response_sse_"));
	const int ResponseMode = Responses.Num() == 1 ? ModeOf(FPaths::Combine(OrvaneSavedDir(), Responses[0])) : -1;
	Server.Release();
	Finished.get();

	EXPECT_EQ(BodyMode, 0600) << "the body holds the conversation";
	EXPECT_EQ(HeaderMode, 0600) << "the headers hold the key";
	EXPECT_EQ(ResponseMode, 0600) << "the answer is there, owner-only, before curl writes into it";
}

TEST_F(AgentCallSafetyTest, RequestFilesThatCannotBeWrittenWholeStartNoCall)
{
	struct FCase { const char* Name; bool bFolderIsAFile; rlim_t FileSizeLimit; };
	const FCase Cases[] = {
		{ "folder cannot be made", true, RLIM_INFINITY },
		{ "body cut short (disk full)", false, 64 * 1024 },
	};
	for (const FCase& Case : Cases)
	{
		Events.Reset();
		IFileManager::Get().DeleteDirectory(*OrvaneSavedDir(), false, true);
		IFileManager::Get().Delete(*OrvaneSavedDir(), false, true, true);
		if (Case.bFolderIsAFile) { FFileHelper::SaveStringToFile(TEXT("x"), *OrvaneSavedDir()); }
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		{
			FScopedFileSizeLimit Limit(Case.FileSizeLimit);
			Run(*Agent, FString::ChrN(200 * 1024, TEXT('a')));
		}

		EXPECT_EQ(Server.Requests().size(), 0u) << Case.Name << ": curl must not post";
		const FRecordedEvent* Error = FindEvent(TEXT("error"));
		ASSERT_NE(Error, nullptr) << Case.Name;
		const TSharedPtr<FJsonObject> Object = ParseObject(Error->Json);
		EXPECT_EQ(Utf8(Object->GetStringField(TEXT("error_code"))), "request_files_unwritable") << Case.Name;
		EXPECT_TRUE(Object->GetStringField(TEXT("message")).Contains(OrvaneSavedDir())) << Case.Name << ": names the folder";
		EXPECT_FALSE(Object->GetStringField(TEXT("message")).Contains(TEXT("connect"))) << Case.Name;
		if (!Case.bFolderIsAFile)
		{
			TArray<FString> Leftovers;
			IFileManager::Get().FindFiles(Leftovers, *OrvaneSavedDir(), TEXT("*"));
			EXPECT_EQ(Leftovers.Num(), 0) << Case.Name << ": " << Utf8(FString::Join(Leftovers, TEXT(",")));
		}
	}
}

TEST_F(AgentCallSafetyTest, StaleRequestFilesAreSweptAndOtherFilesKept)
{
	const TArray<FString> Stale = { TEXT("request_body_0123456789ab.json"), TEXT("request_headers_0123456789ab.txt"), TEXT("response_sse_0123456789ab.txt"),
		TEXT("request_headers_0123456789ab.txt.tmp-00112233445566778899aabbccddeeff") };
	for (const FString& Name : Stale) { ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("x-api-key: sk-left-behind"), *FPaths::Combine(OrvaneSavedDir(), Name))); }
	const FString Kept = FPaths::Combine(OrvaneSavedDir(), TEXT("plans"), TEXT("my_plan_1234.plan.md"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("# Plan"), *Kept));

	FOrvaneAIAgent::SweepStaleRequestFiles();

	for (const FString& Name : Stale) { EXPECT_FALSE(IFileManager::Get().FileExists(*FPaths::Combine(OrvaneSavedDir(), Name))) << Utf8(Name); }
	EXPECT_TRUE(IFileManager::Get().FileExists(*Kept));
}

TEST_F(AgentCallSafetyTest, AbortEndsTheWaitBeforeARetry)
{
	Config.RetryBaseDelayMs = 300000.0; // a five-minute back-off
	Config.RetryMaxDelayMs = 300000.0;
	Server.Push(ErrorReply(529, "overloaded_error", "Overloaded"));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	FOrvaneAIAgent* Raw = Agent.Get();
	auto Finished = std::async(std::launch::async, [this, Raw] { return Run(*Raw, TEXT("Hi")); });
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (Server.Requests().empty() && std::chrono::steady_clock::now() < Deadline) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }
	std::this_thread::sleep_for(std::chrono::milliseconds(200)); // into the wait
	Agent->Abort();
	ASSERT_TRUE(Agent->WaitForCompletion(30000)) << "the back-off must not hold an aborted run";
	Finished.get();
	EXPECT_EQ(Server.Requests().size(), 1u);
	ASSERT_NE(FindEvent(TEXT("done")), nullptr);
	EXPECT_TRUE(FindEvent(TEXT("done"))->Json.Contains(TEXT("\"status\":\"aborted\"")));
}

TEST_F(AgentCallSafetyTest, AStopThatComesBeforeTheRunBeginsEndsIt)
{
	// The panel starts a run on a pool thread after it shows the run as busy: a busy machine may deliver Stop first.
	Server.Push(Sse(TextAnswer("Should not be asked")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Agent->Abort();
	Run(*Agent, TEXT("Hi"));
	EXPECT_TRUE(Server.Requests().empty());
	ASSERT_NE(FindEvent(TEXT("done")), nullptr);
	EXPECT_TRUE(FindEvent(TEXT("done"))->Json.Contains(TEXT("\"status\":\"aborted\"")));
	EXPECT_TRUE(Agent->WaitForCompletion(0));

	// The stop was for that run only: the next run of the same agent asks the model.
	Events.Reset();
	Run(*Agent, TEXT("Hi again"));
	EXPECT_EQ(Server.Requests().size(), 1u);
	ASSERT_NE(FindEvent(TEXT("done")), nullptr);
	EXPECT_TRUE(FindEvent(TEXT("done"))->Json.Contains(TEXT("\"status\":\"completed\"")));
}
