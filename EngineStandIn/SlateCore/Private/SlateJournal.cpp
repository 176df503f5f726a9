/*
 * Keeps a process-wide list of UI calls in memory: RecordUICall appends on the game thread while
 * recording is on, and callers read the live list or take filtered copies.
 */
#include "StandIn/SlateJournal.h"

namespace UE::StandIn
{
	namespace
	{
		TArray<FUIJournalEntry>& Journal()
		{
			// Built on first use, so it does not depend on static initialisation order.
			static TArray<FUIJournalEntry> Entries;
			return Entries;
		}
	}

	FString FUIJournalEntry::ToString() const
	{
		return Call + TEXT("(") + FString::Join(Args, TEXT(", ")) + TEXT(")");
	}

	namespace
	{
		bool GRecording = true;
	}

	void RecordUICall(const FString& Call, const TArray<FString>& Args)
	{
		check(IsInGameThread());
		if (GRecording) { Journal().Add(FUIJournalEntry{ Call, Args }); }
	}

	void SetUIRecording(bool bRecord)
	{
		GRecording = bRecord;
		// Stopping also discards the entries, so read them first.
		if (!bRecord) { Journal().Empty(); }
	}

	bool IsUIRecording()
	{
		return GRecording;
	}

	const TArray<FUIJournalEntry>& GetUIJournal()
	{
		return Journal();
	}

	TArray<FUIJournalEntry> FindUICalls(const FString& Call)
	{
		TArray<FUIJournalEntry> Found;
		for (const FUIJournalEntry& Entry : Journal())
		{
			if (Entry.Call == Call)
			{
				Found.Add(Entry);
			}
		}
		return Found;
	}

	void ClearUIJournal()
	{
		Journal().Reset();
	}
}
