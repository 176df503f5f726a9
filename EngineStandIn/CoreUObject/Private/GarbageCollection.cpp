// CollectGarbage: frees what Blueprint compiles leave behind once nothing refers to it any more, as the engine's
// garbage collector frees unreachable objects. The stand-in frees only these candidates:
// - classes in the transient package that are not native (the previous generated class a compile renamed away),
// - default objects that are garbage or whose class is a candidate (the default object a compile replaced, the
//   one a class purge renamed away),
// - garbage instances of candidate classes (what reinstancing replaced),
// - and everything inside a candidate (a class's functions, a default object's sub-objects).
// Every other object stays, garbage or not, and so does everything it refers to: its class, outer and archetype,
// its reflected values (weak references count too), a struct's super, fields and property types, a class's
// default object, functions and interfaces, and what StandInAddReferencedObjects reports (a node's pins, the undo
// buffer's records). A candidate reached from those stays with what it refers to in turn; the rest is freed:
// values destroyed, property blocks and fields released, the objects deleted, their slots emptied so that weak
// pointers to them read null.
#include "ObjectRegistry.h"
#include "StandIn/ObjectSystem.h"
#include "ValueReferences.h"
#include "UObject/UnrealType.h"

#include <unordered_map>
#include <unordered_set>

using namespace UE::CoreUObject::Private;

namespace
{
	using FObjectSet = std::unordered_set<const UObjectBase*>;

	bool IsDefaultObject(const UObjectBase* Object) { return Object->HasAnyFlags(RF_ClassDefaultObject); }

	/** A default object that is no longer its class's: its values may have the layout of properties that are gone. */
	bool IsDetachedDefaultObject(const UObjectBase* Object)
	{
		return IsDefaultObject(Object) && Object->GetClass() && Object->GetClass()->ClassDefaultObject != (const UObject*)Object;
	}

	/**
	 * One object's references, as the collector reads them: its class, outer and archetype, its reflected values
	 * (weak references count too, soft ones do not), a struct's super, fields and property types, a class's default
	 * object, functions and interfaces, and what StandInAddReferencedObjects reports. Reach hears of each.
	 */
	class FReferenceScan : public FReferenceCollector
	{
	public:
		void HandleObjectReference(UObject*& Object, const UObject* ReferencingObject, const FProperty* ReferencingProperty) override { Reach(Object); }

		void AddPropertyValueReferences(const FProperty* Property, const void* Value, const UObject* ReferencingObject) override { ScanValue(Property, Value); }

		virtual void Reach(const UObjectBase* Object) = 0;

		/** Everything Object refers to. */
		void Scan(const UObjectBase* Object, bool bWithArchetype = true)
		{
			UObject* Self = (UObject*)Object;
			Reach(Object->GetClass());
			Reach(Object->GetOuter());
			if (bWithArchetype) { Reach(FObjectRegistry::ExplicitArchetypeOf(Object)); }
			if (!IsDetachedDefaultObject(Object))
			{
				for (const FProperty* Property : Object->GetClass()->StandInAllProperties)
				{
					for (int32 Index = 0; Index < Property->ArrayDim; ++Index) { ScanValue(Property, Property->ContainerPtrToValuePtr<void>(Self, Index)); }
				}
			}
			if (const UStruct* Struct = Cast<UStruct>(Self)) { ScanStruct(Struct); }
			Self->StandInAddReferencedObjects(*this);
		}

	private:
		void ScanValue(const FProperty* Property, const void* Value)
		{
			UE::StandIn::ForEachReferenceIn(Property, Value, [this](const FProperty* Reference, const void* At)
			{
				if (CastField<FSoftObjectProperty>(Reference)) { return; } // by path: never dangles
				if (const FObjectPropertyBase* Object = CastField<FObjectPropertyBase>(Reference)) { Reach(Object->GetObjectPropertyValue(At)); return; }
				Reach(((const FScriptInterface*)At)->GetObject());
			}, /*bOnlyWhereObjectsMayBe*/ true);
		}

		void ScanStruct(const UStruct* Struct)
		{
			Reach(Struct->GetSuperStruct());
			for (const FField* Field = Struct->ChildProperties; Field; Field = Field->Next) { ScanPropertyType(CastField<FProperty>(Field)); }
			for (const UField* Field = Struct->Children; Field; Field = Field->Next) { Reach(Field); }
			const UClass* Class = Cast<UClass>(Struct);
			if (!Class) { return; }
			Reach(Class->ClassWithin);
			Reach(Class->ClassGeneratedBy);
			Reach(Class->ClassDefaultObject);
			for (const FImplementedInterface& Interface : Class->Interfaces) { Reach(Interface.Class); }
			for (const UClass::FStandInSubobjectDecl& Subobject : Class->StandInDefaultSubobjects) { Reach(Subobject.Class); }
			for (const TPair<FName, UFunction*>& Function : FObjectRegistry::FunctionMapOf(Class)) { Reach(Function.Value); }
		}

