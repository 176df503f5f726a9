// The header of the stand-in's package files: what the asset registry reads without loading a package.
#pragma once

#include "CoreMinimal.h"

namespace UE::StandIn
{
	struct FPackageFileAsset
	{
		FName Name;
		/** "/Script/Engine.Blueprint" */
		FString ClassPath;
		TArray<TPair<FName, FString>> Tags;
	};

	struct FPackageFileHeader
	{
		TArray<FPackageFileAsset> Assets;
		/** Referenced packages in order of first appearance. */
		TArray<FName> Dependencies;
	};

	/** Reads the header lines of a package file's text; false when the text is not a package file. */
	COREUOBJECT_API bool ParsePackageFileHeader(const FString& Text, FPackageFileHeader& OutHeader);
	/** Reads a package file's header from disk. */
	COREUOBJECT_API bool ReadPackageFileHeader(const FString& Filename, FPackageFileHeader& OutHeader);

	/** The file a save writes before it moves it over Target (beside it, so that the move never crosses file
	 *  systems and a failure never leaves a half-written package). */
	COREUOBJECT_API FString GetTemporarySaveFilename(const FString& Target);
	/** Whether File is such a file: one a killed save left behind. */
	COREUOBJECT_API bool IsTemporarySaveFilename(const FString& File);
	/** Removes the temporary save files below Folder (the content of a project as it starts, before anything saves
	 *  or loads); returns how many went. */
	COREUOBJECT_API int32 RemoveTemporarySaveFiles(const FString& Folder);

	/**
	 * While a package's text is written on this thread, a number of that write's own (never 0); else 0. Nothing
	 * is renamed while a package is written, so what an export derives from types may be kept for as long as the
	 * number stays the same.
	 */
	COREUOBJECT_API uint64 GetCurrentPackageWrite();
}
