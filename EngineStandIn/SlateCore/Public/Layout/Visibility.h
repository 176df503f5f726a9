// EVisibility: whether a widget is shown and takes part in layout and hit testing.
#pragma once

#include "CoreMinimal.h"

// Wraps one enum value and answers the questions callers ask of it: is the widget drawn, and can
// its children be hit. The named constants are the usual way to obtain a value, and comparison
// looks at the wrapped value alone.
struct EVisibility
{
	enum class EValue : uint8 { Visible, Collapsed, Hidden, HitTestInvisible, SelfHitTestInvisible };

	constexpr EVisibility() : Value(EValue::Visible) {}
	explicit constexpr EVisibility(EValue InValue) : Value(InValue) {}

	static const EVisibility Visible;
	static const EVisibility Collapsed;
	static const EVisibility Hidden;
	static const EVisibility HitTestInvisible;
	static const EVisibility SelfHitTestInvisible;
	static const EVisibility All;

	bool operator==(const EVisibility& Other) const { return Value == Other.Value; }
	bool operator!=(const EVisibility& Other) const { return Value != Other.Value; }
	// Both hit-test-invisible values count as visible here: they affect input, not drawing.
	bool IsVisible() const { return Value != EValue::Collapsed && Value != EValue::Hidden; }
	// SelfHitTestInvisible excludes only the widget itself, so its children still qualify.
	bool AreChildrenHitTestVisible() const { return Value == EValue::Visible || Value == EValue::SelfHitTestInvisible; }

	FString ToString() const
	{
		switch (Value)
		{
		case EValue::Visible: return TEXT("Visible");
		case EValue::Collapsed: return TEXT("Collapsed");
		case EValue::Hidden: return TEXT("Hidden");
		case EValue::HitTestInvisible: return TEXT("HitTestInvisible");
		case EValue::SelfHitTestInvisible: return TEXT("SelfHitTestInvisible");
		}
		// Reached only if Value holds a number outside the enumerators, for example after a cast.
		return TEXT("Visible");
	}

	EValue Value;
};

// Defined outside the struct because the type is incomplete inside its own body; inline lets
// several source files include these definitions.
inline const EVisibility EVisibility::Visible(EVisibility::EValue::Visible);
inline const EVisibility EVisibility::Collapsed(EVisibility::EValue::Collapsed);
inline const EVisibility EVisibility::Hidden(EVisibility::EValue::Hidden);
inline const EVisibility EVisibility::HitTestInvisible(EVisibility::EValue::HitTestInvisible);
inline const EVisibility EVisibility::SelfHitTestInvisible(EVisibility::EValue::SelfHitTestInvisible);
// Same value as Visible, so the two compare equal and ToString gives "Visible".
inline const EVisibility EVisibility::All(EVisibility::EValue::Visible);
