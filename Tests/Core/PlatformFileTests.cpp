// Files on a real temporary folder: encodings both ways, appends, line arrays, the file manager and the
// platform file layer.
#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "StandIn/LogCapture.h"
#include "Templates/UniquePtr.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using UE::StandIn::Test::ReadFileBytes;
using UE::StandIn::Test::WriteFileBytes;

namespace
{
	std::string U8(const FString& S) { return TCHAR_TO_UTF8(*S); }
	FString T(const std::string& S) { return FString(UTF8_TO_TCHAR(S.c_str())); }

	std::string Bytes(std::initializer_list<int> Values)
	{
		std::string Result;
		for (const int V : Values) { Result += (char)V; }
		return Result;
	}

	std::vector<std::string> ToStrings(const TArray<FString>& Items)
	{
		std::vector<std::string> Result;
		for (const FString& Item : Items) { Result.push_back(U8(Item)); }
		return Result;
	}
}

class FileTest : public ::testing::Test
{
protected:
	std::string Native(const char* Relative) const { return Temp.PathUtf8() + "/" + Relative; }
	FString Path(const char* Relative) const { return T(Native(Relative)); }
	UE::StandIn::Test::FTempDir Temp;
};

// -------------------------------------------------------------------------------------------------
// Encodings

TEST_F(FileTest, SaveStringToFileWritesEachEncoding)
{
	using EEncoding = FFileHelper::EEncodingOptions;
	struct FRow { const char16_t* Text; EEncoding Encoding; std::string Expected; };
	const FRow Rows[] = {
		{ u"abc", EEncoding::AutoDetect, "abc" },
		{ u"a\u00e9", EEncoding::AutoDetect, Bytes({ 0xFF, 0xFE, 'a', 0, 0xE9, 0 }) },
		{ u"abc", EEncoding::ForceUnicode, Bytes({ 0xFF, 0xFE, 'a', 0, 'b', 0, 'c', 0 }) },
		{ u"a\u00e9", EEncoding::ForceUTF8, Bytes({ 0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9 }) },
		{ u"a\u00e9", EEncoding::ForceUTF8WithoutBOM, Bytes({ 'a', 0xC3, 0xA9 }) },
		{ u"\U0001F600", EEncoding::ForceUTF8WithoutBOM, Bytes({ 0xF0, 0x9F, 0x98, 0x80 }) },
		{ u"a\u00e9", EEncoding::ForceAnsi, "a?" },
		{ u"x\r\ny\n", EEncoding::ForceUTF8WithoutBOM, "x\r\ny\n" }, // line ends untouched
		{ u"", EEncoding::AutoDetect, "" },
	};
	int32 Index = 0;
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Index);
		const FString File = Path("enc") / FString::FromInt(Index++) + TEXT(".txt");
		ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(Row.Text), *File, Row.Encoding));
		EXPECT_EQ(ReadFileBytes(U8(File)), Row.Expected); // also: the missing "enc" folder was created
	}
}

TEST_F(FileTest, LoadFileToStringDetectsByteOrderMarks)
{
	struct FRow { std::string Bytes; const char16_t* Expected; };
	const FRow Rows[] = {
		{ Bytes({ 0xFF, 0xFE, 'a', 0, 0xE9, 0 }), u"a\u00e9" },
		{ Bytes({ 0xFE, 0xFF, 0, 'a', 0, 0xE9 }), u"a\u00e9" },
		{ Bytes({ 0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9 }), u"a\u00e9" },
		{ Bytes({ 'a', 0xC3, 0xA9 }), u"a\u00e9" },
		{ Bytes({ 'a', 0xFF, 'b' }), u"a?b" },                        // invalid UTF-8
		{ Bytes({ 'a', 0xC3 }), u"a?" },                              // cut UTF-8
		{ Bytes({ 0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE }), u"\U0001F600" }, // surrogate pair
		{ Bytes({ 0xFF, 0xFE, 'a', 0, 'b' }), u"a" },                  // a dangling odd byte
		{ Bytes({ 0xEF, 0xBB, 0xBF }), u"" },
		{ "", u"" },
	};
	int32 Index = 0;
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Index);
		const std::string File = Native("load") + std::to_string(Index++);
		WriteFileBytes(File, Row.Bytes);
		FString Loaded = TEXT("old");
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *T(File)));
		EXPECT_EQ(Loaded.GetStdString(), std::u16string(Row.Expected));

		FString FromBuffer;
		FFileHelper::BufferToString(FromBuffer, (const uint8*)Row.Bytes.data(), (int32)Row.Bytes.size());
		EXPECT_EQ(FromBuffer.GetStdString(), std::u16string(Row.Expected));
	}

	FString Untouched = TEXT("keep");
	EXPECT_FALSE(FFileHelper::LoadFileToString(Untouched, *Path("missing.txt")));
	EXPECT_EQ(U8(Untouched), "keep");
	EXPECT_FALSE(FFileHelper::LoadFileToString(Untouched, *Temp.Path())); // a folder is not a file
}

