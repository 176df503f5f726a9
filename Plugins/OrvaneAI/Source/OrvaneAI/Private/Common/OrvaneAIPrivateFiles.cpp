#include "Common/OrvaneAIPrivateFiles.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Module/OrvaneAIModule.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
	/** Closes the descriptor it holds, keeping errno as the failure that matters left it. */
	struct FDescriptor
	{
		int Fd = -1;
		explicit FDescriptor(int InFd) : Fd(InFd) {}
		~FDescriptor()
		{
			if (Fd < 0) { return; }
			const int ErrorNumber = errno;
			::close(Fd);
			errno = ErrorNumber;
		}
		FDescriptor(const FDescriptor&) = delete;
		FDescriptor& operator=(const FDescriptor&) = delete;
		bool IsOpen() const { return Fd >= 0; }
	};

	/** The private trees: below these folders nothing follows a link. */
	TArray<FString> PrivateRoots()
	{
		TArray<FString> Roots = FOrvaneAIModule::GetConfigDirCandidates();
		Roots.Add(FPaths::ProjectSavedDir());
		for (FString& Root : Roots)
		{
			Root = FPaths::ConvertRelativePathToFull(Root);
			while (Root.Len() > 1 && Root.EndsWith(TEXT("/"))) { Root.LeftChopInline(1); }
		}
		return Roots;
	}

	/**
	 * How a path is reached: the folder opened as the start (links followed, as the user set it up) and the names
	 * below it, the last being the entry itself. Inside a private tree the start is the tree's root; elsewhere it
	 * is the entry's own folder.
	 */
	struct FRoute
	{
		std::string Start;
		std::vector<std::string> Steps;
		bool bInPrivateTree = false;
	};

	bool RouteTo(const FString& Path, FRoute& Out)
	{
		Out.bInPrivateTree = false;
		const FString Full = FPaths::ConvertRelativePathToFull(Path);
		FString Start = FPaths::GetPath(Full);
		FString Below = FPaths::GetCleanFilename(Full);
		for (const FString& Root : PrivateRoots())
		{
			if (Full.StartsWith(Root + TEXT("/"), ESearchCase::CaseSensitive))
			{
				Start = Root;
				Below = Full.RightChop(Root.Len() + 1);
				Out.bInPrivateTree = true;
				break;
			}
		}
		Out.Start = OrvaneAIPrivateFiles::ToUtf8(Start.IsEmpty() ? FString(TEXT("/")) : Start);
		Out.Steps.clear();
		TArray<FString> Names;
		Below.ParseIntoArray(Names, TEXT("/"), true);
		for (const FString& Name : Names)
		{
			if (Name == TEXT(".")) { continue; }
			if (Name == TEXT("..")) { errno = EACCES; return false; }
			Out.Steps.push_back(OrvaneAIPrivateFiles::ToUtf8(Name));
		}
		if (Out.Steps.empty()) { errno = EISDIR; return false; }
		return true;
	}

	/** The folder holding the route's entry, opened one step at a time without following a link; -1 with errno set. */
	int OpenFolderOf(const FRoute& Route)
	{
		int Folder = ::open(Route.Start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		for (size_t Index = 0; Folder >= 0 && Index + 1 < Route.Steps.size(); ++Index)
		{
			const int Next = ::openat(Folder, Route.Steps[Index].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
			const int ErrorNumber = errno;
			::close(Folder);
			errno = ErrorNumber;
			Folder = Next;
		}
		return Folder;
	}

	/** The entry's folder (opened) and its own name; Folder.Fd is -1 (errno set) when it cannot be reached. */
	struct FEntry
	{
		FDescriptor Folder{ -1 };
		std::string Name;
	};

	void OpenEntry(const FString& Path, FEntry& Out)
	{
		FRoute Route;
		if (!RouteTo(Path, Route)) { return; }
		Out.Name = Route.Steps.back();
		Out.Folder.Fd = OpenFolderOf(Route);
	}

	/**
	 * What is at the path; a link at it is followed only where Links allows it, never inside a private tree. Only a
	 * look, not an open: each folder on the way is looked at without following it, which costs a call per folder
	 * where opening them one by one would cost three.
	 */
	bool StatEntry(const FString& Path, OrvaneAIPrivateFiles::ELinks Links, struct stat& OutStatus)
	{
		FRoute Route;
		if (!RouteTo(Path, Route)) { return false; }
		std::string Walked = Route.Start;
		for (size_t Index = 0; Index + 1 < Route.Steps.size(); ++Index)
		{
			Walked += "/" + Route.Steps[Index];
			if (::lstat(Walked.c_str(), &OutStatus) != 0 || !S_ISDIR(OutStatus.st_mode)) { return false; }
		}
		Walked += "/" + Route.Steps.back();
		const bool bFollow = Links == OrvaneAIPrivateFiles::ELinks::Follow && !Route.bInPrivateTree;
		return (bFollow ? ::stat(Walked.c_str(), &OutStatus) : ::lstat(Walked.c_str(), &OutStatus)) == 0;
	}

	/** A name beside the target that no other writer picks; O_EXCL refuses it should one exist anyway. */
	std::string TemporaryNameFor(const std::string& TargetName)
	{
		return TargetName + ".tmp-" + OrvaneAIPrivateFiles::ToUtf8(FGuid::NewGuid().ToString(EGuidFormats::DigitsLower));
	}

	bool WriteAndSetMode(int FileDescriptor, const void* Bytes, size_t Count, int32 Mode)
	{
		if (!OrvaneAIPrivateFiles::WriteAll(FileDescriptor, Bytes, Count)) { return false; }
		if (Mode == OrvaneAIPrivateFiles::OwnerOnlyMode)
		{
			// Created 0600 already, so at most that wide; this only restores bits an unusual umask took away.
			(void)::fchmod(FileDescriptor, (mode_t)Mode);
		}
		else if (Mode != OrvaneAIPrivateFiles::UserDefaultMode && ::fchmod(FileDescriptor, (mode_t)Mode) != 0)
		{
			return false;
		}
		return ::fsync(FileDescriptor) == 0;
	}

	/** The size of the regular file at Path, or -1 for anything else (checked before opening, so a FIFO is never opened). */
	int64 RegularFileSize(const FString& Path, OrvaneAIPrivateFiles::ELinks Links)
	{
		struct stat Status {};
		return (StatEntry(Path, Links, Status) && S_ISREG(Status.st_mode)) ? (int64)Status.st_size : -1;
	}

	/** Reads the whole file, or its last MaxBytes when bTail; through the engine's file layer like every other read. */
	bool ReadRange(const FString& Path, OrvaneAIPrivateFiles::ELinks Links, TArray<uint8>& OutBytes, int64 MaxBytes, bool bTail)
	{
		OutBytes.Reset();
		const int64 Size = RegularFileSize(Path, Links);
		if (Size < 0 || (!bTail && Size > MaxBytes)) { return false; }
		const TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenRead(*Path));
		if (!Handle) { return false; }
		const int64 Count = FMath::Min(Handle->Size(), MaxBytes);
		if (Count < 0 || !Handle->Seek(Handle->Size() - Count)) { return false; }
		OutBytes.SetNumUninitialized((int32)Count);
		if (Count > 0 && !Handle->Read(OutBytes.GetData(), Count))
		{
			OutBytes.Reset();
			return false;
		}
		return true;
	}
}

