// The editor's save prompt at exit, answered "save": every changed package of the project is written before the
// editor shuts down, so that nothing a tool changed without saving is lost by a stop.
#pragma once

#include "CoreMinimal.h"

/** Saves every dirty package of the project's content (never the engine's, transient or temporary packages), each
 *  with a log line; a package that cannot be written is logged as lost. Returns how many packages were saved. */
int32 SaveDirtyPackagesOnExit();
