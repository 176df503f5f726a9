// FOutputDeviceFile: writes every line (FOutputDeviceHelper format, LF) to a UTF-8 file, flushed line by
// line, from any thread. A new file starts with a UTF-8 byte-order mark, as the engine's log does (readers
// must accept a file with or without it). The file and its folders are created at the first line; a file
// already there is kept as "<Name>-backup-<YYYY.MM.DD-HH.MM.SS>.log" unless backups are disabled or the
// device appends.
#pragma once

#include "CoreMinimal.h"
#include <memory>

class CORE_API FOutputDeviceFile : public FOutputDevice
{
public:
	explicit FOutputDeviceFile(const TCHAR* InFilename = nullptr, bool bInDisableBackup = false, bool bInAppendIfExists = false);
	~FOutputDeviceFile() override;

	/** Closes the current file; the next line opens the new one. */
	void SetFilename(const TCHAR* InFilename);
	FString GetFilename() const;
	bool IsOpened() const;

	void Serialize(const TCHAR* Data, ELogVerbosity::Type Verbosity, const FName& Category) override;
	void Serialize(const TCHAR* Data, ELogVerbosity::Type Verbosity, const FName& Category, double Time) override;
	void Flush() override;
	void TearDown() override;
	bool CanBeUsedOnAnyThread() const override { return true; }
	bool CanBeUsedOnMultipleThreads() const override { return true; }

private:
	struct FState;
	std::unique_ptr<FState> State;
};
