// The one rule for names and folders of assets that a tool creates, renames, moves or duplicates: a name must be
// usable both as an object name and as the last segment of a package name, and a folder is normalised and must lie
// under /Game. Every tool checks a request with these before it makes or moves anything, so no asset is ever made
// that the tools could not name again.
#pragma once

#include "CoreMinimal.h"

namespace OrvaneAIAssetNames
{
	/** A refusal: the error code, its message (naming the request field) and one suggestion. Empty code: accepted. */
	struct FCheck
	{
		FString ErrorCode;
		FString Message;
		FString Suggestion;

		bool IsAccepted() const { return ErrorCode.IsEmpty(); }
	};

	/** INVALID_ASSET_NAME when Name is empty or holds a character the engine refuses in object or package names. */
	FCheck CheckAssetName(const FString& Name, const TCHAR* Field);

	/**
	 * OutFolder is Folder with "//", "." and ".." resolved, no trailing "/" and its root spelled "/Game". OUT_OF_SCOPE
	 * when that does not lie under /Game (".." climbing above it included), INVALID_ASSET_PATH when a segment holds a
	 * character that package names refuse.
	 */
	FCheck NormalizeAssetFolder(const FString& Folder, const TCHAR* Field, FString& OutFolder);

	/** The name check, then the folder check (OutFolder normalised); the first refusal. */
	FCheck CheckNewAssetLocation(const FString& Name, const TCHAR* NameField, const FString& Folder, const TCHAR* FolderField, FString& OutFolder);

	/** Whether an asset already lives at PackageName.Name, saved on disk or only in memory (created, never saved). */
	bool AssetExists(const FString& PackageName, const FString& Name);
}
