// TSet: a hashed set that iterates in insertion order (kept across removals).
#pragma once

#include "Containers/OrderedHashTable.h"

struct FSetElementId
{
	FSetElementId() = default;
	explicit FSetElementId(int32 InIndex) : Index(InIndex) {}
	bool IsValidId() const { return Index != INDEX_NONE; }
	int32 AsInteger() const { return Index; }
	bool operator==(const FSetElementId& Other) const { return Index == Other.Index; }
	int32 Index = INDEX_NONE;
};

template <typename InElementType, typename KeyFuncs, typename Allocator>
class TSet
{
	struct FIdentity { const InElementType& operator()(const InElementType& E) const { return E; } };
	using FTable = UE::Core::Private::TOrderedHashTable<InElementType, InElementType, FIdentity>;
public:
	typedef InElementType ElementType;

	TSet() = default;
	TSet(std::initializer_list<ElementType> List) { for (const ElementType& E : List) { Add(E); } }
	template <typename A>
	explicit TSet(const TArray<ElementType, A>& Array) { Append(Array); }

	int32 Num() const { return Table.Num(); }
	bool IsEmpty() const { return Table.Num() == 0; }
	void Empty(int32 Slack = 0) { Table.Reset(); if (Slack > 0) { Table.Reserve(Slack); } }
	void Reset() { Table.Reset(); }
	void Reserve(int32 Count) { Table.Reserve(Count); }

	FSetElementId Add(const ElementType& Item, bool* bIsAlreadyInSet = nullptr) { return FSetElementId(Table.AddOrReplace(Item, bIsAlreadyInSet)); }
	FSetElementId Add(ElementType&& Item, bool* bIsAlreadyInSet = nullptr) { return FSetElementId(Table.AddOrReplace(MoveTemp(Item), bIsAlreadyInSet)); }
	template <typename ArgType>
	FSetElementId Emplace(ArgType&& Arg, bool* bIsAlreadyInSet = nullptr) { return Add(ElementType(Forward<ArgType>(Arg)), bIsAlreadyInSet); }
	template <typename RangeType>
	void Append(const RangeType& Range) { for (const auto& E : Range) { Add(E); } }

	int32 Remove(const ElementType& Item) { return Table.RemoveIndex(Table.FindIndex(Item)) ? 1 : 0; }
	void Remove(FSetElementId Id) { Table.RemoveIndex(Id.Index); }

	bool Contains(const ElementType& Item) const { return Table.FindIndex(Item) != INDEX_NONE; }
	ElementType* Find(const ElementType& Item) { const int32 I = Table.FindIndex(Item); return I == INDEX_NONE ? nullptr : &Table.At(I); }
	const ElementType* Find(const ElementType& Item) const { const int32 I = Table.FindIndex(Item); return I == INDEX_NONE ? nullptr : &Table.At(I); }
	FSetElementId FindId(const ElementType& Item) const { return FSetElementId(Table.FindIndex(Item)); }
	ElementType& operator[](FSetElementId Id) { return Table.At(Id.Index); }
	const ElementType& operator[](FSetElementId Id) const { return Table.At(Id.Index); }

	TArray<ElementType> Array() const { TArray<ElementType> Result; Result.Reserve(Num()); for (const ElementType& E : *this) { Result.Add(E); } return Result; }

	TSet Union(const TSet& Other) const { TSet Result(*this); Result.Append(Other); return Result; }
	TSet Intersect(const TSet& Other) const { TSet Result; for (const ElementType& E : *this) { if (Other.Contains(E)) { Result.Add(E); } } return Result; }
	TSet Difference(const TSet& Other) const { TSet Result; for (const ElementType& E : *this) { if (!Other.Contains(E)) { Result.Add(E); } } return Result; }
	bool Includes(const TSet& Other) const { for (const ElementType& E : Other) { if (!Contains(E)) { return false; } } return true; }

	template <typename PredicateType>
	void Sort(const PredicateType& Less) { Table.SortElements(Less); }
	void Sort() { Table.SortElements([](const ElementType& A, const ElementType& B) { return A < B; }); }

	bool operator==(const TSet& Other) const { return Num() == Other.Num() && Includes(Other); }

	using TIterator = UE::Core::Private::TOrderedHashIterator<FTable, ElementType>;
	using TConstIterator = UE::Core::Private::TOrderedHashIterator<const FTable, const ElementType>;
	TIterator begin() { return TIterator(Table, 0); }
	TIterator end() { return TIterator(Table, Table.SlotCount()); }
	TConstIterator begin() const { return TConstIterator(Table, 0); }
	TConstIterator end() const { return TConstIterator(Table, Table.SlotCount()); }
	TIterator CreateIterator() { return begin(); }
	TConstIterator CreateConstIterator() const { return begin(); }

private:
	FTable Table;
};
