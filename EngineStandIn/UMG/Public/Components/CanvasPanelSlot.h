// UCanvasPanelSlot: a child of a canvas panel, placed by its layout data.
//
// FAnchorData: Offsets (left, top, right, bottom), Anchors (minimum and maximum points, 0..1 of the canvas) and
// Alignment (the pivot, 0..1 of the child). With anchors that do not stretch (minimum = maximum) the left and
// top offsets are the position and the right and bottom offsets the size; SetPosition and SetSize write those.
// Defaults: offsets (0, 0, 100, 30), anchors (0, 0, 0, 0), alignment (0, 0), no auto size, Z order 0.
// FAnchors is declared here (header: choose; the engine keeps it in Slate's layout headers).
#pragma once

#include "CoreMinimal.h"
#include "Components/PanelSlot.h"
#include "Layout/Margin.h"
#include "Math/Vector2D.h"

class UScriptStruct;

struct UMG_API FAnchors
{
	FVector2D Minimum = FVector2D(0.0, 0.0);
	FVector2D Maximum = FVector2D(0.0, 0.0);

	FAnchors() = default;
	FAnchors(float UnifiedAnchor) : Minimum(UnifiedAnchor, UnifiedAnchor), Maximum(UnifiedAnchor, UnifiedAnchor) {}
	FAnchors(float Horizontal, float Vertical) : Minimum(Horizontal, Vertical), Maximum(Horizontal, Vertical) {}
	FAnchors(float MinX, float MinY, float MaxX, float MaxY) : Minimum(MinX, MinY), Maximum(MaxX, MaxY) {}

	bool IsStretchedHorizontal() const { return Minimum.X != Maximum.X; }
	bool IsStretchedVertical() const { return Minimum.Y != Maximum.Y; }
	bool operator==(const FAnchors& Other) const { return Minimum == Other.Minimum && Maximum == Other.Maximum; }
	static UScriptStruct* StaticStruct();
};

struct UMG_API FAnchorData
{
	FMargin Offsets = FMargin(0.0f, 0.0f, 100.0f, 30.0f);
	FAnchors Anchors;
	FVector2D Alignment = FVector2D(0.0, 0.0);

	bool operator==(const FAnchorData& Other) const { return Offsets == Other.Offsets && Anchors == Other.Anchors && Alignment == Other.Alignment; }
	static UScriptStruct* StaticStruct();
};

class UMG_API UCanvasPanelSlot : public UPanelSlot
{
	DECLARE_CLASS(UCanvasPanelSlot, UPanelSlot, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UCanvasPanelSlot() = default;

	FAnchorData LayoutData;
	bool bAutoSize = false;
	int32 ZOrder = 0;

	void SetLayout(const FAnchorData& InLayoutData) { LayoutData = InLayoutData; }
	FAnchorData GetLayout() const { return LayoutData; }
	void SetPosition(FVector2D InPosition);
	FVector2D GetPosition() const { return FVector2D(LayoutData.Offsets.Left, LayoutData.Offsets.Top); }
	void SetSize(FVector2D InSize);
	FVector2D GetSize() const { return FVector2D(LayoutData.Offsets.Right, LayoutData.Offsets.Bottom); }
	void SetOffsets(FMargin InOffset) { LayoutData.Offsets = InOffset; }
	FMargin GetOffsets() const { return LayoutData.Offsets; }
	void SetAnchors(FAnchors InAnchors) { LayoutData.Anchors = InAnchors; }
	FAnchors GetAnchors() const { return LayoutData.Anchors; }
	void SetAlignment(FVector2D InAlignment) { LayoutData.Alignment = InAlignment; }
	FVector2D GetAlignment() const { return LayoutData.Alignment; }
	void SetAutoSize(bool InbAutoSize) { bAutoSize = InbAutoSize; }
	bool GetAutoSize() const { return bAutoSize; }
	void SetZOrder(int32 InZOrder) { ZOrder = InZOrder; }
	int32 GetZOrder() const { return ZOrder; }
};
