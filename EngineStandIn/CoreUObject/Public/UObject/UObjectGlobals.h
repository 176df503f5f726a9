// Making, finding and loading objects.
//
// - NewObject(Outer, Class, Name, Flags, Template): a null outer means the transient package. A null name
//   gives MakeUniqueObjectName(Outer, Class) = "<ClassName>_<N>" with a per-class counter that only grows and
//   skips taken names. An explicit name that is already used in that outer (names compare without case) is a
//   programming error and checks: callers pick a free name (MakeUniqueObjectName) first.
// - StaticFindObject(Class, Outer, Name, bExactClass): memory only, never loads. A null Outer means Name is a
//   full path ("/Game/A.A:Sub", "/Script/Engine.Actor", a package "/Game/A"); with an outer, Name is a name or a
//   path below it. A class test (IsA, or exact) applies.
// - StaticFindFirstObject(Class, ShortName, Options): the first object of that short name in registration
//   order; NativeFirst prefers objects in "/Script/" packages. A name holding '/' or '.' is a full path.
// - StaticLoadObject(Class, Outer, Name): an object in memory is returned as is; otherwise its package file is
//   loaded from a mounted root and the object found again. Accepted: "/Game/X/A.A", "/Game/X/A" (taken as
//   "/Game/X/A.A"), "/Game/X/A.A:Sub", export-text forms (Class'Path' and /Script/Pkg.Class'Path', quotes
//   stripped), "/Script/Pkg.Name". Unknown text or an object of the wrong class: null and a Warning (none with
//   LOAD_NoWarn/LOAD_Quiet). StaticLoadClass(Base, ...) returns only classes derived from Base.
// - Every entry point checks that it runs on the game thread.
#pragma once

#include "UObject/ObjectMacros.h"
#include "Delegates/Delegate.h"

class UObject;
class UClass;
class UPackage;
class UFunction;
class FProperty;
struct FTopLevelAssetPath;
struct FPropertyChangedEvent;
class FObjectInstancingGraph;
class UPackageMap;
class FLinkerInstancingContext;
class FArchive;

namespace UE::CoreUObject::Private { struct FObjectConstruction; }

/** Passed to object constructors; knows the object being built and its archetype. */
class COREUOBJECT_API FObjectInitializer
{
	friend struct UE::CoreUObject::Private::FObjectConstruction;
public:
	FObjectInitializer() = default;
	FObjectInitializer(const FObjectInitializer&) = delete;
	FObjectInitializer& operator=(const FObjectInitializer&) = delete;

	UObject* GetObj() const { return Obj; }
	UClass* GetClass() const { return Class; }
	UObject* GetArchetype() const { return Archetype; }

	template <class TReturnType>
	TReturnType* CreateDefaultSubobject(UObject* Outer, FName SubobjectName, bool bTransient = false) const
	{
		return static_cast<TReturnType*>(CreateDefaultSubobject(Outer, SubobjectName, TReturnType::StaticClass(), TReturnType::StaticClass(), true, bTransient));
	}
	template <class TReturnType, class TClassToConstructByDefault>
	TReturnType* CreateDefaultSubobject(UObject* Outer, FName SubobjectName, bool bTransient = false) const
	{
		return static_cast<TReturnType*>(CreateDefaultSubobject(Outer, SubobjectName, TReturnType::StaticClass(), TClassToConstructByDefault::StaticClass(), true, bTransient));
	}
	template <class TReturnType>
	TReturnType* CreateOptionalDefaultSubobject(UObject* Outer, FName SubobjectName, bool bTransient = false) const
	{
		return static_cast<TReturnType*>(CreateDefaultSubobject(Outer, SubobjectName, TReturnType::StaticClass(), TReturnType::StaticClass(), false, bTransient));
	}
	template <class TReturnType>
	TReturnType* CreateEditorOnlyDefaultSubobject(UObject* Outer, FName SubobjectName, bool bTransient = false) const
	{
		return CreateDefaultSubobject<TReturnType>(Outer, SubobjectName, bTransient);
	}
	UObject* CreateDefaultSubobject(UObject* Outer, FName SubobjectFName, const UClass* ReturnType, const UClass* ClassToCreateByDefault, bool bIsRequired = true, bool bIsTransient = false) const;

