// Test seam: the journal of UI calls. Every headless UI module records what it is asked to do here (call name and
// arguments as text, in order); tests read it. Game thread only.
#pragma once

#include "CoreMinimal.h"

namespace UE::StandIn
{
	struct FUIJournalEntry
	{
		FString Call;
		TArray<FString> Args;

		/** "Call(Arg1, Arg2)": handy in test failure messages. */
		SLATECORE_API FString ToString() const;
	};

	/** Records the call while recording is on (the default, for tests); nothing is kept while it is off. */
	SLATECORE_API void RecordUICall(const FString& Call, const TArray<FString>& Args = {});
	/** Turns recording on or off; off, the UI modules also keep no history of their own (scripts a browser ran).
	 *  The editor process keeps none: a long session must not hold every statement and argument it ever saw. */
	SLATECORE_API void SetUIRecording(bool bRecord);
	SLATECORE_API bool IsUIRecording();
	SLATECORE_API const TArray<FUIJournalEntry>& GetUIJournal();
	/** The entries of one call name, in order. */
	SLATECORE_API TArray<FUIJournalEntry> FindUICalls(const FString& Call);
	SLATECORE_API void ClearUIJournal();
}
