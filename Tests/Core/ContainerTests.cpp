#include "CoreMinimal.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
	template <typename MapType>
	std::vector<std::string> KeysOf(const MapType& Map)
	{
		std::vector<std::string> Keys;
		for (const auto& Pair : Map) { Keys.push_back(TCHAR_TO_UTF8(*Pair.Key)); }
		return Keys;
	}
}

TEST(TMapTest, InsertionOrderSurvivesRemovalAndReplace)
{
	TMap<FString, int32> Map;
	Map.Add(TEXT("c"), 1);
	Map.Add(TEXT("a"), 2);
	Map.Add(TEXT("b"), 3);
	Map.Remove(TEXT("a"));
	Map.Add(TEXT("d"), 4);
	Map.Add(TEXT("A"), 5); // re-added key goes to the end
	EXPECT_EQ(KeysOf(Map), (std::vector<std::string>{ "c", "b", "d", "A" }));

	Map.Add(TEXT("B"), 30); // existing key in another case: replaced in place, spelling too
	EXPECT_EQ(KeysOf(Map), (std::vector<std::string>{ "c", "B", "d", "A" }));
	EXPECT_EQ(Map.FindRef(TEXT("b")), 30);
	EXPECT_EQ(Map.Num(), 4);
	ASSERT_NE(Map.Find(TEXT("D")), nullptr);
	EXPECT_EQ(Map.Find(TEXT("zz")), nullptr);
	EXPECT_EQ(Map.FindOrAdd(TEXT("e")), 0);
	EXPECT_EQ(Map.Num(), 5);
}

TEST(TMapTest, ManyRemovalsKeepLookupsAndOrder)
{
	TMap<int32, int32> Map;
	for (int32 i = 0; i < 2000; ++i) { Map.Add(i, i * 2); }
	for (int32 i = 0; i < 2000; i += 2) { Map.Remove(i); }
	for (int32 i = 0; i < 100; ++i) { Map.Add(i * 2, -1); }
	int32 Previous = -1;
	int32 Count = 0;
	for (const auto& Pair : Map)
	{
		if (Pair.Value >= 0) { EXPECT_GT(Pair.Key, Previous); Previous = Pair.Key; }
		++Count;
	}
	EXPECT_EQ(Count, 1100);
	EXPECT_EQ(Map.FindRef(1999), 3998);
	EXPECT_EQ(Map.FindRef(198), -1);
	EXPECT_FALSE(Map.Contains(1000));
}

TEST(TMapTest, IteratorRemoveCurrentAndSort)
{
	TMap<FString, int32> Map = { { TEXT("x"), 3 }, { TEXT("y"), 1 }, { TEXT("z"), 2 } };
	for (auto It = Map.CreateIterator(); It; ++It)
	{
		if (It->Value == 1) { It.RemoveCurrent(); }
	}
	EXPECT_EQ(KeysOf(Map), (std::vector<std::string>{ "x", "z" }));
	Map.ValueSort([](int32 A, int32 B) { return A < B; });
	EXPECT_EQ(KeysOf(Map), (std::vector<std::string>{ "z", "x" }));
	Map.KeySort([](const FString& A, const FString& B) { return A < B; });
	EXPECT_EQ(KeysOf(Map), (std::vector<std::string>{ "x", "z" }));
}

TEST(TSetTest, OrderAndSetAlgebra)
{
	TSet<FString> Set = { TEXT("one"), TEXT("two"), TEXT("three") };
	Set.Remove(TEXT("ONE"));
	Set.Add(TEXT("four"));
	Set.Add(TEXT("One"));
	const TArray<FString> Items = Set.Array();
	ASSERT_EQ(Items.Num(), 4);
	EXPECT_EQ(Items[0], TEXT("two"));
	EXPECT_EQ(Items[3], TEXT("One"));
	bool bAlready = false;
	Set.Add(TEXT("TWO"), &bAlready);
	EXPECT_TRUE(bAlready);

	const TSet<int32> A = { 1, 2, 3 };
	const TSet<int32> B = { 2, 3, 4 };
	EXPECT_EQ(A.Intersect(B).Num(), 2);
	EXPECT_EQ(A.Union(B).Num(), 4);
	EXPECT_TRUE(A.Difference(B).Contains(1));
	EXPECT_TRUE(A.Includes(TSet<int32>{ 1, 3 }));
}

TEST(TArrayTest, EditingOperations)
{
	TArray<FString> Names = { TEXT("a"), TEXT("b"), TEXT("c") };
	Names.Insert(TEXT("x"), 1);
	Names.RemoveAt(0);
	EXPECT_EQ(Names.Num(), 3);
	EXPECT_EQ(Names[0], TEXT("x"));
	EXPECT_EQ(Names.AddUnique(TEXT("B")), 1); // FString == ignores case
	EXPECT_EQ(Names.Remove(TEXT("C")), 1);
	Names.Add(Names[0]); // adding an element of the array itself survives reallocation
	EXPECT_EQ(Names.Last(), TEXT("x"));
	EXPECT_EQ(Names.RemoveAll([](const FString& S) { return S == TEXT("x"); }), 2);
	EXPECT_EQ(Names.Num(), 1);
	EXPECT_EQ(Names.Pop(), TEXT("b"));
	EXPECT_TRUE(Names.IsEmpty());

	TArray<int32> Numbers;
	Numbers.SetNumZeroed(3);
	Numbers.Append({ 5, 6 });
	EXPECT_EQ(Numbers, (TArray<int32>{ 0, 0, 0, 5, 6 }));
	EXPECT_EQ(Numbers.IndexOfByPredicate([](int32 V) { return V > 4; }), 3);
	Numbers.RemoveAtSwap(0);
	EXPECT_EQ(Numbers[0], 6);

	TArray<bool> Flags;
	Flags.Init(true, 4);
	Flags[2] = false;
	bool* Raw = Flags.GetData();
	EXPECT_FALSE(Raw[2]);
}

