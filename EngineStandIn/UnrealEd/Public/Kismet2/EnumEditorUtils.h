// FEnumEditorUtils: making and editing user-defined enums.
//
// - CreateUserDefinedEnum(Outer, Name, Flags) makes the enum with one entry "<Name>::NewEnumerator0" (value 0) and
//   its "_MAX" entry; null when Outer is null, the name is empty or already used in Outer.
// - AddNewEnumeratorForUserDefinedEnum appends "NewEnumerator<N>" (N from the enum's counter, skipping names in use)
//   with the next value.
// - SetEnumeratorDisplayName is false, nothing changed, for an index outside the entries (the "_MAX" entry
//   included), an empty or blank name, "None", or a name another entry already shows (ignoring case).
// - RemoveEnumeratorFromUserDefinedEnum removes one entry (not the last one) and numbers the rest 0..N-1 again, as
//   the editor does; its display name goes with it.
// - SetEnumeratorBitflagsTypeState switches the "Bitflags" metadata (and the enum's flags state).
// - Nothing here calls Modify or dirties the package: callers do.
#pragma once

#include "CoreMinimal.h"
#include "Engine/UserDefinedEnum.h"

class UNREALED_API FEnumEditorUtils
{
public:
	static UEnum* CreateUserDefinedEnum(UObject* InParent, FName EnumName, EObjectFlags Flags);

	static void AddNewEnumeratorForUserDefinedEnum(UUserDefinedEnum* Enum);
	static bool RemoveEnumeratorFromUserDefinedEnum(UUserDefinedEnum* Enum, int32 EnumeratorIndex);
	static bool SetEnumeratorDisplayName(UUserDefinedEnum* Enum, int32 EnumeratorIndex, FText NewDisplayName);
	static bool IsEnumeratorDisplayNameValid(const UUserDefinedEnum* Enum, int32 EnumeratorIndex, FText NewDisplayName);
	static void SetEnumeratorBitflagsTypeState(UUserDefinedEnum* Enum, bool bBitflagsType);
	static bool IsEnumeratorBitflagsType(const UUserDefinedEnum* Enum);
};
