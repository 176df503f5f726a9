#include "BlueprintReinstancer.h"

#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectIterator.h"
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

	void ReplaceReferences(const FReplacements& Replacements)
	{
		UPackage* Transient = GetTransientPackage();
		for (FObjectIterator It; It; ++It)
		{
			UObject* Object = *It;
			if (Object->GetOutermost() == Transient || Replacements.Contains(Object)) { continue; }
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
}

namespace UE::StandIn
{
	void ReinstanceAfterCompile(UClass* OldClass, UClass* NewClass, UClass* OldSkeleton, UClass* NewSkeleton)
	{
		// Only classes this compile retired: a duplicate's first compile leaves the original's class in use.
		UPackage* Transient = GetTransientPackage();
		if (!OldClass || !NewClass || OldClass->GetOutermost() != Transient) { return; }
		FReplacements Replacements;
		Replacements.Add(OldClass, NewClass);
		if (OldSkeleton && NewSkeleton && OldSkeleton->GetOutermost() == Transient) { Replacements.Add(OldSkeleton, NewSkeleton); }
		TArray<UObject*> Instances;
		GetObjectsOfClass(OldClass, Instances, false, RF_ClassDefaultObject);
		for (UObject* Old : Instances)
		{
			if (!Old->IsGarbage() && Old->GetOutermost() != Transient) { Replacements.Add(Old, Reinstance(Old, NewClass)); }
		}
		ReplaceReferences(Replacements);
		for (const TPair<UObject*, UObject*>& Pair : Replacements)
		{
			if (!Pair.Key->IsA<UClass>()) { Pair.Key->MarkAsGarbage(); }
		}
	}
}
