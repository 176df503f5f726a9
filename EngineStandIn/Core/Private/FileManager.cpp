// IFileManager over the top IPlatformFile layer, with its file reader and writer archives.
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/Paths.h"
#include "Logging/LogMacros.h"
#include "Templates/UniquePtr.h"
#include "Containers/StringConv.h"
#include "PlatformInternal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogFileManager, Log, All);

namespace
{
	FString ErrorText(int Error)
	{
		char Buffer[256] = {};
		const char* Message = strerror_r(Error, Buffer, sizeof(Buffer));
		return FString(UTF8_TO_TCHAR(Message ? Message : ""));
	}

	class FArchiveFileReader final : public FArchive
	{
	public:
		FArchiveFileReader(IFileHandle* InHandle, const TCHAR* InFilename)
			: Handle(InHandle), Filename(InFilename), Size(InHandle->Size())
		{
			SetIsLoading(true);
		}

		void Serialize(void* V, int64 Length) override
		{
			if (Length <= 0) { return; }
			if (!Handle || !Handle->Read((uint8*)V, Length))
			{
				std::memset(V, 0, (size_t)Length);
				SetError();
			}
		}
		int64 Tell() override { return Handle ? Handle->Tell() : (int64)INDEX_NONE; }
		int64 TotalSize() override { return Size; }
		void Seek(int64 InPos) override { if (!Handle || !Handle->Seek(InPos)) { SetError(); } }
		bool Close() override { Handle.Reset(); return !IsError(); }
		FString GetArchiveName() const override { return Filename; }

	private:
		TUniquePtr<IFileHandle> Handle;
		FString Filename;
		int64 Size;
	};

	// Buffers small writes; a write of at least the buffer's size goes straight through as one write, so a
	// whole text saved in one Serialize call reaches the file in one write.
	class FArchiveFileWriter final : public FArchive
	{
	public:
		FArchiveFileWriter(IFileHandle* InHandle, const TCHAR* InFilename)
			: Handle(InHandle), Filename(InFilename)
		{
			SetIsSaving(true);
		}
		~FArchiveFileWriter() override { Close(); }

		void Serialize(void* V, int64 Length) override
		{
			if (Length <= 0 || !Handle) { return; }
			const uint8* Bytes = (const uint8*)V;
			if ((int64)Buffer.size() + Length > BufferLimit) { FlushBuffer(); }
			if (Length >= BufferLimit)
			{
				if (!Handle->Write(Bytes, Length)) { SetError(); }
				return;
			}
			Buffer.insert(Buffer.end(), Bytes, Bytes + Length);
		}
		int64 Tell() override { return Handle ? Handle->Tell() + (int64)Buffer.size() : (int64)INDEX_NONE; }
		int64 TotalSize() override { FlushBuffer(); return Handle ? Handle->Size() : (int64)INDEX_NONE; }
		void Seek(int64 InPos) override { FlushBuffer(); if (!Handle || !Handle->Seek(InPos)) { SetError(); } }
		void Flush() override { FlushBuffer(); if (Handle) { Handle->Flush(); } }
		bool Close() override
		{
			FlushBuffer();
			Handle.Reset();
			return !IsError();
		}
		FString GetArchiveName() const override { return Filename; }

	private:
		static constexpr int64 BufferLimit = 64 * 1024;

		void FlushBuffer()
		{
			if (Buffer.empty() || !Handle) { return; }
			if (!Handle->Write(Buffer.data(), (int64)Buffer.size())) { SetError(); }
			Buffer.clear();
		}

		TUniquePtr<IFileHandle> Handle;
		FString Filename;
		std::vector<uint8> Buffer;
	};

	class FFileManagerGeneric final : public IFileManager
	{
	public:
		using IFileManager::FindFiles;
		using IFileManager::IterateDirectory;
		using IFileManager::IterateDirectoryRecursively;
		using IFileManager::IterateDirectoryStat;
		using IFileManager::IterateDirectoryStatRecursively;

		FArchive* CreateFileReader(const TCHAR* Filename, uint32 ReadFlags) override
		{
			IFileHandle* Handle = Low().OpenRead(Filename, (ReadFlags & FILEREAD_AllowWrite) != 0);
			if (!Handle)
			{
				checkf(!(ReadFlags & FILEREAD_NoFail), TEXT("Failed to read file: %s"), Filename);
				return nullptr;
			}
			return new FArchiveFileReader(Handle, Filename);
		}

