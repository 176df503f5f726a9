// Session files: the folder, the id form, the bytes of each entry line, file modes, refused ids, failed and
// concurrent appends.
#include "PersistenceTestSupport.h"

#include "Persistence/OrvaneAISessionStorage.h"
#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/LogCapture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace PersistenceTest;

namespace
{
	// The result of Deserialize is ignored: text that does not parse leaves the pointer null.
	// AppendEntry refuses a null entry, so a mistake in a test's JSON shows up as a failed append.
	TSharedPtr<FJsonObject> ParseObject(const FString& Text)
	{
		TSharedPtr<FJsonObject> Object;
		FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Object);
		return Object;
	}

	/** Restores the process umask at the end of a scope. */
	struct FScopedUmask
	{
		// umask sets the new mask and returns the old one in a single call, which is what the
		// destructor puts back. The mask belongs to the whole process, so it also applies to files
		// made by other threads during the scope.
		explicit FScopedUmask(mode_t Mask) : Saved(::umask(Mask)) {}
		~FScopedUmask() { ::umask(Saved); }
		mode_t Saved;
	};

	class SessionFilesTest : public ::testing::Test
	{
	protected:
		FTempWorld World;

		FString SessionsDir() const { return FOrvaneAISessionStorage::GetSessionsDirectory(); }
		// Reads the file directly, not through LoadAllEntries, so that tests see the exact bytes
		// and not what the loader makes of them.
		std::string FileBytes(const FString& SessionId) const { return ReadFileBytes(Utf8(FOrvaneAISessionStorage::GetSessionFilePath(SessionId))); }
	};

	// One row per entry type, members in the order the agent writes them. A session file holds exactly these
	// lines, each followed by one line feed.
	const char* const EntryLines[] = {
		R"({"type":"session_start","v":1,"uuid":"0f8fad5b-d9cb-469f-a165-70867728950e","timestamp":"2025-03-04T05:06:07.089Z","model":"claude-sonnet-4-6","blueprint":"","max_steps":128,"fast_mode":false,"thinking_mode":2,"system_prompt":"You edit Blueprints.\nBe brief.","tools":["read_blueprint","edit_blueprint"]})",
		R"({"type":"user_message","uuid":"7c9e6679-7425-40de-944b-e07fc1f90ae7","timestamp":"2025-03-04T05:06:08.000Z","content":"<references>\n- blueprint /Game/BP_Player.BP_Player (focused)\n</references>\n\nFix the jump","blueprint":"/Game/BP_Player.BP_Player","images":[{"media_type":"image/png","data":"iVBORw0KGgo="}]})",
		R"({"type":"user_message","uuid":"9b2f0a4e-8f7c-4d1e-9a3b-2c5d6e7f8a9b","timestamp":"2025-03-04T05:06:09.500Z","synthetic":true,"content":"Continue exactly where you left off."})",
		R"({"type":"assistant_message","uuid":"1d2e3f40-5a6b-4c7d-8e9f-a0b1c2d3e4f5","timestamp":"2025-03-04T05:06:10.250Z","content":[{"type":"thinking","thinking":"Check the graph.","signature":"c2ln"},{"type":"text","text":"Reading it."},{"type":"tool_use","id":"toolu_01","name":"read_blueprint","input":{"path":"/Game/BP_Player"}}]})",
		R"({"type":"assistant_message","uuid":"2e3f4051-6b7c-4d8e-9fa0-b1c2d3e4f506","timestamp":"2025-03-04T05:06:11.000Z","truncated":true,"content":[{"type":"thinking","thinking":"Long plan"},{"type":"text","text":"[Previous response was cut off by the output token limit.]"}]})",
		R"({"type":"tool_result_message","uuid":"3f405162-7c8d-4e9f-a0b1-c2d3e4f50617","timestamp":"2025-03-04T05:06:12.000Z","results":[{"type":"tool_result","tool_use_id":"toolu_01","content":"{\"success\":false}","is_error":true},{"type":"text","text":"[orchestrator] Compile after editing."}]})",
		R"({"type":"error","uuid":"40516273-8d9e-4fa0-b1c2-d3e4f5061728","timestamp":"2025-03-04T05:06:13.000Z","error_code":"overloaded_error","message":"The model is overloaded.","model":"claude-sonnet-4-6","http_status":529,"suggestions":["Try again in a minute."]})",
		R"({"type":"token_stats","timestamp":"2025-03-04T05:06:14.000Z","input":1200,"output":340,"cache_read":0,"cache_write":512,"cost_usd":0.25,"context_pct":1.5,"turn":1,"ttl_seconds":300,"context_used":2052,"context_window":200000})",
		R"({"type":"session_meta","session_id":"0f8fad5b-d9cb-469f-a165-70867728950e","title":"","model":"claude-sonnet-4-6","blueprint":"/Game/BP_Player.BP_Player","status":"completed","stop_reason":"end_turn","cost_usd":0.5,"turn_count":3,"total_input_tokens":3600,"total_output_tokens":900})",
	};
}

