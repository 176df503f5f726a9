#include "Common/OrvaneAIPrivateFiles.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	/** Makes a finished rename survive a crash of the machine, not only of the process. */
	void SyncDirectoryOf(const std::string& Path)
	{
		const std::string::size_type Slash = Path.find_last_of('/');
		const std::string Directory = Slash == std::string::npos ? std::string(".") : Path.substr(0, Slash == 0 ? 1 : Slash);
		const int FileDescriptor = ::open(Directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (FileDescriptor >= 0)
		{
			(void)::fsync(FileDescriptor);
			::close(FileDescriptor);
		}
	}

	/** A name beside the target that no other writer picks; O_EXCL refuses it should one exist anyway. */
	std::string TemporaryPathFor(const std::string& TargetPath)
	{
		return TargetPath + ".tmp-" + OrvaneAIPrivateFiles::ToUtf8(FGuid::NewGuid().ToString(EGuidFormats::DigitsLower));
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
		const std::string Native = OrvaneAIPrivateFiles::ToUtf8(Path);
		const int Result = Links == OrvaneAIPrivateFiles::ELinks::Refuse ? ::lstat(Native.c_str(), &Status) : ::stat(Native.c_str(), &Status);
		return (Result == 0 && S_ISREG(Status.st_mode)) ? (int64)Status.st_size : -1;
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
	const std::string Temporary = TemporaryPathFor(TargetPath);
	const mode_t CreateMode = Mode == UserDefaultMode ? 0666 : 0600;
	const int FileDescriptor = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, CreateMode);
	if (FileDescriptor < 0) { return false; }
	bool bWritten = WriteAndSetMode(FileDescriptor, Bytes, Count, Mode);
	bWritten = (::close(FileDescriptor) == 0) && bWritten;
	if (!bWritten || ::rename(Temporary.c_str(), TargetPath.c_str()) != 0)
	{
		const int ErrorNumber = errno;
		::unlink(Temporary.c_str());
		errno = ErrorNumber;
		return false;
	}
	SyncDirectoryOf(TargetPath);
	return true;
}

bool OrvaneAIPrivateFiles::WriteNewPrivateFile(const std::string& Path, const void* Bytes, size_t Count)
{
	const int FileDescriptor = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
	if (FileDescriptor < 0) { return false; }
	const bool bWritten = WriteAll(FileDescriptor, Bytes, Count);
	if (::close(FileDescriptor) != 0 || !bWritten)
	{
		const int ErrorNumber = errno;
		::unlink(Path.c_str());
		errno = ErrorNumber;
		return false;
	}
	return true;
}

bool OrvaneAIPrivateFiles::ReadRegularFile(const FString& Path, TArray<uint8>& OutBytes, int64 MaxBytes, ELinks Links)
{
	return ReadRange(Path, Links, OutBytes, FMath::Clamp<int64>(MaxBytes, 0, MAX_int32), false);
}

bool OrvaneAIPrivateFiles::ReadRegularFileTail(const FString& Path, TArray<uint8>& OutBytes, int64 MaxBytes, ELinks Links)
{
	return ReadRange(Path, Links, OutBytes, FMath::Clamp<int64>(MaxBytes, 0, MAX_int32), true);
}

bool OrvaneAIPrivateFiles::LoadRegularFileToString(FString& OutText, const FString& Path, int64 MaxBytes)
{
	TArray<uint8> Bytes;
	if (!ReadRegularFile(Path, Bytes, MaxBytes)) { return false; }
	FFileHelper::BufferToString(OutText, Bytes.GetData(), Bytes.Num());
	return true;
}

bool OrvaneAIPrivateFiles::IsRegularFileNoFollow(const FString& Path)
{
	struct stat Status {};
	return ::lstat(ToUtf8(Path).c_str(), &Status) == 0 && S_ISREG(Status.st_mode);
}

bool OrvaneAIPrivateFiles::HoldsNonFolder(const FString& Path)
{
	struct stat Status {};
	return ::lstat(ToUtf8(Path).c_str(), &Status) == 0 && !S_ISDIR(Status.st_mode);
}
