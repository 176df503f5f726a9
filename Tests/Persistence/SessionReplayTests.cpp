// Replay of a session file into a conversation, and loading of all its entries.
#include "PersistenceTestSupport.h"

#include "Persistence/OrvaneAISessionStorage.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "StandIn/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace PersistenceTest;

namespace
{
	class SessionReplayTest : public ::testing::Test
	{
	protected:
		FTempWorld World;

		// Unlike a helper that returns the path, this one needs only the id, because the loading
		// methods take the id as well.
		void WriteSession(const FString& Id, const std::string& Bytes) { WriteFileBytes(Utf8(FOrvaneAISessionStorage::GetSessionFilePath(Id)), Bytes); }

		/** The conversation as condensed JSON, one message per element: compact to compare whole. */
		static std::vector<std::string> AsText(const TArray<TSharedPtr<FJsonValue>>& Messages)
		{
			std::vector<std::string> Texts;
			// The results are compared as strings, so the order of the fields matters: an expected
			// message must name them in the order in which the replay sets them.
			for (const TSharedPtr<FJsonValue>& Message : Messages) { Texts.push_back(Utf8(FOrvaneAISessionStorage::JsonToString(Message->AsObject()))); }
			return Texts;
		}
	};

	// One entry of each kind in the order of a failed run. The test that cuts the last line also
	// uses its first three entries, finding their end by the text of the tool_result_message line,
	// so that text must stay in step with this one.
	const std::string SixEntries =
		"{\"type\":\"session_start\",\"v\":1,\"model\":\"claude-sonnet-4-6\",\"tools\":[\"read_blueprint\"]}\n"
		"{\"type\":\"user_message\",\"uuid\":\"u1\",\"content\":\"hello\"}\n"
		"{\"type\":\"assistant_message\",\"content\":[{\"type\":\"thinking\",\"thinking\":\"hm\",\"signature\":\"s\"},{\"type\":\"text\",\"text\":\"Reading.\"},{\"type\":\"tool_use\",\"id\":\"tc1\",\"name\":\"read_blueprint\",\"input\":{\"path\":\"/Game/BP\"}}]}\n"
		"{\"type\":\"tool_result_message\",\"results\":[{\"type\":\"tool_result\",\"tool_use_id\":\"tc1\",\"content\":\"ok\"}]}\n"
		"{\"type\":\"error\",\"error_code\":\"overloaded_error\",\"message\":\"busy\",\"http_status\":529,\"suggestions\":[]}\n"
		"{\"type\":\"session_meta\",\"status\":\"failed\",\"stop_reason\":\"overloaded_error\"}\n";
}

TEST_F(SessionReplayTest, MessagesComeFromTheThreeMessageTypesOnly)
{
	WriteSession(TEXT("six"), SixEntries);
	// Every entry comes back in file order, including those that never become messages.
	const TArray<TSharedPtr<FJsonObject>> Entries = FOrvaneAISessionStorage::LoadAllEntries(TEXT("six"));
	ASSERT_EQ(Entries.Num(), 6);
	const char* const Types[] = { "session_start", "user_message", "assistant_message", "tool_result_message", "error", "session_meta" };
	for (int32 Index = 0; Index < 6; ++Index) { EXPECT_EQ(Utf8(Entries[Index]->GetStringField(TEXT("type"))), Types[Index]); }

	const UE::StandIn::FLogCapture Log;
	// The session start, the error and the summary add no message. The thinking block is removed
	// from the answer, while the text and the tool call stay in order. Tool results are replayed
	// under the role "user".
	EXPECT_EQ(AsText(FOrvaneAISessionStorage::LoadMessages(TEXT("six"))), (std::vector<std::string>{
		R"({"role":"user","content":"hello"})",
		R"({"role":"assistant","content":[{"type":"text","text":"Reading."},{"type":"tool_use","id":"tc1","name":"read_blueprint","input":{"path":"/Game/BP"}}]})",
		R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"tc1","content":"ok"}]})",
	}));
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAISession"), ELogVerbosity::Log, TEXT("Loaded 3 messages from session six")));
}

