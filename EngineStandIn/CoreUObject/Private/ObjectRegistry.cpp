/*
 * Owns the process-wide tables of objects and creates the native classes and structs on demand.
 * Static registration records list themselves at start-up, and the type object behind a record is
 * made when it is first asked for. The first classes need a class and a package that do not exist
 * yet, so they are built with those fields empty, queued in BootstrapFixups and completed by
 * FinishBootstrap once the outermost request ends. Lookups see an object while it is neither
 * garbage nor hidden; SetGarbage, Hide, Unhide and MoveObject keep the tables in step with that
 * rule.
 */
#include "ObjectRegistry.h"

DEFINE_LOG_CATEGORY(LogUObjectGlobals);
DEFINE_LOG_CATEGORY(LogClass);
DEFINE_LOG_CATEGORY(LogSavePackage);
DEFINE_LOG_CATEGORY(LogLinker);

FUObjectArray GUObjectArray;

namespace UE::CoreUObject::Private
{
	namespace
	{
		// Answers from the address alone, without reading the memory behind it.
		bool IsAliveHook(const void* Address) { return FObjectRegistry::Get().IsAlive(Address); }

		// Core classes are reached through their registrations during bootstrap: calling X::StaticClass() there
		// would re-enter the function-local static that is being initialised.
		UClass* CoreClass(const TCHAR* ShortName)
		{
			FNativeClassRegistration* Registration = FObjectRegistry::Get().FindClassRegistration(FString(TEXT("/Script/CoreUObject.")) + ShortName);
			checkf(Registration, TEXT("Core class %s is not registered"), ShortName);
			// GetClass may create the class on the spot, or return one that is still being built.
			return Registration->GetClass();
		}
	}

	FObjectRegistry& FObjectRegistry::Get()
	{
		// Held by pointer so that no destructor runs at exit and code running late in shutdown can
		// still reach the registry. The hook is set inside the initialiser, before a caller can
		// receive the registry.
		static FObjectRegistry* Registry = []()
		{
			FObjectRegistry* New = new FObjectRegistry();
			UE::Core::Private::GIsObjectAliveHook = &IsAliveHook;
			return New;
		}();
		return *Registry;
	}

	TArray<FNativeClassRegistration*>& FObjectRegistry::ClassRegistrations()
	{
		// A function-local static, because registration records in other translation units add
		// themselves during static initialisation, possibly before the globals here are set up.
		static TArray<FNativeClassRegistration*>* List = new TArray<FNativeClassRegistration*>();
		return *List;
	}

	TArray<FNativeStructRegistration*>& FObjectRegistry::StructRegistrations()
	{
		static TArray<FNativeStructRegistration*>* List = new TArray<FNativeStructRegistration*>();
		return *List;
	}

	FString ShortNameFromCppName(const TCHAR* CppName)
	{
		FString Name(CppName);
		if (Name.Len() > 1 && (Name[0] == TEXT('U') || Name[0] == TEXT('A') || Name[0] == TEXT('F') || Name[0] == TEXT('I')) && FChar::IsUpper(Name[1]))
		{
			Name.RightChopInline(1);
		}
		return Name;
	}

	// -----------------------------------------------------------------------------------------
	// Construction

	void FObjectRegistry::ConstructObjectBase(UObjectBase* Object)
	{
		// The constructor receives no arguments; class, outer and name come from the top of
		// ConstructionStack. One pending record serves one object, so bConsumed catches a UObject
		// constructed directly inside another's constructor.
		checkf(ConstructionStack.Num() > 0 && !ConstructionStack.Last()->bConsumed, TEXT("Objects are made with NewObject; a UObject was constructed directly"));
		FPendingConstruction& Pending = *ConstructionStack.Last();
		Pending.bConsumed = true;
		Object->ClassPrivate = Pending.Class;
		Object->OuterPrivate = Pending.Outer;
		Object->NamePrivate = Pending.Name;
		Object->ObjectFlags = Pending.Flags;
		Object->ExplicitArchetype = Pending.Template;
		// The slot number becomes the object's identity: weak pointers store it, and
		// ReturnToCreationPlace reads it as creation order.
		Object->InternalIndex = Objects.Add(Object);
		// The object is still being constructed: its address is the UObject's (single inheritance at offset 0).
		Pending.Object = reinterpret_cast<UObject*>(Object);
		if (Pending.Initializer) { FObjectConstruction::SetObject(*Pending.Initializer, Pending.Object); }
		// During bootstrap the outer may still be missing and the lookup key would be wrong, so
		// FinishBootstrap adds the object later.
		if (!Pending.bDeferRegistration) { AddToTables(Object); }
	}

