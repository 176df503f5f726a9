#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpResponse.h"
#include "HttpHeaderList.h"

class FHttpResponseImpl final : public IHttpResponse
{
public:
	FHttpResponseImpl(const FString& InURL, int32 InResponseCode, UE::Http::Private::FHeaderList&& InHeaders, TArray<uint8>&& InBody)
		: URL(InURL), ResponseCode(InResponseCode), Headers(MoveTemp(InHeaders)), Body(MoveTemp(InBody)) {}

	FString GetURL() const override { return URL; }
	FString GetURLParameter(const FString& ParameterName) const override { return UE::Http::Private::FindUrlParameter(URL, ParameterName); }
	FString GetHeader(const FString& HeaderName) const override { return UE::Http::Private::FindHeader(Headers, HeaderName); }
	TArray<FString> GetAllHeaders() const override { return UE::Http::Private::FormatHeaders(Headers); }
	FString GetContentType() const override { return GetHeader(TEXT("Content-Type")); }
	uint64 GetContentLength() const override { return (uint64)Body.Num(); }
	const TArray<uint8>& GetContent() const override { return Body; }
	int32 GetResponseCode() const override { return ResponseCode; }
	FString GetContentAsString() const override { return UE::Http::Private::FromUtf8Bytes(Body); }

private:
	const FString URL;
	const int32 ResponseCode;
	const UE::Http::Private::FHeaderList Headers;
	const TArray<uint8> Body;
};
