// The object system's tables: every object in registration order, names per outer, short names, children per
// outer, the live set the delegate hook reads, and the native type registrations.
#pragma once

#include "CoreUObject.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/UObjectArray.h"
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

DECLARE_LOG_CATEGORY_EXTERN(LogUObjectGlobals, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogClass, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogSavePackage, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogLinker, Log, All);

namespace UE::CoreUObject::Private
{
	struct FOuterNameKey
	{
		const UObjectBase* Outer = nullptr;
		FName Name;
		bool operator==(const FOuterNameKey& Other) const { return Outer == Other.Outer && Name == Other.Name; }
		friend uint32 GetTypeHash(const FOuterNameKey& Key) { return GetTypeHash((const void*)Key.Outer) ^ (GetTypeHash(Key.Name) * 0x9E3779B1u); }
	};

	/** What UObjectBase() takes its identity from. */
	struct FPendingConstruction
	{
		UClass* Class = nullptr;
		UObject* Outer = nullptr;
		FName Name;
		EObjectFlags Flags = RF_NoFlags;
		UObject* Template = nullptr;
		FObjectInitializer* Initializer = nullptr;
		bool bDeferRegistration = false;
		bool bConsumed = false;
		UObject* Object = nullptr;
	};

	/** Fills in an FObjectInitializer (it has private fields). */
	struct FObjectConstruction
	{
		static void SetObject(FObjectInitializer& Initializer, UObject* Object) { Initializer.Obj = Object; }
		static void SetPropertyBag(UObjectBase* Object, uint8* Bag) { Object->PropertyBag = Bag; }
		static void Setup(FObjectInitializer& Initializer, UClass* Class, UObject* Archetype) { Initializer.Class = Class; Initializer.Archetype = Archetype; }
		static const TMap<FName, UClass*>& ClassOverrides(const FObjectInitializer& Initializer) { return Initializer.ClassOverrides; }
		static const TArray<FName>& SkippedSubobjects(const FObjectInitializer& Initializer) { return Initializer.SkippedSubobjects; }
	};

	struct FClassNativeInfo
	{
		FNativeClassRegistration* Registration = nullptr;
	};

	class FObjectRegistry
	{
	public:
		static FObjectRegistry& Get();

		// Construction
		TArray<FPendingConstruction*> ConstructionStack;
		void ConstructObjectBase(UObjectBase* Object);

		// Tables
		void AddToTables(UObjectBase* Object);
		/** Moves a child that was listed again back among its outer's children by creation order. */
		void ReturnToCreationPlace(UObjectBase* Object);
		void RemoveFromTables(UObjectBase* Object);
		UObjectBase* FindChild(const UObjectBase* Outer, FName Name) const;
		const TArray<UObjectBase*>* FindChildren(const UObjectBase* Outer) const { return ChildrenByOuter.Find(Outer); }
		const TArray<UObjectBase*>* FindByShortName(FName Name) const { return ByShortName.Find(Name); }
		void MoveObject(UObjectBase* Object, FName NewName, UObject* NewOuter);
		void SetGarbage(UObjectBase* Object, bool bGarbage);
		void Hide(UObjectBase* Object);
		void Unhide(UObjectBase* Object);
		bool IsAlive(const void* Address) const;
		int32 Num() const { return Objects.Num(); }
		UObjectBase* At(int32 Index) const { return Objects.IsValidIndex(Index) ? Objects[Index] : nullptr; }

		// Listeners
		TArray<FUObjectArray::FUObjectCreateListener*> CreateListeners;
		TArray<FUObjectArray::FUObjectDeleteListener*> DeleteListeners;
		void NotifyCreated(UObjectBase* Object);

		// Native types
		static TArray<FNativeClassRegistration*>& ClassRegistrations();
		static TArray<FNativeStructRegistration*>& StructRegistrations();
		FNativeClassRegistration* FindClassRegistration(const FString& PathName) const;
		FNativeStructRegistration* FindStructRegistration(const FString& PathName) const;
		UClass* GetOrCreateNativeClass(FNativeClassRegistration& Registration);
		UScriptStruct* GetOrCreateNativeStruct(FNativeStructRegistration& Registration);
		UPackage* GetOrCreateScriptPackage(const FString& PackageName);

		/** Makes a type object (class, struct, enum, function, script package) without default objects or
		 *  property blocks; during bootstrap its class and outer are filled in afterwards. */
		template <typename T>
		T* NewTypeObject(UObject* Outer, FName Name, EObjectFlags Flags) { return (T*)NewTypeObjectOfClass(T::StaticClass(), &ConstructTypeObject<T>, Outer, Name, Flags); }

		// Garbage collection (GarbageCollection.cpp)
		/** Classes moved into the transient package and default objects marked as garbage since the last collection. */
		int32 RetirementsSinceCollection = 0;
		void CollectRetiredObjects(EObjectFlags KeepFlags);
		static UObject* ExplicitArchetypeOf(const UObjectBase* Object) { return Object->ExplicitArchetype; }
		static const TMap<FName, UFunction*>& FunctionMapOf(const UClass* Class) { return Class->FuncMap; }

