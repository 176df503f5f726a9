// The history list (titles, head and tail windows, summary values, order), deletion and the retention sweep.
#include "PersistenceTestSupport.h"

#include "Persistence/OrvaneAISessionStorage.h"
#include "Dom/JsonObject.h"
#include "StandIn/Clock.h"
#include "StandIn/LogCapture.h"

#include <gtest/gtest.h>

using namespace PersistenceTest;

namespace
{
	// ContentJson goes into the line as it is, so the caller passes a complete JSON value with its
	// own quotes and escapes: "\"hello\"" gives {"type":"user_message","content":"hello"} and a
	// line feed.
	std::string UserLine(const std::string& ContentJson) { return "{\"type\":\"user_message\",\"content\":" + ContentJson + "}\n"; }

	class SessionHistoryTest : public ::testing::Test
	{
	protected:
		FTempWorld World;

		// Takes the path from the storage class itself, so the file lies where ListSessions and
		// DeleteSession look for that id. The bytes are not checked here, which lets a test store
		// an empty file or one huge line. The path is returned so that the caller can set the age
		// or mode afterwards; writing the file again would undo a set age.
		FString WriteSession(const FString& Id, const std::string& Bytes)
		{
			const FString Path = FOrvaneAISessionStorage::GetSessionFilePath(Id);
			WriteFileBytes(Utf8(Path), Bytes);
			return Path;
		}
	};
}

// Each row is stored as a user_message line, and the title read back from it is compared with the
// expected one.
TEST(SessionTitleTest, ReferencesBlockAndLengthRules)
{
	// One code unit over the limit of 200, so the title is the first 200 letters plus "...". The
	// row of exactly 200 letters comes back whole and without dots.
	const FString Long201 = FString::ChrN(201, TEXT('w'));
	struct FRow { FString Content; FString Title; };
	// A references block is removed only at the very start of the content, and the blank space
	// after it goes too. The opening tag is matched in either case, but the closing tag only in
	// lower case: with </REFERENCES> the block counts as unclosed and stays in the title. In the
	// last row the 200 units are therefore counted from the opening tag, not from the first z.
	const FRow Rows[] = {
		{ TEXT("<references>\n- blueprint /Game/BP_Player.BP_Player (focused)\n</references>\n\nFix the jump"), TEXT("Fix the jump") },
		{ TEXT("<references>\n- blueprint /Game/A.A\n- material /Game/M.M\n- widget /Game/W.W\n</references>\n\n  Tidy all three"), TEXT("Tidy all three") },
		{ TEXT("Why does <references> show up in my title?"), TEXT("Why does <references> show up in my title?") },
		{ TEXT("hello"), TEXT("hello") },
		{ TEXT("<REFERENCES>\n- blueprint /Game/A.A\n</references>\nUpper opening tag"), TEXT("Upper opening tag") },
		{ TEXT("<references>\n- blueprint /Game/A.A\n</REFERENCES>\nUpper closing tag"), TEXT("<references>\n- blueprint /Game/A.A\n</REFERENCES>\nUpper closing tag") },
		{ TEXT("<references>\n- blueprint /Game/A.A\n</references>\n\n"), TEXT("") },
		{ FString::ChrN(200, TEXT('x')), FString::ChrN(200, TEXT('x')) },
		{ Long201, FString::ChrN(200, TEXT('w')) + TEXT("...") },
		{ TEXT("<references>\n- a\n</REFERENCES>") + FString::ChrN(300, TEXT('z')), (TEXT("<references>\n- a\n</REFERENCES>") + FString::ChrN(300, TEXT('z'))).Left(200) + TEXT("...") },
	};
	for (const FRow& Row : Rows)
	{
		// Building the line through JsonToString escapes the line breaks in the content, so the
		// message stays on one line of the head. The line has no line feed after it, so a complete
		// last line must count without one.
		const TSharedPtr<FJsonObject> Line = MakeShared<FJsonObject>();
		Line->SetStringField(TEXT("type"), TEXT("user_message"));
		Line->SetStringField(TEXT("content"), Row.Content);
		EXPECT_EQ(FOrvaneAISessionStorage::ExtractFirstPrompt(FOrvaneAISessionStorage::JsonToString(Line)), Row.Title) << Utf8(Row.Content);
	}
}

