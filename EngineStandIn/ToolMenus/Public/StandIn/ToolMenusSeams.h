// Test seams of the tool menus (not engine API).
#pragma once

#include "ToolMenus.h"

namespace UE::StandIn
{
	/** Marks the menus ready: pending start-up callbacks run, in registration order. */
	TOOLMENUS_API void SetToolMenusReady();
	/** Drops the menus object (menus, callbacks, readiness). */
	TOOLMENUS_API void ResetToolMenus();
	/** Runs the entry of the menu as a click would, with the context; false when missing or it did not run. */
	TOOLMENUS_API bool ExecuteToolMenuEntry(FName MenuName, FName EntryName, const FToolMenuContext& Context = FToolMenuContext());
	/** The entry, or null. */
	TOOLMENUS_API const FToolMenuEntry* FindToolMenuEntry(FName MenuName, FName EntryName);
}
