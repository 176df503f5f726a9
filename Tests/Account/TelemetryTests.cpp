// Telemetry: category rule, sanitising, the local log, uploads under their switches to the fake backend, the
// log forwarder and the crash scan.
#include "AccountTestSupport.h"

#include "Account/OrvaneAIAuth.h"
#include "Account/OrvaneAITelemetry.h"

#include "Dom/JsonObject.h"
#include "HAL/PlatformProcess.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <filesystem>
#include <functional>

using namespace OrvaneAccountTest;
using OrvaneAITelemetryInternal::ECategory;

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAIAgentTestProbe, Log, All);
DEFINE_LOG_CATEGORY(LogOrvaneAIAgentTestProbe);
DECLARE_LOG_CATEGORY_EXTERN(logorvaneaiLowerProbe, Log, All);
DEFINE_LOG_CATEGORY(logorvaneaiLowerProbe);

namespace
{
	/** The local log's records: pretty-printed objects, each followed by one line feed. */
	TArray<TSharedPtr<FJsonObject>> ReadLocalLog()
	{
		FString Text;
		TArray<TSharedPtr<FJsonObject>> Records;
		if (!FFileHelper::LoadFileToString(Text, *OrvaneAITelemetry::GetLocalLogPath())) { return Records; }
		TArray<FString> Pieces;
		Text.ParseIntoArray(Pieces, TEXT("\n}\n"), true);
		for (const FString& Piece : Pieces)
		{
			TSharedPtr<FJsonObject> Object;
			if (FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Piece + TEXT("\n}")), Object) && Object.IsValid()) { Records.Add(Object); }
		}
		return Records;
	}

	TArray<TSharedPtr<FJsonObject>> RecordsFor(const TCHAR* Endpoint)
	{
		TArray<TSharedPtr<FJsonObject>> Matching;
		for (const TSharedPtr<FJsonObject>& Record : ReadLocalLog())
		{
			if (Record->GetStringField(TEXT("endpoint")) == Endpoint) { Matching.Add(Record); }
		}
		return Matching;
	}

	OrvaneAITelemetry::FRunStartPayload RunStart(const TCHAR* RunId)
	{
		OrvaneAITelemetry::FRunStartPayload Payload;
		Payload.ClientRunId = RunId;
		return Payload;
	}

	class FTelemetryTest : public FAccountTest
	{
	protected:
		void SetUp() override
		{
			FAccountTest::SetUp();
			Backend.Reply("/api/v1/telemetry/events", 200, "{}");
			Backend.Reply("/api/v1/telemetry/runs/start", 200, "{}");
			Backend.Reply("/api/v1/telemetry/crashes", 200, "{}");
			OrvaneAITelemetry::UpdatePrefs(true, true, true, true);
			// Most tests are about a user who consented; the consent gate has its own test.
			OrvaneAITelemetryInternal::ResetConsentForTest();
			OrvaneAITelemetry::UpdateConsent(true);
		}
		void TearDown() override
		{
			OrvaneAITelemetry::Shutdown();
			OrvaneAITelemetry::UpdatePrefs(true, true, true, true);
			FAccountTest::TearDown();
		}
		void SignIn() { ASSERT_TRUE(OrvaneAIAuth::SaveSession(FOrvaneAIAuthSession{ TEXT("tel-token"), TEXT("m"), TEXT("u"), TEXT(""), TEXT("") })); }
		/** Lets the crash scan and queued uploads finish. */
		void Settle()
		{
			UE::StandIn::WaitForGameThreadTask(0.2);
			UE::StandIn::PumpGameThreadUntilIdle();
			FPlatformProcess::Sleep(0.2f);
			UE::StandIn::PumpGameThreadUntilIdle();
		}
		size_t EventsUploaded(const char* Type) const
		{
			size_t Count = 0;
			for (const FReceived& Request : Backend.ReceivedOn("/api/v1/telemetry/events"))
			{
				Count += Request.Body.find(std::string("\"type\": \"") + Type + "\"") != std::string::npos ? 1 : 0;
			}
			return Count;
		}
	};
}