TEST_F(FileTest, EveryUnicodeEncodingRoundTrips)
{
	using EEncoding = FFileHelper::EEncodingOptions;
	const FString Text(u"Gr\u00f6\u00dfe \u65e5\u672c \U0001F600\r\nline 2");
	for (const EEncoding Encoding : { EEncoding::AutoDetect, EEncoding::ForceUnicode, EEncoding::ForceUTF8, EEncoding::ForceUTF8WithoutBOM })
	{
		SCOPED_TRACE((int)Encoding);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Path("round.txt"), Encoding));
		FString Loaded;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Path("round.txt")));
		EXPECT_EQ(Loaded.GetStdString(), Text.GetStdString());
	}
}

TEST_F(FileTest, AppendAddsToTheEndWithoutAnotherMark)
{
	using EEncoding = FFileHelper::EEncodingOptions;
	const FString Lines = Path("append/lines.jsonl");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("{\"a\":1}\n"), *Lines, EEncoding::ForceUTF8WithoutBOM, &IFileManager::Get(), FILEWRITE_Append));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(u"{\"b\":\"\u00e9\"}\n"), *Lines, EEncoding::ForceUTF8WithoutBOM, &IFileManager::Get(), FILEWRITE_Append));
	EXPECT_EQ(ReadFileBytes(U8(Lines)), "{\"a\":1}\n{\"b\":\"\xC3\xA9\"}\n");

	// A mark goes at the start of the file only.
	const FString Wide = Path("append/wide.txt");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("ab"), *Wide, EEncoding::ForceUnicode, &IFileManager::Get(), FILEWRITE_Append));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("c"), *Wide, EEncoding::ForceUnicode, &IFileManager::Get(), FILEWRITE_Append));
	EXPECT_EQ(ReadFileBytes(U8(Wide)), Bytes({ 0xFF, 0xFE, 'a', 0, 'b', 0, 'c', 0 }));
	FString Loaded;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Loaded, *Wide));
	EXPECT_EQ(U8(Loaded), "abc");

	// Without the flag the file is replaced.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("new"), *Lines));
	EXPECT_EQ(ReadFileBytes(U8(Lines)), "new");
}

TEST_F(FileTest, ConcurrentAppendsNeverInterleave)
{
	// Each call is one O_APPEND write, so whole lines from several threads never mix.
	const FString File = Path("shared.log");
	constexpr int32 Threads = 4;
	constexpr int32 LinesPerThread = 100;
	std::vector<std::thread> Writers;
	for (int32 t = 0; t < Threads; ++t)
	{
		Writers.emplace_back([&File, t]()
		{
			const FString Line = FString::ChrN(2000, (TCHAR)('a' + t)) + TEXT("\n");
			for (int32 i = 0; i < LinesPerThread; ++i)
			{
				FFileHelper::SaveStringToFile(Line, *File, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM, &IFileManager::Get(), FILEWRITE_Append);
			}
		});
	}
	for (std::thread& Writer : Writers) { Writer.join(); }

	TArray<FString> Lines;
	ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Lines, *File));
	ASSERT_EQ(Lines.Num(), Threads * LinesPerThread);
	for (const FString& Line : Lines)
	{
		ASSERT_EQ(Line.Len(), 2000);
		ASSERT_EQ(Line, FString::ChrN(2000, Line[0]));
	}
}

