// SBox: one child with size overrides and minimum/maximum desired sizes.
#pragma once

#include "Widgets/SCompoundWidget.h"

// Holds one child in the inherited ChildSlot and keeps size constraints beside it as separate
// attributes. Setters replace a constraint or its binding, and the getters evaluate it when asked;
// they report the stored constraints and do not compute a layout.
class SLATE_API SBox : public SCompoundWidget
{
public:
	// Padding defaults to zero here, unlike SBorder's 2, so adding a box does not by itself inset
	// its content.
	SLATE_BEGIN_ARGS(SBox) : _HAlign(HAlign_Fill), _VAlign(VAlign_Fill), _Padding(FMargin(0.0f)) {}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ATTRIBUTE(float, WidthOverride)
		SLATE_ATTRIBUTE(float, HeightOverride)
		SLATE_ATTRIBUTE(float, MinDesiredWidth)
		SLATE_ATTRIBUTE(float, MinDesiredHeight)
		SLATE_ATTRIBUTE(float, MaxDesiredWidth)
		SLATE_ATTRIBUTE(float, MaxDesiredHeight)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	void SetContent(const TSharedRef<SWidget>& InContent) { ChildSlot[InContent]; }
	void SetWidthOverride(TAttribute<float> In) { WidthOverride = In; }
	void SetHeightOverride(TAttribute<float> In) { HeightOverride = In; }
	void SetMinDesiredWidth(TAttribute<float> In) { MinDesiredWidth = In; }
	void SetMinDesiredHeight(TAttribute<float> In) { MinDesiredHeight = In; }

	/** Stand-in reads: 0 when unset. */
	float GetWidthOverride() const { return WidthOverride.Get(0.0f); }
	// A result of 0 can mean either an unset override or an explicit 0; the getter does not tell
	// them apart.
	float GetHeightOverride() const { return HeightOverride.Get(0.0f); }
	float GetMinDesiredWidth() const { return MinDesiredWidth.Get(0.0f); }
	float GetMinDesiredHeight() const { return MinDesiredHeight.Get(0.0f); }

private:
	TAttribute<float> WidthOverride, HeightOverride, MinDesiredWidth, MinDesiredHeight, MaxDesiredWidth, MaxDesiredHeight;
};