TEST(TelemetryRules, CategoryForEventType)
{
	using OrvaneAITelemetryInternal::CategoryForEventType;
	EXPECT_EQ(CategoryForEventType(TEXT("tool_call")), ECategory::ToolCalls);
	EXPECT_EQ(CategoryForEventType(TEXT("TOOL_CALL")), ECategory::ToolCalls);
	for (const TCHAR* Type : { TEXT("log_warning"), TEXT("log_error"), TEXT("api_error"), TEXT("t3d_inject_error"), TEXT("compile_error") })
	{
		EXPECT_EQ(CategoryForEventType(Type), ECategory::Errors) << Utf8(Type);
	}
	for (const TCHAR* Type : { TEXT("plugin_loaded"), TEXT("plugin_unloaded"), TEXT("future_event_type_xyz"), TEXT("") })
	{
		EXPECT_EQ(CategoryForEventType(Type), ECategory::Always) << Utf8(Type);
	}
}

TEST(TelemetryRules, SanitizeReplacesRootsAndUserSegments)
{
	const FString Project = TEXT("/Users/alice/projects/MyProject/");
	const FString Home = TEXT("/Users/alice");
	auto Clean = [&](const TCHAR* Text) { return OrvaneAITelemetryInternal::SanitizeForTelemetryWithRoots(Text, Project, Home); };

	EXPECT_EQ(Clean(TEXT("")), TEXT(""));
	EXPECT_EQ(Clean(TEXT("compile failed: pin 'execute' not found on node K2Node_0")), TEXT("compile failed: pin 'execute' not found on node K2Node_0"));
	EXPECT_EQ(Clean(TEXT("Failed to read /Users/alice/projects/MyProject/Saved/Logs/foo.log")), TEXT("Failed to read <ProjectDir>/Saved/Logs/foo.log"));
	EXPECT_EQ(Clean(TEXT("Cannot open /Users/alice/Downloads/sample.uasset")), TEXT("Cannot open <Home>//Downloads/sample.uasset"));
	EXPECT_EQ(Clean(TEXT("Failed to load session file: ../../../../../../bob/projects/Foo/Saved/OrvaneAI/sessions/abc.jsonl")),
		TEXT("Failed to load session file: <Home>/projects/Foo/Saved/OrvaneAI/sessions/abc.jsonl"));
	EXPECT_EQ(Clean(TEXT("Cannot read /Users/bob/secret/file.txt")), TEXT("Cannot read <Home>/secret/file.txt"));
	EXPECT_EQ(Clean(TEXT("stat failed on /home/dev/code/MyProject/Saved/foo")), TEXT("stat failed on <Home>/code/MyProject/Saved/foo"));
	EXPECT_EQ(Clean(TEXT("Win path: C:\\Users\\carol\\Projects\\Foo\\Saved\\log.txt")), TEXT("Win path: <Home>\\Projects\\Foo\\Saved\\log.txt"));
	const FString Forward = Clean(TEXT("Path C:/Users/carol/AppData/Local/foo"));
	EXPECT_FALSE(Forward.Contains(TEXT("carol")));
	EXPECT_TRUE(Forward.EndsWith(TEXT("<Home>/AppData/Local/foo")));
	EXPECT_EQ(Clean(TEXT("copy /Users/bob/a.txt -> /Users/bob/b.txt failed")), TEXT("copy <Home>/a.txt -> <Home>/b.txt failed"));
	EXPECT_EQ(OrvaneAITelemetryInternal::SanitizeForTelemetryWithRoots(TEXT("read /Users/eve/foo"), TEXT(""), TEXT("")), TEXT("read <Home>/foo"));
	EXPECT_EQ(Clean(TEXT("{\"path\":\"/Users/dave/foo.txt\"}")), TEXT("{\"path\":\"<Home>/foo.txt\"}"));
	EXPECT_EQ(Clean(TEXT("/Users/bob/a and /Users/bobby/b")), TEXT("<Home>/a and <Home>by/b"));
	const FString Session = Clean(TEXT("../../../../../../alice/projects/OrvaneAI/test/ue57/Saved/OrvaneAI/sessions/f50cc896-4b40-6425-3e11-a1b13aae990e.jsonl"));
	EXPECT_FALSE(Session.Contains(TEXT("alice")));
	EXPECT_FALSE(Session.Contains(TEXT("../")));
	EXPECT_TRUE(Session.EndsWith(TEXT("sessions/f50cc896-4b40-6425-3e11-a1b13aae990e.jsonl")));
}

