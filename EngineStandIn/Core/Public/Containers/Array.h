// TArray: a growable array with the engine's interface. Indexes are checked.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <new>
#include <cstring>
#include <cstdlib>
#include <type_traits>
#include "CoreTypes.h"
#include "Containers/ContainersFwd.h"
#include "Templates/UnrealTemplate.h"
#include "Templates/TypeHash.h"

enum class EAllowShrinking : uint8 { No, Yes };

namespace UE::StandIn
{
	// When set, TArray::Sort reverses runs of equal elements afterwards, so code that silently
	// relies on the order of ties (which the engine's unstable sort does not keep) is exposed.
	CORE_API extern bool GReverseSortTies;
}

namespace UE::Core::Private
{
	// Predicates of TArray<T*>::Sort receive dereferenced elements, as in the engine.
	template <typename PredicateType>
	struct TDereferenceWrapper
	{
		const PredicateType& Predicate;
		template <typename T>
		bool operator()(const T& A, const T& B) const
		{
			if constexpr (std::is_pointer_v<T>) { return Predicate(*A, *B); }
			else { return Predicate(A, B); }
		}
	};
	struct FLess { template <typename T> bool operator()(const T& A, const T& B) const { return A < B; } };
}

template <typename InElementType, typename InAllocator>
class TArray
{
public:
	typedef InElementType ElementType;
	typedef int32 SizeType;
	typedef InAllocator AllocatorType;

	TArray() = default;
	TArray(std::initializer_list<ElementType> List) { Append(List.begin(), (int32)List.size()); }
	TArray(const ElementType* Ptr, int32 Count) { Append(Ptr, Count); }
	TArray(const TArray& Other) { Append(Other.Data, Other.ArrayNum); }
	template <typename OtherAlloc>
	TArray(const TArray<ElementType, OtherAlloc>& Other) { Append(Other.GetData(), Other.Num()); }
	TArray(TArray&& Other) noexcept : Data(Other.Data), ArrayNum(Other.ArrayNum), ArrayMax(Other.ArrayMax)
	{
		Other.Data = nullptr; Other.ArrayNum = 0; Other.ArrayMax = 0;
	}
	~TArray() { DestructRange(0, ArrayNum); std::free(Data); }

	TArray& operator=(const TArray& Other)
	{
		if (this != &Other) { Reset(Other.ArrayNum); Append(Other.Data, Other.ArrayNum); }
		return *this;
	}
	TArray& operator=(TArray&& Other) noexcept
	{
		if (this != &Other)
		{
			DestructRange(0, ArrayNum); std::free(Data);
			Data = Other.Data; ArrayNum = Other.ArrayNum; ArrayMax = Other.ArrayMax;
			Other.Data = nullptr; Other.ArrayNum = 0; Other.ArrayMax = 0;
		}
		return *this;
	}
	TArray& operator=(std::initializer_list<ElementType> List) { Reset((int32)List.size()); Append(List.begin(), (int32)List.size()); return *this; }

