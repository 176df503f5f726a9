// FCoreStyle: the core style; fonts are face name + size records.
#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"
#include "Fonts/SlateFontInfo.h"

class SLATECORE_API FCoreStyle
{
public:
	static const ISlateStyle& Get();
	static FSlateFontInfo GetDefaultFontStyle(const FName TypefaceFontName, const float Size);
};
