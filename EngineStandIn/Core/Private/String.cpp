#include "Containers/UnrealString.h"
#include "Containers/StringConv.h"
#include "Misc/CString.h"
#include "Misc/Char.h"

#include <cerrno>
#include <cmath>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
	FORCEINLINE TCHAR FoldAscii(TCHAR C) { return (C >= 'A' && C <= 'Z') ? (TCHAR)(C + 32) : C; }

	bool UnitsEqual(const TCHAR* A, const TCHAR* B, size_t Count, ESearchCase::Type Case)
	{
		if (Case == ESearchCase::CaseSensitive) { return std::char_traits<char16_t>::compare(A, B, Count) == 0; }
		for (size_t i = 0; i < Count; ++i) { if (FoldAscii(A[i]) != FoldAscii(B[i])) { return false; } }
		return true;
	}

	int32 CompareUnits(std::u16string_view A, std::u16string_view B, ESearchCase::Type Case)
	{
		const size_t Count = std::min(A.size(), B.size());
		for (size_t i = 0; i < Count; ++i)
		{
			const TCHAR CA = Case == ESearchCase::IgnoreCase ? FoldAscii(A[i]) : A[i];
			const TCHAR CB = Case == ESearchCase::IgnoreCase ? FoldAscii(B[i]) : B[i];
			if (CA != CB) { return CA < CB ? -1 : 1; }
		}
		return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
	}

	// Parses digits for Atoi-like functions: leading whitespace, optional sign, decimal digits.
	int64 ParseDecimalPrefix(const TCHAR* S, int64 Lo, int64 Hi)
	{
		if (!S) { return 0; }
		while (*S && FChar::IsWhitespace(*S)) { ++S; }
		bool bNegative = false;
		if (*S == '+' || *S == '-') { bNegative = *S == '-'; ++S; }
		int64 Value = 0;
		bool bSaturated = false;
		for (; *S >= '0' && *S <= '9'; ++S)
		{
			if (!bSaturated)
			{
				if (Value > (INT64_MAX - (*S - '0')) / 10) { bSaturated = true; }
				else { Value = Value * 10 + (*S - '0'); }
			}
		}
		if (bSaturated) { return bNegative ? Lo : Hi; }
		Value = bNegative ? -Value : Value;
		return Value < Lo ? Lo : (Value > Hi ? Hi : Value);
	}

	std::string NarrowAscii(const TCHAR* S, const TCHAR** OutEnd = nullptr)
	{
		std::string Out;
		const TCHAR* P = S;
		for (; P && *P && *P < 0x80; ++P) { Out += (char)*P; }
		if (OutEnd) { *OutEnd = P; }
		return Out;
	}

	void AppendAscii(std::u16string& Out, const char* Text, int Len)
	{
		for (int i = 0; i < Len; ++i) { Out += (TCHAR)(unsigned char)Text[i]; }
	}

	// Applies width and '-' alignment to an already converted string argument.
	void AppendPadded(std::u16string& Out, std::u16string_view Text, int Width, bool bLeftAlign)
	{
		const int Pad = Width > (int)Text.size() ? Width - (int)Text.size() : 0;
		if (!bLeftAlign) { Out.append((size_t)Pad, u' '); }
		Out.append(Text);
		if (bLeftAlign) { Out.append((size_t)Pad, u' '); }
	}
}

// ---------------------------------------------------------------------------------------------
// printf-style formatting

