// FGeometry: a widget's allotted size and where it sits (absolute position and scale). Headless: tests set it.
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"
#include "Layout/SlateRect.h"

/** A scale then a translation. */
struct FSlateLayoutTransform
{
	float Scale = 1.0f;
	FVector2D Translation;

	FSlateLayoutTransform() = default;
	explicit FSlateLayoutTransform(const FVector2D& InTranslation) : Translation(InTranslation) {}
	FSlateLayoutTransform(float InScale, const FVector2D& InTranslation) : Scale(InScale), Translation(InTranslation) {}

	FVector2D GetTranslation() const { return Translation; }
	float GetScale() const { return Scale; }
};

/** Where one draw element goes: its offset and size inside the widget (local units) and its absolute placement. */
struct FPaintGeometry
{
	FVector2D LocalOffset;
	FVector2D LocalSize;
	FVector2D DrawPosition;
	FVector2D DrawSize;
	float DrawScale = 1.0f;

	FVector2D GetLocalSize() const { return LocalSize; }
};

class FGeometry
{
public:
	FGeometry() = default;

	/** A root geometry of the given local size placed by the transform. */
	static FGeometry MakeRoot(const FVector2D& LocalSize, const FSlateLayoutTransform& Transform)
	{
		FGeometry Geometry;
		Geometry.Size = LocalSize;
		Geometry.AbsolutePosition = Transform.Translation;
		Geometry.Scale = Transform.Scale;
		return Geometry;
	}

	/** A child placed at LocalOffset inside this geometry. */
	FGeometry MakeChild(const FVector2D& ChildSize, const FSlateLayoutTransform& LayoutTransform) const
	{
		FGeometry Child;
		Child.Size = ChildSize;
		Child.Scale = Scale * LayoutTransform.Scale;
		Child.AbsolutePosition = AbsolutePosition + LayoutTransform.Translation * Scale;
		return Child;
	}

	const FVector2D& GetLocalSize() const { return Size; }
	FVector2D GetAbsolutePosition() const { return AbsolutePosition; }
	FVector2D GetAbsoluteSize() const { return Size * Scale; }
	FVector2D LocalToAbsolute(const FVector2D& LocalPoint) const { return AbsolutePosition + LocalPoint * Scale; }
	FVector2D AbsoluteToLocal(const FVector2D& AbsolutePoint) const { return (AbsolutePoint - AbsolutePosition) / Scale; }
	FSlateRect GetLayoutBoundingRect() const { return FSlateRect(AbsolutePosition, AbsolutePosition + GetAbsoluteSize()); }

	FPaintGeometry ToPaintGeometry() const { return ToPaintGeometry(FVector2D(0.0, 0.0), Size, 1.0f); }
	FPaintGeometry ToPaintGeometry(const FVector2D& LocalOffset, const FVector2D& LocalSize, float LocalScale = 1.0f) const
	{
		FPaintGeometry Paint;
		Paint.LocalOffset = LocalOffset;
		Paint.LocalSize = LocalSize;
		Paint.DrawScale = Scale * LocalScale;
		Paint.DrawPosition = LocalToAbsolute(LocalOffset);
		Paint.DrawSize = LocalSize * Paint.DrawScale;
		return Paint;
	}
	FPaintGeometry ToPaintGeometry(const FVector2D& LocalSize, const FSlateLayoutTransform& LayoutTransform) const
	{
		return ToPaintGeometry(LayoutTransform.Translation, LocalSize, LayoutTransform.Scale);
	}

	FVector2D Size;
	FVector2D AbsolutePosition;
	float Scale = 1.0f;
};
