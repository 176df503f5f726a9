// An axis-aligned rectangle in Slate units.
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"

// Stores a rectangle as its four edges, from which size and validity are worked out on demand; the
// double coordinates of vectors are narrowed to float.
class FSlateRect
{
public:
	float Left = -1.0f;
	float Top = -1.0f;
	float Right = -1.0f;
	float Bottom = -1.0f;

	FSlateRect() = default;
	FSlateRect(float InLeft, float InTop, float InRight, float InBottom) : Left(InLeft), Top(InTop), Right(InRight), Bottom(InBottom) {}
	FSlateRect(const FVector2D& InStart, const FVector2D& InEnd) : Left((float)InStart.X), Top((float)InStart.Y), Right((float)InEnd.X), Bottom((float)InEnd.Y) {}

	FVector2D GetSize() const { return FVector2D(Right - Left, Bottom - Top); }
	FVector2D GetTopLeft() const { return FVector2D(Left, Top); }
	// All four edges at -1 mean "not set"; otherwise a zero-size rectangle is valid, while
	// reversed edges are not.
	bool IsValid() const { return !(Left == -1 && Right == -1 && Bottom == -1 && Top == -1) && Right >= Left && Bottom >= Top; }
};
