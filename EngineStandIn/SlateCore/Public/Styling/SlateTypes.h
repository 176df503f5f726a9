// Widget style records and check-box state.
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateWidgetStyle.h"
#include "Styling/SlateBrush.h"
#include "Fonts/SlateFontInfo.h"

// Defines the check-box states, and five style records that each get a type name and a shared
// default instance from one macro. Only the button and text block records add fields of their own.
enum class ECheckBoxState : uint8
{
	Unchecked,
	Checked,
	Undetermined,
};

// TypeName is only declared here, so each record needs its definition in a source file. GetDefault
// builds its instance on the first call and returns that same object afterwards.
#define STANDIN_WIDGET_STYLE(TStyle) \
	static const FName TypeName; \
	const FName GetTypeName() const override { return TypeName; } \
	static const TStyle& GetDefault() { static TStyle Default; return Default; }

struct SLATECORE_API FButtonStyle : public FSlateWidgetStyle
{
	STANDIN_WIDGET_STYLE(FButtonStyle)
	FSlateBrush Normal;
	FMargin NormalPadding;
};

struct SLATECORE_API FCheckBoxStyle : public FSlateWidgetStyle
{
	STANDIN_WIDGET_STYLE(FCheckBoxStyle)
};

struct SLATECORE_API FTextBlockStyle : public FSlateWidgetStyle
{
	STANDIN_WIDGET_STYLE(FTextBlockStyle)
	FSlateFontInfo Font;
	FSlateColor ColorAndOpacity;
};

struct SLATECORE_API FEditableTextBoxStyle : public FSlateWidgetStyle
{
	STANDIN_WIDGET_STYLE(FEditableTextBoxStyle)
};

struct SLATECORE_API FScrollBoxStyle : public FSlateWidgetStyle
{
	STANDIN_WIDGET_STYLE(FScrollBoxStyle)
};
