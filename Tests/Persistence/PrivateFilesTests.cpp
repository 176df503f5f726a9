// The shared file-writing steps: the mode a replaced file ends with whatever the umask, private folders, a failed
// replacement that leaves the target as it was, and new private files that are written whole or not at all.
#include "PersistenceTestSupport.h"

#include "Common/OrvaneAIPrivateFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>

using namespace PersistenceTest;

TEST(PrivateFilesTest, ReplacedFileGetsTheAskedModeWhateverTheUmask)
{
	struct FCase { mode_t Umask; int32 Mode; int ExpectedMode; };
	const FCase Cases[] = {
		{ 0277, OrvaneAIPrivateFiles::OwnerOnlyMode, 0600 }, // the umask would have taken the owner's write bit
		{ 0, OrvaneAIPrivateFiles::OwnerOnlyMode, 0600 },
		{ 022, OrvaneAIPrivateFiles::UserDefaultMode, 0644 },
		{ 077, OrvaneAIPrivateFiles::UserDefaultMode, 0600 },
		{ 077, 0640, 0640 }, // the bits of a file being replaced win over the umask
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::to_string(Case.Mode) + " under umask " + std::to_string(Case.Umask));
		const UE::StandIn::Test::FTempDir Folder;
		const std::string Target = Utf8(FPaths::Combine(Folder.Path(), TEXT("target.txt")));
		WriteFileBytes(Target, "old");
		const mode_t Saved = ::umask(Case.Umask);
		const bool bReplaced = OrvaneAIPrivateFiles::ReplaceFile(Target, "new", 3, Case.Mode);
		::umask(Saved);
		ASSERT_TRUE(bReplaced);
		EXPECT_EQ(ReadFileBytes(Target), "new");
		EXPECT_EQ(ModeOf(FromUtf8(Target)), Case.ExpectedMode);
		EXPECT_EQ(ListTree(Folder.Path()), std::set<std::string>{ "target.txt" });
	}
}

TEST(PrivateFilesTest, FailedReplacementLeavesTheTargetAndNoTemporaryFile)
{
	const UE::StandIn::Test::FTempDir Folder;
	const std::string Target = Utf8(FPaths::Combine(Folder.Path(), TEXT("target.txt")));
	WriteFileBytes(Target, "old");
	const std::string Large(4096, 'x');
	{
		const FScopedFileSizeLimit Limit(100);
		EXPECT_FALSE(OrvaneAIPrivateFiles::ReplaceFile(Target, Large.data(), Large.size(), OrvaneAIPrivateFiles::OwnerOnlyMode));
	}
	// A folder where the target should be: the rename fails after a whole write.
	const std::string Blocked = Utf8(FPaths::Combine(Folder.Path(), TEXT("blocked")));
	std::filesystem::create_directories(Blocked + "/inside");
	EXPECT_FALSE(OrvaneAIPrivateFiles::ReplaceFile(Blocked, "new", 3, OrvaneAIPrivateFiles::OwnerOnlyMode));

	EXPECT_EQ(ReadFileBytes(Target), "old");
	EXPECT_EQ(ListTree(Folder.Path()), (std::set<std::string>{ "blocked", "blocked/inside", "target.txt" }));
}