TEST_F(SessionFilesTest, FirstAppendCreatesThePrivateFolderAndEveryEntryTypeIsOneCondensedLine)
{
	// Under this mask a plain create would give 0755 for a folder and 0644 for a file. The 0700
	// and 0600 expected below can therefore only come from modes the storage code asks for.
	const FScopedUmask Umask(022);
	ASSERT_FALSE(Exists(FPaths::Combine(World.ProjectDir, TEXT("Saved")))) << "the project starts without a Saved folder";
	const FString Id = FOrvaneAISessionStorage::CreateSessionId();
	std::string Expected;
	// Each line is parsed and then written again by AppendEntry, so equality with the original
	// text covers the whole round trip. It would break on reordered members, added spaces, or a
	// number printed differently, such as 128 as 128.0.
	for (const char* Line : EntryLines)
	{
		ASSERT_TRUE(FOrvaneAISessionStorage::AppendEntry(Id, ParseObject(FromUtf8(Line)))) << Line;
		Expected += std::string(Line) + "\n";
	}
	EXPECT_EQ(FileBytes(Id), Expected);
	EXPECT_EQ(FOrvaneAISessionStorage::GetSessionFilePath(Id), FPaths::Combine(World.ProjectDir, TEXT("Saved/OrvaneAI/sessions"), Id + TEXT(".jsonl")));
	EXPECT_EQ(ModeOf(SessionsDir()), 0700) << "the sessions folder is private from its creation";
	EXPECT_EQ(ModeOf(FOrvaneAISessionStorage::GetSessionFilePath(Id)), 0600);
	// All nine lines come back, including token_stats and session_meta: LoadAllEntries does not
	// filter by type.
	EXPECT_EQ(FOrvaneAISessionStorage::LoadAllEntries(Id).Num(), (int32)std::size(EntryLines));
}

TEST_F(SessionFilesTest, ReAppendMetadataWritesTheRecordInTableOrder)
{
	const FString Id = TEXT("meta-session");
	// A default record still writes every member, with empty strings and zeros, so the set of
	// members in a line does not depend on which values are known.
	ASSERT_TRUE(FOrvaneAISessionStorage::ReAppendMetadata(Id, FOrvaneAISessionInfo()));
	FOrvaneAISessionInfo Info;
	// The file is chosen by the Id argument, meta-session, while the session_id member is copied
	// from Info. The two differ here to show that neither replaces the other.
	Info.SessionId = TEXT("run-id");
	Info.Title = TEXT("ignored by readers");
	Info.Blueprint = TEXT("/Game/BP_Door");
	Info.Model = TEXT("gpt-5");
	Info.Status = TEXT("failed");
	Info.StopReason = TEXT("rate_limit_error");
	// 1.25 has an exact binary form, so the expected text needs no allowance for rounding.
	Info.CostUsd = 1.25;
	Info.TurnCount = 7;
	Info.TotalInputTokens = 123456;
	Info.TotalOutputTokens = 789;
	ASSERT_TRUE(FOrvaneAISessionStorage::ReAppendMetadata(Id, Info));
	// The second call adds a line and leaves the first in place. The line feeds stand in separate
	// ordinary literals because a raw string would keep the backslash and the n as two characters.
	EXPECT_EQ(FileBytes(Id),
		R"({"type":"session_meta","session_id":"","title":"","model":"","blueprint":"","status":"","stop_reason":"","cost_usd":0,"turn_count":0,"total_input_tokens":0,"total_output_tokens":0})" "\n"
		R"({"type":"session_meta","session_id":"run-id","title":"ignored by readers","model":"gpt-5","blueprint":"/Game/BP_Door","status":"failed","stop_reason":"rate_limit_error","cost_usd":1.25,"turn_count":7,"total_input_tokens":123456,"total_output_tokens":789})" "\n");
}

