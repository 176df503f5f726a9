// The kinds of surface a material is used for (catalogue enum /Script/Engine.EMaterialDomain).
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"

enum EMaterialDomain : int
{
	MD_Surface,
	MD_DeferredDecal,
	MD_LightFunction,
	MD_Volume,
	MD_PostProcess,
	MD_UI,
	MD_RuntimeVirtualTexture,
	MD_MAX,
};

template <> ENGINE_API UEnum* StaticEnum<EMaterialDomain>();
