#include "ClassDefaultsBaseline.h"

#include "UObject/Class.h"
#include "UObject/UnrealType.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
	/** Copies of every property value of one object. */
	class FValueCopies
	{
	public:
		explicit FValueCopies(const UObject* Object) : Class(Object->GetClass())
		{
			for (FProperty* Property : Class->StandInAllProperties)
			{
				const size_t Size = (size_t)FMath::Max(Property->GetSize(), 1);
				uint8* Memory = (uint8*)std::aligned_alloc(16, (Size + 15) & ~(size_t)15);
				check(Memory);
				std::memset(Memory, 0, Size);
				Property->InitializeValue(Memory);
				Property->CopyCompleteValue(Memory, Property->ContainerPtrToValuePtr<void>(Object));
				Values.Add(Property, Memory);
			}
		}
		~FValueCopies()
		{
			for (const TPair<const FProperty*, uint8*>& Value : Values)
			{
				Value.Key->DestroyValue(Value.Value);
				std::free(Value.Value);
			}
		}
		FValueCopies(const FValueCopies&) = delete;
		FValueCopies& operator=(const FValueCopies&) = delete;

		const UClass* Class;
		TMap<const FProperty*, uint8*> Values;
	};

	struct FKeptValues
	{
		FWeakObjectPtr Object;
		/** The class default object the values belong to (the object itself, or its outer for a sub-object). */
		const UObject* Defaults = nullptr;
		std::unique_ptr<FValueCopies> Copies;
	};

	TMap<const UObject*, FKeptValues>& KeptValues()
	{
		static TMap<const UObject*, FKeptValues> Kept;
		return Kept;
	}

	/** The kept values of the object, when they are its own (not those of an earlier object at that address). */
	const FValueCopies* KeptValuesOf(const UObject* Object)
	{
		const FKeptValues* Kept = KeptValues().Find(Object);
		// A retired class's default object is garbage once the new one takes its name; its values still count.
		return Kept && Kept->Object.Get(true) == Object && Kept->Copies->Class == Object->GetClass() ? Kept->Copies.get() : nullptr;
	}

	/** The Blueprint class default object that the object is, or is a default sub-object of (what children are made
	 *  from); null for any other object. */
	const UObject* BlueprintClassDefaultsOf(const UObject* Object)
	{
		const UObject* Defaults = Object->HasAnyFlags(RF_ClassDefaultObject) ? Object : Object->GetOuter();
		if (!Defaults || !Defaults->HasAnyFlags(RF_ClassDefaultObject) || !Defaults->GetClass()->ClassGeneratedBy) { return nullptr; }
		return Defaults == Object || Defaults->GetDefaultSubobjectByName(Object->GetFName()) == Object ? Defaults : nullptr;
	}

	void KeepValuesBeforeFirstEdit(UObject* Object)
	{
		const UObject* Defaults = Object ? BlueprintClassDefaultsOf(Object) : nullptr;
		if (!Defaults || KeptValuesOf(Object)) { return; }
		FKeptValues& Kept = KeptValues().FindOrAdd(Object);
		Kept.Object = Object;
		Kept.Defaults = Defaults;
		Kept.Copies = std::make_unique<FValueCopies>(Object);
	}
}

namespace UE::StandIn
{
	void WatchClassDefaultEdits()
	{
		static const bool bWatching = []()
		{
			FCoreUObjectDelegates::OnObjectModified.AddStatic(&KeepValuesBeforeFirstEdit);
			return true;
		}();
		(void)bWatching;
	}

	bool DiffersFromBaseline(const FProperty* Property, const void* Value, const UObject* Parent)
	{
		const FValueCopies* Copies = KeptValuesOf(Parent);
		uint8* const* Copy = Copies ? Copies->Values.Find(Property) : nullptr;
		const uint8* Baseline = Copy ? *Copy : (const uint8*)Property->ContainerPtrToValuePtr<void>(Parent);
		for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
		{
			const int32 Offset = Index * Property->GetElementSize();
			if (!Property->Identical((const uint8*)Value + Offset, Baseline + Offset, PPF_None)) { return true; }
		}
		return false;
	}

	void ForgetValuesBeforeEdit(const UObject* Defaults)
	{
		TArray<const UObject*> Gone;
		for (const TPair<const UObject*, FKeptValues>& Kept : KeptValues())
		{
			if (Defaults && Kept.Value.Defaults == Defaults) { Gone.Add(Kept.Key); }
		}
		for (const UObject* Object : Gone) { KeptValues().Remove(Object); }
	}
}