	UObject* FObjectRegistry::NewTypeObjectOfClass(UClass* Class, UObject* (*Construct)(), UObject* Outer, FName Name, EObjectFlags Flags)
	{
		FPendingConstruction Pending;
		Pending.Class = Class;
		Pending.Outer = Outer;
		Pending.Name = Name;
		Pending.Flags = Flags;
		Pending.bDeferRegistration = BootstrapDepth > 0;
		// The stack holds the address of a local, so Construct has to run the object's constructor
		// before the Pop. Nested constructions push their own record and leave this one in place.
		ConstructionStack.Push(&Pending);
		UObject* Object = Construct();
		ConstructionStack.Pop();
		check(Object && Pending.bConsumed);
		return Object;
	}

	void FObjectRegistry::NotifyCreated(UObjectBase* Object)
	{
		// Iterates a copy, so a listener can add or remove listeners from inside the callback.
		for (FUObjectArray::FUObjectCreateListener* Listener : TArray<FUObjectArray::FUObjectCreateListener*>(CreateListeners))
		{
			Listener->NotifyUObjectCreated(Object, Object->GetUniqueID());
		}
	}

	// -----------------------------------------------------------------------------------------
	// Tables

	void FObjectRegistry::AddToTables(UObjectBase* Object)
	{
		const FOuterNameKey Key{ Object->OuterPrivate, Object->NamePrivate };
		// Outer and name together are unique. Callers that may meet a taken name have to settle it
		// first, as SetGarbage does when it revives an object.
		checkf(!ByOuterAndName.Contains(Key), TEXT("An object named %s already exists in %s"), *Object->NamePrivate.ToString(),
			Object->OuterPrivate ? *((UObjectBaseUtility*)Object->OuterPrivate)->GetPathName() : TEXT("(no outer)"));
		ByOuterAndName.Add(Key, Object);
		ChildrenByOuter.FindOrAdd(Object->OuterPrivate).Add(Object);
		ByShortName.FindOrAdd(Object->NamePrivate).Add(Object);
		// The lock covers Live alone, which IsAlive reads under a shared lock; the maps above are
		// changed outside it.
		std::unique_lock<std::shared_mutex> Lock(LiveMutex);
		Live.insert((const void*)Object);
	}

	void FObjectRegistry::RemoveFromTables(UObjectBase* Object)
	{
		// The key is built from the current outer and name, so this has to run before either of
		// them changes.
		const FOuterNameKey Key{ Object->OuterPrivate, Object->NamePrivate };
		UObjectBase** Found = ByOuterAndName.Find(Key);
		// An object that is not listed, or whose name now belongs to another object, is left
		// alone, so the other's entry survives.
		if (!Found || *Found != Object) { return; }
		ByOuterAndName.Remove(Key);
		if (TArray<UObjectBase*>* Children = ChildrenByOuter.Find(Object->OuterPrivate))
		{
			Children->RemoveSingle(Object);
			if (Children->Num() == 0) { ChildrenByOuter.Remove(Object->OuterPrivate); }
		}
		if (TArray<UObjectBase*>* Same = ByShortName.Find(Object->NamePrivate))
		{
			Same->RemoveSingle(Object);
			if (Same->Num() == 0) { ByShortName.Remove(Object->NamePrivate); }
		}
		std::unique_lock<std::shared_mutex> Lock(LiveMutex);
		Live.erase((const void*)Object);
	}

