// UTextBlock: a run of text.
#pragma once

#include "CoreMinimal.h"
#include "Components/Widget.h"

// Holds a text and its wrap switch; SetText takes its argument by value and moves it in, and
// neither setter refreshes the live widget.
class UMG_API UTextBlock : public UWidget
{
	DECLARE_CLASS(UTextBlock, UWidget, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UTextBlock() = default;

	FText Text;
	bool AutoWrapText = false;

	FText GetText() const { return Text; }
	void SetText(FText InText) { Text = MoveTemp(InText); }
	void SetAutoWrapText(bool bInAutoWrapText) { AutoWrapText = bInAutoWrapText; }
};
