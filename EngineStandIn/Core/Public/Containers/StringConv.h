// Conversions between TCHAR (UTF-16) and UTF-8. Invalid input (a lone surrogate, a bad or cut UTF-8
// sequence) becomes '?' per bad unit or sequence; nothing is read outside the given buffer.
#pragma once

#include <string>
#include "Containers/UnrealString.h"

namespace UE::Core::Private
{
	CORE_API std::string Utf16ToUtf8(const TCHAR* Src, int32 Len);
	CORE_API std::u16string Utf8ToUtf16(const ANSICHAR* Src, int32 Len);
}

class FTCHARToUTF8
{
public:
	explicit FTCHARToUTF8(const TCHAR* Src) : Converted(UE::Core::Private::Utf16ToUtf8(Src, Src ? FCString::Strlen(Src) : 0)) {}
	FTCHARToUTF8(const TCHAR* Src, int32 Len) : Converted(UE::Core::Private::Utf16ToUtf8(Src, Len)) {}
	const ANSICHAR* Get() const { return Converted.c_str(); }
	int32 Length() const { return (int32)Converted.size(); }
private:
	std::string Converted;
};

class FUTF8ToTCHAR
{
public:
	explicit FUTF8ToTCHAR(const ANSICHAR* Src) : Converted(UE::Core::Private::Utf8ToUtf16(Src, Src ? (int32)std::char_traits<char>::length(Src) : 0)) {}
	FUTF8ToTCHAR(const ANSICHAR* Src, int32 Len) : Converted(UE::Core::Private::Utf8ToUtf16(Src, Len)) {}
	const TCHAR* Get() const { return Converted.c_str(); }
	int32 Length() const { return (int32)Converted.size(); }
private:
	std::u16string Converted;
};

typedef FTCHARToUTF8 FTCHARToANSI;
typedef FUTF8ToTCHAR FANSIToTCHAR;

template <typename To>
struct TStringCastImpl;
template <>
struct TStringCastImpl<ANSICHAR> { typedef FTCHARToUTF8 Type; };
template <>
struct TStringCastImpl<UTF16CHAR> { typedef FUTF8ToTCHAR Type; };

template <typename To, typename From>
auto StringCast(const From* Str)
{
	if constexpr (std::is_same_v<To, ANSICHAR>) { return FTCHARToUTF8(Str); }
	else { return FUTF8ToTCHAR(Str); }
}
template <typename To, typename From>
auto StringCast(const From* Str, int32 Len)
{
	if constexpr (std::is_same_v<To, ANSICHAR>) { return FTCHARToUTF8(Str, Len); }
	else { return FUTF8ToTCHAR(Str, Len); }
}

#define TCHAR_TO_UTF8(Str) (ANSICHAR*)FTCHARToUTF8((const TCHAR*)(Str)).Get()
#define UTF8_TO_TCHAR(Str) (TCHAR*)FUTF8ToTCHAR((const ANSICHAR*)(Str)).Get()
#define TCHAR_TO_ANSI(Str) TCHAR_TO_UTF8(Str)
#define ANSI_TO_TCHAR(Str) UTF8_TO_TCHAR(Str)