TEST_F(SessionReplayTest, TurnsThatReuseAnIdAreAllKeptEachWithAFreshIdAndItsOwnResults)
{
	// Some providers number every turn's calls "call_1", and a turn may repeat an earlier one word for word (a
	// compile after each edit): every such turn ran, so none is dropped; the k-th result answers the k-th call.
	const std::string Compile = "{\"type\":\"assistant_message\",\"content\":[{\"type\":\"tool_use\",\"id\":\"call_1\",\"name\":\"compile_blueprint\",\"input\":{\"blueprint\":\"/Game/BP\"}}]}\n";
	// Three turns use the same id, once in capitals, so ids are compared without regard to case.
	// The second turn also has a call with an unused id and a plain text block among its results,
	// neither of which may change.
	const std::string Turns =
		"{\"type\":\"user_message\",\"content\":\"go\"}\n" + Compile +
		"{\"type\":\"tool_result_message\",\"results\":[{\"type\":\"tool_result\",\"tool_use_id\":\"call_1\",\"content\":\"compiled 1\"}]}\n"
		"{\"type\":\"assistant_message\",\"content\":[{\"type\":\"tool_use\",\"id\":\"CALL_1\",\"name\":\"t\",\"input\":{\"n\":2}},{\"type\":\"tool_use\",\"id\":\"B\",\"name\":\"t\",\"input\":{}}]}\n"
		"{\"type\":\"tool_result_message\",\"results\":[{\"type\":\"tool_result\",\"tool_use_id\":\"CALL_1\",\"content\":\"2\"},{\"type\":\"tool_result\",\"tool_use_id\":\"B\",\"content\":\"3\"},{\"type\":\"text\",\"text\":\"[orchestrator] note\"}]}\n"
		+ Compile +
		"{\"type\":\"tool_result_message\",\"results\":[{\"type\":\"tool_result\",\"tool_use_id\":\"call_1\",\"content\":\"compiled 2\"}]}\n";
	WriteSession(TEXT("reused"), Turns);
	const UE::StandIn::FLogCapture Log;
	// The first use keeps its id and later ones get a number: CALL_1 becomes CALL_1_2 and the
	// third becomes call_1_3. Each result must take the new id of the call in its own turn; with
	// the stored id "compiled 2" would answer the first compile.
	EXPECT_EQ(AsText(FOrvaneAISessionStorage::LoadMessages(TEXT("reused"))), (std::vector<std::string>{
		R"({"role":"user","content":"go"})",
		R"({"role":"assistant","content":[{"type":"tool_use","id":"call_1","name":"compile_blueprint","input":{"blueprint":"/Game/BP"}}]})",
		R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"call_1","content":"compiled 1"}]})",
		R"({"role":"assistant","content":[{"type":"tool_use","id":"CALL_1_2","name":"t","input":{"n":2}},{"type":"tool_use","id":"B","name":"t","input":{}}]})",
		R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"CALL_1_2","content":"2"},{"type":"tool_result","tool_use_id":"B","content":"3"},{"type":"text","text":"[orchestrator] note"}]})",
		R"({"role":"assistant","content":[{"type":"tool_use","id":"call_1_3","name":"compile_blueprint","input":{"blueprint":"/Game/BP"}}]})",
		R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"call_1_3","content":"compiled 2"}]})",
	}));
	EXPECT_FALSE(Log.ContainsText(TEXT("dropping")));
	// Two ids were replaced, those of the second and third turns. The first use is not counted.
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAISession"), ELogVerbosity::Log, TEXT("LoadMessages: gave 2 reused tool_use id(s) of session reused fresh ids")));
}

