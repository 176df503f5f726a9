// Value types of UMG slots and widgets: the size of a box child, widget visibility.
#pragma once

#include "CoreMinimal.h"
#include "Types/SlateEnums.h"

#ifndef UMG_API
#define UMG_API
#endif

class UScriptStruct;

enum class ESlateVisibility : uint8
{
	Visible,
	Collapsed,
	Hidden,
	HitTestInvisible,
	SelfHitTestInvisible,
};

/** How much room a box slot takes: its content's desired size (Automatic) or a share of the free room (Fill). */
struct UMG_API FSlateChildSize
{
	float Value = 1.0f;
	TEnumAsByte<ESlateSizeRule::Type> SizeRule = ESlateSizeRule::Fill;

	FSlateChildSize() = default;
	FSlateChildSize(ESlateSizeRule::Type InSizeRule) : Value(1.0f), SizeRule(InSizeRule) {}

	bool operator==(const FSlateChildSize& Other) const { return Value == Other.Value && SizeRule == Other.SizeRule; }
	static UScriptStruct* StaticStruct();
};
