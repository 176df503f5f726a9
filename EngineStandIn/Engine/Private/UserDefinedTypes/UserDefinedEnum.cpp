#include "Engine/UserDefinedEnum.h"

#include "Misc/OutputDevice.h"
#include "StandIn/T3DValue.h"
#include "UObject/GeneratedCppIncludes.h"

using UE::CoreUObject::Private::FNativeClassDescription;

namespace
{
	const TCHAR* const EnumeratorLine = TEXT("CustomProperties Enumerator ");
	const TCHAR* const DisplayNameLine = TEXT("CustomProperties DisplayName ");
	const TCHAR* const BitflagsLine = TEXT("CustomProperties Bitflags");
	const TCHAR* const BitflagsKey = TEXT("Bitflags");
}

IMPLEMENT_CLASS_DESCRIBED(UUserDefinedEnum)
void UUserDefinedEnum::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("UniqueNameIndex"), &UUserDefinedEnum::UniqueNameIndex, TEXT("int32"))
	 .Property(TEXT("EnumDescription"), &UUserDefinedEnum::EnumDescription, TEXT("FText"));
}

FString UUserDefinedEnum::GenerateFullEnumName(const TCHAR* InEnumName) const
{
	return GetName() + TEXT("::") + InEnumName;
}

void UUserDefinedEnum::StandInSetEntries(TArray<TPair<FName, int64>>& InNames)
{
	const bool bBitflags = HasMetaData(BitflagsKey);
	SetEnums(InNames, ECppForm::Namespaced, bBitflags ? EEnumFlags::Flags : EEnumFlags::None, true);
	StandInApplyDisplayNames();
}

int32 UUserDefinedEnum::StandInNumEnumerators() const
{
	return ContainsExistingMax() ? FMath::Max(0, NumEnums() - 1) : NumEnums();
}

void UUserDefinedEnum::StandInApplyDisplayNames()
{
	// Entry metadata is kept by index: clear it all, then set it again by entry name.
	for (int32 Index = 0; Index < NumEnums() + 1; ++Index) { RemoveMetaData(TEXT("DisplayName"), Index); }
	for (int32 Index = 0, Count = StandInNumEnumerators(); Index < Count; ++Index)
	{
		if (const FText* DisplayName = DisplayNameMap.Find(FName(*GetNameStringByIndex(Index))))
		{
			SetMetaData(TEXT("DisplayName"), *DisplayName->ToString(), Index);
		}
	}
}

void UUserDefinedEnum::ExportCustomProperties(FOutputDevice& Out, uint32 Indent)
{
	const FString Prefix = FString::ChrN((int32)Indent, TEXT(' '));
	for (int32 Index = 0, Count = StandInNumEnumerators(); Index < Count; ++Index)
	{
		Out.Log(Prefix + EnumeratorLine + GetNameByIndex(Index).ToString() + TEXT(" ") + LexToString(GetValueByIndex(Index)) + LINE_TERMINATOR);
	}
	for (const TPair<FName, FText>& Entry : DisplayNameMap)
	{
		Out.Log(Prefix + DisplayNameLine + Entry.Key.ToString() + TEXT(" ") + UE::StandIn::QuoteT3DString(Entry.Value.ToString()) + LINE_TERMINATOR);
	}
	if (HasMetaData(BitflagsKey)) { Out.Log(Prefix + BitflagsLine + LINE_TERMINATOR); }
}

void UUserDefinedEnum::ImportCustomProperties(const TCHAR* SourceText, FFeedbackContext* Warn)
{
	TArray<FString> Lines;
	FString(SourceText).ParseIntoArrayLines(Lines);
	TArray<TPair<FName, int64>> Entries;
	TMap<FName, FText> DisplayNames;
	bool bBitflags = false;
	for (const FString& RawLine : Lines)
	{
		const FString Line = RawLine.TrimStartAndEnd();
		if (Line.StartsWith(EnumeratorLine, ESearchCase::CaseSensitive))
		{
			const FString Rest = Line.RightChop(FCString::Strlen(EnumeratorLine)).TrimStart();
			int32 Space = INDEX_NONE;
			if (!Rest.FindLastChar(TEXT(' '), Space) || Space == 0 || Space >= NAME_SIZE) { continue; }
			Entries.Add(TPair<FName, int64>(FName(*Rest.Left(Space)), FCString::Atoi64(*Rest.Mid(Space + 1))));
		}
		else if (Line.StartsWith(DisplayNameLine, ESearchCase::CaseSensitive))
		{
			const FString Rest = Line.RightChop(FCString::Strlen(DisplayNameLine)).TrimStart();
			int32 Space = INDEX_NONE;
			if (!Rest.FindChar(TEXT(' '), Space) || Space == 0 || Space >= NAME_SIZE) { continue; }
			DisplayNames.Add(FName(*Rest.Left(Space)), FText::FromString(UE::StandIn::ParseT3DValue(Rest.Mid(Space + 1)).AsString()));
		}
		else if (Line.Equals(BitflagsLine, ESearchCase::CaseSensitive))
		{
			bBitflags = true;
		}
	}
	DisplayNameMap = MoveTemp(DisplayNames);
	if (bBitflags) { SetMetaData(BitflagsKey, TEXT("")); }
	else { RemoveMetaData(BitflagsKey); }
	StandInSetEntries(Entries);
}

void UUserDefinedEnum::PostLoad()
{
	Super::PostLoad();
	StandInApplyDisplayNames();
}

void UUserDefinedEnum::PostEditUndo()
{
	Super::PostEditUndo();
	StandInApplyDisplayNames();
}
