// IFileManager: the engine's file API over the top IPlatformFile layer.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Containers/Array.h"
#include "Misc/DateTime.h"
#include "Serialization/Archive.h"
#include "GenericPlatform/GenericPlatformFile.h"

enum EFileWrite
{
	FILEWRITE_None = 0x00,
	/** A writer that cannot be created is a fatal error. */
	FILEWRITE_NoFail = 0x01,
	/** Fail when the file exists. */
	FILEWRITE_NoReplaceExisting = 0x02,
	/** Clear a read-only file's flag before opening it. */
	FILEWRITE_EvenIfReadOnly = 0x04,
	/** Open with O_APPEND: every write goes to the end of the file. */
	FILEWRITE_Append = 0x08,
	FILEWRITE_AllowRead = 0x10,
	/** No log line when the writer cannot be created. */
	FILEWRITE_Silent = 0x20,
};

enum EFileRead
{
	FILEREAD_None = 0x00,
	/** A reader that cannot be created is a fatal error. */
	FILEREAD_NoFail = 0x01,
	/** No log line when the file cannot be opened. */
	FILEREAD_Silent = 0x02,
	FILEREAD_AllowWrite = 0x04,
};

enum ECopyResult
{
	COPY_OK = 0x00,
	COPY_Fail = 0x01,
	COPY_Canceled = 0x02,
};

struct FCopyProgress
{
	virtual ~FCopyProgress() = default;
	/** Return false to cancel. */
	virtual bool Poll(float Fraction) = 0;
};

class CORE_API IFileManager
{
public:
	static IFileManager& Get();
	virtual ~IFileManager() = default;

	/** A reader over the file (caller deletes), or null when it cannot be opened. */
	virtual FArchive* CreateFileReader(const TCHAR* Filename, uint32 ReadFlags = 0) = 0;
	/** A writer (caller deletes; Close reports failures), or null. Missing parent folders are created. */
	virtual FArchive* CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags = 0) = 0;

	virtual bool IsReadOnly(const TCHAR* Filename) = 0;
	/** False for a missing file (logged as a Warning unless Quiet); a read-only file needs EvenReadOnly. */
	virtual bool Delete(const TCHAR* Filename, bool RequireExists = false, bool EvenReadOnly = false, bool Quiet = false) = 0;
	virtual uint32 Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace = true, bool EvenIfReadOnly = false, bool Attributes = false, FCopyProgress* Progress = nullptr, EFileRead ReadFlags = FILEREAD_None, EFileWrite WriteFlags = FILEWRITE_None) = 0;
	/** Renames (copy and delete across devices); Dest's parent folders are created. */
	virtual bool Move(const TCHAR* Dest, const TCHAR* Src, bool Replace = true, bool EvenIfReadOnly = false, bool Attributes = false, bool bDoNotRetryOrError = false) = 0;
	virtual bool FileExists(const TCHAR* Filename) = 0;
	virtual bool DirectoryExists(const TCHAR* InDirectory) = 0;
	/** True when the folder exists afterwards; Tree creates missing parents. */
	virtual bool MakeDirectory(const TCHAR* Path, bool Tree = false) = 0;
	/** True when the folder no longer exists (false for a missing one only with RequireExists); Tree removes the contents too. */
	virtual bool DeleteDirectory(const TCHAR* Path, bool RequireExists = false, bool Tree = false) = 0;
	virtual FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) = 0;

	/** Appends the bare names matching "folder/wildcard" (wildcard on the name only, without case; "*.*" is "*"). */
	virtual void FindFiles(TArray<FString>& FileNames, const TCHAR* Filename, bool Files, bool Directories) = 0;
	/** Appends the bare names of the files in Directory with the extension (with or without '.'; null or empty: all). */
	void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension = nullptr);
	/**
	 * Full paths under StartDirectory whose names match the wildcard: a folder's own matches first, then each
	 * subfolder's, depth first.
	 */
	virtual void FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename, bool Files, bool Directories, bool bClearFileNames = true) = 0;

	virtual bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) = 0;
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitor& Visitor) = 0;
	virtual bool IterateDirectoryStat(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitor& Visitor) = 0;
	virtual bool IterateDirectoryStatRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitor& Visitor) = 0;
	bool IterateDirectory(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor);
	bool IterateDirectoryRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryVisitorFunc Visitor);
	bool IterateDirectoryStat(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitorFunc Visitor);
	bool IterateDirectoryStatRecursively(const TCHAR* Directory, IPlatformFile::FDirectoryStatVisitorFunc Visitor);

	/** -1 when missing. */
	virtual int64 FileSize(const TCHAR* Filename) = 0;
	/** The UTC modification time; FDateTime::MinValue() when missing. */
	virtual FDateTime GetTimeStamp(const TCHAR* Filename) = 0;
	virtual bool SetTimeStamp(const TCHAR* Filename, FDateTime Timestamp) = 0;
	virtual FDateTime GetAccessTimeStamp(const TCHAR* Filename) = 0;
	virtual FString GetFilenameOnDisk(const TCHAR* Filename) = 0;
	virtual FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename) = 0;
	virtual FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename) = 0;
};
