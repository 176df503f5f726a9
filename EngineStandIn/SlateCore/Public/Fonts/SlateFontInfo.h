// FSlateFontInfo: a typeface (face name) at a size. Headless: no font files are read.
#pragma once

#include "CoreMinimal.h"

struct FSlateFontInfo
{
	FName TypefaceFontName;
	float Size = 10.0f;

	FSlateFontInfo() = default;
	FSlateFontInfo(FName InTypefaceFontName, float InSize) : TypefaceFontName(InTypefaceFontName), Size(InSize) {}

	bool operator==(const FSlateFontInfo& Other) const { return TypefaceFontName == Other.TypefaceFontName && Size == Other.Size; }
	bool operator!=(const FSlateFontInfo& Other) const { return !(*this == Other); }
};
