// IPlatformFile: the file-system layer under IFileManager. The physical layer works on the local POSIX
// file system: paths take '/' (a '\\' is read as '/'), relative paths are relative to the working folder,
// symbolic links are followed, and directory listings come in byte-wise order of the names.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Containers/Array.h"
#include "Templates/Function.h"
#include "Misc/DateTime.h"

/** An open file. Closed when destroyed. */
class CORE_API IFileHandle
{
public:
	virtual ~IFileHandle() = default;
	virtual int64 Tell() = 0;
	virtual bool Seek(int64 NewPosition) = 0;
	/** Seeks relative to the end; NewPositionRelativeToEnd is zero or negative. */
	virtual bool SeekFromEnd(int64 NewPositionRelativeToEnd = 0) = 0;
	/** True only when all BytesToRead bytes were read. */
	virtual bool Read(uint8* Destination, int64 BytesToRead) = 0;
	/** True only when all BytesToWrite bytes were written. */
	virtual bool Write(const uint8* Source, int64 BytesToWrite) = 0;
	virtual bool Flush(const bool bFullFlush = false) = 0;
	virtual bool Truncate(int64 NewSize) = 0;
	virtual int64 Size() = 0;
};

struct FFileStatData
{
	FFileStatData() = default;
	FFileStatData(FDateTime InCreationTime, FDateTime InAccessTime, FDateTime InModificationTime, int64 InFileSize, bool bInIsDirectory, bool bInIsReadOnly)
		: CreationTime(InCreationTime), AccessTime(InAccessTime), ModificationTime(InModificationTime), FileSize(InFileSize)
		, bIsDirectory(bInIsDirectory), bIsReadOnly(bInIsReadOnly), bIsValid(true) {}

	/** UTC times; the creation time is the file system's birth time where it keeps one, else the status-change time. */
	FDateTime CreationTime = FDateTime::MinValue();
	FDateTime AccessTime = FDateTime::MinValue();
	FDateTime ModificationTime = FDateTime::MinValue();
	/** -1 for a folder. */
	int64 FileSize = -1;
	bool bIsDirectory = false;
	bool bIsReadOnly = false;
	bool bIsValid = false;
};

class CORE_API IPlatformFile
{
public:
	class CORE_API FDirectoryVisitor
	{
	public:
		virtual ~FDirectoryVisitor() = default;
		/** Called for each entry with its full path; return false to stop the iteration. */
		virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) = 0;
	};
	class CORE_API FDirectoryStatVisitor
	{
	public:
		virtual ~FDirectoryStatVisitor() = default;
		virtual bool Visit(const TCHAR* FilenameOrDirectory, const FFileStatData& StatData) = 0;
	};
	typedef TFunctionRef<bool(const TCHAR*, bool)> FDirectoryVisitorFunc;
	typedef TFunctionRef<bool(const TCHAR*, const FFileStatData&)> FDirectoryStatVisitorFunc;

	/** The physical (operating-system) layer. */
	static IPlatformFile& GetPlatformPhysical();

	virtual ~IPlatformFile() = default;
	virtual bool Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) { return true; }
	virtual bool ShouldBeUsed(IPlatformFile* Inner, const TCHAR* CmdLine) const { return false; }
	virtual IPlatformFile* GetLowerLevel() = 0;
	virtual void SetLowerLevel(IPlatformFile* NewLowerLevel) = 0;
	virtual const TCHAR* GetName() const = 0;

	virtual bool FileExists(const TCHAR* Filename) = 0;
	/** -1 when the file is missing (or is a folder). */
	virtual int64 FileSize(const TCHAR* Filename) = 0;
	virtual bool DeleteFile(const TCHAR* Filename) = 0;
	/** True for an existing file without the owner's write permission. */
	virtual bool IsReadOnly(const TCHAR* Filename) = 0;
	/** Renames; across devices copies and deletes the source. */
	virtual bool MoveFile(const TCHAR* To, const TCHAR* From) = 0;
	/** Clears or restores the write permission bits. */
	virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) = 0;
	/** The modification time (UTC); MinValue when missing. */
	virtual FDateTime GetTimeStamp(const TCHAR* Filename) = 0;
	virtual void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) = 0;
	virtual FDateTime GetAccessTimeStamp(const TCHAR* Filename) = 0;
	virtual FString GetFilenameOnDisk(const TCHAR* Filename) = 0;
	/** Null when the file cannot be opened for reading (or is a folder). */
	virtual IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) = 0;
	/** Creates the file when missing; truncates it unless bAppend (then every write goes to the end). */
	virtual IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) = 0;
	virtual bool DirectoryExists(const TCHAR* Directory) = 0;
	/** True when the folder exists afterwards. Parent folders are not created. */
	virtual bool CreateDirectory(const TCHAR* Directory) = 0;
	/** Removes an empty folder. */
	virtual bool DeleteDirectory(const TCHAR* Directory) = 0;
	virtual FFileStatData GetStatData(const TCHAR* FilenameOrDirectory) = 0;

	/** Visits the direct children; false when the folder cannot be read or the visitor stopped. */
	virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) = 0;
	virtual bool IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitor& Visitor) = 0;
	bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitorFunc Visitor);
	bool IterateDirectoryStat(const TCHAR* Directory, FDirectoryStatVisitorFunc Visitor);
	/** Depth first: each entry is visited before the contents of a folder entry. A folder reached twice through links is entered once. */
	virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor);
	virtual bool IterateDirectoryStatRecursively(const TCHAR* Directory, FDirectoryStatVisitor& Visitor);
	bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitorFunc Visitor);
	bool IterateDirectoryStatRecursively(const TCHAR* Directory, FDirectoryStatVisitorFunc Visitor);

	/** Full paths of the files in Directory whose extension matches (with or without '.'; null or empty: all). */
	virtual void FindFiles(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension);
	virtual void FindFilesRecursively(TArray<FString>& FoundFiles, const TCHAR* Directory, const TCHAR* FileExtension);
	/** Removes the folder and everything in it; links are removed, never followed. */
	virtual bool DeleteDirectoryRecursively(const TCHAR* Directory);
	virtual bool CreateDirectoryTree(const TCHAR* Directory);
	virtual bool CopyFile(const TCHAR* To, const TCHAR* From, uint32 ReadFlags = 0, uint32 WriteFlags = 0);
	virtual bool CopyDirectoryTree(const TCHAR* DestinationDirectory, const TCHAR* Source, bool bOverwriteAllExisting);
	virtual FString ConvertToAbsolutePathForExternalAppForRead(const TCHAR* Filename);
	virtual FString ConvertToAbsolutePathForExternalAppForWrite(const TCHAR* Filename);
};