		FArchive* CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags) override
		{
			const bool bQuiet = (WriteFlags & FILEWRITE_Silent) != 0;
			if ((WriteFlags & FILEWRITE_NoReplaceExisting) && Low().FileExists(Filename))
			{
				return FailWriter(Filename, WriteFlags, TEXT("the file exists"));
			}
			MakeDirectory(*FPaths::GetPath(Filename), true);
			if ((WriteFlags & FILEWRITE_EvenIfReadOnly) && Low().IsReadOnly(Filename))
			{
				Low().SetReadOnly(Filename, false);
			}
			IFileHandle* Handle = Low().OpenWrite(Filename, (WriteFlags & FILEWRITE_Append) != 0, (WriteFlags & FILEWRITE_AllowRead) != 0);
			if (!Handle)
			{
				const int Error = errno;
				return FailWriter(Filename, WriteFlags, bQuiet ? FString() : ErrorText(Error));
			}
			return new FArchiveFileWriter(Handle, Filename);
		}

		bool IsReadOnly(const TCHAR* Filename) override { return Low().IsReadOnly(Filename); }

		bool Delete(const TCHAR* Filename, bool RequireExists, bool EvenReadOnly, bool Quiet) override
		{
			if (!Low().FileExists(Filename))
			{
				UE_CLOG(!Quiet, LogFileManager, Warning, TEXT("Could not delete '%s': the file does not exist"), Filename);
				return false;
			}
			if (Low().IsReadOnly(Filename))
			{
				if (!EvenReadOnly)
				{
					UE_CLOG(!Quiet, LogFileManager, Warning, TEXT("Could not delete '%s': the file is read-only"), Filename);
					return false;
				}
				Low().SetReadOnly(Filename, false);
			}
			if (!Low().DeleteFile(Filename))
			{
				const int Error = errno;
				UE_CLOG(!Quiet, LogFileManager, Warning, TEXT("Could not delete '%s': %s"), Filename, *ErrorText(Error));
				return false;
			}
			return true;
		}