TEST_F(SessionFilesTest, LineBreaksAndNonAsciiTextStayOnOneLineAndReadBackUnchanged)
{
	// Mixes what could break a one-line format: line feeds, a carriage return, a tab, quotes, a
	// backslash and a control character. The emoji lies outside the basic plane, so it takes a
	// surrogate pair wherever characters are 16 bits wide.
	const FString Text = FromUtf8("line one\nline two\r\n\ttabbed \"quoted\" back\\slash \x01 Привет 你好 😀");
	const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetStringField(TEXT("type"), TEXT("user_message"));
	Entry->SetStringField(TEXT("content"), Text);
	ASSERT_TRUE(FOrvaneAISessionStorage::AppendEntry(TEXT("text"), Entry));

	const std::string Bytes = FileBytes(TEXT("text"));
	// The single line feed is the one that ends the entry. Those inside the text must be stored as
	// escapes, or the loader would see several broken lines.
	EXPECT_EQ(std::count(Bytes.begin(), Bytes.end(), '\n'), 1) << Bytes;
	EXPECT_NE(Bytes.find("Привет 你好 😀"), std::string::npos) << "non-ASCII text is stored as raw UTF-8";
	// Searching backwards from position 0 can match only at the very start, which makes this a
	// test for a prefix.
	EXPECT_EQ(Bytes.rfind("\xEF\xBB\xBF", 0), std::string::npos) << "no byte-order mark";
	const TArray<TSharedPtr<FJsonObject>> Entries = FOrvaneAISessionStorage::LoadAllEntries(TEXT("text"));
	ASSERT_EQ(Entries.Num(), 1);
	EXPECT_EQ(Entries[0]->GetStringField(TEXT("content")), Text);
}

TEST_F(SessionFilesTest, FilesArePrivateAfterCreateAndAnAppendRepairsAWiderMode)
{
	// With no mask bits set, nothing but the storage code can narrow a new file's mode.
	const FScopedUmask Umask(0);
	const TSharedPtr<FJsonObject> Entry = ParseObject(TEXT(R"({"type":"user_message","content":"hi"})"));
	ASSERT_TRUE(FOrvaneAISessionStorage::AppendEntry(TEXT("fresh"), Entry));
	EXPECT_EQ(ModeOf(FOrvaneAISessionStorage::GetSessionFilePath(TEXT("fresh"))), 0600) << "even with umask 0";

	const FString Widened = FOrvaneAISessionStorage::GetSessionFilePath(TEXT("widened"));
	// Stands for a session file that already existed with wider access. The mode is then set
	// explicitly, so the test does not depend on how the helper creates files.
	WriteFileBytes(Utf8(Widened), "{\"type\":\"user_message\",\"content\":\"old\"}\n");
	::chmod(Utf8(Widened).c_str(), 0644);
	ASSERT_TRUE(FOrvaneAISessionStorage::AppendEntry(TEXT("widened"), Entry));
	EXPECT_EQ(ModeOf(Widened), 0600);

	::chmod(Utf8(Widened).c_str(), 0644);
	// Checks the repair on its own, without an append that could have done it.
	FOrvaneAISessionStorage::EnsurePrivateMode(Widened);
	EXPECT_EQ(ModeOf(Widened), 0600);

	// Capture begins only now, so the warning found below belongs to the missing file.
	const UE::StandIn::FLogCapture Log;
	// chmod on a path that does not exist fails with ENOENT. The failure is visible here through
	// the log, so the test compares the whole message, path and error number included.
	FOrvaneAISessionStorage::EnsurePrivateMode(FPaths::Combine(World.ProjectDir, TEXT("missing.jsonl")));
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAISession"), ELogVerbosity::Warning,
		FString::Printf(TEXT("chmod 0600 failed for %s (errno=%d)"), *FPaths::Combine(World.ProjectDir, TEXT("missing.jsonl")), ENOENT)));
}

TEST_F(SessionFilesTest, NullEntryTouchesNothing)
{
	EXPECT_FALSE(FOrvaneAISessionStorage::AppendEntry(TEXT("null-entry"), nullptr));
	// The entry is checked before any folder is made: a refused append must not leave an empty
	// sessions folder behind.
	EXPECT_FALSE(Exists(SessionsDir()));
}