TEST_F(FileTest, LoadFileToStringArrayRows)
{
	struct FRow { std::string Bytes; std::vector<std::string> Lines; };
	const FRow Rows[] = {
		{ "a\nb\n", { "a", "b" } },
		{ "a\nb", { "a", "b" } },
		{ "a\r\nb\r\n", { "a", "b" } },
		{ "a\n\nb", { "a", "", "b" } },
		{ "\n", { "" } },
		{ "\n\n", { "", "" } },
		{ "", {} },
		{ "a\rb\n", { "a\rb" } },  // a lone CR is not a line end
		{ "a\r\r\n", { "a\r" } },
		{ Bytes({ 0xFF, 0xFE, 'x', 0, '\r', 0, '\n', 0, 'y', 0 }), { "x", "y" } },
	};
	int32 Index = 0;
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Index);
		const std::string File = Native("lines") + std::to_string(Index++);
		WriteFileBytes(File, Row.Bytes);
		TArray<FString> Lines = { TEXT("stale") };
		ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Lines, *T(File)));
		EXPECT_EQ(ToStrings(Lines), Row.Lines);
	}
	TArray<FString> Lines;
	EXPECT_FALSE(FFileHelper::LoadFileToStringArray(Lines, *Path("missing")));

	ASSERT_TRUE(FFileHelper::SaveStringArrayToFile({ TEXT("a"), TEXT("b") }, *Path("saved.txt")));
	EXPECT_EQ(ReadFileBytes(Native("saved.txt")), "a\nb\n");
}

TEST_F(FileTest, ByteArraysSaveWholeAndLoadBack)
{
	const FString File = Path("deep/er/bytes.bin");
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(TArray<uint8>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, *File));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(TArray<uint8>{ 0xFF, 0, 0x80 }, *File));
	TArray<uint8> Loaded = { 42 };
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Loaded, *File));
	EXPECT_EQ(Loaded, (TArray<uint8>{ 0xFF, 0, 0x80 }));
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(TArray<uint8>{ 1 }, *File, &IFileManager::Get(), FILEWRITE_Append));
	EXPECT_EQ(ReadFileBytes(U8(File)), Bytes({ 0xFF, 0, 0x80, 1 }));
	EXPECT_FALSE(FFileHelper::LoadFileToArray(Loaded, *Path("missing.bin")));
	EXPECT_EQ(Loaded.Num(), 3);
}

// -------------------------------------------------------------------------------------------------
// File manager

TEST_F(FileTest, DirectoriesAreMadeAndRemoved)
{
	IFileManager& Files = IFileManager::Get();
	EXPECT_TRUE(Files.MakeDirectory(*Temp.Path()));                  // already there
	EXPECT_FALSE(Files.MakeDirectory(*Path("x/y/z")));               // missing parents without Tree
	EXPECT_TRUE(Files.MakeDirectory(*Path("x/y/z"), true));
	EXPECT_TRUE(Files.DirectoryExists(*Path("x/y/z")));
	EXPECT_FALSE(Files.FileExists(*Path("x/y/z")));

	WriteFileBytes(Native("x/y/file.txt"), "1");
	EXPECT_FALSE(Files.DeleteDirectory(*Path("x")));                 // not empty
	EXPECT_TRUE(Files.DeleteDirectory(*Path("x"), true, true));
	EXPECT_FALSE(Files.DirectoryExists(*Path("x")));
	EXPECT_TRUE(Files.DeleteDirectory(*Path("x")));                  // already gone
	EXPECT_FALSE(Files.DeleteDirectory(*Path("x"), true));           // ... unless it must exist
}