// Checks the cut at 200 code units when a character of two units lies across it and when it ends
// just before it.
TEST(SessionTitleTest, ACutNeverSplitsASurrogatePair)
{
	// 199 letters then an emoji: code units 199 and 200 are one character.
	const FString Content = FString::ChrN(199, TEXT('a')) + FromUtf8("😀") + TEXT("tail");
	const FString Head = FOrvaneAISessionStorage::JsonToString([&] { auto L = MakeShared<FJsonObject>(); L->SetStringField(TEXT("type"), TEXT("user_message")); L->SetStringField(TEXT("content"), Content); return L; }());
	const FString Title = FOrvaneAISessionStorage::ExtractFirstPrompt(Head);
	// The content has 199 + 2 + 4 = 205 units. A cut after 200 would keep only the first half of
	// the emoji, so the title steps back to 199 letters before the dots.
	EXPECT_EQ(Title, FString::ChrN(199, TEXT('a')) + TEXT("..."));

	// With one letter fewer the emoji takes units 198 and 199, counted from zero. It ends exactly
	// at the limit, so it is kept whole, and the dots stand for the four letters of "tail".
	const FString Whole = FString::ChrN(198, TEXT('a')) + FromUtf8("😀") + TEXT("tail");
	const FString WholeHead = FOrvaneAISessionStorage::JsonToString([&] { auto L = MakeShared<FJsonObject>(); L->SetStringField(TEXT("type"), TEXT("user_message")); L->SetStringField(TEXT("content"), Whole); return L; }());
	EXPECT_EQ(FOrvaneAISessionStorage::ExtractFirstPrompt(WholeHead), FString::ChrN(198, TEXT('a')) + FromUtf8("😀") + TEXT("..."));
}

TEST(SessionTitleTest, TheFirstUsableUserMessageGivesTheTitle)
{
	// The lines end in CR LF, LF or a lone CR, and all three must separate lines. Skipped in turn
	// are a line of another type, a string that is never closed, plain text, an array and a user
	// message without content. The type is matched without regard to case, so USER_MESSAGE gives
	// the title, and the later "third" shows that the search stops at the first match.
	const FString Head = FromUtf8(
		"{\"type\":\"session_start\",\"v\":1}\r\n"
		"{\"type\":\"user_message\",\"content\":\"cut off by the window\n"
		"not json at all\r"
		"[\"an\",\"array\"]\n"
		"{\"type\":\"user_message\"}\n"
		"{\"type\":\"USER_MESSAGE\",\"content\":\"second request\"}\n"
		"{\"type\":\"user_message\",\"content\":\"third\"}\n");
	EXPECT_EQ(FOrvaneAISessionStorage::ExtractFirstPrompt(Head), TEXT("second request"));
	// A head without a user message gives an empty string, not the "(empty session)" text; that
	// appears only in the results of ListSessions.
	EXPECT_EQ(FOrvaneAISessionStorage::ExtractFirstPrompt(TEXT("{\"type\":\"token_stats\"}")), TEXT(""));
}

TEST(SessionTailMetadataTest, TheLastSummaryLineDecidesEachValueItHolds)
{
	struct FRow
	{
		// The raw end of a session file, as bytes; it is decoded with FromUtf8 just before the
		// call.
		const char* Tail;
		bool bFound;
		FString Model;
		FString Status;
		int32 TurnCount;
		int32 Input;
		int32 Output;
		double Cost;
	};
	// In the first row status and input tokens come from the last line, while model and cost carry
	// over from the line before. Turn count and output tokens do not carry over: they are 0
	// although the earlier line holds 3 and 20. The other rows fix the conversion to int32:
	// fractions are cut towards zero (12.9 to 12, -12.9 to -12), values out of range stop at the
	// limits (2147483648 to MAX_int32), and the string "7" is read as 7. A summary cut off in the
	// middle is not found.
	const FRow Rows[] = {
		{ "{\"type\":\"session_meta\",\"model\":\"m1\",\"status\":\"completed\",\"turn_count\":3,\"total_input_tokens\":10,\"total_output_tokens\":20,\"cost_usd\":0.5}\n"
		  "{\"type\":\"session_meta\",\"status\":\"aborted\",\"total_input_tokens\":11}\n",
			true, TEXT("m1"), TEXT("aborted"), 0, 11, 0, 0.5 },
		{ "{\"type\":\"Session_Meta\",\"model\":\"m2\",\"turn_count\":12.9,\"total_input_tokens\":-12.9,\"total_output_tokens\":1e12}\n",
			true, TEXT("m2"), TEXT(""), 12, -12, MAX_int32, 0.0 },
		{ "{\"type\":\"session_meta\",\"turn_count\":-1e300,\"total_input_tokens\":2147483648,\"total_output_tokens\":\"7\"}\n",
			true, TEXT(""), TEXT(""), MIN_int32, MAX_int32, 7, 0.0 },
		{ "{\"type\":\"user_message\",\"content\":\"no summary\"}\n{\"type\":\"session_meta\",\"model\":\"cut", false, TEXT(""), TEXT(""), 0, 0, 0, 0.0 },
	};
	for (const FRow& Row : Rows)
	{
		// A new Info for each row, so no value can come from the row before. For the row without a
		// summary the checks below then show that the fields keep their empty or zero defaults.
		FOrvaneAISessionInfo Info;
		EXPECT_EQ(FOrvaneAISessionStorage::ExtractTailMetadata(FromUtf8(Row.Tail), Info), Row.bFound) << Row.Tail;
		EXPECT_EQ(Info.Model, Row.Model) << Row.Tail;
		EXPECT_EQ(Info.Status, Row.Status) << Row.Tail;
		EXPECT_EQ(Info.TurnCount, Row.TurnCount) << Row.Tail;
		EXPECT_EQ(Info.TotalInputTokens, Row.Input) << Row.Tail;
		EXPECT_EQ(Info.TotalOutputTokens, Row.Output) << Row.Tail;
		EXPECT_DOUBLE_EQ(Info.CostUsd, Row.Cost) << Row.Tail;
	}
}

