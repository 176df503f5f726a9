// The registry of named style sets (journaled).
#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"

class SLATECORE_API FSlateStyleRegistry
{
public:
	/** False (and a journal entry) when a set of that name is already registered. */
	static bool RegisterSlateStyle(const ISlateStyle& InSlateStyle);
	static void UnRegisterSlateStyle(const ISlateStyle& InSlateStyle);
	static void UnRegisterSlateStyle(const FName StyleSetName);
	/** The registered set, or the application style for its own name; null otherwise. */
	static const ISlateStyle* FindSlateStyle(const FName& InSlateStyleName);
	static void IterateAllStyles(TFunctionRef<bool(const ISlateStyle&)> Iter);
};
