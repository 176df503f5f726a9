// One entry of a plugin descriptor's "Modules" list.
#pragma once

#include "CoreMinimal.h"

class FJsonObject;

namespace EHostType
{
	enum Type
	{
		Runtime,
		RuntimeNoCommandlet,
		RuntimeAndProgram,
		CookedOnly,
		UncookedOnly,
		Developer,
		DeveloperTool,
		Editor,
		EditorNoCommandlet,
		EditorAndProgram,
		Program,
		ServerOnly,
		ClientOnly,
		ClientOnlyNoCommandlet,
		Max,
	};

	/** Max when the text names no host type (any case). */
	PROJECTS_API EHostType::Type FromString(const TCHAR* Text);
	PROJECTS_API const TCHAR* ToString(const EHostType::Type Value);
}

namespace ELoadingPhase
{
	enum Type
	{
		EarliestPossible,
		PostConfigInit,
		PostSplashScreen,
		PreEarlyLoadingScreen,
		PreLoadingScreen,
		PreDefault,
		Default,
		PostDefault,
		PostEngineInit,
		None,
		Max,
	};

	/** Max when the text names no loading phase (any case). */
	PROJECTS_API ELoadingPhase::Type FromString(const TCHAR* Text);
	PROJECTS_API const TCHAR* ToString(const ELoadingPhase::Type Value);
}

struct PROJECTS_API FModuleDescriptor
{
	FName Name;
	EHostType::Type Type = EHostType::Runtime;
	ELoadingPhase::Type LoadingPhase = ELoadingPhase::Default;

	FModuleDescriptor(const FName InName = NAME_None, EHostType::Type InType = EHostType::Runtime, ELoadingPhase::Type InLoadingPhase = ELoadingPhase::Default)
		: Name(InName), Type(InType), LoadingPhase(InLoadingPhase) {}

	/** Reads {"Name", "Type", "LoadingPhase"}; Name and Type are required, LoadingPhase defaults to Default. */
	bool Read(const FJsonObject& Object, FText* OutFailReason = nullptr);
	/** Whether the editor loads a module of this host type. */
	bool IsLoadedInCurrentConfiguration() const;
};
