#include "ObjectRegistry.h"
#include "Misc/ITransaction.h"

using namespace UE::CoreUObject::Private;

// ---------------------------------------------------------------------------------------------
// UObjectBase

UObjectBase::UObjectBase() { FObjectRegistry::Get().ConstructObjectBase(this); }

UObjectBase::~UObjectBase()
{
	// Objects are never deleted by the stand-in; an object deleted by hand leaves the tables.
	FObjectRegistry::Get().RemoveFromTables(this);
}

bool UObjectBase::IsValidLowLevel() const
{
	return ClassPrivate && FObjectRegistry::Get().At(InternalIndex) == this;
}

// ---------------------------------------------------------------------------------------------
// UObjectBaseUtility

void UObjectBaseUtility::SetFlags(EObjectFlags NewFlags) { ObjectFlags |= NewFlags; }
void UObjectBaseUtility::ClearFlags(EObjectFlags FlagsToClear) { ObjectFlags &= ~FlagsToClear; }

void UObjectBaseUtility::MarkAsGarbage()
{
	check(IsInGameThread());
	FObjectRegistry::Get().SetGarbage(this, true);
}

void UObjectBaseUtility::ClearGarbage()
{
	check(IsInGameThread());
	FObjectRegistry::Get().SetGarbage(this, false);
}

namespace
{
	bool IsPackageObject(const UObject* Object)
	{
		return Object && Object->GetClass() && Object->GetClass()->IsChildOf(UPackage::StaticClass());
	}

	void AppendPathName(const UObjectBaseUtility* Object, const UObject* StopOuter, FString& Out)
	{
		UObject* Outer = Object->GetOuter();
		if (Outer && Outer != StopOuter)
		{
			AppendPathName(Outer, StopOuter, Out);
			// The first object below a top-level asset is joined with ':'; everything else with '.'.
			const bool bSubobjectOfAsset = !IsPackageObject(Outer) && IsPackageObject(Outer->GetOuter());
			Out.AppendChar(bSubobjectOfAsset ? TEXT(':') : TEXT('.'));
		}
		Object->GetFName().AppendString(Out);
	}
}

FString UObjectBaseUtility::GetPathName(const UObject* StopOuter) const
{
	if ((const UObject*)this == StopOuter) { return TEXT("None"); }
	FString Result;
	AppendPathName(this, StopOuter, Result);
	return Result;
}

FString UObjectBaseUtility::GetFullName(const UObject* StopOuter) const
{
	return FString::Printf(TEXT("%s %s"), GetClass() ? *GetClass()->GetName() : TEXT("None"), *GetPathName(StopOuter));
}

FString UObjectBaseUtility::GetFullGroupName(bool bStartWithOuter) const
{
	const UObject* Package = (const UObject*)GetOutermost();
	if ((const UObject*)this == Package) { return FString(); }
	if (bStartWithOuter) { return GetOuter() && GetOuter() != Package ? GetOuter()->GetPathName(Package) : FString(); }
	return GetPathName(Package);
}

UPackage* UObjectBaseUtility::GetOutermost() const
{
	const UObjectBaseUtility* Top = this;
	while (Top->GetOuter()) { Top = Top->GetOuter(); }
	return (UPackage*)Top;
}

UObject* UObjectBaseUtility::GetOutermostObject() const
{
	const UObjectBaseUtility* Top = this;
	while (Top->GetOuter() && !IsPackageObject(Top->GetOuter())) { Top = Top->GetOuter(); }
	return (UObject*)Top;
}

namespace
{
	/**
	 * Whether a package name is a memory package's. Every Modify marks the package dirty, and a format modifies
	 * thousands of nodes and pins of one package: the answer for the last name asked is kept, keyed by the name itself
	 * (names compare without case, as the test does), so the name is not built as text each time. Game thread only.
	 */
	bool IsMemoryPackageName(FName PackageName)
	{
		static FName LastName;
		static bool bLastIsMemory = false;
		static bool bAsked = false;
		if (!bAsked || PackageName != LastName)
		{
			bLastIsMemory = FPackageName::IsMemoryPackage(PackageName.ToString());
			LastName = PackageName;
			bAsked = true;
		}
		return bLastIsMemory;
	}
}

namespace
{
	/** Marks an object's outermost dirty; bIsPackage tells whether that outermost is a package. */
	bool MarkOutermostDirty(UPackage* Package, bool bIsPackage)
	{
		if (!bIsPackage) { return false; }
		if (Package == GetTransientPackage() || Package->HasAnyPackageFlags(PKG_CompiledIn) || IsMemoryPackageName(Package->GetFName()))
		{
			return false;
		}
		const bool bWasDirty = Package->IsDirty();
		Package->SetDirtyFlag(true);
		UPackage::PackageMarkedDirtyEvent.Broadcast(Package, bWasDirty);
		return true;
	}
}

