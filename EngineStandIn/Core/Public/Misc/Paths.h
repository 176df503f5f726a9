// FPaths: path text operations and the engine and project folders.
//
// Folders are returned absolute, with '/' separators and a trailing '/'. The project folder comes from the
// project file (FPaths::SetProjectFilePath, or UE::StandIn::SetProjectFile); without one it is the working
// folder the process started in. The engine folder defaults to two levels above the folder that holds the
// Core library (the engine's Binaries/Linux layout) unless the host sets it (UE::StandIn::SetEngineDir).
#pragma once

#include <type_traits>
#include "CoreTypes.h"
#include "Containers/UnrealString.h"

class FText;

class CORE_API FPaths
{
public:
	// Folders
	static FString RootDir();
	static FString LaunchDir();
	static FString EngineDir();
	static FString EngineContentDir();
	static FString EngineConfigDir();
	static FString EngineSavedDir();
	static FString EngineIntermediateDir();
	static FString EnginePluginsDir();
	static FString EngineSourceDir();
	static FString ProjectDir();
	static FString ProjectContentDir();
	static FString ProjectConfigDir();
	static FString SourceConfigDir() { return ProjectConfigDir(); }
	static FString GeneratedConfigDir();
	static FString ProjectSavedDir();
	static FString ProjectIntermediateDir();
	static FString ProjectLogDir();
	static FString ProjectPluginsDir();
	static FString ProjectUserDir() { return ProjectDir(); }
	static FString ScreenShotDir();
	static FString DiffDir();
	static FString AutomationDir();

	/** The project file (.uproject) as set; "" when none. */
	static const FString& GetProjectFilePath();
	static void SetProjectFilePath(const FString& NewGameProjectFilePath);
	static bool IsProjectFilePathSet();

	// Path text
	/** The text after the last '/' or '\\'. */
	static FString GetCleanFilename(const FString& InPath);
	/** The clean file name (or the whole path when bRemovePath is false) without its extension. */
	static FString GetBaseFilename(const FString& InPath, bool bRemovePath = true);
	/** The text before the last separator, without a trailing '/'; "" when there is no folder, "/" for a file in the root. */
	static FString GetPath(const FString& InPath);
	/** The last segment of a path, ignoring a trailing separator: "a/b/" gives "b". */
	static FString GetPathLeaf(const FString& InPath);
	/** The text after the last '.' of the file part ("" when none). */
	static FString GetExtension(const FString& InPath, bool bIncludeDot = false);
	/** Replaces an existing extension (with or without a leading '.'); a path without one is returned as is. */
	static FString ChangeExtension(const FString& InPath, const FString& InNewExtension);
	/** Replaces the extension or adds one. */
	static FString SetExtension(const FString& InPath, const FString& InNewExtension);
	static bool HasExtension(const FString& InPath, const TCHAR* InExtension);
	static void Split(const FString& InPath, FString& PathPart, FString& FilenamePart, FString& ExtensionPart);

	static bool IsRelative(const FString& InPath);
	static bool IsDrive(const FString& InPath);
	static bool FileExists(const FString& InPath);
	static bool DirectoryExists(const FString& InPath);
	/** Both made full; compared case-sensitively (Linux file systems are), a trailing '/' ignored. */
	static bool IsSamePath(const FString& PathA, const FString& PathB);
	static bool IsUnderDirectory(const FString& InPath, const FString& InDirectory);

	/** '\\' becomes '/'. */
	static void NormalizeFilename(FString& InPath);
	/** '\\' becomes '/' and a trailing '/' is removed (the root "/" stays). */
	static void NormalizeDirectoryName(FString& InPath);
	/** Removes "x/.." pairs and "." segments; false (text unchanged) when a ".." would climb above the start. */
	static bool CollapseRelativeDirectories(FString& InPath);
	static void RemoveDuplicateSlashes(FString& InPath);

	/**
	 * A relative path is resolved against FPlatformProcess::BaseDir(); then '\\' becomes '/', "//" becomes
	 * "/", "." segments go and "x/.." pairs collapse. A ".." above the root leaves the text uncollapsed.
	 */
	static FString ConvertRelativePathToFull(const FString& InPath);
	static FString ConvertRelativePathToFull(const FString& BasePath, const FString& InPath);
	/**
	 * Rewrites InPath relative to InRelativeTo, whose last segment is a file name unless it ends in '/'.
	 * False (InPath unchanged) when the two have different roots.
	 */
	static bool MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo);
	static void MakeStandardFilename(FString& InPath);
	static void MakePlatformFilename(FString& InPath) { NormalizeFilename(InPath); }

	/** Characters a file name may not hold. */
	static const TCHAR* GetInvalidFileSystemChars();
	static FString MakeValidFileName(const FString& InString, TCHAR InReplacementChar = 0);
	/** False, with a reason, for an empty path, control characters or characters no file name may hold. */
	static bool ValidatePath(const FString& InPath, FText* OutReason = nullptr);
	/** A file name under Path that does not exist yet: Prefix + a GUID + Extension. */
	static FString CreateTempFilename(const TCHAR* Path, const TCHAR* Prefix = TEXT(""), const TCHAR* Extension = TEXT(".tmp"));

	/** Appends each part with one '/' between (none after an empty part, none before a part starting with '/'). */
	template <typename... PathTypes>
	static FString Combine(PathTypes&&... InPaths)
	{
		FString Result;
		bool bFirst = true;
		(AppendPart(Result, bFirst, ToPart(InPaths)), ...);
		return Result;
	}

private:
	static const TCHAR* ToPart(const FString& Part) { return *Part; }
	static const TCHAR* ToPart(const TCHAR* Part) { return Part ? Part : TEXT(""); }
	static void AppendPart(FString& Result, bool& bFirst, const TCHAR* Part)
	{
		if (bFirst) { Result = Part; bFirst = false; }
		else { Result /= Part; }
	}
};
