// TMap: a hashed map that iterates in insertion order (kept across removals; a re-added key goes to the
// end). Adding an existing key replaces the pair in place. FString keys compare without case.
#pragma once

#include "Containers/Set.h"
#include "Templates/Tuple.h"

template <typename InKeyType, typename InValueType, typename SetAllocator, typename KeyFuncs>
class TMap
{
	struct FKeyOf { const InKeyType& operator()(const TPair<InKeyType, InValueType>& P) const { return P.Key; } };
	using FTable = UE::Core::Private::TOrderedHashTable<TPair<InKeyType, InValueType>, InKeyType, FKeyOf>;
public:
	typedef InKeyType KeyType;
	typedef InValueType ValueType;
	typedef TPair<KeyType, ValueType> ElementType;

	TMap() = default;
	TMap(std::initializer_list<ElementType> List) { for (const ElementType& E : List) { Add(E.Key, E.Value); } }

	int32 Num() const { return Table.Num(); }
	bool IsEmpty() const { return Table.Num() == 0; }
	void Empty(int32 Slack = 0) { Table.Reset(); if (Slack > 0) { Table.Reserve(Slack); } }
	void Reset() { Table.Reset(); }
	void Reserve(int32 Count) { Table.Reserve(Count); }

	template <typename K, typename V>
	ValueType& Emplace(K&& Key, V&& Value) { return Table.At(Table.AddOrReplace(ElementType(Forward<K>(Key), Forward<V>(Value)))).Value; }
	template <typename K>
	ValueType& Emplace(K&& Key) { return Emplace(Forward<K>(Key), ValueType()); }
	ValueType& Add(const KeyType& Key, const ValueType& Value) { return Emplace(Key, Value); }
	ValueType& Add(const KeyType& Key, ValueType&& Value) { return Emplace(Key, MoveTemp(Value)); }
	ValueType& Add(KeyType&& Key, const ValueType& Value) { return Emplace(MoveTemp(Key), Value); }
	ValueType& Add(KeyType&& Key, ValueType&& Value) { return Emplace(MoveTemp(Key), MoveTemp(Value)); }
	ValueType& Add(const KeyType& Key) { return Emplace(Key, ValueType()); }
	ValueType& Add(const ElementType& Pair) { return Emplace(Pair.Key, Pair.Value); }
	void Append(const TMap& Other) { for (const ElementType& E : Other) { Add(E.Key, E.Value); } }

	ValueType& FindOrAdd(const KeyType& Key)
	{
		const int32 Index = Table.FindIndex(Key);
		return Index != INDEX_NONE ? Table.At(Index).Value : Emplace(Key, ValueType());
	}
	template <typename V>
	ValueType& FindOrAdd(const KeyType& Key, V&& Default)
	{
		const int32 Index = Table.FindIndex(Key);
		return Index != INDEX_NONE ? Table.At(Index).Value : Emplace(Key, Forward<V>(Default));
	}

	ValueType* Find(const KeyType& Key) { const int32 I = Table.FindIndex(Key); return I == INDEX_NONE ? nullptr : &Table.At(I).Value; }
	const ValueType* Find(const KeyType& Key) const { const int32 I = Table.FindIndex(Key); return I == INDEX_NONE ? nullptr : &Table.At(I).Value; }
	ValueType FindRef(const KeyType& Key) const { const ValueType* V = Find(Key); return V ? *V : ValueType(); }
	ValueType FindRef(const KeyType& Key, const ValueType& Default) const { const ValueType* V = Find(Key); return V ? *V : Default; }
	ValueType& FindChecked(const KeyType& Key) { ValueType* V = Find(Key); check(V); return *V; }
	const ValueType& FindChecked(const KeyType& Key) const { const ValueType* V = Find(Key); check(V); return *V; }
	const KeyType* FindKey(const ValueType& Value) const { for (const ElementType& E : *this) { if (E.Value == Value) { return &E.Key; } } return nullptr; }
	bool Contains(const KeyType& Key) const { return Table.FindIndex(Key) != INDEX_NONE; }
	ValueType& operator[](const KeyType& Key) { return FindChecked(Key); }
	const ValueType& operator[](const KeyType& Key) const { return FindChecked(Key); }