	/** A subclass's constructor may replace the class of a default sub-object its super class creates. */
	template <class T>
	const FObjectInitializer& SetDefaultSubobjectClass(FName SubobjectName) const { return SetDefaultSubobjectClass(SubobjectName, T::StaticClass()); }
	const FObjectInitializer& SetDefaultSubobjectClass(FName SubobjectName, UClass* Class) const;
	const FObjectInitializer& DoNotCreateDefaultSubobject(FName SubobjectName) const;

	/** The initializer of the object whose constructor is running. */
	static FObjectInitializer& Get();

private:
	UObject* Obj = nullptr;
	UClass* Class = nullptr;
	UObject* Archetype = nullptr;
	mutable TMap<FName, UClass*> ClassOverrides;
	mutable TArray<FName> SkippedSubobjects;
};

struct FStaticConstructObjectParameters
{
	const UClass* Class = nullptr;
	UObject* Outer = nullptr;
	FName Name;
	EObjectFlags SetFlags = RF_NoFlags;
	EInternalObjectFlags InternalSetFlags = EInternalObjectFlags::None;
	bool bCopyTransientsFromClassDefaults = false;
	bool bAssumeTemplateIsArchetype = false;
	UObject* Template = nullptr;
	FObjectInstancingGraph* InstanceGraph = nullptr;
	UPackage* ExternalPackage = nullptr;

	FStaticConstructObjectParameters() = default;
	explicit FStaticConstructObjectParameters(const UClass* InClass) : Class(InClass) {}
};

COREUOBJECT_API UObject* StaticConstructObject_Internal(const FStaticConstructObjectParameters& Params);
COREUOBJECT_API UPackage* GetTransientPackage();

template <class T>
T* NewObject(UObject* Outer, const UClass* Class, FName Name = NAME_None, EObjectFlags Flags = RF_NoFlags, UObject* Template = nullptr, bool bCopyTransientsFromClassDefaults = false, FObjectInstancingGraph* InInstanceGraph = nullptr, UPackage* ExternalPackage = nullptr)
{
	FStaticConstructObjectParameters Params(Class);
	Params.Outer = Outer;
	Params.Name = Name;
	Params.SetFlags = Flags;
	Params.Template = Template;
	Params.bCopyTransientsFromClassDefaults = bCopyTransientsFromClassDefaults;
	return static_cast<T*>(StaticConstructObject_Internal(Params));
}

template <class T>
T* NewObject(UObject* Outer = (UObject*)GetTransientPackage())
{
	return NewObject<T>(Outer, T::StaticClass());
}

template <class T>
T* NewObject(UObject* Outer, FName Name, EObjectFlags Flags = RF_NoFlags, UObject* Template = nullptr, bool bCopyTransientsFromClassDefaults = false, FObjectInstancingGraph* InInstanceGraph = nullptr)
{
	return NewObject<T>(Outer, T::StaticClass(), Name, Flags, Template, bCopyTransientsFromClassDefaults, InInstanceGraph);
}

enum class EUniqueObjectNameOptions : uint8 { None = 0, GloballyUnique = 1 << 0, UniversallyUnique = 1 << 1 };
ENUM_CLASS_FLAGS(EUniqueObjectNameOptions)
COREUOBJECT_API FName MakeUniqueObjectName(UObject* Parent, const UClass* Class, FName InBaseName = NAME_None, EUniqueObjectNameOptions Options = EUniqueObjectNameOptions::None);

// Finding
COREUOBJECT_API UObject* StaticFindObject(UClass* Class, UObject* InOuter, const TCHAR* Name, bool ExactClass = false);
COREUOBJECT_API UObject* StaticFindObject(UClass* Class, FTopLevelAssetPath ObjectPath, bool ExactClass = false);
COREUOBJECT_API UObject* StaticFindObjectChecked(UClass* Class, UObject* InOuter, const TCHAR* Name, bool ExactClass = false);
COREUOBJECT_API UObject* StaticFindObjectFast(UClass* Class, UObject* InOuter, FName InName, bool ExactClass = false, EObjectFlags ExclusiveFlags = RF_NoFlags, EInternalObjectFlags ExclusiveInternalFlags = EInternalObjectFlags::None);
COREUOBJECT_API UObject* StaticFindObjectSafe(UClass* Class, UObject* InOuter, const TCHAR* Name, bool ExactClass = false);