namespace UE::Core::Private
{
	void FormatInto(std::u16string& Out, const TCHAR* Format, const FFormatArg* Args, int32 NumArgs)
	{
		if (!Format) { return; }
		int32 NextArg = 0;
		auto TakeArg = [&](FFormatArg& OutArg) -> bool
		{
			if (NextArg >= NumArgs) { return false; }
			OutArg = Args[NextArg++];
			return true;
		};
		for (const TCHAR* P = Format; *P; ++P)
		{
			if (*P != '%') { Out += *P; continue; }
			const TCHAR* SpecStart = P++;
			if (*P == '%') { Out += u'%'; continue; }

			std::string Spec = "%";
			bool bLeftAlign = false;
			while (*P == '-' || *P == '+' || *P == ' ' || *P == '#' || *P == '0')
			{
				bLeftAlign |= *P == '-';
				Spec += (char)*P++;
			}
			int Width = -1;
			if (*P == '*')
			{
				FFormatArg W{};
				Width = TakeArg(W) ? (int)(W.Kind == FFormatArg::Double ? (int64)W.D : W.I) : 0;
				if (Width < 0) { bLeftAlign = true; Spec += '-'; Width = -Width; }
				Spec += std::to_string(Width);
				++P;
			}
			else
			{
				for (; *P >= '0' && *P <= '9'; ++P) { Width = (Width < 0 ? 0 : Width * 10) + (*P - '0'); Spec += (char)*P; }
			}
			int Precision = -1;
			if (*P == '.')
			{
				Spec += '.';
				++P;
				Precision = 0;
				if (*P == '*')
				{
					FFormatArg Pr{};
					Precision = TakeArg(Pr) ? (int)Pr.I : 0;
					Spec += std::to_string(Precision);
					++P;
				}
				else
				{
					for (; *P >= '0' && *P <= '9'; ++P) { Precision = Precision * 10 + (*P - '0'); Spec += (char)*P; }
				}
			}
			// Length modifiers carry no information here: the argument's own type decides.
			while (*P == 'h' || *P == 'l' || *P == 'L' || *P == 'z' || *P == 'j' || *P == 't' || *P == 'q') { ++P; }
			if (*P == 'I' && P[1] == '6' && P[2] == '4') { P += 3; }
			const TCHAR Conv = *P;
			if (!Conv) { Out.append(SpecStart, P); break; }

			FFormatArg Arg{};
			if (!TakeArg(Arg)) { Out.append(SpecStart, P + 1); continue; }

			char Buffer[512];
			int Written = 0;
			switch (Conv)
			{
			case 'd': case 'i':
			{
				const int64 V = Arg.Kind == FFormatArg::Double ? (int64)Arg.D : Arg.I;
				Written = std::snprintf(Buffer, sizeof(Buffer), (Spec + "lld").c_str(), (long long)V);
				break;
			}
			case 'u': case 'x': case 'X': case 'o':
			{
				uint64 V = Arg.Kind == FFormatArg::Double ? (uint64)(int64)Arg.D : Arg.U;
				if (Arg.Kind == FFormatArg::Signed && Arg.I < 0 && Arg.I >= INT32_MIN) { V = (uint64)(uint32)(int32)Arg.I; }
				Written = std::snprintf(Buffer, sizeof(Buffer), (Spec + "ll" + (char)Conv).c_str(), (unsigned long long)V);
				break;
			}
			case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
			{
				const double V = Arg.Kind == FFormatArg::Double ? Arg.D : (Arg.Kind == FFormatArg::Signed ? (double)Arg.I : (double)Arg.U);
				Written = std::snprintf(Buffer, sizeof(Buffer), (Spec + (char)Conv).c_str(), V);
				if (Written >= (int)sizeof(Buffer))
				{
					std::string Big((size_t)Written + 1, '\0');
					std::snprintf(Big.data(), Big.size(), (Spec + (char)Conv).c_str(), V);
					AppendAscii(Out, Big.c_str(), Written);
					continue;
				}
				break;
			}
			case 'c':
			{
				const TCHAR C = (TCHAR)(Arg.Kind == FFormatArg::Double ? (int64)Arg.D : Arg.I);
				AppendPadded(Out, std::u16string_view(&C, 1), Width, bLeftAlign);
				continue;
			}
			case 's': case 'S':
			{
				std::u16string Text;
				if (Arg.Kind == FFormatArg::WideString) { Text = Arg.W ? Arg.W : u"(null)"; }
				else if (Arg.Kind == FFormatArg::AnsiString) { Text = Arg.A ? Utf8ToUtf16(Arg.A, (int32)std::char_traits<char>::length(Arg.A)) : u"(null)"; }
				else { checkf(false, TEXT("%%s takes a TCHAR string")); }
				if (Precision >= 0 && (size_t)Precision < Text.size()) { Text.resize((size_t)Precision); }
				AppendPadded(Out, Text, Width, bLeftAlign);
				continue;
			}
			case 'p':
				Written = std::snprintf(Buffer, sizeof(Buffer), (Spec + "p").c_str(), Arg.P);
				break;
			default:
				Out.append(SpecStart, P + 1);
				continue;
			}
			AppendAscii(Out, Buffer, std::min(Written, (int)sizeof(Buffer) - 1));
		}
	}

	std::string Utf16ToUtf8(const TCHAR* Src, int32 Len)
	{
		std::string Out;
		if (!Src || Len <= 0) { return Out; }
		// Most text is ASCII: narrowed unit by unit (eight at a time where the processor allows), without the
		// converter's two passes.
		Out.resize((size_t)Len);
		int32 Ascii = 0;
#if defined(__SSE2__)
		const __m128i NonAscii = _mm_set1_epi16((short)0xFF80);
		for (; Ascii + 8 <= Len; Ascii += 8)
		{
			const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + Ascii));
			if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(Units, NonAscii), _mm_setzero_si128())) != 0xFFFF) { break; }
			_mm_storel_epi64(reinterpret_cast<__m128i*>(Out.data() + Ascii), _mm_packus_epi16(Units, Units));
		}