	UObjectBase* FObjectRegistry::FindChild(const UObjectBase* Outer, FName Name) const
	{
		// A null Outer finds top-level packages. Garbage and hidden objects are not found, since
		// they have left the tables.
		UObjectBase* const* Found = ByOuterAndName.Find(FOuterNameKey{ Outer, Name });
		return Found ? *Found : nullptr;
	}

	void FObjectRegistry::MoveObject(UObjectBase* Object, FName NewName, UObject* NewOuter)
	{
		// Garbage or hidden objects are not in the tables, so for them just the fields change and
		// the new place takes effect when they return.
		const bool bListed = !Object->IsGarbage() && !Hidden.Contains(Object);
		if (bListed) { RemoveFromTables(Object); }
		// Has to run while OuterPrivate is still the old outer: a class already in the transient
		// package is then not counted again when it is merely renamed.
		if ((UObject*)NewOuter == TransientPackage && NewOuter != Object->OuterPrivate && Cast<UClass>((UObject*)Object)) { ++RetirementsSinceCollection; }
		Object->NamePrivate = NewName;
		Object->OuterPrivate = NewOuter;
		if (bListed) { AddToTables(Object); }
	}

	void FObjectRegistry::SetGarbage(UObjectBase* Object, bool bGarbage)
	{
		// Setting the same state twice must not count a retirement or notify the listeners again.
		if (bGarbage == Object->IsGarbage()) { return; }
		if (bGarbage)
		{
			// A hidden object has left the tables already. Being hidden and being garbage are
			// independent, and either one keeps an object out.
			if (!Hidden.Contains(Object)) { RemoveFromTables(Object); }
			Object->InternalFlags |= EInternalObjectFlags::Garbage;
			Object->ObjectFlags |= RF_MirroredGarbage;
			if (Object->HasAnyFlags(RF_ClassDefaultObject)) { ++RetirementsSinceCollection; }
			// Delete listeners hear of an object when it is marked, after it has left the tables
			// but while its memory is still there to read.
			for (FUObjectArray::FUObjectDeleteListener* Listener : TArray<FUObjectArray::FUObjectDeleteListener*>(DeleteListeners))
			{
				Listener->NotifyUObjectDeleted(Object, Object->InternalIndex);
			}
		}
		else
		{
			// The flags are cleared before the table work, and a hidden object then stays unlisted
			// until Unhide.
			Object->InternalFlags &= ~EInternalObjectFlags::Garbage;
			Object->ObjectFlags &= ~RF_MirroredGarbage;
			if (!Hidden.Contains(Object))
			{
				// A name taken meanwhile (redo after a new object took it) gives way to a unique one.
				if (FindChild(Object->OuterPrivate, Object->NamePrivate))
				{
					Object->NamePrivate = MakeUniqueObjectName(Object->OuterPrivate, Object->ClassPrivate, Object->NamePrivate);
				}
				// AddToTables appends to the outer's children, so the next call has to move the
				// object to its place.
				AddToTables(Object);
				ReturnToCreationPlace(Object);
			}
		}
	}

	void FObjectRegistry::ReturnToCreationPlace(UObjectBase* Object)
	{
		// An object brought back (an undo of its removal) takes its place among its outer's children again, by the
		// order they were made in, rather than the end: what lists the children (a save) lists them as before.
		TArray<UObjectBase*>* Children = ChildrenByOuter.Find(Object->OuterPrivate);
		if (!Children || Children->Num() < 2) { return; }
		Children->RemoveSingle(Object);
		int32 Place = Children->Num();
		// Scans back from the end past younger siblings. With children 3, 8 and a returning 5,
		// Place starts at 2, steps over 8 to 1 and stops at 3, giving 3, 5, 8.
		while (Place > 0 && (*Children)[Place - 1]->InternalIndex > Object->InternalIndex) { --Place; }
		Children->Insert(Object, Place);
	}

