// FString: a string of UTF-16 code units (TCHAR). Length, indexes and Mid/Left/Right count code units
// and may split a surrogate pair.
//
// Case rules: ==, !=, < and GetTypeHash ignore case (so TMap/TSet keys of FString do); Equals and
// Compare are case-sensitive unless told otherwise; Find, Contains, StartsWith, EndsWith, Replace,
// ReplaceInline, Split and MatchesWildcard ignore case unless told otherwise; ParseIntoArray matches its
// delimiter case-sensitively. Case folding for comparison, hashing and ordering is ASCII only.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/CString.h"
#include "Misc/Char.h"

namespace ESearchCase { enum Type { CaseSensitive, IgnoreCase }; }
namespace ESearchDir { enum Type { FromStart, FromEnd }; }

namespace UE::Core::Private
{
	// One argument of a printf-style call, captured without losing its type.
	struct FFormatArg
	{
		enum EKind : uint8 { Signed, Unsigned, Double, WideString, AnsiString, Pointer } Kind;
		union
		{
			int64 I;
			uint64 U;
			double D;
			const TCHAR* W;
			const ANSICHAR* A;
			const void* P;
		};

		template <typename T>
		static FFormatArg Make(T Value)
		{
			using D = std::decay_t<T>;
			static_assert(!std::is_class_v<D>, "printf-style arguments must be numbers or pointers: pass *String for %s, not the FString itself");
			FFormatArg Arg;
			if constexpr (std::is_same_v<D, const TCHAR*> || std::is_same_v<D, TCHAR*>) { Arg.Kind = WideString; Arg.W = Value; }
			else if constexpr (std::is_same_v<D, const ANSICHAR*> || std::is_same_v<D, ANSICHAR*>) { Arg.Kind = AnsiString; Arg.A = Value; }
			else if constexpr (std::is_pointer_v<D> || std::is_null_pointer_v<D>) { Arg.Kind = Pointer; Arg.P = (const void*)Value; }
			else if constexpr (std::is_floating_point_v<D>) { Arg.Kind = Double; Arg.D = (double)Value; }
			else if constexpr (std::is_enum_v<D>) { Arg.Kind = Signed; Arg.I = (int64)Value; }
			else if constexpr (std::is_signed_v<D>) { Arg.Kind = Signed; Arg.I = (int64)Value; }
			else { Arg.Kind = Unsigned; Arg.U = (uint64)Value; }
			return Arg;
		}
	};

	CORE_API void FormatInto(std::u16string& Out, const TCHAR* Format, const FFormatArg* Args, int32 NumArgs);
}

class CORE_API FString
{
public:
	typedef TCHAR ElementType;

	FString() = default;
	FString(const TCHAR* Str) : Data(Str ? std::u16string_view(Str) : std::u16string_view()) {}
	FString(const ANSICHAR* Str);
	FString(int32 Count, const TCHAR* Str) { if (Str && Count > 0) { Data.assign(Str, (size_t)Count); } }
	explicit FString(std::u16string_view View) : Data(View) {}
	explicit FString(std::u16string&& Str) : Data(MoveTemp(Str)) {}
	FString(const FString&) = default;
	FString(FString&&) noexcept = default;
	FString& operator=(const FString&) = default;
	FString& operator=(FString&&) noexcept = default;
	FString& operator=(const TCHAR* Str) { Data = Str ? Str : u""; return *this; }

	// Access
	const TCHAR* operator*() const { return Data.c_str(); }
	int32 Len() const { return (int32)Data.size(); }
	bool IsEmpty() const { return Data.empty(); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }
	TCHAR& operator[](int32 Index) { checkf(IsValidIndex(Index), TEXT("String index out of bounds: %d of %d"), Index, Len()); return Data[(size_t)Index]; }
	const TCHAR& operator[](int32 Index) const { checkf(IsValidIndex(Index), TEXT("String index out of bounds: %d of %d"), Index, Len()); return Data[(size_t)Index]; }
	const std::u16string& GetStdString() const { return Data; }
	std::u16string_view View() const { return Data; }
	void Empty(int32 Slack = 0) { Data.clear(); Data.shrink_to_fit(); if (Slack) { Data.reserve((size_t)Slack); } }
	void Reset(int32 Slack = 0) { Data.clear(); if (Slack) { Data.reserve((size_t)Slack); } }
	void Reserve(int32 Count) { Data.reserve((size_t)Count); }
	void Shrink() { Data.shrink_to_fit(); }
	SIZE_T GetAllocatedSize() const { return Data.capacity() * sizeof(TCHAR); }

