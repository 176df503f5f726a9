// What the transport needs to send a request, and what it hands back.
#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpRequest.h"
#include "HttpHeaderList.h"

struct FHttpTransferSpec
{
	FString Verb;
	FString URL;
	UE::Http::Private::FHeaderList Headers;
	TArray<uint8> Body;
	/** Seconds; 0 = no limit. */
	double TimeoutSeconds = 0.0;
};

struct FHttpTransferResult
{
	bool bConnected = false;
	EHttpFailureReason FailureReason = EHttpFailureReason::None;
	/** Transport detail for the log when the transfer failed. */
	FString FailureText;
	int32 ResponseCode = 0;
	UE::Http::Private::FHeaderList Headers;
	TArray<uint8> Body;

	static FHttpTransferResult Failure(EHttpFailureReason Reason, const FString& Text)
	{
		FHttpTransferResult Result;
		Result.FailureReason = Reason;
		Result.FailureText = Text;
		return Result;
	}
};
