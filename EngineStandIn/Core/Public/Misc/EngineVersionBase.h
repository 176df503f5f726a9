#pragma once

#include "CoreTypes.h"

/** How much of a version ToString writes. */
enum class EVersionComponent
{
	Major,      // "5"
	Minor,      // "5.8"
	Patch,      // "5.8.0"
	Changelist, // "5.8.0-0"
	Branch,     // "5.8.0-0+<branch>"
};

class CORE_API FEngineVersionBase
{
public:
	FEngineVersionBase() = default;
	FEngineVersionBase(uint16 InMajor, uint16 InMinor, uint16 InPatch = 0, uint32 InChangelist = 0)
		: Major(InMajor), Minor(InMinor), Patch(InPatch), Changelist(InChangelist) {}

	uint32 GetMajor() const { return Major; }
	uint32 GetMinor() const { return Minor; }
	uint32 GetPatch() const { return Patch; }
	uint32 GetChangelist() const { return Changelist; }
	bool IsPromotedBuild() const { return Changelist != 0; }
	bool HasChangelist() const { return Changelist != 0; }

protected:
	uint16 Major = 0;
	uint16 Minor = 0;
	uint16 Patch = 0;
	uint32 Changelist = 0;
};