	// Building
	FString& Append(const TCHAR* Str, int32 Count) { if (Str && Count > 0) { Data.append(Str, (size_t)Count); } return *this; }
	FString& Append(const FString& Str) { Data += Str.Data; return *this; }
	FString& Append(const TCHAR* Str) { if (Str) { Data += Str; } return *this; }
	FString& AppendChar(TCHAR C) { Data += C; return *this; }
	FString& AppendChars(const TCHAR* Str, int32 Count) { return Append(Str, Count); }
	FString& operator+=(const FString& Str) { Data += Str.Data; return *this; }
	FString& operator+=(const TCHAR* Str) { if (Str) { Data += Str; } return *this; }
	FString& operator+=(TCHAR C) { Data += C; return *this; }
	void InsertAt(int32 Index, TCHAR C) { check(Index >= 0 && Index <= Len()); Data.insert((size_t)Index, 1, C); }
	void InsertAt(int32 Index, const FString& Str) { check(Index >= 0 && Index <= Len()); Data.insert((size_t)Index, Str.Data); }
	void RemoveAt(int32 Index, int32 Count = 1) { check(Index >= 0 && Count >= 0 && Index + Count <= Len()); Data.erase((size_t)Index, (size_t)Count); }
	bool RemoveFromStart(const FString& Prefix, ESearchCase::Type Case = ESearchCase::IgnoreCase);
	bool RemoveFromEnd(const FString& Suffix, ESearchCase::Type Case = ESearchCase::IgnoreCase);
	/** Appends a path segment with one '/' between (see FPaths::Combine). */
	FString& PathAppend(const TCHAR* Str, int32 StrLength);
	FString& operator/=(const FString& Str) { return PathAppend(*Str, Str.Len()); }
	FString& operator/=(const TCHAR* Str) { return PathAppend(Str, FCString::Strlen(Str)); }