std::string OrvaneAIPrivateFiles::ToUtf8(const FString& Text)
{
	const FTCHARToUTF8 Converted(*Text, Text.Len());
	return std::string(Converted.Get(), (size_t)Converted.Length());
}

bool OrvaneAIPrivateFiles::WriteAll(int FileDescriptor, const void* Bytes, size_t Count)
{
	const uint8* Next = static_cast<const uint8*>(Bytes);
	while (Count > 0)
	{
		const ssize_t Written = ::write(FileDescriptor, Next, Count);
		if (Written < 0 && errno == EINTR) { continue; }
		if (Written <= 0) { return false; }
		Next += Written;
		Count -= (size_t)Written;
	}
	return true;
}

bool OrvaneAIPrivateFiles::MakePrivateDirectory(const FString& Directory, int32* OutErrno)
{
	IFileManager& FileManager = IFileManager::Get();
	if (Directory.IsEmpty() || FileManager.DirectoryExists(*Directory)) { return true; }
	const FString Parent = FPaths::GetPath(Directory);
	if (!Parent.IsEmpty()) { FileManager.MakeDirectory(*Parent, true); }
	if (::mkdir(ToUtf8(Directory).c_str(), 0700) == 0) { return true; }
	const int32 ErrorNumber = errno;
	// Another writer may have created it at the same moment: what counts is that it exists now.
	if (FileManager.DirectoryExists(*Directory)) { return true; }
	if (OutErrno) { *OutErrno = ErrorNumber; }
	return false;
}

