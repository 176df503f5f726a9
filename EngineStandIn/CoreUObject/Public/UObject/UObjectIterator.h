// Object iterators: every live object of a class in registration order. Garbage objects are skipped; class
// default objects too unless the exclusion flags say otherwise (TObjectIterator's default excludes them).
#pragma once

#include "UObject/Class.h"
#include "UObject/UObjectArray.h"

class COREUOBJECT_API FObjectIterator
{
public:
	explicit FObjectIterator(UClass* InClass = UObject::StaticClass(), bool bOnlyGCedObjects = false, EObjectFlags AdditionalExclusionFlags = RF_NoFlags, EInternalObjectFlags InInternalExclusionFlags = EInternalObjectFlags::None);
	explicit operator bool() const { return Current != nullptr; }
	bool operator!() const { return Current == nullptr; }
	FObjectIterator& operator++() { Advance(); return *this; }
	UObject* operator*() const { return Current; }
	UObject* operator->() const { return Current; }

protected:
	void Advance();
	UClass* Class;
	EObjectFlags ExclusionFlags;
	bool bIncludeDerived = true;
	int32 Index = -1;
	UObject* Current = nullptr;
	FObjectIterator(UClass* InClass, EObjectFlags InExclusionFlags, bool bInIncludeDerived);
};

template <class T>
class TObjectIterator : public FObjectIterator
{
public:
	explicit TObjectIterator(EObjectFlags AdditionalExclusionFlags = RF_ClassDefaultObject, bool bIncludeDerivedClasses = true, EInternalObjectFlags InInternalExclusionFlags = EInternalObjectFlags::None)
		: FObjectIterator(T::StaticClass(), AdditionalExclusionFlags, bIncludeDerivedClasses) {}
	T* operator*() const { return (T*)Current; }
	T* operator->() const { return (T*)Current; }
	TObjectIterator& operator++() { Advance(); return *this; }
};

template <class T>
struct TObjectRange
{
	explicit TObjectRange(EObjectFlags AdditionalExclusionFlags = RF_ClassDefaultObject, bool bIncludeDerivedClasses = true)
		: It(AdditionalExclusionFlags, bIncludeDerivedClasses) {}
	struct FIterator
	{
		TObjectIterator<T>* It;
		T* operator*() const { return **It; }
		FIterator& operator++() { ++(*It); return *this; }
		bool operator!=(const FIterator&) const { return (bool)(*It); }
	};
	FIterator begin() { return FIterator{ &It }; }
	FIterator end() { return FIterator{ &It }; }
	TObjectIterator<T> It;
};

typedef FObjectIterator FThreadSafeObjectIterator;
