#include "HttpServerResponse.h"

#include <cstring>

namespace
{
	const TCHAR* const ContentTypeHeader = TEXT("content-type");

	TArray<uint8> ToUtf8Bytes(const FString& Text)
	{
		const FTCHARToUTF8 Utf8(*Text, Text.Len());
		TArray<uint8> Bytes;
		Bytes.AddUninitialized(Utf8.Length());
		if (Utf8.Length() > 0) { std::memcpy(Bytes.GetData(), Utf8.Get(), size_t(Utf8.Length())); } // answers can be megabytes
		return Bytes;
	}

	void AppendJsonString(FString& Out, const FString& Text)
	{
		Out.AppendChar(TCHAR('"'));
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR C = Text[Index];
			switch (C)
			{
			case TCHAR('"'): Out += TEXT("\\\""); break;
			case TCHAR('\\'): Out += TEXT("\\\\"); break;
			case TCHAR('\n'): Out += TEXT("\\n"); break;
			case TCHAR('\r'): Out += TEXT("\\r"); break;
			case TCHAR('\t'): Out += TEXT("\\t"); break;
			case TCHAR('\b'): Out += TEXT("\\b"); break;
			case TCHAR('\f'): Out += TEXT("\\f"); break;
			default:
				if (C < 0x20) { Out += FString::Printf(TEXT("\\u%04x"), (uint32)C); }
				else { Out.AppendChar(C); }
			}
		}
		Out.AppendChar(TCHAR('"'));
	}
}

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Create(const FString& Text, const FString& ContentType)
{
	return Create(ToUtf8Bytes(Text), ContentType);
}

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Create(TArray<uint8>&& RawBytes, FString ContentType)
{
	TUniquePtr<FHttpServerResponse> Response = MakeUnique<FHttpServerResponse>();
	Response->Code = EHttpServerResponseCodes::Ok;
	Response->Headers.Add(ContentTypeHeader, { MoveTemp(ContentType) });
	Response->Body = MoveTemp(RawBytes);
	return Response;
}

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Create(const TArray<uint8>& RawBytes, FString ContentType)
{
	return Create(TArray<uint8>(RawBytes), MoveTemp(ContentType));
}

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Ok()
{
	TUniquePtr<FHttpServerResponse> Response = MakeUnique<FHttpServerResponse>();
	Response->Code = EHttpServerResponseCodes::Ok;
	return Response;
}

TUniquePtr<FHttpServerResponse> FHttpServerResponse::Error(EHttpServerResponseCodes ResponseCode, const FString& ErrorCode, const FString& ErrorMessage)
{
	FString Json = TEXT("{\"errorCode\": ");
	AppendJsonString(Json, ErrorCode);
	Json += TEXT(", \"errorMessage\": ");
	AppendJsonString(Json, ErrorMessage);
	Json += TEXT("}");

	TUniquePtr<FHttpServerResponse> Response = Create(Json, TEXT("application/json"));
	Response->Code = ResponseCode;
	return Response;
}
