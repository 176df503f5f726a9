// Files planted where the plugin looks: links and FIFOs under session, key and rule-file names, session files
// with a stray byte-order mark, and rule files too large to import. Each row is one hostile or damaged file.
#include "PersistenceTestSupport.h"

#include "Persistence/OrvaneAIKeyStore.h"
#include "Persistence/OrvaneAIProjectContext.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "Dom/JsonObject.h"

#include <gtest/gtest.h>


using namespace PersistenceTest;

namespace
{
	// Builds the smallest entry these tests append: a user_message with content and no uuid or
	// timestamp.
	TSharedPtr<FJsonObject> Entry(const TCHAR* Content)
	{
		const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("type"), TEXT("user_message"));
		Object->SetStringField(TEXT("content"), Content);
		return Object;
	}

	// Matches on the id alone, so a planted file counts as listed whatever title or other details
	// the list would give it.
	bool Listed(const TCHAR* SessionId)
	{
		return FOrvaneAISessionStorage::ListSessions(50).ContainsByPredicate([&](const FOrvaneAISessionInfo& Info) { return Info.SessionId == SessionId; });
	}

	class PlantedFilesTest : public ::testing::Test
	{
	protected:
		// GoogleTest builds a new fixture object for each test, so links, FIFOs and rule files
		// planted by one test are gone from the next one's world.
		FTempWorld World;
		FString SessionPath(const TCHAR* Id) const { return FOrvaneAISessionStorage::GetSessionFilePath(Id); }
	};
}

TEST_F(PlantedFilesTest, ALinkUnderASessionNameIsNeverFollowed)
{
	const FString Target = FPaths::Combine(World.Temp.Path(), TEXT("outside.txt"));
	// The target holds a well-formed session line on purpose. A reader that followed the link
	// would return one entry, so the zero counts below cannot come from text that merely failed to
	// parse.
	WriteFileBytes(Utf8(Target), "{\"type\":\"user_message\",\"content\":\"outside\"}\n");
	::chmod(Utf8(Target).c_str(), 0644);
	// create_symlink makes no parent folders, and nothing has been appended yet that would have
	// created the sessions folder.
	std::filesystem::create_directories(Utf8(FOrvaneAISessionStorage::GetSessionsDirectory()));
	std::filesystem::create_symlink(Utf8(Target), Utf8(SessionPath(TEXT("evil"))));
	SetAgeInDays(Target, 1.0);

	struct FRow
	{
		const char* Name;
		std::function<void()> Step;
	};
	// All rows work on the one link planted above, in this order, and it is not planted again
	// between them. The two sweeps differ in their age limit: with the target 5 days old, a limit
	// of 30 leaves it unexpired and a limit of 1 makes it expired, so both paths of the sweep meet
	// the link.
	const FRow Rows[] = {
		{ "start-up sweep", [] { FOrvaneAISessionStorage::SweepExpiredSessions(FOrvaneAISessionStorage::GetSessionsDirectory(), 30); } },
		{ "append of a run with that id", [] { EXPECT_FALSE(FOrvaneAISessionStorage::AppendEntry(TEXT("evil"), Entry(TEXT("run line")))); } },
		{ "replay", [] { EXPECT_EQ(FOrvaneAISessionStorage::LoadMessages(TEXT("evil")).Num(), 0); } },
		{ "entries", [] { EXPECT_EQ(FOrvaneAISessionStorage::LoadAllEntries(TEXT("evil")).Num(), 0); } },
		{ "history list", [] { EXPECT_FALSE(Listed(TEXT("evil"))); } },
		{ "expired sweep", [] { FOrvaneAISessionStorage::SweepExpiredSessions(FOrvaneAISessionStorage::GetSessionsDirectory(), 1); } },
	};
	for (const FRow& Row : Rows)
	{
		// Set again before each step so that every row starts from the same age, between the two
		// sweep limits, whatever an earlier step did to the target's time.
		SetAgeInDays(Target, 5.0);
		Row.Step();
		// Session files are kept at 0600, so a mode repair that went through the link would turn
		// this 0644 into 0600 and show here.
		EXPECT_EQ(ModeOf(Target), 0644) << Row.Name << ": the target's mode changed";
		EXPECT_EQ(ReadFileBytes(Utf8(Target)), "{\"type\":\"user_message\",\"content\":\"outside\"}\n") << Row.Name << ": the target was written";
	}
}

