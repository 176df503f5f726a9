// Shared pieces of the account tests: a fake vendor backend on 127.0.0.1 (cpp-httplib) and a fixture that gives
// every test a fresh HOME, a fresh project folder and the backend address in ORVANE_BACKEND_URL.
#pragma once

#include "CoreMinimal.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "HAL/FileManager.h"
#include "StandIn/Environment.h"
#include "StandIn/GameThread.h"
#include "StandIn/Project.h"
#include "StandIn/ObjectSystem.h"
#include "TestSupport.h"

#include <httplib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace OrvaneAccountTest
{
	inline FString Str(const std::string& Text) { return FString(UTF8_TO_TCHAR(Text.c_str())); }
	inline std::string Utf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }

	struct FReceived
	{
		std::string Method;
		std::string Path;
		/** Header names in the order they arrived, and their values. */
		std::vector<std::pair<std::string, std::string>> Headers;
		std::string Body;

		std::string Header(const std::string& Name) const
		{
			for (const auto& [Key, Value] : Headers)
			{
				if (strcasecmp(Key.c_str(), Name.c_str()) == 0) { return Value; }
			}
			return std::string();
		}
		bool HasHeader(const std::string& Name) const
		{
			for (const auto& Entry : Headers) { if (strcasecmp(Entry.first.c_str(), Name.c_str()) == 0) { return true; } }
			return false;
		}
	};

	struct FCannedReply
	{
		int Status = 200;
		std::string Body;
	};

	/** Answers each path with the reply set for it (404 when none) and records every request. */
	class FFakeBackend
	{
	public:
		FFakeBackend()
		{
			auto Handler = [this](const httplib::Request& Request, httplib::Response& Response) { Handle(Request, Response); };
			Server.Get(".*", Handler);
			Server.Post(".*", Handler);
			// One request per connection: a kept-alive client connection would hold the server's stop for seconds.
			Server.set_keep_alive_max_count(1);
			Port = Server.bind_to_any_port("127.0.0.1");
			Thread = std::thread([this]() { Server.listen_after_bind(); });
			while (!Server.is_running()) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
		}
		~FFakeBackend()
		{
			Server.stop();
			Thread.join();
		}

		void Reply(const std::string& Path, int Status, const std::string& Body = std::string())
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Replies[Path] = FCannedReply{ Status, Body };
		}
		std::vector<FReceived> Received() const
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return Requests;
		}
		std::vector<FReceived> ReceivedOn(const std::string& Path) const
		{
			std::vector<FReceived> Matching;
			for (const FReceived& Request : Received()) { if (Request.Path == Path) { Matching.push_back(Request); } }
			return Matching;
		}
		void Clear()
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Requests.clear();
		}
		FString BaseUrl() const { return Str("http://127.0.0.1:" + std::to_string(Port)); }
		int Port = 0;

	private:
		void Handle(const httplib::Request& Request, httplib::Response& Response)
		{
			FReceived Received{ Request.method, Request.path, {}, Request.body };
			for (const auto& Header : Request.headers) { Received.Headers.push_back(Header); }
			FCannedReply Canned{ 404, std::string() };
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				Requests.push_back(std::move(Received));
				const auto Found = Replies.find(Request.path);
				if (Found != Replies.end()) { Canned = Found->second; }
			}
			Response.status = Canned.Status;
			if (!Canned.Body.empty()) { Response.set_content(Canned.Body, "application/json"); }
		}

		httplib::Server Server;
		std::thread Thread;
		mutable std::mutex Mutex;
		std::map<std::string, FCannedReply> Replies;
		std::vector<FReceived> Requests;
	};

	/** A fresh HOME and project per test; the backend is the fake one unless a test says otherwise. */
	class FAccountTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			UE::StandIn::InitializeObjectSystem();
			Env.Set(TEXT("HOME"), Home.Path());
			Env.Set(TEXT("ORVANE_BACKEND_URL"), Backend.BaseUrl());
			Env.Unset(TEXT("ORVANE_VERCEL_BYPASS"));
			Env.Unset(TEXT("ORVANE_TELEMETRY_DISABLE"));
			FFileHelper::SaveStringToFile(TEXT("{}"), *(Project.Path() / TEXT("Test.uproject")));
			UE::StandIn::SetProjectFile(Project.Path() / TEXT("Test.uproject"));
		}
		void TearDown() override
		{
			UE::StandIn::PumpGameThreadUntilIdle();
			UE::StandIn::SetProjectFile(FString());
		}

		FString ConfigDir() const { return Home.Path() / TEXT(".orvane"); }
		static void PumpUntil(TFunctionRef<bool()> Predicate) { ASSERT_TRUE(UE::StandIn::PumpUntil(Predicate, 60.0)); }

		UE::StandIn::Test::FTempDir Home;
		UE::StandIn::Test::FTempDir Project;
		UE::StandIn::FScopedEnvironmentOverlay Env;
		FFakeBackend Backend;
	};
}
