// The files the editor keeps for the user (settings with the agreement record, the review state, the tab state, the
// key files) are read under one rule. A file that is there but cannot be taken (cut by a crash, edited by another
// tool into something else, of the wrong kind or over its size cap) is never overwritten: it is set aside beside
// itself as "<name>.bad-<time>", a warning names both paths, and the feature goes on from its defaults.
#pragma once

#include "CoreMinimal.h"

class FJsonObject;

/** The warnings of this rule, whichever file they name. */
DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAIFiles, Log, All);

namespace OrvaneAIStoredFiles
{
	/** What a read found at a path. */
	struct FStoredFile
	{
		/** Something stands at the path (a file, a folder, a link...). */
		bool bExists = false;
		/** Why it cannot be taken, worded to follow its path ("is a folder"); empty when it can. */
		FString Problem;
		/** The file's bytes, when it can be taken. */
		TArray<uint8> Bytes;

		bool IsReadable() const { return bExists && Problem.IsEmpty(); }
		bool IsUnreadable() const { return bExists && !Problem.IsEmpty(); }
	};

	/** The file's bytes when it is a regular file of at most MaxBytes (a read cap, never a silent "missing"). */
	FStoredFile Read(const FString& Path, int64 MaxBytes);

	/**
	 * Read, then the bytes decoded as the engine's text loader decodes them and parsed as one JSON object; a file
	 * that is not JSON, or JSON of another kind, gets its problem. OutObject is null unless the file is readable.
	 */
	FStoredFile ReadJsonObject(const FString& Path, int64 MaxBytes, TSharedPtr<FJsonObject>& OutObject);

	/**
	 * Renames what stands at Path to "<name>.bad-<time>" beside it (a link itself, never its target) and logs the
	 * warning naming both paths and the problem. The new path; empty, with OutError the system's cause, when
	 * nothing could be moved (then the caller must not replace the file either).
	 */
	FString SetAside(const FString& Path, const FString& Problem, FString* OutError = nullptr);

	/** As SetAside, but for a file whose readable part is still used: it stays, and a copy of it goes aside. */
	FString CopyAside(const FString& Path, const FString& Problem, FString* OutError = nullptr);

	/** Set aside unless nothing or a readable file is there; false (OutError set) when it had to and could not. */
	bool SetAsideIfUnreadable(const FString& Path, const FStoredFile& Found, FString* OutError = nullptr);

	/** A size as people read it: "16 MiB", "4148 bytes". */
	FString DescribeSize(int64 Bytes);
	/** The system's own text for an error number ("No space left on device"). */
	FString DescribeError(int32 ErrorNumber);
}