TEST_F(FileTest, DeletingATreeRemovesLinksButNotWhatTheyPointTo)
{
	WriteFileBytes(Native("outside/keep.txt"), "keep");
	WriteFileBytes(Native("tree/own.txt"), "x");
	ASSERT_EQ(symlink(Native("outside").c_str(), Native("tree/link").c_str()), 0);
	EXPECT_TRUE(IFileManager::Get().DeleteDirectory(*Path("tree"), true, true));
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*Path("tree")));
	EXPECT_EQ(ReadFileBytes(Native("outside/keep.txt")), "keep");
}

TEST_F(FileTest, DeleteReportsMissingAndReadOnlyFiles)
{
	IFileManager& Files = IFileManager::Get();
	UE::StandIn::FLogCapture Log;
	EXPECT_FALSE(Files.Delete(*Path("missing.txt")));
	EXPECT_EQ(Log.CountIn(TEXT("LogFileManager"), ELogVerbosity::Warning), 1);
	EXPECT_FALSE(Files.Delete(*Path("missing.txt"), false, false, true));
	EXPECT_EQ(Log.CountIn(TEXT("LogFileManager"), ELogVerbosity::Warning), 1); // Quiet

	WriteFileBytes(Native("ro.txt"), "x");
	ASSERT_TRUE(FPlatformFileManager::Get().GetPlatformFile().SetReadOnly(*Path("ro.txt"), true));
	EXPECT_TRUE(Files.IsReadOnly(*Path("ro.txt")));
	EXPECT_FALSE(Files.Delete(*Path("ro.txt"), true, false, true));
	EXPECT_TRUE(Files.FileExists(*Path("ro.txt")));
	EXPECT_TRUE(Files.Delete(*Path("ro.txt"), true, true));
	EXPECT_FALSE(Files.FileExists(*Path("ro.txt")));
}

TEST_F(FileTest, SizesTimesAndStats)
{
	IFileManager& Files = IFileManager::Get();
	WriteFileBytes(Native("five.txt"), "12345");
	EXPECT_EQ(Files.FileSize(*Path("five.txt")), 5);
	EXPECT_EQ(Files.FileSize(*Path("missing.txt")), -1);
	EXPECT_EQ(Files.FileSize(*Temp.Path()), -1);
	EXPECT_EQ(Files.GetTimeStamp(*Path("missing.txt")), FDateTime::MinValue());

	const FDateTime Stamp(2021, 5, 6, 7, 8, 9, 123);
	ASSERT_TRUE(Files.SetTimeStamp(*Path("five.txt"), Stamp));
	EXPECT_EQ(Files.GetTimeStamp(*Path("five.txt")), Stamp);
	EXPECT_FALSE(Files.SetTimeStamp(*Path("missing.txt"), Stamp));

	const FFileStatData File = Files.GetStatData(*Path("five.txt"));
	EXPECT_TRUE(File.bIsValid);
	EXPECT_FALSE(File.bIsDirectory);
	EXPECT_EQ(File.FileSize, 5);
	EXPECT_EQ(File.ModificationTime, Stamp);
	const FFileStatData Folder = Files.GetStatData(*Temp.Path());
	EXPECT_TRUE(Folder.bIsValid && Folder.bIsDirectory);
	EXPECT_FALSE(Files.GetStatData(*Path("missing")).bIsValid);
}

TEST_F(FileTest, FindFilesMatchesTheNameWithoutCaseInByteOrder)
{
	for (const char* Name : { "b.TXT", "a.txt", "c.json", "B.txt", "_x.txt" }) { WriteFileBytes(Native("find/") + Name, "x"); }
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*Path("find/d.txt")));

	TArray<FString> Found;
	IFileManager::Get().FindFiles(Found, *Path("find/*.txt"), true, false);
	EXPECT_EQ(ToStrings(Found), (std::vector<std::string>{ "B.txt", "_x.txt", "a.txt", "b.TXT" }));

	Found.Reset();
	IFileManager::Get().FindFiles(Found, *Path("find/*.txt"), false, true);
	EXPECT_EQ(ToStrings(Found), (std::vector<std::string>{ "d.txt" }));

	Found.Reset();
	IFileManager::Get().FindFiles(Found, *Path("find/*.*"), true, true);
	EXPECT_EQ(Found.Num(), 6);

	Found = { TEXT("kept") };
	IFileManager::Get().FindFiles(Found, *Path("find"), TEXT(".json"));
	EXPECT_EQ(ToStrings(Found), (std::vector<std::string>{ "kept", "c.json" })); // appends
}