	void FObjectRegistry::Hide(UObjectBase* Object)
	{
		if (Hidden.Contains(Object)) { return; }
		if (!Object->IsGarbage()) { RemoveFromTables(Object); }
		// Added after the removal. From here on MoveObject and SetGarbage leave the tables alone
		// for this object.
		Hidden.Add(Object);
	}

	void FObjectRegistry::Unhide(UObjectBase* Object)
	{
		if (!Hidden.Contains(Object)) { return; }
		Hidden.Remove(Object);
		// An object that became garbage while hidden stays out. Otherwise its name must still be
		// free in its outer, as AddToTables stops on a duplicate and no new name is made here.
		if (!Object->IsGarbage()) { AddToTables(Object); }
	}

	bool FObjectRegistry::IsAlive(const void* Address) const
	{
		// A shared lock lets several threads ask at once while changes to Live wait.
		std::shared_lock<std::shared_mutex> Lock(LiveMutex);
		return Live.count(Address) != 0;
	}

	// -----------------------------------------------------------------------------------------
	// Native types

	FNativeClassRegistration* FObjectRegistry::FindClassRegistration(const FString& PathName) const
	{
		for (FNativeClassRegistration* Registration : ClassRegistrations())
		{
			// Case is ignored, and with two records of the same path the earlier one is returned.
			if (Registration->PathName.Equals(PathName, ESearchCase::IgnoreCase)) { return Registration; }
		}
		return nullptr;
	}

	FNativeStructRegistration* FObjectRegistry::FindStructRegistration(const FString& PathName) const
	{
		for (FNativeStructRegistration* Registration : StructRegistrations())
		{
			if (Registration->PathName.Equals(PathName, ESearchCase::IgnoreCase)) { return Registration; }
		}
		return nullptr;
	}

	UPackage* FObjectRegistry::GetOrCreateScriptPackage(const FString& PackageName)
	{
		const FName Name(*PackageName);
		if (UObjectBase* Existing = FindChild(nullptr, Name)) { return (UPackage*)static_cast<UObject*>(Existing); }
		// Packages made during bootstrap wait in the queue and are not in the tables yet. Without
		// this search a second class of the same module would get a second package.
		for (const FBootstrapFixup& Fixup : BootstrapFixups)
		{
			if (!Fixup.bIsClass && Fixup.Object->NamePrivate == Name) { return (UPackage*)static_cast<UObject*>(Fixup.Object); }
		}
		// The raised depth keeps a Package class made here from starting FinishBootstrap in the
		// middle of this call.
		++BootstrapDepth;
		UClass* PackageClass = CoreClass(TEXT("Package"));
		--BootstrapDepth;
		// Read after the depth is restored, so it matches the decision NewTypeObjectOfClass makes
		// for the same object: a package left out of the tables is also queued.
		const bool bDefer = BootstrapDepth > 0;
		UPackage* Package = (UPackage*)NewTypeObjectOfClass(PackageClass, &ConstructTypeObject<UPackage>, nullptr, Name, RF_Public | RF_Standalone | RF_MarkAsNative);
		Package->SetPackageFlags(PKG_CompiledIn | PKG_ContainsScript);
		if (bDefer) { BootstrapFixups.Add({ Package, false, FString() }); }
		return Package;
	}

