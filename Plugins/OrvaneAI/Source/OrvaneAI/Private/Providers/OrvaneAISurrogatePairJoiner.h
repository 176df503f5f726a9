// Streamed text arrives in pieces, and a provider may cut a character outside the basic plane between two of
// them: the high half of its surrogate pair ends one piece, the low half begins the next. Shown alone, each half
// is no character at all (the page gets "?"). The decoders pass every live piece through a joiner, which holds
// a trailing high half back until the piece that completes it. Header only.
#pragma once

#include "CoreMinimal.h"

class FSurrogatePairJoiner
{
public:
	/** The piece as it can be shown now: a held high half in front, a trailing high half held back. */
	FString Take(const FString& Piece)
	{
		FString Ready;
		Ready.Reserve(Piece.Len() + 1);
		if (HeldHighHalf != 0)
		{
			Ready.AppendChar(HeldHighHalf);
			HeldHighHalf = 0;
		}
		Ready.Append(Piece);
		if (Ready.Len() > 0 && FChar::IsHighSurrogate(Ready[Ready.Len() - 1]))
		{
			HeldHighHalf = Ready[Ready.Len() - 1];
			Ready.LeftChopInline(1);
		}
		return Ready;
	}

	/** Forgets a held half: the piece that would complete it never comes once its block has ended. */
	void Reset() { HeldHighHalf = 0; }

	/** A piece that the joiner held back whole: nothing is to be shown for it yet. */
	static bool IsHeldWhole(const FString& Piece, const FString& Ready) { return Ready.IsEmpty() && !Piece.IsEmpty(); }

private:
	TCHAR HeldHighHalf = 0;
};