TEST_F(FileTest, RecursiveSearchAndIterationOrder)
{
	for (const char* Name : { "root/z.txt", "root/c.txt", "root/a/x.txt", "root/a/b/y.txt", "root/a/b/skip.md" }) { WriteFileBytes(Native(Name), "x"); }
	const std::string Root = Native("root");

	TArray<FString> Found;
	IFileManager::Get().FindFilesRecursive(Found, *T(Root), TEXT("*.txt"), true, false);
	EXPECT_EQ(ToStrings(Found), (std::vector<std::string>{ Root + "/c.txt", Root + "/z.txt", Root + "/a/x.txt", Root + "/a/b/y.txt" }));

	IFileManager::Get().FindFilesRecursive(Found, *T(Root), TEXT("*"), false, true, false);
	EXPECT_EQ(Found.Num(), 6); // appended: folders a and a/b

	std::vector<std::string> Visited;
	IFileManager::Get().IterateDirectoryRecursively(*T(Root), [&](const TCHAR* Entry, bool bIsDirectory)
	{
		Visited.push_back(U8(Entry) + (bIsDirectory ? "/" : ""));
		return true;
	});
	EXPECT_EQ(Visited, (std::vector<std::string>{ Root + "/a/", Root + "/a/b/", Root + "/a/b/skip.md", Root + "/a/b/y.txt", Root + "/a/x.txt", Root + "/c.txt", Root + "/z.txt" }));

	int32 Count = 0;
	EXPECT_FALSE(IFileManager::Get().IterateDirectory(*T(Root), [&](const TCHAR*, bool) { return ++Count < 2; }));
	EXPECT_EQ(Count, 2); // stopped by the visitor
	EXPECT_FALSE(IFileManager::Get().IterateDirectory(*Path("missing"), [](const TCHAR*, bool) { return true; }));
}

TEST_F(FileTest, LinksAreFollowedButLoopsEndOnce)
{
	WriteFileBytes(Native("real/data.txt"), "x");
	ASSERT_EQ(symlink(Native("real").c_str(), Native("real/loop").c_str()), 0);
	ASSERT_EQ(symlink(Native("real/data.txt").c_str(), Native("alias.txt").c_str()), 0);
	EXPECT_TRUE(IFileManager::Get().FileExists(*Path("alias.txt")));
	EXPECT_EQ(IFileManager::Get().FileSize(*Path("alias.txt")), 1);
	EXPECT_TRUE(IFileManager::Get().DirectoryExists(*Path("real/loop")));

	TArray<FString> Found;
	IFileManager::Get().FindFilesRecursive(Found, *Path("real"), TEXT("*.txt"), true, false);
	EXPECT_EQ(ToStrings(Found), (std::vector<std::string>{ Native("real/data.txt") }));
	TArray<FString> Walked;
	FPlatformFileManager::Get().GetPlatformFile().FindFilesRecursively(Walked, *Path("real"), TEXT("txt"));
	EXPECT_EQ(ToStrings(Walked), (std::vector<std::string>{ Native("real/data.txt") }));
}

