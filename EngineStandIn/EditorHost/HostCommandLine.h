// The host's command line: EditorHost --project DIR [--port N]
#pragma once

#include "CoreMinimal.h"

struct FHostOptions
{
	/** Full path of the project's ".uproject" file. */
	FString ProjectFile;
	/** The tool server port asked for with --port (0: the module's own default). */
	int32 Port = 0;
	/** --browser: every browser widget's page is served to a real browser on 127.0.0.1. */
	bool bRealBrowser = false;
};

/** Fills Options from argv. False with a one-line reason in OutError when the arguments are unusable. */
bool ParseHostCommandLine(int Argc, const char* const* Argv, FHostOptions& Options, FString& OutError);

/** The usage text printed with a command-line error. */
const char* HostUsage();
