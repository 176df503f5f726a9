// Names of the Blueprint editor's application modes.
#pragma once

#include "CoreMinimal.h"

struct KISMET_API FBlueprintEditorApplicationModes
{
	static const FName StandardBlueprintEditorMode;
	static const FName BlueprintDefaultsMode;
	static const FName BlueprintComponentsMode;
};
