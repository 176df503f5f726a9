// UPreviewMaterial: the class of a Material Editor's working copy (a material in the transient package).
#pragma once

#include "Materials/Material.h"

class MATERIALEDITOR_API UPreviewMaterial : public UMaterial
{
	DECLARE_CLASS(UPreviewMaterial, UMaterial, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), MATERIALEDITOR_API)
public:
	UPreviewMaterial() = default;
};
