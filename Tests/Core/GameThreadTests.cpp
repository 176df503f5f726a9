#include "CoreMinimal.h"
#include "Async/Async.h"
#include "Containers/Ticker.h"
#include "StandIn/GameThread.h"
#include <gtest/gtest.h>
#include <thread>

using namespace UE::StandIn;

namespace
{
	class GameThreadQueue : public ::testing::Test
	{
	protected:
		void SetUp() override { DiscardGameThreadTasks(); }
		void TearDown() override { DiscardGameThreadTasks(); }
	};
}

TEST_F(GameThreadQueue, RunsInPostingOrderOnlyWhenPumpedAndLateTasksWaitForNextPump)
{
	TArray<int32> Ran;
	for (int32 i = 1; i <= 3; ++i)
	{
		AsyncTask(ENamedThreads::GameThread, [&Ran, i] {
			Ran.Add(i);
			if (i == 2) { AsyncTask(ENamedThreads::GameThread, [&Ran] { Ran.Add(4); }); }
		});
	}
	EXPECT_TRUE(Ran.IsEmpty()) << "posting from the game thread never runs inline";
	EXPECT_EQ(NumQueuedGameThreadTasks(), 3);

	EXPECT_EQ(PumpGameThread(), 3);
	EXPECT_EQ(Ran, (TArray<int32>{ 1, 2, 3 })) << "a task posted during a pump waits for the next one";
	EXPECT_EQ(PumpGameThread(), 1);
	EXPECT_EQ(Ran, (TArray<int32>{ 1, 2, 3, 4 }));
}

TEST_F(GameThreadQueue, TasksFromAnotherThreadRunOnTheGameThreadInOrder)
{
	TArray<int32> Ran;
	bool bAllOnGameThread = true;
	std::thread Producer([&] {
		for (int32 i = 0; i < 100; ++i)
		{
			AsyncTask(ENamedThreads::GameThread, [&, i] { Ran.Add(i); bAllOnGameThread &= IsInGameThread(); });
		}
	});
	Producer.join();
	EXPECT_TRUE(Ran.IsEmpty());
	ASSERT_TRUE(PumpUntil([&] { return Ran.Num() == 100; }, 60.0));
	EXPECT_TRUE(bAllOnGameThread);
	for (int32 i = 0; i < 100; ++i) { ASSERT_EQ(Ran[i], i); }
}

TEST_F(GameThreadQueue, WorkerTaskPostsItsResultBackToTheGameThread)
{
	bool bWorkerWasGameThread = true;
	int32 Result = 0;
	AsyncTask(ENamedThreads::AnyThread, [&] {
		bWorkerWasGameThread = IsInGameThread();
		AsyncTask(ENamedThreads::GameThread, [&] { Result = 42; });
	});
	ASSERT_TRUE(PumpUntil([&] { return Result == 42; }, 60.0));
	EXPECT_FALSE(bWorkerWasGameThread);
}

TEST_F(GameThreadQueue, DiscardedTasksNeverRun)
{
	bool bRan = false;
	AsyncTask(ENamedThreads::GameThread, [&] { bRan = true; });
	DiscardGameThreadTasks();
	PumpGameThreadUntilIdle();
	EXPECT_FALSE(bRan);
	EXPECT_EQ(NumQueuedGameThreadTasks(), 0);
}

TEST(TickerTest, FiresAfterDelayAgainAfterEachIntervalAndStopsWhenItReturnsFalse)
{
	TArray<float> Deltas;
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([&](float Delta) {
		Deltas.Add(Delta);
		return Deltas.Num() < 2;
	}), 0.5f);

	PumpGameThread(0.2f);
	PumpGameThread(0.2f);
	EXPECT_TRUE(Deltas.IsEmpty()) << "0.4 s of a 0.5 s delay";
	PumpGameThread(0.2f);
	ASSERT_EQ(Deltas.Num(), 1);
	EXPECT_FLOAT_EQ(Deltas[0], 0.2f) << "the delegate gets the frame's delta";
	PumpGameThread(0.3f);
	EXPECT_EQ(Deltas.Num(), 1) << "next call only once the interval has passed again";
	PumpGameThread(0.3f);
	EXPECT_EQ(Deltas.Num(), 2);
	PumpGameThread(1.0f);
	PumpGameThread(1.0f);
	EXPECT_EQ(Deltas.Num(), 2) << "returned false: removed";
}

TEST(TickerTest, RemovedTickerIsNotCalledEvenWhenRemovedByAnotherTickerInTheSameFrame)
{
	int32 FirstCalls = 0;
	int32 SecondCalls = 0;
	FTSTicker::FDelegateHandle Second;
	const FTSTicker::FDelegateHandle First = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([&](float) {
		++FirstCalls;
		FTSTicker::RemoveTicker(Second);
		return true;
	}));
	Second = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([&](float) { ++SecondCalls; return true; }));

	PumpGameThread(0.016f);
	EXPECT_EQ(FirstCalls, 1);
	EXPECT_EQ(SecondCalls, 0);
	FTSTicker::RemoveTicker(First);
	PumpGameThread(0.016f);
	EXPECT_EQ(FirstCalls, 1);
}
