#include "CoreMinimal.h"
#include "StandIn/GameThread.h"
#include "StandIn/LogCapture.h"
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

DEFINE_LOG_CATEGORY_STATIC(LogDeliveryTest, Log, All);

using namespace UE::StandIn;

namespace
{
	/** A device that may only be used on the game thread; records where each line arrived. */
	class FGameThreadOnlyDevice : public FOutputDevice
	{
	public:
		struct FLine { FString Text; bool bOnGameThread; };

		void Serialize(const TCHAR* Text, ELogVerbosity::Type, const FName& Category) override
		{
			if (Category == FName(TEXT("LogDeliveryTest"))) { Lines.Add(FLine{ FString(Text), IsInGameThread() }); }
		}
		TArray<FLine> Lines;
	};
}

TEST(LogCaptureTest, RecordsCategoryVerbosityAndTextAndHonoursTheCategoryVerbosity)
{
	FLogCapture Capture;
	UE_LOG(LogDeliveryTest, Warning, TEXT("Disk %s is %d%% full"), TEXT("C"), 93);
	UE_LOG(LogDeliveryTest, Verbose, TEXT("suppressed at the default Log verbosity"));
	UE_LOG(LogDeliveryTest, Display, TEXT("shown"));
	EXPECT_TRUE(Capture.Contains(TEXT("LogDeliveryTest"), ELogVerbosity::Warning, TEXT("Disk C is 93% full")));
	EXPECT_TRUE(Capture.Contains(TEXT("LogDeliveryTest"), ELogVerbosity::Display, TEXT("shown")));
	EXPECT_FALSE(Capture.ContainsText(TEXT("suppressed")));
	EXPECT_FALSE(Capture.Contains(TEXT("LogTemp"), ELogVerbosity::Warning, TEXT("Disk C is 93% full")));

	LogDeliveryTest.SetVerbosity(ELogVerbosity::Verbose);
	UE_LOG(LogDeliveryTest, Verbose, TEXT("now visible"));
	LogDeliveryTest.SetVerbosity(ELogVerbosity::Error);
	UE_LOG(LogDeliveryTest, Warning, TEXT("above Error: hidden"));
	LogDeliveryTest.ResetToDefault();
	EXPECT_TRUE(Capture.Contains(TEXT("LogDeliveryTest"), ELogVerbosity::Verbose, TEXT("now visible")));
	EXPECT_FALSE(Capture.ContainsText(TEXT("hidden")));
	EXPECT_EQ(Capture.CountIn(TEXT("LogDeliveryTest"), ELogVerbosity::Warning), 1);
}

TEST(LogDeliveryTest, LinesFromAnotherThreadReachGameThreadOnlyDevicesAtTheNextPump)
{
	DiscardGameThreadTasks();
	FLogCapture AnyThread;
	FGameThreadOnlyDevice GameOnly;
	GLog->AddOutputDevice(&GameOnly);

	std::thread([] {
		UE_LOG(LogDeliveryTest, Log, TEXT("from worker 1"));
		UE_LOG(LogDeliveryTest, Log, TEXT("from worker 2"));
	}).join();
	EXPECT_TRUE(AnyThread.ContainsText(TEXT("from worker 2"))) << "any-thread devices get the line at once";
	EXPECT_TRUE(GameOnly.Lines.IsEmpty());

	PumpGameThread();
	ASSERT_EQ(GameOnly.Lines.Num(), 2);
	EXPECT_EQ(GameOnly.Lines[0].Text, FString(TEXT("from worker 1")));
	EXPECT_EQ(GameOnly.Lines[1].Text, FString(TEXT("from worker 2")));
	EXPECT_TRUE(GameOnly.Lines[0].bOnGameThread && GameOnly.Lines[1].bOnGameThread);

	std::thread([] { UE_LOG(LogDeliveryTest, Log, TEXT("before a game-thread line")); }).join();
	UE_LOG(LogDeliveryTest, Log, TEXT("game-thread line"));
	ASSERT_EQ(GameOnly.Lines.Num(), 4) << "a game-thread line first delivers what other threads queued";
	EXPECT_EQ(GameOnly.Lines[2].Text, FString(TEXT("before a game-thread line")));
	EXPECT_EQ(GameOnly.Lines[3].Text, FString(TEXT("game-thread line")));

	std::thread([] { UE_LOG(LogDeliveryTest, Log, TEXT("flushed")); }).join();
	GLog->Flush();
	EXPECT_EQ(GameOnly.Lines.Last().Text, FString(TEXT("flushed"))) << "Flush delivers queued lines too";
	GLog->RemoveOutputDevice(&GameOnly);
}

TEST(LogDeliveryTest, DeviceMayRemoveItselfWhileReceivingALine)
{
	struct FOneShot : FOutputDevice
	{
		int32 Count = 0;
		void Serialize(const TCHAR*, ELogVerbosity::Type, const FName&) override { ++Count; GLog->RemoveOutputDevice(this); }
		bool CanBeUsedOnAnyThread() const override { return true; }
	} OneShot;
	FLogCapture After;
	GLog->AddOutputDevice(&OneShot);
	GLog->RemoveOutputDevice(&After);
	GLog->AddOutputDevice(&After); // added after OneShot: still gets the line while OneShot leaves
	UE_LOG(LogDeliveryTest, Log, TEXT("first"));
	UE_LOG(LogDeliveryTest, Log, TEXT("second"));
	EXPECT_EQ(OneShot.Count, 1);
	EXPECT_EQ(After.CountIn(TEXT("LogDeliveryTest"), ELogVerbosity::Log), 2);
}
