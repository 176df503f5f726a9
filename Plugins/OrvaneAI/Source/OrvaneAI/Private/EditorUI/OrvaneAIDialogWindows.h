// The plugin's own small windows (API keys, bug report): how they are opened and how they close themselves.
#pragma once

#include "CoreMinimal.h"

class SWidget;

namespace OrvaneAIDialogWindows
{
	/** A new, non-modal, user-sized window without maximize and minimize buttons, holding Content; shown at once
	 *  as a native child of the active top-level window when there is one. */
	void Open(const FString& Title, const FVector2D& ClientSize, const TSharedRef<SWidget>& Content);
	/** Asks for the destruction of the window that holds Widget, when there is one. */
	void CloseWindowOf(const TSharedRef<SWidget>& Widget);
}
