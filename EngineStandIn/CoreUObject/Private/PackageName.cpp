/*
 * Translates between long package names such as "/Game/Maps/A", file names and object paths.
 * Conversions and root checks use a mount table that is rebuilt for each lookup from three fixed
 * roots followed by the registered ones, and the first matching entry wins. The functions that
 * split paths or shorten names work on the text alone, without mounts or disk. DoesPackageExist
 * joins the parts: it validates the name, converts it and then asks the file system.
 */
#include "ObjectRegistry.h"
#include "Misc/Paths.h"
#include "HAL/FileManager.h"

namespace
{
	struct FMountPoint
	{
		FString Root;
		FString Folder;
	};

	// A function-local static is constructed on first use, so mounts can be registered even during
	// static initialisation.
	TArray<FMountPoint>& CustomMounts()
	{
		static TArray<FMountPoint> Mounts;
		return Mounts;
	}

	/** Roots with files, folders resolved now (the project can change between tests). */
	TArray<FMountPoint> MountsWithFiles()
	{
		TArray<FMountPoint> Mounts;
		Mounts.Add({ TEXT("/Game/"), FPaths::ProjectContentDir() });
		Mounts.Add({ TEXT("/Engine/"), FPaths::EngineContentDir() });
		Mounts.Add({ TEXT("/Temp/"), FPaths::ProjectSavedDir() + TEXT("Temp/") });
		// Registered mounts come after the fixed ones, so with a registered root "/Game/Sub/" the
		// name "/Game/Sub/A" still resolves through "/Game/".
		Mounts.Append(CustomMounts());
		for (FMountPoint& Mount : Mounts)
		{
			// Full paths ending in a slash make the prefix test on file names exact: "/P/Content/"
			// does not match "/P/ContentOld/A".
			Mount.Folder = FPaths::ConvertRelativePathToFull(Mount.Folder);
			if (!Mount.Folder.EndsWith(TEXT("/"))) { Mount.Folder += TEXT("/"); }
		}
		return Mounts;
	}

	// These roots have no folder. They can pass as valid names when a caller asks for them, but do
	// not convert to files.
	const TCHAR* const ReadOnlyRoots[] = { TEXT("/Script/"), TEXT("/Memory/") };

	// Roots end in a slash, so neither "/Games/A" nor a bare "/Game" matches "/Game/". OutMount is
	// left alone when nothing matches.
	bool FindMount(const FString& LongName, FMountPoint& OutMount)
	{
		for (const FMountPoint& Mount : MountsWithFiles())
		{
			if (LongName.StartsWith(Mount.Root, ESearchCase::IgnoreCase)) { OutMount = Mount; return true; }
		}
		return false;
	}

	void SetReason(FText* OutReason, const FString& Reason) { if (OutReason) { *OutReason = FText::FromString(Reason); } }
}

// Checks the root before the characters, so OutReason names the root problem when both are wrong.
// It is not written on success.
bool FPackageName::IsValidLongPackageName(const FString& InLongPackageName, bool bIncludeReadOnlyRoots, FText* OutReason)
{
	const FString& Name = InLongPackageName;
	bool bRootFound = false;
	FMountPoint Mount;
	if (FindMount(Name, Mount)) { bRootFound = true; }
	for (const TCHAR* Root : ReadOnlyRoots)
	{
		if (bIncludeReadOnlyRoots && Name.StartsWith(Root, ESearchCase::IgnoreCase)) { bRootFound = true; }
	}
	if (!bRootFound)
	{
		SetReason(OutReason, FString::Printf(TEXT("Path '%s' does not start with a valid root."), *Name));
		return false;
	}
	return IsValidTextForLongPackageName(Name, OutReason);
}