		/** The types a property names: classes, structs, enums, signatures, and those of its inner properties. */
		void ScanPropertyType(const FProperty* Property)
		{
			if (!Property) { return; }
			if (const FObjectPropertyBase* Object = CastField<FObjectPropertyBase>(Property)) { Reach(Object->PropertyClass); }
			if (const FClassProperty* Class = CastField<FClassProperty>(Property)) { Reach(Class->MetaClass); }
			if (const FSoftClassProperty* SoftClass = CastField<FSoftClassProperty>(Property)) { Reach(SoftClass->MetaClass); }
			if (const FInterfaceProperty* Interface = CastField<FInterfaceProperty>(Property)) { Reach(Interface->InterfaceClass); }
			if (const FStructProperty* Struct = CastField<FStructProperty>(Property)) { Reach(Struct->Struct); }
			if (const FByteProperty* Byte = CastField<FByteProperty>(Property)) { Reach(Byte->Enum); }
			if (const FEnumProperty* Enum = CastField<FEnumProperty>(Property)) { Reach(Enum->GetEnum()); }
			if (const FDelegateProperty* Delegate = CastField<FDelegateProperty>(Property)) { Reach(Delegate->SignatureFunction); }
			if (const FMulticastDelegateProperty* Multicast = CastField<FMulticastDelegateProperty>(Property)) { Reach(Multicast->SignatureFunction); }
			if (const FArrayProperty* Array = CastField<FArrayProperty>(Property)) { ScanPropertyType(Array->Inner); }
			if (const FSetProperty* Set = CastField<FSetProperty>(Property)) { ScanPropertyType(Set->ElementProp); }
			if (const FMapProperty* Map = CastField<FMapProperty>(Property))
			{
				ScanPropertyType(Map->KeyProp);
				ScanPropertyType(Map->ValueProp);
			}
		}
	};

	class FMarker final : public FReferenceScan
	{
	public:
		explicit FMarker(const FObjectSet& InCandidates) : Candidates(InCandidates) {}

		void Reach(const UObjectBase* Object) override
		{
			if (Object && Candidates.count(Object) != 0 && Reached.insert(Object).second) { Pending.push_back(Object); }
		}

		/** Scans the candidates reached so far, and those they reach. */
		void Drain()
		{
			while (!Pending.empty())
			{
				const UObjectBase* Object = Pending.back();
				Pending.pop_back();
				Scan(Object);
			}
		}

		bool WasReached(const UObjectBase* Object) const { return Reached.count(Object) != 0; }

	private:
		const FObjectSet& Candidates;
		FObjectSet Reached;
		std::vector<const UObjectBase*> Pending;
	};
}

namespace
{
	/** A default object that was replaced or renamed away, or what reinstancing replaced of a retired class. */
	bool IsRetiredInstance(const UObjectBase* Object, const FObjectSet& RetiredClasses)
	{
		const bool bOfRetiredClass = RetiredClasses.count(Object->GetClass()) != 0;
		return IsDefaultObject(Object) ? Object->IsGarbage() || bOfRetiredClass : Object->IsGarbage() && bOfRetiredClass;
	}
}

namespace UE::CoreUObject::Private
{
	void FObjectRegistry::CollectRetiredObjects(EObjectFlags KeepFlags)
	{
		check(IsInGameThread());
		RetirementsSinceCollection = 0;
		const UObject* Transient = GetTransientPackage();
		FObjectSet RetiredClasses;
		for (const UObjectBase* Object : Objects)
		{
			const UClass* Class = Object ? Cast<UClass>((const UObject*)Object) : nullptr;
			if (Class && !Class->IsNative() && !Class->StandInNative && Class->GetOutermost() == Transient) { RetiredClasses.insert(Object); }
		}
		FObjectSet Candidates = RetiredClasses;
		for (const UObjectBase* Object : Objects)
		{
			if (Object && IsRetiredInstance(Object, RetiredClasses)) { Candidates.insert(Object); }
		}
		// What lies inside a candidate goes with it.
		std::unordered_map<const UObjectBase*, bool> Inside;
		auto IsInsideCandidate = [&Candidates, &Inside](const UObjectBase* Object)
		{
			std::vector<const UObjectBase*> Chain;
			bool bInside = false;
			for (const UObjectBase* Outer = Object->GetOuter(); Outer; Outer = Outer->GetOuter())
			{
				if (Candidates.count(Outer) != 0) { bInside = true; break; }
				const auto Known = Inside.find(Outer);
				if (Known != Inside.end()) { bInside = Known->second; break; }
				Chain.push_back(Outer);
			}
			for (const UObjectBase* Outer : Chain) { Inside[Outer] = bInside; }
			return bInside;
		};
		std::vector<const UObjectBase*> Contained;
		for (const UObjectBase* Object : Objects)
		{
			if (Object && Candidates.count(Object) == 0 && IsInsideCandidate(Object)) { Contained.push_back(Object); }
		}
		Candidates.insert(Contained.begin(), Contained.end());
		if (Candidates.empty()) { return; }

		FMarker Marker(Candidates);
		for (const UObjectBase* Object : Objects)
		{
			if (!Object) { continue; }
			if (Candidates.count(Object) == 0) { Marker.Scan(Object); }
			else if (Object->HasAnyFlags(KeepFlags) || ((const UObject*)Object)->IsRooted()) { Marker.Reach(Object); }
		}
		Marker.Drain();

		TArray<UObjectBase*> Unreached;
		for (UObjectBase* Object : Objects)
		{
			if (Object && Candidates.count(Object) != 0 && !Marker.WasReached(Object)) { Unreached.Add(Object); }
		}
		FreeObjects(Unreached);
		if (Unreached.Num() > 0) { UE_LOG(LogUObjectGlobals, Log, TEXT("Collected %d retired objects"), Unreached.Num()); }
	}

