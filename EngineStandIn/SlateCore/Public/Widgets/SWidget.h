// SWidget: the base of every widget. Headless: widgets are objects whose attributes (visibility, enabled state,
// tool tip, and each widget's own) are evaluated when read; Tick runs when a test or the host ticks the windows;
// OnPaint records draw elements into the element list it is given.
#pragma once

#include "CoreMinimal.h"
#include "Misc/Attribute.h"
#include "Layout/Visibility.h"
#include "Layout/Geometry.h"
#include "Layout/SlateRect.h"
#include "Styling/WidgetStyle.h"
#include "Types/PaintArgs.h"
#include "Rendering/DrawElements.h"

namespace UE::StandIn { struct FSlateTestDriver; }

/** The arguments every widget declaration accepts. */
struct FSlateBaseNamedArgs
{
	TAttribute<FText> _ToolTipText;
	TAttribute<EVisibility> _Visibility = EVisibility::Visible;
	TAttribute<bool> _IsEnabled = true;
	FName _Tag;
};

class SLATECORE_API SWidget : public TSharedFromThis<SWidget>
{
public:
	virtual ~SWidget();

	/** Applies the common arguments; the declaration calls it before the widget's own Construct. */
	void SWidgetConstruct(const FSlateBaseNamedArgs& Args);

	FName GetType() const { return TypeOfWidget; }
	FString GetTypeAsString() const { return TypeOfWidget.ToString(); }
	FName GetTag() const { return Tag; }

	EVisibility GetVisibility() const { return Visibility.Get(EVisibility::Visible); }
	void SetVisibility(TAttribute<EVisibility> InVisibility) { Visibility = InVisibility; }
	bool IsEnabled() const { return EnabledState.Get(true); }
	virtual void SetEnabled(const TAttribute<bool>& InEnabledState) { EnabledState = InEnabledState; }
	void SetToolTipText(const TAttribute<FText>& InToolTipText) { ToolTipText = InToolTipText; }
	/** Stand-in: the tool tip text now. */
	FText GetToolTipText() const { return ToolTipText.Get(FText::GetEmpty()); }

	virtual void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) {}

	/** Paints this widget (and its children) and returns the highest layer used. */
	int32 Paint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const;

	/** Stand-in: the widgets in this widget's slots, in slot order. */
	virtual TArray<TSharedRef<SWidget>> GetStandInChildren() const { return {}; }

	/** Stand-in: set by the declaration macros. */
	void StandInSetType(FName InType) { TypeOfWidget = InType; }

protected:
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const;

	TAttribute<EVisibility> Visibility;
	TAttribute<bool> EnabledState;
	TAttribute<FText> ToolTipText;
	FName Tag;
	FName TypeOfWidget;

	friend struct UE::StandIn::FSlateTestDriver;
};

/** The empty widget of unset slots. */
class SLATECORE_API SNullWidget
{
public:
	static TSharedRef<SWidget> NullWidget;
};