bool UObjectBaseUtility::MarkPackageDirty() const
{
	check(IsInGameThread());
	UPackage* Package = GetOutermost();
	return MarkOutermostDirty(Package, IsPackageObject((UObject*)Package));
}

bool UObjectBaseUtility::IsA(const UClass* SomeBase) const
{
	return SomeBase && GetClass() && GetClass()->IsChildOf(SomeBase);
}

bool UObjectBaseUtility::IsIn(const UObject* SomeOuter) const
{
	for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
	{
		if (Outer == SomeOuter) { return true; }
	}
	return SomeOuter == nullptr;
}

UObject* UObjectBaseUtility::GetTypedOuter(const UClass* Target) const
{
	for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
	{
		if (Outer->IsA(Target)) { return Outer; }
	}
	return nullptr;
}

bool UObjectBaseUtility::IsTemplate(EObjectFlags TemplateTypes) const
{
	for (const UObjectBaseUtility* Object = this; Object; Object = Object->GetOuter())
	{
		if (Object->HasAnyFlags(TemplateTypes)) { return true; }
	}
	return false;
}

bool UObjectBaseUtility::IsDefaultSubobject() const { return HasAnyFlags(RF_DefaultSubObject); }

// ---------------------------------------------------------------------------------------------
// UObject

UObject::UObject() = default;
UObject::UObject(const FObjectInitializer&) {}

void UObject::PreSave(FObjectPreSaveContext) {}
void UObject::PostSaveRoot(FObjectPostSaveContext) {}

bool UObject::Modify(bool bAlwaysMarkDirty)
{
	check(IsInGameThread());
	bool bSavedToTransactionBuffer = false;
	if (!IsGarbage())
	{
		// The outermost is found once for both the transaction and the dirty mark: a format modifies thousands of
		// nodes and pins.
		UPackage* Package = GetOutermost();
		const bool bIsPackage = IsPackageObject((const UObject*)Package);
		const bool bScript = bIsPackage && Package->HasAnyPackageFlags(PKG_CompiledIn);
		if (GUndo && HasAnyFlags(RF_Transactional) && !bScript)
		{
			GUndo->SaveObject(this);
			bSavedToTransactionBuffer = GUndo->ContainsObject(this);
		}
		if (bAlwaysMarkDirty) { MarkOutermostDirty(Package, bIsPackage); }
	}
	FCoreUObjectDelegates::OnObjectModified.Broadcast(this);
	return bSavedToTransactionBuffer;
}

void UObject::PostEditChange()
{
	FPropertyChangedEvent EmptyEvent(nullptr);
	PostEditChangeProperty(EmptyEvent);
}

void UObject::PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent)
{
	FCoreUObjectDelegates::OnObjectPropertyChanged.Broadcast(this, PropertyChangedEvent);
}

bool UObject::Rename(const TCHAR* InNewName, UObject* NewOuter, ERenameFlags Flags)
{
	check(IsInGameThread());
	FObjectRegistry& Registry = FObjectRegistry::Get();
	UObject* TargetOuter = NewOuter ? NewOuter : GetOuter();
	FName TargetName = InNewName ? FName(InNewName) : GetFName();
	if (TargetName.IsNone()) { return false; }
	UObjectBase* Existing = Registry.FindChild(TargetOuter, TargetName);
	if (!InNewName && Existing && Existing != this)
	{
		TargetName = MakeUniqueObjectName(TargetOuter, GetClass(), GetFName());
		Existing = nullptr;
	}
	if (Existing && Existing != this) { return false; }
	for (UObject* Outer = TargetOuter; Outer; Outer = Outer->GetOuter())
	{
		if (Outer == this) { return false; } // an object cannot move inside itself
	}
	if (Flags & REN_Test) { return true; }

	const bool bDirty = (Flags & REN_DoNotDirty) == 0;
	if ((Flags & REN_NonTransactional) == 0) { Modify(bDirty); }
	else if (bDirty) { MarkPackageDirty(); }

	UObject* OldOuter = GetOuter();
	const FName OldName = GetFName();
	Registry.MoveObject(this, TargetName, TargetOuter);
	if (bDirty) { MarkPackageDirty(); }
	PostRename(OldOuter, OldName);
	return true;
}

bool UObject::IsAsset() const
{
	if (HasAnyFlags(RF_ClassDefaultObject | RF_Transient) || !HasAnyFlags(RF_Public)) { return false; }
	const UPackage* Package = GetOutermost();
	if (!IsPackageObject((const UObject*)Package) || (const UObject*)Package == (const UObject*)this) { return false; }
	return GetOuter() == (const UObject*)Package && Package != GetTransientPackage() && !Package->HasAnyFlags(RF_Transient)
		&& !Package->HasAnyPackageFlags(PKG_PlayInEditor | PKG_CompiledIn);
}