#endif
		for (; Ascii < Len && Src[Ascii] < 0x80; ++Ascii) { Out[(size_t)Ascii] = (char)Src[Ascii]; }
		if (Ascii == Len) { return Out; }
		Out.clear();
		UErrorCode Status = U_ZERO_ERROR;
		int32_t Needed = 0;
		u_strToUTF8WithSub(nullptr, 0, &Needed, Src, Len, '?', nullptr, &Status);
		Status = U_ZERO_ERROR;
		Out.resize((size_t)Needed);
		u_strToUTF8WithSub(Out.data(), Needed, &Needed, Src, Len, '?', nullptr, &Status);
		if (U_FAILURE(Status)) { Out.clear(); }
		return Out;
	}

	std::u16string Utf8ToUtf16(const ANSICHAR* Src, int32 Len)
	{
		std::u16string Out;
		if (!Src || Len <= 0) { return Out; }
		UErrorCode Status = U_ZERO_ERROR;
		int32_t Needed = 0;
		u_strFromUTF8WithSub(nullptr, 0, &Needed, Src, Len, '?', nullptr, &Status);
		Status = U_ZERO_ERROR;
		Out.resize((size_t)Needed);
		u_strFromUTF8WithSub(Out.data(), Needed, &Needed, Src, Len, '?', nullptr, &Status);
		if (U_FAILURE(Status)) { Out.clear(); }
		return Out;
	}
}

// ---------------------------------------------------------------------------------------------
// FCString

