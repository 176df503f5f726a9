// Test and host seam: which project and engine folders the stand-in reports (FPaths, FApp).
#pragma once

#include "Containers/UnrealString.h"

namespace UE::StandIn
{
	/** Sets the project file (<Folder>/<Name>.uproject; made a full path). "" forgets the project. */
	CORE_API void SetProjectFile(const FString& UProjectPath);
	/** Sets the engine folder (made a full path with a trailing '/'). "" returns to the default. */
	CORE_API void SetEngineDir(const FString& EngineDir);
	/** FApp::IsUnattended() (off by default). */
	CORE_API void SetUnattended(bool bUnattended);
}
