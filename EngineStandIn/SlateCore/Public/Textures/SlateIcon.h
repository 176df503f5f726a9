// FSlateIcon: a style set name and a style name; the small icon is the name with ".Small" appended.
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"

struct SLATECORE_API FSlateIcon
{
	FSlateIcon() = default;
	FSlateIcon(const FName InStyleSetName, const FName InStyleName);
	FSlateIcon(const FName InStyleSetName, const FName InStyleName, const FName InSmallStyleName);

	const FName& GetStyleSetName() const { return StyleSetName; }
	const FName& GetStyleName() const { return StyleName; }
	const FName& GetSmallStyleName() const { return SmallStyleName; }
	bool IsSet() const { return bIsSet; }
	/** The brush from the registered set (a placeholder when the set or the name is unknown); null when unset. */
	const FSlateBrush* GetIcon() const;
	const FSlateBrush* GetSmallIcon() const;

	bool operator==(const FSlateIcon& Other) const { return StyleSetName == Other.StyleSetName && StyleName == Other.StyleName && bIsSet == Other.bIsSet; }

private:
	FName StyleSetName;
	FName StyleName;
	FName SmallStyleName;
	bool bIsSet = false;
};
