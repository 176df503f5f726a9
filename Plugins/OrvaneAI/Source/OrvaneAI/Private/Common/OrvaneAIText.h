// Cuts of text that reaches a reader (the model, the page, a title): never between the two halves of a
// character outside the Basic Multilingual Plane, which would leave a lone surrogate that encodes as "?".
// Header only, so every target that cuts text has it.
#pragma once

#include "CoreMinimal.h"

namespace OrvaneAIText
{
	/** How many code units of Text to keep for at most MaxUnits: one less where the cut would split a pair. */
	inline int32 CutLengthOnCodePoints(const FString& Text, int32 MaxUnits)
	{
		const int32 Keep = FMath::Clamp(MaxUnits, 0, Text.Len());
		const bool bSplitsPair = Keep > 0 && Keep < Text.Len() && FChar::IsHighSurrogate(Text[Keep - 1]) && FChar::IsLowSurrogate(Text[Keep]);
		return bSplitsPair ? Keep - 1 : Keep;
	}

	/** The first MaxUnits code units of Text at most, ending on a whole character. */
	inline FString LeftOnCodePoints(const FString& Text, int32 MaxUnits)
	{
		return Text.Left(CutLengthOnCodePoints(Text, MaxUnits));
	}
}
