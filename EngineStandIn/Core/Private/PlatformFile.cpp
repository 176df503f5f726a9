// The physical file layer (POSIX), the generic parts of IPlatformFile and FPlatformFileManager.
#include "HAL/PlatformFile.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/Paths.h"
#include "Containers/StringConv.h"
#include "Templates/UniquePtr.h"
#include "PlatformInternal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace UE::Core::Private
{
	std::string ToNativePath(const TCHAR* Path)
	{
		std::string Native = Path ? std::string(TCHAR_TO_UTF8(Path)) : std::string();
		std::replace(Native.begin(), Native.end(), '\\', '/');
		return Native;
	}

	FString FromNativePath(const std::string& Path)
	{
		return FString(UTF8_TO_TCHAR(Path.c_str()));
	}
}

namespace
{
	/**
	 * A large regular file at Path, opened so that a move over it does not free it: freeing a large file's cached
	 * pages is most of the time such a move takes. -1 for anything else (nothing is opened that is not a file).
	 */
	int HoldLargeFile(const std::string& Path)
	{
		constexpr off_t LargeFileBytes = 1 << 20;
		struct stat Info;
		if (::lstat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_size < LargeFileBytes) { return -1; }
		const int File = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
		if (File < 0) { return -1; }
		if (::fstat(File, &Info) != 0 || !S_ISREG(Info.st_mode))
		{
			::close(File);
			return -1;
		}
		return File;
	}

	/** Lets a held file go on a thread of its own, so that the move does not wait while the file is freed. */
	void ReleaseInBackground(int File)
	{
		if (File < 0) { return; }
		try
		{
			std::thread([File] { ::close(File); }).detach();
		}
		catch (const std::system_error&)
		{
			::close(File);
		}
	}

	using UE::Core::Private::ToNativePath;
	using UE::Core::Private::FromNativePath;

	constexpr int64 UnixEpochTicks = 621355968000000000;

	FDateTime FromTimespec(int64 Seconds, int64 Nanoseconds)
	{
		return FDateTime(UnixEpochTicks + Seconds * ETimespan::TicksPerSecond + Nanoseconds / ETimespan::NanosecondsPerTick);
	}

	timespec ToTimespec(const FDateTime& Time)
	{
		const int64 Ticks = Time.GetTicks() - UnixEpochTicks;
		int64 Seconds = Ticks / ETimespan::TicksPerSecond;
		int64 Remainder = Ticks % ETimespan::TicksPerSecond;
		if (Remainder < 0) { Remainder += ETimespan::TicksPerSecond; --Seconds; }
		timespec Result;
		Result.tv_sec = (time_t)Seconds;
		Result.tv_nsec = (long)(Remainder * ETimespan::NanosecondsPerTick);
		return Result;
	}

	bool StatFollowingLinks(const std::string& Path, struct stat& Out)
	{
		return !Path.empty() && ::stat(Path.c_str(), &Out) == 0;
	}

	// The folder to open for a listing: "" means the working folder.
	std::string ListingPath(const std::string& Directory)
	{
		return Directory.empty() ? std::string(".") : Directory;
	}

	class FPosixFileHandle final : public IFileHandle
	{
	public:
		explicit FPosixFileHandle(int InFd) : Fd(InFd) {}
		~FPosixFileHandle() override { ::close(Fd); }

		int64 Tell() override { return (int64)::lseek(Fd, 0, SEEK_CUR); }
		bool Seek(int64 NewPosition) override { return NewPosition >= 0 && ::lseek(Fd, (off_t)NewPosition, SEEK_SET) != (off_t)-1; }
		bool SeekFromEnd(int64 RelativeToEnd) override { return RelativeToEnd <= 0 && ::lseek(Fd, (off_t)RelativeToEnd, SEEK_END) != (off_t)-1; }

		bool Read(uint8* Destination, int64 BytesToRead) override
		{
			while (BytesToRead > 0)
			{
				const ssize_t Got = ::read(Fd, Destination, (size_t)BytesToRead);
				if (Got < 0 && errno == EINTR) { continue; }
				if (Got <= 0) { return false; }
				Destination += Got;
				BytesToRead -= Got;
			}
			return true;
		}

