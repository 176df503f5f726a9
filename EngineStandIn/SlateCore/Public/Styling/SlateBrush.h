// FSlateBrush: what to draw for an image or box. Headless: the resource is only a name (a file path for image
// brushes); StandInStyleName keeps the style name the brush was looked up by, which is what paint records show.
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"
#include "Styling/SlateColor.h"
#include "Layout/Margin.h"

namespace ESlateBrushDrawType { enum Type : uint8 { NoDrawType, Box, Border, Image, RoundedBox }; }
namespace ESlateBrushTileType { enum Type : uint8 { NoTile, Horizontal, Vertical, Both }; }
namespace ESlateBrushImageType { enum Type : uint8 { NoImage, FullColor, Linear, Vector }; }

struct FSlateBrush
{
	FSlateBrush() = default;
	virtual ~FSlateBrush() = default;

	FVector2D ImageSize = FVector2D(32.0, 32.0);
	FMargin Margin;
	FSlateColor TintColor = FSlateColor(FLinearColor::White);
	ESlateBrushDrawType::Type DrawAs = ESlateBrushDrawType::Image;
	ESlateBrushTileType::Type Tiling = ESlateBrushTileType::NoTile;
	ESlateBrushImageType::Type ImageType = ESlateBrushImageType::NoImage;
	/** Stand-in: the name the brush was registered or looked up under; empty for free-standing brushes. */
	FName StandInStyleName;

	const FName GetResourceName() const { return ResourceName; }
	void SetResourceName(FName InName) { ResourceName = InName; }
	FVector2D GetImageSize() const { return ImageSize; }
	/** The name paint records show: the style name, else the resource. */
	FName GetStandInDisplayName() const { return StandInStyleName.IsNone() ? ResourceName : StandInStyleName; }

protected:
	FName ResourceName;
};

struct FSlateNoResource : public FSlateBrush
{
	FSlateNoResource() { DrawAs = ESlateBrushDrawType::NoDrawType; }
};