TEST_F(SessionFilesTest, CreatedIdsAreFreshLowerCaseHyphenatedGuids)
{
	auto HasIdForm = [](const std::string& Id)
	{
		// 32 hexadecimal digits and 4 hyphens make 36 characters. Checking the length first also
		// means that an id cut short cannot pass the loop.
		if (Id.size() != 36) { return false; }
		for (size_t Index = 0; Index < Id.size(); ++Index)
		{
			// The groups are 8-4-4-4-12 digits long, which puts the hyphens at 8, 13, 18 and 23.
			const bool bHyphen = Index == 8 || Index == 13 || Index == 18 || Index == 23;
			const char C = Id[Index];
			// A hyphen position accepts nothing else, and every other position accepts only 0-9
			// and a-f, so an upper-case digit fails.
			if (bHyphen ? C != '-' : !((C >= '0' && C <= '9') || (C >= 'a' && C <= 'f'))) { return false; }
		}
		return true;
	};
	const FString First = FOrvaneAISessionStorage::CreateSessionId();
	const FString Second = FOrvaneAISessionStorage::CreateSessionId();
	EXPECT_NE(Utf8(First), Utf8(Second));
	for (const FString& Id : { First, Second })
	{
		EXPECT_TRUE(HasIdForm(Utf8(Id))) << Utf8(Id);
		// A generated id must also pass the check that guards reads, writes and deletes, or a new
		// session could not be saved.
		EXPECT_TRUE(FOrvaneAISessionStorage::IsValidSessionId(Id));
	}
}

TEST_F(SessionFilesTest, RefusedIdsReadWriteAndDeleteNothingAnywhere)
{
	// A file that a traversal id would reach if it were joined to the folder.
	const FString Bait = FPaths::Combine(World.ProjectDir, TEXT("Saved/OrvaneAI/bait.jsonl"));
	// Joined to the sessions folder, ../bait would resolve to this very file. It holds a valid
	// entry, so a load that reached it would return 1 and not 0, and a delete would remove it from
	// the listing.
	WriteFileBytes(Utf8(Bait), "{\"type\":\"user_message\",\"content\":\"outside\"}\n");
	// notes..v2 has no separator and is refused all the same, so two dots in a row are enough. The
	// others cover both kinds of slash, an absolute path, the empty id, control characters
	// including DEL, and a length of 129.
	const FString Refused[] = {
		TEXT("../bait"), TEXT("..\\bait"), TEXT(".."), TEXT("notes..v2"), TEXT("a/b"), TEXT("/etc/passwd"), TEXT(""), FString(TEXT("bad")) + TCHAR(1),
		TEXT("tab\tid"), TEXT("line\nbreak"), FString(TEXT("del")) + TCHAR(0x7F), FString::ChrN(129, TEXT('a')),
	};
	// Taken after the bait is written and from the top of the temporary tree, so a change outside
	// the sessions folder is noticed too.
	const std::set<std::string> Before = ListTree(World.Temp.Path());
	const UE::StandIn::FLogCapture Log;
	for (const FString& Id : Refused)
	{
		const TSharedPtr<FJsonObject> Entry = ParseObject(TEXT(R"({"type":"user_message","content":"x"})"));
		EXPECT_FALSE(FOrvaneAISessionStorage::IsValidSessionId(Id)) << Utf8(Id);
		EXPECT_FALSE(FOrvaneAISessionStorage::AppendEntry(Id, Entry)) << Utf8(Id);
		// Repeated on purpose: the second attempt must fail like the first but add no warning.
		EXPECT_FALSE(FOrvaneAISessionStorage::AppendEntry(Id, Entry)) << Utf8(Id);
		EXPECT_FALSE(FOrvaneAISessionStorage::ReAppendMetadata(Id, FOrvaneAISessionInfo())) << Utf8(Id);
		EXPECT_EQ(FOrvaneAISessionStorage::LoadAllEntries(Id).Num(), 0) << Utf8(Id);
		EXPECT_EQ(FOrvaneAISessionStorage::LoadMessages(Id).Num(), 0) << Utf8(Id);
		EXPECT_FALSE(FOrvaneAISessionStorage::DeleteSession(Id)) << Utf8(Id);
	}
	EXPECT_EQ(ListTree(World.Temp.Path()), Before) << "no file or folder appeared or vanished";
	// Each id goes through three appends, two loads and one delete, and these six calls may log
	// only three warnings. For the 12 ids above that makes 36.
	EXPECT_EQ(Log.CountIn(TEXT("LogOrvaneAISession"), ELogVerbosity::Warning), 3 * (int32)std::size(Refused))
		<< "one append warning per id (not per attempt), one load warning and one delete warning";
	// The id with a line feed in it is the telling case: its warning must still be a single line.
	for (const UE::StandIn::FCapturedLogLine& Line : Log.GetLines())
	{
		EXPECT_FALSE(Line.Text.Contains(TEXT("\n"))) << "a refused id cannot forge log lines";
	}

	// The longest permitted id must work in a real append, not just pass the check, so the file
	// name with its extension has to be accepted by the file system as well.
	const FString Longest = FString::ChrN(FOrvaneAISessionStorage::MaxSessionIdLength, TEXT('b'));
	EXPECT_TRUE(FOrvaneAISessionStorage::AppendEntry(Longest, ParseObject(TEXT(R"({"type":"x"})"))));
}

