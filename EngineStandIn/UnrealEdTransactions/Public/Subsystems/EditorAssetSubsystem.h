// UEditorAssetSubsystem: loading, finding and saving assets by path.
#pragma once

#include "Subsystems/EditorSubsystem.h"
#include "AssetRegistry/AssetData.h"

class UNREALED_API UEditorAssetSubsystem : public UEditorSubsystem
{
	DECLARE_CLASS(UEditorAssetSubsystem, UEditorSubsystem, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UEditorAssetSubsystem() = default;

	/** The asset at an object path ("/Game/A.A") or package path ("/Game/A"), loading it when needed. */
	UObject* LoadAsset(const FString& AssetPath);
	/** True when the asset is in memory or its package file exists. */
	bool DoesAssetExist(const FString& AssetPath);
	FAssetData FindAssetData(const FString& AssetPath);
	/** Saves the asset's package (only when dirty unless told otherwise); false when the save fails. */
	bool SaveLoadedAsset(UObject* AssetToSave, bool bOnlyIfIsDirty = true);
	bool SaveAsset(const FString& AssetToSave, bool bOnlyIfIsDirty = true);
};
