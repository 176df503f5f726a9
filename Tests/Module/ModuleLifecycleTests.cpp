// Start-up and shut-down order, a taken port, the port override and the listening address.
#include "ModuleTestSupport.h"

#include <fstream>
#include <sstream>

using namespace ModuleTest;

namespace
{
	/** Local addresses of listening TCP sockets on Port, from the kernel's table ("0100007F" is 127.0.0.1). */
	std::vector<std::string> ListeningAddresses(uint16 Port)
	{
		std::vector<std::string> Addresses;
		std::ifstream Table("/proc/net/tcp");
		std::string Line;
		std::getline(Table, Line);
		char PortHex[8];
		std::snprintf(PortHex, sizeof(PortHex), "%04X", Port);
		while (std::getline(Table, Line))
		{
			std::istringstream Fields(Line);
			std::string Slot, Local, Remote, State;
			Fields >> Slot >> Local >> Remote >> State;
			if (State == "0A" && Local.substr(Local.find(':') + 1) == PortHex) { Addresses.push_back(Local.substr(0, Local.find(':'))); }
		}
		return Addresses;
	}
}

TEST_F(FModuleFixture, StartUpAndShutDownRunInOrderAndServeStatus)
{
	UE::StandIn::FLogCapture Log;
	Start();
	EXPECT_TRUE(InOrder(Log.GetLines(), {
		TEXT("Orvane starting up..."),
		TEXT("Session sweep: deleted=0, kept=0, rechmodded=0 (retention=30d)"),
		TEXT("No API key found (checked ANTHROPIC_API_KEY env var and encrypted keystore)"),
		TEXT("Orvane ready: model=claude-sonnet-4-6, thinking=adaptive"),
		TEXT("Settings: budget=10000, effort=medium"),
		FString::Printf(TEXT("HTTP port overridden via ORVANEAI_PORT=%d"), Port),
		FString::Printf(TEXT("Orvane HTTP server started on port %d"), Port),
	}));
	ASSERT_TRUE(Module->IsServerRunning());

	const FAnswer Status = Get("/api/v1/status");
	EXPECT_EQ(Status.Status, 200);
	EXPECT_EQ(Status.ContentType, "application/json");
	EXPECT_EQ(Status.Body, "{\n\t\"success\": true,\n\t\"data\":\n\t{\n\t\t\"status\": \"running\",\n\t\t\"version\": \"0.7.1\",\n\t\t\"port\": " + std::to_string(Port) + "\n\t}\n}");

	Log.Clear();
	Stop();
	EXPECT_TRUE(InOrder(Log.GetLines(), { TEXT("Orvane shutting down..."), TEXT("Orvane HTTP server stopped") }));
	EXPECT_FALSE(Module->IsServerRunning());
	EXPECT_FALSE(Module->GetAliveToken().Pin().IsValid());
	EXPECT_EQ(Get("/api/v1/status").Status, 0) << "the listener is closed after shut-down";
}

TEST_F(FModuleFixture, TakenPortLeavesTheEditorRunningWithoutServer)
{
	const FPortHolder Holder(Port);
	ASSERT_TRUE(Holder.IsHeld());
	UE::StandIn::FLogCapture Log;
	Start();

	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Error, FString::Printf(TEXT("Failed to start HTTP server on port %d"), Port)));
	EXPECT_FALSE(Module->IsServerRunning());
	EXPECT_TRUE(Module->GetAliveToken().Pin().IsValid());
	// The in-process path does not need the server.
	EXPECT_TRUE(Module->ExecuteHandlerDirect(&FOrvaneAIModule::HandleStatus, MakeShared<FJsonObject>()).Contains(TEXT("\"status\": \"running\"")));

	Log.Clear();
	Stop();
	EXPECT_TRUE(Log.ContainsText(TEXT("Orvane shutting down...")));
	EXPECT_FALSE(Log.ContainsText(TEXT("HTTP server stopped"))) << "stopping a server that never started does nothing";
}

TEST_F(FModuleFixture, SecondServerStartBindsNothingAndLogsNothing)
{
	Start();
	ASSERT_TRUE(Module->IsServerRunning());
	UE::StandIn::FLogCapture Log;
	Module->StartHttpServer();
	EXPECT_EQ(Log.GetLines().Num(), 0);
	EXPECT_EQ(Get("/api/v1/status").Status, 200);
}

TEST_F(FModuleFixture, ServerListensOnLoopbackOnly)
{
	Start();
	ASSERT_TRUE(Module->IsServerRunning());
	EXPECT_EQ(ListeningAddresses(Port), std::vector<std::string>{ "0100007F" });
}

TEST_F(FModuleFixture, PortOverrideTable)
{
	struct FCase { const TCHAR* Value; int32 ExpectedPort; bool bWarning; };
	const FCase Cases[] = {
		{ TEXT("70000"), 8323, true },
		{ TEXT("letters"), 8323, true },
		{ TEXT("0"), 8323, true },
		{ TEXT("-80"), 8323, true },
		{ TEXT("9000abc"), 9000, false },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.Value));
		Environment.Set(TEXT("ORVANEAI_PORT"), Case.Value);
		FOrvaneAIModule Fresh;
		UE::StandIn::FLogCapture Log;
		Fresh.StartHttpServer();
		EXPECT_EQ(Fresh.GetPort(), Case.ExpectedPort);
		if (Case.bWarning)
		{
			EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Warning, FString::Printf(TEXT("Ignoring invalid ORVANEAI_PORT='%s' — using default 8323"), Case.Value)));
		}
		else
		{
			EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Log, TEXT("HTTP port overridden via ORVANEAI_PORT=9000")));
		}
		Fresh.StopHttpServer();
	}
}

TEST_F(FModuleFixture, ShutDownAfterPartialStartTouchesNothing)
{
	// A module that never started: shut-down must not need anything start-up would have made.
	UE::StandIn::FLogCapture Log;
	Module->ShutdownModule();
	EXPECT_TRUE(Log.ContainsText(TEXT("Orvane shutting down...")));
	EXPECT_FALSE(Log.ContainsText(TEXT("HTTP server stopped")));
}
