// Plugin updates: the release check against the vendor's release manifest, and the installation of a package
// that the check offered: download, size and SHA-256 check against the manifest, bounded unpacking into a
// staging folder on a pool worker, and a swap of each staged file into the plugin folder that keeps the replaced
// file as "<name>.old" and is undone as a whole when one step fails. The next module start removes what an
// installation left behind. Nothing is written or deleted through a link that leaves the plugin folder.
#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAIUpdater, Log, All);

/** The result of a release check. */
struct FOrvaneAIUpdateInfo
{
	FString CurrentVersion;
	FString LatestVersion;
	FString Notes;
	/** Download URL of the package for this engine and platform; empty when none. */
	FString Url;
	/** Size of that package in bytes as the manifest gives it; 0 when none or not given. */
	int64 Size = 0;
	/** SHA-256 of that package as the manifest gives it (hexadecimal); empty when not given. */
	FString Sha256;
	bool bHasUpdate = false;
	bool bHasMatchingAsset = false;
	FString Error;
};

class FOrvaneAIUpdater
{
public:
	/** Fixed address of the vendor's release manifest. */
	static const TCHAR* const ManifestUrl;

	/** Asks the release manifest for the latest release. OnDone runs on the game thread (inside the call only when the request cannot start). */
	static void CheckAsync(TFunction<void(FOrvaneAIUpdateInfo)> OnDone);
	/** "Major.Minor" of the running engine. */
	static FString GetCurrentEngineVersion();

	/** Downloads and installs the package that the last check offered. OnDone(success, error) runs on the game thread. */
	static void InstallAsync(const FString& AssetUrl, TFunction<void(bool, FString)> OnDone);
	/** The editor's own restart into the same project, asking about unsaved work first. */
	static void RestartEditor();
	/** Removes what an earlier installation left: the work files and the ".old" copies whose new file exists. */
	static void CleanupStaleFiles();
	/** The plugin's base folder as a full path; empty when the plugin manager does not know the plugin. */
	static FString GetPluginDir();

	// Bounds of a package's content, read from the archive's own records before anything is unpacked.
	static constexpr int32 MaxPackageEntries = 4096;
	static constexpr int64 MaxPackageEntryBytes = 64ll * 1024 * 1024;
	static constexpr int64 MaxPackageTotalBytes = 256ll * 1024 * 1024;

	static bool ApplyStagedTreeForTest(const FString& StagedDir, const FString& PluginDir, FString& OutError);
	/** -1, 0 or 1 as A is older than, equal to or newer than B (major, minor and patch only). */
	static int32 CompareVersionsForTest(const FString& A, const FString& B);
};
