// The engine modules the headless editor opens at start-up, in the order it opens them.
#pragma once

#include "CoreMinimal.h"

/** Engine modules in dependency order, opened before any plugin module and before the first package load, so
 *  that every class a plugin or a package names is registered by then. Modules that are not built are skipped.
 *  Covers every engine module the plugin's build rules depend on. */
const TArray<FName>& GetHostEngineModuleNames();