TEST(TelemetryRules, ConsentState)
{
	OrvaneAITelemetry::UpdateConsent(true);
	EXPECT_TRUE(OrvaneAITelemetry::IsConsentKnown());
	EXPECT_TRUE(OrvaneAITelemetry::HasConsented());
	OrvaneAITelemetry::UpdateConsent(false);
	EXPECT_TRUE(OrvaneAITelemetry::IsConsentKnown());
	EXPECT_FALSE(OrvaneAITelemetry::HasConsented());
}

TEST_F(FTelemetryTest, ReportsAreDroppedWhileNotInitialized)
{
	OrvaneAITelemetry::ReportEvent(TEXT("anything"), nullptr);
	EXPECT_TRUE(ReadLocalLog().IsEmpty());
}

TEST_F(FTelemetryTest, SignedInLoadIsLoggedAndUploadedWithTheEnvelope)
{
	SignIn();
	OrvaneAITelemetry::Initialize();
	PumpUntil([&]() { return EventsUploaded("plugin_loaded") == 1; });

	const FReceived Upload = Backend.ReceivedOn("/api/v1/telemetry/events").front();
	EXPECT_EQ(Upload.Header("Authorization"), "Bearer tel-token");
	EXPECT_EQ(Upload.Header("Content-Type"), "application/json");
	TSharedPtr<FJsonObject> Envelope;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Str(Upload.Body)), Envelope));
	EXPECT_EQ(Envelope->GetStringField(TEXT("machine_id")), OrvaneAIAuth::GetMachineId());
	EXPECT_EQ(Envelope->GetStringField(TEXT("os")), TEXT("mac"));
	EXPECT_TRUE(Envelope->GetStringField(TEXT("ue_version")).StartsWith(TEXT("5.8.0")));
	EXPECT_EQ(Envelope->GetObjectField(TEXT("data"))->GetObjectField(TEXT("payload"))->GetStringField(TEXT("hostname")), FPlatformProcess::ComputerName());

	const TArray<TSharedPtr<FJsonObject>> Local = RecordsFor(TEXT("/api/v1/telemetry/events"));
	ASSERT_EQ(Local.Num(), 1);
	EXPECT_EQ(Local[0]->GetStringField(TEXT("machine_id")), OrvaneAIAuth::GetMachineId());
	EXPECT_FALSE(Local[0]->GetStringField(TEXT("ts")).IsEmpty());

	OrvaneAITelemetry::Shutdown();
	PumpUntil([&]() { return EventsUploaded("plugin_unloaded") == 1; });
}