int32 FCString::Strlen(const TCHAR* S) { return S ? (int32)std::char_traits<char16_t>::length(S) : 0; }
namespace
{
	// Two terminated texts compared in one pass up to the first difference: sorts compare names that share long
	// prefixes, and measuring both texts first would read each of them twice. The shorter of two texts that agree up
	// to its end comes first, as its terminator is less than any other unit.
	template <ESearchCase::Type Case>
	int32 CompareTerminated(const TCHAR* A, const TCHAR* B)
	{
		A = A ? A : u"";
		B = B ? B : u"";
		for (;; ++A, ++B)
		{
			const TCHAR CA = Case == ESearchCase::IgnoreCase ? FoldAscii(*A) : *A;
			const TCHAR CB = Case == ESearchCase::IgnoreCase ? FoldAscii(*B) : *B;
			if (CA != CB) { return CA < CB ? -1 : 1; }
			if (CA == 0) { return 0; }
		}
	}
}
int32 FCString::Strcmp(const TCHAR* A, const TCHAR* B) { return CompareTerminated<ESearchCase::CaseSensitive>(A, B); }
int32 FCString::Stricmp(const TCHAR* A, const TCHAR* B) { return CompareTerminated<ESearchCase::IgnoreCase>(A, B); }
namespace
{
	/** At most Count units of S, up to its terminator: callers compare a short prefix inside a long text. */
	std::u16string_view BoundedView(const TCHAR* S, SIZE_T Count)
	{
		if (!S) { return std::u16string_view(); }
		SIZE_T Length = 0;
		while (Length < Count && S[Length]) { ++Length; }
		return std::u16string_view(S, Length);
	}
}
int32 FCString::Strncmp(const TCHAR* A, const TCHAR* B, SIZE_T Count)
{
	return CompareUnits(BoundedView(A, Count), BoundedView(B, Count), ESearchCase::CaseSensitive);
}
int32 FCString::Strnicmp(const TCHAR* A, const TCHAR* B, SIZE_T Count)
{
	return CompareUnits(BoundedView(A, Count), BoundedView(B, Count), ESearchCase::IgnoreCase);
}
const TCHAR* FCString::Strstr(const TCHAR* Str, const TCHAR* Find)
{
	if (!Str || !Find) { return nullptr; }
	const size_t Pos = std::u16string_view(Str).find(Find);
	return Pos == std::u16string_view::npos ? nullptr : Str + Pos;
}
const TCHAR* FCString::Stristr(const TCHAR* Str, const TCHAR* Find)
{
	if (!Str || !Find) { return nullptr; }
	const FString S(Str);
	const int32 Pos = S.Find(Find, ESearchCase::IgnoreCase);
	return Pos == INDEX_NONE ? nullptr : Str + Pos;
}
const TCHAR* FCString::Strchr(const TCHAR* Str, TCHAR C)
{
	for (; Str && *Str; ++Str) { if (*Str == C) { return Str; } }
	return (Str && C == 0) ? Str : nullptr;
}
const TCHAR* FCString::Strrchr(const TCHAR* Str, TCHAR C)
{
	const TCHAR* Last = nullptr;
	for (; Str && *Str; ++Str) { if (*Str == C) { Last = Str; } }
	return Last;
}
TCHAR* FCString::Strncpy(TCHAR* Dest, const TCHAR* Src, SIZE_T MaxLen)
{
	if (MaxLen == 0) { return Dest; }
	SIZE_T i = 0;
	for (; i + 1 < MaxLen && Src && Src[i]; ++i) { Dest[i] = Src[i]; }
	Dest[i] = 0;
	return Dest;
}
int32 FCString::Atoi(const TCHAR* S) { return (int32)ParseDecimalPrefix(S, INT32_MIN, INT32_MAX); }
int64 FCString::Atoi64(const TCHAR* S) { return ParseDecimalPrefix(S, INT64_MIN, INT64_MAX); }
double FCString::Atod(const TCHAR* S)
{
	if (!S) { return 0.0; }
	while (*S && FChar::IsWhitespace(*S)) { ++S; }
	const std::string Narrow = NarrowAscii(S);
	// strtod_l would need a locale object; the process never changes LC_NUMERIC from "C".
	char* End = nullptr;
	const double V = std::strtod(Narrow.c_str(), &End);
	return End == Narrow.c_str() ? 0.0 : V;
}
float FCString::Atof(const TCHAR* S) { return (float)Atod(S); }
int64 FCString::Strtoi64(const TCHAR* S, TCHAR** End, int32 Base)
{
	if (!S) { if (End) { *End = nullptr; } return 0; }
	const TCHAR* AsciiEnd = nullptr;
	const std::string Narrow = NarrowAscii(S, &AsciiEnd);
	char* NarrowEnd = nullptr;
	errno = 0;
	const long long V = std::strtoll(Narrow.c_str(), &NarrowEnd, Base);
	if (End) { *End = const_cast<TCHAR*>(S + (NarrowEnd - Narrow.c_str())); }
	return (int64)V;
}
uint64 FCString::Strtoui64(const TCHAR* S, TCHAR** End, int32 Base)
{
	if (!S) { if (End) { *End = nullptr; } return 0; }
	const std::string Narrow = NarrowAscii(S);
	char* NarrowEnd = nullptr;
	const unsigned long long V = std::strtoull(Narrow.c_str(), &NarrowEnd, Base);
	if (End) { *End = const_cast<TCHAR*>(S + (NarrowEnd - Narrow.c_str())); }
	return (uint64)V;
}
int32 FCString::Strtoi(const TCHAR* S, TCHAR** End, int32 Base)
{
	const int64 V = Strtoi64(S, End, Base);
	return V < INT32_MIN ? INT32_MIN : (V > INT32_MAX ? INT32_MAX : (int32)V);
}
bool FCString::IsNumeric(const TCHAR* S)
{
	if (!S || !*S) { return false; }
	if (*S == '-' || *S == '+') { ++S; }
	bool bSeenDot = false;
	for (; *S; ++S)
	{
		if (*S == '.') { if (bSeenDot) { return false; } bSeenDot = true; }
		else if (!FChar::IsDigit(*S)) { return false; }
	}
	return true;
}
bool FCString::ToBool(const TCHAR* S)
{
	if (!S) { return false; }
	if (!Stricmp(S, u"true") || !Stricmp(S, u"yes") || !Stricmp(S, u"on")) { return true; }
	if (!Stricmp(S, u"false") || !Stricmp(S, u"no") || !Stricmp(S, u"off")) { return false; }
	return Atoi(S) != 0;
}
const TCHAR* FCString::Spc(int32 NumSpaces)
{
	static const std::u16string Spaces(256, u' ');
	NumSpaces = NumSpaces < 0 ? 0 : (NumSpaces > 255 ? 255 : NumSpaces);
	return Spaces.c_str() + (256 - NumSpaces);
}
const TCHAR* FCString::Tab(int32 NumTabs)
{
	static const std::u16string Tabs(256, u'\t');
	NumTabs = NumTabs < 0 ? 0 : (NumTabs > 255 ? 255 : NumTabs);
	return Tabs.c_str() + (256 - NumTabs);
}

int32 FCStringAnsi::Strlen(const ANSICHAR* S) { return S ? (int32)std::char_traits<char>::length(S) : 0; }
int32 FCStringAnsi::Strcmp(const ANSICHAR* A, const ANSICHAR* B) { return std::strcmp(A ? A : "", B ? B : ""); }
int32 FCStringAnsi::Stricmp(const ANSICHAR* A, const ANSICHAR* B) { return FCString::Stricmp(*FString(A), *FString(B)); }
int32 FCStringAnsi::Atoi(const ANSICHAR* S) { return FCString::Atoi(*FString(S)); }
double FCStringAnsi::Atod(const ANSICHAR* S) { return FCString::Atod(*FString(S)); }

// ---------------------------------------------------------------------------------------------
// FChar