	// Size
	FORCEINLINE int32 Num() const { return ArrayNum; }
	FORCEINLINE int32 Max() const { return ArrayMax; }
	FORCEINLINE bool IsEmpty() const { return ArrayNum == 0; }
	FORCEINLINE bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < ArrayNum; }
	FORCEINLINE SIZE_T GetAllocatedSize() const { return (SIZE_T)ArrayMax * sizeof(ElementType); }
	FORCEINLINE uint32 GetTypeSize() const { return sizeof(ElementType); }
	FORCEINLINE int32 GetSlack() const { return ArrayMax - ArrayNum; }
	FORCEINLINE void RangeCheck(int32 Index) const { checkf(IsValidIndex(Index), TEXT("Array index out of bounds: %d from an array of size %d"), Index, ArrayNum); }

	// Access
	FORCEINLINE ElementType* GetData() { return Data; }
	FORCEINLINE const ElementType* GetData() const { return Data; }
	FORCEINLINE ElementType& operator[](int32 Index) { RangeCheck(Index); return Data[Index]; }
	FORCEINLINE const ElementType& operator[](int32 Index) const { RangeCheck(Index); return Data[Index]; }
	ElementType& Last(int32 IndexFromEnd = 0) { return (*this)[ArrayNum - IndexFromEnd - 1]; }
	const ElementType& Last(int32 IndexFromEnd = 0) const { return (*this)[ArrayNum - IndexFromEnd - 1]; }
	ElementType& Top() { return Last(); }
	const ElementType& Top() const { return Last(); }

	// Adding
	template <typename... ArgsType>
	int32 Emplace(ArgsType&&... Args)
	{
		const int32 Index = AddUninitializedSlots(1);
		::new ((void*)(Data + Index)) ElementType(Forward<ArgsType>(Args)...);
		return Index;
	}
	template <typename... ArgsType>
	ElementType& Emplace_GetRef(ArgsType&&... Args) { const int32 Index = Emplace(Forward<ArgsType>(Args)...); return Data[Index]; }
	int32 Add(const ElementType& Item) { return Emplace(Item); }
	int32 Add(ElementType&& Item) { return Emplace(MoveTemp(Item)); }
	ElementType& Add_GetRef(const ElementType& Item) { const int32 Index = Emplace(Item); return Data[Index]; }
	ElementType& Add_GetRef(ElementType&& Item) { const int32 Index = Emplace(MoveTemp(Item)); return Data[Index]; }
	void Push(const ElementType& Item) { Add(Item); }
	void Push(ElementType&& Item) { Add(MoveTemp(Item)); }
	int32 AddUnique(const ElementType& Item) { const int32 Index = Find(Item); return Index != INDEX_NONE ? Index : Add(Item); }
	int32 AddUnique(ElementType&& Item) { const int32 Index = Find(Item); return Index != INDEX_NONE ? Index : Add(MoveTemp(Item)); }
	int32 AddDefaulted(int32 Count = 1)
	{
		const int32 Index = AddUninitializedSlots(Count);
		for (int32 i = 0; i < Count; ++i) { ::new ((void*)(Data + Index + i)) ElementType(); }
		return Index;
	}
	// The index is taken first: Data[Add...] would read Data before the add may reallocate it.
	ElementType& AddDefaulted_GetRef() { const int32 Index = AddDefaulted(1); return Data[Index]; }
	int32 AddZeroed(int32 Count = 1)
	{
		const int32 Index = AddUninitializedSlots(Count);
		if constexpr (std::is_trivially_copyable_v<ElementType>) { std::memset((void*)(Data + Index), 0, sizeof(ElementType) * Count); }
		else { for (int32 i = 0; i < Count; ++i) { ::new ((void*)(Data + Index + i)) ElementType(); } }
		return Index;
	}
	ElementType& AddZeroed_GetRef() { const int32 Index = AddZeroed(1); return Data[Index]; }
	int32 AddUninitialized(int32 Count = 1)
	{
		static_assert(std::is_trivially_copyable_v<ElementType>, "AddUninitialized needs a trivially copyable element type");
		return AddUninitializedSlots(Count);
	}

	void Append(const ElementType* Ptr, int32 Count)
	{
		check(Count >= 0);
		if (Count == 0) { return; }
		GrowFor((int64)ArrayNum + Count);
		if constexpr (std::is_trivially_copyable_v<ElementType>) { std::memcpy((void*)(Data + ArrayNum), (const void*)Ptr, sizeof(ElementType) * (SIZE_T)Count); }
		else { for (int32 i = 0; i < Count; ++i) { ::new ((void*)(Data + ArrayNum + i)) ElementType(Ptr[i]); } }
		ArrayNum += Count;
	}
	template <typename OtherAlloc>
	void Append(const TArray<ElementType, OtherAlloc>& Other)
	{
		if ((const void*)&Other == (const void*)this) { TArray Copy(Other); Append(Copy.GetData(), Copy.Num()); return; }
		Append(Other.GetData(), Other.Num());
	}
	void Append(TArray&& Other)
	{
		if (ArrayNum == 0) { *this = MoveTemp(Other); return; }
		GrowFor((int64)ArrayNum + Other.ArrayNum);
		for (int32 i = 0; i < Other.ArrayNum; ++i) { ::new ((void*)(Data + ArrayNum + i)) ElementType(MoveTemp(Other.Data[i])); }
		ArrayNum += Other.ArrayNum;
		Other.Empty();
	}
	void Append(std::initializer_list<ElementType> List) { Append(List.begin(), (int32)List.size()); }
	template <typename RangeType, typename = decltype(std::declval<const RangeType&>().begin())>
	void Append(const RangeType& Range) { for (const auto& Item : Range) { Add(Item); } }
	TArray& operator+=(const TArray& Other) { Append(Other); return *this; }
	TArray& operator+=(TArray&& Other) { Append(MoveTemp(Other)); return *this; }

	template <typename... ArgsType>
	void EmplaceAt(int32 Index, ArgsType&&... Args)
	{
		ElementType Item(Forward<ArgsType>(Args)...);
		InsertSlots(Index, 1);
		::new ((void*)(Data + Index)) ElementType(MoveTemp(Item));
	}
	int32 Insert(const ElementType& Item, int32 Index) { EmplaceAt(Index, Item); return Index; }
	int32 Insert(ElementType&& Item, int32 Index) { EmplaceAt(Index, MoveTemp(Item)); return Index; }
	int32 Insert(const TArray& Items, int32 Index)
	{
		TArray Copy(Items);
		InsertSlots(Index, Copy.Num());
		for (int32 i = 0; i < Copy.Num(); ++i) { ::new ((void*)(Data + Index + i)) ElementType(MoveTemp(Copy.Data[i])); }
		return Index;
	}
	int32 InsertDefaulted(int32 Index, int32 Count = 1)
	{
		InsertSlots(Index, Count);
		for (int32 i = 0; i < Count; ++i) { ::new ((void*)(Data + Index + i)) ElementType(); }
		return Index;
	}
	ElementType& InsertDefaulted_GetRef(int32 Index) { InsertDefaulted(Index, 1); return Data[Index]; }
	int32 InsertZeroed(int32 Index, int32 Count = 1) { return InsertDefaulted(Index, Count); }

	void Init(const ElementType& Element, int32 Count) { Reset(Count); for (int32 i = 0; i < Count; ++i) { Add(Element); } }

	// Removing
	void RemoveAt(int32 Index, int32 Count = 1, EAllowShrinking = EAllowShrinking::Yes)
	{
		if (Count == 0) { return; }
		check(Count > 0 && Index >= 0 && Index + Count <= ArrayNum);
		for (int32 i = Index; i + Count < ArrayNum; ++i) { Data[i] = MoveTemp(Data[i + Count]); }
		DestructRange(ArrayNum - Count, ArrayNum);
		ArrayNum -= Count;
	}
	void RemoveAt(int32 Index, int32 Count, bool) { RemoveAt(Index, Count); }
	void RemoveAtSwap(int32 Index, int32 Count = 1, EAllowShrinking = EAllowShrinking::Yes)
	{
		check(Count >= 0 && Index >= 0 && Index + Count <= ArrayNum);
		for (int32 i = 0; i < Count; ++i)
		{
			const int32 LastIndex = ArrayNum - 1;
			if (Index + i != LastIndex) { Data[Index + i] = MoveTemp(Data[LastIndex]); }
			DestructRange(LastIndex, LastIndex + 1);
			--ArrayNum;
		}
	}
	void RemoveAtSwap(int32 Index, int32 Count, bool) { RemoveAtSwap(Index, Count); }
	template <typename PredicateType>
	int32 RemoveAll(const PredicateType& Predicate)
	{
		int32 Write = 0;
		for (int32 Read = 0; Read < ArrayNum; ++Read)
		{
			if (!Predicate(Data[Read])) { if (Write != Read) { Data[Write] = MoveTemp(Data[Read]); } ++Write; }
		}
		const int32 Removed = ArrayNum - Write;
		DestructRange(Write, ArrayNum);
		ArrayNum = Write;
		return Removed;
	}
	template <typename PredicateType>
	int32 RemoveAllSwap(const PredicateType& Predicate) { return RemoveAll(Predicate); }
	int32 Remove(const ElementType& Item)
	{
		const ElementType Copy(Item); // Item may live inside this array
		return RemoveAll([&Copy](const ElementType& E) { return E == Copy; });
	}
	int32 RemoveSwap(const ElementType& Item) { return Remove(Item); }
	int32 RemoveSingle(const ElementType& Item)
	{
		const int32 Index = Find(Item);
		if (Index == INDEX_NONE) { return 0; }
		RemoveAt(Index);
		return 1;
	}
	int32 RemoveSingleSwap(const ElementType& Item) { return RemoveSingle(Item); }
	ElementType Pop(EAllowShrinking = EAllowShrinking::Yes)
	{
		RangeCheck(0);
		ElementType Result = MoveTemp(Data[ArrayNum - 1]);
		RemoveAt(ArrayNum - 1);
		return Result;
	}
	ElementType Pop(bool) { return Pop(); }

	void Empty(int32 Slack = 0)
	{
		DestructRange(0, ArrayNum);
		ArrayNum = 0;
		if (ArrayMax != Slack) { std::free(Data); Data = nullptr; ArrayMax = 0; Reserve(Slack); }
	}
	void Reset(int32 NewSize = 0) { DestructRange(0, ArrayNum); ArrayNum = 0; Reserve(NewSize); }
	void Reserve(int32 Number)
	{
		check(Number >= 0);
		if (Number > ArrayMax) { Reallocate(Number); }
	}
	void Shrink() { if (ArrayMax != ArrayNum) { Reallocate(ArrayNum); } }
	void SetNum(int32 NewNum, EAllowShrinking = EAllowShrinking::Yes)
	{
		check(NewNum >= 0);
		if (NewNum > ArrayNum) { AddDefaulted(NewNum - ArrayNum); }
		else if (NewNum < ArrayNum) { RemoveAt(NewNum, ArrayNum - NewNum); }
	}
	void SetNum(int32 NewNum, bool) { SetNum(NewNum); }
	void SetNumZeroed(int32 NewNum, EAllowShrinking = EAllowShrinking::Yes)
	{
		check(NewNum >= 0);
		if (NewNum > ArrayNum) { AddZeroed(NewNum - ArrayNum); }
		else if (NewNum < ArrayNum) { RemoveAt(NewNum, ArrayNum - NewNum); }
	}
	void SetNumUninitialized(int32 NewNum, EAllowShrinking = EAllowShrinking::Yes)
	{
		static_assert(std::is_trivially_copyable_v<ElementType>, "SetNumUninitialized needs a trivially copyable element type");
		check(NewNum >= 0);
		if (NewNum > ArrayNum) { AddUninitializedSlots(NewNum - ArrayNum); } else { ArrayNum = NewNum; }
	}
	void SetNumUninitialized(int32 NewNum, bool) { SetNumUninitialized(NewNum); }

	// Searching
	template <typename KeyType>
	int32 IndexOfByKey(const KeyType& Key) const
	{
		for (int32 i = 0; i < ArrayNum; ++i) { if (Data[i] == Key) { return i; } }
		return INDEX_NONE;
	}
	int32 Find(const ElementType& Item) const { return IndexOfByKey(Item); }
	bool Find(const ElementType& Item, int32& Index) const { Index = Find(Item); return Index != INDEX_NONE; }
	int32 FindLast(const ElementType& Item) const
	{
		for (int32 i = ArrayNum - 1; i >= 0; --i) { if (Data[i] == Item) { return i; } }
		return INDEX_NONE;
	}
	bool FindLast(const ElementType& Item, int32& Index) const { Index = FindLast(Item); return Index != INDEX_NONE; }
	template <typename PredicateType>
	int32 IndexOfByPredicate(const PredicateType& Pred) const
	{
		for (int32 i = 0; i < ArrayNum; ++i) { if (Pred(Data[i])) { return i; } }
		return INDEX_NONE;
	}
	template <typename PredicateType>
	int32 FindLastByPredicate(const PredicateType& Pred) const
	{
		for (int32 i = ArrayNum - 1; i >= 0; --i) { if (Pred(Data[i])) { return i; } }
		return INDEX_NONE;
	}
	template <typename KeyType>
	ElementType* FindByKey(const KeyType& Key) { const int32 I = IndexOfByKey(Key); return I == INDEX_NONE ? nullptr : Data + I; }
	template <typename KeyType>
	const ElementType* FindByKey(const KeyType& Key) const { const int32 I = IndexOfByKey(Key); return I == INDEX_NONE ? nullptr : Data + I; }
	template <typename PredicateType>
	ElementType* FindByPredicate(const PredicateType& Pred) { const int32 I = IndexOfByPredicate(Pred); return I == INDEX_NONE ? nullptr : Data + I; }
	template <typename PredicateType>
	const ElementType* FindByPredicate(const PredicateType& Pred) const { const int32 I = IndexOfByPredicate(Pred); return I == INDEX_NONE ? nullptr : Data + I; }
	template <typename KeyType>
	bool Contains(const KeyType& Key) const { return IndexOfByKey(Key) != INDEX_NONE; }
	template <typename PredicateType>
	bool ContainsByPredicate(const PredicateType& Pred) const { return IndexOfByPredicate(Pred) != INDEX_NONE; }
	template <typename PredicateType>
	TArray FilterByPredicate(const PredicateType& Pred) const
	{
		TArray Result;
		for (int32 i = 0; i < ArrayNum; ++i) { if (Pred(Data[i])) { Result.Add(Data[i]); } }
		return Result;
	}

	// Ordering
	void Sort() { Sort(UE::Core::Private::FLess()); }
	template <typename PredicateType>
	void Sort(const PredicateType& Predicate)
	{
		UE::Core::Private::TDereferenceWrapper<PredicateType> Wrapped{ Predicate };
		std::sort(Data, Data + ArrayNum, Wrapped);
		if (UE::StandIn::GReverseSortTies) { ReverseEqualRuns(Wrapped); }
	}
	void StableSort() { StableSort(UE::Core::Private::FLess()); }
	template <typename PredicateType>
	void StableSort(const PredicateType& Predicate)
	{
		UE::Core::Private::TDereferenceWrapper<PredicateType> Wrapped{ Predicate };
		std::stable_sort(Data, Data + ArrayNum, Wrapped);
	}
	void Swap(int32 A, int32 B) { RangeCheck(A); RangeCheck(B); if (A != B) { ::Swap(Data[A], Data[B]); } }
	void SwapMemory(int32 A, int32 B) { Swap(A, B); }

	bool operator==(const TArray& Other) const
	{
		if (ArrayNum != Other.ArrayNum) { return false; }
		for (int32 i = 0; i < ArrayNum; ++i) { if (!(Data[i] == Other.Data[i])) { return false; } }
		return true;
	}
	bool operator!=(const TArray& Other) const { return !(*this == Other); }

	// Iteration
	FORCEINLINE ElementType* begin() { return Data; }
	FORCEINLINE ElementType* end() { return Data + ArrayNum; }
	FORCEINLINE const ElementType* begin() const { return Data; }
	FORCEINLINE const ElementType* end() const { return Data + ArrayNum; }

	template <bool bConst>
	class TIndexedIterator
	{
		using ArrayRef = std::conditional_t<bConst, const TArray&, TArray&>;
		ArrayRef Array;
		int32 Index;
	public:
		TIndexedIterator(ArrayRef InArray, int32 Start = 0) : Array(InArray), Index(Start) {}
		TIndexedIterator& operator++() { ++Index; return *this; }
		explicit operator bool() const { return Array.IsValidIndex(Index); }
		auto& operator*() const { return Array[Index]; }
		auto* operator->() const { return &Array[Index]; }
		int32 GetIndex() const { return Index; }
		void Reset() { Index = 0; }
		void RemoveCurrent() { Array.RemoveAt(Index); --Index; }
	};
	TIndexedIterator<false> CreateIterator() { return TIndexedIterator<false>(*this); }
	TIndexedIterator<true> CreateConstIterator() const { return TIndexedIterator<true>(*this); }