template <class T>
inline T* FindObject(UObject* Outer, const TCHAR* Name, bool ExactClass = false) { return (T*)StaticFindObject(T::StaticClass(), Outer, Name, ExactClass); }
template <class T>
inline T* FindObject(UObject* Outer, const FString& Name, bool ExactClass = false) { return FindObject<T>(Outer, *Name, ExactClass); }
template <class T>
inline T* FindObject(FTopLevelAssetPath InPath, bool ExactClass = false);
template <class T>
inline T* FindObjectChecked(UObject* Outer, const TCHAR* Name, bool ExactClass = false) { return (T*)StaticFindObjectChecked(T::StaticClass(), Outer, Name, ExactClass); }
template <class T>
inline T* FindObjectSafe(UObject* Outer, const TCHAR* Name, bool ExactClass = false) { return (T*)StaticFindObjectSafe(T::StaticClass(), Outer, Name, ExactClass); }
template <class T>
inline T* FindObjectFast(UObject* Outer, FName Name, bool ExactClass = false) { return (T*)StaticFindObjectFast(T::StaticClass(), Outer, Name, ExactClass); }

enum class EFindFirstObjectOptions : uint32
{
	None = 0,
	ExactClass = 1 << 1,
	NativeFirst = 1 << 2,
	EnsureIfAmbiguous = 1 << 3,
};
ENUM_CLASS_FLAGS(EFindFirstObjectOptions)

COREUOBJECT_API UObject* StaticFindFirstObject(UClass* Class, const TCHAR* Name, EFindFirstObjectOptions Options = EFindFirstObjectOptions::None, ELogVerbosity::Type AmbiguousMessageVerbosity = ELogVerbosity::NoLogging, const TCHAR* InCurrentOperation = nullptr);
template <class T>
inline T* FindFirstObject(const TCHAR* Name, EFindFirstObjectOptions Options = EFindFirstObjectOptions::None, ELogVerbosity::Type AmbiguousMessageVerbosity = ELogVerbosity::NoLogging, const TCHAR* InCurrentOperation = nullptr)
{
	return (T*)StaticFindFirstObject(T::StaticClass(), Name, Options, AmbiguousMessageVerbosity, InCurrentOperation);
}
template <class T>
inline T* FindFirstObjectSafe(const TCHAR* Name, EFindFirstObjectOptions Options = EFindFirstObjectOptions::None, ELogVerbosity::Type AmbiguousMessageVerbosity = ELogVerbosity::NoLogging, const TCHAR* InCurrentOperation = nullptr)
{
	return FindFirstObject<T>(Name, Options, AmbiguousMessageVerbosity, InCurrentOperation);
}

// Loading
COREUOBJECT_API UObject* StaticLoadObject(UClass* Class, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = LOAD_None, UPackageMap* Sandbox = nullptr, bool bAllowObjectReconciliation = true, const FLinkerInstancingContext* InstancingContext = nullptr);
COREUOBJECT_API UClass* StaticLoadClass(UClass* BaseClass, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = LOAD_None, UPackageMap* Sandbox = nullptr);
COREUOBJECT_API UPackage* LoadPackage(UPackage* InOuter, const TCHAR* InLongPackageName, uint32 LoadFlags, FArchive* InReaderOverride = nullptr, const FLinkerInstancingContext* InstancingContext = nullptr);

template <class T>
inline T* LoadObject(UObject* Outer, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = LOAD_None, UPackageMap* Sandbox = nullptr, const FLinkerInstancingContext* InstancingContext = nullptr)
{
	return (T*)StaticLoadObject(T::StaticClass(), Outer, Name, Filename, LoadFlags, Sandbox, true, InstancingContext);
}
template <class T>
inline UClass* LoadClass(UObject* Outer, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = LOAD_None, UPackageMap* Sandbox = nullptr)
{
	return StaticLoadClass(T::StaticClass(), Outer, Name, Filename, LoadFlags, Sandbox);
}

// Packages
COREUOBJECT_API UPackage* CreatePackage(const TCHAR* PackageName);
COREUOBJECT_API UPackage* FindPackage(UObject* InOuter, const TCHAR* PackageName);

// Duplication: a deep copy of the object and every object inside it; references between them follow the copy.
COREUOBJECT_API UObject* StaticDuplicateObject(const UObject* SourceObject, UObject* DestOuter, const FName DestName = NAME_None, EObjectFlags FlagMask = RF_AllFlags, UClass* DestClass = nullptr);
template <class T>
T* DuplicateObject(T const* SourceObject, UObject* Outer, const FName Name = NAME_None)
{
	return SourceObject ? (T*)StaticDuplicateObject(SourceObject, Outer, Name) : nullptr;
}

