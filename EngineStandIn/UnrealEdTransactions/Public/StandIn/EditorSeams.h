// Test and host seams of the editor (not engine API).
#pragma once

#include "CoreMinimal.h"

#ifndef UNREALED_API
#define UNREALED_API
#endif

class UEditorEngine;
class UObject;

namespace UE::StandIn
{
	/** Makes GEditor with a fresh transaction buffer (replacing any previous one); returns it. */
	UNREALED_API UEditorEngine* CreateEditorEngine();
	/** Sets GEditor to null (the editor object stays, as objects do). */
	UNREALED_API void DestroyEditorEngine();
	/** What runs after an undo or a redo (not a cancelled transaction) has restored its objects and called their
	 *  PostEditUndo, with those objects: the part of the editor's undo clients the stand-in has (the Blueprint
	 *  compiler registers itself here). One handler; null removes it. */
	UNREALED_API void SetUndoRedoAppliedHandler(void (*Handler)(const TArray<UObject*>& Restored));
}
