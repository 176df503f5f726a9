// FPaths text rules, the project and engine folders, FApp and FEngineVersion.
#include "CoreMinimal.h"
#include "Misc/Paths.h"
#include "Misc/App.h"
#include "Misc/EngineVersion.h"
#include "HAL/PlatformProcess.h"
#include "StandIn/Project.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
	std::string U8(const FString& S) { return TCHAR_TO_UTF8(*S); }
	FString T(const char* S) { return FString(UTF8_TO_TCHAR(S)); }
}

TEST(PathsTest, CombineInsertsOneSlashOnlyWhereNeeded)
{
	struct FRow { const char* A; const char* B; const char* Expected; };
	const FRow Rows[] = {
		{ "a", "b", "a/b" },
		{ "a/", "b", "a/b" },
		{ "a\\", "b", "a\\b" },
		{ "a", "/b", "a/b" },
		{ "a/", "/b", "a//b" },   // no clean-up of duplicate slashes
		{ "", "b", "b" },
		{ "", "/b", "/b" },
		{ "a", "", "a/" },        // an empty part still ends the folder
		{ "a/", "", "a/" },
		{ "", "", "" },
		{ "/", "b", "/b" },
		{ "a", "../b", "a/../b" }, // no ".." clean-up either
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(std::string(Row.A) + " + " + Row.B);
		EXPECT_EQ(U8(FPaths::Combine(T(Row.A), T(Row.B))), Row.Expected);
		EXPECT_EQ(U8(T(Row.A) / T(Row.B)), Row.Expected);
	}
	EXPECT_EQ(U8(FPaths::Combine(TEXT("a"), FString(TEXT("b")), TEXT("c.txt"))), "a/b/c.txt");
	EXPECT_EQ(U8(FPaths::Combine(TEXT("/root/"), TEXT(""), TEXT("x"))), "/root/x");
	EXPECT_EQ(U8(FPaths::Combine(TEXT("one"))), "one");
}

TEST(PathsTest, FileNamePartsRows)
{
	struct FRow { const char* Path; const char* Clean; const char* Base; const char* Folder; const char* Extension; const char* DotExtension; };
	const FRow Rows[] = {
		{ "a/b.c", "b.c", "b", "a", "c", ".c" },
		{ "a/b", "b", "b", "a", "", "" },
		{ "a.dir/b", "b", "b", "a.dir", "", "" },
		{ "b.tar.gz", "b.tar.gz", "b.tar", "", "gz", ".gz" },
		{ "/root.txt", "root.txt", "root", "/", "txt", ".txt" },
		{ "a\\b.c", "b.c", "b", "a", "c", ".c" },
		{ "x/y/dir/", "", "", "x/y/dir", "", "" },
		{ ".hidden", ".hidden", "", "", "hidden", ".hidden" },
		{ "", "", "", "", "", "" },
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Path);
		const FString Path = T(Row.Path);
		EXPECT_EQ(U8(FPaths::GetCleanFilename(Path)), Row.Clean);
		EXPECT_EQ(U8(FPaths::GetBaseFilename(Path)), Row.Base);
		EXPECT_EQ(U8(FPaths::GetPath(Path)), Row.Folder);
		EXPECT_EQ(U8(FPaths::GetExtension(Path)), Row.Extension);
		EXPECT_EQ(U8(FPaths::GetExtension(Path, true)), Row.DotExtension);
	}
	EXPECT_EQ(U8(FPaths::GetBaseFilename(TEXT("a.d/b.txt"), false)), "a.d/b");
	EXPECT_EQ(U8(FPaths::GetBaseFilename(TEXT("a.d/b"), false)), "a.d/b");
	EXPECT_EQ(U8(FPaths::GetPathLeaf(TEXT("a/b/"))), "b");
}

TEST(PathsTest, ChangeAndSetExtensionRows)
{
	struct FRow { const char* Path; const char* Extension; const char* Changed; const char* Set; };
	const FRow Rows[] = {
		{ "a/b.txt", "json", "a/b.json", "a/b.json" },
		{ "a/b.txt", ".json", "a/b.json", "a/b.json" },
		{ "a/b", "json", "a/b", "a/b.json" },
		{ "a.d/b", "json", "a.d/b", "a.d/b.json" },
		{ "a/b.txt", "", "a/b", "a/b" },
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Path);
		EXPECT_EQ(U8(FPaths::ChangeExtension(T(Row.Path), T(Row.Extension))), Row.Changed);
		EXPECT_EQ(U8(FPaths::SetExtension(T(Row.Path), T(Row.Extension))), Row.Set);
	}
	EXPECT_TRUE(FPaths::HasExtension(TEXT("a/B.JSON"), TEXT(".json")));
	EXPECT_FALSE(FPaths::HasExtension(TEXT("a/b.json5"), TEXT("json")));
}

