#include "Common/OrvaneAIEndpointUrl.h"

namespace
{
	/** The host of an http URL's authority: user info and port removed, brackets of an IPv6 literal kept off. */
	FString HostOf(const FString& AfterScheme)
	{
		int32 End = AfterScheme.Len();
		for (const TCHAR Stop : { TEXT('/'), TEXT('?'), TEXT('#'), TEXT('\\') })
		{
			int32 Found = INDEX_NONE;
			if (AfterScheme.FindChar(Stop, Found)) { End = FMath::Min(End, Found); }
		}
		FString Authority = AfterScheme.Left(End);
		int32 At = INDEX_NONE;
		if (Authority.FindLastChar(TEXT('@'), At)) { Authority.RightChopInline(At + 1); }
		if (Authority.StartsWith(TEXT("[")))
		{
			int32 Close = INDEX_NONE;
			return Authority.FindChar(TEXT(']'), Close) ? Authority.Mid(1, Close - 1) : FString();
		}
		int32 Colon = INDEX_NONE;
		if (Authority.FindChar(TEXT(':'), Colon)) { Authority.LeftInline(Colon); }
		return Authority.ToLower();
	}

	/** 127.0.0.0/8 written as four decimal parts. */
	bool IsLoopbackIPv4(const FString& Host)
	{
		TArray<FString> Parts;
		Host.ParseIntoArray(Parts, TEXT("."), false);
		if (Parts.Num() != 4 || Parts[0] != TEXT("127")) { return false; }
		for (const FString& Part : Parts)
		{
			if (Part.IsEmpty() || Part.Len() > 3 || FCString::Atoi(*Part) > 255) { return false; }
			for (const TCHAR Char : Part) { if (!FChar::IsDigit(Char)) { return false; } }
		}
		return true;
	}
}

namespace OrvaneAIEndpointUrl
{
	bool IsAllowed(const FString& Url)
	{
		if (Url.StartsWith(TEXT("https://"), ESearchCase::IgnoreCase)) { return Url.Len() > 8; }
		if (!Url.StartsWith(TEXT("http://"), ESearchCase::IgnoreCase)) { return false; }
		const FString Host = HostOf(Url.RightChop(7));
		return Host == TEXT("localhost") || Host == TEXT("::1") || IsLoopbackIPv4(Host);
	}

	FString DescribeRefusal(const FString& SettingName)
	{
		return FString::Printf(TEXT("%s is not used: an endpoint URL must use https (plain http only for localhost, 127.0.0.1 or [::1])."), *SettingName);
	}
}
