// One walk over the references a reflected value holds, for the collector and the package writer alike.
#pragma once

#include "UObject/UnrealType.h"

namespace UE::StandIn
{
	/** Calls Visit(Property, Value) for every object, interface and soft reference inside a value, through struct
	 *  members, arrays, sets and maps. bOnlyWhereObjectsMayBe skips values whose type cannot hold a strong or weak
	 *  object reference (the collector's prune; soft references are then not visited either). */
	template <typename FVisit>
	void ForEachReferenceIn(const FProperty* Property, const void* Value, FVisit&& Visit, bool bOnlyWhereObjectsMayBe = false)
	{
		if (!Property) { return; }
		if (bOnlyWhereObjectsMayBe && !Property->ContainsObjectReference()) { return; }
		const auto Walk = [&](const FProperty* Inner, const void* InnerValue) { ForEachReferenceIn(Inner, InnerValue, Visit, bOnlyWhereObjectsMayBe); };
		if (CastField<FSoftObjectProperty>(Property) || CastField<FObjectPropertyBase>(Property) || CastField<FInterfaceProperty>(Property))
		{
			Visit(Property, Value);
		}
		else if (const FStructProperty* Struct = CastField<FStructProperty>(Property))
		{
			for (const FProperty* Member : Struct->Struct->StandInAllProperties)
			{
				for (int32 Index = 0; Index < Member->ArrayDim; ++Index) { Walk(Member, Member->ContainerPtrToValuePtr<void>(Value, Index)); }
			}
		}
		else if (const FArrayProperty* Array = CastField<FArrayProperty>(Property))
		{
			FScriptArrayHelper Helper(Array, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index) { Walk(Array->Inner, Helper.GetRawPtr(Index)); }
		}
		else if (const FSetProperty* Set = CastField<FSetProperty>(Property))
		{
			FScriptSetHelper Helper(Set, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index) { Walk(Set->ElementProp, Helper.GetElementPtr(Index)); }
		}
		else if (const FMapProperty* Map = CastField<FMapProperty>(Property))
		{
			FScriptMapHelper Helper(Map, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index)
			{
				Walk(Map->KeyProp, Helper.GetKeyPtr(Index));
				Walk(Map->ValueProp, Helper.GetValuePtr(Index));
			}
		}
	}
}
