// FGameplayTag: a hierarchical tag ("Ability.Attack") by its name. The stand-in keeps no table of the project's tags:
// a tag is valid when it has a name.
#pragma once

#include "CoreMinimal.h"

class UScriptStruct;

struct GAMEPLAYTAGS_API FGameplayTag
{
	FGameplayTag() = default;
	explicit FGameplayTag(FName InTagName) : TagName(InTagName) {}

	static UScriptStruct* StaticStruct();

	bool IsValid() const { return !TagName.IsNone(); }
	FName GetTagName() const { return TagName; }
	FString ToString() const { return TagName.ToString(); }
	bool operator==(const FGameplayTag& Other) const { return TagName == Other.TagName; }

	FName TagName;
};