TEST_F(SessionFilesTest, AFailedAppendReportsFalseWarnsOnceAndLeavesTheFileWhole)
{
	const FString Id = TEXT("disk-full");
	const TSharedPtr<FJsonObject> First = ParseObject(TEXT(R"({"type":"user_message","content":"first"})"));
	ASSERT_TRUE(FOrvaneAISessionStorage::AppendEntry(Id, First));
	// The exact bytes before the failure serve twice: to set the size limit and to check that
	// nothing was left over.
	const std::string Before = FileBytes(Id);

	const TSharedPtr<FJsonObject> Large = MakeShared<FJsonObject>();
	Large->SetStringField(TEXT("type"), TEXT("assistant_message"));
	Large->SetStringField(TEXT("content"), FString::ChrN(4000, TEXT('x')));
	const UE::StandIn::FLogCapture Log;
	{
		// Leaves room for 100 bytes of a line that is over 4000 bytes long, so the write starts
		// and then stops part way. The limit ends with this block, before the file is read and the
		// append is tried again.
		const FScopedFileSizeLimit Limit(Before.size() + 100);
		EXPECT_FALSE(FOrvaneAISessionStorage::AppendEntry(Id, Large));
		// The same failure a second time, to show that the warning is not repeated and that a
		// second fragment is cut off too.
		EXPECT_FALSE(FOrvaneAISessionStorage::AppendEntry(Id, Large));
	}
	EXPECT_EQ(FileBytes(Id), Before) << "the part of the line that fitted is cut back off";
	EXPECT_EQ(Log.CountIn(TEXT("LogOrvaneAISession"), ELogVerbosity::Warning), 1) << "one warning per session and cause";
	EXPECT_TRUE(Log.ContainsText(TEXT("Failed to append to session disk-full")));

	// With room again, the entry that failed is accepted: earlier failures do not close the
	// session to later appends.
	ASSERT_TRUE(FOrvaneAISessionStorage::AppendEntry(Id, Large));
	// Two entries, the first and the large one. A fragment left by either failed attempt would
	// have changed the comparison above.
	EXPECT_EQ(FOrvaneAISessionStorage::LoadAllEntries(Id).Num(), 2);
}

TEST_F(SessionFilesTest, ALineCutByACrashDoesNotSwallowTheNextEntry)
{
	const FString Id = TEXT("crashed");
	// The second line stops in the middle of its type and has no line feed, as after a crash
	// during a write.
	WriteFileBytes(Utf8(FOrvaneAISessionStorage::GetSessionFilePath(Id)), "{\"type\":\"user_message\",\"content\":\"whole\"}\n{\"type\":\"assistant_mes");
	// Bytes added straight after the fragment would join it in one line that does not parse, and
	// the new entry would be lost with it. The append has to start on a line of its own.
	ASSERT_TRUE(FOrvaneAISessionStorage::AppendEntry(Id, ParseObject(TEXT(R"({"type":"user_message","content":"after"})"))));
	const TArray<TSharedPtr<FJsonObject>> Entries = FOrvaneAISessionStorage::LoadAllEntries(Id);
	// The whole entry and the new one are returned, and the fragment is skipped.
	ASSERT_EQ(Entries.Num(), 2);
	EXPECT_EQ(Entries[1]->GetStringField(TEXT("content")), TEXT("after"));
}

