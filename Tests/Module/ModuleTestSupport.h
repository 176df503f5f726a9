// The module under test runs in this process: its start-up on the test's (game) thread with a temporary HOME and
// project, its tool server on a free loopback port, and clients on other threads while the game thread pumps.
#pragma once

#include "CoreMinimal.h"
#include "Async/Async.h"
#include "Dom/JsonObject.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "Misc/Paths.h"
#include "Module/OrvaneAIModule.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/Environment.h"
#include "StandIn/GameThread.h"
#include "StandIn/LogCapture.h"
#include "StandIn/Project.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace ModuleTest
{
	using UE::StandIn::Test::ReadFileBytes;
	using UE::StandIn::Test::WriteFileBytes;

	/** The token every in-process start uses: the token is fixed for the life of a process. */
	inline const char* const TestToken = "5f0c2a9be1d47e3c8a6b0f19d2e4c7a85b3e9d1f0a2c4e6b8d0f1a3c5e7b9d2f";

	inline std::string Utf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }
	inline FString FromUtf8(const std::string& Text) { return FString(UTF8_TO_TCHAR(Text.c_str())); }

	/** Permission bits of a path, or -1 when it does not exist. */
	inline int ModeOf(const FString& Path)
	{
		struct stat Status {};
		return ::stat(Utf8(Path).c_str(), &Status) == 0 ? (int)(Status.st_mode & 07777) : -1;
	}

	/** Sets the modification time of a file to Days days before now (fractions allowed). */
	inline void SetAgeInDays(const FString& Path, double Days)
	{
		const double Then = (double)::time(nullptr) - Days * 86400.0;
		struct timeval Times[2];
		Times[0].tv_sec = Times[1].tv_sec = (time_t)Then;
		Times[0].tv_usec = Times[1].tv_usec = (suseconds_t)((Then - (double)(time_t)Then) * 1e6);
		::utimes(Utf8(Path).c_str(), Times);
	}

	inline uint16 FreeLoopbackPort() { return (uint16)UE::StandIn::Test::PickFreeLoopbackPort(); }

	/** A plain listening socket that holds a loopback port for as long as it lives. */
	class FPortHolder
	{
	public:
		explicit FPortHolder(uint16 Port)
		{
			Socket = ::socket(AF_INET, SOCK_STREAM, 0);
			sockaddr_in Address{};
			Address.sin_family = AF_INET;
			Address.sin_port = htons(Port);
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			bHeld = ::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 && ::listen(Socket, 4) == 0;
		}
		~FPortHolder() { ::close(Socket); }
		bool IsHeld() const { return bHeld; }
	private:
		int Socket = -1;
		bool bHeld = false;
	};

	/** Runs a blocking call on another thread while this (game) thread pumps; fails the test after Timeout. */
	template <typename CallType>
	auto RunWhilePumping(CallType&& Call, double TimeoutSeconds = 60.0)
	{
		auto Future = std::async(std::launch::async, std::forward<CallType>(Call));
		const bool bFinished = UE::StandIn::PumpUntil([&Future] { return Future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, TimeoutSeconds);
		EXPECT_TRUE(bFinished) << "the call did not finish in time";
		return Future.get();
	}

	struct FAnswer
	{
		int Status = 0; // 0: no answer (connection failed)
		std::string Body;
		std::string ContentType;
	};

	inline FAnswer ToAnswer(const httplib::Result& Result)
	{
		FAnswer Answer;
		if (!Result) { return Answer; }
		Answer.Status = Result->status;
		Answer.Body = Result->body;
		Answer.ContentType = Result->get_header_value("Content-Type");
		return Answer;
	}

	/** One request over a fresh loopback connection, sent from a client thread while the game thread pumps. */
	inline FAnswer Send(uint16 Port, const std::string& Method, const std::string& Target, const httplib::Headers& Headers = {}, const std::string& Body = std::string())
	{
		return RunWhilePumping([=]
		{
			httplib::Client Client("127.0.0.1", Port);
			Client.set_read_timeout(30, 0);
			Client.set_write_timeout(30, 0);
			Client.set_url_encode(false); // the target goes out exactly as the test wrote it
			if (Method == "GET") { return ToAnswer(Client.Get(Target, Headers)); }
			return ToAnswer(Client.Post(Target, Headers, Body, "application/json"));
		});
	}

	inline httplib::Headers WithToken(const std::string& Token = TestToken) { return httplib::Headers{ { "X-Orvane-Token", Token } }; }

	inline TSharedPtr<FJsonObject> ParseObject(const std::string& Text)
	{
		TSharedPtr<FJsonObject> Object;
		FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FromUtf8(Text)), Object);
		return Object;
	}

	inline FString ErrorCodeOf(const std::string& Envelope)
	{
		const TSharedPtr<FJsonObject> Object = ParseObject(Envelope);
		const TSharedPtr<FJsonObject>* Error = nullptr;
		return Object.IsValid() && Object->TryGetObjectField(TEXT("error"), Error) ? (*Error)->GetStringField(TEXT("error_code")) : FString();
	}

	/** Index of the first captured line that starts with Prefix, or INDEX_NONE. */
	inline int32 IndexOfLine(const TArray<UE::StandIn::FCapturedLogLine>& Lines, const FString& Prefix)
	{
		for (int32 Index = 0; Index < Lines.Num(); ++Index)
		{
			if (Lines[Index].Text.StartsWith(Prefix, ESearchCase::CaseSensitive)) { return Index; }
		}
		return INDEX_NONE;
	}

	/** Every prefix starts a captured line, each one after the line of the prefix before it. */
	inline ::testing::AssertionResult InOrder(const TArray<UE::StandIn::FCapturedLogLine>& Lines, const std::vector<FString>& Prefixes)
	{
		int32 Previous = INDEX_NONE;
		for (const FString& Prefix : Prefixes)
		{
			const int32 At = IndexOfLine(Lines, Prefix);
			if (At == INDEX_NONE) { return ::testing::AssertionFailure() << "missing line: " << Utf8(Prefix); }
			if (At <= Previous) { return ::testing::AssertionFailure() << "out of order: " << Utf8(Prefix); }
			Previous = At;
		}
		return ::testing::AssertionSuccess();
	}

	/** Names every variable the module reads, so the real environment of the test run never leaks in. */
	inline const TCHAR* const ModuleVariables[] = {
		TEXT("ANTHROPIC_API_KEY"), TEXT("OPENAI_API_KEY"), TEXT("MINIMAX_API_KEY"), TEXT("ORVANEAI_CODEX_PROXY_URL"),
		TEXT("ORVANEAI_CODEX_PROXY_KEY"), TEXT("ORVANEAI_PORT"), TEXT("ORVANEAI_SERVER_TOKEN"), TEXT("ORVANEAI_SESSION_RETENTION_DAYS"),
		TEXT("ORVANEAI_EVAL_MODEL"), TEXT("ORVANEAI_EVAL_THINKING"), TEXT("ORVANEAI_EVAL_THINKING_MODE"),
		TEXT("ORVANEAI_EVAL_THINKING_BUDGET_TOKENS"), TEXT("ORVANEAI_EVAL_THINKING_BUDGET"), TEXT("ORVANEAI_EVAL_EFFORT"),
		TEXT("ORVANEAI_EVAL_EFFORT_LEVEL"), TEXT("ORVANEAI_EVAL_FAST_MODE"), TEXT("ORVANEAI_FAST_MODE"),
	};

	/**
	 * A temporary HOME and project, an environment with only what the test sets, and the module object. The
	 * module is started by the test (after it has set the environment) and shut down here when it still runs.
	 */
	class FModuleFixture : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			for (const TCHAR* Name : ModuleVariables) { Environment.Unset(Name); }
			Environment.Set(TEXT("HOME"), Home.Path());
			Environment.Set(TEXT("ORVANEAI_SERVER_TOKEN"), FromUtf8(TestToken));
			Port = FreeLoopbackPort();
			Environment.Set(TEXT("ORVANEAI_PORT"), FString::FromInt(Port));
			ProjectDir = FPaths::Combine(ProjectRoot.Path(), TEXT("DemoProject"));
			WriteFileBytes(Utf8(FPaths::Combine(ProjectDir, TEXT("DemoProject.uproject"))), "{ \"FileVersion\": 3 }");
			UE::StandIn::SetProjectFile(FPaths::Combine(ProjectDir, TEXT("DemoProject.uproject")));
			Module = std::make_unique<FOrvaneAIModule>();
		}

		void TearDown() override
		{
			if (bStarted) { Module->ShutdownModule(); }
			Module.reset();
			UE::StandIn::PumpGameThreadUntilIdle();
			UE::StandIn::SetProjectFile(FString());
		}

		void Start()
		{
			Module->StartupModule();
			bStarted = true;
		}

		void Stop()
		{
			Module->ShutdownModule();
			bStarted = false;
		}

		FString ConfigDir() const { return FPaths::Combine(Home.Path(), TEXT(".orvane")); }
		FString SessionsDir() const { return FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("OrvaneAI"), TEXT("sessions")); }
		FString SettingsPath() const { return FPaths::Combine(ConfigDir(), TEXT("settings.json")); }
		void WriteSettings(const std::string& Text) const { WriteFileBytes(Utf8(SettingsPath()), Text); }
		std::string ReadSettings() const { return ReadFileBytes(Utf8(SettingsPath())); }

		FAnswer Get(const std::string& Target, const httplib::Headers& Headers = WithToken()) const { return Send(Port, "GET", Target, Headers); }
		FAnswer Post(const std::string& Target, const std::string& Body, const httplib::Headers& Headers = WithToken()) const { return Send(Port, "POST", Target, Headers, Body); }

		UE::StandIn::FScopedEnvironmentOverlay Environment;
		UE::StandIn::Test::FTempDir Home;
		UE::StandIn::Test::FTempDir ProjectRoot;
		FString ProjectDir;
		uint16 Port = 0;
		std::unique_ptr<FOrvaneAIModule> Module;
		bool bStarted = false;
	};
}