		bool Write(const uint8* Source, int64 BytesToWrite) override
		{
			// One write() for the whole buffer; a short write (a full disk, a signal) continues with the rest.
			while (BytesToWrite > 0)
			{
				const ssize_t Put = ::write(Fd, Source, (size_t)BytesToWrite);
				if (Put < 0 && errno == EINTR) { continue; }
				if (Put <= 0) { return false; }
				Source += Put;
				BytesToWrite -= Put;
			}
			return true;
		}

		bool Flush(const bool bFullFlush) override { return !bFullFlush || ::fsync(Fd) == 0; }
		bool Truncate(int64 NewSize) override { return NewSize >= 0 && ::ftruncate(Fd, (off_t)NewSize) == 0; }

		int64 Size() override
		{
			struct stat Info;
			return ::fstat(Fd, &Info) == 0 ? (int64)Info.st_size : -1;
		}

	private:
		int Fd;
	};

	class FPhysicalPlatformFile final : public IPlatformFile
	{
	public:
		using IPlatformFile::IterateDirectory;
		using IPlatformFile::IterateDirectoryStat;

		IPlatformFile* GetLowerLevel() override { return nullptr; }
		void SetLowerLevel(IPlatformFile*) override {}
		const TCHAR* GetName() const override { return TEXT("PhysicalFile"); }

		bool FileExists(const TCHAR* Filename) override
		{
			struct stat Info;
			return StatFollowingLinks(ToNativePath(Filename), Info) && S_ISREG(Info.st_mode);
		}

		int64 FileSize(const TCHAR* Filename) override
		{
			struct stat Info;
			return (StatFollowingLinks(ToNativePath(Filename), Info) && S_ISREG(Info.st_mode)) ? (int64)Info.st_size : -1;
		}

		bool DeleteFile(const TCHAR* Filename) override
		{
			const std::string Path = ToNativePath(Filename);
			struct stat Info;
			// unlink would also take a link to a folder, but never a folder itself; keep folders to DeleteDirectory.
			if (::lstat(Path.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode)) { return false; }
			return ::unlink(Path.c_str()) == 0;
		}

		bool IsReadOnly(const TCHAR* Filename) override
		{
			struct stat Info;
			return StatFollowingLinks(ToNativePath(Filename), Info) && (Info.st_mode & S_IWUSR) == 0;
		}

		bool MoveFile(const TCHAR* To, const TCHAR* From) override
		{
			const std::string Target = ToNativePath(To);
			const std::string Source = ToNativePath(From);
			const int Replaced = HoldLargeFile(Target);
			const bool bMoved = ::rename(Source.c_str(), Target.c_str()) == 0;
			const int RenameError = errno;
			ReleaseInBackground(Replaced);
			if (bMoved) { return true; }
			errno = RenameError;
			if (errno != EXDEV) { return false; }
			// Another device: copy, then remove the source only once the copy is complete.
			std::error_code Error;
			std::filesystem::copy(Source, Target, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, Error);
			if (Error) { return false; }
			std::filesystem::remove_all(Source, Error);
			return !Error;
		}

		bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override
		{
			const std::string Path = ToNativePath(Filename);
			struct stat Info;
			if (!StatFollowingLinks(Path, Info)) { return false; }
			mode_t Mode = Info.st_mode & 07777;
			Mode = bNewReadOnlyValue ? (Mode & ~(mode_t)(S_IWUSR | S_IWGRP | S_IWOTH)) : (Mode | S_IWUSR);
			return ::chmod(Path.c_str(), Mode) == 0;
		}

		FDateTime GetTimeStamp(const TCHAR* Filename) override
		{
			struct stat Info;
			if (!StatFollowingLinks(ToNativePath(Filename), Info)) { return FDateTime::MinValue(); }
			return FromTimespec(Info.st_mtim.tv_sec, Info.st_mtim.tv_nsec);
		}

		void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) override
		{
			timespec Times[2];
			Times[0].tv_sec = 0;
			Times[0].tv_nsec = UTIME_OMIT;
			Times[1] = ToTimespec(DateTime);
			::utimensat(AT_FDCWD, ToNativePath(Filename).c_str(), Times, 0);
		}

