// The menu context of asset editor toolbars: which toolkit the menu is shown for.
// Header: the engine keeps it in UnrealEd; the stand-in keeps it with the Blueprint editor.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "Toolkits/AssetEditorToolkit.h"

class KISMET_API UAssetEditorToolkitMenuContext : public UObject
{
	DECLARE_CLASS(UAssetEditorToolkitMenuContext, UObject, CLASS_Transient, CASTCLASS_None, TEXT("/Script/UnrealEd"), KISMET_API)
public:
	UAssetEditorToolkitMenuContext() = default;

	TArray<UObject*> GetEditingObjects() const;

	TWeakPtr<FAssetEditorToolkit> Toolkit;
};