TEST(PrivateFilesTest, ANewPrivateFileIsWrittenWholeOwnerOnlyAndNeverOverWhatIsThere)
{
	const UE::StandIn::Test::FTempDir Folder;
	const std::string Fresh = Utf8(FPaths::Combine(Folder.Path(), TEXT("fresh.txt")));
	const mode_t Saved = ::umask(0);
	EXPECT_TRUE(OrvaneAIPrivateFiles::WriteNewPrivateFile(Fresh, "secret", 6));
	::umask(Saved);
	EXPECT_EQ(ReadFileBytes(Fresh), "secret");
	EXPECT_EQ(ModeOf(FromUtf8(Fresh)), 0600);

	// A file or a link already at the path is left as it is.
	EXPECT_FALSE(OrvaneAIPrivateFiles::WriteNewPrivateFile(Fresh, "other", 5));
	EXPECT_EQ(ReadFileBytes(Fresh), "secret");
	const std::string Link = Utf8(FPaths::Combine(Folder.Path(), TEXT("link.txt")));
	std::filesystem::create_symlink(Fresh, Link);
	EXPECT_FALSE(OrvaneAIPrivateFiles::WriteNewPrivateFile(Link, "other", 5));
	EXPECT_EQ(ReadFileBytes(Fresh), "secret");

	// A write cut short leaves nothing behind.
	const std::string Cut = Utf8(FPaths::Combine(Folder.Path(), TEXT("cut.txt")));
	const std::string Large(4096, 'x');
	{
		const FScopedFileSizeLimit Limit(100);
		EXPECT_FALSE(OrvaneAIPrivateFiles::WriteNewPrivateFile(Cut, Large.data(), Large.size()));
	}
	EXPECT_FALSE(std::filesystem::exists(Cut));
}

TEST(PrivateFilesTest, PrivateDirectoryIsMadeWithItsParentsOrReportsWhyNot)
{
	const UE::StandIn::Test::FTempDir Root;
	const FString Directory = FPaths::Combine(Root.Path(), TEXT("a"), TEXT("b"), TEXT("private"));
	const mode_t Saved = ::umask(022);
	EXPECT_TRUE(OrvaneAIPrivateFiles::MakePrivateDirectory(Directory));
	::umask(Saved);
	EXPECT_EQ(ModeOf(Directory), 0700);
	EXPECT_EQ(ModeOf(FPaths::GetPath(Directory)), 0755) << "parents get the default mode";
	EXPECT_TRUE(OrvaneAIPrivateFiles::MakePrivateDirectory(Directory)) << "an existing folder is fine";

	const FString FileInTheWay = FPaths::Combine(Root.Path(), TEXT("file"));
	WriteFileBytes(Utf8(FileInTheWay), "x");
	int32 ErrorNumber = 0;
	EXPECT_FALSE(OrvaneAIPrivateFiles::MakePrivateDirectory(FPaths::Combine(FileInTheWay, TEXT("sub")), &ErrorNumber));
	EXPECT_EQ(ErrorNumber, ENOTDIR);
}

