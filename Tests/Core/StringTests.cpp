#include "CoreMinimal.h"
#include <gtest/gtest.h>

TEST(FStringTest, Smoke)
{
	FString S = FString::Printf(TEXT("%s=%d"), TEXT("a"), 5);
	EXPECT_TRUE(S == TEXT("A=5"));
}