TEST_F(SessionReplayTest, ReplayStartsFromTheLastCompactionAndOlderFilesReplayWhole)
{
	const std::string Before =
		"{\"type\":\"user_message\",\"content\":\"first\"}\n"
		"{\"type\":\"assistant_message\",\"content\":[{\"type\":\"text\",\"text\":\"long ago\"}]}\n";
	// The messages in a compaction already have the role and content form, unlike stored entries,
	// but thinking blocks still have to be taken out of them.
	const std::string Compaction =
		"{\"type\":\"compaction\",\"reason\":\"context_limit\",\"summary\":\"S\",\"messages\":["
		"{\"role\":\"user\",\"content\":\"first\"},{\"role\":\"user\",\"content\":\"S\"},"
		"{\"role\":\"assistant\",\"content\":[{\"type\":\"thinking\",\"thinking\":\"t\"},{\"type\":\"text\",\"text\":\"kept\"}]}]}\n";
	const std::string After = "{\"type\":\"user_message\",\"content\":\"next\"}\n";
	// There are two compactions with older turns around them, so a replay that started at the
	// first one would repeat "first" and "long ago". The right result is the three messages of the
	// last compaction and the one line after it.
	WriteSession(TEXT("compacted"), Before + Compaction + Before + Compaction + After);
	EXPECT_EQ(AsText(FOrvaneAISessionStorage::LoadMessages(TEXT("compacted"))), (std::vector<std::string>{
		R"({"role":"user","content":"first"})",
		R"({"role":"user","content":"S"})",
		R"({"role":"assistant","content":[{"type":"text","text":"kept"}]})",
		R"({"role":"user","content":"next"})",
	})) << "the last compaction and what followed it; thinking left out as in stored turns";
	// 2 + 1 + 2 + 1 + 1 entries: loading all entries does not start at a compaction.
	EXPECT_EQ(FOrvaneAISessionStorage::LoadAllEntries(TEXT("compacted")).Num(), 7) << "the page still gets every entry";

	WriteSession(TEXT("older"), Before + After);
	EXPECT_EQ(FOrvaneAISessionStorage::LoadMessages(TEXT("older")).Num(), 3) << "a file without a compaction replays from its start";
}

TEST_F(SessionReplayTest, AByteOrderMarkInFrontOfTheFileCostsNoLine)
{
	// The three bytes in front are the UTF-8 byte-order mark. If it stayed attached to the first
	// line, that line would not parse and "first" would be lost.
	WriteSession(TEXT("bom"), "\xEF\xBB\xBF{\"type\":\"user_message\",\"content\":\"first\"}\n{\"type\":\"user_message\",\"content\":\"second\"}\n");
	EXPECT_EQ(AsText(FOrvaneAISessionStorage::LoadMessages(TEXT("bom"))), (std::vector<std::string>{ R"({"role":"user","content":"first"})", R"({"role":"user","content":"second"})" }));
	EXPECT_EQ(FOrvaneAISessionStorage::LoadAllEntries(TEXT("bom")).Num(), 2);
	// The window of 4096 bytes is larger than the file, so the title search sees the mark and the
	// complete first line.
	EXPECT_EQ(Utf8(FOrvaneAISessionStorage::ExtractFirstPrompt(FOrvaneAISessionStorage::ReadHead(FOrvaneAISessionStorage::GetSessionFilePath(TEXT("bom")), 4096))), "first")
		<< "the session list reads its title from the same first line";
}