	UClass* FObjectRegistry::GetOrCreateNativeClass(FNativeClassRegistration& Registration)
	{
		if (Registration.Class) { return Registration.Class; }
		check(IsInGameThread());

		// The catalogue may have made the class already: it becomes native.
		if (UObjectBase* Package = FindChild(nullptr, FName(Registration.Package)))
		{
			if (UObjectBase* Existing = FindChild(Package, FName(*Registration.ShortName)))
			{
				UClass* Class = (UClass*)static_cast<UObject*>(Existing);
				// Native information can be attached only until the class is linked; after that a
				// late registration stops here.
				checkf(!Class->IsStandInLinked(), TEXT("Native class %s registered after the class was already in use"), *Registration.PathName);
				Registration.Class = Class;
				Class->StandInNative = new FClassNativeInfo{ &Registration };
				// Flags are added to those the existing class already carries, whereas a new class
				// below has them assigned.
				Class->ClassFlags |= Registration.Flags | CLASS_Native;
				Class->ClassCastFlags |= Registration.CastFlags;
				return Class;
			}
		}

		++BootstrapDepth;
		// Both class and outer are null because the class "Class" and the script package may not
		// exist yet; FinishBootstrap fills them in.
		UClass* Class = (UClass*)NewTypeObjectOfClass(nullptr, &ConstructTypeObject<UClass>, nullptr, FName(*Registration.ShortName), RF_Public | RF_Standalone | RF_MarkAsNative);
		Registration.Class = Class;
		BootstrapFixups.Add({ Class, true, FString(Registration.Package) });
		Class->StandInNative = new FClassNativeInfo{ &Registration };
		Class->ClassFlags = Registration.Flags | CLASS_Native;
		Class->ClassCastFlags = Registration.CastFlags;
		if (Registration.SuperStaticClass)
		{
			// Creates the whole chain of supers first, each one level deeper in BootstrapDepth.
			UClass* Super = Registration.SuperStaticClass();
			Class->SetSuperStruct(Super);
			// Just the inheritable class flags pass down, but all cast flags do, so a class
			// carries the cast bits of its ancestors.
			Class->ClassFlags |= Super->ClassFlags & CLASS_Inherit;
			Class->ClassCastFlags |= Super->ClassCastFlags;
		}
		--BootstrapDepth;
		// Only the outermost request completes the queue; nested ones leave their classes waiting
		// in it.
		if (BootstrapDepth == 0) { FinishBootstrap(); }
		return Class;
	}

	void FObjectRegistry::FinishBootstrap()
	{
		// Completing an entry can create further classes and packages. With the depth raised they
		// join the queue, and this loop picks them up instead of a nested FinishBootstrap.
		++BootstrapDepth;
		while (BootstrapFixups.Num() > 0)
		{
			// A copy, because the calls below can append to the queue and move its storage.
			const FBootstrapFixup Fixup = BootstrapFixups[0];
			BootstrapFixups.RemoveAt(0);
			if (Fixup.bIsClass)
			{
				Fixup.Object->ClassPrivate = CoreClass(TEXT("Class"));
				// The outer has to be set before AddToTables, which builds the lookup key from it.
				Fixup.Object->OuterPrivate = GetOrCreateScriptPackage(Fixup.PackageName);
			}
			else if (!Fixup.Object->ClassPrivate)
			{
				Fixup.Object->ClassPrivate = CoreClass(TEXT("Package"));
			}
			if (!FindChild(Fixup.Object->OuterPrivate, Fixup.Object->NamePrivate)) { AddToTables(Fixup.Object); }
		}
		--BootstrapDepth;
	}

	UScriptStruct* FObjectRegistry::GetOrCreateNativeStruct(FNativeStructRegistration& Registration)
	{
		if (Registration.Struct) { return Registration.Struct; }
		EnsureObjectSystem();
		// Setting up the object system may have created this very struct, so the record is checked
		// again.
		if (Registration.Struct) { return Registration.Struct; }
		UObject* Existing = FindObjectByPath(UScriptStruct::StaticClass(), Registration.PathName, false);
		UScriptStruct* Struct = (UScriptStruct*)Existing;
		if (!Struct)
		{
			FString PackageName, StructName;
			// "/Script/CoreUObject.Guid" gives package "/Script/CoreUObject" and name "Guid".
			// verify, unlike check, still runs its expression in builds without checks.
			verify(Registration.PathName.Split(TEXT("."), &PackageName, &StructName));
			Struct = NewTypeObject<UScriptStruct>(GetOrCreateScriptPackage(PackageName), FName(*StructName), RF_Public | RF_Standalone | RF_MarkAsNative);
		}
		checkf(!Struct->IsStandInLinked(), TEXT("Native struct %s registered after the struct was already in use"), *Registration.PathName);
		Registration.Struct = Struct;
		// The operations are made once and kept on the record, then handed to the struct.
		if (!Registration.Ops) { Registration.Ops = Registration.MakeOps(); }
		Struct->SetCppStructOps(Registration.Ops);
		Struct->StructFlags |= STRUCT_Native;
		return Struct;
	}

