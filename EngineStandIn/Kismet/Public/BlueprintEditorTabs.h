// Tab ids of the Blueprint editor's layouts.
#pragma once

#include "CoreMinimal.h"

// The ids are defined out of class, so another source file's static initialiser can't rely on
// them: initialisation order between files is unspecified.
struct KISMET_API FBlueprintEditorTabs
{
	static const FName DetailsID;
	static const FName DefaultEditorID;
	static const FName GraphEditorID;
	static const FName PaletteID;
	static const FName MyBlueprintID;
	static const FName CompilerResultsID;
	static const FName FindResultsID;
	static const FName ConstructionScriptEditorID;
	static const FName SCSViewportID;
};
