// Draw elements. Headless: MakeBox records the element (layer, offset and size inside the widget, absolute
// position, brush name, tint, effects) into the element list; nothing is rendered.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Geometry.h"
#include "Styling/SlateBrush.h"

// Defines the record kept for each draw call and the list that collects them. MakeBox takes the
// target list, a layer, a geometry and a brush; the list appends elements by value and hands them
// out read-only until it is reset. Effects are single-bit flags held in one byte.
enum class ESlateDrawEffect : uint8
{
	None = 0,
	NoBlending = 1 << 0,
	PreMultipliedAlpha = 1 << 1,
	NoGamma = 1 << 2,
	InvertAlpha = 1 << 3,
	NoPixelSnapping = 1 << 4,
	DisabledEffect = 1 << 5,
	IgnoreTextureAlpha = 1 << 6,
	// This is 128, the top bit of uint8; a further flag needs a wider underlying type.
	ReverseGamma = 1 << 7,
};

// Declared ahead because MakeBox names the list, while the list stores complete elements and so
// must be defined after them.
class FSlateWindowElementList;

class SLATECORE_API FSlateDrawElement
{
public:
	enum class EElementType : uint8 { ET_Box, ET_Text, ET_Lines };

	static void MakeBox(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FSlateBrush* InBrush,
		ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None, const FLinearColor& InTint = FLinearColor::White);

	EElementType ElementType = EElementType::ET_Box;
	uint32 Layer = 0;
	FVector2D LocalOffset;
	FVector2D LocalSize;
	FVector2D DrawPosition;
	FVector2D DrawSize;
	// Held as a name, not a pointer, so the record does not depend on the brush's lifetime.
	FName BrushName;
	FLinearColor Tint = FLinearColor::White;
	ESlateDrawEffect DrawEffects = ESlateDrawEffect::None;
};

class SLATECORE_API FSlateWindowElementList
{
public:
	FSlateWindowElementList() = default;

	void AddStandInElement(const FSlateDrawElement& Element) { Elements.Add(Element); }
	const TArray<FSlateDrawElement>& GetStandInElements() const { return Elements; }
	void ResetElementList() { Elements.Reset(); }

private:
	TArray<FSlateDrawElement> Elements;
};
