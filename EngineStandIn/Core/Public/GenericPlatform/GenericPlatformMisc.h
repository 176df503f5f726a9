// Environment, identity of the user and machine, and small platform facts.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/Guid.h"

struct CORE_API FGenericPlatformMisc
{
	/**
	 * The variable's value, read from the live environment on every call (after the test overlay of
	 * StandIn/Environment.h). Unset and empty both give "".
	 */
	static FString GetEnvironmentVariable(const TCHAR* VariableName);
	/** Sets the variable in the live environment; a null or empty value removes it. */
	static void SetEnvironmentVar(const TCHAR* VariableName, const TCHAR* Value);

	/** 32 lower-case hex digits, stable for this user on this machine (SHA-1 of the machine id and the uid). */
	static FString GetLoginId();
	/** Stable for this machine (SHA-1 of the machine id). */
	static FGuid GetMachineId();
	static void CreateGuid(FGuid& Result) { Result = FGuid::NewGuid(); }

	static int32 NumberOfCores();
	static int32 NumberOfCoresIncludingHyperthreads();
	static int32 NumberOfWorkerThreadsToSpawn();

	/** Asks the engine loop to stop (IsEngineExitRequested). The stand-in never ends the process here. */
	static void RequestExit(bool bForce, const TCHAR* CallSite = nullptr);

	static FString GetOSVersion();
	static const TCHAR* GetPlatformName() { return TEXT("Linux"); }
	static const TCHAR* GetUBTPlatform() { return TEXT("Linux"); }
	static const TCHAR* GetDefaultPathSeparator() { return TEXT("/"); }
	static const TCHAR* GetLineEnd() { return TEXT("\n"); }
	static int32 GetMaxPathLength() { return 4096; }
	static bool IsDebuggerPresent() { return false; }
	static uint32 GetLastError();
	/** Text of a system error code (the current errno when Error is 0). */
	static const TCHAR* GetSystemErrorMessage(TCHAR* OutBuffer, int32 BufferCount, int32 Error);
	/** Writes the text to the process's standard error, unformatted. */
	static void LowLevelOutputDebugString(const TCHAR* Message);
	static void LocalPrint(const TCHAR* Message) { LowLevelOutputDebugString(Message); }
};
