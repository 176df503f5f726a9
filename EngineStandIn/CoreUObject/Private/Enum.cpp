#include "ObjectRegistry.h"

namespace
{
	FString ShortEntryName(const FString& Name)
	{
		int32 Separator = Name.Find(TEXT("::"));
		return Separator == INDEX_NONE ? Name : Name.Mid(Separator + 2);
	}
}

bool UEnum::SetEnums(TArray<TPair<FName, int64>>& InNames, ECppForm InCppForm, EEnumFlags InFlags, bool bAddMaxKeyIfMissing)
{
	CppForm = InCppForm;
	EnumFlags = InFlags;
	Names = InNames;
	if (bAddMaxKeyIfMissing && !ContainsExistingMax())
	{
		const FString Prefix = GenerateEnumPrefix();
		const FString MaxName = CppForm == ECppForm::Regular ? Prefix + TEXT("_MAX") : GetName() + TEXT("::") + Prefix + TEXT("_MAX");
		Names.Add(TPair<FName, int64>(FName(*MaxName), GetMaxEnumValue() + 1));
	}
	return true;
}

bool UEnum::ContainsExistingMax() const
{
	for (const TPair<FName, int64>& Entry : Names)
	{
		if (ShortEntryName(Entry.Key.ToString()).EndsWith(TEXT("_MAX"), ESearchCase::CaseSensitive)) { return true; }
	}
	return false;
}

FString UEnum::GenerateEnumPrefix() const
{
	// Regular enums share the part of their first entry up to its last '_' ("ECC_WorldStatic" -> "ECC"); enum
	// classes and entries without '_' use the enum's name.
	if (CppForm != ECppForm::Regular || Names.Num() == 0) { return GetName(); }
	const FString First = Names[0].Key.ToString();
	int32 Underscore = INDEX_NONE;
	if (!First.FindLastChar(TEXT('_'), Underscore) || Underscore == 0) { return GetName(); }
	FString Prefix = First.Left(Underscore);
	for (const TPair<FName, int64>& Entry : Names)
	{
		if (!Entry.Key.ToString().StartsWith(Prefix + TEXT("_"), ESearchCase::CaseSensitive)) { return GetName(); }
	}
	return Prefix;
}

FName UEnum::GetNameByIndex(int32 Index) const { return Names.IsValidIndex(Index) ? Names[Index].Key : FName(); }
FName UEnum::GetNameByValue(int64 InValue) const { return GetNameByIndex(GetIndexByValue(InValue)); }
int64 UEnum::GetValueByIndex(int32 Index) const { return Names.IsValidIndex(Index) ? Names[Index].Value : (int64)INDEX_NONE; }

int32 UEnum::GetIndexByValue(int64 InValue) const
{
	for (int32 Index = 0; Index < Names.Num(); ++Index)
	{
		if (Names[Index].Value == InValue) { return Index; }
	}
	return INDEX_NONE;
}

int32 UEnum::GetIndexByName(const FName InName, EGetByNameFlags Flags) const
{
	return GetIndexByNameString(InName.ToString(), Flags);
}

int32 UEnum::GetIndexByNameString(const FString& SearchString, EGetByNameFlags Flags) const
{
	const ESearchCase::Type Case = (Flags & EGetByNameFlags::CaseSensitive) != EGetByNameFlags::None ? ESearchCase::CaseSensitive : ESearchCase::IgnoreCase;
	const FString Text = SearchString.TrimStartAndEnd();
	if (Text.IsEmpty()) { return INDEX_NONE; }
	const FString Qualified = GetName() + TEXT("::") + Text;
	for (int32 Index = 0; Index < Names.Num(); ++Index)
	{
		const FString Entry = Names[Index].Key.ToString();
		if (Entry.Equals(Text, Case) || Entry.Equals(Qualified, Case)) { return Index; }
	}
	// "Enum::Value" given for an entry stored without the enum's name.
	if (Text.StartsWith(GetName() + TEXT("::"), Case))
	{
		const FString Short = Text.Mid(GetName().Len() + 2);
		for (int32 Index = 0; Index < Names.Num(); ++Index)
		{
			if (Names[Index].Key.ToString().Equals(Short, Case)) { return Index; }
		}
	}
	return INDEX_NONE;
}

