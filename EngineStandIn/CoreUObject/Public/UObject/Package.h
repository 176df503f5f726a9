// UPackage: the outermost object of an asset file; it carries the dirty flag and saving.
//
// - SavePackage(Package, Asset, Filename, Args) writes the package's text form (see PackageText below) to
//   Filename, creating folders. It returns false and leaves the package dirty and the file untouched when the
//   file or its folder is read-only (permission bits, checked even for a privileged user) or the failure seam is
//   set. On success the dirty flag is cleared, the save counter grows and PackageSavedWithContextEvent fires
//   (the asset registry updates its records from it).
// - Package text form: a first line "StandInPackage 1", a header of "Asset", "Tag" and "Dependency" lines (what
//   the asset registry reads without loading), then one nested "Begin Object Class=<ClassPath> Name="<Name>""
//   block per object with one "<Property>=<Value>" line per reflected, non-transient property in the property
//   text forms (UnrealType.h), static array elements as "<Property>(<Index>)=<Value>", and the object's custom
//   properties (ExportCustomProperties) before "End Object". Files use the ".uasset" extension so the engine's
//   path functions work unchanged.
#pragma once

#include "UObject/Object.h"
#include "UObject/SavePackage.h"
#include "UObject/ObjectSaveContext.h"

class COREUOBJECT_API UPackage : public UObject
{
	DECLARE_CLASS(UPackage, UObject, CLASS_None, CASTCLASS_UPackage, TEXT("/Script/CoreUObject"), COREUOBJECT_API)
public:
	UPackage() = default;

	void SetDirtyFlag(bool bIsDirty);
	bool IsDirty() const { return bDirty; }
	void SetPackageFlags(uint32 NewFlags) { PackageFlags |= NewFlags; }
	void ClearPackageFlags(uint32 NewFlags) { PackageFlags &= ~NewFlags; }
	void SetPackageFlagsTo(uint32 NewFlags) { PackageFlags = NewFlags; }
	bool HasAnyPackageFlags(uint32 FlagsToCheck) const { return (PackageFlags & FlagsToCheck) != 0; }
	bool HasAllPackageFlags(uint32 FlagsToCheck) const { return (PackageFlags & FlagsToCheck) == FlagsToCheck; }
	uint32 GetPackageFlags() const { return PackageFlags; }
	bool IsFullyLoaded() const { return true; }
	void FullyLoad() {}
	void MarkAsFullyLoaded() {}
	bool HasBeenLoadedFromDisk() const { return bLoadedFromDisk; }

	/** The one public top-level object named like the package (or the first public top-level object). */
	UObject* FindAssetInPackage(EObjectFlags RequiredTopLevelFlags = RF_NoFlags) const;

	static bool SavePackage(UPackage* InOuter, UObject* InAsset, const TCHAR* Filename, const FSavePackageArgs& SaveArgs);
	static FSavePackageResultStruct Save(UPackage* InOuter, UObject* InAsset, const TCHAR* Filename, const FSavePackageArgs& SaveArgs);

	DECLARE_MULTICAST_DELEGATE_ThreeParams(FOnPackageSavedWithContext, const FString& /*PackageFileName*/, UPackage* /*Package*/, FObjectPostSaveContext /*Context*/);
	DECLARE_MULTICAST_DELEGATE_TwoParams(FOnPackageMarkedDirty, UPackage*, bool /*bWasDirty*/);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnPackageDirtyStateChanged, UPackage*);
	static FOnPackageSavedWithContext PackageSavedWithContextEvent;
	static FOnPackageMarkedDirty PackageMarkedDirtyEvent;
	static FOnPackageDirtyStateChanged PackageDirtyStateChangedEvent;

	/** Stand-in: set by the loader. */
	void StandInSetLoadedFromDisk(bool bLoaded) { bLoadedFromDisk = bLoaded; }

private:
	bool bDirty = false;
	bool bLoadedFromDisk = false;
	uint32 PackageFlags = PKG_None;
};