TEST_F(SessionFilesTest, TwoThreadsAppendingToOneSessionNeverInterleaveInsideALine)
{
	const FString Id = FOrvaneAISessionStorage::CreateSessionId();
	const int32 PerThread = 1000;
	// Both threads run this with different names. Each entry carries the writer and a rising turn
	// number, so the checks below can tell whose line is whose and in what order it was written.
	auto Writer = [&Id](const TCHAR* Name)
	{
		// The padding grows with Index % 7 from 2000 to 5000 characters, so neighbouring lines
		// differ in length and a mixed-up write would not happen to line up.
		for (int32 Index = 0; Index < PerThread; ++Index)
		{
			const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("type"), TEXT("token_stats"));
			Entry->SetStringField(TEXT("writer"), Name);
			Entry->SetNumberField(TEXT("turn"), Index);
			// Lines of a few kilobytes, so that an unserialised write would be split by the kernel's pipe of writes.
			Entry->SetStringField(TEXT("padding"), FString::ChrN(2000 + Index % 7 * 500, TEXT('p')));
			// The result is not checked in the thread. A failed append shows afterwards as a
			// missing line or a gap in the turns.
			FOrvaneAISessionStorage::AppendEntry(Id, Entry);
		}
	};
	std::thread A(Writer, TEXT("a"));
	std::thread B(Writer, TEXT("b"));
	// Both threads must be finished before the file is read, or the counts could be taken while
	// lines are still being added.
	A.join();
	B.join();

	const std::string Bytes = FileBytes(Id);
	// Counted on the raw bytes first: 2000 line feeds means that no entry is missing its ending
	// and none has an extra one.
	EXPECT_EQ(std::count(Bytes.begin(), Bytes.end(), '\n'), 2 * PerThread);
	const TArray<TSharedPtr<FJsonObject>> Entries = FOrvaneAISessionStorage::LoadAllEntries(Id);
	ASSERT_EQ(Entries.Num(), 2 * PerThread) << "every line is whole and parses";
	// Holds the turn expected next from each writer. FindOrAdd starts a new writer at 0, which is
	// also the first turn written.
	TMap<FString, int32> NextTurn;
	for (const TSharedPtr<FJsonObject>& Entry : Entries)
	{
		int32& Expected = NextTurn.FindOrAdd(Entry->GetStringField(TEXT("writer")));
		// Lines of the two writers may alternate in any pattern, but each writer's own turns must
		// run 0, 1, 2 and so on. Expected is a reference into the map, so the increment below is
		// kept for that writer's next line.
		EXPECT_EQ(Entry->GetIntegerField(TEXT("turn")), Expected);
		++Expected;
	}
	EXPECT_EQ(NextTurn.Num(), 2);
}

// Uses TEST and not the fixture because the world here needs a project path given to its
// constructor.
TEST(SessionFilesNonAsciiProjectTest, AProjectUnderNonAsciiFoldersWorksEndToEnd)
{
	const FTempWorld World(TEXT("Проект_项目/Игра"));
	// The id is non-ASCII as well, so it has to survive as a file name and come back unchanged
	// from the session list.
	const FString Id = TEXT("сессия-会话");
	const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetStringField(TEXT("type"), TEXT("user_message"));
	Entry->SetStringField(TEXT("content"), FromUtf8("Сделай прыжок 跳"));
	ASSERT_TRUE(FOrvaneAISessionStorage::AppendEntry(Id, Entry));
	const FString Path = FOrvaneAISessionStorage::GetSessionFilePath(Id);
	EXPECT_TRUE(Exists(Path));
	EXPECT_EQ(ModeOf(Path), 0600);

	const TArray<FOrvaneAISessionInfo> Sessions = FOrvaneAISessionStorage::ListSessions(50);
	ASSERT_EQ(Sessions.Num(), 1);
	EXPECT_EQ(Sessions[0].SessionId, Id);
	// No title was ever stored. The list shows the text of the session's only user message
	// instead.
	EXPECT_EQ(Sessions[0].Title, FromUtf8("Сделай прыжок 跳"));
	EXPECT_EQ(FOrvaneAISessionStorage::LoadAllEntries(Id).Num(), 1);
	// Deletion goes through the same id, which shows that the path for a non-ASCII name is built
	// the same way for removing as for writing.
	EXPECT_TRUE(FOrvaneAISessionStorage::DeleteSession(Id));
	EXPECT_FALSE(Exists(Path));
}
