// Shared by the persistence tests and the session-list benchmark: a temporary project and HOME, POSIX file
// helpers, and a file layer that counts what is opened and read and can refuse to open chosen files.
#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/Paths.h"
#include "StandIn/Environment.h"
#include "StandIn/Project.h"
#include "TestSupport.h"

#include <csignal>
#include <filesystem>
#include <map>
#include <pwd.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

namespace PersistenceTest
{
	using UE::StandIn::Test::ReadFileBytes;
	using UE::StandIn::Test::WriteFileBytes;

	inline std::string Utf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }
	inline FString FromUtf8(const std::string& Text) { return FString(UTF8_TO_TCHAR(Text.c_str())); }

	/** Permission bits of a path (following links), or -1 when it does not exist. */
	inline int ModeOf(const FString& Path)
	{
		struct stat Status {};
		return ::stat(Utf8(Path).c_str(), &Status) == 0 ? (int)(Status.st_mode & 07777) : -1;
	}

	inline bool Exists(const FString& Path) { return std::filesystem::exists(std::filesystem::path(Utf8(Path))); }

	/** Sets the modification time to Days days before now (fractions allowed). */
	inline void SetAgeInDays(const FString& Path, double Days, double Now = (double)::time(nullptr))
	{
		struct timeval Times[2];
		const double Then = Now - Days * 86400.0;
		Times[0].tv_sec = Times[1].tv_sec = (time_t)Then;
		Times[0].tv_usec = Times[1].tv_usec = (suseconds_t)((Then - (double)(time_t)Then) * 1e6);
		::utimes(Utf8(Path).c_str(), Times);
	}

	/** Every path under Root, relative to it: for "nothing was written anywhere" checks. */
	inline std::set<std::string> ListTree(const FString& Root)
	{
		std::set<std::string> Paths;
		const std::filesystem::path Base(Utf8(Root));
		for (const auto& Entry : std::filesystem::recursive_directory_iterator(Base)) { Paths.insert(std::filesystem::relative(Entry.path(), Base).string()); }
		return Paths;
	}

	/** Caps the size of files this process may write, so a write fails part-way even for root. */
	class FScopedFileSizeLimit
	{
	public:
		explicit FScopedFileSizeLimit(rlim_t MaxBytes)
		{
			::getrlimit(RLIMIT_FSIZE, &Saved);
			OldHandler = std::signal(SIGXFSZ, SIG_IGN);
			struct rlimit Limit = Saved;
			Limit.rlim_cur = MaxBytes;
			::setrlimit(RLIMIT_FSIZE, &Limit);
		}
		~FScopedFileSizeLimit()
		{
			::setrlimit(RLIMIT_FSIZE, &Saved);
			std::signal(SIGXFSZ, OldHandler);
		}
		FScopedFileSizeLimit(const FScopedFileSizeLimit&) = delete;
		FScopedFileSizeLimit& operator=(const FScopedFileSizeLimit&) = delete;
	private:
		struct rlimit Saved {};
		void (*OldHandler)(int) = SIG_DFL;
	};

	/** A file layer on top of the current one: counts opens and bytes read per file, refuses chosen reads. */
	class FCountingPlatformFile : public IPlatformFile
	{
	public:
		struct FUse
		{
			int32 Opens = 0;
			int64 BytesRead = 0;
		};

		FCountingPlatformFile() : Lower(&FPlatformFileManager::Get().GetPlatformFile()) { FPlatformFileManager::Get().SetPlatformFile(*this); }
		~FCountingPlatformFile() override { FPlatformFileManager::Get().SetPlatformFile(*Lower); }

		void RefuseReading(const FString& Path) { std::lock_guard<std::mutex> Lock(Mutex); Refused.insert(Utf8(Path)); }
		std::map<std::string, FUse> GetUses() const { std::lock_guard<std::mutex> Lock(Mutex); return Uses; }
		void ResetCounts() { std::lock_guard<std::mutex> Lock(Mutex); Uses.clear(); }

		IPlatformFile* GetLowerLevel() override { return Lower; }
		void SetLowerLevel(IPlatformFile* NewLowerLevel) override { Lower = NewLowerLevel; }
		const TCHAR* GetName() const override { return TEXT("CountingPlatformFile"); }
		bool FileExists(const TCHAR* Filename) override { return Lower->FileExists(Filename); }
		int64 FileSize(const TCHAR* Filename) override { return Lower->FileSize(Filename); }
		bool DeleteFile(const TCHAR* Filename) override { return Lower->DeleteFile(Filename); }
		bool IsReadOnly(const TCHAR* Filename) override { return Lower->IsReadOnly(Filename); }
		bool MoveFile(const TCHAR* To, const TCHAR* From) override { return Lower->MoveFile(To, From); }
		bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override { return Lower->SetReadOnly(Filename, bNewReadOnlyValue); }
		FDateTime GetTimeStamp(const TCHAR* Filename) override { return Lower->GetTimeStamp(Filename); }
		void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) override { Lower->SetTimeStamp(Filename, DateTime); }
		FDateTime GetAccessTimeStamp(const TCHAR* Filename) override { return Lower->GetAccessTimeStamp(Filename); }
		FString GetFilenameOnDisk(const TCHAR* Filename) override { return Lower->GetFilenameOnDisk(Filename); }
		IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) override { return Lower->OpenWrite(Filename, bAppend, bAllowRead); }
		bool DirectoryExists(const TCHAR* Directory) override { return Lower->DirectoryExists(Directory); }
		bool CreateDirectory(const TCHAR* Directory) override { return Lower->CreateDirectory(Directory); }
		bool DeleteDirectory(const TCHAR* Directory) override { return Lower->DeleteDirectory(Directory); }
		FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) override { return Lower->GetStatData(FilenameOrDirectory); }
		bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override { return Lower->IterateDirectory(Directory, Visitor); }
		bool IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitor& Visitor) override { return Lower->IterateDirectoryStat(Directory, Visitor); }

		IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite) override
		{
			const std::string Key = Utf8(Filename);
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				if (Refused.count(Key)) { return nullptr; }
				++Uses[Key].Opens;
			}
			IFileHandle* Inner = Lower->OpenRead(Filename, bAllowWrite);
			return Inner ? new FCountingHandle(*this, Key, Inner) : nullptr;
		}

	private:
		class FCountingHandle : public IFileHandle
		{
		public:
			FCountingHandle(FCountingPlatformFile& InOwner, std::string InKey, IFileHandle* InInner) : Owner(InOwner), Key(MoveTemp(InKey)), Inner(InInner) {}
			~FCountingHandle() override { delete Inner; }
			int64 Tell() override { return Inner->Tell(); }
			bool Seek(int64 NewPosition) override { return Inner->Seek(NewPosition); }
			bool SeekFromEnd(int64 NewPositionRelativeToEnd) override { return Inner->SeekFromEnd(NewPositionRelativeToEnd); }
			bool Read(uint8* Destination, int64 BytesToRead) override
			{
				{
					std::lock_guard<std::mutex> Lock(Owner.Mutex);
					Owner.Uses[Key].BytesRead += BytesToRead;
				}
				return Inner->Read(Destination, BytesToRead);
			}
			bool Write(const uint8* Source, int64 BytesToWrite) override { return Inner->Write(Source, BytesToWrite); }
			bool Flush(const bool bFullFlush) override { return Inner->Flush(bFullFlush); }
			bool Truncate(int64 NewSize) override { return Inner->Truncate(NewSize); }
			int64 Size() override { return Inner->Size(); }
		private:
			FCountingPlatformFile& Owner;
			std::string Key;
			IFileHandle* Inner;
		};

		IPlatformFile* Lower;
		mutable std::mutex Mutex;
		std::map<std::string, FUse> Uses;
		std::set<std::string> Refused;
	};

	/**
	 * A temporary project (its Saved folder is where sessions go) and a temporary HOME with a fixed login id,
	 * restored when the fixture ends.
	 */
	class FTempWorld
	{
	public:
		explicit FTempWorld(const TCHAR* ProjectFolderName = TEXT("Project"))
		{
			ProjectDir = FPaths::Combine(Temp.Path(), ProjectFolderName);
			HomeDir = FPaths::Combine(Temp.Path(), TEXT("home"));
			std::filesystem::create_directories(Utf8(ProjectDir));
			std::filesystem::create_directories(Utf8(HomeDir));
			WriteFileBytes(Utf8(FPaths::Combine(ProjectDir, TEXT("Demo.uproject"))), "{}");
			UE::StandIn::SetProjectFile(FPaths::Combine(ProjectDir, TEXT("Demo.uproject")));
			Environment.Set(TEXT("HOME"), HomeDir);
			UE::StandIn::SetLoginIdOverride(TEXT("0123456789abcdef0123456789abcdef"));
		}
		~FTempWorld() { UE::StandIn::SetProjectFile(FString()); }
		FTempWorld(const FTempWorld&) = delete;
		FTempWorld& operator=(const FTempWorld&) = delete;

		UE::StandIn::Test::FTempDir Temp;
		UE::StandIn::FScopedEnvironmentOverlay Environment;
		FString ProjectDir;
		FString HomeDir;
	};
}