bool FChar::IsWhitespace(TCHAR C)
{
	return C == ' ' || (C >= 0x09 && C <= 0x0D) || C == 0x85 || C == 0xA0 || C == 0x1680 || (C >= 0x2000 && C <= 0x200A)
		|| C == 0x2028 || C == 0x2029 || C == 0x202F || C == 0x205F || C == 0x3000;
}
bool FChar::IsAlpha(TCHAR C) { return u_isalpha(C); }
bool FChar::IsAlnum(TCHAR C) { return u_isalnum(C); }
bool FChar::IsUpper(TCHAR C) { return C < 0x80 ? (C >= 'A' && C <= 'Z') : u_isupper(C); }
bool FChar::IsLower(TCHAR C) { return C < 0x80 ? (C >= 'a' && C <= 'z') : u_islower(C); }
bool FChar::IsPunct(TCHAR C) { return u_ispunct(C) || (C < 0x80 && std::ispunct((int)C)); }
bool FChar::IsPrint(TCHAR C) { return u_isprint(C); }
TCHAR FChar::ToUpper(TCHAR C) { return (IsHighSurrogate(C) || IsLowSurrogate(C)) ? C : (TCHAR)u_toupper(C); }
TCHAR FChar::ToLower(TCHAR C) { return (IsHighSurrogate(C) || IsLowSurrogate(C)) ? C : (TCHAR)u_tolower(C); }

// ---------------------------------------------------------------------------------------------
// FString

FString::FString(const ANSICHAR* Str)
{
	// ANSI text is widened byte by byte; UTF-8 goes through UTF8_TO_TCHAR.
	for (; Str && *Str; ++Str) { Data += (TCHAR)(unsigned char)*Str; }
}

bool FString::Equals(const FString& Other, ESearchCase::Type Case) const
{
	return Data.size() == Other.Data.size() && UnitsEqual(Data.data(), Other.Data.data(), Data.size(), Case);
}

int32 FString::Compare(const FString& Other, ESearchCase::Type Case) const { return CompareUnits(Data, Other.Data, Case); }

bool FString::StartsWith(const FString& Prefix, ESearchCase::Type Case) const
{
	return !Prefix.IsEmpty() && Prefix.Data.size() <= Data.size() && UnitsEqual(Data.data(), Prefix.Data.data(), Prefix.Data.size(), Case);
}

bool FString::EndsWith(const FString& Suffix, ESearchCase::Type Case) const
{
	return !Suffix.IsEmpty() && Suffix.Data.size() <= Data.size()
		&& UnitsEqual(Data.data() + Data.size() - Suffix.Data.size(), Suffix.Data.data(), Suffix.Data.size(), Case);
}

bool FString::RemoveFromStart(const FString& Prefix, ESearchCase::Type Case)
{
	if (!StartsWith(Prefix, Case)) { return false; }
	Data.erase(0, Prefix.Data.size());
	return true;
}

bool FString::RemoveFromEnd(const FString& Suffix, ESearchCase::Type Case)
{
	if (!EndsWith(Suffix, Case)) { return false; }
	Data.erase(Data.size() - Suffix.Data.size());
	return true;
}

FString& FString::PathAppend(const TCHAR* Str, int32 StrLength)
{
	if (!Data.empty() && Data.back() != '/' && Data.back() != '\\' && !(StrLength > 0 && Str[0] == '/'))
	{
		Data += u'/';
	}
	if (StrLength > 0) { Data.append(Str, (size_t)StrLength); }
	return *this;
}

bool FString::MatchesWildcard(const FString& Wildcard, ESearchCase::Type Case) const
{
	// Iterative glob matching with backtracking to the last '*'.
	const std::u16string& Pattern = Wildcard.Data;
	size_t S = 0, P = 0, StarP = std::u16string::npos, StarS = 0;
	while (S < Data.size())
	{
		if (P < Pattern.size() && (Pattern[P] == '?' || UnitsEqual(&Pattern[P], &Data[S], 1, Case))) { ++S; ++P; }
		else if (P < Pattern.size() && Pattern[P] == '*') { StarP = P++; StarS = S; }
		else if (StarP != std::u16string::npos) { P = StarP + 1; S = ++StarS; }
		else { return false; }
	}
	while (P < Pattern.size() && Pattern[P] == '*') { ++P; }
	return P == Pattern.size();
}

int32 FString::Find(const TCHAR* SubStr, ESearchCase::Type Case, ESearchDir::Type Dir, int32 StartPosition) const
{
	if (!SubStr) { return INDEX_NONE; }
	const int32 SubLen = FCString::Strlen(SubStr);
	const int32 MyLen = Len();
	if (SubLen == 0) { return INDEX_NONE; }
	if (Dir == ESearchDir::FromStart)
	{
		const int32 Start = StartPosition == INDEX_NONE ? 0 : std::max(0, StartPosition);
		for (int32 i = Start; i + SubLen <= MyLen; ++i)
		{
			if (UnitsEqual(Data.data() + i, SubStr, (size_t)SubLen, Case)) { return i; }
		}
		return INDEX_NONE;
	}
	const int32 End = (StartPosition == INDEX_NONE || StartPosition > MyLen) ? MyLen : StartPosition;
	for (int32 i = End - SubLen; i >= 0; --i)
	{
		if (UnitsEqual(Data.data() + i, SubStr, (size_t)SubLen, Case)) { return i; }
	}
	return INDEX_NONE;
}

