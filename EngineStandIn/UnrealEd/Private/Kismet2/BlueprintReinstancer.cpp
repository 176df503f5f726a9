#include "BlueprintReinstancer.h"

#include "AssetRegistry/IAssetRegistry.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Editor/TransBuffer.h"
#include "EdGraph/EdGraphNode.h"
#include "Engine/Blueprint.h"
#include "EdGraph/EdGraphPin.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"
#include "UObject/UnrealType.h"

namespace
{
	using FReplacements = TMap<UObject*, UObject*>;

	const ERenameFlags QuietRename = REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty | REN_ForceNoResetLoaders;

	void ReplaceInValue(const FProperty* Property, void* Value, const FReplacements& Replacements);

	void ReplaceInStruct(const UStruct* Struct, void* Value, const FReplacements& Replacements)
	{
		for (FProperty* Member : Struct->StandInAllProperties)
		{
			for (int32 Index = 0; Index < Member->ArrayDim; ++Index) { ReplaceInValue(Member, Member->ContainerPtrToValuePtr<void>(Value, Index), Replacements); }
		}
	}

	void ReplaceInValue(const FProperty* Property, void* Value, const FReplacements& Replacements)
	{
		if (CastField<FSoftObjectProperty>(Property)) { return; } // by path: follows renames, not instances
		if (const FObjectPropertyBase* Object = CastField<FObjectPropertyBase>(Property))
		{
			if (UObject* const* Replacement = Replacements.Find(Object->GetObjectPropertyValue(Value))) { Object->SetObjectPropertyValue(Value, *Replacement); }
		}
		else if (const FStructProperty* Struct = CastField<FStructProperty>(Property))
		{
			ReplaceInStruct(Struct->Struct, Value, Replacements);
		}
		else if (const FArrayProperty* Array = CastField<FArrayProperty>(Property))
		{
			FScriptArrayHelper Helper(Array, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index) { ReplaceInValue(Array->Inner, Helper.GetRawPtr(Index), Replacements); }
		}
		else if (const FMapProperty* Map = CastField<FMapProperty>(Property))
		{
			FScriptMapHelper Helper(Map, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index) { ReplaceInValue(Map->ValueProp, Helper.GetValuePtr(Index), Replacements); }
		}
	}

	void ReplaceInPinType(FEdGraphPinType& Type, const FReplacements& Replacements)
	{
		if (UObject* const* Replacement = Replacements.Find(Type.PinSubCategoryObject.Get())) { Type.PinSubCategoryObject = *Replacement; }
		if (UObject* const* Replacement = Replacements.Find(Type.PinValueType.TerminalSubCategoryObject.Get())) { Type.PinValueType.TerminalSubCategoryObject = *Replacement; }
	}

	/** Packages that can refer to the class or hold its instances: its own, the unsaved ones (a reference made in
	 *  memory dirties its package) and those whose files depend on its package (an instance's class is one of its
	 *  package's dependencies). Walking only these keeps a compile's cost independent of how many assets are loaded. */
	TSet<const UPackage*> PackagesThatMayRefer(const UClass* NewClass)
	{
		TSet<const UPackage*> Packages;
		const UPackage* Own = NewClass->GetOutermost();
		Packages.Add(Own);
		TArray<UObject*> TopLevel;
		GetObjectsWithOuter(nullptr, TopLevel, false);
		for (const UObject* Object : TopLevel)
		{
			const UPackage* Package = Cast<UPackage>(Object);
			if (Package && Package->IsDirty()) { Packages.Add(Package); }
		}
		TArray<FName> Referencers;
		if (IAssetRegistry* Registry = IAssetRegistry::Get()) { Registry->GetReferencers(Own->GetFName(), Referencers); }
		for (const FName& Referencer : Referencers)
		{
			if (const UPackage* Package = FindPackage(nullptr, *Referencer.ToString())) { Packages.Add(Package); }
		}
		Packages.Remove(GetTransientPackage()); // retired classes and instances stay as they were
		return Packages;
	}

	void ReplaceReferences(const TArray<UObject*>& Objects, const FReplacements& Replacements)
	{
		for (UObject* Object : Objects)
		{
			if (Replacements.Contains(Object)) { continue; }
			ReplaceInStruct(Object->GetClass(), Object, Replacements);
			// Pins are not properties of their node: their types are saved with it all the same.
			if (UEdGraphNode* Node = Cast<UEdGraphNode>(Object))
			{
				for (UEdGraphPin* Pin : Node->Pins) { if (Pin) { ReplaceInPinType(Pin->PinType, Replacements); } }
			}
		}
	}

