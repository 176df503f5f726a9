// Child processes, pipes, sleeping and the user's folders.
//
// CreateProc splits Params at whitespace (double quotes group and are removed) and starts the program
// (searched on PATH when the URL holds no '/') in its own process group, stdin from /dev/null (or
// PipeReadChild), stdout into PipeWriteChild when given, stderr to the host's stderr. The child's
// environment is the host's with the test overlay of StandIn/Environment.h applied.
#pragma once

#include <memory>
#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Containers/Array.h"

namespace UE::Core::Private { struct FProcState; }

/** A started child process. Copies share the process; CloseProc releases it. */
struct CORE_API FProcHandle
{
	FProcHandle() = default;
	bool IsValid() const { return State != nullptr; }
	void Reset() { State.reset(); }
	/** The child's process id (0 when invalid). */
	uint32 GetProcessId() const;

	std::shared_ptr<UE::Core::Private::FProcState> State;
};

namespace ELaunchVerb { enum Type { Open, Edit }; }

struct CORE_API FGenericPlatformProcess
{
	/** An invalid handle when the program cannot be started. bDetached, bHidden and PriorityModifier change nothing here. */
	static FProcHandle CreateProc(const TCHAR* URL, const TCHAR* Parms, bool bLaunchDetached, bool bLaunchHidden, bool bLaunchReallyHidden,
		uint32* OutProcessID, int32 PriorityModifier, const TCHAR* OptionalWorkingDirectory, void* PipeWriteChild, void* PipeReadChild = nullptr);
	static bool IsProcRunning(FProcHandle& ProcessHandle);
	/** Blocks until the process ends. */
	static void WaitForProc(FProcHandle& ProcessHandle);
	/** Releases the handle and reaps the process (in the background when it is still running, so nothing blocks). */
	static void CloseProc(FProcHandle& ProcessHandle);
	/** KillTree: SIGKILL to the child's whole process group; otherwise SIGTERM to the child. */
	static void TerminateProc(FProcHandle& ProcessHandle, bool KillTree = false);
	/** False while the process runs; then the exit status, or minus the signal number for a killed process. */
	static bool GetProcReturnCode(FProcHandle& ProcHandle, int32* ReturnCode);
	static bool IsApplicationRunning(uint32 ProcessId);
	static uint32 GetCurrentProcessId();

	/**
	 * Runs the program to its end, capturing stdout and stderr (UTF-8). False when it cannot start.
	 * A process killed by a signal reports minus the signal number.
	 */
	static bool ExecProcess(const TCHAR* URL, const TCHAR* Params, int32* OutReturnCode, FString* OutStdOut, FString* OutStdErr,
		const TCHAR* OptionalWorkingDirectory = nullptr, bool bShouldEndWithParentProcess = false);

	/** A pipe; the end the host reads is non-blocking. With bWritePipeLocal the host writes and the child reads. */
	static bool CreatePipe(void*& ReadPipe, void*& WritePipe, bool bWritePipeLocal = false);
	static void ClosePipe(void* ReadPipe, void* WritePipe);
	/** What is available now as UTF-8 text, without blocking; an incomplete trailing sequence waits for the next read. */
	static FString ReadPipe(void* ReadPipe);
	/** What is available now as bytes; true when anything was read. */
	static bool ReadPipeToArray(void* ReadPipe, TArray<uint8>& Output);
	/** Writes the text as UTF-8, exactly (no line end added). */
	static bool WritePipe(void* WritePipe, const FString& Message, FString* OutWritten = nullptr);
	static bool WritePipe(void* WritePipe, const uint8* Data, const int32 DataLength, int32* OutDataWritten = nullptr);

	/** While the test clock is frozen, advances it by Seconds and returns at once. */
	static void Sleep(float Seconds);
	static void SleepNoStats(float Seconds) { Sleep(Seconds); }
	[[noreturn]] static void SleepInfinite();
	static void YieldThread();

	/** A pooled event (HAL/Event.h): auto-reset unless bIsManualReset. Give it back with ReturnSynchEventToPool. */
	static class FEvent* GetSynchEventFromPool(bool bIsManualReset = false);
	static void ReturnSynchEventToPool(class FEvent* Event);

	/** The running program's folder, with a trailing '/'. */
	static const TCHAR* BaseDir();
	static const TCHAR* ExecutablePath();
	static const TCHAR* ExecutableName(bool bRemoveExtension = true);
	/** HOME (with the test overlay), or the password database's entry when HOME is unset or empty; trailing '/'. */
	static const TCHAR* UserHomeDir();
	/** The user's documents folder: <home>/Documents/. */
	static const TCHAR* UserDir();
	/** <home>/.config/. */
	static const TCHAR* UserSettingsDir();
	/** TMPDIR or /tmp/. */
	static const TCHAR* UserTempDir();
	static FString GetCurrentWorkingDirectory();
	static const TCHAR* ComputerName();
	/** The login name; with bOnlyAlphaNumeric, letters and digits only. */
	static const TCHAR* UserName(bool bOnlyAlphaNumeric = true);

	static const TCHAR* GetModulePrefix() { return TEXT("lib"); }
	static const TCHAR* GetModuleExtension() { return TEXT("so"); }
	static const TCHAR* GetBinariesSubdirectory() { return TEXT("Linux"); }
	static void* GetDllHandle(const TCHAR* Filename);
	static void FreeDllHandle(void* DllHandle);
	static void* GetDllExport(void* DllHandle, const TCHAR* ProcName);

	/** Recorded only (UE::StandIn::GetRecordedLaunches); no program is started. */
	static void LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* Error);
	static bool CanLaunchURL(const TCHAR* URL) { return URL && *URL; }
	static bool LaunchFileInDefaultExternalApplication(const TCHAR* FileName, const TCHAR* Parms = nullptr, ELaunchVerb::Type Verb = ELaunchVerb::Open, bool bPromptToOpenOnDeny = true);
	static void ExploreFolder(const TCHAR* FilePath);
};