TEST_F(FileTest, MoveAndCopy)
{
	IFileManager& Files = IFileManager::Get();
	WriteFileBytes(Native("src.txt"), "source");
	WriteFileBytes(Native("other.txt"), "other");
	EXPECT_FALSE(Files.Move(*Path("other.txt"), *Path("src.txt"), false)); // no replacing
	EXPECT_TRUE(Files.Move(*Path("new/dir/moved.txt"), *Path("src.txt")));
	EXPECT_FALSE(Files.FileExists(*Path("src.txt")));
	EXPECT_EQ(ReadFileBytes(Native("new/dir/moved.txt")), "source");
	EXPECT_TRUE(Files.Move(*Path("other.txt"), *Path("new/dir/moved.txt")));
	EXPECT_EQ(ReadFileBytes(Native("other.txt")), "source");
	EXPECT_FALSE(Files.Move(*Path("x.txt"), *Path("gone.txt")));

	EXPECT_EQ(Files.Copy(*Path("copy/c.txt"), *Path("other.txt")), (uint32)COPY_OK);
	EXPECT_EQ(ReadFileBytes(Native("copy/c.txt")), "source");
	EXPECT_EQ(Files.Copy(*Path("copy/c.txt"), *Path("other.txt"), false), (uint32)COPY_Fail);
	EXPECT_EQ(Files.Copy(*Path("copy/d.txt"), *Path("gone.txt")), (uint32)COPY_Fail);
}

TEST_F(FileTest, AMoveOverALargeFileALinkOrAFifoReplacesOnlyWhatIsAtTheTarget)
{
	// A large file at the target is held open while it is replaced and let go after: the move must still replace
	// exactly what was there, and never open (and so wait on) what is not a file.
	IFileManager& Files = IFileManager::Get();
	const std::string Large(2 << 20, 'L');
	WriteFileBytes(Native("kept.bin"), Large);
	ASSERT_EQ(::symlink(Native("kept.bin").c_str(), Native("link.bin").c_str()), 0);
	ASSERT_EQ(::mkfifo(Native("fifo.bin").c_str(), 0600), 0);
	WriteFileBytes(Native("large.bin"), Large);
	for (const char* Target : { "large.bin", "link.bin", "fifo.bin" })
	{
		const std::string Moved = std::string("moved over ") + Target;
		WriteFileBytes(Native("src.bin"), Moved);
		EXPECT_TRUE(Files.Move(*Path(Target), *Path("src.bin"))) << Target;
		struct stat Info;
		ASSERT_EQ(::lstat(Native(Target).c_str(), &Info), 0) << Target;
		EXPECT_TRUE(S_ISREG(Info.st_mode)) << Target;
		EXPECT_EQ(ReadFileBytes(Native(Target)), Moved) << Target;
		EXPECT_FALSE(Files.FileExists(*Path("src.bin"))) << Target;
	}
	EXPECT_EQ(ReadFileBytes(Native("kept.bin")), Large); // the file the link named is untouched
}

TEST_F(FileTest, ReaderAndWriterArchives)
{
	TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*Path("arch/data.bin")));
	ASSERT_TRUE(Writer);
	EXPECT_TRUE(Writer->IsSaving());
	int32 Value = 0x01020304;
	*Writer << Value;
	Writer->Serialize((void*)"xyz", 3);
	EXPECT_EQ(Writer->Tell(), 7);
	EXPECT_TRUE(Writer->Close());
	EXPECT_EQ(ReadFileBytes(Native("arch/data.bin")), Bytes({ 4, 3, 2, 1, 'x', 'y', 'z' }));

	TUniquePtr<FArchive> Reader(IFileManager::Get().CreateFileReader(*Path("arch/data.bin")));
	ASSERT_TRUE(Reader);
	EXPECT_TRUE(Reader->IsLoading());
	EXPECT_EQ(Reader->TotalSize(), 7);
	int32 ReadValue = 0;
	*Reader << ReadValue;
	EXPECT_EQ(ReadValue, 0x01020304);
	char Rest[4] = {};
	Reader->Serialize(Rest, 3);
	EXPECT_STREQ(Rest, "xyz");
	EXPECT_TRUE(Reader->AtEnd());
	EXPECT_FALSE(Reader->IsError());
	Reader->Serialize(Rest, 1); // past the end
	EXPECT_TRUE(Reader->IsError());

	EXPECT_EQ(IFileManager::Get().CreateFileReader(*Path("missing.bin")), nullptr);
	EXPECT_EQ(IFileManager::Get().CreateFileWriter(*Path("arch/data.bin"), FILEWRITE_NoReplaceExisting), nullptr);
}