		FDateTime GetAccessTimeStamp(const TCHAR* Filename) override
		{
			struct stat Info;
			if (!StatFollowingLinks(ToNativePath(Filename), Info)) { return FDateTime::MinValue(); }
			return FromTimespec(Info.st_atim.tv_sec, Info.st_atim.tv_nsec);
		}

		FString GetFilenameOnDisk(const TCHAR* Filename) override { return FString(Filename); }

		IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite) override
		{
			const int Fd = ::open(ToNativePath(Filename).c_str(), (bAllowWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
			if (Fd < 0) { return nullptr; }
			struct stat Info;
			if (::fstat(Fd, &Info) != 0 || S_ISDIR(Info.st_mode))
			{
				::close(Fd);
				return nullptr;
			}
			return new FPosixFileHandle(Fd);
		}

		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override
		{
			const int Flags = (bAllowRead ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC | (bAppend ? O_APPEND : O_TRUNC);
			const int Fd = ::open(ToNativePath(Filename).c_str(), Flags, 0666);
			return Fd < 0 ? nullptr : new FPosixFileHandle(Fd);
		}

		bool DirectoryExists(const TCHAR* Directory) override
		{
			struct stat Info;
			return StatFollowingLinks(ToNativePath(Directory), Info) && S_ISDIR(Info.st_mode);
		}

		bool CreateDirectory(const TCHAR* Directory) override
		{
			const std::string Path = ToNativePath(Directory);
			return ::mkdir(Path.c_str(), 0777) == 0 || DirectoryExists(Directory);
		}

		bool DeleteDirectory(const TCHAR* Directory) override
		{
			return ::rmdir(ToNativePath(Directory).c_str()) == 0;
		}

		FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) override
		{
			struct statx Info;
			const std::string Path = ToNativePath(FilenameOrDirectory);
			if (Path.empty() || ::statx(AT_FDCWD, Path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &Info) != 0)
			{
				return FFileStatData();
			}
			const bool bDirectory = S_ISDIR(Info.stx_mode);
			const statx_timestamp& Created = (Info.stx_mask & STATX_BTIME) ? Info.stx_btime : Info.stx_ctime;
			return FFileStatData(FromTimespec(Created.tv_sec, Created.tv_nsec), FromTimespec(Info.stx_atime.tv_sec, Info.stx_atime.tv_nsec),
				FromTimespec(Info.stx_mtime.tv_sec, Info.stx_mtime.tv_nsec), bDirectory ? -1 : (int64)Info.stx_size, bDirectory,
				(Info.stx_mode & S_IWUSR) == 0);
		}

		bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override
		{
			return ForEachChild(Directory, [&Visitor](const FString& Path, const std::string& NativePath)
			{
				struct stat Info;
				const bool bDirectory = StatFollowingLinks(NativePath, Info) && S_ISDIR(Info.st_mode);
				return Visitor.Visit(*Path, bDirectory);
			});
		}

		bool IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitor& Visitor) override
		{
			return ForEachChild(Directory, [this, &Visitor](const FString& Path, const std::string&)
			{
				return Visitor.Visit(*Path, GetStatData(*Path));
			});
		}

	private:
		template <typename FunctionType>
		bool ForEachChild(const TCHAR* Directory, FunctionType&& Function)
		{
			const FString Folder(Directory);
			const std::string Native = ToNativePath(Directory);
			DIR* Handle = ::opendir(ListingPath(Native).c_str());
			if (!Handle) { return false; }
			std::vector<std::string> Names;
			while (const dirent* Entry = ::readdir(Handle))
			{
				const std::string Name = Entry->d_name;
				if (Name != "." && Name != "..") { Names.push_back(Name); }
			}
			::closedir(Handle);
			std::sort(Names.begin(), Names.end()); // byte-wise, so listings are the same on every machine

			for (const std::string& Name : Names)
			{
				const FString Path = FPaths::Combine(Folder, FromNativePath(Name));
				const std::string NativePath = Native.empty() ? Name : (Native.back() == '/' ? Native + Name : Native + "/" + Name);
				if (!Function(Path, NativePath)) { return false; }
			}
			return true;
		}
	};

	// Walks folders depth first, entering each real folder once even when links lead to it again.
	template <typename VisitType>
	bool IterateRecursively(IPlatformFile& PlatformFile, const TCHAR* Directory, std::set<std::string>& Entered, VisitType&& Visit)
	{
		return PlatformFile.IterateDirectory(Directory, [&](const TCHAR* Path, bool bIsDirectory) -> bool
		{
			if (!Visit(Path, bIsDirectory)) { return false; }
			if (!bIsDirectory) { return true; }
			char Resolved[PATH_MAX];
			const std::string Native = ToNativePath(Path);
			const std::string Key = ::realpath(Native.c_str(), Resolved) ? std::string(Resolved) : Native;
			if (!Entered.insert(Key).second) { return true; }
			return IterateRecursively(PlatformFile, Path, Entered, Visit);
		});
	}

	std::set<std::string> StartOfWalk(const TCHAR* Directory)
	{
		char Resolved[PATH_MAX];
		const std::string Native = ListingPath(ToNativePath(Directory));
		std::set<std::string> Entered;
		Entered.insert(::realpath(Native.c_str(), Resolved) ? std::string(Resolved) : Native);
		return Entered;
	}

	bool MatchesExtension(const FString& Path, const TCHAR* FileExtension)
	{
		FString Extension(FileExtension ? FileExtension : TEXT(""));
		if (Extension.IsEmpty()) { return true; }
		if (!Extension.StartsWith(TEXT("."))) { Extension = TEXT(".") + Extension; }
		return FPaths::GetCleanFilename(Path).EndsWith(Extension, ESearchCase::IgnoreCase);
	}
}