bool OrvaneAIPrivateFiles::ReplaceFile(const std::string& TargetPath, const void* Bytes, size_t Count, int32 Mode)
{
	FEntry Target;
	OpenEntry(FString(UTF8_TO_TCHAR(TargetPath.c_str())), Target);
	if (!Target.Folder.IsOpen()) { return false; }
	const std::string Temporary = TemporaryNameFor(Target.Name);
	const mode_t CreateMode = Mode == UserDefaultMode ? 0666 : 0600;
	const int FileDescriptor = ::openat(Target.Folder.Fd, Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, CreateMode);
	if (FileDescriptor < 0) { return false; }
	bool bWritten = WriteAndSetMode(FileDescriptor, Bytes, Count, Mode);
	bWritten = (::close(FileDescriptor) == 0) && bWritten;
	if (!bWritten || ::renameat(Target.Folder.Fd, Temporary.c_str(), Target.Folder.Fd, Target.Name.c_str()) != 0)
	{
		const int ErrorNumber = errno;
		::unlinkat(Target.Folder.Fd, Temporary.c_str(), 0);
		errno = ErrorNumber;
		return false;
	}
	// Makes the finished rename survive a crash of the machine, not only of the process.
	(void)::fsync(Target.Folder.Fd);
	return true;
}

bool OrvaneAIPrivateFiles::WriteNewPrivateFile(const std::string& Path, const void* Bytes, size_t Count)
{
	FEntry Entry;
	OpenEntry(FString(UTF8_TO_TCHAR(Path.c_str())), Entry);
	if (!Entry.Folder.IsOpen()) { return false; }
	const int FileDescriptor = ::openat(Entry.Folder.Fd, Entry.Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	if (FileDescriptor < 0) { return false; }
	const bool bWritten = WriteAll(FileDescriptor, Bytes, Count);
	if (::close(FileDescriptor) != 0 || !bWritten)
	{
		const int ErrorNumber = errno;
		::unlinkat(Entry.Folder.Fd, Entry.Name.c_str(), 0);
		errno = ErrorNumber;
		return false;
	}
	return true;
}

bool OrvaneAIPrivateFiles::ReplaceTextFile(const FString& TargetPath, const FString& Text, int32 Mode)
{
	const std::string Bytes = ToUtf8(Text);
	return ReplaceFile(ToUtf8(TargetPath), Bytes.data(), Bytes.size(), Mode);
}

int OrvaneAIPrivateFiles::OpenNoFollow(const FString& Path, int Flags, int32 Mode)
{
	FEntry Entry;
	OpenEntry(Path, Entry);
	if (!Entry.Folder.IsOpen()) { return -1; }
	const int FileDescriptor = ::openat(Entry.Folder.Fd, Entry.Name.c_str(), Flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, (mode_t)Mode);
	if (FileDescriptor < 0) { return -1; }
	struct stat Status {};
	if (::fstat(FileDescriptor, &Status) != 0 || !S_ISREG(Status.st_mode))
	{
		::close(FileDescriptor);
		errno = EINVAL;
		return -1;
	}
	return FileDescriptor;
}

bool OrvaneAIPrivateFiles::AppendToFile(const FString& Path, const void* Bytes, size_t Count, int32 Mode)
{
	const FDescriptor File(OpenNoFollow(Path, O_WRONLY | O_APPEND | O_CREAT, Mode));
	return File.IsOpen() && WriteAll(File.Fd, Bytes, Count);
}

bool OrvaneAIPrivateFiles::RemoveFile(const FString& Path)
{
	FEntry Entry;
	OpenEntry(Path, Entry);
	return Entry.Folder.IsOpen() && (::unlinkat(Entry.Folder.Fd, Entry.Name.c_str(), 0) == 0 || errno == ENOENT);
}

std::string OrvaneAIPrivateFiles::RealPath(const FString& Path)
{
	char Resolved[PATH_MAX];
	return ::realpath(ToUtf8(Path).c_str(), Resolved) ? std::string(Resolved) : std::string();
}

bool OrvaneAIPrivateFiles::ReplaceFileInPlace(const FString& Path, const void* Bytes, size_t Count)
{
	const std::string Target = ToUtf8(Path);
	struct stat Status {};
	const int32 Mode = ::lstat(Target.c_str(), &Status) == 0 && S_ISREG(Status.st_mode) ? (int32)(Status.st_mode & 07777) : UserDefaultMode;
	return ReplaceFile(Target, Bytes, Count, Mode);
}

std::string OrvaneAIPrivateFiles::ToEngineTextFileBytes(const FString& Text)
{
	bool bAscii = true;
	for (const TCHAR Character : Text) { bAscii = bAscii && (uint32)Character < 0x80; }
	std::string Bytes;
	if (bAscii)
	{
		Bytes.reserve((size_t)Text.Len());
		for (const TCHAR Character : Text) { Bytes.push_back((char)Character); }
		return Bytes;
	}
	Bytes = "\xFF\xFE";
	auto AppendUnit = [&Bytes](uint32 Unit) { Bytes.push_back((char)(Unit & 0xFF)); Bytes.push_back((char)((Unit >> 8) & 0xFF)); };
	for (const TCHAR Character : Text)
	{
		const uint32 CodePoint = (uint32)Character;
		// Where TCHAR holds whole code points, those beyond the first plane take a surrogate pair.
		if (CodePoint > 0xFFFF)
		{
			AppendUnit(0xD800 + ((CodePoint - 0x10000) >> 10));
			AppendUnit(0xDC00 + ((CodePoint - 0x10000) & 0x3FF));
		}
		else { AppendUnit(CodePoint); }
	}
	return Bytes;
}

bool OrvaneAIPrivateFiles::ReadRegularFile(const FString& Path, TArray<uint8>& OutBytes, int64 MaxBytes, ELinks Links)
{
	return ReadRange(Path, Links, OutBytes, FMath::Clamp<int64>(MaxBytes, 0, MAX_int32), false);
}

bool OrvaneAIPrivateFiles::ReadRegularFileInBlocks(const FString& Path, ELinks Links, int64 BlockBytes, TFunctionRef<void(const uint8* Bytes, int64 Count)> Visit)
{
	if (RegularFileSize(Path, Links) < 0) { return false; }
	const TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenRead(*Path));
	if (!Handle) { return false; }
	TArray<uint8> Block;
	Block.SetNumUninitialized((int32)FMath::Clamp<int64>(BlockBytes, 1, MAX_int32));
	for (int64 Left = Handle->Size(); Left > 0;)
	{
		const int64 Count = FMath::Min<int64>(Left, Block.Num());
		if (!Handle->Read(Block.GetData(), Count)) { return false; }
		Visit(Block.GetData(), Count);
		Left -= Count;
	}
	return true;
}

