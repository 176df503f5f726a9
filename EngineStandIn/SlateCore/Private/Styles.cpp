/*
 * Supplies styles, brushes and icons without loading any assets. The application and core styles
 * invent a named placeholder for a brush on first request, while FSlateStyleSet returns what was
 * stored with Set and falls back to placeholders or neutral values. The registry maps names to
 * styles it does not own, and FSlateIcon resolves its brushes through that registry. Registrations
 * and application brush lookups also go to the UI journal, which ties them to the game thread.
 * MakeBox copies paint data into a draw element.
 */
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Textures/SlateIcon.h"
#include "Rendering/DrawElements.h"
#include "Misc/Paths.h"
#include "StandIn/SlateJournal.h"

using UE::StandIn::RecordUICall;

namespace
{
	/** A placeholder brush named after what was asked for, kept at a stable address. */
	const FSlateBrush* PlaceholderBrush(TMap<FName, TUniquePtr<FSlateBrush>>& Placeholders, FName Name)
	{
		// Reusing the earlier brush means that repeated requests for a name return the same
		// pointer.
		if (const TUniquePtr<FSlateBrush>* Found = Placeholders.Find(Name))
		{
			return Found->Get();
		}
		TUniquePtr<FSlateBrush> Brush(new FSlateBrush());
		Brush->SetResourceName(Name);
		Brush->StandInStyleName = Name;
		// Take the address before MoveTemp empties the local owner. The brush itself is on the
		// heap, so it stays put when the map grows.
		const FSlateBrush* Result = Brush.Get();
		Placeholders.Add(Name, MoveTemp(Brush));
		return Result;
	}

	/** The application style: everything is a placeholder named after the request. */
	class FPlaceholderStyle : public ISlateStyle
	{
	public:
		explicit FPlaceholderStyle(FName InName, bool bInJournal) : Name(InName), bJournal(bInJournal) {}

		const FName& GetStyleSetName() const override { return Name; }
		const FSlateBrush* GetBrush(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override
		{
			// The specifier is part of both the journal entry and the cache key, so "Icon" and
			// "Icon.Small" are different brushes.
			const FName Full = Join(PropertyName, Specifier);
			if (bJournal)
			{
				// Runs on each lookup, cached or not. RecordUICall checks for the game thread, so
				// a journaling style must not be asked for brushes elsewhere.
				RecordUICall(TEXT("FAppStyle::GetBrush"), { Full.ToString() });
			}
			return PlaceholderBrush(Placeholders, Full);
		}
		const FSlateBrush* GetOptionalBrush(const FName PropertyName, const ANSICHAR* Specifier = nullptr, const FSlateBrush* const DefaultBrush = nullptr) const override
		{
			// DefaultBrush is never used because any name yields a placeholder; the lookup is
			// journaled like a normal one.
			return GetBrush(PropertyName, Specifier);
		}
		FLinearColor GetColor(const FName, const ANSICHAR* = nullptr) const override { return FLinearColor::White; }
		FSlateColor GetSlateColor(const FName PropertyName, const ANSICHAR* = nullptr) const override
		{
			// This one name keeps the inherited-foreground rule; other names give fixed white.
			return PropertyName == FName(TEXT("Colors.Foreground")) ? FSlateColor::UseForeground() : FSlateColor(FLinearColor::White);
		}
		FMargin GetMargin(const FName, const ANSICHAR* = nullptr) const override { return FMargin(0.0f); }
		float GetFloat(const FName, const ANSICHAR* = nullptr) const override { return 0.0f; }
		// The requested style name serves as the typeface name, at size 10, so a reader of the
		// font can tell which style was asked for.
		FSlateFontInfo GetFontStyle(const FName PropertyName, const ANSICHAR* = nullptr) const override { return FSlateFontInfo(PropertyName, 10.0f); }

	protected:
		const FSlateWidgetStyle* GetWidgetStyleInternal(const FName DesiredTypeName, const FName StyleName) const override
		{
			// The type is part of the key, so one style name requested as a button style and as a
			// text style yields two objects. Type T with name N is stored under "T:N".
			const FName Key(DesiredTypeName.ToString() + TEXT(":") + StyleName.ToString());
			if (const TUniquePtr<FSlateWidgetStyle>* Found = WidgetStyles.Find(Key))
			{
				return Found->Get();
			}
			TUniquePtr<FSlateWidgetStyle> Style = MakePlaceholderWidgetStyle(DesiredTypeName);
			// An unsupported type gives null and nothing is cached, so callers must be ready for a
			// missing style.
			if (!Style)
			{
				return nullptr;
			}
			Style->StandInStyleName = StyleName;
			const FSlateWidgetStyle* Result = Style.Get();
			WidgetStyles.Add(Key, MoveTemp(Style));
			return Result;
		}

	private:
		static TUniquePtr<FSlateWidgetStyle> MakePlaceholderWidgetStyle(FName TypeName)
		{
			// To support another widget style, add its type here; the returned object must really
			// be of the type named, since callers receive it through the base pointer.
			if (TypeName == FButtonStyle::TypeName) { return TUniquePtr<FSlateWidgetStyle>(new FButtonStyle()); }
			if (TypeName == FCheckBoxStyle::TypeName) { return TUniquePtr<FSlateWidgetStyle>(new FCheckBoxStyle()); }
			if (TypeName == FTextBlockStyle::TypeName) { return TUniquePtr<FSlateWidgetStyle>(new FTextBlockStyle()); }
			if (TypeName == FEditableTextBoxStyle::TypeName) { return TUniquePtr<FSlateWidgetStyle>(new FEditableTextBoxStyle()); }
			if (TypeName == FScrollBoxStyle::TypeName) { return TUniquePtr<FSlateWidgetStyle>(new FScrollBoxStyle()); }
			return nullptr;
		}

		FName Name;
		bool bJournal;
		// Mutable because the const getters fill these caches on demand. Returned pointers stay
		// valid as long as the style object, as entries are not removed.
		mutable TMap<FName, TUniquePtr<FSlateBrush>> Placeholders;
		mutable TMap<FName, TUniquePtr<FSlateWidgetStyle>> WidgetStyles;
	};

