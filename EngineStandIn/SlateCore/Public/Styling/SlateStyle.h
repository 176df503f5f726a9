// FSlateStyleSet: a style set filled by its owner (content roots, brushes, colours, widget styles). Headless: image
// files are never opened; brushes keep their file path as resource name.
#pragma once

#include "CoreMinimal.h"
#include "Templates/UniquePtr.h"
#include "Styling/ISlateStyle.h"

// Keeps named style values in one map per kind, filled through the Set overloads and read through
// the ISlateStyle getters. Brushes and widget styles are owned through unique pointers, while
// colours, margins, floats and fonts are stored by value. An owner normally sets the content roots
// first, since the RootTo functions build paths from them, then registers its entries.
class SLATECORE_API FSlateStyleSet : public ISlateStyle
{
public:
	explicit FSlateStyleSet(const FName& InStyleSetName);
	~FSlateStyleSet() override;

	void SetContentRoot(const FString& InContentRootDir) { ContentRootDir = InContentRootDir; }
	void SetCoreContentRoot(const FString& InCoreContentRootDir) { CoreContentRootDir = InCoreContentRootDir; }
	const FString& GetContentRootDir() const { return ContentRootDir; }
	const FString& GetCoreContentRootDir() const { return CoreContentRootDir; }

	/** ContentRoot / RelativePath + Extension (an unset root leaves the relative path). */
	FString RootToContentDir(const ANSICHAR* RelativePath, const TCHAR* Extension) const;
	FString RootToContentDir(const FString& RelativePath, const TCHAR* Extension) const;
	FString RootToContentDir(const FString& RelativePath) const;
	FString RootToCoreContentDir(const ANSICHAR* RelativePath, const TCHAR* Extension) const;
	FString RootToCoreContentDir(const FString& RelativePath, const TCHAR* Extension) const;

	/** Takes ownership of the brush; a second Set of the name replaces the first. */
	void Set(const FName PropertyName, FSlateBrush* InBrush);
	void Set(const FName PropertyName, const FLinearColor& InColor);
	void Set(const FName PropertyName, const FSlateColor& InColor);
	void Set(const FName PropertyName, const FMargin& InMargin);
	void Set(const FName PropertyName, float InFloat);
	void Set(const FName PropertyName, const FSlateFontInfo& InFont);
	// The constraint keeps this template away from other arguments. Without it, a FSlateImageBrush
	// pointer would match the template exactly and win over the FSlateBrush pointer overload,
	// which needs a conversion to the base.
	template <typename WidgetStyleType, typename = std::enable_if_t<std::is_base_of_v<FSlateWidgetStyle, WidgetStyleType>>>
	void Set(const FName PropertyName, const WidgetStyleType& InStyle)
	{
		// Copied as the concrete type, so the fields of the derived style survive storage behind a
		// base pointer, and the caller may discard its own record.
		TUniquePtr<FSlateWidgetStyle> Copy(new WidgetStyleType(InStyle));
		// The name goes on the copy; the caller's style is const and stays unchanged.
		Copy->StandInStyleName = PropertyName;
		// The key is the name alone, without the type: setting a button style and then a check box
		// style under one name leaves only the check box style.
		WidgetStyles.Add(PropertyName, MoveTemp(Copy));
	}

	const FName& GetStyleSetName() const override { return StyleSetName; }
	const FSlateBrush* GetBrush(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	const FSlateBrush* GetOptionalBrush(const FName PropertyName, const ANSICHAR* Specifier = nullptr, const FSlateBrush* const DefaultBrush = nullptr) const override;
	FLinearColor GetColor(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	FSlateColor GetSlateColor(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	FMargin GetMargin(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	float GetFloat(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;
	FSlateFontInfo GetFontStyle(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;

	/** Stand-in: names of the brushes set, in order. */
	TArray<FName> GetStandInBrushNames() const;

protected:
	// GetWidgetStyle casts the result to the requested type without a check, so a style returned
	// here must really be of DesiredTypeName.
	const FSlateWidgetStyle* GetWidgetStyleInternal(const FName DesiredTypeName, const FName StyleName) const override;

private:
	FName StyleSetName;
	FString ContentRootDir;
	FString CoreContentRootDir;
	// The map owns heap objects, so a brush keeps its address when the map grows; replacing its
	// entry destroys it and leaves earlier pointers dangling.
	TMap<FName, TUniquePtr<FSlateBrush>> Brushes;
	TMap<FName, FSlateColor> Colors;
	TMap<FName, FMargin> Margins;
	TMap<FName, float> Floats;
	TMap<FName, FSlateFontInfo> Fonts;
	TMap<FName, TUniquePtr<FSlateWidgetStyle>> WidgetStyles;
	// Mutable so that const lookups can add entries; kept apart from Brushes, which holds what the
	// owner set.
	mutable TMap<FName, TUniquePtr<FSlateBrush>> Placeholders;
};