bool OrvaneAIPrivateFiles::ReadRegularFileTail(const FString& Path, TArray<uint8>& OutBytes, int64 MaxBytes, ELinks Links)
{
	return ReadRange(Path, Links, OutBytes, FMath::Clamp<int64>(MaxBytes, 0, MAX_int32), true);
}

bool OrvaneAIPrivateFiles::ReadRegularFileBefore(const FString& Path, int64 End, int64 MaxBytes, TArray<uint8>& OutBytes, int64& OutStart, ELinks Links)
{
	OutBytes.Reset();
	OutStart = 0;
	if (RegularFileSize(Path, Links) < 0) { return false; }
	const TUniquePtr<IFileHandle> Handle(FPlatformFileManager::Get().GetPlatformFile().OpenRead(*Path));
	if (!Handle) { return false; }
	const int64 Size = Handle->Size();
	const int64 Last = (End < 0 || End > Size) ? Size : End;
	OutStart = FMath::Max<int64>(0, Last - FMath::Clamp<int64>(MaxBytes, 0, MAX_int32));
	if (!Handle->Seek(OutStart)) { return false; }
	OutBytes.SetNumUninitialized((int32)(Last - OutStart));
	if (OutBytes.Num() > 0 && !Handle->Read(OutBytes.GetData(), OutBytes.Num()))
	{
		OutBytes.Reset();
		return false;
	}
	return true;
}