// -------------------------------------------------------------------------------------------------
// IPlatformFile: the parts every layer shares

IPlatformFile& IPlatformFile::GetPlatformPhysical()
{
	static FPhysicalPlatformFile Physical;
	return Physical;
}

bool IPlatformFile::IterateDirectory(const TCHAR* Directory, FDirectoryVisitorFunc Visitor)
{
	struct FAdapter : FDirectoryVisitor
	{
		FDirectoryVisitorFunc& Func;
		explicit FAdapter(FDirectoryVisitorFunc& InFunc) : Func(InFunc) {}
		bool Visit(const TCHAR* Path, bool bIsDirectory) override { return Func(Path, bIsDirectory); }
	} Adapter(Visitor);
	return IterateDirectory(Directory, Adapter);
}

bool IPlatformFile::IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitorFunc Visitor)
{
	struct FAdapter : FDirectoryStatVisitor
	{
		FDirectoryStatVisitorFunc& Func;
		explicit FAdapter(FDirectoryStatVisitorFunc& InFunc) : Func(InFunc) {}
		bool Visit(const TCHAR* Path, const FFileStatData& Data) override { return Func(Path, Data); }
	} Adapter(Visitor);
	return IterateDirectoryStat(Directory, Adapter);
}

bool IPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor)
{
	std::set<std::string> Entered = StartOfWalk(Directory);
	return IterateRecursively(*this, Directory, Entered, [&Visitor](const TCHAR* Path, bool bIsDirectory) { return Visitor.Visit(Path, bIsDirectory); });
}

bool IPlatformFile::IterateDirectoryStatRecursively(const TCHAR* Directory, FDirectoryStatVisitor& Visitor)
{
	std::set<std::string> Entered = StartOfWalk(Directory);
	return IterateRecursively(*this, Directory, Entered, [this, &Visitor](const TCHAR* Path, bool) { return Visitor.Visit(Path, GetStatData(Path)); });
}

bool IPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitorFunc Visitor)
{
	std::set<std::string> Entered = StartOfWalk(Directory);
	return IterateRecursively(*this, Directory, Entered, [&Visitor](const TCHAR* Path, bool bIsDirectory) { return Visitor(Path, bIsDirectory); });
}

bool IPlatformFile::IterateDirectoryStatRecursively(const TCHAR* Directory, FDirectoryStatVisitorFunc Visitor)
{
	std::set<std::string> Entered = StartOfWalk(Directory);
	return IterateRecursively(*this, Directory, Entered, [this, &Visitor](const TCHAR* Path, bool) { return Visitor(Path, GetStatData(Path)); });
}

void IPlatformFile::FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	IterateDirectory(Directory, [&](const TCHAR* Path, bool bIsDirectory)
	{
		if (!bIsDirectory && MatchesExtension(Path, FileExtension)) { FoundFiles.Add(Path); }
		return true;
	});
}

