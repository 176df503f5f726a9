#include "UnrealEdMisc.h"

FUnrealEdMisc& FUnrealEdMisc::Get()
{
	static FUnrealEdMisc Instance;
	return Instance;
}

void FUnrealEdMisc::RestartEditor(bool bWarn, TOptional<FString> ProjectPath)
{
	check(IsInGameThread());
	++RestartRequests;
	bLastWarned = bWarn;
	LastProject = MoveTemp(ProjectPath);
}