TEST_F(PlantedFilesTest, AFifoUnderAKnownNameNeitherHangsNorCounts)
{
	const FString RuleRoot = FPaths::Combine(World.Temp.Path(), TEXT("Game"));
	struct FRow
	{
		const char* Name;
		FString Fifo;
		std::function<void()> Step;
	};
	// The first four rows name the same FIFO, while the key and rule rows each have a path of
	// their own. The rule-file step captures RuleRoot by value, so the stored function carries its
	// own copy.
	const FRow Rows[] = {
		{ "session file: replay", SessionPath(TEXT("pipe")), [] { EXPECT_EQ(FOrvaneAISessionStorage::LoadAllEntries(TEXT("pipe")).Num(), 0); } },
		{ "session file: append", SessionPath(TEXT("pipe")), [] { EXPECT_FALSE(FOrvaneAISessionStorage::AppendEntry(TEXT("pipe"), Entry(TEXT("x")))); } },
		{ "session file: history list", SessionPath(TEXT("pipe")), [] { EXPECT_FALSE(Listed(TEXT("pipe"))); } },
		{ "session file: sweep", SessionPath(TEXT("pipe")), [] { FOrvaneAISessionStorage::SweepExpiredSessions(FOrvaneAISessionStorage::GetSessionsDirectory(), 30); } },
		{ "key file", OrvaneAIKeyStore::GetAnthropicKeyPath(), []
			{
				FString Key;
				EXPECT_FALSE(OrvaneAIKeyStore::LoadAnthropicKey(Key));
			} },
		{ "rule file", FPaths::Combine(RuleRoot, TEXT(".cursorrules")), [RuleRoot]
			{
				EXPECT_EQ(FOrvaneAIProjectContext::ImportSelected(RuleRoot, { TEXT(".cursorrules") }).Status, 3);
			} },
	};
	for (const FRow& Row : Rows)
	{
		// Making a FIFO where one already stands fails, so only the first session row creates the
		// shared one. The assertion matters because a row without its FIFO would pass without
		// testing anything.
		if (!Exists(Row.Fifo)) { ASSERT_TRUE(UE::StandIn::Test::MakeFifo(Utf8(Row.Fifo))); }
		// An ordinary open of a FIFO for reading waits until something opens the other end. The
		// step therefore runs under a helper that reports a blocked open as a failed expectation.
		EXPECT_TRUE(UE::StandIn::Test::FinishesWithoutBlockingOnFifo(Utf8(Row.Fifo), Row.Step)) << Row.Name << ": blocked opening a FIFO";
	}
}

TEST_F(PlantedFilesTest, SessionFilesAreReadAsUtf8LineByLine)
{
	// The bytes C3 A9 are the UTF-8 form of U+00E9, so a reader that decoded the file in another
	// encoding would be caught by the content check as well as by the counts.
	const std::string Good = "{\"type\":\"user_message\",\"content\":\"kept \xC3\xA9\"}\n";
	struct FRow
	{
		const char* Name;
		std::string Bytes;
		int32 Entries;
	};
	// A mark glued to a line costs that line only: two good lines with a mark in front give 1.
	// With the mark on a line of its own both good lines survive, giving 2. Invalid bytes inside a
	// string do not drop the line, so that row also gives 2, and a torn line is skipped between
	// its neighbours. Each row ends in a good line, which the last check below depends on.
	const FRow Rows[] = {
		{ "UTF-16 mark before the first line", "\xFF\xFE" + Good + Good, 1 },
		{ "UTF-16 mark alone on the first line", "\xFF\xFE\n" + Good + Good, 2 },
		{ "big-endian mark", "\xFE\xFF" + Good + Good, 1 },
		{ "invalid bytes inside one line", "{\"type\":\"user_message\",\"content\":\"\xC3\x28\xFF\"}\n" + Good, 2 },
		{ "a torn line between two good ones", Good + "{\"type\":\"user_mes\n" + Good, 2 },
	};
	for (const FRow& Row : Rows)
	{
		// Overwrites the file, which still holds the entry appended by the previous row.
		WriteFileBytes(Utf8(SessionPath(TEXT("marked"))), Row.Bytes);
		EXPECT_EQ(FOrvaneAISessionStorage::LoadAllEntries(TEXT("marked")).Num(), Row.Entries) << Row.Name;
		ASSERT_TRUE(FOrvaneAISessionStorage::AppendEntry(TEXT("marked"), Entry(TEXT("appended"))));
		const TArray<TSharedPtr<FJsonObject>> After = FOrvaneAISessionStorage::LoadAllEntries(TEXT("marked"));
		ASSERT_EQ(After.Num(), Row.Entries + 1) << Row.Name << ": a later append must read back";
		EXPECT_EQ(After.Last()->GetStringField(TEXT("content")), TEXT("appended")) << Row.Name;
		// The entry before the appended one is the row's last good line. Its accented letter must
		// come back as one character, even after a mark or broken bytes earlier in the file.
		EXPECT_EQ(After[After.Num() - 2]->GetStringField(TEXT("content")), TEXT("kept \u00e9")) << Row.Name;
	}
}

