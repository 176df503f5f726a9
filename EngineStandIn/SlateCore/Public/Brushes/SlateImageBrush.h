// An image brush: a file path (not read) with a size and tint.
#pragma once

#include "Styling/SlateBrush.h"

// Builds a brush that draws an image, filling the fields inherited from FSlateBrush from a name,
// size, tint, tiling and image type.
struct FSlateImageBrush : public FSlateBrush
{
	FSlateImageBrush(const FString& InImageName, const FVector2D& InImageSize, const FSlateColor& InTint = FSlateColor(FLinearColor::White),
		ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor)
	{
		// Assigned in the body because a constructor's initialiser list cannot name members of a
		// base class.
		ResourceName = FName(*InImageName);
		ImageSize = InImageSize;
		TintColor = InTint;
		Tiling = InTiling;
		ImageType = InImageType;
		DrawAs = ESlateBrushDrawType::Image;
	}
	// Converts the name to text and delegates, so both constructors fill the fields in one place.
	FSlateImageBrush(const FName& InImageName, const FVector2D& InImageSize, const FSlateColor& InTint = FSlateColor(FLinearColor::White),
		ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor)
		: FSlateImageBrush(InImageName.ToString(), InImageSize, InTint, InTiling, InImageType) {}
};
