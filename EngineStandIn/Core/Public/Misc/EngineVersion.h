// FEngineVersion: the stand-in reports 5.8.0, changelist 0, branch "++UE5+Release-5.8".
#pragma once

#include "Misc/EngineVersionBase.h"
#include "Containers/UnrealString.h"

class CORE_API FEngineVersion : public FEngineVersionBase
{
public:
	FEngineVersion() = default;
	FEngineVersion(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch)
		: FEngineVersionBase(InMajor, InMinor, InPatch, InChangelist), Branch(InBranch) {}

	const FString& GetBranch() const { return Branch; }
	bool IsEmpty() const { return Major == 0 && Minor == 0 && Patch == 0; }
	bool ExactMatch(const FEngineVersion& Other) const
	{
		return Major == Other.Major && Minor == Other.Minor && Patch == Other.Patch && Changelist == Other.Changelist && Branch == Other.Branch;
	}
	/** Major, minor and patch equal. */
	bool IsCompatibleWith(const FEngineVersionBase& Other) const
	{
		return GetMajor() == Other.GetMajor() && GetMinor() == Other.GetMinor() && GetPatch() == Other.GetPatch();
	}
	/** "5.8.0-0+++UE5+Release-5.8" at Branch; shorter forms for the smaller components. */
	FString ToString(EVersionComponent LastComponent = EVersionComponent::Branch) const;
	/** Reads "Major.Minor[.Patch][-Changelist][+Branch]". */
	static bool Parse(const FString& Text, FEngineVersion& OutVersion);

	static const FEngineVersion& Current();
	static const FEngineVersion& CompatibleWith() { return Current(); }

private:
	FString Branch;
};