TEST_F(FTelemetryTest, UploadRules)
{
	// Without a session everything stays local.
	OrvaneAITelemetry::Initialize();
	OrvaneAITelemetry::ReportRunStarted(RunStart(TEXT("run-1")));
	Settle();
	EXPECT_TRUE(Backend.Received().empty());
	EXPECT_EQ(RecordsFor(TEXT("/api/v1/telemetry/runs/start")).Num(), 1);
	OrvaneAITelemetry::Shutdown();

	// The runs switch keeps run reports local while other categories still go out.
	SignIn();
	OrvaneAITelemetry::UpdatePrefs(false, true, true, true);
	OrvaneAITelemetry::Initialize();
	OrvaneAITelemetry::ReportRunStarted(RunStart(TEXT("run-2")));
	PumpUntil([&]() { return EventsUploaded("plugin_loaded") == 1; });
	Settle();
	EXPECT_TRUE(Backend.ReceivedOn("/api/v1/telemetry/runs/start").empty());
	EXPECT_EQ(RecordsFor(TEXT("/api/v1/telemetry/runs/start")).Num(), 2);
	OrvaneAITelemetry::Shutdown();

	// The environment switch: exact "1" or "true" in any case.
	struct FCase { const TCHAR* Value; bool bUploads; };
	for (const FCase& Case : { FCase{ TEXT("1"), false }, FCase{ TEXT("TRUE"), false }, FCase{ TEXT("yes"), true }, FCase{ TEXT(" 1"), true } })
	{
		Env.Set(TEXT("ORVANE_TELEMETRY_DISABLE"), Case.Value);
		const size_t Before = EventsUploaded("plugin_loaded");
		OrvaneAITelemetry::Initialize();
		EXPECT_EQ(OrvaneAITelemetry::IsEnabled(), Case.bUploads) << Utf8(Case.Value);
		Settle();
		EXPECT_EQ(EventsUploaded("plugin_loaded") - Before, Case.bUploads ? 1u : 0u) << Utf8(Case.Value);
		OrvaneAITelemetry::Shutdown();
	}
}

TEST_F(FTelemetryTest, RunAndToolReportBodies)
{
	OrvaneAITelemetry::Initialize();
	OrvaneAITelemetry::FRunStartPayload Start;
	Start.ClientRunId = TEXT("r1");
	Start.InitialPrompt = FString::ChrN(4001, TEXT('p'));
	Start.ProjectName = TEXT("abc");
	OrvaneAITelemetry::ReportRunStarted(Start);
	Start.ProjectName.Empty();
	OrvaneAITelemetry::ReportRunStarted(Start);

	OrvaneAITelemetry::FRunMessagePayload Message;
	Message.ClientRunId = TEXT("r1");
	Message.Idx = 3;
	OrvaneAITelemetry::ReportRunMessage(Message);

	OrvaneAITelemetry::FRunEndPayload End;
	End.ErrorMessage = FString::ChrN(5000, TEXT('e'));
	OrvaneAITelemetry::ReportRunEnded(End);
	End.ErrorMessage.Empty();
	OrvaneAITelemetry::ReportRunEnded(End);
	OrvaneAITelemetry::ReportToolCall(TEXT("r1"), TEXT("read_blueprint"), false, 12, 5, FString::ChrN(2500, TEXT('x')));

	const TArray<TSharedPtr<FJsonObject>> Starts = RecordsFor(TEXT("/api/v1/telemetry/runs/start"));
	ASSERT_EQ(Starts.Num(), 2);
	const TSharedPtr<FJsonObject> First = Starts[0]->GetObjectField(TEXT("body"));
	EXPECT_EQ(First->GetStringField(TEXT("initial_prompt")).Len(), 4000);
	EXPECT_EQ(First->GetStringField(TEXT("project_name")), TEXT("proj_a9993e364706816aba3e25717850c26c9cd0d89d"));
	EXPECT_EQ(Starts[1]->GetObjectField(TEXT("body"))->GetStringField(TEXT("project_name")), TEXT(""));

	const TSharedPtr<FJsonObject> MessageBody = RecordsFor(TEXT("/api/v1/telemetry/runs/message"))[0]->GetObjectField(TEXT("body"));
	EXPECT_FALSE(MessageBody->HasField(TEXT("content")));
	EXPECT_FALSE(MessageBody->HasField(TEXT("model")));
	EXPECT_EQ(MessageBody->GetIntegerField(TEXT("idx")), 3);

	const TArray<TSharedPtr<FJsonObject>> Ends = RecordsFor(TEXT("/api/v1/telemetry/runs/end"));
	ASSERT_EQ(Ends.Num(), 2);
	EXPECT_EQ(Ends[0]->GetObjectField(TEXT("body"))->GetStringField(TEXT("error_message")).Len(), 2000);
	EXPECT_FALSE(Ends[1]->GetObjectField(TEXT("body"))->HasField(TEXT("error_message")));

	const TSharedPtr<FJsonObject> Tool = RecordsFor(TEXT("/api/v1/telemetry/events")).Last()->GetObjectField(TEXT("body"));
	EXPECT_EQ(Tool->GetStringField(TEXT("type")), TEXT("tool_call"));
	EXPECT_EQ(Tool->GetObjectField(TEXT("payload"))->GetStringField(TEXT("error")).Len(), 2000);
	EXPECT_FALSE(Tool->GetObjectField(TEXT("payload"))->GetBoolField(TEXT("success")));
}

