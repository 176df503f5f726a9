// Reflection of the widget model: binds the catalogue's /Script/UMG and /Script/SlateCore members to the C++
// members (what the engine's generated code would register).
#include "Animation/WidgetAnimation.h"
#include "Blueprint/UserWidget.h"
#include "Blueprint/WidgetBlueprintGeneratedClass.h"
#include "Blueprint/WidgetTree.h"
#include "Components/Border.h"
#include "Components/Button.h"
#include "Components/CanvasPanel.h"
#include "Components/GridPanel.h"
#include "Components/HorizontalBox.h"
#include "Components/NamedSlot.h"
#include "Components/Overlay.h"
#include "Components/ScrollBox.h"
#include "Components/SizeBox.h"
#include "Components/TextBlock.h"
#include "Components/VerticalBox.h"
#include "Modules/ModuleManager.h"
#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, UMG)

using UE::CoreUObject::Private::FNativeClassDescription;
using UE::CoreUObject::Private::FNativeStructRegistration;

// A struct that declares its own StaticStruct() registers through it.
#define IMPLEMENT_UMG_STRUCT(TStruct, PathText) \
	static FNativeStructRegistration GStructRegistration_##TStruct(TEXT(PathText), []() -> ICppStructOps* { return new TCppStructOps<TStruct>(); }, &Describe##TStruct); \
	UScriptStruct* TStruct::StaticStruct() { return GStructRegistration_##TStruct.GetStruct(); }

namespace
{
	// The name DescribeFSlateChildSize is fixed: IMPLEMENT_UMG_STRUCT pastes the struct's name
	// after Describe and takes that function's address, so a renamed struct needs its describer
	// renamed too.
	void DescribeFSlateChildSize(FNativeClassDescription& D)
	{
		D.Member(TEXT("Value"), &FSlateChildSize::Value).Member(TEXT("SizeRule"), &FSlateChildSize::SizeRule);
	}

	void DescribeFAnchors(FNativeClassDescription& D)
	{
		D.Member(TEXT("Minimum"), &FAnchors::Minimum).Member(TEXT("Maximum"), &FAnchors::Maximum);
	}

	// Offsets and Anchors are structs themselves, FMargin and FAnchors, each registered separately
	// below; here they are bound as whole members, not flattened into edges and points.
	void DescribeFAnchorData(FNativeClassDescription& D)
	{
		D.Member(TEXT("Offsets"), &FAnchorData::Offsets).Member(TEXT("Anchors"), &FAnchorData::Anchors).Member(TEXT("Alignment"), &FAnchorData::Alignment);
	}

	// UUserWidget::NamedSlotBindings is an array of this struct, so both halves of a binding have
	// to be described: the slot's name and the widget put there.
	void DescribeFNamedSlotBinding(FNativeClassDescription& D)
	{
		D.Member(TEXT("Name"), &FNamedSlotBinding::Name).Member(TEXT("Content"), &FNamedSlotBinding::Content);
	}

	void DescribeFWidgetAnimationBinding(FNativeClassDescription& D)
	{
		// Each call returns something that takes the next Member, so the fields form one chain.
		// bIsRootWidget has to stay a plain bool, because C++ cannot form a member pointer to a
		// bit-field.
		D.Member(TEXT("WidgetName"), &FWidgetAnimationBinding::WidgetName)
		 .Member(TEXT("SlotWidgetName"), &FWidgetAnimationBinding::SlotWidgetName)
		 .Member(TEXT("AnimationGuid"), &FWidgetAnimationBinding::AnimationGuid)
		 .Member(TEXT("bIsRootWidget"), &FWidgetAnimationBinding::bIsRootWidget);
	}

	// Shared by the slot classes that declare these three fields themselves. There is no common
	// base holding them, so the template takes the member pointers from SlotType, and a slot class
	// lacking one of the fields fails to compile.
	template <typename SlotType>
	void DescribeAlignedSlot(FNativeClassDescription& D)
	{
		D.Member(TEXT("Padding"), &SlotType::Padding)
		 .Member(TEXT("HorizontalAlignment"), &SlotType::HorizontalAlignment)
		 .Member(TEXT("VerticalAlignment"), &SlotType::VerticalAlignment);
	}

	// Adds the Size rule on top of the aligned fields, for the vertical, horizontal and scroll box
	// slots. A slot without a Size member has to use DescribeAlignedSlot instead.
	template <typename SlotType>
	void DescribeBoxSlot(FNativeClassDescription& D)
	{
		DescribeAlignedSlot<SlotType>(D);
		D.Member(TEXT("Size"), &SlotType::Size);
	}
}

// FMargin belongs to SlateCore, which has no reflection of its own in the stand-in; UMG is its first user.
IMPLEMENT_NATIVE_STRUCT(FMargin, "/Script/SlateCore.Margin", [](FNativeClassDescription& D)
{
	D.Member(TEXT("Left"), &FMargin::Left).Member(TEXT("Top"), &FMargin::Top).Member(TEXT("Right"), &FMargin::Right).Member(TEXT("Bottom"), &FMargin::Bottom);
});
// Each line defines a static registration object, whose lambda creates the struct's TCppStructOps,
// and the body of StaticStruct(), which returns the struct held by that object. The struct must
// therefore declare StaticStruct() in its header, and its Describe function must come earlier in
// this file. For FAnchors the pieces are GStructRegistration_FAnchors and DescribeFAnchors.
IMPLEMENT_UMG_STRUCT(FSlateChildSize, "/Script/UMG.SlateChildSize")
IMPLEMENT_UMG_STRUCT(FAnchors, "/Script/UMG.Anchors")
IMPLEMENT_UMG_STRUCT(FAnchorData, "/Script/UMG.AnchorData")
IMPLEMENT_UMG_STRUCT(FNamedSlotBinding, "/Script/UMG.NamedSlotBinding")
IMPLEMENT_UMG_STRUCT(FWidgetAnimationBinding, "/Script/UMG.WidgetAnimationBinding")

IMPLEMENT_CLASS_DESCRIBED(UWidget)
void UWidget::StandInDescribeNative(FNativeClassDescription& D)
{
	// The quoted text is the registered name and the pointer picks the C++ storage; the two are
	// not tied together, so renaming a C++ field leaves the registered name as it was. Slot is the
	// widget's link to the panel slot holding it, which GetParent follows.
	D.Member(TEXT("Slot"), &UWidget::Slot)
	 .Member(TEXT("bIsVariable"), &UWidget::bIsVariable)
	 .Member(TEXT("bIsEnabled"), &UWidget::bIsEnabled)
	 .Member(TEXT("Visibility"), &UWidget::Visibility)
	 .Member(TEXT("RenderOpacity"), &UWidget::RenderOpacity)
	 .Member(TEXT("ToolTipText"), &UWidget::ToolTipText)
	 .Member(TEXT("DisplayLabel"), &UWidget::DisplayLabel);
}

IMPLEMENT_CLASS_DESCRIBED(UPanelSlot)
void UPanelSlot::StandInDescribeNative(FNativeClassDescription& D)
{
	// These are the slot's two outgoing links. Together with UWidget::Slot and UPanelWidget::Slots
	// they form the parent and child graph that the panel methods keep in step.
	D.Member(TEXT("Parent"), &UPanelSlot::Parent).Member(TEXT("Content"), &UPanelSlot::Content);
}

IMPLEMENT_CLASS_DESCRIBED(UPanelWidget)
void UPanelWidget::StandInDescribeNative(FNativeClassDescription& D)
{
	// The order of this array is the child order. The bCanHaveMultipleChildren flag is not
	// described, since UContentWidget sets it in its constructor.
	D.Member(TEXT("Slots"), &UPanelWidget::Slots);
}

// IMPLEMENT_CLASS is the form for a class that describes no members of its own; a class using the
// DESCRIBED form also has to define StandInDescribeNative.
IMPLEMENT_CLASS(UContentWidget)

IMPLEMENT_CLASS_DESCRIBED(UUserWidget)
void UUserWidget::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Member(TEXT("NamedSlotBindings"), &UUserWidget::NamedSlotBindings);
}