TEST(TArrayTest, SortOfPointersDereferencesAndStableSortKeepsTies)
{
	int32 Values[] = { 3, 1, 2 };
	TArray<int32*> Pointers = { &Values[0], &Values[1], &Values[2] };
	Pointers.Sort([](const int32& A, const int32& B) { return A < B; });
	EXPECT_EQ(*Pointers[0], 1);
	EXPECT_EQ(*Pointers[2], 3);

	TArray<TPair<int32, int32>> Pairs = { { 1, 0 }, { 0, 1 }, { 1, 2 }, { 0, 3 } };
	Pairs.StableSort([](const TPair<int32, int32>& A, const TPair<int32, int32>& B) { return A.Key < B.Key; });
	EXPECT_EQ(Pairs[0].Value, 1);
	EXPECT_EQ(Pairs[1].Value, 3);
	EXPECT_EQ(Pairs[2].Value, 0);
	EXPECT_EQ(Pairs[3].Value, 2);
}

TEST(TArrayDeathTest, OutOfRangeIndexChecks)
{
	TArray<int32> Empty;
	EXPECT_DEATH({ (void)Empty[0]; }, "Array index out of bounds");
}

TEST(SharedPointerTest, WeakPinAndNullChecks)
{
	TWeakPtr<int32> Weak;
	{
		TSharedPtr<int32> Shared = MakeShared<int32>(7);
		Weak = Shared;
		EXPECT_EQ(*Weak.Pin(), 7);
	}
	EXPECT_FALSE(Weak.Pin().IsValid());
	TSharedPtr<int32> Null;
	EXPECT_DEATH({ (void)*Null; }, "");
}

TEST(DelegateTest, SingleCastBindings)
{
	TDelegate<int32(int32)> Doubler;
	EXPECT_FALSE(Doubler.IsBound());
	Doubler.BindLambda([](int32 V) { return V * 2; });
	EXPECT_EQ(Doubler.Execute(4), 8);

	struct FTarget : TSharedFromThis<FTarget> { int32 Calls = 0; void Hit(int32 Payload) { Calls += Payload; } };
	TDelegate<void()> Bound;
	{
		TSharedRef<FTarget> Target = MakeShared<FTarget>();
		Bound.BindSP(Target, &FTarget::Hit, 5); // payload after the call's own parameters
		EXPECT_TRUE(Bound.ExecuteIfBound());
		EXPECT_EQ(Target->Calls, 5);
	}
	EXPECT_FALSE(Bound.IsBound()); // the object is gone: the binding is skipped
	EXPECT_FALSE(Bound.ExecuteIfBound());

	TDelegate<void()> Unbound;
	EXPECT_DEATH(Unbound.Execute(), "unbound");
}

TEST(DelegateTest, MulticastOrderAndRemovalDuringBroadcast)
{
	TMulticastDelegate<void(std::vector<int>&)> Event;
	FDelegateHandle Second;
	Event.AddLambda([&](std::vector<int>& Log) { Log.push_back(1); Event.Remove(Second); });
	Second = Event.AddLambda([](std::vector<int>& Log) { Log.push_back(2); });
	Event.AddLambda([](std::vector<int>& Log) { Log.push_back(3); });
	std::vector<int> Log;
	Event.Broadcast(Log);
	EXPECT_EQ(Log, (std::vector<int>{ 1, 3 })); // removed during the broadcast: not called
	Log.clear();
	Event.Broadcast(Log);
	EXPECT_EQ(Log, (std::vector<int>{ 1, 3 }));

	struct FListener { int32 Calls = 0; void OnEvent(std::vector<int>&) { ++Calls; } } Listener;
	Event.AddRaw(&Listener, &FListener::OnEvent);
	Event.Broadcast(Log);
	EXPECT_EQ(Listener.Calls, 1);
	EXPECT_EQ(Event.RemoveAll(&Listener), 1);
	Event.Broadcast(Log);
	EXPECT_EQ(Listener.Calls, 1);
}

TEST(TArrayTest, GetRefSurvivesReallocation)
{
	// The returned reference must point into the grown storage, not the block the add freed.
	TArray<std::vector<int>> Items;
	for (int i = 0; i < 64; ++i)
	{
		std::vector<int>& Added = (i % 2) ? Items.Add_GetRef(std::vector<int>{ i }) : Items.Emplace_GetRef(1, i);
		EXPECT_EQ(&Added, &Items.Last());
		EXPECT_EQ(Added, std::vector<int>{ i });
		std::vector<int>& Defaulted = Items.AddDefaulted_GetRef();
		EXPECT_EQ(&Defaulted, &Items.Last());
		EXPECT_TRUE(Defaulted.empty());
	}
}
