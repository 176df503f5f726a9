// What requests and responses have in common: URL, headers and content.
#pragma once

#include "CoreMinimal.h"
#include "HttpFwd.h"

class IHttpBase
{
public:
	virtual ~IHttpBase() = default;

	virtual FString GetURL() const = 0;
	/** The percent-decoded value of a query parameter of the URL ("" when absent). */
	virtual FString GetURLParameter(const FString& ParameterName) const = 0;
	/** The header's value, found without regard to case; several lines of one name are joined with ", ". */
	virtual FString GetHeader(const FString& HeaderName) const = 0;
	/** Every header as "Name: Value", in order. */
	virtual TArray<FString> GetAllHeaders() const = 0;
	virtual FString GetContentType() const = 0;
	virtual uint64 GetContentLength() const = 0;
	virtual const TArray<uint8>& GetContent() const = 0;
};