bool FString::Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase::Type Case, ESearchDir::Type Dir) const
{
	const int32 Pos = Find(InS, Case, Dir);
	if (Pos == INDEX_NONE) { return false; }
	if (LeftS) { *LeftS = Left(Pos); }
	if (RightS) { *RightS = Mid(Pos + InS.Len()); }
	return true;
}

FString FString::Mid(int32 Start, int32 Count) const
{
	int64 From = Start, Num = Count;
	if (From < 0) { Num += From; From = 0; }
	if (From > Len()) { From = Len(); }
	if (Num < 0) { Num = 0; }
	if (From + Num > Len()) { Num = Len() - From; }
	return FString(Data.substr((size_t)From, (size_t)Num));
}

FString FString::TrimStart() const&
{
	size_t i = 0;
	while (i < Data.size() && FChar::IsWhitespace(Data[i])) { ++i; }
	return FString(Data.substr(i));
}

FString FString::TrimEnd() const&
{
	size_t n = Data.size();
	while (n > 0 && FChar::IsWhitespace(Data[n - 1])) { --n; }
	return FString(Data.substr(0, n));
}

FString FString::TrimStartAndEnd() const& { return TrimStart().TrimEnd(); }

FString FString::TrimQuotes(bool* bQuotesRemoved) const
{
	return TrimChar('"', bQuotesRemoved);
}

FString FString::TrimChar(TCHAR C, bool* bCharRemoved) const
{
	size_t Start = 0, End = Data.size();
	if (End > 0 && Data[0] == C) { ++Start; }
	if (End > Start && Data[End - 1] == C) { --End; }
	if (bCharRemoved) { *bCharRemoved = Start != 0 || End != Data.size(); }
	return FString(Data.substr(Start, End - Start));
}

namespace
{
	template <typename MapFn>
	std::u16string MapCodePoints(const std::u16string& In, MapFn Map)
	{
		std::u16string Out;
		Out.reserve(In.size());
		for (size_t i = 0; i < In.size();)
		{
			UChar32 C;
			U16_NEXT(In.data(), i, In.size(), C);
			const UChar32 Mapped = (U_IS_SURROGATE(C)) ? C : Map(C);
			if (Mapped > 0xFFFF) { Out += (char16_t)U16_LEAD(Mapped); Out += (char16_t)U16_TRAIL(Mapped); }
			else { Out += (char16_t)Mapped; }
		}
		return Out;
	}
}

FString FString::ToUpper() const& { return FString(MapCodePoints(Data, [](UChar32 C) { return u_toupper(C); })); }
FString FString::ToLower() const& { return FString(MapCodePoints(Data, [](UChar32 C) { return u_tolower(C); })); }

FString FString::Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type Case) const&
{
	FString Result(*this);
	Result.ReplaceInline(From, To, Case);
	return Result;
}

int32 FString::ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase::Type Case)
{
	const size_t FromLen = (size_t)FCString::Strlen(From);
	if (FromLen == 0 || Data.size() < FromLen) { return 0; }
	const std::u16string_view ToView(To ? To : u"");
	const bool bIgnoreCase = Case == ESearchCase::IgnoreCase;
	const TCHAR First = bIgnoreCase ? FoldAscii(From[0]) : From[0];
	std::u16string Out;
	int32 Count = 0;
	size_t Copied = 0; // Data before this index is in Out already
	// Large texts (exported graphs) are scanned once per token: test the first unit before the whole token and
	// copy the runs between matches in one piece.
	for (size_t i = 0; i + FromLen <= Data.size();)
	{
		const TCHAR Unit = bIgnoreCase ? FoldAscii(Data[i]) : Data[i];
		if (Unit != First || !UnitsEqual(Data.data() + i, From, FromLen, Case))
		{
			++i;
			continue;
		}
		if (Count++ == 0) { Out.reserve(Data.size()); }
		Out.append(Data, Copied, i - Copied);
		Out.append(ToView);
		i += FromLen;
		Copied = i;
	}
	if (Count)
	{
		Out.append(Data, Copied, std::u16string::npos);
		Data = MoveTemp(Out);
	}
	return Count;
}

void FString::ReplaceCharInline(TCHAR From, TCHAR To, ESearchCase::Type Case)
{
	for (TCHAR& C : Data)
	{
		if (C == From || (Case == ESearchCase::IgnoreCase && FoldAscii(C) == FoldAscii(From))) { C = To; }
	}
}

