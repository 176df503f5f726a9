// UWidgetAnimation: an animation of a Widget Blueprint; its bindings name the widgets it drives.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

class UScriptStruct;

struct UMG_API FWidgetAnimationBinding
{
	FName WidgetName;
	FName SlotWidgetName;
	FGuid AnimationGuid;
	bool bIsRootWidget = false;

	static UScriptStruct* StaticStruct();
};

class UMG_API UWidgetAnimation : public UObject
{
	DECLARE_CLASS(UWidgetAnimation, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UWidgetAnimation() = default;

	TArray<FWidgetAnimationBinding> AnimationBindings;
	FString DisplayLabel;

	const TArray<FWidgetAnimationBinding>& GetBindings() const { return AnimationBindings; }
};
