// The one rule for addresses that come from outside the code (environment variables, project settings, the release
// manifest, the page): read with libcurl's own URL parser, the one that makes the connection, so no form of an
// address is judged by one reading and used by another. An address with user info ("user@", "a:b@") is refused: it
// is where "127.0.0.1\@elsewhere" hides the host curl really connects to. Endpoints that get a key, a token or a
// login must use https, or plain http to this machine only; anything else (other hosts over http, file://, ftp://)
// would send a secret in the clear or make the HTTP client read something that is not an endpoint.
#pragma once

#include "CoreMinimal.h"

namespace OrvaneAIEndpointUrl
{
	/** What an address may reach. */
	enum class EReach : uint8
	{
		/** https to any host, plain http to loopback only: where keys, tokens and logins go. */
		Endpoint,
		/** https only: downloads whose bytes are installed. */
		SecureOnly,
		/** http or https to any host: pages opened in the user's browser. */
		Web,
	};

	/** True when libcurl reads Url as an address of Reach with a host and without user info. */
	bool IsAllowed(const FString& Url, EReach Reach = EReach::Endpoint);

	/** The refusal naming the variable or setting the URL came from (the URL itself is left out: it may hold a password). */
	FString DescribeRefusal(const FString& SettingName);
}
