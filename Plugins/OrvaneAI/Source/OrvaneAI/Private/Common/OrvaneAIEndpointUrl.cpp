#include "Common/OrvaneAIEndpointUrl.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <strings.h>

namespace
{
	struct FUrlDeleter
	{
		void operator()(CURLU* Handle) const { curl_url_cleanup(Handle); }
	};
	using FParsedUrl = std::unique_ptr<CURLU, FUrlDeleter>;

	/** One part of a parsed address as libcurl gives it; empty when the address has none. */
	std::string PartOf(const FParsedUrl& Url, CURLUPart Part)
	{
		char* Text = nullptr;
		if (curl_url_get(Url.get(), Part, &Text, 0) != CURLUE_OK || !Text) { return std::string(); }
		std::string Copy(Text);
		curl_free(Text);
		return Copy;
	}

	/** The address parsed as libcurl parses it for a transfer: its own schemes only, no guessing; null when refused. */
	FParsedUrl Parse(const FString& Url)
	{
		const FTCHARToUTF8 Utf8(*Url, Url.Len());
		// The parser reads up to the first NUL; what follows it would be silently dropped.
		if (Url.IsEmpty() || std::char_traits<char>::length(Utf8.Get()) != (size_t)Utf8.Length()) { return nullptr; }
		FParsedUrl Parsed(curl_url());
		if (!Parsed || curl_url_set(Parsed.get(), CURLUPART_URL, Utf8.Get(), 0) != CURLUE_OK) { return nullptr; }
		return Parsed;
	}

	/** "localhost", 127.0.0.0/8, [::1], or an IPv6 form of 127.0.0.0/8, written as libcurl normalised the host. */
	bool IsLoopbackHost(const std::string& Host)
	{
		if (Host.size() == 9 && strncasecmp(Host.c_str(), "localhost", 9) == 0) { return true; }
		in_addr V4 {};
		if (inet_pton(AF_INET, Host.c_str(), &V4) == 1) { return (ntohl(V4.s_addr) >> 24) == 127; }
		if (Host.size() < 2 || Host.front() != '[' || Host.back() != ']') { return false; }
		in6_addr V6 {};
		if (inet_pton(AF_INET6, Host.substr(1, Host.size() - 2).c_str(), &V6) != 1) { return false; }
		return IN6_IS_ADDR_LOOPBACK(&V6) || (IN6_IS_ADDR_V4MAPPED(&V6) && V6.s6_addr[12] == 127);
	}
}

namespace OrvaneAIEndpointUrl
{
	bool IsAllowed(const FString& Url, EReach Reach)
	{
		const FParsedUrl Parsed = Parse(Url);
		if (!Parsed) { return false; }
		for (const CURLUPart Part : { CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS })
		{
			if (!PartOf(Parsed, Part).empty()) { return false; }
		}
		const std::string Host = PartOf(Parsed, CURLUPART_HOST);
		if (Host.empty()) { return false; }
		const std::string Scheme = PartOf(Parsed, CURLUPART_SCHEME); // lower case, as libcurl normalises it
		switch (Reach)
		{
		case EReach::SecureOnly: return Scheme == "https";
		case EReach::Web: return Scheme == "https" || Scheme == "http";
		default: return Scheme == "https" || (Scheme == "http" && IsLoopbackHost(Host));
		}
	}

	FString DescribeRefusal(const FString& SettingName)
	{
		return FString::Printf(TEXT("%s is not used: an endpoint URL must use https (plain http only for localhost, 127.0.0.1 or [::1]) and carry no user name or password."), *SettingName);
	}
}
