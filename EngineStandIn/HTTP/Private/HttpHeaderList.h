// Ordered header lists and URL query lookups shared by requests, responses and the fake transport.
#pragma once

#include "CoreMinimal.h"

namespace UE::Http::Private
{
	typedef TArray<TPair<FString, FString>> FHeaderList;

	/** Every value of the name (without regard to case) joined with ", "; "" when absent. */
	FString FindHeader(const FHeaderList& Headers, const FString& Name);
	/** Sets the value in place when the name is present (first occurrence), else appends. */
	void SetHeader(FHeaderList& Headers, const FString& Name, const FString& Value);
	/** "Name: Value" per entry, in order. */
	TArray<FString> FormatHeaders(const FHeaderList& Headers);
	/** The percent-decoded value of a query parameter of URL ('+' read as a space); "" when absent. */
	FString FindUrlParameter(const FString& URL, const FString& Name);

	TArray<uint8> ToUtf8Bytes(const FString& Text);
	FString FromUtf8Bytes(const TArray<uint8>& Bytes);
}