TEST_F(PlantedFilesTest, RuleFilesAreCappedEachAndInAllAndTheSkippedAreNamed)
{
	using FBudget = FOrvaneAIProjectContext::FImportBudget;
	const FString Root = FPaths::Combine(World.Temp.Path(), TEXT("Game"));
	// Fills a file with the given number of bytes. The root is deleted before each row, so this
	// relies on WriteFileBytes to make the missing folders.
	auto Put = [&Root](const char* Relative, size_t Bytes) { WriteFileBytes(Utf8(FPaths::Combine(Root, FromUtf8(Relative))), std::string(Bytes, 'r')); };
	struct FRow
	{
		const char* Name;
		std::vector<std::pair<const char*, size_t>> Files;
		TArray<FString> Selected;
		std::vector<std::string> Imported;
		const char* SkippedNote;
	};
	// One byte over the cap must be refused, while a file of exactly MaxFileBytes, used in the
	// total row, must be accepted: the limit is inclusive.
	const size_t Big = (size_t)FBudget::MaxFileBytes + 1;
	const size_t Most = (size_t)FBudget::MaxFileBytes;
	// A rule folder still counts as imported when one of its files is skipped, and the note then
	// names the file, not the folder. In the total row, four files at the cap go in and e.md is
	// refused at only 10 bytes, so it is the total that stops it.
	const FRow Rows[] = {
		{ "one file over its cap", { { ".cursorrules", Big }, { "CLAUDE.md", 10 } }, { TEXT(".cursorrules"), TEXT("CLAUDE.md") }, { "CLAUDE.md" },
			" Skipped (too large): .cursorrules." },
		{ "a rule folder's file over its cap", { { ".roo/rules/a.md", 10 }, { ".roo/rules/b.md", Big } }, { TEXT(".roo/rules/") }, { ".roo/rules/" },
			" Skipped (too large): .roo/rules/b.md." },
		{ "the total runs out", { { ".roo/rules/a.md", Most }, { ".roo/rules/b.md", Most }, { ".roo/rules/c.md", Most }, { ".roo/rules/d.md", Most }, { ".roo/rules/e.md", 10 } },
			{ TEXT(".roo/rules/") }, { ".roo/rules/" }, " Skipped (too large): .roo/rules/e.md." },
		{ "nothing fits", { { ".cursorrules", Big } }, { TEXT(".cursorrules") }, {}, " Skipped (too large): .cursorrules." },
	};
	for (const FRow& Row : Rows)
	{
		// Clears the previous row's rule files and its AGENTS.md, which would otherwise affect
		// this import. Removing a root that does not exist yet is no error.
		std::filesystem::remove_all(Utf8(Root));
		for (const auto& [Relative, Bytes] : Row.Files) { Put(Relative, Bytes); }
		const FOrvaneAIProjectContext::FInitResult Result = FOrvaneAIProjectContext::ImportSelected(Root, Row.Selected);
		std::vector<std::string> Imported;
		for (const FString& Id : Result.ImportedFrom) { Imported.push_back(Utf8(Id)); }
		EXPECT_EQ(Imported, Row.Imported) << Row.Name;
		// Only the end of the message is fixed here, so its opening words can change without
		// breaking the row.
		EXPECT_TRUE(Utf8(Result.Message).ends_with(Row.SkippedNote)) << Row.Name << ": " << Utf8(Result.Message);
		// file_size throws when the file is missing, and the row where nothing fits gives no
		// reason to expect an AGENTS.md.
		if (!Row.Imported.empty())
		{
			// The extra 4096 bytes leave room for text in AGENTS.md beyond the imported rule
			// bytes.
			EXPECT_LE(std::filesystem::file_size(Utf8(FPaths::Combine(Root, TEXT("AGENTS.md")))), (uintmax_t)FBudget::MaxTotalBytes + 4096) << Row.Name;
		}
	}
}