IMPLEMENT_CLASS_DESCRIBED(UWidgetTree)
void UWidgetTree::StandInDescribeNative(FNativeClassDescription& D)
{
	// Only the root is described here. The tree's NamedSlotBindings map travels as text through
	// ExportCustomProperties and ImportCustomProperties instead.
	D.Member(TEXT("RootWidget"), &UWidgetTree::RootWidget);
}

IMPLEMENT_CLASS_DESCRIBED(UWidgetAnimation)
void UWidgetAnimation::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Member(TEXT("AnimationBindings"), &UWidgetAnimation::AnimationBindings).Member(TEXT("DisplayLabel"), &UWidgetAnimation::DisplayLabel);
}

IMPLEMENT_CLASS_DESCRIBED(UWidgetBlueprintGeneratedClass)
void UWidgetBlueprintGeneratedClass::StandInDescribeNative(FNativeClassDescription& D)
{
	// Property takes the type as text where the other bindings pass only a name and a pointer, so
	// this string has to be kept equal to the declared type of NamedSlots.
	D.Property(TEXT("NamedSlots"), &UWidgetBlueprintGeneratedClass::NamedSlots, TEXT("TArray<FName>"));
}

IMPLEMENT_CLASS(UCanvasPanel)
IMPLEMENT_CLASS_DESCRIBED(UCanvasPanelSlot)
void UCanvasPanelSlot::StandInDescribeNative(FNativeClassDescription& D)
{
	// Position, size, anchors and alignment have no entries of their own because the slot's
	// accessors read and write them inside LayoutData.
	D.Member(TEXT("LayoutData"), &UCanvasPanelSlot::LayoutData).Member(TEXT("bAutoSize"), &UCanvasPanelSlot::bAutoSize).Member(TEXT("ZOrder"), &UCanvasPanelSlot::ZOrder);
}

