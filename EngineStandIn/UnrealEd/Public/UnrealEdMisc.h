// FUnrealEdMisc: editor-wide helpers. The stand-in has only the restart request, which it records instead of
// restarting the process (the host and the tests read the record).
#pragma once

#include "CoreMinimal.h"
#include "Misc/Optional.h"

class UNREALED_API FUnrealEdMisc
{
public:
	static FUnrealEdMisc& Get();

	/** Asks to restart the editor (into ProjectPath when given, else the same project); bWarn asks about unsaved work first. */
	void RestartEditor(bool bWarn, TOptional<FString> ProjectPath = {});

	/** Stand-in: how many restarts were asked for, and the arguments of the last one. */
	int32 GetRestartRequestCount() const { return RestartRequests; }
	bool GetLastRestartWarned() const { return bLastWarned; }
	const TOptional<FString>& GetLastRestartProject() const { return LastProject; }

private:
	int32 RestartRequests = 0;
	bool bLastWarned = false;
	TOptional<FString> LastProject;
};
