// Storage shared by TSet and TMap: elements in a dense array in insertion order, with holes left by
// removals (compacted when they pile up), and an open-addressing index of element positions.
// Iteration therefore follows insertion order across removals; a re-added key goes to the end.
#pragma once

#include <optional>
#include "Containers/Array.h"

namespace UE::Core::Private
{
	template <typename ElementType, typename KeyType, typename KeyOf>
	class TOrderedHashTable
	{
	public:
		int32 Num() const { return NumElements; }

		// Index of the slot holding Key, or INDEX_NONE.
		int32 FindIndex(const KeyType& Key) const
		{
			if (NumElements == 0) { return INDEX_NONE; }
			const uint32 Mask = (uint32)Buckets.Num() - 1;
			for (uint32 Pos = HomeBucket(GetTypeHash(Key));; Pos = (Pos + 1) & Mask)
			{
				const int32 Slot = Buckets[(int32)Pos];
				if (Slot == EmptyBucket) { return INDEX_NONE; }
				if (Slot >= 0 && KeyOf()(*Slots[Slot]) == Key) { return Slot; }
			}
		}

		// Replaces an element with an equal key in place, else appends. Returns the slot.
		template <typename ArgType>
		int32 AddOrReplace(ArgType&& Element, bool* bOutAlreadyPresent = nullptr)
		{
			const int32 Existing = FindIndex(KeyOf()(Element));
			if (bOutAlreadyPresent) { *bOutAlreadyPresent = Existing != INDEX_NONE; }
			if (Existing != INDEX_NONE)
			{
				Slots[Existing].emplace(Forward<ArgType>(Element));
				return Existing;
			}
			return Append(Forward<ArgType>(Element));
		}

		bool RemoveIndex(int32 Slot)
		{
			if (!Slots.IsValidIndex(Slot) || !Slots[Slot].has_value()) { return false; }
			const uint32 Mask = (uint32)Buckets.Num() - 1;
			for (uint32 Pos = HomeBucket(GetTypeHash(KeyOf()(*Slots[Slot])));; Pos = (Pos + 1) & Mask)
			{
				if (Buckets[(int32)Pos] == Slot) { Buckets[(int32)Pos] = DeletedBucket; break; }
			}
			Slots[Slot].reset();
			--NumElements;
			++NumTombstones;
			if (NumElements == 0) { Reset(); }
			return true;
		}

		void Reset() { Slots.Empty(); Buckets.Empty(); NumElements = 0; NumTombstones = 0; }
		void Reserve(int32 Count) { Slots.Reserve(Count); if (Count * 2 > Buckets.Num()) { Rehash(Count); } }

		int32 SlotCount() const { return Slots.Num(); }
		bool IsLive(int32 Slot) const { return Slots[Slot].has_value(); }
		ElementType& At(int32 Slot) { return *Slots[Slot]; }
		const ElementType& At(int32 Slot) const { return *Slots[Slot]; }
		int32 NextLive(int32 Slot) const
		{
			while (Slot < Slots.Num() && !Slots[Slot].has_value()) { ++Slot; }
			return Slot;
		}

		// Reorders the live elements by Less; holes are dropped.
		template <typename LessType>
		void SortElements(const LessType& Less)
		{
			TArray<int32> Order;
			Order.Reserve(NumElements);
			for (int32 Slot = 0; Slot < Slots.Num(); ++Slot) { if (Slots[Slot].has_value()) { Order.Add(Slot); } }
			std::stable_sort(Order.begin(), Order.end(), [this, &Less](int32 A, int32 B) { return Less(*Slots[A], *Slots[B]); });
			TArray<std::optional<ElementType>> Sorted;
			Sorted.Reserve(Order.Num());
			for (int32 Slot : Order) { Sorted.Add(MoveTemp(Slots[Slot])); }
			Slots = MoveTemp(Sorted);
			NumTombstones = 0;
			Rehash(NumElements);
		}

	private:
		static constexpr int32 EmptyBucket = -1;
		static constexpr int32 DeletedBucket = -2;

		TArray<std::optional<ElementType>> Slots;
		TArray<int32> Buckets;
		// 64 less the number of bits of a bucket index.
		uint32 BucketShift = 64;
		int32 NumElements = 0;
		int32 NumTombstones = 0;

		template <typename ArgType>
		int32 Append(ArgType&& Element)
		{
			if (NumTombstones > 16 && NumTombstones > NumElements) { Compact(); }
			if ((Slots.Num() + 1) * 2 > Buckets.Num()) { Rehash(Slots.Num() + 1); }
			const int32 Slot = Slots.Num();
			Slots.Emplace(std::in_place, Forward<ArgType>(Element));
			++NumElements;
			InsertBucket(Slot);
			return Slot;
		}
		void InsertBucket(int32 Slot)
		{
			const uint32 Mask = (uint32)Buckets.Num() - 1;
			for (uint32 Pos = HomeBucket(GetTypeHash(KeyOf()(*Slots[Slot])));; Pos = (Pos + 1) & Mask)
			{
				if (Buckets[(int32)Pos] < 0) { Buckets[(int32)Pos] = Slot; return; }
			}
		}
		void Compact()
		{
			Slots.RemoveAll([](const std::optional<ElementType>& Slot) { return !Slot.has_value(); });
			NumTombstones = 0;
			Rehash(Slots.Num());
		}
		/**
		 * The first bucket a hash probes: its product with the golden ratio, top bits. Type hashes of keys made in
		 * sequence (numbered names, counters, neighbouring pointers) are often consecutive, and consecutive buckets would
		 * run together into long probe chains; the product spreads them over the table.
		 */
		uint32 HomeBucket(uint32 Hash) const
		{
			return (uint32)((uint64(Hash) * 0x9E3779B97F4A7C15ull) >> BucketShift);
		}
		void Rehash(int32 MinElements)
		{
			int32 Size = 8;
			uint32 Bits = 3;
			while (Size < MinElements * 2) { Size *= 2; ++Bits; }
			BucketShift = 64 - Bits;
			Buckets.Init(EmptyBucket, Size);
			for (int32 Slot = 0; Slot < Slots.Num(); ++Slot)
			{
				if (Slots[Slot].has_value()) { InsertBucket(Slot); }
			}
		}
	};

	// Forward iterator over the live slots of a table.
	template <typename TableType, typename ValueType>
	class TOrderedHashIterator
	{
	public:
		TOrderedHashIterator(TableType& InTable, int32 InSlot) : Table(&InTable), Slot(InTable.NextLive(InSlot)) {}
		ValueType& operator*() const { return Table->At(Slot); }
		ValueType* operator->() const { return &Table->At(Slot); }
		TOrderedHashIterator& operator++() { Slot = Table->NextLive(Slot + 1); return *this; }
		bool operator!=(const TOrderedHashIterator& Other) const { return Slot != Other.Slot; }
		bool operator==(const TOrderedHashIterator& Other) const { return Slot == Other.Slot; }
		explicit operator bool() const { return Slot < Table->SlotCount(); }
		void RemoveCurrent() { Table->RemoveIndex(Slot); }
		int32 GetSlot() const { return Slot; }
	private:
		TableType* Table;
		int32 Slot;
	};
}