namespace
{
	const TCHAR* const CharToEscape[] = { u"\\", u"\n", u"\r", u"\t", u"\'", u"\"" };
	const TCHAR* const EscapeSequence[] = { u"\\\\", u"\\n", u"\\r", u"\\t", u"\\'", u"\\\"" };
}

FString FString::ReplaceCharWithEscapedChar() const
{
	FString Result;
	for (TCHAR C : Data)
	{
		bool bEscaped = false;
		for (size_t k = 0; k < UE_ARRAY_COUNT(CharToEscape); ++k)
		{
			if (C == CharToEscape[k][0]) { Result += EscapeSequence[k]; bEscaped = true; break; }
		}
		if (!bEscaped) { Result += C; }
	}
	return Result;
}

FString FString::ReplaceEscapedCharWithChar() const
{
	FString Result;
	for (size_t i = 0; i < Data.size(); ++i)
	{
		bool bDone = false;
		if (Data[i] == '\\' && i + 1 < Data.size())
		{
			for (size_t k = 0; k < UE_ARRAY_COUNT(EscapeSequence); ++k)
			{
				if (Data[i + 1] == EscapeSequence[k][1]) { Result += CharToEscape[k][0]; ++i; bDone = true; break; }
			}
		}
		if (!bDone) { Result += Data[i]; }
	}
	return Result;
}

FString FString::ReplaceQuotesWithEscapedQuotes() const& { return Replace(u"\"", u"\\\"", ESearchCase::CaseSensitive); }

FString FString::LeftPad(int32 Count) const { return Count > Len() ? ChrN(Count - Len(), ' ') + *this : *this; }
FString FString::RightPad(int32 Count) const { return Count > Len() ? *this + ChrN(Count - Len(), ' ') : *this; }

FString FString::ConvertTabsToSpaces(int32 Spaces) const
{
	FString Result;
	for (TCHAR C : Data)
	{
		if (C == '\t') { const int32 Column = Result.Len() % std::max(1, Spaces); Result += ChrN(Spaces - Column, ' '); }
		else { Result += C; }
	}
	return Result;
}

int32 FString::ParseIntoArray(TArray<FString>& Out, const TCHAR* Delim, bool bCullEmpty) const
{
	return ParseIntoArray(Out, &Delim, 1, bCullEmpty);
}

int32 FString::ParseIntoArray(TArray<FString>& Out, const TCHAR* const* Delims, int32 NumDelims, bool bCullEmpty) const
{
	Out.Reset();
	if (Data.empty()) { return 0; }
	size_t Start = 0;
	size_t i = 0;
	while (i < Data.size())
	{
		int32 MatchLen = 0;
		for (int32 d = 0; d < NumDelims && MatchLen == 0; ++d)
		{
			const int32 DLen = FCString::Strlen(Delims[d]);
			if (DLen > 0 && i + (size_t)DLen <= Data.size() && UnitsEqual(Data.data() + i, Delims[d], (size_t)DLen, ESearchCase::CaseSensitive)) { MatchLen = DLen; }
		}
		if (MatchLen > 0)
		{
			if (!bCullEmpty || i > Start) { Out.Add(FString(Data.substr(Start, i - Start))); }
			i += (size_t)MatchLen;
			Start = i;
		}
		else { ++i; }
	}
	if (!bCullEmpty || Data.size() > Start) { Out.Add(FString(Data.substr(Start))); }
	return Out.Num();
}

int32 FString::ParseIntoArrayLines(TArray<FString>& Out, bool bCullEmpty) const
{
	static const TCHAR* const LineEnds[] = { u"\r\n", u"\r", u"\n" };
	return ParseIntoArray(Out, LineEnds, 3, bCullEmpty);
}

int32 FString::ParseIntoArrayWS(TArray<FString>& Out, const TCHAR* ExtraDelim, bool bCullEmpty) const
{
	const TCHAR* Delims[] = { u" ", u"\t", u"\r", u"\n", ExtraDelim ? ExtraDelim : u"" };
	return ParseIntoArray(Out, Delims, ExtraDelim && *ExtraDelim ? 5 : 4, bCullEmpty);
}

FString FString::FromInt(int32 Value) { return Printf(u"%d", Value); }