TEST(PathsTest, ConvertRelativePathToFullRows)
{
	struct FRow { const char* Base; const char* Path; const char* Expected; };
	const FRow Rows[] = {
		{ "/base/", "x/y", "/base/x/y" },
		{ "/base", "x", "/base/x" },
		{ "/base/", "", "/base/" },
		{ "/base/", "/abs/./x", "/abs/x" },
		{ "/base/", "a\\b", "/base/a/b" },
		{ "/base/", "a//b///c", "/base/a/b/c" },
		{ "/base/", "a/../b", "/base/b" },
		{ "/base/", "./a/./b/", "/base/a/b/" },
		{ "/base/", "file./x", "/base/file./x" }, // only whole "." segments go
		{ "/base/", "../../x", "/base/../../x" }, // above the root: left uncollapsed
		{ "/base/", "/a/b/..", "/a" },
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(std::string(Row.Base) + " | " + Row.Path);
		EXPECT_EQ(U8(FPaths::ConvertRelativePathToFull(T(Row.Base), T(Row.Path))), Row.Expected);
	}
	// One argument: relative to the running program's folder.
	const FString BaseDir(FPlatformProcess::BaseDir());
	EXPECT_TRUE(BaseDir.StartsWith(TEXT("/")) && BaseDir.EndsWith(TEXT("/")));
	EXPECT_EQ(U8(FPaths::ConvertRelativePathToFull(TEXT("x/../y.txt"))), U8(BaseDir + TEXT("y.txt")));
	EXPECT_EQ(U8(FPaths::GetCleanFilename(FPlatformProcess::ExecutablePath())), "CoreTests");
}

TEST(PathsTest, CollapseNormalizeAndCompareRows)
{
	struct FRow { const char* Path; const char* Expected; bool bOk; };
	const FRow Rows[] = {
		{ "a/b/../c", "a/c", true },
		{ "a/..", "", true },
		{ "/a/..", "/", true },
		{ "a/./b", "a/b", true },
		{ "a/b/", "a/b/", true },
		{ "../a", "../a", false },
		{ "/..", "/..", false },
		{ "a/../../b", "a/../../b", false },
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Path);
		FString Path = T(Row.Path);
		EXPECT_EQ(FPaths::CollapseRelativeDirectories(Path), Row.bOk);
		EXPECT_EQ(U8(Path), Row.Expected);
	}

	FString Directory = TEXT("a\\b\\");
	FPaths::NormalizeDirectoryName(Directory);
	EXPECT_EQ(U8(Directory), "a/b");
	Directory = TEXT("/");
	FPaths::NormalizeDirectoryName(Directory);
	EXPECT_EQ(U8(Directory), "/");

	EXPECT_TRUE(FPaths::IsRelative(TEXT("a/b")));
	EXPECT_TRUE(FPaths::IsRelative(TEXT("")));
	EXPECT_FALSE(FPaths::IsRelative(TEXT("/a")));
	EXPECT_FALSE(FPaths::IsRelative(TEXT("\\a")));
	EXPECT_FALSE(FPaths::IsRelative(TEXT("C:/a")));

	EXPECT_TRUE(FPaths::IsSamePath(TEXT("/a/b/"), TEXT("/a/./b")));
	EXPECT_FALSE(FPaths::IsSamePath(TEXT("/a/B"), TEXT("/a/b")));
	EXPECT_TRUE(FPaths::IsUnderDirectory(TEXT("/a/b/c.txt"), TEXT("/a/b/")));
	EXPECT_FALSE(FPaths::IsUnderDirectory(TEXT("/a/bc/c.txt"), TEXT("/a/b")));
}

TEST(PathsTest, MakePathRelativeToRows)
{
	struct FRow { const char* Path; const char* RelativeTo; const char* Expected; bool bOk; };
	const FRow Rows[] = {
		{ "/p/Source/x.h", "/p/", "Source/x.h", true },
		{ "/p/Source/x.h", "/p/Game.uproject", "Source/x.h", true }, // the last segment is a file name
		{ "/p/a/b.txt", "/p/c/d/", "../../a/b.txt", true },
		{ "/q/z.txt", "/p/c/", "../../q/z.txt", true },
		{ "/p/dir/", "/p/", "dir/", true },
		{ "/p/a/../b.txt", "/p/./", "b.txt", true },
		{ "C:/x", "/p/", "C:/x", false }, // different roots
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(std::string(Row.Path) + " to " + Row.RelativeTo);
		FString Path = T(Row.Path);
		EXPECT_EQ(FPaths::MakePathRelativeTo(Path, *T(Row.RelativeTo)), Row.bOk);
		EXPECT_EQ(U8(Path), Row.Expected);
	}
}