TEST_F(SessionHistoryTest, HeadAndTailWindows)
{
	// Smaller than the 93-byte file, so both the head and the tail have to leave something out.
	const int32 Window = 64;
	const std::string FirstLine = std::string(40, 'a') + "\n";
	const std::string Lines = FirstLine + std::string(30, 'b') + "\n" + std::string(20, 'c') + "\n"; // 41 + 31 + 21 = 93 bytes
	const FString Path = WriteSession(TEXT("windows"), Lines);

	// The head is cut at the byte count and not at a line end: it holds the first line of 41 bytes
	// and 23 letters of the second. The title search therefore has to cope with a broken last
	// line.
	EXPECT_EQ(Utf8(FOrvaneAISessionStorage::ReadHead(Path, Window)), Lines.substr(0, 64));
	EXPECT_EQ(Utf8(FOrvaneAISessionStorage::ReadHead(Path, 1000)), Lines);
	EXPECT_EQ(Utf8(FOrvaneAISessionStorage::ReadHead(FPaths::Combine(World.ProjectDir, TEXT("none.jsonl")), Window)), "");
	EXPECT_EQ(Utf8(FOrvaneAISessionStorage::ReadTail(FPaths::Combine(World.ProjectDir, TEXT("none.jsonl")), Window)), "");
	// ReadTail starts at the file size minus the window. The calls below start at byte 93 - 64 =
	// 29, then at 53, 41, 40 and 1. The second line takes bytes 41 to 71, so only the start at 53
	// loses it.
	EXPECT_EQ(Utf8(FOrvaneAISessionStorage::ReadTail(Path, 93)), Lines) << "a file not longer than the window comes whole, first line included";

	// The window starts inside the first line, then inside the second: the partial line goes.
	EXPECT_EQ(Utf8(FOrvaneAISessionStorage::ReadTail(Path, Window)), std::string(30, 'b') + "\n" + std::string(20, 'c') + "\n");
	EXPECT_EQ(Utf8(FOrvaneAISessionStorage::ReadTail(Path, 40)), std::string(20, 'c') + "\n");
	// The window starts exactly where the second line starts: that whole line stays.
	EXPECT_EQ(Utf8(FOrvaneAISessionStorage::ReadTail(Path, 52)), std::string(30, 'b') + "\n" + std::string(20, 'c') + "\n");
	// The window starts on the line feed that ends the first line: the next line is whole.
	EXPECT_EQ(Utf8(FOrvaneAISessionStorage::ReadTail(Path, 53)), std::string(30, 'b') + "\n" + std::string(20, 'c') + "\n");
	// A file one byte longer than the window: the window starts at the second byte and its first line goes.
	EXPECT_EQ(Utf8(FOrvaneAISessionStorage::ReadTail(Path, 92)), std::string(30, 'b') + "\n" + std::string(20, 'c') + "\n");

	// With no line feed in the window there is no later line to start from, so the last 10 bytes
	// come back as they are instead of an empty string.
	const FString NoLineFeed = WriteSession(TEXT("one-line"), std::string(100, 'z'));
	EXPECT_EQ(Utf8(FOrvaneAISessionStorage::ReadTail(NoLineFeed, 10)), std::string(10, 'z'));
}