	// -----------------------------------------------------------------------------------------
	// Registration records

	FNativeClassRegistration::FNativeClassRegistration(const TCHAR* InCppName, const TCHAR* InPackage, UClass* (*InSuperStaticClass)(), EClassFlags InFlags, EClassCastFlags InCastFlags,
		int32 InSize, int32 InAlignment, FStandInClassConstructor InConstruct, void (*InDescribe)(FNativeClassDescription&))
		: CppName(InCppName), Package(InPackage), SuperStaticClass(InSuperStaticClass), Flags(InFlags), CastFlags(InCastFlags)
		, Size(InSize), Alignment(InAlignment), Construct(InConstruct), Describe(InDescribe)
	{
		ShortName = ShortNameFromCppName(InCppName);
		// "UThing" in "/Script/Demo" becomes "/Script/Demo.Thing", the form FindClassRegistration
		// compares against.
		PathName = FString(InPackage) + TEXT(".") + ShortName;
		// The list keeps the raw address, so a record must stay where it is for as long as the
		// list is used. No class is created here; that waits for GetClass.
		FObjectRegistry::ClassRegistrations().Add(this);
	}

	// Class is set before the super is resolved, so a class reached again while it is being made (the core
	// classes refer to each other) returns the object in progress.
	UClass* FNativeClassRegistration::GetClass() { return Class ? Class : FObjectRegistry::Get().GetOrCreateNativeClass(*this); }

	const FNativeClassDescription& FNativeClassRegistration::GetDescription()
	{
		if (!Description)
		{
			// Stored before Describe runs, so a request made from inside Describe gets the
			// description in progress instead of starting over.
			Description = new FNativeClassDescription();
			if (Describe) { Describe(*Description); }
		}
		return *Description;
	}

	FNativeStructRegistration::FNativeStructRegistration(const TCHAR* InPathName, ICppStructOps* (*InMakeOps)(), void (*InDescribe)(FNativeClassDescription&))
		: PathName(InPathName), MakeOps(InMakeOps), Describe(InDescribe)
	{
		// As with classes, registering just records the address; the struct is made on the first
		// GetStruct.
		FObjectRegistry::StructRegistrations().Add(this);
	}

	UScriptStruct* FNativeStructRegistration::GetStruct() { return FObjectRegistry::Get().GetOrCreateNativeStruct(*this); }

	const FNativeClassDescription& FNativeStructRegistration::GetDescription()
	{
		if (!Description)
		{
			Description = new FNativeClassDescription();
			if (Describe) { Describe(*Description); }
		}
		return *Description;
	}

	FNativeClassDescription& FNativeClassDescription::Bitfield(const TCHAR* Name, int32 ContainerSize, void (*SetBit)(void*))
	{
		// Set the bit in zeroed memory and see which byte and mask it lands in.
		TArray<uint8> Buffer;
		Buffer.SetNumZeroed(ContainerSize);
		// ContainerSize must cover the byte that SetBit writes, since the callback treats the
		// buffer as the whole object.
		SetBit(Buffer.GetData());
		FNativeMemberDesc& Desc = Members.AddDefaulted_GetRef();
		Desc.Name = FName(Name);
		Desc.bBitfield = true;
		for (int32 Index = 0; Index < ContainerSize; ++Index)
		{
			if (Buffer[Index] != 0)
			{
				Desc.Offset = Index;
				// Setting the sixth bit of the second byte leaves 0x20 at index 1, so Offset is 1
				// and BitMask 0x20.
				Desc.BitMask = Buffer[Index];
				break;
			}
		}
		// Reached with an empty mask when the callback changed nothing within the buffer.
		checkf(Desc.BitMask != 0, TEXT("Bit-field %s did not set any bit"), Name);
		Desc.Size = 1;
		return *this;
	}