	FPlaceholderStyle& AppStyleInstance()
	{
		// The true flag turns on brush journaling; the core style passes false and leaves no
		// entries.
		static FPlaceholderStyle Style(FName(TEXT("EditorStyle")), true);
		return Style;
	}

	FPlaceholderStyle& CoreStyleInstance()
	{
		static FPlaceholderStyle Style(FName(TEXT("CoreStyle")), false);
		return Style;
	}

	TMap<FName, const ISlateStyle*>& RegisteredStyles()
	{
		// Holds addresses only, so a registered style must stay alive until it has been
		// unregistered.
		static TMap<FName, const ISlateStyle*> Styles;
		return Styles;
	}
}

// ---------------------------------------------------------------------------------------------------------------
// ISlateStyle, FSlateStyleSet

FName ISlateStyle::Join(FName A, const ANSICHAR* B)
{
	if (!B)
	{
		return A;
	}
	// No separator is inserted: "Button" with ".Hovered" gives "Button.Hovered", but with
	// "Hovered" it gives "ButtonHovered".
	return FName(A.ToString() + FString(B));
}

FSlateStyleSet::FSlateStyleSet(const FName& InStyleSetName) : StyleSetName(InStyleSetName) {}
FSlateStyleSet::~FSlateStyleSet() = default;

FString FSlateStyleSet::RootToContentDir(const FString& RelativePath, const TCHAR* Extension) const
{
	// The extension is appended as it is and must bring its own dot. With root "Res", "Icons/Save"
	// and ".png" become "Res/Icons/Save.png"; with an empty root the result is "Icons/Save.png".
	const FString File = RelativePath + (Extension ? FString(Extension) : FString());
	return ContentRootDir.IsEmpty() ? File : ContentRootDir / File;
}

// The conversion to FString selects the other overload; passing the raw pointer on would call this
// function again.
FString FSlateStyleSet::RootToContentDir(const ANSICHAR* RelativePath, const TCHAR* Extension) const { return RootToContentDir(FString(RelativePath), Extension); }
FString FSlateStyleSet::RootToContentDir(const FString& RelativePath) const { return RootToContentDir(RelativePath, nullptr); }

FString FSlateStyleSet::RootToCoreContentDir(const FString& RelativePath, const TCHAR* Extension) const
{
	// Same rules as RootToContentDir, but resolved against the separate core root.
	const FString File = RelativePath + (Extension ? FString(Extension) : FString());
	return CoreContentRootDir.IsEmpty() ? File : CoreContentRootDir / File;
}

FString FSlateStyleSet::RootToCoreContentDir(const ANSICHAR* RelativePath, const TCHAR* Extension) const { return RootToCoreContentDir(FString(RelativePath), Extension); }

void FSlateStyleSet::Set(const FName PropertyName, FSlateBrush* InBrush)
{
	// Takes ownership, so pass a heap brush that nothing else deletes. Setting the same name again
	// destroys the previous brush and invalidates pointers already handed out for it.
	TUniquePtr<FSlateBrush> Owned(InBrush);
	if (Owned)
	{
		Owned->StandInStyleName = PropertyName;
	}
	// A null brush still creates an entry: the getters treat it as missing, yet
	// GetStandInBrushNames lists its name.
	Brushes.Add(PropertyName, MoveTemp(Owned));
}

// Wrapped as FSlateColor so both colour overloads share one map, where the last Set for a name
// wins.
void FSlateStyleSet::Set(const FName PropertyName, const FLinearColor& InColor) { Colors.Add(PropertyName, FSlateColor(InColor)); }
void FSlateStyleSet::Set(const FName PropertyName, const FSlateColor& InColor) { Colors.Add(PropertyName, InColor); }
void FSlateStyleSet::Set(const FName PropertyName, const FMargin& InMargin) { Margins.Add(PropertyName, InMargin); }
void FSlateStyleSet::Set(const FName PropertyName, float InFloat) { Floats.Add(PropertyName, InFloat); }
void FSlateStyleSet::Set(const FName PropertyName, const FSlateFontInfo& InFont) { Fonts.Add(PropertyName, InFont); }

const FSlateBrush* FSlateStyleSet::GetBrush(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const FName Full = Join(PropertyName, Specifier);
	if (const TUniquePtr<FSlateBrush>* Found = Brushes.Find(Full))
	{
		if (Found->IsValid())
		{
			return Found->Get();
		}
	}
	// Missing brushes go to a separate map, so asking for one does not make it appear as a stored
	// brush in GetOptionalBrush or GetStandInBrushNames.
	return PlaceholderBrush(Placeholders, Full);
}

const FSlateBrush* FSlateStyleSet::GetOptionalBrush(const FName PropertyName, const ANSICHAR* Specifier, const FSlateBrush* const DefaultBrush) const
{
	const TUniquePtr<FSlateBrush>* Found = Brushes.Find(Join(PropertyName, Specifier));
	// Unlike GetBrush this creates nothing, so a caller can detect a missing brush by passing a
	// null default.
	return Found && Found->IsValid() ? Found->Get() : DefaultBrush;
}

FLinearColor FSlateStyleSet::GetColor(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const FSlateColor* Found = Colors.Find(Join(PropertyName, Specifier));
	// Absent colours read as white, the same neutral value that GetSlateColor uses.
	return Found ? Found->GetSpecifiedColor() : FLinearColor::White;
}

FSlateColor FSlateStyleSet::GetSlateColor(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const FSlateColor* Found = Colors.Find(Join(PropertyName, Specifier));
	return Found ? *Found : FSlateColor(FLinearColor::White);
}

FMargin FSlateStyleSet::GetMargin(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const FMargin* Found = Margins.Find(Join(PropertyName, Specifier));
	return Found ? *Found : FMargin(0.0f);
}

float FSlateStyleSet::GetFloat(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const float* Found = Floats.Find(Join(PropertyName, Specifier));
	return Found ? *Found : 0.0f;
}

FSlateFontInfo FSlateStyleSet::GetFontStyle(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const FSlateFontInfo* Found = Fonts.Find(Join(PropertyName, Specifier));
	return Found ? *Found : FSlateFontInfo();
}

TArray<FName> FSlateStyleSet::GetStandInBrushNames() const
{
	TArray<FName> Names;
	for (const auto& Pair : Brushes)
	{
		Names.Add(Pair.Key);
	}
	return Names;
}

const FSlateWidgetStyle* FSlateStyleSet::GetWidgetStyleInternal(const FName DesiredTypeName, const FName StyleName) const
{
	const TUniquePtr<FSlateWidgetStyle>* Found = WidgetStyles.Find(StyleName);
	// Styles are looked up by name alone, so the type must be compared before the pointer is
	// returned. A name stored with another type gives null, which prevents a caller from casting
	// to the wrong style.
	return Found && Found->IsValid() && (*Found)->GetTypeName() == DesiredTypeName ? Found->Get() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Registry

bool FSlateStyleRegistry::RegisterSlateStyle(const ISlateStyle& InSlateStyle)
{
	check(IsInGameThread());
	const FName Name = InSlateStyle.GetStyleSetName();
	// Journaled before the duplicate check, so refused attempts are recorded too.
	RecordUICall(TEXT("FSlateStyleRegistry::RegisterSlateStyle"), { Name.ToString() });
	if (RegisteredStyles().Contains(Name))
	{
		// The first registration of a name stays in place; replacing it requires unregistering it
		// first.
		return false;
	}
	RegisteredStyles().Add(Name, &InSlateStyle);
	return true;
}

void FSlateStyleRegistry::UnRegisterSlateStyle(const ISlateStyle& InSlateStyle)
{
	// Removal goes by name, not by object identity.
	UnRegisterSlateStyle(InSlateStyle.GetStyleSetName());
}

void FSlateStyleRegistry::UnRegisterSlateStyle(const FName StyleSetName)
{
	check(IsInGameThread());
	RecordUICall(TEXT("FSlateStyleRegistry::UnRegisterSlateStyle"), { StyleSetName.ToString() });
	// Removing an unknown name changes nothing in the map, though the call has been journaled.
	RegisteredStyles().Remove(StyleSetName);
}

const ISlateStyle* FSlateStyleRegistry::FindSlateStyle(const FName& InSlateStyleName)
{
	// Registered styles are searched before the built-in ones, so registering a set named
	// "EditorStyle" or "CoreStyle" overrides this lookup. FAppStyle::Get and FCoreStyle::Get do
	// not pass through here and are unaffected.
	if (const ISlateStyle* const* Found = RegisteredStyles().Find(InSlateStyleName))
	{
		return *Found;
	}
	if (InSlateStyleName == AppStyleInstance().GetStyleSetName())
	{
		return &AppStyleInstance();
	}
	if (InSlateStyleName == CoreStyleInstance().GetStyleSetName())
	{
		return &CoreStyleInstance();
	}
	return nullptr;
}

void FSlateStyleRegistry::IterateAllStyles(TFunctionRef<bool(const ISlateStyle&)> Iter)
{
	// Visits the registered map only; the built-in styles are not added to it here. The callback
	// returns false to stop early, and must not register or unregister styles during the loop.
	for (const auto& Pair : RegisteredStyles())
	{
		if (!Iter(*Pair.Value))
		{
			return;
		}
	}
}

// ---------------------------------------------------------------------------------------------------------------
// Application and core styles

const ISlateStyle& FAppStyle::Get() { return AppStyleInstance(); }
const FName FAppStyle::GetAppStyleSetName() { return AppStyleInstance().GetStyleSetName(); }
// Passes through the journaling style, so these static calls are recorded as well.
const FSlateBrush* FAppStyle::GetBrush(const FName& PropertyName, const ANSICHAR* Specifier) { return Get().GetBrush(PropertyName, Specifier); }
const FSlateBrush* FAppStyle::GetOptionalBrush(const FName& PropertyName, const ANSICHAR* Specifier, const FSlateBrush* const DefaultBrush)
{
	return Get().GetOptionalBrush(PropertyName, Specifier, DefaultBrush);
}
FSlateColor FAppStyle::GetSlateColor(const FName& PropertyName, const ANSICHAR* Specifier) { return Get().GetSlateColor(PropertyName, Specifier); }
FLinearColor FAppStyle::GetColor(const FName& PropertyName, const ANSICHAR* Specifier) { return Get().GetColor(PropertyName, Specifier); }
FMargin FAppStyle::GetMargin(const FName& PropertyName, const ANSICHAR* Specifier) { return Get().GetMargin(PropertyName, Specifier); }
FSlateFontInfo FAppStyle::GetFontStyle(const FName& PropertyName, const ANSICHAR* Specifier) { return Get().GetFontStyle(PropertyName, Specifier); }
const FSlateBrush* FAppStyle::GetNoBrush()
{
	// One shared object, so repeated calls return the same address.
	static FSlateNoResource NoBrush;
	return &NoBrush;
}

const ISlateStyle& FCoreStyle::Get() { return CoreStyleInstance(); }
FSlateFontInfo FCoreStyle::GetDefaultFontStyle(const FName TypefaceFontName, const float Size) { return FSlateFontInfo(TypefaceFontName, Size); }

// ---------------------------------------------------------------------------------------------------------------
// Icons

FSlateIcon::FSlateIcon(const FName InStyleSetName, const FName InStyleName)
	: FSlateIcon(InStyleSetName, InStyleName, FName(InStyleName.ToString() + TEXT(".Small"))) {}

// The two-name constructor delegates here with a derived small name: "Icons.Save" brings
// "Icons.Save.Small". bIsSet separates such icons from unset ones, for which both getters return
// null.
FSlateIcon::FSlateIcon(const FName InStyleSetName, const FName InStyleName, const FName InSmallStyleName)
	: StyleSetName(InStyleSetName), StyleName(InStyleName), SmallStyleName(InSmallStyleName), bIsSet(true) {}

const FSlateBrush* FSlateIcon::GetIcon() const
{
	if (!bIsSet)
	{
		return nullptr;
	}
	const ISlateStyle* Style = FSlateStyleRegistry::FindSlateStyle(StyleSetName);
	// Shared by icons whose style set is not found and keyed by style name alone, so two unknown
	// sets with the same style name get the same brush.
	static TMap<FName, TUniquePtr<FSlateBrush>> UnknownSetPlaceholders;
	return Style ? Style->GetBrush(StyleName) : PlaceholderBrush(UnknownSetPlaceholders, StyleName);
}

const FSlateBrush* FSlateIcon::GetSmallIcon() const
{
	if (!bIsSet)
	{
		return nullptr;
	}
	const ISlateStyle* Style = FSlateStyleRegistry::FindSlateStyle(StyleSetName);
	const FSlateBrush* Small = Style ? Style->GetOptionalBrush(SmallStyleName) : nullptr;
	// A style set without the small brush falls back to the normal icon. The placeholder styles
	// answer any optional request, so with them the small name itself is returned as a brush.
	return Small ? Small : GetIcon();
}

// ---------------------------------------------------------------------------------------------------------------
// Draw elements

void FSlateDrawElement::MakeBox(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FSlateBrush* InBrush,
	ESlateDrawEffect InDrawEffects, const FLinearColor& InTint)
{
	check(IsInGameThread());
	FSlateDrawElement Element;
	Element.ElementType = EElementType::ET_Box;
	Element.Layer = InLayer;
	// Local and drawn geometry are both copied, so the element does not depend on the
	// PaintGeometry object after this call.
	Element.LocalOffset = PaintGeometry.LocalOffset;
	Element.LocalSize = PaintGeometry.LocalSize;
	Element.DrawPosition = PaintGeometry.DrawPosition;
	Element.DrawSize = PaintGeometry.DrawSize;
	// Stores a name, not the brush pointer, so the element can outlive the brush; a null brush is
	// accepted and recorded as NAME_None.
	Element.BrushName = InBrush ? InBrush->GetStandInDisplayName() : NAME_None;
	Element.Tint = InTint;
	Element.DrawEffects = InDrawEffects;
	ElementList.AddStandInElement(Element);
}
