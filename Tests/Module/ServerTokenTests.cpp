// The server token is made once per process, so each case runs in a child process of its own (a re-run of this
// binary, as death tests do), with its own umask, HOME and environment.
#include "ModuleTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace ModuleTest;

namespace
{
	int GChildFailures = 0;
	/** The child leaves by _Exit, past its worlds' destructors: these folders are removed on the way out instead. */
	std::vector<std::string> GChildFolders;

	/** Child-side check: a failure is written to stderr (which the parent shows) and makes the child exit 1. */
	void ChildExpect(bool bCondition, const std::string& What)
	{
		if (!bCondition)
		{
			std::fprintf(stderr, "CHILD CHECK FAILED: %s\n", What.c_str());
			++GChildFailures;
		}
	}

	[[noreturn]] void ExitChild()
	{
		std::error_code Ignored;
		for (const std::string& Folder : GChildFolders) { std::filesystem::remove_all(Folder, Ignored); }
		std::fflush(stderr);
		std::_Exit(GChildFailures == 0 ? 0 : 1);
	}

	/** A child with a fresh HOME and project and none of the module's variables set. */
	struct FChildWorld
	{
		UE::StandIn::FScopedEnvironmentOverlay Environment;
		UE::StandIn::Test::FTempDir Home;
		UE::StandIn::Test::FTempDir Project;
		uint16 Port = FreeLoopbackPort();

		FChildWorld()
		{
			GChildFolders.push_back(Home.PathUtf8());
			GChildFolders.push_back(Project.PathUtf8());
			for (const TCHAR* Name : ModuleVariables) { Environment.Unset(Name); }
			Environment.Set(TEXT("HOME"), Home.Path());
			Environment.Set(TEXT("ORVANEAI_PORT"), FString::FromInt(Port));
			UE::StandIn::SetProjectFile(FPaths::Combine(Project.Path(), TEXT("Demo.uproject")));
		}
		FString TokenFile() const { return FPaths::Combine(Home.Path(), TEXT(".orvane"), TEXT("server_token")); }
		int StatusWith(const std::string& Token) const { return Send(Port, "GET", "/api/v1/status", WithToken(Token)).Status; }
	};

	void GeneratedTokenChild(mode_t Umask)
	{
		::umask(Umask);
		FChildWorld World;
		UE::StandIn::FLogCapture Log;
		FOrvaneAIModule Module;
		Module.StartupModule();

		const std::string Token = ReadFileBytes(Utf8(World.TokenFile()));
		const bool bLowerHex = Token.find_first_not_of("0123456789abcdef") == std::string::npos;
		ChildExpect(Token.size() == 64 && bLowerHex, "64 lower-case hex digits, no line break: '" + Token + "'");
		ChildExpect(ModeOf(World.TokenFile()) == 0600, "token file mode " + std::to_string(ModeOf(World.TokenFile())));
		ChildExpect(ModeOf(FPaths::GetPath(World.TokenFile())) == 0700, "config folder mode " + std::to_string(ModeOf(FPaths::GetPath(World.TokenFile()))));
		ChildExpect(Log.Contains(TEXT("LogOrvaneAIServerAuth"), ELogVerbosity::Log, TEXT("Wrote per-launch token to ") + World.TokenFile()), "written log line");
		// The token comes after the settings summary and before the server.
		const TArray<UE::StandIn::FCapturedLogLine> Lines = Log.GetLines();
		const int32 Summary = Lines.IndexOfByPredicate([](const UE::StandIn::FCapturedLogLine& L) { return L.Text.StartsWith(TEXT("Settings: budget=")); });
		const int32 Written = Lines.IndexOfByPredicate([](const UE::StandIn::FCapturedLogLine& L) { return L.Text.StartsWith(TEXT("Wrote per-launch token")); });
		const int32 Server = Lines.IndexOfByPredicate([](const UE::StandIn::FCapturedLogLine& L) { return L.Text.StartsWith(TEXT("Orvane HTTP server started")); });
		ChildExpect(Summary != INDEX_NONE && Summary < Written && Written < Server, "token step between settings and server");

		ChildExpect(World.StatusWith(Token) == 200, "the file's token opens the server");
		ChildExpect(World.StatusWith(std::string(64, '0')) == 401, "another token does not");
		Module.ShutdownModule();
		ChildExpect(FPaths::FileExists(World.TokenFile()), "the token file stays after shut-down");
		ExitChild();
	}

	class FServerTokenDeathTest : public ::testing::Test
	{
	protected:
		void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
	};
}

TEST_F(FServerTokenDeathTest, GeneratedTokenIsPrivateUnderUmask022)
{
	EXPECT_EXIT(GeneratedTokenChild(022), ::testing::ExitedWithCode(0), "");
}

TEST_F(FServerTokenDeathTest, GeneratedTokenIsPrivateUnderUmask077)
{
	EXPECT_EXIT(GeneratedTokenChild(077), ::testing::ExitedWithCode(0), "");
}

