// read_logs: the session log file filtered by level, category and expression, the tail window and the 4 MiB scan.
#include "AssetLogToolsTestSupport.h"

#include "GenericPlatform/GenericPlatformOutputDevices.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"

using namespace AssetLogToolsTest;

namespace
{
	// Fixture for the read_logs tests. WriteLog puts exact bytes where the session log is
	// expected, and Lines turns the answer's JSON array into strings that can be compared as a
	// whole.
	class FReadLogsTest : public FToolTest
	{
	protected:
		// Takes raw bytes so that a test controls line endings and size exactly. It also sets
		// LogPath in the absolute form that the answer's log_path field must have.
		void WriteLog(const std::string& Bytes)
		{
			LogPath = FPaths::ConvertRelativePathToFull(FGenericPlatformOutputDevices::GetAbsoluteLogFilename());
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(LogPath), true);
			UE::StandIn::Test::WriteFileBytes(Utf8(LogPath), Bytes);
		}

		// A failed answer may carry no data. It then gives an empty list, so a comparison fails
		// without a null dereference.
		static TArray<FString> Lines(const FToolAnswer& Answer)
		{
			TArray<FString> Out;
			if (!Answer.Data) { return Out; }
			for (const TSharedPtr<FJsonValue>& Value : Answer.Data->GetArrayField(TEXT("lines"))) { Out.Add(Value->AsString()); }
			return Out;
		}

		// Empty until WriteLog has run.
		FString LogPath;
	};

	// Holds one blank line, one line ending in \r\n and one level in lower case. The expected
	// results below have no blank entry and no trailing \r.
	const char* const SampleLog =
		"LogInit: Display: starting\n"
		"LogOrvaneAI: Warning: slow tool\n"
		"\n"
		"LogOrvaneAIAgent: Error: run failed\r\n"
		"LogTemp: warning: lower case counts\n"
		"LogBlueprint: Display: compiled BP_Door\n";
}

TEST_F(FReadLogsTest, LevelFilterIsCaseInsensitiveAndReportedLowerCased)
{
	WriteLog(SampleLog);
	// The level is a threshold: "warning", which is also the default, lets errors through as well.
	// The category ignores case and also matches longer names, so logorvaneai finds
	// LogOrvaneAIAgent. The pattern does respect case, which is why bp_door finds nothing. Its
	// four backslashes become two in the JSON text and one in the expression, giving \w.
	const struct { const TCHAR* Body; const TCHAR* Level; TArray<FString> Expected; } Cases[] = {
		{ TEXT("{}"), TEXT("warning"), { TEXT("LogOrvaneAI: Warning: slow tool"), TEXT("LogOrvaneAIAgent: Error: run failed"), TEXT("LogTemp: warning: lower case counts") } },
		{ TEXT("{\"level\":\"ERROR\"}"), TEXT("error"), { TEXT("LogOrvaneAIAgent: Error: run failed") } },
		{ TEXT("{\"level\":\"display\"}"), TEXT("display"), { TEXT("LogInit: Display: starting"), TEXT("LogOrvaneAI: Warning: slow tool"),
			TEXT("LogOrvaneAIAgent: Error: run failed"), TEXT("LogTemp: warning: lower case counts"), TEXT("LogBlueprint: Display: compiled BP_Door") } },
		{ TEXT("{\"level\":\"all\",\"category\":\"logorvaneai\"}"), TEXT("all"), { TEXT("LogOrvaneAI: Warning: slow tool"), TEXT("LogOrvaneAIAgent: Error: run failed") } },
		{ TEXT("{\"level\":\"all\",\"pattern\":\"BP_[A-Z]\\\\w+$\"}"), TEXT("all"), { TEXT("LogBlueprint: Display: compiled BP_Door") } },
		{ TEXT("{\"level\":\"all\",\"pattern\":\"bp_door\"}"), TEXT("all"), {} },
	};
	for (const auto& Case : Cases)
	{
		const FToolAnswer Answer = Call(&FOrvaneAIModule::HandleReadLogs, Case.Body);
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		EXPECT_EQ(Lines(Answer), Case.Expected) << Utf8(Case.Body);
		EXPECT_EQ(Answer.Data->GetStringField(TEXT("level")), Case.Level);
		EXPECT_EQ(Answer.Data->GetStringField(TEXT("log_path")), LogPath);
		// The note appears only when part of the log was left out of the scan, and this log is
		// tiny.
		EXPECT_FALSE(Answer.Data->HasField(TEXT("note")));
	}
}

TEST_F(FReadLogsTest, BodyThatIsNoJsonReadsAsDefaults)
{
	WriteLog(SampleLog);
	// An empty text, broken JSON and an array are sent as they are. Each must act like {}, which
	// returns the sample's three lines of level warning or above.
	for (const TCHAR* Body : { TEXT(""), TEXT("{nope"), TEXT("[1]") })
	{
		const FToolAnswer Answer = CallWithText(&FOrvaneAIModule::HandleReadLogs, Body);
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		EXPECT_EQ(Answer.Data->GetNumberField(TEXT("returned")), 3);
		EXPECT_EQ(Answer.Data->GetStringField(TEXT("level")), TEXT("warning"));
	}
}