TEST(PathsTest, ValidateAndCleanFileNames)
{
	FText Reason;
	EXPECT_TRUE(FPaths::ValidatePath(TEXT("a/b.txt"), &Reason));
	EXPECT_TRUE(FPaths::ValidatePath(TEXT("C:/a/b.txt")));
	EXPECT_FALSE(FPaths::ValidatePath(TEXT(""), &Reason));
	EXPECT_FALSE(FPaths::ValidatePath(TEXT("a/b?.txt"), &Reason));
	EXPECT_TRUE(Reason.ToString().Contains(TEXT("?")));
	EXPECT_FALSE(FPaths::ValidatePath(TEXT("a/b:c")));
	EXPECT_EQ(U8(FPaths::MakeValidFileName(TEXT("a:b*c/d"), '_')), "a_b_c_d");
	EXPECT_EQ(U8(FPaths::MakeValidFileName(TEXT("a:b"))), "ab");
}

// -------------------------------------------------------------------------------------------------

class ProjectFoldersTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		UE::StandIn::SetProjectFile(FString());
		UE::StandIn::SetEngineDir(FString());
	}
	UE::StandIn::Test::FTempDir Temp;
};

TEST_F(ProjectFoldersTest, FoldersFollowTheProjectFile)
{
	const std::string Root = Temp.PathUtf8();
	UE::StandIn::Test::WriteFileBytes(Root + "/Demo/Demo.uproject", "{}");
	UE::StandIn::SetProjectFile(Temp.Path() / TEXT("Demo/../Demo/Demo.uproject"));

	EXPECT_EQ(U8(FPaths::GetProjectFilePath()), Root + "/Demo/Demo.uproject");
	EXPECT_EQ(U8(FPaths::ProjectDir()), Root + "/Demo/");
	EXPECT_EQ(U8(FPaths::ProjectContentDir()), Root + "/Demo/Content/");
	EXPECT_EQ(U8(FPaths::ProjectSavedDir()), Root + "/Demo/Saved/");
	EXPECT_EQ(U8(FPaths::ProjectLogDir()), Root + "/Demo/Saved/Logs/");
	EXPECT_EQ(U8(FPaths::ProjectConfigDir()), Root + "/Demo/Config/");
	EXPECT_EQ(U8(FPaths::ProjectPluginsDir()), Root + "/Demo/Plugins/");
	EXPECT_EQ(U8(FApp::GetProjectName()), "Demo");
	EXPECT_TRUE(FApp::HasProjectName());

	UE::StandIn::SetProjectFile(FString());
	EXPECT_EQ(U8(FApp::GetProjectName()), "");
	EXPECT_EQ(U8(FPaths::ProjectDir()), U8(FPaths::LaunchDir()));
}

TEST_F(ProjectFoldersTest, EngineFolderDefaultsBesideTheLibrariesAndCanBeSet)
{
	const FString Default = FPaths::EngineDir();
	EXPECT_TRUE(Default.StartsWith(TEXT("/")) && Default.EndsWith(TEXT("/")));
	// The build keeps the engine libraries in <Engine>/Binaries/Linux.
	EXPECT_TRUE(FPaths::DirectoryExists(Default / TEXT("Binaries/Linux")));

	UE::StandIn::SetEngineDir(Temp.Path() / TEXT("Engine"));
	EXPECT_EQ(U8(FPaths::EngineDir()), Temp.PathUtf8() + "/Engine/");
	EXPECT_EQ(U8(FPaths::EngineContentDir()), Temp.PathUtf8() + "/Engine/Content/");
	EXPECT_EQ(U8(FPaths::RootDir()), Temp.PathUtf8() + "/");
	UE::StandIn::SetEngineDir(FString());
	EXPECT_EQ(U8(FPaths::EngineDir()), U8(Default));
}

TEST(EngineVersionTest, ReportsFiveEight)
{
	const FEngineVersion& Version = FEngineVersion::Current();
	EXPECT_EQ(Version.GetMajor(), 5u);
	EXPECT_EQ(Version.GetMinor(), 8u);
	EXPECT_EQ(Version.GetPatch(), 0u);
	EXPECT_EQ(Version.GetChangelist(), 0u);
	EXPECT_EQ(U8(Version.GetBranch()), "++UE5+Release-5.8");
	EXPECT_EQ(U8(Version.ToString(EVersionComponent::Major)), "5");
	EXPECT_EQ(U8(Version.ToString(EVersionComponent::Minor)), "5.8");
	EXPECT_EQ(U8(Version.ToString(EVersionComponent::Patch)), "5.8.0");
	EXPECT_EQ(U8(Version.ToString()), "5.8.0-0+++UE5+Release-5.8");
	EXPECT_EQ(U8(FApp::GetBuildVersion()), "++UE5+Release-5.8-CL-0");

	FEngineVersion Parsed;
	ASSERT_TRUE(FEngineVersion::Parse(Version.ToString(), Parsed));
	EXPECT_TRUE(Parsed.ExactMatch(Version));
	ASSERT_TRUE(FEngineVersion::Parse(TEXT("5.3"), Parsed));
	EXPECT_EQ(Parsed.GetMinor(), 3u);
	EXPECT_FALSE(FEngineVersion::Parse(TEXT("5"), Parsed));
	EXPECT_FALSE(FEngineVersion::Parse(TEXT("5.x"), Parsed));
}
