#include "HttpHeaderList.h"

#include <curl/curl.h>
#include <string>

namespace UE::Http::Private
{
	FString FindHeader(const FHeaderList& Headers, const FString& Name)
	{
		FString Joined;
		bool bFound = false;
		for (const TPair<FString, FString>& Header : Headers)
		{
			if (!Header.Key.Equals(Name, ESearchCase::IgnoreCase)) { continue; }
			if (bFound) { Joined += TEXT(", "); }
			Joined += Header.Value;
			bFound = true;
		}
		return Joined;
	}

	void SetHeader(FHeaderList& Headers, const FString& Name, const FString& Value)
	{
		for (TPair<FString, FString>& Header : Headers)
		{
			if (Header.Key.Equals(Name, ESearchCase::IgnoreCase))
			{
				Header.Value = Value;
				return;
			}
		}
		Headers.Add(TPair<FString, FString>(Name, Value));
	}

	TArray<FString> FormatHeaders(const FHeaderList& Headers)
	{
		TArray<FString> Lines;
		for (const TPair<FString, FString>& Header : Headers)
		{
			Lines.Add(Header.Key + TEXT(": ") + Header.Value);
		}
		return Lines;
	}

	namespace
	{
		FString DecodeQueryComponent(const FString& Encoded)
		{
			std::string Utf8(TCHAR_TO_UTF8(*Encoded));
			for (char& C : Utf8) { if (C == '+') { C = ' '; } }
			int DecodedLength = 0;
			char* Decoded = curl_easy_unescape(nullptr, Utf8.data(), (int)Utf8.size(), &DecodedLength);
			if (!Decoded) { return FString(); }
			const FUTF8ToTCHAR Converted(Decoded, DecodedLength);
			curl_free(Decoded);
			return FString(Converted.Length(), Converted.Get());
		}
	}

	FString FindUrlParameter(const FString& URL, const FString& Name)
	{
		FString Query;
		if (!URL.Split(TEXT("?"), nullptr, &Query, ESearchCase::CaseSensitive)) { return FString(); }
		FString WithoutFragment;
		if (Query.Split(TEXT("#"), &WithoutFragment, nullptr, ESearchCase::CaseSensitive)) { Query = WithoutFragment; }

		TArray<FString> Pairs;
		Query.ParseIntoArray(Pairs, TEXT("&"), true);
		for (const FString& Pair : Pairs)
		{
			FString Key = Pair, Value;
			Pair.Split(TEXT("="), &Key, &Value, ESearchCase::CaseSensitive);
			if (DecodeQueryComponent(Key).Equals(Name, ESearchCase::CaseSensitive))
			{
				return DecodeQueryComponent(Value);
			}
		}
		return FString();
	}

	TArray<uint8> ToUtf8Bytes(const FString& Text)
	{
		const FTCHARToUTF8 Utf8(*Text, Text.Len());
		return TArray<uint8>(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
	}

	FString FromUtf8Bytes(const TArray<uint8>& Bytes)
	{
		const FUTF8ToTCHAR Converted(reinterpret_cast<const ANSICHAR*>(Bytes.GetData()), Bytes.Num());
		return FString(Converted.Length(), Converted.Get());
	}
}