TEST(PrivateFilesTest, NoLinkIsFollowedBelowTheSavedOrTheConfigurationFolder)
{
	namespace fs = std::filesystem;
	const FTempWorld World;
	FString Saved = FPaths::ConvertRelativePathToFull(FPaths::ProjectSavedDir());
	Saved.RemoveFromEnd(TEXT("/"));
	const FString Config = FPaths::Combine(World.HomeDir, TEXT(".orvane"));
	const std::string Outside = Utf8(FPaths::Combine(World.Temp.Path(), TEXT("outside")));
	const std::string Target = Outside + "/x.txt";
	struct FRow
	{
		const char* Name;
		FString Path;
		/** The link: where it stands, and whether it is the file itself (else a folder on the way). */
		FString Link;
		bool bFileLink;
	};
	const FRow Rows[] = {
		{ "a file in Saved", Saved / TEXT("OrvaneAI/x.txt"), Saved / TEXT("OrvaneAI/x.txt"), true },
		{ "a folder in Saved", Saved / TEXT("OrvaneAI/x.txt"), Saved / TEXT("OrvaneAI"), false },
		{ "a folder deeper in Saved", Saved / TEXT("OrvaneAI/clipboard/x.txt"), Saved / TEXT("OrvaneAI"), false },
		{ "a file in the configuration folder", Config / TEXT("x.txt"), Config / TEXT("x.txt"), true },
		{ "a folder in the legacy configuration folder", World.HomeDir / TEXT(".orvaneai/keys/x.txt"), World.HomeDir / TEXT(".orvaneai/keys"), false },
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		for (const FString& Root : { Saved, Config, World.HomeDir / TEXT(".orvaneai") }) { fs::remove_all(Utf8(Root)); }
		WriteFileBytes(Target, "SECRET");
		WriteFileBytes(Outside + "/clipboard/x.txt", "SECRET");
		fs::create_directories(fs::path(Utf8(Row.Link)).parent_path());
		if (Row.bFileLink) { fs::create_symlink(Target, Utf8(Row.Link)); }
		else { fs::create_directory_symlink(Outside, Utf8(Row.Link)); }

		TArray<uint8> Bytes;
		FString Text;
		EXPECT_FALSE(OrvaneAIPrivateFiles::ReadRegularFile(Row.Path, Bytes));
		EXPECT_FALSE(OrvaneAIPrivateFiles::ReadRegularFileTail(Row.Path, Bytes, 3));
		EXPECT_FALSE(OrvaneAIPrivateFiles::LoadRegularFileToString(Text, Row.Path));
		EXPECT_FALSE(OrvaneAIPrivateFiles::IsRegularFileNoFollow(Row.Path));
		EXPECT_EQ(OrvaneAIPrivateFiles::IsFolderNoFollow(FPaths::GetPath(Row.Path)), Row.bFileLink) << "its folder is reached through no link";
		EXPECT_EQ(OrvaneAIPrivateFiles::OpenNoFollow(Row.Path, O_RDONLY), -1);
		EXPECT_EQ(OrvaneAIPrivateFiles::RegularFilesIn(FPaths::GetPath(Row.Path), { TEXT("x.txt") }).Num(), 0) << "listed as a file";
		EXPECT_FALSE(OrvaneAIPrivateFiles::AppendToFile(Row.Path, "+", 1));
		EXPECT_FALSE(OrvaneAIPrivateFiles::WriteNewPrivateFile(Utf8(Row.Path), "NEW", 3));
		// A new file beside it is written only where its folder is reached through no link.
		EXPECT_EQ(OrvaneAIPrivateFiles::WriteNewPrivateFile(Utf8(FPaths::GetPath(Row.Path) / TEXT("new.txt")), "NEW", 3), Row.bFileLink);
		EXPECT_FALSE(fs::exists(Outside + "/new.txt") || fs::exists(Outside + "/clipboard/new.txt"));
		// A link at the file itself is replaced or removed, never written through; through a linked folder nothing is done.
		EXPECT_EQ(OrvaneAIPrivateFiles::ReplaceTextFile(Row.Path, TEXT("NEW")), Row.bFileLink);
		EXPECT_EQ(OrvaneAIPrivateFiles::RemoveFile(Row.Path), Row.bFileLink);
		EXPECT_EQ(ReadFileBytes(Target), "SECRET");
		EXPECT_EQ(ReadFileBytes(Outside + "/clipboard/x.txt"), "SECRET");
		EXPECT_TRUE(fs::exists(fs::symlink_status(Utf8(Row.Link))) != Row.bFileLink) << "only the link itself went";
	}

	// The trees' roots themselves may be links (Saved/ on another disk), and elsewhere a link is followed unless refused.
	fs::remove_all(Utf8(Saved));
	fs::create_directory_symlink(Outside, Utf8(Saved));
	EXPECT_TRUE(OrvaneAIPrivateFiles::AppendToFile(Saved / TEXT("x.txt"), "+", 1));
	EXPECT_EQ(ReadFileBytes(Target), "SECRET+");
	EXPECT_EQ(OrvaneAIPrivateFiles::RegularFilesIn(Saved, { TEXT("x.txt"), TEXT("clipboard"), TEXT("missing") }), TArray<FString>{ TEXT("x.txt") });
	const FString ProjectFile = World.ProjectDir / TEXT("linked.md");
	fs::create_symlink(Target, Utf8(ProjectFile));
	TArray<uint8> Bytes;
	EXPECT_TRUE(OrvaneAIPrivateFiles::ReadRegularFile(ProjectFile, Bytes));
	EXPECT_FALSE(OrvaneAIPrivateFiles::ReadRegularFile(ProjectFile, Bytes, 100, OrvaneAIPrivateFiles::ELinks::Refuse));
}