bool FPackageName::IsValidTextForLongPackageName(const FString& InLongPackageName, FText* OutReason)
{
	const FString& Name = InLongPackageName;
	// The length test also protects the access to Name[0] on an empty string, and rejects a lone
	// "/".
	if (Name.Len() < 2 || Name[0] != TEXT('/'))
	{
		SetReason(OutReason, FString::Printf(TEXT("Path '%s' should start with a '/'."), *Name));
		return false;
	}
	if (Name.EndsWith(TEXT("/")))
	{
		SetReason(OutReason, FString::Printf(TEXT("Path '%s' should not end with a '/'."), *Name));
		return false;
	}
	if (Name.Contains(TEXT("//")))
	{
		SetReason(OutReason, FString::Printf(TEXT("Path '%s' should not contain '//'."), *Name));
		return false;
	}
	// '.' and ':' are refused because they separate the object from its package: "/Game/A.A" is an
	// object path, not a package name.
	static const FString Invalid = TEXT("\\:*?\"<>|',.&!~@#");
	for (TCHAR C : Name)
	{
		int32 Unused = 0;
		if (Invalid.FindChar(C, Unused) || FChar::IsWhitespace(C) || C < 32)
		{
			SetReason(OutReason, FString::Printf(TEXT("Path '%s' contains an invalid character."), *Name));
			return false;
		}
	}
	return true;
}

bool FPackageName::IsValidObjectPath(const FString& InObjectPath, FText* OutReason)
{
	const FString PackageName = ObjectPathToPackageName(InObjectPath);
	if (!IsValidLongPackageName(PackageName, true, OutReason)) { return false; }
	// Catches a path without a separator and one that ends right after it. For package "/Game/A"
	// (7 characters), lengths 7 and 8 fail, while "/Game/A.A" with 9 passes. The object part is
	// not examined further.
	if (PackageName.Len() == InObjectPath.Len() || InObjectPath.Len() == PackageName.Len() + 1)
	{
		SetReason(OutReason, FString::Printf(TEXT("Object path '%s' names no object."), *InObjectPath));
		return false;
	}
	return true;
}

// Follows the package name rules with read-only roots allowed, so a folder path with a trailing
// slash is refused.
bool FPackageName::IsValidPath(const FString& InPath) { return IsValidLongPackageName(InPath, true); }

// Returns an empty string when no mount matches; UPackage::Save relies on that to detect a missing
// file name.
FString FPackageName::LongPackageNameToFilename(const FString& InLongPackageName, const FString& InExtension)
{
	FString Result;
	TryConvertLongPackageNameToFilename(InLongPackageName, Result, InExtension);
	return Result;
}

// For "/Game/Maps/A" the 6 characters of the root are cut and "Maps/A" is appended to the mount's
// folder. Neither the name's characters nor the file's existence is checked, and OutFilename is
// untouched on failure.
bool FPackageName::TryConvertLongPackageNameToFilename(const FString& InLongPackageName, FString& OutFilename, const FString& InExtension)
{
	FMountPoint Mount;
	if (!FindMount(InLongPackageName, Mount)) { return false; }
	OutFilename = Mount.Folder + InLongPackageName.RightChop(Mount.Root.Len()) + InExtension;
	return true;
}

FString FPackageName::FilenameToLongPackageName(const FString& InFilename)
{
	FString Result;
	TryConvertFilenameToLongPackageName(InFilename, Result);
	return Result;
}

bool FPackageName::TryConvertFilenameToLongPackageName(const FString& InFilename, FString& OutPackageName, FString* OutFailureReason)
{
	FString Full = FPaths::ConvertRelativePathToFull(InFilename);
	FPaths::NormalizeFilename(Full);
	const FString Extension = FPaths::GetExtension(Full, true);
	// Other extensions stay part of the name, so "A.uasset" ends as "A" but "A.txt" remains
	// "A.txt".
	if (!Extension.IsEmpty() && IsPackageExtension(*Extension)) { Full.LeftChopInline(Extension.Len()); }
	for (const FMountPoint& Mount : MountsWithFiles())
	{
		// Folders are compared with exact case, unlike the package roots in FindMount.
		if (Full.StartsWith(Mount.Folder, ESearchCase::CaseSensitive))
		{
			OutPackageName = Mount.Root + Full.RightChop(Mount.Folder.Len());
			return true;
		}
	}
	if (OutFailureReason) { *OutFailureReason = FString::Printf(TEXT("%s is not under a mounted content folder"), *InFilename); }
	return false;
}

