#include "CoreMinimal.h"
#include "HAL/PlatformApplicationMisc.h"
#include <gtest/gtest.h>
#include <thread>

TEST(ClipboardTest, PasteReturnsTheLastCopiedTextFromAnyThread)
{
	FPlatformApplicationMisc::ClipboardCopy(TEXT("Grüße\nzweite Zeile"));
	FString Pasted;
	FPlatformApplicationMisc::ClipboardPaste(Pasted);
	EXPECT_EQ(Pasted, FString(TEXT("Grüße\nzweite Zeile")));

	std::thread([] { FPlatformApplicationMisc::ClipboardCopy(TEXT("from a worker")); }).join();
	FPlatformApplicationMisc::ClipboardPaste(Pasted);
	EXPECT_EQ(Pasted, FString(TEXT("from a worker")));

	FPlatformApplicationMisc::ClipboardCopy(TEXT(""));
	Pasted = TEXT("stale");
	FPlatformApplicationMisc::ClipboardPaste(Pasted);
	EXPECT_TRUE(Pasted.IsEmpty());
}
