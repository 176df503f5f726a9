// UTexture: the base of texture assets. Headless, a texture holds no pixels; material parameters refer to it.
// UStreamableRenderAsset (its engine base) is declared here too: nothing else in the stand-in needs it native.
#pragma once

#include "CoreMinimal.h"
#include "CoreUObject.h"

class ENGINE_API UStreamableRenderAsset : public UObject
{
	DECLARE_CLASS(UStreamableRenderAsset, UObject, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UStreamableRenderAsset() = default;
};

class ENGINE_API UTexture : public UStreamableRenderAsset
{
	DECLARE_CLASS(UTexture, UStreamableRenderAsset, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UTexture() = default;
};