TEST_F(FTelemetryTest, LogForwarderTakesThePluginsWarningsAndErrorsOnly)
{
	OrvaneAITelemetry::Initialize();
	UE_LOG(LogOrvaneAIAgentTestProbe, Warning, TEXT("probe warning %s"), *FString::ChrN(3000, TEXT('w')));
	UE_LOG(logorvaneaiLowerProbe, Error, TEXT("probe error"));
	UE_LOG(LogOrvaneAIAgentTestProbe, Display, TEXT("probe display"));
	UE_LOG(LogTemp, Warning, TEXT("engine warning"));
	GLog->Flush();

	TArray<TSharedPtr<FJsonObject>> Payloads;
	for (const TSharedPtr<FJsonObject>& Record : RecordsFor(TEXT("/api/v1/telemetry/events")))
	{
		const TSharedPtr<FJsonObject> Body = Record->GetObjectField(TEXT("body"));
		if (Body->GetStringField(TEXT("type")).StartsWith(TEXT("log_"))) { Payloads.Add(Body); }
	}
	ASSERT_EQ(Payloads.Num(), 2);
	EXPECT_EQ(Payloads[0]->GetStringField(TEXT("type")), TEXT("log_warning"));
	EXPECT_EQ(Payloads[0]->GetObjectField(TEXT("payload"))->GetStringField(TEXT("level")), TEXT("warning"));
	EXPECT_EQ(Payloads[0]->GetObjectField(TEXT("payload"))->GetStringField(TEXT("category")), TEXT("LogOrvaneAIAgentTestProbe"));
	EXPECT_EQ(Payloads[0]->GetObjectField(TEXT("payload"))->GetStringField(TEXT("message")).Len(), 2000);
	EXPECT_EQ(Payloads[1]->GetStringField(TEXT("type")), TEXT("log_error"));
}

TEST_F(FTelemetryTest, CrashScanReportsNewFoldersOnce)
{
	OrvaneAITelemetry::Initialize();
	Settle(); // the start-up scan finds no Crashes folder yet
	const FString Crashes = FPaths::ProjectSavedDir() / TEXT("Crashes");
	FFileHelper::SaveStringToFile(FString::ChrN(70000, TEXT('c')), *(Crashes / TEXT("CrashA") / TEXT("CrashContext.runtime-xml")));
	FFileHelper::SaveStringToFile(TEXT(""), *(Crashes / TEXT("CrashA") / TEXT("OrvaneAI.log")));
	FFileHelper::SaveStringToFile(FString::ChrN(40000, TEXT('l')), *(Crashes / TEXT("CrashA") / TEXT("UnrealEditor.log")));
	IFileManager::Get().MakeDirectory(*(Crashes / TEXT("CrashB")), true);
	FFileHelper::SaveStringToFile(TEXT("stray"), *(Crashes / TEXT("loose.txt")));

	OrvaneAITelemetryInternal::ScanCrashFolders();
	TArray<TSharedPtr<FJsonObject>> Records = RecordsFor(TEXT("/api/v1/telemetry/crashes"));
	ASSERT_EQ(Records.Num(), 2);
	Records.Sort([](const TSharedPtr<FJsonObject>& A, const TSharedPtr<FJsonObject>& B)
		{ return A->GetObjectField(TEXT("body"))->GetStringField(TEXT("folder")) < B->GetObjectField(TEXT("body"))->GetStringField(TEXT("folder")); });
	const TSharedPtr<FJsonObject> A = Records[0]->GetObjectField(TEXT("body"));
	EXPECT_EQ(A->GetStringField(TEXT("folder")), TEXT("CrashA"));
	EXPECT_EQ(A->GetStringField(TEXT("crash_context")).Len(), 65536);
	EXPECT_EQ(A->GetStringField(TEXT("log_tail")).Len(), 32768);
	EXPECT_FALSE(Records[1]->GetObjectField(TEXT("body"))->HasField(TEXT("log_tail")));
	EXPECT_FALSE(Records[1]->GetObjectField(TEXT("body"))->HasField(TEXT("crash_context")));

	FString Marker;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Marker, *OrvaneAITelemetryInternal::CrashSeenMarkerPath()));
	OrvaneAITelemetryInternal::ScanCrashFolders();
	EXPECT_EQ(RecordsFor(TEXT("/api/v1/telemetry/crashes")).Num(), 2);
	FString MarkerAgain;
	FFileHelper::LoadFileToString(MarkerAgain, *OrvaneAITelemetryInternal::CrashSeenMarkerPath());
	EXPECT_EQ(Marker, MarkerAgain);

	FFileHelper::SaveStringToFile(TEXT("not a time"), *OrvaneAITelemetryInternal::CrashSeenMarkerPath());
	OrvaneAITelemetryInternal::ScanCrashFolders();
	EXPECT_EQ(RecordsFor(TEXT("/api/v1/telemetry/crashes")).Num(), 4);
}

