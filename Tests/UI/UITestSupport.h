// Fixture of the headless UI tests: object system ready, a Slate application, an empty journal; every piece of UI
// state (windows, tabs, notifications, menus, queued game-thread tasks) is dropped after each test.
#pragma once

#include "CoreMinimal.h"
#include "StandIn/SlateJournal.h"
#include <gtest/gtest.h>
#include <string>

namespace UE::StandIn::Test
{
	inline std::string Utf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }

	/** The calls of the journal, one "Call(Args)" text each, in order. */
	TArray<FString> JournalTexts(const FString& CallPrefix = FString());

	class FUITest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;
	};
}