TEST_F(FileTest, PlatformFileHandles)
{
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	EXPECT_STREQ((const char*)TCHAR_TO_UTF8(PlatformFile.GetName()), "PhysicalFile");
	WriteFileBytes(Native("handle.txt"), "0123456789");

	TUniquePtr<IFileHandle> Handle(PlatformFile.OpenRead(*Path("handle.txt")));
	ASSERT_TRUE(Handle);
	EXPECT_EQ(Handle->Size(), 10);
	ASSERT_TRUE(Handle->Seek(4));
	uint8 Buffer[4] = {};
	ASSERT_TRUE(Handle->Read(Buffer, 3));
	EXPECT_EQ(std::string((const char*)Buffer), "456");
	EXPECT_EQ(Handle->Tell(), 7);
	ASSERT_TRUE(Handle->SeekFromEnd(-1));
	EXPECT_FALSE(Handle->Read(Buffer, 2)); // only one byte left
	EXPECT_FALSE(Handle->Seek(-1));

	EXPECT_EQ(PlatformFile.OpenRead(*Path("missing.txt")), nullptr);
	EXPECT_EQ(PlatformFile.OpenRead(*Temp.Path()), nullptr);

	TUniquePtr<IFileHandle> Appender(PlatformFile.OpenWrite(*Path("handle.txt"), true));
	ASSERT_TRUE(Appender);
	ASSERT_TRUE(Appender->Write((const uint8*)"AB", 2));
	Appender.Reset();
	EXPECT_EQ(ReadFileBytes(Native("handle.txt")), "0123456789AB");

	ASSERT_TRUE(PlatformFile.SetReadOnly(*Path("handle.txt"), true));
	struct stat Info;
	ASSERT_EQ(stat(Native("handle.txt").c_str(), &Info), 0);
	EXPECT_EQ(Info.st_mode & 0222, 0u);
	ASSERT_TRUE(PlatformFile.SetReadOnly(*Path("handle.txt"), false));
	EXPECT_FALSE(PlatformFile.IsReadOnly(*Path("handle.txt")));
}

TEST_F(FileTest, CopyDirectoryTree)
{
	for (const char* Name : { "from/a.txt", "from/sub/b.txt" }) { WriteFileBytes(Native(Name), Name); }
	WriteFileBytes(Native("to/a.txt"), "existing");
	IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
	ASSERT_TRUE(PlatformFile.CopyDirectoryTree(*Path("to"), *Path("from"), false));
	EXPECT_EQ(ReadFileBytes(Native("to/a.txt")), "existing");
	EXPECT_EQ(ReadFileBytes(Native("to/sub/b.txt")), "from/sub/b.txt");
	ASSERT_TRUE(PlatformFile.CopyDirectoryTree(*Path("to"), *Path("from"), true));
	EXPECT_EQ(ReadFileBytes(Native("to/a.txt")), "from/a.txt");
}

TEST(FifoWatchdogTest, AStepStuckOnTheFifoIsSeenByWhatItWaitsInAndReleased)
{
	// The watchdog of the tests that put FIFOs under file names: no time limit decides, the step's thread waiting
	// in the FIFO's open does. A step that does not touch the FIFO finishes however long it takes.
	const UE::StandIn::Test::FTempDir Folder;
	const std::string Fifo = Folder.PathUtf8() + "/fifo";
	ASSERT_TRUE(UE::StandIn::Test::MakeFifo(Fifo));
	EXPECT_FALSE(UE::StandIn::Test::FinishesWithoutBlockingOnFifo(Fifo, [&Fifo]
	{
		const int Reader = ::open(Fifo.c_str(), O_RDONLY); // waits for a writer: the watchdog opens one
		if (Reader >= 0) { ::close(Reader); }
	})) << "an open that waits for the FIFO's writer is a stuck step";
	EXPECT_TRUE(UE::StandIn::Test::FinishesWithoutBlockingOnFifo(Fifo, []
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(300)); // slow, but not on the FIFO
	}));
}
