// FUICommandInfo: one command of a command set (name, localised label and description, icon, kind, chords);
// FBindingContext: the command set's context (name, description, parent, style set).
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/InputChord.h"
#include "Textures/SlateIcon.h"

enum class EUserInterfaceActionType : uint8
{
	None,
	Button,
	ToggleButton,
	RadioButton,
	Check,
	CollapsedButton,
};

// Deriving from TSharedFromThis lets code that has only a raw context pointer, such as the one
// UI_COMMAND passes, obtain the shared reference MakeCommandInfo takes. That works only once a
// shared pointer owns the context.
class SLATE_API FBindingContext : public TSharedFromThis<FBindingContext>
{
public:
	FBindingContext(const FName InContextName, const FText& InContextDesc, const FName InContextParent, const FName InStyleSetName)
		: ContextName(InContextName), ContextParent(InContextParent), ContextDesc(InContextDesc), StyleSetName(InStyleSetName) {}
	virtual ~FBindingContext() = default;

	FName GetContextName() const { return ContextName; }
	FName GetContextParent() const { return ContextParent; }
	const FText& GetContextDesc() const { return ContextDesc; }
	FName GetStyleSetName() const { return StyleSetName; }

private:
	FName ContextName;
	FName ContextParent;
	FText ContextDesc;
	FName StyleSetName;
};

// The constructor sets just the context name; the remaining fields have no public setters, and
// MakeCommandInfo is the static entry point that takes their values. DefaultChords and
// ActiveChords are separate, so the chords in use can differ from the defaults.
class SLATE_API FUICommandInfo
{
public:
	FUICommandInfo(const FName InBindingContext) : BindingContext(InBindingContext) {}

	// The command comes back through OutCommand. Leaving out the alternate chord passes a chord
	// without a key, which IsValidChord rejects.
	static void MakeCommandInfo(const TSharedRef<FBindingContext>& InContext, TSharedPtr<FUICommandInfo>& OutCommand, const FName InCommandName, const FText& InCommandLabel,
		const FText& InCommandDesc, const FSlateIcon& InIcon, const EUserInterfaceActionType InUserInterfaceType, const FInputChord& InDefaultChord,
		const FInputChord& InAlternateDefaultChord = FInputChord());

	const FText& GetLabel() const { return Label; }
	const FText& GetDescription() const { return Description; }
	FName GetCommandName() const { return CommandName; }
	FName GetBindingContext() const { return BindingContext; }
	const FSlateIcon& GetIcon() const { return Icon; }
	EUserInterfaceActionType GetUserInterfaceType() const { return UserInterfaceType; }
	// The index is not range checked: pass Primary or Secondary, since NumChords would read past
	// the array.
	const FInputChord& GetDefaultChord(const EMultipleKeyBindingIndex ChordIndex) const { return DefaultChords[(int32)ChordIndex]; }
	// Returns a fresh copy, so a chord held by the caller does not follow later changes to
	// ActiveChords.
	TSharedRef<const FInputChord> GetActiveChord(const EMultipleKeyBindingIndex ChordIndex) const { return MakeShared<FInputChord>(ActiveChords[(int32)ChordIndex]); }
	const TSharedRef<const FInputChord> GetFirstValidChord() const;
	// Compares whole chords, modifiers included. A default chord matches a slot that is still
	// unset, so test IsValidChord first if that matters.
	bool HasActiveChord(const FInputChord& InChord) const { return ActiveChords[0] == InChord || ActiveChords[1] == InChord; }
	FText GetInputText() const { return GetFirstValidChord()->GetInputText(); }

private:
	FText Label;
	FText Description;
	FName CommandName;
	FName BindingContext;
	FSlateIcon Icon;
	EUserInterfaceActionType UserInterfaceType = EUserInterfaceActionType::Button;
	// Both arrays are indexed by EMultipleKeyBindingIndex, so their size has to stay equal to
	// NumChords.
	FInputChord DefaultChords[2];
	FInputChord ActiveChords[2];
};

/** Used by UI_COMMAND: localised label (key = command name) and description (key = name + "_ToolTip"). */
SLATE_API void MakeUICommand_InternalUseOnly(FBindingContext* This, TSharedPtr<FUICommandInfo>& OutCommand, const TCHAR* InSubNamespace, const TCHAR* InCommandName,
	const TCHAR* InCommandNameUnderscoreTooltip, const ANSICHAR* DotIconName, const TCHAR* FriendlyName, const TCHAR* InDescription,
	const EUserInterfaceActionType CommandType, const FInputChord& InDefaultChord, const FInputChord& InAlternateDefaultChord = FInputChord());

// Works only inside a member of an FBindingContext, because it passes this, and where
// LOCTEXT_NAMESPACE is defined as a string literal. FriendlyName and InDescription must be
// literals too, as TEXT is applied to them. CommandId names both the member and the keys:
// OpenPanel gives "OpenPanel", "OpenPanel_ToolTip" and ".OpenPanel". __VA_OPT__ adds the comma
// only when an alternate chord follows.
#define UI_COMMAND(CommandId, FriendlyName, InDescription, CommandType, InDefaultChord, ...) \
	MakeUICommand_InternalUseOnly(this, CommandId, TEXT(LOCTEXT_NAMESPACE), TEXT(#CommandId), TEXT(#CommandId "_ToolTip"), "." #CommandId, TEXT(FriendlyName), \
		TEXT(InDescription), CommandType, InDefaultChord __VA_OPT__(,) __VA_ARGS__);
