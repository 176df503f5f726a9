// Test and host seams of the editor (not engine API).
#pragma once

#include "CoreMinimal.h"

#ifndef UNREALED_API
#define UNREALED_API
#endif

class UEditorEngine;

namespace UE::StandIn
{
	/** Makes GEditor with a fresh transaction buffer (replacing any previous one); returns it. */
	UNREALED_API UEditorEngine* CreateEditorEngine();
	/** Sets GEditor to null (the editor object stays, as objects do). */
	UNREALED_API void DestroyEditorEngine();
}