UObject* UObject::GetArchetype() const
{
	if (HasAnyFlags(RF_ClassDefaultObject))
	{
		UClass* Super = GetClass() ? GetClass()->GetSuperClass() : nullptr;
		return Super ? Super->GetDefaultObject() : nullptr;
	}
	if (ExplicitArchetype) { return ExplicitArchetype; }
	if (HasAnyFlags(RF_DefaultSubObject) && GetOuter())
	{
		if (UObject* OuterArchetype = GetOuter()->GetArchetype())
		{
			UObject* Match = OuterArchetype->GetDefaultSubobjectByName(GetFName());
			if (Match && Match != this && GetClass()->IsChildOf(Match->GetClass())) { return Match; }
		}
	}
	UObject* Default = GetClass() ? GetClass()->GetDefaultObject() : nullptr;
	return Default != this ? Default : nullptr;
}

bool UObject::IsBasedOnArchetype(const UObject* const SomeObject) const
{
	for (UObject* Template = GetArchetype(); Template; Template = Template->GetArchetype())
	{
		if (Template == SomeObject) { return true; }
	}
	return false;
}

UObject* UObject::CreateDefaultSubobject(FName SubobjectFName, UClass* ReturnType, UClass* ClassToCreateByDefault, bool bIsRequired, bool bIsTransient)
{
	FObjectRegistry& Registry = FObjectRegistry::Get();
	for (int32 Index = Registry.ConstructionStack.Num() - 1; Index >= 0; --Index)
	{
		FPendingConstruction* Pending = Registry.ConstructionStack[Index];
		if (Pending->Object == this && Pending->Initializer)
		{
			return Pending->Initializer->CreateDefaultSubobject(this, SubobjectFName, ReturnType, ClassToCreateByDefault, bIsRequired, bIsTransient);
		}
	}
	FObjectInitializer Temporary;
	FObjectConstruction::SetObject(Temporary, this);
	FObjectConstruction::Setup(Temporary, GetClass(), GetArchetype());
	return Temporary.CreateDefaultSubobject(this, SubobjectFName, ReturnType, ClassToCreateByDefault, bIsRequired, bIsTransient);
}

UObject* UObject::GetDefaultSubobjectByName(FName ToFind) const
{
	UObjectBase* Found = FObjectRegistry::Get().FindChild(this, ToFind);
	UObject* Object = Found ? static_cast<UObject*>(Found) : nullptr;
	return Object && Object->IsDefaultSubobject() ? Object : nullptr;
}

void UObject::GetDefaultSubobjects(TArray<UObject*>& OutDefaultSubobjects) const
{
	OutDefaultSubobjects.Reset();
	if (const TArray<UObjectBase*>* Children = FObjectRegistry::Get().FindChildren(this))
	{
		for (UObjectBase* Child : *Children)
		{
			UObject* Object = static_cast<UObject*>(Child);
			if (Object->IsDefaultSubobject()) { OutDefaultSubobjects.Add(Object); }
		}
	}
}

UFunction* UObject::FindFunction(FName InName) const { return GetClass() ? GetClass()->FindFunctionByName(InName) : nullptr; }

UFunction* UObject::FindFunctionChecked(FName InName) const
{
	UFunction* Function = FindFunction(InName);
	checkf(Function, TEXT("Failed to find function %s in %s"), *InName.ToString(), *GetFullName());
	return Function;
}

void UObject::ProcessEvent(UFunction* Function, void* Parms)
{
	check(IsInGameThread());
	if (!Function || IsGarbage()) { return; }
	if (FNativeFuncPtr Func = Function->GetNativeFunc())
	{
		FFrame Stack(this, Function, Parms);
		void* Result = Parms && Function->ReturnValueOffset != MAX_uint16 ? (uint8*)Parms + Function->ReturnValueOffset : nullptr;
		Func(this, Stack, Result);
	}
}

bool IsValid(const UObject* Test) { return Test && !Test->IsGarbage(); }

// ---------------------------------------------------------------------------------------------
// Casts

namespace UE::CoreUObject::Private
{
	bool IsObjectA(const UObject* Object, const UClass* Class) { return Object && Object->IsA(Class); }
	bool IsObjectExactly(const UObject* Object, const UClass* Class) { return Object && Object->GetClass() == Class; }

	void* GetObjectInterfaceAddress(const UObject* Object, const UClass* InterfaceClass)
	{
		return Object && Object->GetClass() ? Object->GetClass()->GetInterfaceAddress(Object, InterfaceClass) : nullptr;
	}

	void CastCheckedFailed(const UObject* Object, const UClass* Class)
	{
		checkf(false, TEXT("Cast of %s to %s failed"), Object ? *Object->GetFullName() : TEXT("nullptr"), Class ? *Class->GetName() : TEXT("None"));
		std::abort();
	}
}
