// The standard log devices: the project's log file "Saved/Logs/<Project>.log" and standard output.
#pragma once

#include "CoreMinimal.h"

class FOutputDeviceFile;

struct CORE_API FGenericPlatformOutputDevices
{
	/** Adds the log file (pointed at GetAbsoluteLogFilename) and, with bIncludeStdOut, standard output to GLog. */
	static void SetupOutputDevices(bool bIncludeStdOut = true);
	/** The project's log file: FPaths::ProjectLogDir() / "<Project>.log". */
	static FString GetAbsoluteLogFilename();
	/** The log file device (one per process). */
	static FOutputDevice* GetLog();
};