TEST_F(FTelemetryTest, LinksPlantedInSavedAreNeitherReadNorWrittenThrough)
{
	namespace fs = std::filesystem;
	OrvaneAITelemetry::Initialize();
	Settle();
	const std::string Saved = Utf8(FPaths::ConvertRelativePathToFull(FPaths::ProjectSavedDir()));
	const std::string Outside = Utf8(Home.Path() / TEXT("outside"));
	const std::string Secret = "-----BEGIN PRIVATE KEY----- telemetry-secret";
	const std::string Marker = Utf8(OrvaneAITelemetryInternal::CrashSeenMarkerPath());
	struct FRow
	{
		const char* Name;
		std::function<void()> Plant;
		/** The crash records the local log shows (none when it cannot be written). */
		const char* ReportedFolder;
	};
	const FRow Rows[] = {
		{ "a crash folder linked out", [&] { fs::create_directory_symlink(Outside + "/crash", Saved + "/Crashes/Linked"); }, "" },
		{ "the Crashes folder linked out", [&] { fs::remove_all(Saved + "/Crashes"); fs::create_directory_symlink(Outside, Saved + "/Crashes"); }, "" },
		{ "crash files linked out of a real folder", [&]
			{
				fs::create_directories(Saved + "/Crashes/Real");
				fs::create_symlink(Outside + "/crash/CrashContext.runtime-xml", Saved + "/Crashes/Real/CrashContext.runtime-xml");
				fs::create_symlink(Outside + "/crash/OrvaneAI.log", Saved + "/Crashes/Real/OrvaneAI.log");
			}, "Real" },
		{ "the Logs folder linked out (marker and local log)", [&]
			{
				UE::StandIn::Test::WriteFileBytes(Saved + "/Crashes/Real/OrvaneAI.log", "a real crash");
				fs::remove_all(Saved + "/Logs");
				fs::create_directory_symlink(Outside, Saved + "/Logs");
			}, "" },
		{ "the marker and the local log linked out", [&]
			{
				UE::StandIn::Test::WriteFileBytes(Saved + "/Crashes/Real/OrvaneAI.log", "a real crash");
				fs::create_directories(Saved + "/Logs");
				fs::create_symlink(Outside + "/marker.txt", Marker);
				fs::create_symlink(Outside + "/OrvaneAI-telemetry.jsonl", Utf8(OrvaneAITelemetry::GetLocalLogPath()));
			}, "" },
	};
	for (const FRow& Row : Rows)
	{
		for (const std::string& Folder : { Saved + "/Crashes", Saved + "/Logs", Outside }) { fs::remove_all(Folder); }
		UE::StandIn::Test::WriteFileBytes(Outside + "/crash/CrashContext.runtime-xml", "<ctx>" + Secret + "</ctx>");
		UE::StandIn::Test::WriteFileBytes(Outside + "/crash/OrvaneAI.log", Secret);
		UE::StandIn::Test::WriteFileBytes(Outside + "/marker.txt", "2001-01-01T00:00:00.000Z");
		UE::StandIn::Test::WriteFileBytes(Outside + "/OrvaneAI-telemetry.jsonl", "outside log\n");
		fs::create_directories(Saved + "/Crashes");
		fs::create_directories(Saved + "/Logs");
		Row.Plant();

		OrvaneAITelemetryInternal::ScanCrashFolders();
		OrvaneAITelemetry::ReportEvent(TEXT("probe"), MakeShared<FJsonObject>());
		TArray<FString> Folders;
		for (const TSharedPtr<FJsonObject>& Record : RecordsFor(TEXT("/api/v1/telemetry/crashes"))) { Folders.Add(Record->GetObjectField(TEXT("body"))->GetStringField(TEXT("folder"))); }
		EXPECT_EQ(FString::Join(Folders, TEXT(",")), Str(Row.ReportedFolder)) << Row.Name;
		const std::string Local = UE::StandIn::Test::ReadFileBytes(Utf8(OrvaneAITelemetry::GetLocalLogPath()));
		EXPECT_EQ(Local.find("telemetry-secret"), std::string::npos) << Row.Name;
		EXPECT_EQ(UE::StandIn::Test::ReadFileBytes(Outside + "/marker.txt"), "2001-01-01T00:00:00.000Z") << Row.Name << ": the marker was written through a link";
		EXPECT_EQ(UE::StandIn::Test::ReadFileBytes(Outside + "/OrvaneAI-telemetry.jsonl"), "outside log\n") << Row.Name << ": the local log was appended through a link";
		EXPECT_EQ(UE::StandIn::Test::ReadFileBytes(Outside + "/crash/OrvaneAI.log"), Secret) << Row.Name;
	}
}