private:
	ElementType* Data = nullptr;
	int32 ArrayNum = 0;
	int32 ArrayMax = 0;

	void DestructRange(int32 From, int32 To)
	{
		if constexpr (!std::is_trivially_destructible_v<ElementType>)
		{
			for (int32 i = From; i < To; ++i) { Data[i].~ElementType(); }
		}
	}
	void Reallocate(int32 NewMax)
	{
		check(NewMax >= ArrayNum);
		ElementType* NewData = NewMax > 0 ? static_cast<ElementType*>(std::malloc(sizeof(ElementType) * (SIZE_T)NewMax)) : nullptr;
		check(NewMax == 0 || NewData != nullptr);
		if constexpr (std::is_trivially_copyable_v<ElementType>)
		{
			if (NewData && Data) { std::memcpy((void*)NewData, (const void*)Data, sizeof(ElementType) * (SIZE_T)ArrayNum); }
		}
		else
		{
			for (int32 i = 0; i < ArrayNum; ++i)
			{
				::new ((void*)(NewData + i)) ElementType(MoveTemp(Data[i]));
				Data[i].~ElementType();
			}
		}
		std::free(Data);
		Data = NewData;
		ArrayMax = NewMax;
	}
	// Room for Needed elements, grown by half again so that repeated adds and appends stay linear.
	void GrowFor(int64 Needed)
	{
		check(Needed <= 0x7fffffff);
		if (Needed > ArrayMax)
		{
			const int64 Grown = (int64)ArrayMax + ArrayMax / 2 + 4;
			Reallocate((int32)std::min<int64>(std::max<int64>(Needed, Grown), 0x7fffffff));
		}
	}
	int32 AddUninitializedSlots(int32 Count)
	{
		check(Count >= 0);
		GrowFor((int64)ArrayNum + Count);
		const int32 Index = ArrayNum;
		ArrayNum += Count;
		return Index;
	}
	// Opens Count raw slots at Index, shifting the tail right.
	void InsertSlots(int32 Index, int32 Count)
	{
		check(Index >= 0 && Index <= ArrayNum && Count >= 0);
		const int32 OldNum = ArrayNum;
		AddUninitializedSlots(Count);
		for (int32 i = OldNum - 1; i >= Index; --i)
		{
			::new ((void*)(Data + i + Count)) ElementType(MoveTemp(Data[i]));
			Data[i].~ElementType();
		}
	}
	template <typename PredicateType>
	void ReverseEqualRuns(const PredicateType& Predicate)
	{
		int32 RunStart = 0;
		for (int32 i = 1; i <= ArrayNum; ++i)
		{
			if (i == ArrayNum || Predicate(Data[RunStart], Data[i]) || Predicate(Data[i], Data[RunStart]))
			{
				std::reverse(Data + RunStart, Data + i);
				RunStart = i;
			}
		}
	}
};

template <typename T, typename A>
uint32 GetTypeHash(const TArray<T, A>& Array)
{
	uint32 Hash = 0;
	for (const T& Item : Array) { Hash = HashCombine(Hash, GetTypeHash(Item)); }
	return Hash;
}

template <typename T> struct TIsTArray { enum { Value = false }; };
template <typename T, typename A> struct TIsTArray<TArray<T, A>> { enum { Value = true }; };

template <typename T, typename A>
FORCEINLINE SIZE_T GetNum(const TArray<T, A>& Array) { return Array.Num(); }

// TArray's checks format their messages with FString.
#include "Containers/UnrealString.h"
