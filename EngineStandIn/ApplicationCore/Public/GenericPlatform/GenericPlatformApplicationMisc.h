// Application-level platform services. The clipboard is in memory (text only): no window system here.
#pragma once

#include "CoreMinimal.h"

struct APPLICATIONCORE_API FGenericPlatformApplicationMisc
{
	/** Replaces the clipboard's text. Any thread. */
	static void ClipboardCopy(const TCHAR* Str);
	/** The clipboard's text ("" when nothing was copied). Any thread. */
	static void ClipboardPaste(FString& Dest);
};