// Default objects
template <class T> const T* GetDefault();
template <class T> T* GetMutableDefault();
template <class T> const T* GetDefault(UClass* Class);

/** Engine-wide object notifications. */
struct COREUOBJECT_API FCoreUObjectDelegates
{
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnObjectModified, UObject*);
	DECLARE_MULTICAST_DELEGATE_TwoParams(FOnObjectPropertyChanged, UObject*, struct FPropertyChangedEvent&);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnAssetLoaded, UObject*);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnObjectTransacted, UObject*);

	/** Broadcast by Modify when a transaction is open and the object was recorded. */
	static FOnObjectModified OnObjectModified;
	/** Broadcast by PostEditChange/PostEditChangeProperty. */
	static FOnObjectPropertyChanged OnObjectPropertyChanged;
	/** Broadcast for every top-level object of a package loaded from disk. */
	static FOnAssetLoaded OnAssetLoaded;
};

// Garbage collection

/** Receives the objects a holder refers to when the garbage collector asks (UObject::StandInAddReferencedObjects). */
class COREUOBJECT_API FReferenceCollector
{
public:
	virtual ~FReferenceCollector() = default;

	/** One reference; the collector reads it and never changes it. */
	virtual void HandleObjectReference(UObject*& Object, const UObject* ReferencingObject, const FProperty* ReferencingProperty) = 0;
	/** The references in one value of Property: object pointers, within structs and containers. */
	virtual void AddPropertyValueReferences(const FProperty* Property, const void* Value, const UObject* ReferencingObject = nullptr) = 0;

	template <class UObjectType>
	void AddReferencedObject(UObjectType* Object, const UObject* ReferencingObject = nullptr, const FProperty* ReferencingProperty = nullptr)
	{
		UObject* Reference = (UObject*)Object;
		HandleObjectReference(Reference, ReferencingObject, ReferencingProperty);
	}
};

/**
 * Collects the objects that objects refer to, as the garbage collector reads references: the object's class, outer
 * and archetype, its reflected values (weak ones too, not soft ones) and what its class reports beyond them (a
 * node's pin types). The engine declares it beside its garbage collection; the header here is chosen. With InOuter,
 * only objects inside it are kept (directly inside it with bInRequireDirectOuter); bInSerializeRecursively searches
 * the objects found in turn; bInShouldIgnoreTransient leaves transient objects out.
 */
class COREUOBJECT_API FReferenceFinder : public FReferenceCollector
{
public:
	FReferenceFinder(TArray<UObject*>& InObjectArray, UObject* InOuter = nullptr, bool bInRequireDirectOuter = true, bool bInShouldIgnoreArchetype = false,
		bool bInSerializeRecursively = false, bool bInShouldIgnoreTransient = false);

	/** Adds what Object refers to (each object once over the finder's life) to the array. */
	virtual void FindReferences(UObject* Object, UObject* ReferencingObject = nullptr, FProperty* ReferencingProperty = nullptr);

	void HandleObjectReference(UObject*& Object, const UObject* ReferencingObject, const FProperty* ReferencingProperty) override;
	void AddPropertyValueReferences(const FProperty* Property, const void* Value, const UObject* ReferencingObject = nullptr) override;

protected:
	TArray<UObject*>& ObjectArray;
	TSet<const UObject*> ObjectSet;
	UObject* LimitOuter;
	bool bRequireDirectOuter;
	bool bShouldIgnoreArchetype;
	bool bSerializeRecursively;
	bool bShouldIgnoreTransient;
	/** Objects found and not yet searched (recursive finds). */
	TArray<UObject*> ToSearch;
};

/** The flags that keep an object through a collection: in the editor, standalone objects (assets). */
#define GARBAGE_COLLECTION_KEEPFLAGS (GIsEditor ? RF_Standalone : RF_NoFlags)

/**
 * Frees what compiles retire once nothing refers to it any more: classes moved to the transient package, the
 * default objects that were replaced and what lies inside them (see GarbageCollection.cpp). Objects with any of
 * KeepFlags stay. Game thread only.
 */
COREUOBJECT_API void CollectGarbage(EObjectFlags KeepFlags, bool bPerformFullPurge = true);
