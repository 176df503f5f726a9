#pragma once

#include "Engine/Texture.h"

class ENGINE_API UTexture2D : public UTexture
{
	DECLARE_CLASS(UTexture2D, UTexture, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UTexture2D() = default;
};