TEST_F(SessionHistoryTest, ListShowsTitleAndLastRunSummaryNewestFirst)
{
	// The title has to come from the first line and the other values from the summary in the
	// second.
	const FString Failed = WriteSession(TEXT("failed-run"), UserLine("\"hello\"") +
		"{\"type\":\"session_meta\",\"model\":\"gpt-5\",\"blueprint\":\"/Game/BP_A\",\"status\":\"failed\",\"stop_reason\":\"api_error\",\"cost_usd\":0.75,\"turn_count\":2,\"total_input_tokens\":300,\"total_output_tokens\":40}\n");
	// The doubled backslash puts the JSON escape \n into the file rather than a real line break,
	// so the message remains one line. Once the block is removed nothing is left for a title.
	const FString OnlyRefs = WriteSession(TEXT("only-references"), UserLine("\"<references>\\n- blueprint /Game/A.A\\n</references>\\n\""));
	const FString Empty = WriteSession(TEXT("empty"), "");
	// The files are written within moments of each other, so each gets a clearly different age to
	// make the order certain.
	SetAgeInDays(Failed, 0.5);
	SetAgeInDays(OnlyRefs, 1.5);
	SetAgeInDays(Empty, 2.5);

	const TArray<FOrvaneAISessionInfo> Sessions = FOrvaneAISessionStorage::ListSessions(50);
	ASSERT_EQ(Sessions.Num(), 3);
	EXPECT_EQ(Sessions[0].SessionId, TEXT("failed-run"));
	EXPECT_EQ(Sessions[0].Title, TEXT("hello"));
	EXPECT_EQ(Sessions[0].Status, TEXT("failed"));
	EXPECT_EQ(Sessions[0].StopReason, TEXT("api_error"));
	EXPECT_EQ(Sessions[0].Model, TEXT("gpt-5"));
	EXPECT_EQ(Sessions[0].Blueprint, TEXT("/Game/BP_A"));
	EXPECT_DOUBLE_EQ(Sessions[0].CostUsd, 0.75);
	EXPECT_EQ(Sessions[0].TurnCount, 2);
	EXPECT_EQ(Sessions[0].TotalInputTokens, 300);
	EXPECT_EQ(Sessions[0].TotalOutputTokens, 40);
	// Compared with the time stamp on disk, which SetAgeInDays changed after the file was written.
	EXPECT_EQ(Sessions[0].Modified, IFileManager::Get().GetTimeStamp(*Failed));
	EXPECT_NE(Sessions[0].Created, FDateTime::MinValue());
	EXPECT_EQ(Sessions[1].Title, TEXT("(empty session)")) << "a first message that is only a references block";
	EXPECT_EQ(Sessions[2].Title, TEXT("(empty session)"));
	EXPECT_EQ(Sessions[2].Status, TEXT(""));
}

TEST_F(SessionHistoryTest, ListKeepsTheNewestAndNeverReadsBeyondTheCount)
{
	// Ages run from 1 to 60 days, so with a count of 50 the files s00 to s49 belong in the list
	// and s50 to s59 must stay closed.
	for (int32 Index = 0; Index < 60; ++Index)
	{
		const FString Path = WriteSession(FString::Printf(TEXT("s%02d"), Index), UserLine("\"request " + std::to_string(Index) + "\""));
		SetAgeInDays(Path, 1.0 + Index); // s00 is the newest
	}
	// Neither this file nor the folder below is a session: one has the wrong extension, the other
	// is a directory. Both are made last and keep their fresh times, so if they were listed they
	// would come first and shift every index checked below.
	WriteFileBytes(Utf8(FPaths::Combine(FOrvaneAISessionStorage::GetSessionsDirectory(), TEXT("notes.txt"))), "not a session");
	std::filesystem::create_directories(Utf8(FPaths::Combine(FOrvaneAISessionStorage::GetSessionsDirectory(), TEXT("folder.jsonl"))));

	// Created after the files are written, so the recorded uses come from the listing.
	FCountingPlatformFile Counting;
	const TArray<FOrvaneAISessionInfo> Sessions = FOrvaneAISessionStorage::ListSessions(50);
	ASSERT_EQ(Sessions.Num(), 50);
	for (int32 Index = 0; Index < 50; ++Index)
	{
		EXPECT_EQ(Sessions[Index].SessionId, FString::Printf(TEXT("s%02d"), Index));
		EXPECT_EQ(Sessions[Index].Title, FString::Printf(TEXT("request %d"), Index));
	}
	for (const auto& [Path, Use] : Counting.GetUses())
	{
		// Dropping the leading "s" leaves the number: s49 gives 49 and passes, s50 gives 50 and
		// fails.
		const FString Name = FPaths::GetBaseFilename(FromUtf8(Path));
		EXPECT_LT(FCString::Atoi(*Name.RightChop(1)), 50) << Path << " is beyond the count and must not be opened";
	}
	// A count of zero or below gives an empty list, even though the folder holds sessions.
	EXPECT_EQ(FOrvaneAISessionStorage::ListSessions(0).Num(), 0);
	EXPECT_EQ(FOrvaneAISessionStorage::ListSessions(-3).Num(), 0);
}

