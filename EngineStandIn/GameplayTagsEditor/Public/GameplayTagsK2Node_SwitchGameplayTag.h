// Switch on Gameplay Tag: `Default`, `execute`, `Selection` (a gameplay tag), then one exec output per tag of PinTags,
// named by the tag (a tag without a name gets `Case_N`). Title: `Switch on Gameplay Tag`.
#pragma once

#include "CoreMinimal.h"
#include "GameplayTagContainer.h"
#include "K2Node_Switch.h"

class GAMEPLAYTAGSEDITOR_API UGameplayTagsK2Node_SwitchGameplayTag : public UK2Node_Switch
{
	DECLARE_CLASS(UGameplayTagsK2Node_SwitchGameplayTag, UK2Node_Switch, CLASS_None, CASTCLASS_None, TEXT("/Script/GameplayTagsEditor"), GAMEPLAYTAGSEDITOR_API)
public:
	UGameplayTagsK2Node_SwitchGameplayTag() = default;

	/** The tags of the case pins, in pin order. */
	TArray<FGameplayTag> PinTags;
	/** The case pins' names, kept beside the tags (refreshed from them when the pins are made). */
	TArray<FName> PinNames;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	/** Adds a case for a tag not chosen yet. */
	void AddPinToSwitchNode();

protected:
	FEdGraphPinType GetSelectionType() const override;
	void CreateCasePins() override;

private:
	FName UniqueCaseName() const;
};