const FString& FPackageName::GetAssetPackageExtension() { static const FString Extension = TEXT(".uasset"); return Extension; }
const FString& FPackageName::GetMapPackageExtension() { static const FString Extension = TEXT(".umap"); return Extension; }
const FString& FPackageName::GetTextAssetPackageExtension() { static const FString Extension = TEXT(".utxt"); return Extension; }

bool FPackageName::IsPackageExtension(const TCHAR* Ext)
{
	// The extension may come with or without its dot; the text format ".utxt" is not accepted.
	const FString Text = FString(Ext).StartsWith(TEXT(".")) ? FString(Ext) : FString(TEXT(".")) + Ext;
	return Text.Equals(GetAssetPackageExtension(), ESearchCase::IgnoreCase) || Text.Equals(GetMapPackageExtension(), ESearchCase::IgnoreCase);
}

// "/Game/Maps/A" gives "A". Text without a slash comes back whole, and a trailing slash gives an
// empty string.
FString FPackageName::GetShortName(const FString& LongName)
{
	int32 Slash = INDEX_NONE;
	return LongName.FindLastChar(TEXT('/'), Slash) ? LongName.Mid(Slash + 1) : LongName;
}

FString FPackageName::GetShortName(const UPackage* Package) { return Package ? GetShortName(Package->GetName()) : FString(); }

// "/Game/Maps/A" gives "/Game/Maps", without a trailing slash; text without any slash comes back
// unchanged.
FString FPackageName::GetLongPackagePath(const FString& InLongPackageName)
{
	int32 Slash = INDEX_NONE;
	return InLongPackageName.FindLastChar(TEXT('/'), Slash) ? InLongPackageName.Left(Slash) : InLongPackageName;
}

namespace
{
	int32 FirstObjectSeparator(const FString& Path)
	{
		for (int32 Index = 0; Index < Path.Len(); ++Index)
		{
			if (Path[Index] == TEXT('.') || Path[Index] == TEXT(':')) { return Index; }
		}
		return INDEX_NONE;
	}
}

FString FPackageName::ObjectPathToPackageName(const FString& InObjectPath)
{
	const int32 Separator = FirstObjectSeparator(InObjectPath);
	return Separator == INDEX_NONE ? InObjectPath : InObjectPath.Left(Separator);
}

// "/Game/A.A:Sub" gives "A:Sub", cutting at the first separator, while ObjectPathToObjectName cuts
// at the last and gives "Sub". Without a separator this returns an empty string, but that one
// returns the whole text.
FString FPackageName::ObjectPathToPathWithinPackage(const FString& InObjectPath)
{
	const int32 Separator = FirstObjectSeparator(InObjectPath);
	return Separator == INDEX_NONE ? FString() : InObjectPath.Mid(Separator + 1);
}

FString FPackageName::ObjectPathToObjectName(const FString& InObjectPath)
{
	for (int32 Index = InObjectPath.Len() - 1; Index >= 0; --Index)
	{
		if (InObjectPath[Index] == TEXT('.') || InObjectPath[Index] == TEXT(':')) { return InObjectPath.Mid(Index + 1); }
	}
	return InObjectPath;
}

// Both outputs are optional and are written only after the text has been split successfully.
bool FPackageName::ParseExportTextPath(const FString& InExportTextPath, FString* OutClassName, FString* OutObjectPath)
{
	FString ClassName, ObjectPath;
	if (!UE::CoreUObject::Private::SplitExportText(InExportTextPath, ClassName, ObjectPath)) { return false; }
	if (OutClassName) { *OutClassName = MoveTemp(ClassName); }
	if (OutObjectPath) { *OutObjectPath = ObjectPath.TrimQuotes(); }
	return true;
}

// Text that is not in export form passes through unchanged, so a plain object path can be given as
// well.
FString FPackageName::ExportTextPathToObjectPath(const FString& InExportTextPath)
{
	FString ObjectPath;
	return ParseExportTextPath(InExportTextPath, nullptr, &ObjectPath) ? ObjectPath : InExportTextPath;
}