TEST_F(SessionHistoryTest, LongSessionsAreReadOnlyThroughTheirWindows)
{
	// A first message with a pasted image far larger than the head window, then a second request and a summary.
	const std::string Image = "{\"type\":\"user_message\",\"content\":\"look\",\"images\":[{\"media_type\":\"image/png\",\"data\":\"" + std::string(300000, 'A') + "\"}]}\n";
	const std::string Filler = "{\"type\":\"token_stats\",\"input\":1}\n";
	std::string Bytes = Image;
	// Filling up to 500000 bytes puts about 200000 bytes between the image line and the end, so
	// the tail window of 65536 bytes holds only filler and the summary and cannot overlap the head
	// window.
	while (Bytes.size() < 500000) { Bytes += Filler; }
	Bytes += "{\"type\":\"session_meta\",\"status\":\"completed\",\"stop_reason\":\"end_turn\",\"turn_count\":9}\n";
	const FString Path = WriteSession(TEXT("long"), Bytes);

	FCountingPlatformFile Counting;
	const TArray<FOrvaneAISessionInfo> Sessions = FOrvaneAISessionStorage::ListSessions(50);
	ASSERT_EQ(Sessions.Num(), 1);
	EXPECT_EQ(Sessions[0].Title, TEXT("(empty session)")) << "the image line does not lie whole in the head window";
	EXPECT_EQ(Sessions[0].Status, TEXT("completed"));
	EXPECT_EQ(Sessions[0].TurnCount, 9);
	// Looked up by the UTF-8 path, the form in which the counter keeps its keys.
	const FCountingPlatformFile::FUse Use = Counting.GetUses()[Utf8(Path)];
	// One open for the head and one for the tail.
	EXPECT_EQ(Use.Opens, 2);
	// The extra byte shows whether the tail window starts at a line start. If it is a line feed,
	// the first line in the window is whole and must be kept.
	EXPECT_LE(Use.BytesRead, 2 * 65536 + 1) << "two 64 KiB windows and the one byte before the tail window";
}

TEST_F(SessionHistoryTest, AnUnreadableFileIsStillListed)
{
	const FString Path = WriteSession(TEXT("unreadable"), UserLine("\"hello\""));
	FCountingPlatformFile Counting;
	// Must come before the listing. The file does hold a usable title, so the "(empty session)"
	// below shows that a failed read falls back to that text, while the id still comes from the
	// file name.
	Counting.RefuseReading(Path);
	const TArray<FOrvaneAISessionInfo> Sessions = FOrvaneAISessionStorage::ListSessions(50);
	ASSERT_EQ(Sessions.Num(), 1);
	EXPECT_EQ(Sessions[0].SessionId, TEXT("unreadable"));
	EXPECT_EQ(Sessions[0].Title, TEXT("(empty session)"));
}

// No session is written here, so the sessions folder was never filled by this test. The sum checks
// all three counters of the sweep at once.
TEST_F(SessionHistoryTest, MissingFolderGivesAnEmptyListAndAnEmptySweep)
{
	EXPECT_EQ(FOrvaneAISessionStorage::ListSessions(50).Num(), 0);
	const FOrvaneAISessionStorage::FSweepResult Result = FOrvaneAISessionStorage::SweepExpiredSessions(FOrvaneAISessionStorage::GetSessionsDirectory(), 30);
	EXPECT_EQ(Result.Deleted + Result.Kept + Result.Rechmodded, 0);
}