int64 UEnum::GetValueByName(const FName InName, EGetByNameFlags Flags) const { return GetValueByIndex(GetIndexByName(InName, Flags)); }
int64 UEnum::GetValueByNameString(const FString& SearchString, EGetByNameFlags Flags) const { return GetValueByIndex(GetIndexByNameString(SearchString, Flags)); }

FString UEnum::GetNameStringByIndex(int32 InIndex) const
{
	return Names.IsValidIndex(InIndex) ? ShortEntryName(Names[InIndex].Key.ToString()) : FString();
}

FString UEnum::GetNameStringByValue(int64 InValue) const { return GetNameStringByIndex(GetIndexByValue(InValue)); }

bool UEnum::FindNameStringByValue(FString& Out, int64 InValue) const
{
	const int32 Index = GetIndexByValue(InValue);
	if (Index == INDEX_NONE) { return false; }
	Out = GetNameStringByIndex(Index);
	return true;
}

FText UEnum::GetDisplayNameTextByIndex(int32 InIndex) const
{
	if (!Names.IsValidIndex(InIndex)) { return FText(); }
	const FString DisplayName = GetMetaData(TEXT("DisplayName"), InIndex);
	return FText::FromString(DisplayName.IsEmpty() ? GetNameStringByIndex(InIndex) : DisplayName);
}

FText UEnum::GetDisplayNameTextByValue(int64 InValue) const { return GetDisplayNameTextByIndex(GetIndexByValue(InValue)); }

FText UEnum::GetToolTipTextByIndex(int32 NameIndex) const
{
	const FString ToolTip = GetMetaData(TEXT("ToolTip"), NameIndex);
	return ToolTip.IsEmpty() ? GetDisplayNameTextByIndex(NameIndex) : FText::FromString(ToolTip);
}

int64 UEnum::GetMaxEnumValue() const
{
	int64 Max = -1;
	for (const TPair<FName, int64>& Entry : Names)
	{
		if (!ShortEntryName(Entry.Key.ToString()).EndsWith(TEXT("_MAX"), ESearchCase::CaseSensitive)) { Max = FMath::Max(Max, Entry.Value); }
	}
	return Max;
}

FString UEnum::GetMetaData(const TCHAR* Key, int32 NameIndex, bool bAllowRemap) const
{
	if (NameIndex == INDEX_NONE) { return UField::GetMetaData(Key); }
	const TMap<FName, FString>* Entry = EntryMetaData.Find(NameIndex);
	const FString* Value = Entry ? Entry->Find(FName(Key)) : nullptr;
	return Value ? *Value : FString();
}

bool UEnum::HasMetaData(const TCHAR* Key, int32 NameIndex) const
{
	if (NameIndex == INDEX_NONE) { return UField::HasMetaData(Key); }
	const TMap<FName, FString>* Entry = EntryMetaData.Find(NameIndex);
	return Entry && Entry->Contains(FName(Key));
}

void UEnum::SetMetaData(const TCHAR* Key, const TCHAR* InValue, int32 NameIndex)
{
	if (NameIndex == INDEX_NONE) { UField::SetMetaData(Key, InValue); return; }
	EntryMetaData.FindOrAdd(NameIndex).Add(FName(Key), FString(InValue));
}

void UEnum::RemoveMetaData(const TCHAR* Key, int32 NameIndex)
{
	if (NameIndex == INDEX_NONE) { UField::RemoveMetaData(Key); return; }
	if (TMap<FName, FString>* Entry = EntryMetaData.Find(NameIndex)) { Entry->Remove(FName(Key)); }
}

namespace UE::CoreUObject
{
	UEnum* FindEnumByPath(const TCHAR* Path) { return (UEnum*)StaticFindObject(UEnum::StaticClass(), nullptr, Path); }
	UScriptStruct* FindStructByPath(const TCHAR* Path) { return (UScriptStruct*)StaticFindObject(UScriptStruct::StaticClass(), nullptr, Path); }
}
