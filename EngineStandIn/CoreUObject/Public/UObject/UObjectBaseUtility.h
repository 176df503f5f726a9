// UObjectBaseUtility: flags, names and paths, outers and class tests shared by every object.
//
// Path forms (GetPathName): a package is its own name ("/Game/Dir/A"); an object directly in a package is
// "<Package>.<Name>" ("/Game/Dir/A.A", "/Script/Engine.Actor"); an object inside a top-level object is joined
// with ':' ("/Game/Dir/A.A:Sub"); deeper ones with '.' ("/Game/BP.BP:EventGraph.K2Node_CallFunction_0").
#pragma once

#include "UObject/UObjectBase.h"

class COREUOBJECT_API UObjectBaseUtility : public UObjectBase
{
public:
	void SetFlags(EObjectFlags NewFlags);
	void ClearFlags(EObjectFlags FlagsToClear);
	bool HasAllFlags(EObjectFlags FlagsToCheck) const { return (ObjectFlags & FlagsToCheck) == FlagsToCheck; }
	EObjectFlags GetMaskedFlags(EObjectFlags Mask = RF_AllFlags) const { return ObjectFlags & Mask; }
	bool HasAnyInternalFlags(EInternalObjectFlags FlagsToCheck) const { return (InternalFlags & FlagsToCheck) != EInternalObjectFlags::None; }

	/** No garbage collector: the object stays in memory, IsValid turns false, weak pointers read null and
	 *  find functions stop seeing it. ClearGarbage undoes it (used by undo). */
	void MarkAsGarbage();
	void ClearGarbage();
	bool IsUnreachable() const { return false; }
	void AddToRoot() { InternalFlags |= EInternalObjectFlags::RootSet; }
	void RemoveFromRoot() { InternalFlags &= ~EInternalObjectFlags::RootSet; }
	bool IsRooted() const { return HasAnyInternalFlags(EInternalObjectFlags::RootSet); }

	FString GetName() const { return GetFName().ToString(); }
	void GetName(FString& Out) const { Out = GetName(); }
	FString GetPathName(const UObject* StopOuter = nullptr) const;
	void GetPathName(const UObject* StopOuter, FString& ResultString) const { ResultString = GetPathName(StopOuter); }
	/** "<ClassName> <PathName>". */
	FString GetFullName(const UObject* StopOuter = nullptr) const;
	/** The path below the package: "A", "A:Sub". */
	FString GetFullGroupName(bool bStartWithOuter) const;

	UPackage* GetOutermost() const;
	UPackage* GetPackage() const { return GetOutermost(); }
	UObject* GetOutermostObject() const;
	/** Marks the outermost package dirty; false for transient and script packages. */
	bool MarkPackageDirty() const;

	bool IsA(const UClass* SomeBase) const;
	template <typename T> bool IsA() const { return IsA(T::StaticClass()); }
	bool IsIn(const UObject* SomeOuter) const;
	bool IsInOuter(const UObject* SomeOuter) const { return IsIn(SomeOuter); }
	UObject* GetTypedOuter(const UClass* Target) const;
	template <typename T> T* GetTypedOuter() const { return (T*)GetTypedOuter(T::StaticClass()); }
	bool IsTemplate(EObjectFlags TemplateTypes = (EObjectFlags)(RF_ArchetypeObject | RF_ClassDefaultObject)) const;
	bool IsDefaultSubobject() const;
	bool IsPackageExternal() const { return false; }
};
