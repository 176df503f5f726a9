/*
 * Brings the simulated UI up and down around a test and turns journal entries into text. SetUp and
 * TearDown both clear the journal, so a test reads back just its own calls.
 */
#include "UITestSupport.h"
#include "StandIn/SlateSeams.h"
#include "StandIn/ToolMenusSeams.h"
#include "StandIn/WebBrowserSeams.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/GameThread.h"

namespace UE::StandIn::Test
{
	TArray<FString> JournalTexts(const FString& CallPrefix)
	{
		TArray<FString> Texts;
		for (const FUIJournalEntry& Entry : GetUIJournal())
		{
			// An empty prefix selects the whole journal.
			if (CallPrefix.IsEmpty() || Entry.Call.StartsWith(CallPrefix))
			{
				Texts.Add(Entry.ToString());
			}
		}
		return Texts;
	}

	void FUITest::SetUp()
	{
		InitializeObjectSystem();
		InitializeSlateApplication();
		ClearUIJournal();
	}

	void FUITest::TearDown()
	{
		ShutdownSlateApplication();
		ResetSlateState();
		ResetToolMenus();
		SetWebBrowserAvailable(true);
		DiscardGameThreadTasks();
		ClearUIJournal();
		ResetObjectsForTest();
	}
}
