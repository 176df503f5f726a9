// UDeveloperSettings: the base of settings objects shown on the editor's Project Settings pages.
//
// DEVS-1: the settings object is the class default object (GetDefault<T>() / GetMutableDefault<T>()); nothing
// reads or writes configuration files, so a setting holds its C++ default until code (a test) changes it.
// SaveConfig and TryUpdateDefaultConfigFile only count the writes asked for.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/Class.h"

class DEVELOPERSETTINGS_API UDeveloperSettings : public UObject
{
	DECLARE_CLASS(UDeveloperSettings, UObject, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/DeveloperSettings"), DEVELOPERSETTINGS_API)

public:
	UDeveloperSettings() = default;

	/** The settings container ("Project"). */
	virtual FName GetContainerName() const { return FName(TEXT("Project")); }
	/** The section of the settings page ("Game" unless a subclass says otherwise). */
	virtual FName GetCategoryName() const { return FName(TEXT("Game")); }
	/** The page's name: the class name. */
	virtual FName GetSectionName() const;

	/** Stand-in: counts the request; nothing is written. */
	void SaveConfig() { ++ConfigWriteCount; }
	/** Stand-in: counts the request and reports success; nothing is written. */
	bool TryUpdateDefaultConfigFile() { ++ConfigWriteCount; return true; }
	int32 GetConfigWriteCountForTest() const { return ConfigWriteCount; }

private:
	int32 ConfigWriteCount = 0;
};
