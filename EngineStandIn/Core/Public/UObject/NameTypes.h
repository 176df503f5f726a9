// FName: a name compared without case (ASCII folding) that keeps the spelling it was made with.
// "" and "None" in any case are NAME_None. A trailing "_N" (N decimal, no leading zero except "0",
// at most 2^31-1) is stored as a number: "Foo_12" has base "Foo" and number 12 (stored +1 internally).
#pragma once

#include "Containers/UnrealString.h"

enum EName { NAME_None = 0 };
enum EFindName { FNAME_Find, FNAME_Add };

#define NAME_NO_NUMBER_INTERNAL 0
#define NAME_SIZE 1024

class CORE_API FName
{
public:
	FName() = default;
	FName(EName) {}
	FName(const TCHAR* Name, EFindName FindType = FNAME_Add);
	FName(const ANSICHAR* Name, EFindName FindType = FNAME_Add);
	FName(const FString& Name, EFindName FindType = FNAME_Add) : FName(*Name, FindType) {}
	FName(const FString& Base, int32 InNumber);
	FName(const TCHAR* Base, int32 InNumber) : FName(FString(Base), InNumber) {}

	bool IsNone() const { return ComparisonIndex == 0 && Number == NAME_NO_NUMBER_INTERNAL; }
	bool IsValid() const { return true; }
	FString ToString() const;
	void ToString(FString& Out) const;
	/** Into a buffer of OutSize characters (at least NAME_SIZE), without allocating; returns the length written. */
	uint32 ToString(TCHAR* Out, uint32 OutSize) const;
	void AppendString(FString& Out) const;
	/** The base text without the number suffix. */
	FString GetPlainNameString() const;
	int32 GetNumber() const { return Number; }
	void SetNumber(int32 InNumber) { Number = InNumber; }
	uint32 GetComparisonIndex() const { return ComparisonIndex; }
	bool IsEqual(const FName& Other) const { return *this == Other; }
	/** Orders by base text (without case), then number: Item_2 < item_3 < Item_10. */
	int32 Compare(const FName& Other) const;
	bool LexicalLess(const FName& Other) const { return Compare(Other) < 0; }
	bool FastLess(const FName& Other) const { return ComparisonIndex != Other.ComparisonIndex ? ComparisonIndex < Other.ComparisonIndex : Number < Other.Number; }

	bool operator==(const FName& Other) const { return ComparisonIndex == Other.ComparisonIndex && Number == Other.Number; }
	bool operator!=(const FName& Other) const { return !(*this == Other); }
	bool operator==(EName) const { return IsNone(); }
	bool operator!=(EName) const { return !IsNone(); }
	bool operator<(const FName& Other) const { return Compare(Other) < 0; }

	friend uint32 GetTypeHash(const FName& N) { return N.ComparisonIndex * 31u + (uint32)N.Number; }

private:
	uint32 ComparisonIndex = 0; // case-folded base entry
	uint32 DisplayIndex = 0;    // spelling as first given
	int32 Number = NAME_NO_NUMBER_INTERNAL;

	void Init(const TCHAR* Text, int32 Len);
};

inline FString LexToString(const FName& Name) { return Name.ToString(); }

struct FNameLexicalLess { bool operator()(const FName& A, const FName& B) const { return A.Compare(B) < 0; } };
struct FNameFastLess { bool operator()(const FName& A, const FName& B) const { return A.FastLess(B); } };

#define NAME_Name FName(TEXT("Name"))
