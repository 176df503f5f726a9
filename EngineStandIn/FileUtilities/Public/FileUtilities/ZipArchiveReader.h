// FZipArchiveReader: reads the entries of a zip archive through a file handle (libzip underneath).
//
// ZIP-1: the reader owns the handle; names come in central-directory order exactly as stored (folders end in
// "/"; no normalisation, so "../x", "/abs" and "C:x" reach the caller); stored and deflated entries are read; a
// malformed, truncated or encrypted archive makes IsValid false; TryReadFile of a missing or corrupt entry is
// false, and so is an entry whose data is longer or shorter than its record says or whose CRC-32 differs. The archive is read into memory when the reader is made (zip64 archives too).
#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/GenericPlatformFile.h"

class FILEUTILITIES_API FZipArchiveReader
{
public:
	explicit FZipArchiveReader(IFileHandle* InFileHandle);
	~FZipArchiveReader();
	FZipArchiveReader(const FZipArchiveReader&) = delete;
	FZipArchiveReader& operator=(const FZipArchiveReader&) = delete;

	bool IsValid() const { return Archive != nullptr; }
	TArray<FString> GetFileNames() const;
	bool TryReadFile(const FString& FileName, TArray<uint8>& OutData) const;

private:
	TUniquePtr<IFileHandle> FileHandle;
	TArray<uint8> ArchiveBytes;
	struct zip* Archive = nullptr;
	TArray<FString> EntryNames;
};