	// Comparison
	bool Equals(const FString& Other, ESearchCase::Type Case = ESearchCase::CaseSensitive) const;
	int32 Compare(const FString& Other, ESearchCase::Type Case = ESearchCase::CaseSensitive) const;
	bool StartsWith(const FString& Prefix, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
	bool StartsWith(const TCHAR* Prefix, ESearchCase::Type Case = ESearchCase::IgnoreCase) const { return StartsWith(FString(Prefix), Case); }
	bool EndsWith(const FString& Suffix, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
	bool EndsWith(const TCHAR* Suffix, ESearchCase::Type Case = ESearchCase::IgnoreCase) const { return EndsWith(FString(Suffix), Case); }
	bool MatchesWildcard(const FString& Wildcard, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;

	// Searching
	int32 Find(const TCHAR* SubStr, ESearchCase::Type Case = ESearchCase::IgnoreCase, ESearchDir::Type Dir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
	int32 Find(const FString& SubStr, ESearchCase::Type Case = ESearchCase::IgnoreCase, ESearchDir::Type Dir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const { return Find(*SubStr, Case, Dir, StartPosition); }
	bool Contains(const TCHAR* SubStr, ESearchCase::Type Case = ESearchCase::IgnoreCase, ESearchDir::Type Dir = ESearchDir::FromStart) const { return Find(SubStr, Case, Dir) != INDEX_NONE; }
	bool Contains(const FString& SubStr, ESearchCase::Type Case = ESearchCase::IgnoreCase, ESearchDir::Type Dir = ESearchDir::FromStart) const { return Find(*SubStr, Case, Dir) != INDEX_NONE; }
	bool FindChar(TCHAR C, int32& OutIndex) const { const size_t P = Data.find(C); OutIndex = P == std::u16string::npos ? INDEX_NONE : (int32)P; return OutIndex != INDEX_NONE; }
	bool FindLastChar(TCHAR C, int32& OutIndex) const { const size_t P = Data.rfind(C); OutIndex = P == std::u16string::npos ? INDEX_NONE : (int32)P; return OutIndex != INDEX_NONE; }
	template <typename PredicateType>
	int32 FindLastCharByPredicate(PredicateType Pred, int32 Count) const { for (int32 i = FMathMin(Count, Len()) - 1; i >= 0; --i) { if (Pred(Data[(size_t)i])) { return i; } } return INDEX_NONE; }
	template <typename PredicateType>
	int32 FindLastCharByPredicate(PredicateType Pred) const { return FindLastCharByPredicate(Pred, Len()); }
	bool Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase::Type Case = ESearchCase::IgnoreCase, ESearchDir::Type Dir = ESearchDir::FromStart) const;

	// Slicing (counts clamp to the string)
	FString Left(int32 Count) const { return FString(Data.substr(0, (size_t)Clamp(Count))); }
	FString LeftChop(int32 Count) const { return Left(Len() - Clamp(Count)); }
	FString Right(int32 Count) const { const int32 C = Clamp(Count); return FString(Data.substr((size_t)(Len() - C))); }
	FString RightChop(int32 Count) const { const int32 C = Clamp(Count); return FString(Data.substr((size_t)C)); }
	FString Mid(int32 Start, int32 Count = 0x7fffffff) const;
	void LeftInline(int32 Count, bool = true) { *this = Left(Count); }
	void LeftChopInline(int32 Count, bool = true) { *this = LeftChop(Count); }
	void RightInline(int32 Count, bool = true) { *this = Right(Count); }
	void RightChopInline(int32 Count, bool = true) { *this = RightChop(Count); }
	void MidInline(int32 Start, int32 Count = 0x7fffffff, bool = true) { *this = Mid(Start, Count); }

	// Transforming
	FString TrimStart() const&;
	FString TrimEnd() const&;
	FString TrimStartAndEnd() const&;
	void TrimStartInline() { *this = TrimStart(); }
	void TrimEndInline() { *this = TrimEnd(); }
	void TrimStartAndEndInline() { *this = TrimStartAndEnd(); }
	FString TrimQuotes(bool* bQuotesRemoved = nullptr) const;
	void TrimQuotesInline(bool* bQuotesRemoved = nullptr) { *this = TrimQuotes(bQuotesRemoved); }
	FString TrimChar(TCHAR C, bool* bCharRemoved = nullptr) const;
	FString ToUpper() const&;
	FString ToLower() const&;
	void ToUpperInline() { *this = ToUpper(); }
	void ToLowerInline() { *this = ToLower(); }
	FString Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type Case = ESearchCase::IgnoreCase) const&;
	int32 ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase::Type Case = ESearchCase::IgnoreCase);
	void ReplaceCharInline(TCHAR From, TCHAR To, ESearchCase::Type Case = ESearchCase::IgnoreCase);
	FString ReplaceCharWithEscapedChar() const;
	FString ReplaceEscapedCharWithChar() const;
	FString ReplaceQuotesWithEscapedQuotes() const&;
	FString LeftPad(int32 Count) const;
	FString RightPad(int32 Count) const;
	FString Reverse() const { FString R(*this); std::reverse(R.Data.begin(), R.Data.end()); return R; }
	void ReverseString() { std::reverse(Data.begin(), Data.end()); }
	FString ConvertTabsToSpaces(int32 Spaces) const;

	// Splitting
	int32 ParseIntoArray(TArray<FString>& Out, const TCHAR* Delim, bool bCullEmpty = true) const;
	int32 ParseIntoArray(TArray<FString>& Out, const TCHAR* const* Delims, int32 NumDelims, bool bCullEmpty = true) const;
	int32 ParseIntoArrayLines(TArray<FString>& Out, bool bCullEmpty = true) const;
	int32 ParseIntoArrayWS(TArray<FString>& Out, const TCHAR* ExtraDelim = nullptr, bool bCullEmpty = true) const;

	// Numbers
	bool IsNumeric() const { return FCString::IsNumeric(**this); }
	bool ToBool() const { return FCString::ToBool(**this); }
	static FString FromInt(int32 Value);
	/** printf("%f"), then trailing zeros removed down to MinFractionalDigits; -0 prints as 0. */
	static FString SanitizeFloat(double Value, int32 MinFractionalDigits = 1);
	static FString Chr(TCHAR C) { FString S; S.Data.assign(1, C); return S; }
	static FString ChrN(int32 Count, TCHAR C) { FString S; if (Count > 0) { S.Data.assign((size_t)Count, C); } return S; }
	static FString FromHexBlob(const uint8* Bytes, uint32 Count);
	static FString ConstructFromPtrSize(const TCHAR* Ptr, int32 Size) { return FString(Size, Ptr); }

	/** printf in the "C" locale; %s takes const TCHAR* (pass *String). */
	template <typename FormatType, typename... Types>
	static FString Printf(const FormatType& Format, Types... Args)
	{
		const UE::Core::Private::FFormatArg Packed[sizeof...(Types) + 1] = { UE::Core::Private::FFormatArg::Make(Args)..., UE::Core::Private::FFormatArg::Make(0) };
		FString Result;
		UE::Core::Private::FormatInto(Result.Data, static_cast<const TCHAR*>(Format), Packed, (int32)sizeof...(Types));
		return Result;
	}
	template <typename FormatType, typename... Types>
	FString& Appendf(const FormatType& Format, Types... Args) { return Append(Printf(Format, Args...)); }

	template <typename RangeType>
	static FString Join(const RangeType& Range, const TCHAR* Separator)
	{
		FString Result;
		bool bFirst = true;
		for (const auto& Item : Range) { if (!bFirst) { Result += Separator; } bFirst = false; Result += Item; }
		return Result;
	}
	template <typename RangeType, typename ProjectionType>
	static FString JoinBy(const RangeType& Range, const TCHAR* Separator, ProjectionType Proj)
	{
		FString Result;
		bool bFirst = true;
		for (const auto& Item : Range) { if (!bFirst) { Result += Separator; } bFirst = false; Result += Proj(Item); }
		return Result;
	}

	// Iteration over code units
	TCHAR* begin() { return Data.data(); }
	TCHAR* end() { return Data.data() + Data.size(); }
	const TCHAR* begin() const { return Data.data(); }
	const TCHAR* end() const { return Data.data() + Data.size(); }

	friend FString operator+(const FString& A, const FString& B) { FString R(A); R += B; return R; }
	friend FString operator+(FString&& A, const FString& B) { A += B; return MoveTemp(A); }
	friend FString operator+(const FString& A, const TCHAR* B) { FString R(A); R += B; return R; }
	friend FString operator+(FString&& A, const TCHAR* B) { A += B; return MoveTemp(A); }
	friend FString operator+(const TCHAR* A, const FString& B) { FString R(A); R += B; return R; }
	friend FString operator+(const FString& A, TCHAR B) { FString R(A); R += B; return R; }
	friend FString operator/(const FString& A, const FString& B) { FString R(A); R /= B; return R; }
	friend FString operator/(const FString& A, const TCHAR* B) { FString R(A); R /= B; return R; }
	friend FString operator/(const TCHAR* A, const FString& B) { FString R(A); R /= B; return R; }

	friend bool operator==(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::IgnoreCase); }
	friend bool operator==(const FString& A, const TCHAR* B) { return FCString::Stricmp(*A, B ? B : u"") == 0; }
	friend bool operator==(const TCHAR* A, const FString& B) { return B == A; }
	friend bool operator!=(const FString& A, const FString& B) { return !(A == B); }
	friend bool operator!=(const FString& A, const TCHAR* B) { return !(A == B); }
	friend bool operator!=(const TCHAR* A, const FString& B) { return !(B == A); }
	friend bool operator<(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; }
	friend bool operator>(const FString& A, const FString& B) { return B < A; }
	friend bool operator<=(const FString& A, const FString& B) { return !(B < A); }
	friend bool operator>=(const FString& A, const FString& B) { return !(A < B); }

private:
	std::u16string Data;

	int32 Clamp(int32 Count) const { return Count < 0 ? 0 : (Count > Len() ? Len() : Count); }
	template <typename T> static T FMathMin(T A, T B) { return A < B ? A : B; }
};

/** Case-insensitive (ASCII folding) hash, matching FString's operator==. */
CORE_API uint32 GetTypeHash(const FString& S);

/** Tests whether a string has the whole-number form (optional sign, digits). Used by small parsers. */
inline const TCHAR* ToCStr(const FString& S) { return *S; }

CORE_API FString LexToString(int32 Value);
CORE_API FString LexToString(int64 Value);
CORE_API FString LexToString(uint32 Value);
CORE_API FString LexToString(uint64 Value);
CORE_API FString LexToString(float Value);
CORE_API FString LexToString(double Value);
CORE_API FString LexToString(bool Value);
inline FString LexToString(const FString& Value) { return Value; }
inline FString LexToString(const TCHAR* Value) { return FString(Value); }
CORE_API void LexFromString(int32& Out, const TCHAR* In);
CORE_API void LexFromString(int64& Out, const TCHAR* In);
CORE_API void LexFromString(uint32& Out, const TCHAR* In);
CORE_API void LexFromString(float& Out, const TCHAR* In);
CORE_API void LexFromString(double& Out, const TCHAR* In);
CORE_API void LexFromString(bool& Out, const TCHAR* In);
inline void LexFromString(FString& Out, const TCHAR* In) { Out = In; }
CORE_API bool LexTryParseString(int32& Out, const TCHAR* In);
CORE_API bool LexTryParseString(int64& Out, const TCHAR* In);
CORE_API bool LexTryParseString(float& Out, const TCHAR* In);
CORE_API bool LexTryParseString(double& Out, const TCHAR* In);

/** Hex text of bytes, upper case. */
CORE_API FString BytesToHex(const uint8* Bytes, int32 Count);
CORE_API int32 HexToBytes(const FString& Hex, uint8* OutBytes);

namespace UE::Core::Private
{
	[[noreturn]] CORE_API void CheckFailedMessage(const char* Expr, const char* File, int Line, const FString& Message);

	template <typename... Types>
	void CheckFailedf(const char* Expr, const char* File, int Line, const TCHAR* Format, Types... Args)
	{
		CheckFailedMessage(Expr, File, Line, FString::Printf(Format, Args...));
	}
}