FString FString::SanitizeFloat(double Value, int32 MinFractionalDigits)
{
	FString Text = Printf(u"%f", Value);
	if (!std::isfinite(Value)) { return Text; }
	const int32 Dot = Text.Find(u".", ESearchCase::CaseSensitive);
	if (Dot != INDEX_NONE)
	{
		int32 End = Text.Len();
		const int32 MinEnd = MinFractionalDigits > 0 ? Dot + 1 + MinFractionalDigits : Dot;
		while (End > MinEnd && Text.Data[(size_t)End - 1] == '0') { --End; }
		if (End == Dot + 1 && MinFractionalDigits <= 0) { End = Dot; }
		Text = Text.Left(End);
	}
	if (Text.Data.size() > 1 && Text.Data[0] == '-')
	{
		bool bAllZero = true;
		for (size_t i = 1; i < Text.Data.size(); ++i) { if (Text.Data[i] != '0' && Text.Data[i] != '.') { bAllZero = false; break; } }
		if (bAllZero) { Text.Data.erase(0, 1); }
	}
	return Text;
}

FString FString::FromHexBlob(const uint8* Bytes, uint32 Count) { return BytesToHex(Bytes, (int32)Count); }

uint32 GetTypeHash(const FString& S)
{
	// FNV-1a over ASCII-folded code units, so equal-ignoring-case strings hash alike.
	uint32 Hash = 2166136261u;
	for (TCHAR C : S.GetStdString()) { Hash = (Hash ^ (uint32)FoldAscii(C)) * 16777619u; }
	return Hash;
}

FString LexToString(int32 Value) { return FString::Printf(u"%d", Value); }
FString LexToString(int64 Value) { return FString::Printf(u"%lld", Value); }
FString LexToString(uint32 Value) { return FString::Printf(u"%u", Value); }
FString LexToString(uint64 Value) { return FString::Printf(u"%llu", Value); }
FString LexToString(float Value) { return FString::SanitizeFloat(Value); }
FString LexToString(double Value) { return FString::SanitizeFloat(Value); }
FString LexToString(bool Value) { return Value ? FString(u"true") : FString(u"false"); }
void LexFromString(int32& Out, const TCHAR* In) { Out = FCString::Atoi(In); }
void LexFromString(int64& Out, const TCHAR* In) { Out = FCString::Atoi64(In); }
void LexFromString(uint32& Out, const TCHAR* In) { Out = (uint32)FCString::Atoi64(In); }
void LexFromString(float& Out, const TCHAR* In) { Out = FCString::Atof(In); }
void LexFromString(double& Out, const TCHAR* In) { Out = FCString::Atod(In); }
void LexFromString(bool& Out, const TCHAR* In) { Out = FCString::ToBool(In); }

namespace
{
	template <typename T>
	bool TryParseWhole(T& Out, const TCHAR* In, T Lo, T Hi)
	{
		if (!In || !*In) { return false; }
		TCHAR* End = nullptr;
		errno = 0;
		const int64 V = FCString::Strtoi64(In, &End, 10);
		if (End == In || *End != 0 || errno == ERANGE || V < (int64)Lo || V > (int64)Hi) { return false; }
		Out = (T)V;
		return true;
	}
}
bool LexTryParseString(int32& Out, const TCHAR* In) { return TryParseWhole<int32>(Out, In, INT32_MIN, INT32_MAX); }
bool LexTryParseString(int64& Out, const TCHAR* In) { return TryParseWhole<int64>(Out, In, INT64_MIN, INT64_MAX); }
bool LexTryParseString(double& Out, const TCHAR* In)
{
	if (!In || !*In) { return false; }
	const std::string Narrow = NarrowAscii(In);
	if (Narrow.size() != (size_t)FCString::Strlen(In)) { return false; }
	char* End = nullptr;
	const double V = std::strtod(Narrow.c_str(), &End);
	if (End == Narrow.c_str() || *End != 0) { return false; }
	Out = V;
	return true;
}
bool LexTryParseString(float& Out, const TCHAR* In) { double D; if (!LexTryParseString(D, In)) { return false; } Out = (float)D; return true; }

FString BytesToHex(const uint8* Bytes, int32 Count)
{
	static const char Digits[] = "0123456789ABCDEF";
	FString Out;
	Out.Reserve(Count * 2);
	for (int32 i = 0; i < Count; ++i) { Out += (TCHAR)Digits[Bytes[i] >> 4]; Out += (TCHAR)Digits[Bytes[i] & 15]; }
	return Out;
}

int32 HexToBytes(const FString& Hex, uint8* OutBytes)
{
	auto Nibble = [](TCHAR C) -> int { return C >= '0' && C <= '9' ? C - '0' : (C >= 'a' && C <= 'f' ? C - 'a' + 10 : (C >= 'A' && C <= 'F' ? C - 'A' + 10 : 0)); };
	int32 Count = 0;
	int32 i = 0;
	if (Hex.Len() % 2) { OutBytes[Count++] = (uint8)Nibble(Hex[0]); i = 1; }
	for (; i + 1 < Hex.Len(); i += 2) { OutBytes[Count++] = (uint8)(Nibble(Hex[i]) << 4 | Nibble(Hex[i + 1])); }
	return Count;
}