TEST_F(SessionReplayTest, ShapesOfReplayedMessages)
{
	struct FRow { const char* Line; const char* Message; };
	// Images come before the text, an entry that is not an object (the 7) is dropped, and a
	// missing media type becomes an empty string. An empty image list leaves the content a plain
	// string. A user message without content gets "", but an answer or a tool result without its
	// array gets no content field at all. An answer made only of thinking still gives a message,
	// with an empty array. The synthetic and truncated flags are not passed on.
	const FRow Rows[] = {
		{ R"({"type":"USER_MESSAGE","content":"caps type"})", R"({"role":"user","content":"caps type"})" },
		{ R"({"type":"user_message","content":"two images","images":[{"media_type":"image/png","data":"AAA"},7,{"data":"BBB"}]})",
			R"({"role":"user","content":[{"type":"image","source":{"type":"base64","media_type":"image/png","data":"AAA"}},{"type":"image","source":{"type":"base64","media_type":"","data":"BBB"}},{"type":"text","text":"two images"}]})" },
		{ R"({"type":"user_message","content":"no images","images":[]})", R"({"role":"user","content":"no images"})" },
		{ R"({"type":"user_message","synthetic":true,"content":"Continue."})", R"({"role":"user","content":"Continue."})" },
		{ R"({"type":"user_message"})", R"({"role":"user","content":""})" },
		{ R"({"type":"assistant_message","content":[{"type":"thinking","thinking":"a"},{"type":"Redacted_Thinking","data":"b"}]})", R"({"role":"assistant","content":[]})" },
		{ R"({"type":"assistant_message","truncated":true,"content":[{"type":"text","text":"[Previous response was cut off by the output token limit.]"},"stray",{"no":"type"}]})",
			R"({"role":"assistant","content":[{"type":"text","text":"[Previous response was cut off by the output token limit.]"},{"no":"type"}]})" },
		{ R"({"type":"assistant_message"})", R"({"role":"assistant"})" },
		{ R"({"type":"tool_result_message"})", R"({"role":"user"})" },
	};
	for (const FRow& Row : Rows)
	{
		// The same id is used for every row, so each write has to replace the file; the comparison
		// below expects exactly one message.
		WriteSession(TEXT("shape"), std::string(Row.Line) + "\n");
		EXPECT_EQ(AsText(FOrvaneAISessionStorage::LoadMessages(TEXT("shape"))), std::vector<std::string>{ Row.Message }) << Row.Line;
	}
	// An empty results array differs from a missing one: the last row of the table still gives a
	// message with only a role, this gives none.
	WriteSession(TEXT("shape"), "{\"type\":\"tool_result_message\",\"results\":[]}\n");
	EXPECT_EQ(FOrvaneAISessionStorage::LoadMessages(TEXT("shape")).Num(), 0) << "results with nothing left add no message";
}

TEST_F(SessionReplayTest, DamagedLinesAreSkippedOneByOne)
{
	const std::string Good = "{\"type\":\"user_message\",\"content\":\"kept\"}\n";
	// Blank lines, plain text, an array, a bare string and an object with text after it are all
	// rejected. The lone CR after "trailing" ends that line, so the second good line stands by
	// itself and is not lost with it.
	WriteSession(TEXT("damaged"), "\n\r\n" + Good + "not json\n[1,2]\n{\"no\":\"type\"}\n{\"type\":5}\n\"text\"\n{\"type\":\"user_message\",\"content\":\"x\"} trailing\r" + Good);
	EXPECT_EQ(FOrvaneAISessionStorage::LoadMessages(TEXT("damaged")).Num(), 2);
	// The two good lines plus {"no":"type"} and {"type":5}. The replay above needs a usable type
	// and therefore gives only 2.
	EXPECT_EQ(FOrvaneAISessionStorage::LoadAllEntries(TEXT("damaged")).Num(), 4) << "objects count, even without a usable type";
}

TEST_F(SessionReplayTest, ALastLineCutAtAnyByteIsSkipped)
{
	// The session start, the user message and the answer, each with its line feed: three entries,
	// of which two become messages.
	const std::string Whole = SixEntries.substr(0, SixEntries.find("{\"type\":\"tool_result_message\""));
	// The accented letters and the check mark take several bytes each, and the quotes are escaped,
	// so some cuts fall inside a character and others right after a backslash.
	const std::string Last = "{\"type\":\"tool_result_message\",\"results\":[{\"type\":\"tool_result\",\"tool_use_id\":\"tc1\",\"content\":\"Ünïcödé ✓ \\\"q\\\"\"}]}";
	// Runs from no byte of the last line up to all of them. At the full length the line has no
	// line feed and must still count, because a complete object is enough.
	for (size_t Cut = 0; Cut <= Last.size(); ++Cut)
	{
		WriteSession(TEXT("cut"), Whole + Last.substr(0, Cut));
		const bool bWhole = Cut == Last.size();
		// A broken last line must not cost any of the three entries before it, wherever the cut
		// falls.
		EXPECT_EQ(FOrvaneAISessionStorage::LoadAllEntries(TEXT("cut")).Num(), bWhole ? 4 : 3) << "cut at " << Cut;
		EXPECT_EQ(FOrvaneAISessionStorage::LoadMessages(TEXT("cut")).Num(), bWhole ? 3 : 2) << "cut at " << Cut;
	}
}

