// FApp: facts about the running application.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/Guid.h"

enum class EBuildConfiguration : uint8 { Unknown, Debug, DebugGame, Development, Shipping, Test };

class CORE_API FApp
{
public:
	/** The base name of the project file ("" without a project). */
	static FString GetProjectName();
	static bool HasProjectName() { return !GetProjectName().IsEmpty(); }
	/** "<branch>-CL-<changelist>". */
	static FString GetBuildVersion();
	static FString GetBranchName();
	static FString GetName() { return TEXT("UnrealEditor"); }
	static EBuildConfiguration GetBuildConfiguration() { return EBuildConfiguration::Development; }
	static const TCHAR* GetBuildDate() { return TEXT(__DATE__); }
	/** Stable for the life of the process. */
	static FGuid GetInstanceId();
	static FGuid GetSessionId();
	static bool IsGame() { return false; }
	static bool IsInstalled() { return false; }
	static bool IsEngineInstalled() { return false; }
	/** Headless: nothing is ever drawn. */
	static bool CanEverRender() { return false; }
	static bool IsUnattended();
	static bool ShouldUseThreadingForPerformance() { return true; }
	static double GetCurrentTime();
	static void SetCurrentTime(double Seconds);
	static double GetDeltaTime();
	static void SetDeltaTime(double Seconds);
};
