// FInputChord: a key with modifier keys.
#pragma once

#include "CoreMinimal.h"
#include "InputCoreTypes.h"

namespace EModifierKey
{
	// One bit per modifier, so values combine with |: Control | Shift is 1 | 4 = 5.
	typedef uint8 Type;
	const Type None = 0;
	const Type Control = 1 << 0;
	const Type Alt = 1 << 1;
	const Type Shift = 1 << 2;
	const Type Command = 1 << 3;

	// The order here is control, alt, shift, command, while FInputChord's bool constructor takes
	// shift, ctrl, alt, cmd. Swapped bools still compile, so check the order at the call.
	inline EModifierKey::Type FromBools(const bool bControl, const bool bAlt, const bool bShift, const bool bCommand)
	{
		return (bControl ? Control : None) | (bAlt ? Alt : None) | (bShift ? Shift : None) | (bCommand ? Command : None);
	}
}

// Primary and Secondary index the two-element chord arrays of FUICommandInfo. NumChords is their
// count, 2, and not a valid index.
enum class EMultipleKeyBindingIndex : uint8
{
	Primary = 0,
	Secondary,
	NumChords,
};

// The modifiers are kept as separate flags and converted to and from the bit mask on demand. A
// default chord has no key and stands for "no chord".
struct SLATE_API FInputChord
{
	FKey Key;
	bool bShift = false;
	bool bCtrl = false;
	bool bAlt = false;
	bool bCmd = false;

	FInputChord() = default;
	FInputChord(const FKey InKey) : Key(InKey) {}
	FInputChord(const FKey InKey, const EModifierKey::Type InModifierKeys) : Key(InKey) { SetModifierKeys(InModifierKeys); }
	FInputChord(const EModifierKey::Type InModifierKeys, const FKey InKey) : Key(InKey) { SetModifierKeys(InModifierKeys); }
	FInputChord(const FKey InKey, bool bInShift, bool bInCtrl, bool bInAlt, bool bInCmd) : Key(InKey), bShift(bInShift), bCtrl(bInCtrl), bAlt(bInAlt), bCmd(bInCmd) {}

	// Only the key counts, so a chord made of modifiers alone is not valid.
	bool IsValidChord() const { return Key.IsValid(); }
	bool NeedsControl() const { return bCtrl; }
	bool NeedsAlt() const { return bAlt; }
	bool NeedsShift() const { return bShift; }
	bool NeedsCommand() const { return bCmd; }
	EModifierKey::Type GetModifierKeys() const { return EModifierKey::FromBools(bCtrl, bAlt, bShift, bCmd); }
	/** "Ctrl+Shift+L". */
	FText GetInputText() const;

	// All modifiers must agree, not just the required ones: Ctrl+L does not equal Ctrl+Shift+L.
	bool operator==(const FInputChord& Other) const
	{
		return Key == Other.Key && bShift == Other.bShift && bCtrl == Other.bCtrl && bAlt == Other.bAlt && bCmd == Other.bCmd;
	}
	bool operator!=(const FInputChord& Other) const { return !(*this == Other); }

private:
	// Overwrites all four flags, so a bit missing from the mask clears its flag. A mask of 5 sets
	// bCtrl and bShift and clears the other two; GetModifierKeys then returns 5 again.
	void SetModifierKeys(EModifierKey::Type InModifierKeys)
	{
		bCtrl = (InModifierKeys & EModifierKey::Control) != 0;
		bAlt = (InModifierKeys & EModifierKey::Alt) != 0;
		bShift = (InModifierKeys & EModifierKey::Shift) != 0;
		bCmd = (InModifierKeys & EModifierKey::Command) != 0;
	}
};