TEST_F(SessionReplayTest, AMissingFileGivesNothingAndOneWarningNamingOnlyTheFile)
{
	const UE::StandIn::FLogCapture Log;
	EXPECT_EQ(FOrvaneAISessionStorage::LoadMessages(TEXT("never-written")).Num(), 0);
	EXPECT_EQ(FOrvaneAISessionStorage::LoadAllEntries(TEXT("never-written")).Num(), 0);
	// Both loads return nothing, but only one warning is written between them.
	EXPECT_EQ(Log.CountIn(TEXT("LogOrvaneAISession"), ELogVerbosity::Warning), 1);
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAISession"), ELogVerbosity::Warning, TEXT("Failed to load session file: never-written.jsonl")));
}

namespace
{
	/** This process's resident size and its peak since the last ResetPeak, in kilobytes (from the kernel). */
	long MemoryField(const char* Name)
	{
		// The kernel writes this file anew for each read, so every call gives the current figures.
		// It exists only on Linux.
		const std::string Status = UE::StandIn::Test::ReadFileBytes("/proc/self/status");
		const size_t At = Status.find(Name);
		// Name includes the colon, so the number follows directly after it. std::stol skips the
		// blanks in front and stops before the unit. A field that is not there gives -1.
		return At == std::string::npos ? -1 : std::stol(Status.substr(At + std::strlen(Name)));
	}
	// Writing 5 to this file sets the peak (VmHWM) back to the current resident size. Without it
	// an earlier, larger peak of the same process would be measured instead.
	void ResetPeak() { UE::StandIn::Test::WriteFileBytes("/proc/self/clear_refs", "5"); }

	/** A long conversation as the agent stores it: user messages, answers with a tool call, tool results, each
	 *  with about 2.6 KB of text. */
	std::string LongSession(int32 Count)
	{
		std::string Bytes;
		// The quotes are already escaped for JSON, since the text is put straight into string
		// values. The size is tested before each addition, so the result ends slightly above 2600
		// bytes.
		const std::string Filler = [] { std::string Text; while (Text.size() < 2600) { Text += "Row of the graph: \\\"Health\\\" <= 100 & more. "; } return Text; }();
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const std::string N = std::to_string(Index);
			// The kinds repeat in threes: with Index 0 a user message, 1 an answer calling t1, and
			// 2 the result for t1, which is why the result uses Index - 1. No call id occurs
			// twice, so the replay has none to replace.
			if (Index % 3 == 0) { Bytes += "{\"type\":\"user_message\",\"content\":\"" + N + " " + Filler + "\"}\n"; }
			else if (Index % 3 == 1) { Bytes += "{\"type\":\"assistant_message\",\"content\":[{\"type\":\"text\",\"text\":\"" + Filler + "\"},{\"type\":\"tool_use\",\"id\":\"t" + N + "\",\"name\":\"read_blueprint\",\"input\":{}}]}\n"; }
			else { Bytes += "{\"type\":\"tool_result_message\",\"results\":[{\"type\":\"tool_result\",\"tool_use_id\":\"t" + std::to_string(Index - 1) + "\",\"content\":\"" + Filler + "\"}]}\n"; }
		}
		return Bytes;
	}
}

TEST_F(SessionReplayTest, ALongSessionIsReadHoldingItsTextOnce)
{
	// At least 15000 x 2600 bytes, about 39 MB, so the text outweighs the small allocations around
	// it.
	std::string Bytes = LongSession(15000);
	const size_t FileBytes = Bytes.size();
	WriteSession(TEXT("long"), Bytes);
	// Swapping with an empty string gives up the buffer, which clear() need not do. The test then
	// no longer holds its own copy of the file while memory is measured.
	std::string().swap(Bytes);

	// The peak is reset before the starting size is read, so the difference below covers only the
	// load.
	ResetPeak();
	long Before = MemoryField("VmRSS:");
	{
		// The inner block destroys the conversation before the second measurement begins.
		const TArray<TSharedPtr<FJsonValue>> Messages = FOrvaneAISessionStorage::LoadMessages(TEXT("long"));
		EXPECT_EQ(Messages.Num(), 15000);
		// The figures are in kilobytes, hence the factor 1024. The growth from the starting size
		// to the peak must stay below four times the file size.
		EXPECT_LT((MemoryField("VmHWM:") - Before) * 1024.0, 4.0 * FileBytes) << "the replay, its conversation included";
	}
	ResetPeak();
	Before = MemoryField("VmRSS:");
	int32 Lines = 0;
	// The callback only counts and keeps no line, so the limit below applies to the reading
	// itself.
	EXPECT_TRUE(FOrvaneAISessionStorage::ForEachEntryLine(TEXT("long"), [&Lines](const FString&) { ++Lines; }));
	EXPECT_EQ(Lines, 15000);
	EXPECT_LT((MemoryField("VmHWM:") - Before) * 1024.0, 1.5 * FileBytes) << "the entries, one at a time";
}

