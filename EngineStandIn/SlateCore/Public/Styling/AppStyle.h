// FAppStyle: the editor's application style. Headless: every name gives a placeholder brush or widget style
// whose StandInStyleName is the name asked for; each lookup of a brush is journaled ("FAppStyle::GetBrush").
#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"

class SLATECORE_API FAppStyle
{
public:
	static const ISlateStyle& Get();
	static const FName GetAppStyleSetName();
	static const FSlateBrush* GetBrush(const FName& PropertyName, const ANSICHAR* Specifier = nullptr);
	static const FSlateBrush* GetOptionalBrush(const FName& PropertyName, const ANSICHAR* Specifier = nullptr, const FSlateBrush* const DefaultBrush = nullptr);
	static FSlateColor GetSlateColor(const FName& PropertyName, const ANSICHAR* Specifier = nullptr);
	static FLinearColor GetColor(const FName& PropertyName, const ANSICHAR* Specifier = nullptr);
	static FMargin GetMargin(const FName& PropertyName, const ANSICHAR* Specifier = nullptr);
	static FSlateFontInfo GetFontStyle(const FName& PropertyName, const ANSICHAR* Specifier = nullptr);
	static const FSlateBrush* GetNoBrush();
	template <typename WidgetStyleType>
	static const WidgetStyleType& GetWidgetStyle(const FName& PropertyName, const ANSICHAR* Specifier = nullptr)
	{
		return Get().GetWidgetStyle<WidgetStyleType>(PropertyName, Specifier);
	}
};