	FNativeClassDescription& FNativeClassDescription::Function(const TCHAR* Name, FNativeFuncPtr Func)
	{
		FNativeFunctionDesc& Desc = Functions.AddDefaulted_GetRef();
		Desc.Name = FName(Name);
		Desc.Func = Func;
		return *this;
	}

	FNativeClassDescription& FNativeClassDescription::DeclareFunction(const TCHAR* Name, FNativeFuncPtr Func, uint32 Flags, std::initializer_list<FNativeParamDesc> Params, const TCHAR* ReturnType, std::initializer_list<FNativeMetaPair> Meta)
	{
		FNativeFunctionDesc& Desc = Functions.AddDefaulted_GetRef();
		Desc.Name = FName(Name);
		Desc.Func = Func;
		// Tells this entry, which brings its own flags, parameters and return type, from one added
		// by Function with just a name and a pointer.
		Desc.bDeclared = true;
		Desc.Flags = (EFunctionFlags)Flags;
		for (const FNativeParamDesc& Param : Params) { Desc.Params.Add(Param); }
		// A null return type is stored as empty text, since a string cannot be built from null.
		Desc.ReturnType = ReturnType ? ReturnType : TEXT("");
		for (const FNativeMetaPair& Pair : Meta) { Desc.MetaData.Add(TPair<FName, FString>(FName(Pair.Key), FString(Pair.Value))); }
		return *this;
	}

	FNativeClassDescription& FNativeClassDescription::Interface(UClass* (*StaticClassFn)(), int32 PointerOffset)
	{
		// Stores the function and not its class, so describing a type does not create the
		// interface class.
		Interfaces.Add(FNativeInterfaceDesc{ StaticClassFn, PointerOffset });
		return *this;
	}

	FNativeClassDescription& FNativeClassDescription::ClassMeta(const TCHAR* Key, const TCHAR* Value)
	{
		ClassMetaData.Add(TPair<FName, FString>(FName(Key), FString(Value)));
		return *this;
	}
}

// ---------------------------------------------------------------------------------------------
// FUObjectArray

using UE::CoreUObject::Private::FObjectRegistry;

void FUObjectArray::AddUObjectCreateListener(FUObjectCreateListener* Listener) { FObjectRegistry::Get().CreateListeners.AddUnique(Listener); }
void FUObjectArray::RemoveUObjectCreateListener(FUObjectCreateListener* Listener) { FObjectRegistry::Get().CreateListeners.Remove(Listener); }
// AddUnique means a listener added twice is told once. The pointer is kept as it is, so a listener
// has to be removed before it is destroyed.
void FUObjectArray::AddUObjectDeleteListener(FUObjectDeleteListener* Listener) { FObjectRegistry::Get().DeleteListeners.AddUnique(Listener); }
void FUObjectArray::RemoveUObjectDeleteListener(FUObjectDeleteListener* Listener) { FObjectRegistry::Get().DeleteListeners.Remove(Listener); }
int32 FUObjectArray::GetObjectArrayNum() const { return FObjectRegistry::Get().Num(); }
int32 FUObjectArray::ObjectToIndex(const UObjectBase* Object) const { return Object ? Object->GetUniqueID() : INDEX_NONE; }
// The reverse of ObjectToIndex, which gives INDEX_NONE for a null object.
UObjectBase* FUObjectArray::IndexToObject(int32 Index) const { return FObjectRegistry::Get().At(Index); }