// Tries ".uasset" before ".umap", so the asset file wins when both exist. OutFilename is set on
// success alone, and LoadPackage reads the package from it.
bool FPackageName::DoesPackageExist(const FString& LongPackageName, FString* OutFilename, bool InAllowTextFormats)
{
	if (IsScriptPackage(LongPackageName) || IsMemoryPackage(LongPackageName) || !IsValidLongPackageName(LongPackageName)) { return false; }
	for (const FString* Extension : { &GetAssetPackageExtension(), &GetMapPackageExtension() })
	{
		const FString Filename = LongPackageNameToFilename(LongPackageName, *Extension);
		if (!Filename.IsEmpty() && IFileManager::Get().FileExists(*Filename))
		{
			if (OutFilename) { *OutFilename = Filename; }
			return true;
		}
	}
	return false;
}

void FPackageName::RegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	// Removing the root first keeps one entry per registered root, so registering it again
	// replaces its folder.
	UnRegisterMountPoint(RootPath, ContentPath);
	CustomMounts().Add({ RootPath.EndsWith(TEXT("/")) ? RootPath : RootPath + TEXT("/"), ContentPath });
}

// Goes by the root alone, ignoring case and a missing trailing slash. The fixed roots are not in
// this list and stay mounted.
void FPackageName::UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	const FString Root = RootPath.EndsWith(TEXT("/")) ? RootPath : RootPath + TEXT("/");
	CustomMounts().RemoveAll([&Root](const FMountPoint& Mount) { return Mount.Root.Equals(Root, ESearchCase::IgnoreCase); });
}

// Covers fixed and registered mounts; a read-only root such as "/Script/" gives false.
bool FPackageName::MountPointExists(const FString& RootPath)
{
	const FString Root = RootPath.EndsWith(TEXT("/")) ? RootPath : RootPath + TEXT("/");
	for (const FMountPoint& Mount : MountsWithFiles()) { if (Mount.Root.Equals(Root, ESearchCase::IgnoreCase)) { return true; } }
	return false;
}

FName FPackageName::GetPackageMountPoint(const FString& InPackagePath, bool InWithoutSlashes)
{
	FMountPoint Mount;
	if (!FindMount(InPackagePath, Mount)) { return NAME_None; }
	// For "/Game/Maps/A" the root "/Game/" has 6 characters, and taking 4 from position 1 gives
	// "Game".
	return FName(*(InWithoutSlashes ? Mount.Root.Mid(1, Mount.Root.Len() - 2) : Mount.Root));
}

void FPackageName::QueryRootContentPaths(TArray<FString>& OutRootContentPaths, bool bIncludeReadOnlyRoots, bool bWithoutLeadingSlashes, bool bWithoutTrailingSlashes)
{
	OutRootContentPaths.Reset();
	for (const FMountPoint& Mount : MountsWithFiles()) { OutRootContentPaths.Add(Mount.Root); }
	if (bIncludeReadOnlyRoots) { for (const TCHAR* Root : ReadOnlyRoots) { OutRootContentPaths.Add(Root); } }
	// The trimming changes the copies in the output, not the mounts: "/Game/" becomes "Game" when
	// both options are set.
	for (FString& Root : OutRootContentPaths)
	{
		if (bWithoutLeadingSlashes) { Root.RemoveFromStart(TEXT("/")); }
		if (bWithoutTrailingSlashes) { Root.RemoveFromEnd(TEXT("/")); }
	}
}

// The folder comes back as a full path ending in a slash, or empty for a root that is not mounted.
FString FPackageName::GetContentPathForRoot(const FString& RootPath)
{
	const FString Root = RootPath.EndsWith(TEXT("/")) ? RootPath : RootPath + TEXT("/");
	for (const FMountPoint& Mount : MountsWithFiles()) { if (Mount.Root.Equals(Root, ESearchCase::IgnoreCase)) { return Mount.Folder; } }
	return FString();
}

// RootDir is a folder on disk, and the results are file names, not package names. They are
// appended to what OutPackages already holds, while the return value tells whether this search
// found anything. Map files do not match the pattern.
bool FPackageName::FindPackagesInDirectory(TArray<FString>& OutPackages, const FString& RootDir)
{
	TArray<FString> Found;
	IFileManager::Get().FindFilesRecursive(Found, *RootDir, *(FString(TEXT("*")) + GetAssetPackageExtension()), true, false);
	OutPackages.Append(Found);
	return Found.Num() > 0;
}