TEST_F(FTelemetryTest, NothingLeavesBeforeTheAccountAnswersAndARefusedConsentHolds)
{
	struct FRow
	{
		const char* Name;
		/** The account answer; empty: none arrives. */
		const char* Answer;
		bool bHeldRecordsGoOut;
	};
	const FRow Rows[] = {
		{ "no answer yet", "", false },
		{ "consented", R"({"user":{"id":"u"},"telemetry":{"consented_at":"2026-01-01T00:00:00Z"}})", true },
		{ "consent refused", R"({"user":{"id":"u"},"telemetry":{"consented_at":""}})", false },
		{ "consented, crashes switched off", R"({"user":{"id":"u"},"telemetry":{"consented_at":"x","crashes":false}})", true },
	};
	SignIn();
	for (const FRow& Row : Rows)
	{
		OrvaneAITelemetryInternal::ResetConsentForTest();
		const size_t Before = Backend.Received().size();
		const FString Crashes = FPaths::ProjectSavedDir() / TEXT("Crashes");
		IFileManager::Get().DeleteDirectory(*Crashes, false, true);
		FFileHelper::SaveStringToFile(TEXT("boom"), *(Crashes / (TEXT("Crash-") + Str(Row.Name).Replace(TEXT(" "), TEXT(""))) / TEXT("OrvaneAI.log")));
		IFileManager::Get().Delete(*OrvaneAITelemetryInternal::CrashSeenMarkerPath());

		OrvaneAITelemetry::Initialize();
		OrvaneAITelemetryInternal::ScanCrashFolders();
		Settle();
		EXPECT_EQ(Backend.Received().size(), Before) << Row.Name << ": sent before the account answered";

		if (*Row.Answer)
		{
			Backend.Reply("/auth/plugin/me", 200, Row.Answer);
			bool bDone = false;
			OrvaneAIAuth::ValidateSession([&](OrvaneAIAuth::EValidateResult, const FOrvaneAIAuthSession&) { bDone = true; });
			PumpUntil([&]() { return bDone; });
		}
		Settle();
		const bool bCrashesOn = std::string(Row.Answer).find("\"crashes\":false") == std::string::npos;
		EXPECT_EQ(EventsUploaded("plugin_loaded") > 0, Row.bHeldRecordsGoOut) << Row.Name;
		EXPECT_EQ(!Backend.ReceivedOn("/api/v1/telemetry/crashes").empty(), Row.bHeldRecordsGoOut && bCrashesOn) << Row.Name;
		// Later records follow the same answer.
		const size_t Settled = Backend.Received().size();
		OrvaneAITelemetry::ReportEvent(TEXT("later"), nullptr);
		Settle();
		EXPECT_EQ(Backend.Received().size() > Settled, Row.bHeldRecordsGoOut) << Row.Name;
		EXPECT_FALSE(RecordsFor(TEXT("/api/v1/telemetry/crashes")).IsEmpty()) << Row.Name << ": the local log keeps everything";
		OrvaneAITelemetry::Shutdown();
		Settle();
		Backend.Clear();
	}
}