	void FObjectRegistry::FreeObjects(const TArray<UObjectBase*>& Doomed)
	{
		// Values first: they are destroyed with their classes' properties, which go next with the structs' fields.
		for (UObjectBase* Object : Doomed)
		{
			if (!Object->PropertyBag) { continue; }
			if (!IsDetachedDefaultObject(Object))
			{
				for (FProperty* Property : Object->GetClass()->StandInAllProperties)
				{
					if (Property->bStandInInObjectBag) { Property->DestroyValue_InContainer(Object); }
				}
			}
			std::free(Object->PropertyBag);
			Object->PropertyBag = nullptr;
		}
		for (UObjectBase* Object : Doomed)
		{
			UStruct* Struct = Cast<UStruct>((UObject*)Object);
			for (FField* Field = Struct ? Struct->ChildProperties : nullptr; Field;)
			{
				FField* Next = Field->Next;
				delete Field;
				Field = Next;
			}
			if (Struct)
			{
				Struct->ChildProperties = nullptr;
				Struct->StandInAllProperties.Reset();
			}
		}
		for (UObjectBase* Object : Doomed)
		{
			if (!Object->IsGarbage()) { SetGarbage(Object, true); } // leaves the tables; delete listeners hear of it
			Hidden.Remove(Object);
			Objects[Object->InternalIndex] = nullptr;
			delete Object;
		}
	}
}

// ---------------------------------------------------------------------------------------------
// FReferenceFinder

namespace
{
	/** Hands what one object refers to to a finder. */
	class FFinderScan final : public FReferenceScan
	{
	public:
		explicit FFinderScan(FReferenceFinder& InFinder) : Finder(InFinder) {}
		void Reach(const UObjectBase* Object) override
		{
			UObject* Reference = (UObject*)Object;
			if (Reference) { Finder.HandleObjectReference(Reference, nullptr, nullptr); }
		}

	private:
		FReferenceFinder& Finder;
	};
}

FReferenceFinder::FReferenceFinder(TArray<UObject*>& InObjectArray, UObject* InOuter, bool bInRequireDirectOuter, bool bInShouldIgnoreArchetype, bool bInSerializeRecursively,
	bool bInShouldIgnoreTransient)
	: ObjectArray(InObjectArray), LimitOuter(InOuter), bRequireDirectOuter(bInRequireDirectOuter), bShouldIgnoreArchetype(bInShouldIgnoreArchetype),
	  bSerializeRecursively(bInSerializeRecursively), bShouldIgnoreTransient(bInShouldIgnoreTransient)
{
}

void FReferenceFinder::FindReferences(UObject* Object, UObject* ReferencingObject, FProperty* ReferencingProperty)
{
	check(IsInGameThread());
	if (!Object) { return; }
	FFinderScan Scan(*this);
	Scan.Scan(Object, !bShouldIgnoreArchetype);
	while (ToSearch.Num() > 0) { Scan.Scan(ToSearch.Pop(EAllowShrinking::No), !bShouldIgnoreArchetype); }
}

void FReferenceFinder::HandleObjectReference(UObject*& Object, const UObject* ReferencingObject, const FProperty* ReferencingProperty)
{
	if (!Object || Object->IsGarbage() || ObjectSet.Contains(Object)) { return; }
	if (bShouldIgnoreTransient && Object->HasAnyFlags(RF_Transient)) { return; }
	if (LimitOuter && (bRequireDirectOuter ? Object->GetOuter() != LimitOuter : !Object->IsIn(LimitOuter))) { return; }
	ObjectSet.Add(Object);
	ObjectArray.Add(Object);
	if (bSerializeRecursively) { ToSearch.Add(Object); }
}

void FReferenceFinder::AddPropertyValueReferences(const FProperty* Property, const void* Value, const UObject* ReferencingObject)
{
	FFinderScan Scan(*this);
	Scan.AddPropertyValueReferences(Property, Value, ReferencingObject);
}

void CollectGarbage(EObjectFlags KeepFlags, bool bPerformFullPurge)
{
	FObjectRegistry::Get().CollectRetiredObjects(KeepFlags);
}

namespace UE::StandIn
{
	int32 GetRetirementsSinceCollection() { return FObjectRegistry::Get().RetirementsSinceCollection; }
}