TEST_F(SessionReplayTest, SlicesFromTheEndWalkBackToTheSameEntriesAsTheWholeRead)
{
	// A byte-order mark, every kind of line end, damaged lines and a line longer than the blocks read from the end.
	const std::string Long = "{\"type\":\"user_message\",\"content\":\"" + std::string(2500000, 'x') + "\"}";
	// Five lines are usable: the session start, "a", the long line, the answer and "last". The cut
	// object, the array and the empty line are not passed on. The file ends without a line feed,
	// so the walk back has to find the last entry without one.
	WriteSession(TEXT("sliced"), "\xEF\xBB\xBF{\"type\":\"session_start\"}\r\n{\"type\":\"user_message\",\"content\":\"a\"}\r{\"cut short\n[1,2]\n\n"
		+ Long + "\n{\"type\":\"assistant_message\",\"content\":[{\"type\":\"text\",\"text\":\"\xC3\xA9\"}]}\n{\"type\":\"user_message\",\"content\":\"last\"}");
	TArray<FString> Whole;
	// The read from the front supplies the reference with which every walk from the end is
	// compared.
	ASSERT_TRUE(FOrvaneAISessionStorage::ForEachEntryLine(TEXT("sliced"), [&Whole](const FString& Line) { Whole.Add(Line); }));
	ASSERT_EQ(Whole.Num(), 5);
	// Size 1 puts a slice boundary at every entry, 2 does not divide the five entries evenly, and
	// 100 asks for more than the file holds.
	for (const int32 SliceSize : { 1, 2, 100 })
	{
		TArray<FString> Walked;
		// -1 asks for the end of the file. Each call then sets From to the place where the next,
		// earlier slice must end, and 0 means that the start has been reached.
		int64 From = -1;
		// Guard ends the loop after 20 slices if From never reaches 0, so a walk that stops
		// advancing fails the comparison instead of running forever.
		for (int32 Guard = 0; From != 0 && Guard < 20; ++Guard)
		{
			TArray<FString> Slice;
			ASSERT_TRUE(FOrvaneAISessionStorage::ForEachEntryLineBefore(TEXT("sliced"), From, SliceSize, [&Slice](const FString& Line) { Slice.Add(Line); }, From));
			EXPECT_LE(Slice.Num(), SliceSize);
			// Within a slice the entries are in file order, and the whole slice lies before those
			// already walked, so it goes in front of them.
			Slice.Append(Walked);
			Walked = MoveTemp(Slice);
		}
		EXPECT_EQ(Walked, Whole) << "slices of " << SliceSize;
	}
	// Starts at -1 so that the 0 expected below must have been set by the call.
	int64 From = -1;
	int32 Count = 0;
	// Nothing lies before position 0: the call succeeds, passes on no line and reports the start
	// again.
	EXPECT_TRUE(FOrvaneAISessionStorage::ForEachEntryLineBefore(TEXT("sliced"), 0, 10, [&Count](const FString&) { ++Count; }, From));
	EXPECT_EQ(Count, 0);
	EXPECT_EQ(From, 0);
	// An id that leads out of the sessions folder gives false, although a session named "sliced"
	// exists.
	EXPECT_FALSE(FOrvaneAISessionStorage::ForEachEntryLineBefore(TEXT("../sliced"), -1, 10, [&Count](const FString&) { ++Count; }, From));
}
