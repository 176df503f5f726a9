#include "Kismet2/EnumEditorUtils.h"

namespace
{
	const TCHAR* const BitflagsKey = TEXT("Bitflags");

	TArray<TPair<FName, int64>> EntriesOf(const UUserDefinedEnum* Enum)
	{
		TArray<TPair<FName, int64>> Entries;
		for (int32 Index = 0, Count = Enum->StandInNumEnumerators(); Index < Count; ++Index)
		{
			Entries.Add(TPair<FName, int64>(Enum->GetNameByIndex(Index), Enum->GetValueByIndex(Index)));
		}
		return Entries;
	}
}

UEnum* FEnumEditorUtils::CreateUserDefinedEnum(UObject* InParent, FName EnumName, EObjectFlags Flags)
{
	check(IsInGameThread());
	if (!InParent || EnumName.IsNone() || StaticFindObjectFast(nullptr, InParent, EnumName))
	{
		return nullptr;
	}
	UUserDefinedEnum* Enum = NewObject<UUserDefinedEnum>(InParent, UUserDefinedEnum::StaticClass(), EnumName, Flags);
	Enum->SetMetaData(TEXT("BlueprintType"), TEXT("true"));
	TArray<TPair<FName, int64>> Entries;
	Entries.Add(TPair<FName, int64>(FName(*Enum->GenerateFullEnumName(TEXT("NewEnumerator0"))), 0));
	Enum->UniqueNameIndex = 1;
	Enum->StandInSetEntries(Entries);
	return Enum;
}

void FEnumEditorUtils::AddNewEnumeratorForUserDefinedEnum(UUserDefinedEnum* Enum)
{
	check(IsInGameThread());
	if (!Enum) { return; }
	FString Name;
	do
	{
		Name = Enum->GenerateFullEnumName(*FString::Printf(TEXT("NewEnumerator%d"), Enum->UniqueNameIndex++));
	} while (Enum->GetIndexByNameString(Name, EGetByNameFlags::CaseSensitive) != INDEX_NONE);
	TArray<TPair<FName, int64>> Entries = EntriesOf(Enum);
	Entries.Add(TPair<FName, int64>(FName(*Name), Enum->GetMaxEnumValue() + 1));
	Enum->StandInSetEntries(Entries);
}

bool FEnumEditorUtils::RemoveEnumeratorFromUserDefinedEnum(UUserDefinedEnum* Enum, int32 EnumeratorIndex)
{
	check(IsInGameThread());
	if (!Enum || EnumeratorIndex < 0 || EnumeratorIndex >= Enum->StandInNumEnumerators() || Enum->StandInNumEnumerators() <= 1) { return false; }
	Enum->DisplayNameMap.Remove(FName(*Enum->GetNameStringByIndex(EnumeratorIndex)));
	TArray<TPair<FName, int64>> Entries = EntriesOf(Enum);
	Entries.RemoveAt(EnumeratorIndex);
	for (int32 Index = 0; Index < Entries.Num(); ++Index) { Entries[Index].Value = Index; }
	Enum->StandInSetEntries(Entries);
	return true;
}

bool FEnumEditorUtils::IsEnumeratorDisplayNameValid(const UUserDefinedEnum* Enum, int32 EnumeratorIndex, FText NewDisplayName)
{
	const FString Name = NewDisplayName.ToString().TrimStartAndEnd();
	if (!Enum || EnumeratorIndex < 0 || EnumeratorIndex >= Enum->StandInNumEnumerators() || Name.IsEmpty() || Name.Equals(TEXT("None"), ESearchCase::IgnoreCase))
	{
		return false;
	}
	for (int32 Index = 0, Count = Enum->StandInNumEnumerators(); Index < Count; ++Index)
	{
		if (Index != EnumeratorIndex && Enum->GetDisplayNameTextByIndex(Index).ToString().Equals(Name, ESearchCase::IgnoreCase)) { return false; }
	}
	return true;
}

bool FEnumEditorUtils::SetEnumeratorDisplayName(UUserDefinedEnum* Enum, int32 EnumeratorIndex, FText NewDisplayName)
{
	check(IsInGameThread());
	if (!IsEnumeratorDisplayNameValid(Enum, EnumeratorIndex, NewDisplayName)) { return false; }
	Enum->DisplayNameMap.Add(FName(*Enum->GetNameStringByIndex(EnumeratorIndex)), FText::FromString(NewDisplayName.ToString().TrimStartAndEnd()));
	Enum->StandInApplyDisplayNames();
	return true;
}

void FEnumEditorUtils::SetEnumeratorBitflagsTypeState(UUserDefinedEnum* Enum, bool bBitflagsType)
{
	check(IsInGameThread());
	if (!Enum) { return; }
	if (bBitflagsType) { Enum->SetMetaData(BitflagsKey, TEXT("")); }
	else { Enum->RemoveMetaData(BitflagsKey); }
	TArray<TPair<FName, int64>> Entries = EntriesOf(Enum);
	Enum->StandInSetEntries(Entries);
}

bool FEnumEditorUtils::IsEnumeratorBitflagsType(const UUserDefinedEnum* Enum)
{
	return Enum && Enum->HasMetaData(BitflagsKey);
}
