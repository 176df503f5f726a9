// IMaterialEditor: an open Material Editor. It edits a working copy (a duplicate of the asset in the transient
// package, class PreviewMaterial): changes to the working copy leave the asset alone until UpdateOriginalMaterial
// applies them. UAssetEditorSubsystem::FindEditorForAsset(Asset) answers this editor for the asset (editor name
// "MaterialEditor"); the instance can be cast to IMaterialEditor. Every refresh notification is counted.
#pragma once

#include "CoreMinimal.h"
#include "Subsystems/AssetEditorSubsystem.h"

class UMaterialInterface;
class UMaterialFunction;

class MATERIALEDITOR_API IMaterialEditor : public IAssetEditorInstance
{
public:
	/** The material the editor shows: the working copy of a material, or the preview material of a function. */
	virtual UMaterialInterface* GetMaterialInterface() const = 0;
	/** The working copy of an edited material function, or null. */
	virtual UMaterialFunction* GetMaterialFunction() const = 0;

	// Refresh notifications (each counted)
	virtual void NotifyExternalMaterialChange() = 0;
	virtual void UpdateMaterialAfterGraphChange() = 0;
	virtual void ForceRefreshExpressionPreviews() = 0;
	virtual void RefreshExpressionPreviews(bool bForce = false) = 0;
	virtual void UpdatePreviewMaterial(bool bForce = false) = 0;
	virtual void MarkMaterialDirty() = 0;

	/** Copies the working copy back into the asset (the editor's Apply); false when there is nothing to apply to. */
	virtual bool UpdateOriginalMaterial() = 0;

	/** Stand-in: refresh notifications received since the editor opened. */
	virtual int32 StandInGetRefreshCount() const = 0;
};