IMPLEMENT_CLASS(UVerticalBox)
IMPLEMENT_CLASS_DESCRIBED(UVerticalBoxSlot)
void UVerticalBoxSlot::StandInDescribeNative(FNativeClassDescription& D) { DescribeBoxSlot<UVerticalBoxSlot>(D); }

IMPLEMENT_CLASS(UHorizontalBox)
IMPLEMENT_CLASS_DESCRIBED(UHorizontalBoxSlot)
void UHorizontalBoxSlot::StandInDescribeNative(FNativeClassDescription& D) { DescribeBoxSlot<UHorizontalBoxSlot>(D); }

IMPLEMENT_CLASS(UGridPanel)
IMPLEMENT_CLASS_DESCRIBED(UGridSlot)
void UGridSlot::StandInDescribeNative(FNativeClassDescription& D)
{
	// The three shared fields come first, then the five that place the child in the grid's cells.
	DescribeAlignedSlot<UGridSlot>(D);
	D.Member(TEXT("Row"), &UGridSlot::Row).Member(TEXT("RowSpan"), &UGridSlot::RowSpan).Member(TEXT("Column"), &UGridSlot::Column)
	 .Member(TEXT("ColumnSpan"), &UGridSlot::ColumnSpan).Member(TEXT("Layer"), &UGridSlot::Layer);
}

// The overlay, border, button and size box slots add no described fields beyond padding and
// alignment, so the shared template is their whole description.
IMPLEMENT_CLASS(UOverlay)
IMPLEMENT_CLASS_DESCRIBED(UOverlaySlot)
void UOverlaySlot::StandInDescribeNative(FNativeClassDescription& D) { DescribeAlignedSlot<UOverlaySlot>(D); }

IMPLEMENT_CLASS(UBorder)
IMPLEMENT_CLASS_DESCRIBED(UBorderSlot)
void UBorderSlot::StandInDescribeNative(FNativeClassDescription& D) { DescribeAlignedSlot<UBorderSlot>(D); }

IMPLEMENT_CLASS(UButton)
IMPLEMENT_CLASS_DESCRIBED(UButtonSlot)
void UButtonSlot::StandInDescribeNative(FNativeClassDescription& D) { DescribeAlignedSlot<UButtonSlot>(D); }

IMPLEMENT_CLASS(UNamedSlot)

IMPLEMENT_CLASS(USizeBox)
IMPLEMENT_CLASS_DESCRIBED(USizeBoxSlot)
void USizeBoxSlot::StandInDescribeNative(FNativeClassDescription& D) { DescribeAlignedSlot<USizeBoxSlot>(D); }

// A scroll box slot carries Size as well, so it uses the box variant rather than the aligned one.
IMPLEMENT_CLASS(UScrollBox)
IMPLEMENT_CLASS_DESCRIBED(UScrollBoxSlot)
void UScrollBoxSlot::StandInDescribeNative(FNativeClassDescription& D) { DescribeBoxSlot<UScrollBoxSlot>(D); }

IMPLEMENT_CLASS_DESCRIBED(UTextBlock)
void UTextBlock::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Member(TEXT("Text"), &UTextBlock::Text).Member(TEXT("AutoWrapText"), &UTextBlock::AutoWrapText);
}
