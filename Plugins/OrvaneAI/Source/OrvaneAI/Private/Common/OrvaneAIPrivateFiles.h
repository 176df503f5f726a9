// The file steps that the key store, the server token, the session files, telemetry, the clipboard and the project
// context share: whole writes to a descriptor, folders only the user can enter, replacing a file through a temporary
// file and a rename so that a failed or interrupted write never leaves the old file torn or empty, and reads that
// open regular files only, so a FIFO or a device planted under a known name can neither hang nor feed the editor.
//
// Private trees: the project's Saved folder and the user's configuration folder. A cloned project can ship Saved/,
// so below those two folders no link is ever followed, neither at the file nor at any folder between the tree's
// root and the file, whatever the caller asks; a link there reads as missing and cannot be written through.
#pragma once

#include "CoreMinimal.h"

#include <cstddef>
#include <string>

namespace OrvaneAIPrivateFiles
{
	/** Mode for ReplaceFile: the file may be read by no one but the user (0600). */
	constexpr int32 OwnerOnlyMode = 0600;
	/** Mode for ReplaceFile: what any new file of the user gets (0666 less the umask). */
	constexpr int32 UserDefaultMode = -1;

	/** The UTF-8 form of a text, as the system calls take paths and as files hold text. */
	std::string ToUtf8(const FString& Text);

	/** Writes all Count bytes, going on after interrupted and partial writes; false (errno set) on failure. */
	bool WriteAll(int FileDescriptor, const void* Bytes, size_t Count);

	/**
	 * Creates Directory with mode 0700 when it is missing (missing parents get the default mode). True when it
	 * exists afterwards; otherwise OutErrno, when given, holds the reason. An empty path is the working folder.
	 */
	bool MakePrivateDirectory(const FString& Directory, int32* OutErrno = nullptr);

	/**
	 * Writes Bytes into a new file beside TargetPath (a native path), flushes it and renames it over the target,
	 * so the target holds either its old content or the new one; a link at the target is replaced, never written
	 * through. Mode is OwnerOnlyMode, UserDefaultMode or any permission bits (such as those of the file being
	 * replaced); unless it is UserDefaultMode the new file is created owner-only and given Mode only after it was
	 * written, so no one else ever reads a partial file. On failure the target is untouched and no temporary file
	 * is left behind.
	 */
	bool ReplaceFile(const std::string& TargetPath, const void* Bytes, size_t Count, int32 Mode);

	/**
	 * Writes Bytes into a new owner-only (0600) file at Path, a native path where nothing exists yet (neither a file
	 * nor a link is ever written through, nor a linked folder inside a private tree). For files that live only while
	 * the editor uses them: written whole or not at all, but not flushed to disk. On failure nothing is left at Path.
	 */
	bool WriteNewPrivateFile(const std::string& Path, const void* Bytes, size_t Count);

	/** ReplaceFile with a text written as UTF-8 without a byte-order mark. */
	bool ReplaceTextFile(const FString& TargetPath, const FString& Text, int32 Mode = UserDefaultMode);

	/**
	 * Appends Bytes in one write to a regular file, created with Mode (less the umask) when missing. False
	 * (errno set) for a link, a FIFO or anything else that is not a regular file, and when the write fails.
	 */
	bool AppendToFile(const FString& Path, const void* Bytes, size_t Count, int32 Mode = 0666);

	/** Removes the entry at Path (a link itself, never its target); true when nothing is there afterwards. */
	bool RemoveFile(const FString& Path);

	/**
	 * Opens a regular file with open(2) Flags (O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC are added) and Mode for a
	 * new file. Never through a link at the path, nor inside a private tree through a linked folder. -1 with
	 * errno set otherwise, also for a FIFO, a socket, a device or a folder.
	 */
	int OpenNoFollow(const FString& Path, int Flags, int32 Mode = 0600);

	/** The real location of a path with every link resolved; empty when it does not exist. */
	std::string RealPath(const FString& Path);

	/**
	 * ReplaceFile for a file the user may have set up: an existing file keeps its permission bits, a new one gets
	 * the user's default mode. As with ReplaceFile, a link at the path is replaced, never written through.
	 */
	bool ReplaceFileInPlace(const FString& Path, const void* Bytes, size_t Count);

