// A response built by a route handler and handed to the request's completion callback.
//
// Create(Text, ContentType) sends the text as UTF-8 with status 200 and the content type as given.
// Error(Code, ErrorCode, Message) sends status Code with the body
//   {"errorCode": "<ErrorCode>", "errorMessage": "<Message>"}
// as "application/json" (both texts JSON-escaped: quote, backslash and control characters; other
// characters as UTF-8).
#pragma once

#include "CoreMinimal.h"
#include "HttpServerConstants.h"
#include "HttpServerHttpVersion.h"

struct HTTPSERVER_API FHttpServerResponse
{
	EHttpServerResponseCodes Code = EHttpServerResponseCodes::Ok;
	HttpVersion::EHttpServerHttpVersion HttpVersion = HttpVersion::EHttpServerHttpVersion::HTTP_VERSION_1_1;
	/** Header name to values; the content type is kept under "content-type". */
	TMap<FString, TArray<FString>> Headers;
	TArray<uint8> Body;

	static TUniquePtr<FHttpServerResponse> Create(const FString& Text, const FString& ContentType);
	static TUniquePtr<FHttpServerResponse> Create(TArray<uint8>&& RawBytes, FString ContentType);
	static TUniquePtr<FHttpServerResponse> Create(const TArray<uint8>& RawBytes, FString ContentType);
	/** Status 200 with no body. */
	static TUniquePtr<FHttpServerResponse> Ok();
	static TUniquePtr<FHttpServerResponse> Error(EHttpServerResponseCodes ResponseCode, const FString& ErrorCode = FString(), const FString& ErrorMessage = FString());
};
