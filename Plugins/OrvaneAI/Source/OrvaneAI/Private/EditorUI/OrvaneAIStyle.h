// The plugin's Slate style set: the assistant's toolbar icon, used by its tab, toolbar buttons, menu entries and
// the Format Graph command.
#pragma once

#include "CoreMinimal.h"

class FSlateStyleSet;
class ISlateStyle;

class FOrvaneAIStyle
{
public:
	/** Creates and registers the style set once; a second call changes nothing. */
	static void Initialize();
	/** Unregisters and releases the style set when it exists. */
	static void Shutdown();
	/** "OrvaneAIStyle"; valid at any time, also before Initialize. */
	static FName GetStyleSetName();
	/** The registered set; Initialize must have run. */
	static const ISlateStyle& Get();

	/** The brush the callers name; the engine appends ".Small" where it draws the small form. */
	static const TCHAR* const ToolbarIconName;

private:
	static TSharedPtr<FSlateStyleSet> StyleInstance;
};