	/** Remakes an instance of the previous class from the new one, in its place; its sub-objects move over. */
	UObject* Reinstance(UObject* Old, UClass* NewClass)
	{
		UObject* Outer = Old->GetOuter();
		const FName Name = Old->GetFName();
		const EObjectFlags Flags = Old->GetFlags() & (RF_Public | RF_Standalone | RF_Transactional | RF_ArchetypeObject | RF_DefaultSubObject | RF_Transient);
		Old->Rename(nullptr, GetTransientPackage(), QuietRename);
		UObject* New = NewObject<UObject>(Outer, NewClass, Name, Flags);
		UClass* OldClass = Old->GetClass();
		for (FProperty* Property : NewClass->StandInAllProperties)
		{
			const FProperty* OldProperty = OldClass->FindPropertyByName(Property->GetFName());
			if (OldProperty && OldProperty->SameType(Property))
			{
				Property->CopyCompleteValue(Property->ContainerPtrToValuePtr<void>(New), OldProperty->ContainerPtrToValuePtr<void>(Old));
			}
		}
		TArray<UObject*> Children;
		GetObjectsWithOuter(Old, Children, false);
		for (UObject* Child : Children)
		{
			if (!StaticFindObjectFast(nullptr, New, Child->GetFName())) { Child->Rename(nullptr, New, QuietRename); }
		}
		return New;
	}

	/** The undo buffer refers to what it recorded: a default object or an instance recorded before the compile
	 *  is the new one now (an undo restores its values there, by name), and a recorded class pointer is the new
	 *  class, so no undo brings back a retired class. */
	void ReplaceInUndoBuffer(const FReplacements& Replacements)
	{
		UTransBuffer* Buffer = GEditor ? Cast<UTransBuffer>(GEditor->Trans) : nullptr;
		if (!Buffer) { return; }
		Buffer->ReplaceObjectReferences(Replacements, [&Replacements](const FProperty* Property, void* Value) { ReplaceInValue(Property, Value, Replacements); });
	}

	bool IsMadeFrom(const UBlueprint* Blueprint, const UClass* Class)
	{
		if (Blueprint->ParentClass == Class) { return true; }
		for (const FBPInterfaceDescription& Interface : Blueprint->ImplementedInterfaces)
		{
			if (Interface.Interface == Class) { return true; }
		}
		return false;
	}
}

namespace UE::StandIn
{
	TArray<UBlueprint*> ReinstanceAfterCompile(UClass* OldClass, UClass* NewClass, UClass* OldSkeleton, UClass* NewSkeleton)
	{
		// Only classes this compile retired: a duplicate's first compile leaves the original's class in use.
		UPackage* Transient = GetTransientPackage();
		TArray<UBlueprint*> Dependents;
		if (!OldClass || !NewClass || OldClass->GetOutermost() != Transient) { return Dependents; }
		FReplacements Replacements;
		Replacements.Add(OldClass, NewClass);
		if (OldSkeleton && NewSkeleton && OldSkeleton->GetOutermost() == Transient) { Replacements.Add(OldSkeleton, NewSkeleton); }
		UObject* OldDefaults = OldClass->GetDefaultObject(false);
		UObject* NewDefaults = NewClass->GetDefaultObject(false);
		if (OldDefaults && NewDefaults && OldDefaults != NewDefaults)
		{
			Replacements.Add(OldDefaults, NewDefaults);
			// Its sub-objects (native components) are remade with it, by name.
			TArray<UObject*> NewSubobjects;
			NewDefaults->GetDefaultSubobjects(NewSubobjects);
			for (UObject* NewSubobject : NewSubobjects)
			{
				UObject* OldSubobject = OldDefaults->GetDefaultSubobjectByName(NewSubobject->GetFName());
				if (OldSubobject && OldSubobject != NewSubobject && OldSubobject->GetClass() == NewSubobject->GetClass()) { Replacements.Add(OldSubobject, NewSubobject); }
			}
		}
		TArray<UObject*> Objects;
		for (const UPackage* Package : PackagesThatMayRefer(NewClass)) { GetObjectsWithOuter(Package, Objects, true); }
		const int32 Walked = Objects.Num();
		for (int32 Index = 0; Index < Walked; ++Index)
		{
			UObject* Old = Objects[Index];
			if (Old->GetClass() == OldClass && !Old->HasAnyFlags(RF_ClassDefaultObject)) { Objects.Add(Replacements.Add(Old, Reinstance(Old, NewClass))); }
		}
		ReplaceReferences(Objects, Replacements);
		ReplaceInUndoBuffer(Replacements);
		for (const TPair<UObject*, UObject*>& Pair : Replacements)
		{
			if (!Pair.Key->IsA<UClass>()) { Pair.Key->MarkAsGarbage(); }
		}
		for (UObject* Object : Objects)
		{
			UBlueprint* Blueprint = Cast<UBlueprint>(Object);
			if (Blueprint && IsValid(Blueprint) && IsMadeFrom(Blueprint, NewClass)) { Dependents.Add(Blueprint); }
		}
		return Dependents;
	}
}