TEST_F(FServerTokenDeathTest, EnvironmentTokenIsUsedAsIsAndNoFileIsWritten)
{
	EXPECT_EXIT({
		FChildWorld World;
		WriteFileBytes(Utf8(World.TokenFile()), "token-of-an-earlier-launch");
		World.Environment.Set(TEXT("ORVANEAI_SERVER_TOKEN"), TEXT("Env-Token_42"));
		UE::StandIn::FLogCapture Log;
		FOrvaneAIModule Module;
		Module.StartupModule();
		ChildExpect(Log.Contains(TEXT("LogOrvaneAIServerAuth"), ELogVerbosity::Log, TEXT("Using ORVANEAI_SERVER_TOKEN from environment")), "environment log line");
		ChildExpect(ReadFileBytes(Utf8(World.TokenFile())) == "token-of-an-earlier-launch", "the earlier file is untouched");
		ChildExpect(World.StatusWith("Env-Token_42") == 200, "exactly the text passes");
		ChildExpect(World.StatusWith("env-token_42") == 401, "another case does not");
		ChildExpect(World.StatusWith("token-of-an-earlier-launch") == 401, "nor the earlier file's token");
		Module.ShutdownModule();
		ExitChild();
	}, ::testing::ExitedWithCode(0), "");
}

TEST_F(FServerTokenDeathTest, SecondStartKeepsTheTokenAndWritesNothing)
{
	EXPECT_EXIT({
		FChildWorld World;
		{
			FOrvaneAIModule First;
			First.StartupModule();
			First.ShutdownModule();
		}
		const std::string Token = ReadFileBytes(Utf8(World.TokenFile()));
		std::remove(Utf8(World.TokenFile()).c_str());
		UE::StandIn::FLogCapture Log;
		FOrvaneAIModule Second;
		Second.StartupModule();
		ChildExpect(!FPaths::FileExists(World.TokenFile()), "nothing is written again");
		ChildExpect(Log.CountIn(TEXT("LogOrvaneAIServerAuth"), ELogVerbosity::Log) == 0, "nothing is logged again");
		ChildExpect(World.StatusWith(Token) == 200, "the first token still opens the server");
		Second.ShutdownModule();
		ExitChild();
	}, ::testing::ExitedWithCode(0), "");
}

TEST_F(FServerTokenDeathTest, UnwritableTokenFileIsReportedAndTheTokenStillWorksInProcess)
{
	EXPECT_EXIT({
		FChildWorld World;
		WriteFileBytes(Utf8(FPaths::Combine(World.Home.Path(), TEXT(".orvane"))), "a file, not a folder");
		UE::StandIn::FLogCapture Log;
		FOrvaneAIModule Module;
		Module.StartupModule();
		ChildExpect(Log.Contains(TEXT("LogOrvaneAIServerAuth"), ELogVerbosity::Warning,
			FString::Printf(TEXT("Failed to persist server token to %s (auth will still work for in-process callers)"), *World.TokenFile())), "warning");
		ChildExpect(Module.IsServerRunning(), "the server starts anyway");
		ChildExpect(World.StatusWith("") == 401, "requests without the token are refused");
		ChildExpect(Module.ExecuteHandlerDirect(&FOrvaneAIModule::HandleStatus, MakeShared<FJsonObject>()).Contains(TEXT("running")), "in-process calls work");
		Module.ShutdownModule();
		ExitChild();
	}, ::testing::ExitedWithCode(0), "");
}

TEST_F(FServerTokenDeathTest, RequestsBeforeTheTokenExistGet500)
{
	EXPECT_EXIT({
		FChildWorld World;
		FOrvaneAIModule Module;
		Module.StartHttpServer(); // without start-up: no token has been made in this process
		const FAnswer Answer = Send(World.Port, "GET", "/api/v1/status", WithToken(TestToken));
		ChildExpect(Answer.Status == 500, "status " + std::to_string(Answer.Status));
		ChildExpect(Answer.Body == "{\"errorCode\": \"auth_not_initialized\", \"errorMessage\": \"Server token not initialized\"}", Answer.Body);
		ChildExpect(Send(World.Port, "GET", "/api/v1/status", { { "Origin", "http://x" } }).Status == 403, "the origin test still comes first");
		Module.StopHttpServer();
		ExitChild();
	}, ::testing::ExitedWithCode(0), "");
}

// Another editor already serves the port: this one runs without a server and leaves that editor's token file as it
// is, so the running editor's clients keep their access; the file is written once this editor does get the port.
TEST_F(FServerTokenDeathTest, ATokenFileIsWrittenOnlyByTheEditorThatHoldsThePort)
{
	EXPECT_EXIT({
		FChildWorld World;
		WriteFileBytes(Utf8(World.TokenFile()), "token-of-the-running-editor");
		UE::StandIn::FLogCapture Log;
		FOrvaneAIModule Module;
		{
			const FPortHolder RunningEditor(World.Port);
			ChildExpect(RunningEditor.IsHeld(), "the port is held");
			Module.StartupModule();
			ChildExpect(!Module.IsServerRunning(), "no server on a taken port");
			ChildExpect(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Error, FString::Printf(TEXT("Failed to start HTTP server on port %d"), World.Port)), "bind failure logged");
			ChildExpect(ReadFileBytes(Utf8(World.TokenFile())) == "token-of-the-running-editor", "the running editor's token file is untouched");
			ChildExpect(Log.CountIn(TEXT("LogOrvaneAIServerAuth"), ELogVerbosity::Log) == 0, "nothing written, nothing logged");
		}
		Module.StartHttpServer(); // the port is free again
		const std::string Token = ReadFileBytes(Utf8(World.TokenFile()));
		ChildExpect(Module.IsServerRunning() && Token.size() == 64, "the file now names this editor's server: '" + Token + "'");
		ChildExpect(World.StatusWith(Token) == 200, "and its token opens it");
		Module.ShutdownModule();
		ExitChild();
	}, ::testing::ExitedWithCode(0), "");
}
