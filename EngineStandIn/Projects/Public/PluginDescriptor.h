// The contents of a ".uplugin" file (JSON).
#pragma once

#include "CoreMinimal.h"
#include "ModuleDescriptor.h"

enum class EPluginEnabledByDefault : uint8
{
	Unspecified,
	Enabled,
	Disabled,
};

struct PROJECTS_API FPluginDescriptor
{
	int32 FileVersion = 3;
	int32 Version = 1;
	FString VersionName;
	FString FriendlyName;
	FString Description;
	FString Category;
	FString CreatedBy;
	FString CreatedByURL;
	FString DocsURL;
	FString MarketplaceURL;
	FString SupportURL;
	FString EngineVersion;
	TArray<FModuleDescriptor> Modules;
	/** From "EnabledByDefault"; a project plugin that leaves it unspecified is enabled. */
	EPluginEnabledByDefault EnabledByDefault = EPluginEnabledByDefault::Unspecified;
	bool bCanContainContent = false;
	bool bIsBetaVersion = false;
	bool bIsExperimentalVersion = false;
	bool bInstalled = false;

	/** Reads the file; false (with the reason) when it is missing or not a valid descriptor. */
	bool Load(const FString& FileName, FText* OutFailReason = nullptr);
	/** Reads descriptor text; false (with the reason) when it is not a JSON object with a file version and valid modules. */
	bool Read(const FString& Text, FText* OutFailReason = nullptr);
};
