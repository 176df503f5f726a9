#include "Misc/OutputDeviceHelper.h"
#include "Misc/OutputDeviceFile.h"
#include "Misc/OutputDeviceStdOutput.h"
#include "Misc/DateTime.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace
{
	FString TimestampOf(const FDateTime& Time)
	{
		return FString::Printf(TEXT("[%04d.%02d.%02d-%02d.%02d.%02d:%03d]"), Time.GetYear(), Time.GetMonth(), Time.GetDay(),
			Time.GetHour(), Time.GetMinute(), Time.GetSecond(), Time.GetMillisecond());
	}

	std::mutex& StdOutMutex()
	{
		static std::mutex* M = new std::mutex();
		return *M;
	}
}

FString FOutputDeviceHelper::FormatLogLine(ELogVerbosity::Type Verbosity, const FName& Category, const TCHAR* Message,
	ELogTimes::Type LogTime, const double, int32* OutCategoryIndex)
{
	FString Line;
	if (LogTime != ELogTimes::None)
	{
		Line = TimestampOf(LogTime == ELogTimes::Local ? FDateTime::Now() : FDateTime::UtcNow());
		Line += FString::Printf(TEXT("[%3d]"), (int32)(GFrameCounter % 1000));
	}
	if (!Category.IsNone())
	{
		Line += Category.ToString();
		Line += TEXT(": ");
	}
	const ELogVerbosity::Type Level = (ELogVerbosity::Type)(Verbosity & ELogVerbosity::VerbosityMask);
	if (Level != ELogVerbosity::Log)
	{
		Line += ToString(Level);
		Line += TEXT(": ");
	}
	if (OutCategoryIndex) { *OutCategoryIndex = Line.Len(); }
	if (Message) { Line += Message; }
	return Line;
}

// ---------------------------------------------------------------------------------------------
// FOutputDeviceFile

struct FOutputDeviceFile::FState
{
	mutable std::mutex Mutex;
	FString Filename;
	std::FILE* File = nullptr;
	bool bDisableBackup = false;
	bool bAppendIfExists = false;
	bool bOpenFailed = false; // reported once; no retry per line

	void Close()
	{
		if (File) { std::fclose(File); File = nullptr; }
	}

	void BackUpExisting(const std::filesystem::path& Path)
	{
		std::error_code Error;
		if (bDisableBackup || bAppendIfExists || !std::filesystem::exists(Path, Error)) { return; }
		const FDateTime Now = FDateTime::UtcNow();
		const FString Stamp = FString::Printf(TEXT("%04d.%02d.%02d-%02d.%02d.%02d"), Now.GetYear(), Now.GetMonth(), Now.GetDay(),
			Now.GetHour(), Now.GetMinute(), Now.GetSecond());
		std::filesystem::path Backup = Path;
		Backup.replace_filename(Path.stem().string() + "-backup-" + TCHAR_TO_UTF8(*Stamp) + Path.extension().string());
		std::filesystem::rename(Path, Backup, Error);
	}

	bool Open()
	{
		if (File) { return true; }
		if (bOpenFailed || Filename.IsEmpty()) { return false; }
		const std::filesystem::path Path(TCHAR_TO_UTF8(*Filename));
		std::error_code Error;
		if (Path.has_parent_path()) { std::filesystem::create_directories(Path.parent_path(), Error); }
		BackUpExisting(Path);
		File = std::fopen(Path.c_str(), bAppendIfExists ? "ab" : "wb");
		if (!File)
		{
			bOpenFailed = true;
			std::fprintf(stderr, "Failed to open the log file %s\n", Path.c_str());
			return false;
		}
		if (std::ftell(File) == 0) { std::fwrite("\xEF\xBB\xBF", 1, 3, File); }
		return true;
	}
};

FOutputDeviceFile::FOutputDeviceFile(const TCHAR* InFilename, bool bInDisableBackup, bool bInAppendIfExists)
	: State(std::make_unique<FState>())
{
	State->Filename = InFilename ? FString(InFilename) : FString();
	State->bDisableBackup = bInDisableBackup;
	State->bAppendIfExists = bInAppendIfExists;
}

FOutputDeviceFile::~FOutputDeviceFile() { TearDown(); }

void FOutputDeviceFile::SetFilename(const TCHAR* InFilename)
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	State->Close();
	State->Filename = InFilename ? FString(InFilename) : FString();
	State->bOpenFailed = false;
}

FString FOutputDeviceFile::GetFilename() const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return State->Filename;
}

bool FOutputDeviceFile::IsOpened() const
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	return State->File != nullptr;
}

void FOutputDeviceFile::Serialize(const TCHAR* Data, ELogVerbosity::Type Verbosity, const FName& Category)
{
	Serialize(Data, Verbosity, Category, -1.0);
}

void FOutputDeviceFile::Serialize(const TCHAR* Data, ELogVerbosity::Type Verbosity, const FName& Category, double Time)
{
	// Formatted outside the lock: the clock and the frame counter need no ordering with the file.
	FString Line = FOutputDeviceHelper::FormatLogLine(Verbosity, Category, Data, ELogTimes::UTC, Time);
	Line += TEXT("\n");
	const FTCHARToUTF8 Utf8(*Line);
	std::lock_guard<std::mutex> Lock(State->Mutex);
	if (!State->Open()) { return; }
	std::fwrite(Utf8.Get(), 1, (size_t)Utf8.Length(), State->File);
	std::fflush(State->File);
}

void FOutputDeviceFile::Flush()
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	if (State->File) { std::fflush(State->File); }
}

void FOutputDeviceFile::TearDown()
{
	std::lock_guard<std::mutex> Lock(State->Mutex);
	State->Close();
}

// ---------------------------------------------------------------------------------------------
// FOutputDeviceStdOutput

void FOutputDeviceStdOutput::Serialize(const TCHAR* Data, ELogVerbosity::Type Verbosity, const FName& Category)
{
	FString Line = FOutputDeviceHelper::FormatLogLine(Verbosity, Category, Data, ELogTimes::UTC);
	Line += TEXT("\n");
	const FTCHARToUTF8 Utf8(*Line);
	std::lock_guard<std::mutex> Lock(StdOutMutex());
	std::fwrite(Utf8.Get(), 1, (size_t)Utf8.Length(), stdout);
	std::fflush(stdout);
}

void FOutputDeviceStdOutput::Flush()
{
	std::lock_guard<std::mutex> Lock(StdOutMutex());
	std::fflush(stdout);
}
