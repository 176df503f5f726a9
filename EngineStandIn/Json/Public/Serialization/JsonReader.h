// TJsonReader: JSON text waiting to be read by FJsonSerializer::Deserialize.
//
// Reading rules:
// - Strict JSON: no comments, no trailing commas, no NaN/Infinity, no unescaped control characters
//   in strings; leading and trailing whitespace allowed; any other text after the root value fails.
// - Numbers are doubles; a number beyond the double range fails; "-0" reads as 0.
// - \uXXXX escapes are copied as UTF-16 code units: a pair combines into one character, a lone
//   surrogate is kept as it is. Text that is already UTF-16 is taken unchanged.
// - Nesting deeper than 512 objects and arrays fails (checked before going deeper, so any depth of
//   input fails cleanly).
// - A duplicate key replaces the earlier value at the earlier position.
// The reason of a failure is in GetErrorMessage().
#pragma once

#include <type_traits>
#include "CoreMinimal.h"
#include "JsonGlobals.h"

class FJsonValue;

namespace UE::Json::Private
{
	inline constexpr int32 MaxNestingDepth = 512;

	/** Parses the whole text as one JSON value. On failure OutRoot is untouched and OutError says why. */
	JSON_API bool ParseJsonText(const FString& Text, TSharedPtr<FJsonValue>& OutRoot, FString& OutError);
}

template <class CharType = TCHAR>
class TJsonReader
{
	static_assert(std::is_same_v<CharType, TCHAR>, "The stand-in reads JSON from FString (TCHAR) only");

public:
	virtual ~TJsonReader() = default;

	const FString& GetErrorMessage() const { return ErrorMessage; }

	/** Reads the whole text as one value (the rules above). */
	bool ReadRootValue(TSharedPtr<FJsonValue>& OutValue) { return UE::Json::Private::ParseJsonText(Text, OutValue, ErrorMessage); }
	void SetErrorMessage(const FString& Message) { ErrorMessage = Message; }

	static TSharedRef<TJsonReader> Create(FString&& InText) { return MakeShareable(new TJsonReader(MoveTemp(InText))); }

protected:
	explicit TJsonReader(FString&& InText) : Text(MoveTemp(InText)) {}

private:
	FString Text;
	FString ErrorMessage;
};

template <class CharType = TCHAR>
class TJsonReaderFactory
{
public:
	static TSharedRef<TJsonReader<CharType>> Create(const FString& JsonString) { return TJsonReader<CharType>::Create(FString(JsonString)); }
	static TSharedRef<TJsonReader<CharType>> Create(FString&& JsonString) { return TJsonReader<CharType>::Create(MoveTemp(JsonString)); }
};