bool OrvaneAIPrivateFiles::LoadRegularFileToString(FString& OutText, const FString& Path, int64 MaxBytes, ELinks Links)
{
	TArray<uint8> Bytes;
	if (!ReadRegularFile(Path, Bytes, MaxBytes, Links)) { return false; }
	FFileHelper::BufferToString(OutText, Bytes.GetData(), Bytes.Num());
	return true;
}

bool OrvaneAIPrivateFiles::IsRegularFileNoFollow(const FString& Path)
{
	struct stat Status {};
	return StatEntry(Path, ELinks::Refuse, Status) && S_ISREG(Status.st_mode);
}

bool OrvaneAIPrivateFiles::IsFolderNoFollow(const FString& Path)
{
	struct stat Status {};
	return StatEntry(Path, ELinks::Refuse, Status) && S_ISDIR(Status.st_mode);
}

TArray<FString> OrvaneAIPrivateFiles::RegularFilesIn(const FString& Folder, const TArray<FString>& Names)
{
	TArray<FString> Regular;
	// Opened as the holder of a name inside it, so a tree's root may be a link and nothing below it may.
	FRoute Route;
	const FDescriptor Opened(RouteTo(FPaths::Combine(Folder, TEXT("entry")), Route) ? OpenFolderOf(Route) : -1);
	if (!Opened.IsOpen()) { return Regular; }
	for (const FString& Name : Names)
	{
		struct stat Status {};
		const bool bPlainName = !Name.IsEmpty() && !Name.Contains(TEXT("/"));
		if (bPlainName && ::fstatat(Opened.Fd, ToUtf8(Name).c_str(), &Status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(Status.st_mode)) { Regular.Add(Name); }
	}
	return Regular;
}

bool OrvaneAIPrivateFiles::HoldsNonFolder(const FString& Path)
{
	struct stat Status {};
	return ::lstat(ToUtf8(Path).c_str(), &Status) == 0 && !S_ISDIR(Status.st_mode);
}

OrvaneAIPrivateFiles::FEntryStatus OrvaneAIPrivateFiles::LookAt(const FString& Path)
{
	FEntryStatus Result;
	FRoute Route;
	if (!RouteTo(Path, Route))
	{
		Result.Kind = EEntryKind::Unreachable;
		Result.Errno = errno;
		return Result;
	}
	const FDescriptor Folder(OpenFolderOf(Route));
	struct stat Status {};
	if (!Folder.IsOpen() || ::fstatat(Folder.Fd, Route.Steps.back().c_str(), &Status, AT_SYMLINK_NOFOLLOW) != 0)
	{
		Result.Errno = errno;
		// A folder on the way that is missing (or a file) means the entry is missing too; a link there (ELOOP inside
		// a private tree) or a refused look keeps it out of reach.
		Result.Kind = (Result.Errno == ENOENT || Result.Errno == ENOTDIR) ? EEntryKind::Missing : EEntryKind::Unreachable;
		return Result;
	}
	if (S_ISREG(Status.st_mode)) { Result.Kind = EEntryKind::RegularFile; Result.Size = (int64)Status.st_size; }
	else if (S_ISDIR(Status.st_mode)) { Result.Kind = EEntryKind::Folder; }
	else if (S_ISLNK(Status.st_mode)) { Result.Kind = EEntryKind::Link; }
	else { Result.Kind = EEntryKind::Other; }
	return Result;
}

bool OrvaneAIPrivateFiles::RenameBeside(const FString& Path, const FString& NewName)
{
	FEntry Entry;
	OpenEntry(Path, Entry);
	if (!Entry.Folder.IsOpen()) { return false; }
	const std::string Target = ToUtf8(NewName);
	if (Target.empty() || Target.find('/') != std::string::npos) { errno = EINVAL; return false; }
	struct stat Status {};
	if (::fstatat(Entry.Folder.Fd, Target.c_str(), &Status, AT_SYMLINK_NOFOLLOW) == 0) { errno = EEXIST; return false; }
	if (::renameat(Entry.Folder.Fd, Entry.Name.c_str(), Entry.Folder.Fd, Target.c_str()) != 0) { return false; }
	(void)::fsync(Entry.Folder.Fd);
	return true;
}