TEST_F(FReadLogsTest, LineLimitTailAndTruncation)
{
	std::string Log;
	// 600 lines exceed both the default of 100 and the upper limit of 500, so either cut can be
	// seen.
	for (int Index = 0; Index < 600; ++Index) { Log += "LogTemp: Warning: line " + std::to_string(Index) + "\n"; }
	WriteLog(Log);

	FToolAnswer Answer = Call(&FOrvaneAIModule::HandleReadLogs, TEXT("{}"));
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("matched")), 600);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("returned")), 100);
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("truncated")));
	EXPECT_EQ(Lines(Answer).Last(), TEXT("LogTemp: Warning: line 599"));
	EXPECT_EQ(Lines(Answer)[0], TEXT("LogTemp: Warning: line 500"));

	// The fraction is dropped, so 2.9 means two lines, and with tail off they come from the start
	// of the log.
	Answer = Call(&FOrvaneAIModule::HandleReadLogs, TEXT("{\"lines\":2.9,\"tail\":false}"));
	EXPECT_EQ(Lines(Answer), (TArray<FString>{ TEXT("LogTemp: Warning: line 0"), TEXT("LogTemp: Warning: line 1") }));

	// The count is held between 1 and 500. 1e300 does not fit an int32, and C++ leaves such a
	// conversion undefined, so the limit has to be applied while the value is still a double.
	const struct { const TCHAR* Body; int32 Returned; } Limits[] = {
		{ TEXT("{\"lines\":0}"), 1 }, { TEXT("{\"lines\":-5}"), 1 }, { TEXT("{\"lines\":1000}"), 500 }, { TEXT("{\"lines\":1e300}"), 500 } };
	for (const auto& Case : Limits)
	{
		Answer = Call(&FOrvaneAIModule::HandleReadLogs, Case.Body);
		EXPECT_EQ(Answer.Data->GetNumberField(TEXT("returned")), Case.Returned) << Utf8(Case.Body);
	}

	Answer = Call(&FOrvaneAIModule::HandleReadLogs, TEXT("{\"pattern\":\"line 59[0-9]$\",\"lines\":50}"));
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("matched")), 10);
	EXPECT_FALSE(Answer.Data->GetBoolField(TEXT("truncated")));
}

TEST_F(FReadLogsTest, LargeLogScansOnlyItsLastFourMegabytes)
{
	// The window starts inside the long first line: its tail must not count as a line of its own.
	std::string Log = "LogTemp: Error: head " + std::string(5 * 1024 * 1024, 'x') + " Error: tail-of-first\n";
	Log += "LogTemp: Error: last\n";
	WriteLog(Log);
	const FToolAnswer Answer = Call(&FOrvaneAIModule::HandleReadLogs, TEXT("{\"level\":\"error\"}"));
	ASSERT_TRUE(Answer.bSuccess);
	EXPECT_EQ(Lines(Answer), TArray<FString>{ TEXT("LogTemp: Error: last") });
	// One line is far below the line limit. Here truncated means that older history was not
	// scanned.
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("truncated")));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("note")), TEXT("Scanned the last 4MB of the log (it is larger); pre-that history not included."));
}

TEST_F(FReadLogsTest, MissingLogAnswersLogNotFound)
{
	// The path is worked out again because LogPath is only set by WriteLog, which this test does
	// not call.
	const FString Path = FPaths::ConvertRelativePathToFull(FGenericPlatformOutputDevices::GetAbsoluteLogFilename());
	// The flags mean that the file need not exist, that a read-only file is deleted too, and that
	// no error is logged.
	IFileManager::Get().Delete(*Path, false, true, true);
	const FToolAnswer Answer = Call(&FOrvaneAIModule::HandleReadLogs, TEXT("{}"));
	EXPECT_FALSE(Answer.bSuccess);
	EXPECT_EQ(Answer.ErrorCode, TEXT("LOG_NOT_FOUND"));
	EXPECT_EQ(Answer.Message, TEXT("Could not open the session log: ") + Path);
}

TEST_F(FReadLogsTest, PatternsThatBacktrackWithoutEndAreStopped)
{
	// An asset name of many "a" in a warning: nested repetition would try 2^40 ways on each such line.
	std::string Log;
	for (int Index = 0; Index < 20; ++Index) { Log += "LogTemp: Warning: Asset " + std::string(40, 'a') + " not found\n"; }
	WriteLog(Log);
	// A null Code means that the call must succeed with Matched lines. "(a+)+ not" has the same
	// nesting as the first pattern but matches at once, so all 20 lines count: a pattern is
	// stopped for the work it causes, not for its form.
	const struct { const TCHAR* Pattern; const TCHAR* Code; int32 Matched; } Cases[] = {
		{ TEXT("(a+)+b"), TEXT("PATTERN_TOO_COMPLEX"), 0 },
		{ TEXT("(a|aa)*c"), TEXT("PATTERN_TOO_COMPLEX"), 0 },
		{ TEXT("a+b"), nullptr, 0 },
		{ TEXT("(a+)+ not"), nullptr, 20 },
		{ TEXT("(unclosed"), nullptr, 0 }, // as the engine's matcher: a pattern that does not compile matches nothing
	};
	for (const auto& Case : Cases)
	{
		// Building the body as an object leaves the escaping of the pattern to the JSON writer.
		const TSharedRef<FJsonObject> Body = MakeShared<FJsonObject>();
		Body->SetStringField(TEXT("pattern"), Case.Pattern);
		const FToolAnswer Answer = Call(&FOrvaneAIModule::HandleReadLogs, Body);
		if (Case.Code)
		{
			EXPECT_EQ(Answer.ErrorCode, Case.Code) << Utf8(Case.Pattern);
			EXPECT_EQ(Answer.Message, FString::Printf(TEXT("The pattern '%s' needed too much matching work on the log and was stopped"), Case.Pattern));
			continue;
		}
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Case.Pattern) << Utf8(Answer.Raw);
		EXPECT_EQ(Answer.Data->GetNumberField(TEXT("matched")), Case.Matched) << Utf8(Case.Pattern);
	}
}
