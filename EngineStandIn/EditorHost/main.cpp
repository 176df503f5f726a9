// EditorHost: the editor without a window. Opens a project, loads the project's plugins (OrvaneAI), runs
// the game thread until SIGINT/SIGTERM, then shuts everything down in order and exits 0.
#include "CoreMinimal.h"
#include "EditorHostEngine.h"
#include "HostCommandLine.h"
#include "HostSignals.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>

int main(int Argc, char** Argv)
{
	FHostOptions Options;
	FString Error;
	if (!ParseHostCommandLine(Argc, Argv, Options, Error))
	{
		std::fprintf(stderr, "EditorHost: %s\n%s\n", TCHAR_TO_UTF8(*Error), HostUsage());
		return 2;
	}
	// The editor's allocator keeps freed memory for the next request; the C library's would hand every block of
	// a megabyte or more back to the system and take it again, page by page, on each large tool answer.
	mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
	mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
	// As the editor does: room for many open files and sockets (the local servers' clients) up to the hard limit.
	rlimit Files{};
	if (getrlimit(RLIMIT_NOFILE, &Files) == 0 && Files.rlim_cur < Files.rlim_max)
	{
		Files.rlim_cur = Files.rlim_max;
		setrlimit(RLIMIT_NOFILE, &Files);
	}
	// Before any thread exists: the process environment is not safe to change later.
	if (Options.Port > 0) { setenv("ORVANEAI_PORT", TCHAR_TO_UTF8(*FString::FromInt(Options.Port)), 1); }
	InstallStopSignalHandlers();

	FEditorHostEngine Engine;
	if (!Engine.Start(Options.ProjectFile))
	{
		Engine.Stop(TEXT("start-up failed"));
		return 1;
	}
	if (Options.bRealBrowser) { Engine.ServePagesToRealBrowser(); }
	Engine.Run([] { return IsStopRequested(); });
	// The signal handler asked for the exit without a log line; it is written here.
	if (IsStopRequested()) { RequestEngineExit(TEXT("stop signal")); }
	Engine.Stop(IsStopRequested() ? TEXT("stop signal") : TEXT("exit requested"));
	return 0;
}
