// UUserDefinedEnum: an enum made in the editor (FEnumEditorUtils). Entries are stored in the namespaced form
// "<EnumName>::NewEnumerator<N>" with values 0..N-1, followed by "<EnumName>::<EnumName>_MAX"; the names the user
// sees are display names, kept in DisplayNameMap under the entries' short names and mirrored into each entry's
// "DisplayName" metadata, so GetDisplayNameTextByIndex gives them (the short name when none is set).
//
// Stand-in choices: package files and undo snapshots carry the entries, display names and bit-flags state as custom
// property lines ("CustomProperties Enumerator <Name> <Value>", "CustomProperties DisplayName <ShortName> "<Text>"",
// "CustomProperties Bitflags"): UEnum's entry list and metadata are not reflected, and the stand-in cannot bind a
// reflected map to a C++ member. UniqueNameIndex and EnumDescription are reflected properties.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"

class ENGINE_API UUserDefinedEnum : public UEnum
{
	DECLARE_CLASS(UUserDefinedEnum, UEnum, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UUserDefinedEnum() = default;

	/** Counter of generated entry names; only grows. */
	int32 UniqueNameIndex = 0;
	/** Display names by entry short name ("NewEnumerator0"). */
	TMap<FName, FText> DisplayNameMap;
	FText EnumDescription;

	/** "<EnumName>::<InEnumName>" */
	FString GenerateFullEnumName(const TCHAR* InEnumName) const;
	/** Replaces the entries (namespaced form, "_MAX" added) and refreshes the display-name metadata. */
	void StandInSetEntries(TArray<TPair<FName, int64>>& InNames);
	/** Copies DisplayNameMap into the entries' "DisplayName" metadata (after entries or display names change). */
	void StandInApplyDisplayNames();
	/** Entries without the "_MAX" entry. */
	int32 StandInNumEnumerators() const;

	void ExportCustomProperties(FOutputDevice& Out, uint32 Indent) override;
	void ImportCustomProperties(const TCHAR* SourceText, FFeedbackContext* Warn) override;
	void PostLoad() override;
	void PostEditUndo() override;
};