TEST_F(FTelemetryTest, CrashRecordsAreSanitisedAndOnlyTheLogTailIsRead)
{
	const FString Home = FPlatformProcess::UserHomeDir();
	struct FRow
	{
		const char* Name;
		FString Text;
		std::string Leak;
	};
	const FRow Rows[] = {
		{ "posix home", TEXT("open /home/carol/Secret/file.uasset failed"), "carol" },
		{ "windows home", TEXT("at C:\\Users\\dave\\Project\\x.cpp"), "dave" },
		{ "mac home", TEXT("in /Users/erin/Library"), "erin" },
		{ "this user's home", Home + TEXT("private/notes.txt"), Utf8(Home) },
	};
	OrvaneAITelemetry::Initialize();
	Settle();
	const FString Crashes = FPaths::ProjectSavedDir() / TEXT("Crashes");
	int32 Index = 0;
	for (const FRow& Row : Rows)
	{
		const FString Folder = Crashes / FString::Printf(TEXT("Crash%d"), Index++);
		FFileHelper::SaveStringToFile(TEXT("<ctx>") + Row.Text + TEXT("</ctx>"), *(Folder / TEXT("CrashContext.runtime-xml")));
		// A log far larger than the kept tail: only its end matters.
		FFileHelper::SaveStringToFile(FString::ChrN(200000, TEXT('x')) + TEXT("\n") + Row.Text, *(Folder / TEXT("OrvaneAI.log")));
	}
	OrvaneAITelemetryInternal::ScanCrashFolders();
	const TArray<TSharedPtr<FJsonObject>> Records = RecordsFor(TEXT("/api/v1/telemetry/crashes"));
	ASSERT_EQ(Records.Num(), (int32)UE_ARRAY_COUNT(Rows));
	for (const TSharedPtr<FJsonObject>& Record : Records)
	{
		const TSharedPtr<FJsonObject> Body = Record->GetObjectField(TEXT("body"));
		const int32 Row = FCString::Atoi(*Body->GetStringField(TEXT("folder")).RightChop(5));
		const std::string Context = Utf8(Body->GetStringField(TEXT("crash_context")));
		const std::string Tail = Utf8(Body->GetStringField(TEXT("log_tail")));
		EXPECT_EQ(Context.find(Rows[Row].Leak), std::string::npos) << Rows[Row].Name << ": " << Context;
		EXPECT_EQ(Tail.find(Rows[Row].Leak), std::string::npos) << Rows[Row].Name << ": " << Tail.substr(Tail.size() - 80);
		EXPECT_NE(Tail.find("<Home>"), std::string::npos) << Rows[Row].Name;
		EXPECT_LE(Body->GetStringField(TEXT("log_tail")).Len(), 32768) << Rows[Row].Name;
		EXPECT_GT(Body->GetStringField(TEXT("log_tail")).Len(), 32000) << Rows[Row].Name;
	}
}