		int32 LoadCount = 0;
		TMap<FName, int32> SaveCounts;
		bool bSaveFailure = false;
		UPackage* TransientPackage = nullptr;

	private:
		FObjectRegistry() = default;
		template <typename T> static UObject* ConstructTypeObject() { return new T(); }
		UObject* NewTypeObjectOfClass(UClass* Class, UObject* (*Construct)(), UObject* Outer, FName Name, EObjectFlags Flags);
		/** Destroys the objects' values, frees their fields, property blocks and the objects; their slots read null. */
		void FreeObjects(const TArray<UObjectBase*>& Doomed);
		void FinishBootstrap();

		TArray<UObjectBase*> Objects;
		TMap<FOuterNameKey, UObjectBase*> ByOuterAndName;
		TMap<const UObjectBase*, TArray<UObjectBase*>> ChildrenByOuter;
		TMap<FName, TArray<UObjectBase*>> ByShortName;
		TSet<const UObjectBase*> Hidden;
		mutable std::shared_mutex LiveMutex;
		std::unordered_set<const void*> Live;

		int32 BootstrapDepth = 0;
		struct FBootstrapFixup { UObjectBase* Object; bool bIsClass; FString PackageName; };
		TArray<FBootstrapFixup> BootstrapFixups;
		friend class ::UObjectBase;
	};

	/** Short name of a native C++ type name ("UBlueprint" -> "Blueprint", "AActor" -> "Actor"). */
	FString ShortNameFromCppName(const TCHAR* CppName);
	/** The object system's lazy start (catalogue load) before the first use. */
	void EnsureObjectSystem();
	bool IsObjectSystemStarting();

	/** Finds an object by full path in memory ("/Pkg/A.A:Sub"); Class null = any class. */
	UObject* FindObjectByPath(UClass* Class, const FString& Path, bool bExactClass);
	/** Finds Path below Outer ("A", "A:Sub", "A.B"). */
	UObject* FindObjectBelow(UClass* Class, UObject* Outer, const FString& Path, bool bExactClass);
	/** What a path leads to when its asset is a redirector in memory: the redirector's destination, or the object
	 *  at the rest of the path below it ("/Game/Old.Old:Sub" finds "Sub" of the moved asset); null otherwise. */
	UObject* FindThroughRedirector(const FString& Path);
	/** Whether a caller asking for WantedClass may be given a redirector itself (null admits anything). */
	bool AdmitsRedirector(const UClass* WantedClass);

	/** Types registered by short name, in registration order (classes, structs, enums, delegate signatures). */
	UObject* FindTypeByShortName(UClass* TypeClass, const FString& ShortName);
	/** After-construction setup of an object: property block, values from the archetype, default sub-objects,
	 *  references to the archetype's sub-objects moved to this object's, class defaults for a default object. */
	void InitializeNewObject(UObject* Object, UClass* Class, UObject* Archetype, FObjectInitializer& Initializer, bool bIsClassDefaultObject);

	/** Copies every reflected property that Source's class shares with Dest. */
	void CopyReflectedProperties(UObject* Dest, const UObject* Source);
	/** Rewrites references held by Object: each key found is replaced by its value. */
	void RemapObjectReferences(UObject* Object, const TMap<UObject*, UObject*>& Replacements);

	/** A property from C++ type text ("TArray<FName>", "TSubclassOf<AActor>", "ECollisionChannel", ...); null
	 *  with the reason when a type is unknown (TypeText.cpp). */
	FProperty* CreatePropertyFromTypeText(FFieldVariant Owner, FName Name, const FString& TypeText, EPropertyFlags Flags, FString& OutError);
	/** Registers a delegate signature under its C++ name ("FOnHit") for type text. */
	void RegisterDelegateTypeName(const FString& CppName, UFunction* Signature);

	/** A package file's bytes (UTF-8) in its two parts: the header lines (assets, tags, dependencies), then the objects. */
	struct FPackageTextParts
	{
		TArray<uint8> Header;
		TArray<uint8> Body;
	};

	/** Package text form (PackageText.cpp). Writing keeps the room Out.Body already has. */
	bool WritePackageText(UPackage* Package, FPackageTextParts& Out, FString& OutError);
	UPackage* ReadPackageText(const FString& PackageName, const FString& Text, const FString& Filename, FString& OutError);

	/** Export text path of an object ("<ClassPath>'<ObjectPath>'"), quoted with escapes when a name in it holds
	 *  a character that would end a bare reference (quote, comma, bracket, blank, line break). */
	FString ExportPathOf(const UObject* Object);
	/** A path as a reference token: bare, or quoted with escapes when it holds such a character. */
	FString ReferenceToken(const FString& Path);

	/** Splits "<Class>'<Path>'" into its two parts (the path may be relative); false (nothing written) for text that
	 *  is not of that form. A sub-object's path whose names hold quotes is not taken for it: a class holds no ':'. */
	bool SplitExportText(const FString& Text, FString& OutClass, FString& OutPath);
}