		uint32 Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly, bool Attributes, FCopyProgress* Progress, EFileRead ReadFlags, EFileWrite WriteFlags) override
		{
			if (!Low().FileExists(Src)) { return COPY_Fail; }
			if (Low().FileExists(Dest))
			{
				if (!Replace) { return COPY_Fail; }
				if (Low().IsReadOnly(Dest))
				{
					if (!EvenIfReadOnly) { return COPY_Fail; }
					Low().SetReadOnly(Dest, false);
				}
			}
			MakeDirectory(*FPaths::GetPath(Dest), true);
			if (Progress && !Progress->Poll(0.0f)) { return COPY_Canceled; }
			if (!Low().CopyFile(Dest, Src, ReadFlags, WriteFlags)) { return COPY_Fail; }
			if (Attributes && Low().IsReadOnly(Src)) { Low().SetReadOnly(Dest, true); }
			if (Progress) { Progress->Poll(1.0f); }
			return COPY_OK;
		}

		bool Move(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly, bool Attributes, bool bDoNotRetryOrError) override
		{
			const bool bSourceExists = Low().FileExists(Src) || Low().DirectoryExists(Src);
			if (!bSourceExists) { return false; }
			if (Low().FileExists(Dest))
			{
				if (!Replace) { return false; }
				if (Low().IsReadOnly(Dest))
				{
					if (!EvenIfReadOnly) { return false; }
					Low().SetReadOnly(Dest, false);
				}
			}
			MakeDirectory(*FPaths::GetPath(Dest), true);
			if (!Low().MoveFile(Dest, Src))
			{
				const int Error = errno;
				UE_CLOG(!bDoNotRetryOrError, LogFileManager, Warning, TEXT("Could not move '%s' to '%s': %s"), Src, Dest, *ErrorText(Error));
				return false;
			}
			return true;
		}

		bool FileExists(const TCHAR* Filename) override { return Low().FileExists(Filename); }
		bool DirectoryExists(const TCHAR* InDirectory) override { return Low().DirectoryExists(InDirectory); }

		bool MakeDirectory(const TCHAR* Path, bool Tree) override
		{
			if (!Path || !*Path) { return false; }
			if (Low().DirectoryExists(Path)) { return true; }
			return Tree ? Low().CreateDirectoryTree(Path) : Low().CreateDirectory(Path);
		}

		bool DeleteDirectory(const TCHAR* Path, bool RequireExists, bool Tree) override
		{
			if (!Low().DirectoryExists(Path)) { return !RequireExists; }
			if (Tree) { return Low().DeleteDirectoryRecursively(Path); }
			return Low().DeleteDirectory(Path);
		}

		FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) override { return Low().GetStatData(FilenameOrDirectory); }

		void FindFiles(TArray<FString>& FileNames, const TCHAR* Filename, bool Files, bool Directories) override
		{
			FString Pattern(Filename);
			FPaths::NormalizeFilename(Pattern);
			FString Wildcard = FPaths::GetCleanFilename(Pattern);
			if (Wildcard.Equals(TEXT("*.*"), ESearchCase::CaseSensitive)) { Wildcard = FString(TEXT("*")); }
			const FString Folder = FPaths::GetPath(Pattern);
			Low().IterateDirectory(*Folder, [&](const TCHAR* Path, bool bIsDirectory)
			{
				const FString Name = FPaths::GetCleanFilename(Path);
				if ((bIsDirectory ? Directories : Files) && Name.MatchesWildcard(Wildcard, ESearchCase::IgnoreCase))
				{
					FileNames.Add(Name);
				}
				return true;
			});
		}

		void FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename, bool Files, bool Directories, bool bClearFileNames) override
		{
			if (bClearFileNames) { FileNames.Reset(); }
			std::set<std::string> Entered;
			FindFilesRecursiveInner(FileNames, FString(StartDirectory), FString(Filename), Files, Directories, Entered);
		}

		bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) override { return Low().IterateDirectory(Directory, Visitor); }
		bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) override { return Low().IterateDirectoryRecursively(Directory, Visitor); }
		bool IterateDirectoryStat(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitor& Visitor) override { return Low().IterateDirectoryStat(Directory, Visitor); }
		bool IterateDirectoryStatRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitor& Visitor) override { return Low().IterateDirectoryStatRecursively(Directory, Visitor); }

		int64 FileSize(const TCHAR* Filename) override { return Low().FileSize(Filename); }
		FDateTime GetTimeStamp(const TCHAR* Filename) override { return Low().GetTimeStamp(Filename); }
		bool SetTimeStamp(const TCHAR* Filename, FDateTime Timestamp) override
		{
			if (!Low().FileExists(Filename) && !Low().DirectoryExists(Filename)) { return false; }
			Low().SetTimeStamp(Filename, Timestamp);
			return true;
		}
		FDateTime GetAccessTimeStamp(const TCHAR* Filename) override { return Low().GetAccessTimeStamp(Filename); }
		FString GetFilenameOnDisk(const TCHAR* Filename) override { return Low().GetFilenameOnDisk(Filename); }
		FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename) override { return Low().ConvertToAbsolutePathForExternalAppForRead(Filename); }
		FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename) override { return Low().ConvertToAbsolutePathForExternalAppForWrite(Filename); }

	private:
		static IPlatformFile& Low() { return FPlatformFileManager::Get().GetPlatformFile(); }

		FArchive* FailWriter(const TCHAR* Filename, uint32 WriteFlags, const FString& Reason)
		{
			checkf(!(WriteFlags & FILEWRITE_NoFail), TEXT("Failed to create file: %s"), Filename);
			UE_CLOG(!(WriteFlags & FILEWRITE_Silent) && !Reason.IsEmpty(), LogFileManager, Warning, TEXT("Could not create file '%s': %s"), Filename, *Reason);
			return nullptr;
		}

		// Each real folder is searched once, so links that lead back up the tree cannot loop.
		void FindFilesRecursiveInner(TArray<FString>& FileNames, const FString& Directory, const FString& Wildcard, bool Files, bool Directories, std::set<std::string>& Entered)
		{
			char Resolved[PATH_MAX];
			const std::string Native = UE::Core::Private::ToNativePath(Directory);
			if (!Entered.insert(::realpath(Native.c_str(), Resolved) ? std::string(Resolved) : Native).second) { return; }

			TArray<FString> Matches;
			FindFiles(Matches, *FPaths::Combine(Directory, Wildcard), Files, Directories);
			for (const FString& Match : Matches) { FileNames.Add(FPaths::Combine(Directory, Match)); }

			TArray<FString> SubFolders;
			FindFiles(SubFolders, *FPaths::Combine(Directory, TEXT("*")), false, true);
			for (const FString& SubFolder : SubFolders)
			{
				FindFilesRecursiveInner(FileNames, FPaths::Combine(Directory, SubFolder), Wildcard, Files, Directories, Entered);
			}
		}
	};
}

IFileManager& IFileManager::Get()
{
	static FFileManagerGeneric Manager;
	return Manager;
}

void IFileManager::FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension)
{
	FString Extension(FileExtension ? FileExtension : TEXT(""));
	Extension.RemoveFromStart(TEXT("."), ESearchCase::CaseSensitive);
	const FString Wildcard = Extension.IsEmpty() ? FString(TEXT("*")) : TEXT("*.") + Extension;
	FindFiles(FoundFiles, *FPaths::Combine(FString(Directory), Wildcard), true, false);
}

bool IFileManager::IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor)
{
	return FPlatformFileManager::Get().GetPlatformFile().IterateDirectory(Directory, Visitor);
}

bool IFileManager::IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor)
{
	return FPlatformFileManager::Get().GetPlatformFile().IterateDirectoryRecursively(Directory, Visitor);
}

bool IFileManager::IterateDirectoryStat(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitorFunc Visitor)
{
	return FPlatformFileManager::Get().GetPlatformFile().IterateDirectoryStat(Directory, Visitor);
}

bool IFileManager::IterateDirectoryStatRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitorFunc Visitor)
{
	return FPlatformFileManager::Get().GetPlatformFile().IterateDirectoryStatRecursively(Directory, Visitor);
}
