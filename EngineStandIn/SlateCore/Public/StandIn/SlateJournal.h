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

	SLATECORE_API void RecordUICall(const FString& Call, const TArray<FString>& Args = {});
	SLATECORE_API const TArray<FUIJournalEntry>& GetUIJournal();
	/** The entries of one call name, in order. */
	SLATECORE_API TArray<FUIJournalEntry> FindUICalls(const FString& Call);
	SLATECORE_API void ClearUIJournal();
}
