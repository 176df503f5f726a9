// UObjectBase: what every object is at the lowest level: class, outer, name, flags, its slot in the object
// array, and (stand-in) the block holding reflected properties that have no C++ member.
#pragma once

#include "UObject/ObjectMacros.h"

class UObject;
class UClass;
class UPackage;

namespace UE::CoreUObject::Private { class FObjectRegistry; struct FObjectConstruction; }

class COREUOBJECT_API UObjectBase
{
	friend class UE::CoreUObject::Private::FObjectRegistry;
	friend struct UE::CoreUObject::Private::FObjectConstruction;
protected:
	/** Takes class, outer, name and flags from the construction in progress (NewObject); never call directly. */
	UObjectBase();
public:
	UObjectBase(const UObjectBase&) = delete;
	UObjectBase& operator=(const UObjectBase&) = delete;
	virtual ~UObjectBase();

	UClass* GetClass() const { return ClassPrivate; }
	UObject* GetOuter() const { return OuterPrivate; }
	FName GetFName() const { return NamePrivate; }
	EObjectFlags GetFlags() const { return ObjectFlags; }
	int32 GetUniqueID() const { return InternalIndex; }
	bool HasAnyFlags(EObjectFlags FlagsToCheck) const { return (ObjectFlags & FlagsToCheck) != 0; }
	bool IsGarbage() const { return (InternalFlags & EInternalObjectFlags::Garbage) != EInternalObjectFlags::None; }
	bool IsValidLowLevel() const;
	bool IsValidLowLevelFast(bool bRecursive = true) const { return IsValidLowLevel(); }

	/** Stand-in: memory of the reflected properties stored beside the C++ object (null when there are none). */
	uint8* GetStandInPropertyBag() const { return PropertyBag; }

protected:
	EObjectFlags ObjectFlags = RF_NoFlags;
	int32 InternalIndex = INDEX_NONE;
	UClass* ClassPrivate = nullptr;
	FName NamePrivate;
	UObject* OuterPrivate = nullptr;
	EInternalObjectFlags InternalFlags = EInternalObjectFlags::None;
	uint8* PropertyBag = nullptr;
	UObject* ExplicitArchetype = nullptr;
};

/** Turns the native class and struct registrations of libraries loaded since the last call into types. Bound to
 *  the module manager's loaded-objects callback once the object system runs. */
COREUOBJECT_API void ProcessNewlyLoadedUObjects(FName Package = NAME_None, bool bCanProcessNewlyLoadedObjects = true);
