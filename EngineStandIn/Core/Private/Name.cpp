#include "UObject/NameTypes.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
	// One global table of base texts. Comparison entries are keyed by the ASCII-folded text; display
	// entries by the exact spelling, so every FName can print the spelling it was made with.
	struct FNameTable
	{
		std::mutex Mutex;
		std::vector<std::u16string> Entries{ u"None" };
		std::unordered_map<std::u16string, uint32> Folded{ { u"none", 0 } };
		std::unordered_map<std::u16string, uint32> Exact{ { u"None", 0 } };

		static std::u16string Fold(std::u16string_view Text)
		{
			std::u16string Out(Text);
			for (char16_t& C : Out) { if (C >= 'A' && C <= 'Z') { C = (char16_t)(C + 32); } }
			return Out;
		}

		void Find(std::u16string_view Text, uint32& OutComparison, uint32& OutDisplay)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			const std::u16string Key(Text);
			auto ExactIt = Exact.find(Key);
			if (ExactIt == Exact.end())
			{
				Entries.push_back(Key);
				ExactIt = Exact.emplace(Key, (uint32)Entries.size() - 1).first;
			}
			OutDisplay = ExactIt->second;
			OutComparison = Folded.emplace(Fold(Text), OutDisplay).first->second;
		}

		std::u16string Get(uint32 Index)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return Entries[Index];
		}
	};

	FNameTable& Table()
	{
		static FNameTable Instance;
		return Instance;
	}

	// Splits "Base_12" into base and number (+1 stored); returns the base length.
	int32 SplitNumber(const TCHAR* Text, int32 Len, int32& OutNumber)
	{
		OutNumber = NAME_NO_NUMBER_INTERNAL;
		int32 Digits = 0;
		while (Digits < Len && FChar::IsDigit(Text[Len - 1 - Digits])) { ++Digits; }
		const int32 UnderscoreAt = Len - 1 - Digits;
		if (Digits == 0 || Digits > 10 || UnderscoreAt < 1 || Text[UnderscoreAt] != '_') { return Len; }
		if (Digits > 1 && Text[UnderscoreAt + 1] == '0') { return Len; }
		int64 Value = 0;
		for (int32 i = UnderscoreAt + 1; i < Len; ++i) { Value = Value * 10 + (Text[i] - '0'); }
		if (Value > 0x7ffffffeLL) { return Len; }
		OutNumber = (int32)Value + 1;
		return UnderscoreAt;
	}
}

FName::FName(const TCHAR* Name, EFindName)
{
	Init(Name, FCString::Strlen(Name));
}

FName::FName(const ANSICHAR* Name, EFindName) : FName(*FString(Name)) {}

FName::FName(const FString& Base, int32 InNumber)
{
	Init(*Base, Base.Len());
	if (!(ComparisonIndex == 0 && Number == NAME_NO_NUMBER_INTERNAL) || InNumber != NAME_NO_NUMBER_INTERNAL)
	{
		Number = InNumber;
	}
}

void FName::Init(const TCHAR* Text, int32 Len)
{
	checkf(Len < NAME_SIZE, TEXT("FName is too long (%d characters)"), Len);
	if (Len == 0) { return; }
	const int32 BaseLen = SplitNumber(Text, Len, Number);
	Table().Find(std::u16string_view(Text, (size_t)BaseLen), ComparisonIndex, DisplayIndex);
}

FString FName::GetPlainNameString() const { return FString(Table().Get(DisplayIndex)); }

FString FName::ToString() const
{
	FString Out = GetPlainNameString();
	if (Number != NAME_NO_NUMBER_INTERNAL && Number - 1 < 0)
	{
		Out += FString::Printf(TEXT("_%d"), Number - 1);
	}
	else if (Number != NAME_NO_NUMBER_INTERNAL)
	{
		// Object names carry numbers ("K2Node_CallFunction_12"): written without the formatter, as names are
		// printed all the time.
		TCHAR Digits[12];
		int32 First = UE_ARRAY_COUNT(Digits);
		for (uint32 Value = uint32(Number - 1); First == UE_ARRAY_COUNT(Digits) || Value != 0; Value /= 10) { Digits[--First] = TCHAR('0' + Value % 10); }
		Out.AppendChar(TEXT('_'));
		Out.AppendChars(Digits + First, UE_ARRAY_COUNT(Digits) - First);
	}
	return Out;
}

int32 FName::Compare(const FName& Other) const
{
	if (ComparisonIndex != Other.ComparisonIndex)
	{
		const int32 Diff = FCString::Stricmp(*GetPlainNameString(), *Other.GetPlainNameString());
		if (Diff != 0) { return Diff; }
	}
	return Number - Other.Number;
}
