// Test seam: an overlay on the process environment. FPlatformMisc::GetEnvironmentVariable and the
// environment of child processes (FPlatformProcess::CreateProc, ExecProcess) see the overlay first; the
// real environment is never changed. Also overrides for the login and machine ids.
#pragma once

#include "Containers/UnrealString.h"
#include "Misc/Guid.h"

namespace UE::StandIn
{
	/** The variable reads as Value (an empty Value reads as "", like an unset one). */
	CORE_API void SetEnvironmentOverlay(const FString& Name, const FString& Value);
	/** The variable reads as unset, whatever the real environment holds. */
	CORE_API void UnsetEnvironmentOverlay(const FString& Name);
	/** Drops every overlay entry: the real environment shows through again. */
	CORE_API void ClearEnvironmentOverlay();

	/** GetLoginId returns Id (an empty Id removes the override). */
	CORE_API void SetLoginIdOverride(const FString& Id);
	/** GetMachineId returns Id (an invalid Id removes the override). */
	CORE_API void SetMachineIdOverride(const FGuid& Id);

	/** Clears the overlay and the overrides at the end of a scope. */
	class FScopedEnvironmentOverlay
	{
	public:
		FScopedEnvironmentOverlay() = default;
		~FScopedEnvironmentOverlay() { ClearEnvironmentOverlay(); SetLoginIdOverride(FString()); SetMachineIdOverride(FGuid()); }
		FScopedEnvironmentOverlay(const FScopedEnvironmentOverlay&) = delete;
		FScopedEnvironmentOverlay& operator=(const FScopedEnvironmentOverlay&) = delete;
		void Set(const FString& Name, const FString& Value) { SetEnvironmentOverlay(Name, Value); }
		void Unset(const FString& Name) { UnsetEnvironmentOverlay(Name); }
	};
}