TEST_F(SessionHistoryTest, DeleteRemovesTheFileAndReportsTheOutcome)
{
	// An id in Cyrillic and Chinese letters, so the path and both log messages have to carry text
	// outside ASCII unharmed.
	const FString Id = FromUtf8("удалить-删除");
	const FString Path = WriteSession(Id, UserLine("\"bye\""));
	// Has to exist before the first delete, because it is asked for the messages of both calls.
	const UE::StandIn::FLogCapture Log;
	EXPECT_TRUE(FOrvaneAISessionStorage::DeleteSession(Id));
	EXPECT_FALSE(Exists(Path));
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAISession"), ELogVerbosity::Log, TEXT("Deleted session: ") + Id));
	EXPECT_FALSE(FOrvaneAISessionStorage::DeleteSession(Id)) << "a missing file is a failed delete";
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAISession"), ELogVerbosity::Warning, TEXT("Failed to delete session: ") + Id));
}

TEST_F(SessionHistoryTest, SweepDeletesOnlyFilesOlderThanTheRetention)
{
	// Going through the Unix time stamp drops the fraction of a second. The frozen clock and the
	// file ages then count from the same whole second, which the row at exactly seven days depends
	// on.
	const FDateTime Now = FDateTime::FromUnixTimestamp(FDateTime::UtcNow().ToUnixTimestamp());
	const UE::StandIn::FScopedFrozenClock Clock(Now);
	const double NowSeconds = (double)Now.ToUnixTimestamp();
	const FString Directory = FOrvaneAISessionStorage::GetSessionsDirectory();

	struct FFile { FString Name; double AgeDays; int Mode; };
	// Survivors names the files that must remain; its length is also the number of sessions listed
	// after the sweep.
	struct FRow { int32 RetentionDays; TArray<FFile> Files; int32 Deleted; int32 Kept; TArray<FString> Survivors; };
	// A retention of zero or below deletes nothing, not even a file 1000 days old. Otherwise a
	// file must be strictly older than the limit: at exactly 7 days it stays, and one second more
	// (1/86400 of a day) removes it.
	const FRow Rows[] = {
		{ 7, { { TEXT("old30"), 30, 0600 }, { TEXT("old10"), 10, 0600 }, { TEXT("new1"), 1, 0644 } }, 2, 1, { TEXT("new1") } },
		{ 30, { { TEXT("fresh"), 0, 0644 } }, 0, 1, { TEXT("fresh") } },
		{ 0, { { TEXT("ancient"), 1000, 0644 } }, 0, 1, { TEXT("ancient") } },
		{ -5, { { TEXT("ancient"), 1000, 0644 } }, 0, 1, { TEXT("ancient") } },
		{ 7, { { TEXT("exactly7"), 7, 0644 }, { TEXT("justOver7"), 7.0 + 1.0 / 86400.0, 0600 } }, 1, 1, { TEXT("exactly7") } },
		{ 3, { { FromUtf8("старый-旧"), 4, 0600 } }, 1, 0, {} },
	};
	for (const FRow& Row : Rows)
	{
		// Clears the survivors of the previous row, which would otherwise add to the counts of
		// this one.
		std::filesystem::remove_all(Utf8(Directory));
		std::filesystem::create_directories(Utf8(Directory));
		// Its name ends like a session file, but a directory must be neither deleted nor counted
		// as kept.
		std::filesystem::create_directories(Utf8(FPaths::Combine(Directory, TEXT("subfolder.jsonl"))));
		for (const FFile& File : Row.Files)
		{
			const FString Path = WriteSession(File.Name, UserLine("\"x\""));
			::chmod(Utf8(Path).c_str(), File.Mode);
			// The age is set last and measured from the frozen time, not from the running clock; a
			// later write to the file would replace it.
			SetAgeInDays(Path, File.AgeDays, NowSeconds);
		}
		const FOrvaneAISessionStorage::FSweepResult Result = FOrvaneAISessionStorage::SweepExpiredSessions(Directory, Row.RetentionDays);
		EXPECT_EQ(Result.Deleted, Row.Deleted) << "retention " << Row.RetentionDays;
		EXPECT_EQ(Result.Kept, Row.Kept) << "retention " << Row.RetentionDays;
		EXPECT_EQ(Result.Rechmodded, Row.Kept) << "every kept file gets its mode set again";
		for (const FString& Survivor : Row.Survivors)
		{
			// The kept files were created with mode 0644, so 0600 here shows that the sweep itself
			// narrowed the access.
			EXPECT_EQ(ModeOf(FOrvaneAISessionStorage::GetSessionFilePath(Survivor)), 0600) << Utf8(Survivor);
		}
		EXPECT_EQ(FOrvaneAISessionStorage::ListSessions(50).Num(), Row.Survivors.Num());
	}
}
