// FPackageName: long package names and the files behind them.
//
// Mounted roots: "/Game/" -> <Project>/Content/, "/Engine/" -> the stand-in engine's Content/ (its files are
// read-only), "/Temp/" -> <Project>/Saved/Temp/. "/Script/" and "/Memory/" are read-only roots with no files.
// IsValidLongPackageName(Name, bIncludeReadOnlyRoots = false): starts with a mounted root (read-only roots only
// when allowed), no "//", no trailing '/', no empty segment, none of \ : * ? " < > | ' , . & ! ~ @ # or blanks,
// and something after the root.
#pragma once

#include "CoreMinimal.h"

class UPackage;

class COREUOBJECT_API FPackageName
{
public:
	static bool IsValidLongPackageName(const FString& InLongPackageName, bool bIncludeReadOnlyRoots = false, FText* OutReason = nullptr);
	static bool IsValidTextForLongPackageName(const FString& InLongPackageName, FText* OutReason = nullptr);
	static bool IsValidObjectPath(const FString& InObjectPath, FText* OutReason = nullptr);
	static bool IsValidPath(const FString& InPath);
	static bool IsScriptPackage(const FString& InPackageName) { return InPackageName.StartsWith(TEXT("/Script/"), ESearchCase::IgnoreCase); }
	static bool IsMemoryPackage(const FString& InPackageName) { return InPackageName.StartsWith(TEXT("/Memory/"), ESearchCase::IgnoreCase); }
	static bool IsTempPackage(const FString& InPackageName) { return InPackageName.StartsWith(TEXT("/Temp/"), ESearchCase::IgnoreCase); }

	/** "<root folder><rest><Extension>"; "" when no mounted root with files matches. */
	static FString LongPackageNameToFilename(const FString& InLongPackageName, const FString& InExtension = TEXT(""));
	static bool TryConvertLongPackageNameToFilename(const FString& InLongPackageName, FString& OutFilename, const FString& InExtension = TEXT(""));
	static FString FilenameToLongPackageName(const FString& InFilename);
	static bool TryConvertFilenameToLongPackageName(const FString& InFilename, FString& OutPackageName, FString* OutFailureReason = nullptr);

	static const FString& GetAssetPackageExtension();
	static const FString& GetMapPackageExtension();
	static const FString& GetTextAssetPackageExtension();
	static bool IsPackageExtension(const TCHAR* Ext);

	/** The last path segment ("/Game/Dir/A" -> "A"). */
	static FString GetShortName(const FString& LongName);
	static FString GetShortName(const TCHAR* LongName) { return GetShortName(FString(LongName)); }
	static FString GetShortName(const FName& LongName) { return GetShortName(LongName.ToString()); }
	static FString GetShortName(const UPackage* Package);
	static FName GetShortFName(const FString& LongName) { return FName(*GetShortName(LongName)); }
	static FName GetShortFName(const FName& LongName) { return GetShortFName(LongName.ToString()); }
	/** The folder part ("/Game/Dir/A" -> "/Game/Dir"). */
	static FString GetLongPackagePath(const FString& InLongPackageName);
	static FString GetLongPackageAssetName(const FString& InLongPackageName) { return GetShortName(InLongPackageName); }
	/** "/Game/A.A:Sub" -> "/Game/A". */
	static FString ObjectPathToPackageName(const FString& InObjectPath);
	/** "/Game/A.A:Sub" -> "A:Sub". */
	static FString ObjectPathToPathWithinPackage(const FString& InObjectPath);
	/** "/Game/A.A:Sub" -> "Sub"; "/Game/A.A" -> "A". */
	static FString ObjectPathToObjectName(const FString& InObjectPath);
	/** Class'/Game/A.A' -> /Game/A.A (other text unchanged). */
	static FString ExportTextPathToObjectPath(const FString& InExportTextPath);
	static bool ParseExportTextPath(const FString& InExportTextPath, FString* OutClassName, FString* OutObjectPath);

	/** True when the package's file exists under a mounted root (never for /Script/ or /Memory/). */
	static bool DoesPackageExist(const FString& LongPackageName, FString* OutFilename = nullptr, bool InAllowTextFormats = true);

	static void RegisterMountPoint(const FString& RootPath, const FString& ContentPath);
	static void UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath);
	static bool MountPointExists(const FString& RootPath);
	static FName GetPackageMountPoint(const FString& InPackagePath, bool InWithoutSlashes = true);
	/** Roots ("/Game/", "/Engine/", "/Temp/", and "/Script/", "/Memory/" when asked). */
	static void QueryRootContentPaths(TArray<FString>& OutRootContentPaths, bool bIncludeReadOnlyRoots = false, bool bWithoutLeadingSlashes = false, bool bWithoutTrailingSlashes = false);
	/** Folder of a root that has files ("" for none). */
	static FString GetContentPathForRoot(const FString& RootPath);
	/** Every package file below a folder. */
	static bool FindPackagesInDirectory(TArray<FString>& OutPackages, const FString& RootDir);
};
