// The file-writing steps that the key store, the server token, the session files and the project context share:
// whole writes to a descriptor, folders only the user can enter, and replacing a file through a temporary file
// and a rename so that a failed or interrupted write never leaves the old file torn or empty.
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
	 * so the target holds either its old content or the new one. Mode is OwnerOnlyMode, UserDefaultMode or any
	 * permission bits (such as those of the file being replaced); unless it is UserDefaultMode the new file is
	 * created owner-only and given Mode only after it was written, so no one else ever reads a partial file.
	 * On failure the target is untouched and no temporary file is left behind.
	 */
	bool ReplaceFile(const std::string& TargetPath, const void* Bytes, size_t Count, int32 Mode);
}