void IPlatformFile::FindFilesRecursively(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	IterateDirectoryRecursively(Directory, [&](const TCHAR* Path, bool bIsDirectory)
	{
		if (!bIsDirectory && MatchesExtension(Path, FileExtension)) { FoundFiles.Add(Path); }
		return true;
	});
}

bool IPlatformFile::DeleteDirectoryRecursively(const TCHAR* Directory)
{
	std::error_code Error;
	std::filesystem::remove_all(ToNativePath(Directory), Error);
	return !Error && !DirectoryExists(Directory);
}

bool IPlatformFile::CreateDirectoryTree(const TCHAR* Directory)
{
	FString Path(Directory);
	FPaths::NormalizeDirectoryName(Path);
	if (Path.IsEmpty() || DirectoryExists(*Path)) { return true; }
	const FString Parent = FPaths::GetPath(Path);
	if (!Parent.IsEmpty() && Parent != Path && !CreateDirectoryTree(*Parent)) { return false; }
	return CreateDirectory(*Path);
}

bool IPlatformFile::CopyFile(const TCHAR* To, const TCHAR* From, uint32 ReadFlags, uint32 WriteFlags)
{
	TUniquePtr<IFileHandle> Source(OpenRead(From));
	if (!Source) { return false; }
	TUniquePtr<IFileHandle> Target(OpenWrite(To));
	if (!Target) { return false; }
	int64 Remaining = Source->Size();
	std::vector<uint8> Buffer(1 << 20);
	while (Remaining > 0)
	{
		const int64 Chunk = Remaining < (int64)Buffer.size() ? Remaining : (int64)Buffer.size();
		if (!Source->Read(Buffer.data(), Chunk) || !Target->Write(Buffer.data(), Chunk)) { return false; }
		Remaining -= Chunk;
	}
	return true;
}

bool IPlatformFile::CopyDirectoryTree(const TCHAR* DestinationDirectory, const TCHAR* Source, bool bOverwriteAllExisting)
{
	FString From(Source);
	FString To(DestinationDirectory);
	FPaths::NormalizeDirectoryName(From);
	FPaths::NormalizeDirectoryName(To);
	if (!DirectoryExists(*From) || !CreateDirectoryTree(*To)) { return false; }
	const FString Prefix = UE::Core::Private::WithTrailingSlash(From);
	return IterateDirectoryRecursively(*From, [&](const TCHAR* Path, bool bIsDirectory)
	{
		const FString Target = FPaths::Combine(To, FString(Path).RightChop(Prefix.Len()));
		if (bIsDirectory) { return CreateDirectoryTree(*Target); }
		if (!bOverwriteAllExisting && FileExists(*Target)) { return true; }
		return CopyFile(*Target, Path);
	});
}

FString IPlatformFile::ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename)
{
	// File operations resolve relative paths against the working folder, so external programs must too.
	char Buffer[PATH_MAX];
	const FString WorkingFolder = ::getcwd(Buffer, sizeof(Buffer)) ? FromNativePath(Buffer) : FString(TEXT("/"));
	return FPaths::ConvertRelativePathToFull(UE::Core::Private::WithTrailingSlash(WorkingFolder), FString(Filename));
}

FString IPlatformFile::ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename)
{
	return ConvertToAbsolutePathForExternalAppForRead(Filename);
}

// -------------------------------------------------------------------------------------------------
// FPlatformFileManager

FPlatformFileManager& FPlatformFileManager::Get()
{
	static FPlatformFileManager Manager;
	return Manager;
}

IPlatformFile& FPlatformFileManager::GetPlatformFile()
{
	return TopmostPlatformFile ? *TopmostPlatformFile : IPlatformFile::GetPlatformPhysical();
}

void FPlatformFileManager::SetPlatformFile(IPlatformFile& NewTopmostPlatformFile)
{
	TopmostPlatformFile = &NewTopmostPlatformFile;
}

IPlatformFile* FPlatformFileManager::FindPlatformFile(const TCHAR* Name)
{
	for (IPlatformFile* Layer = &GetPlatformFile(); Layer; Layer = Layer->GetLowerLevel())
	{
		if (FCString::Stricmp(Layer->GetName(), Name) == 0) { return Layer; }
	}
	return nullptr;
}