	/**
	 * Text in the form the engine's default text save gives it: one byte per character when every character is
	 * ASCII, else UTF-16 (little-endian) after a byte-order mark.
	 */
	std::string ToEngineTextFileBytes(const FString& Text);

	enum class ELinks : uint8
	{
		/** A link is followed to a regular file (not inside a private tree). */
		Follow,
		/** The path itself must be a regular file: a link is refused. */
		Refuse,
	};

	/** Largest file read whole unless a caller asks for a different bound. */
	constexpr int64 DefaultMaxReadBytes = 16 * 1024 * 1024;

	/**
	 * The bytes of a regular file of at most MaxBytes. False, with OutBytes empty, for a missing file, a FIFO,
	 * a socket, a device, a folder, a larger file, or a link when Links refuses them or the file lies in a
	 * private tree; opening never blocks.
	 */
	bool ReadRegularFile(const FString& Path, TArray<uint8>& OutBytes, int64 MaxBytes = DefaultMaxReadBytes, ELinks Links = ELinks::Follow);

	/** A regular file of any size, under the rules of ReadRegularFile, handed to Visit in order in blocks of at most
	 *  BlockBytes: a large file is never held whole. False when it cannot be opened or read. */
	bool ReadRegularFileInBlocks(const FString& Path, ELinks Links, int64 BlockBytes, TFunctionRef<void(const uint8* Bytes, int64 Count)> Visit);

	/** The last MaxBytes bytes of a regular file (all of a shorter one), under the rules of ReadRegularFile. */
	bool ReadRegularFileTail(const FString& Path, TArray<uint8>& OutBytes, int64 MaxBytes, ELinks Links = ELinks::Follow);

	/** At most MaxBytes bytes of a regular file that end at End (the file's end when negative or past it), under the
	 *  rules of ReadRegularFile; OutStart is where they begin in the file. */
	bool ReadRegularFileBefore(const FString& Path, int64 End, int64 MaxBytes, TArray<uint8>& OutBytes, int64& OutStart, ELinks Links = ELinks::Follow);

	/** ReadRegularFile decoded as the engine's text loader decodes (byte-order marks, else UTF-8). */
	bool LoadRegularFileToString(FString& OutText, const FString& Path, int64 MaxBytes = DefaultMaxReadBytes, ELinks Links = ELinks::Follow);

	/** True when the path itself (not a link's target) is a regular file, reached without a linked folder in a private tree. */
	bool IsRegularFileNoFollow(const FString& Path);

	/** True when the path itself is a folder, reached without a linked folder in a private tree. */
	bool IsFolderNoFollow(const FString& Path);

	/**
	 * Those of Names that are regular files directly in Folder (a link under a name is left out), in their order;
	 * none when Folder is not a folder reached without links. One look at the folder serves every name.
	 */
	TArray<FString> RegularFilesIn(const FString& Folder, const TArray<FString>& Names);

	/** True when something other than a folder is at the path: a file, a FIFO, a link (even a dangling one). */
	bool HoldsNonFolder(const FString& Path);

	/** What stands at a path, looked at without following a link at it (nor, inside a private tree, on the way). */
	enum class EEntryKind : uint8
	{
		/** Nothing, or a folder on the way is missing. */
		Missing,
		RegularFile,
		Folder,
		Link,
		/** A FIFO, a socket or a device. */
		Other,
		/** It cannot be looked at (permissions, a linked folder on the way inside a private tree); Errno says why. */
		Unreachable,
	};

	struct FEntryStatus
	{
		EEntryKind Kind = EEntryKind::Missing;
		/** Bytes of a regular file. */
		int64 Size = 0;
		int32 Errno = 0;
	};

	FEntryStatus LookAt(const FString& Path);

	/**
	 * Renames the entry at Path (a file, a folder or a link itself, never a link's target) to NewName in the same
	 * folder. An entry already under NewName is never replaced: false with errno EEXIST. False with errno set on
	 * any other failure.
	 */
	bool RenameBeside(const FString& Path, const FString& NewName);
}