	int32 Remove(const KeyType& Key) { return Table.RemoveIndex(Table.FindIndex(Key)) ? 1 : 0; }
	bool RemoveAndCopyValue(const KeyType& Key, ValueType& OutValue)
	{
		const int32 I = Table.FindIndex(Key);
		if (I == INDEX_NONE) { return false; }
		OutValue = MoveTemp(Table.At(I).Value);
		Table.RemoveIndex(I);
		return true;
	}
	ValueType FindAndRemoveChecked(const KeyType& Key) { ValueType V; verify(RemoveAndCopyValue(Key, V)); return V; }

	template <typename A> int32 GetKeys(TArray<KeyType, A>& Out) const { Out.Reset(); for (const ElementType& E : *this) { Out.Add(E.Key); } return Out.Num(); }
	int32 GetKeys(TSet<KeyType>& Out) const { Out.Reset(); for (const ElementType& E : *this) { Out.Add(E.Key); } return Out.Num(); }
	template <typename A> void GenerateKeyArray(TArray<KeyType, A>& Out) const { GetKeys(Out); }
	template <typename A> void GenerateValueArray(TArray<ValueType, A>& Out) const { Out.Reset(); for (const ElementType& E : *this) { Out.Add(E.Value); } }
	TArray<KeyType> Array() const { TArray<KeyType> Keys; GetKeys(Keys); return Keys; }

	template <typename PredicateType>
	void KeySort(const PredicateType& Less) { Table.SortElements([&Less](const ElementType& A, const ElementType& B) { return Less(A.Key, B.Key); }); }
	template <typename PredicateType>
	void ValueSort(const PredicateType& Less) { Table.SortElements([&Less](const ElementType& A, const ElementType& B) { return Less(A.Value, B.Value); }); }
	template <typename PredicateType>
	TMap FilterByPredicate(const PredicateType& Pred) const { TMap Result; for (const ElementType& E : *this) { if (Pred(E)) { Result.Add(E.Key, E.Value); } } return Result; }

	bool OrderIndependentCompareEqual(const TMap& Other) const
	{
		if (Num() != Other.Num()) { return false; }
		for (const ElementType& E : *this) { const ValueType* V = Other.Find(E.Key); if (!V || !(*V == E.Value)) { return false; } }
		return true;
	}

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

/** A map that may hold several values per key; iteration in insertion order. */
template <typename KeyType, typename ValueType>
class TMultiMap
{
public:
	void Add(const KeyType& Key, const ValueType& Value) { Pairs.Add(TPair<KeyType, ValueType>(Key, Value)); }
	void AddUnique(const KeyType& Key, const ValueType& Value) { if (!FindPair(Key, Value)) { Add(Key, Value); } }
	template <typename A>
	void MultiFind(const KeyType& Key, TArray<ValueType, A>& Out, bool bMaintainOrder = false) const
	{
		for (const auto& P : Pairs) { if (P.Key == Key) { Out.Add(P.Value); } }
	}
	const ValueType* FindPair(const KeyType& Key, const ValueType& Value) const
	{
		for (const auto& P : Pairs) { if (P.Key == Key && P.Value == Value) { return &P.Value; } }
		return nullptr;
	}
	bool Contains(const KeyType& Key) const { return Pairs.ContainsByPredicate([&Key](const auto& P) { return P.Key == Key; }); }
	int32 Remove(const KeyType& Key) { return Pairs.RemoveAll([&Key](const auto& P) { return P.Key == Key; }); }
	int32 RemoveSingle(const KeyType& Key, const ValueType& Value)
	{
		const int32 I = Pairs.IndexOfByPredicate([&](const auto& P) { return P.Key == Key && P.Value == Value; });
		if (I == INDEX_NONE) { return 0; }
		Pairs.RemoveAt(I);
		return 1;
	}
	int32 Num() const { return Pairs.Num(); }
	void Empty() { Pairs.Empty(); }
	auto begin() { return Pairs.begin(); }
	auto end() { return Pairs.end(); }
	auto begin() const { return Pairs.begin(); }
	auto end() const { return Pairs.end(); }
private:
	TArray<TPair<KeyType, ValueType>> Pairs;
};
