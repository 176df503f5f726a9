// The one rule for endpoint URLs that come from outside the code (environment variables, project settings):
// https, or plain http only to this machine. Anything else (other hosts over http, file://, ftp://, ...) would
// send a key or token in the clear or make the HTTP client read something that is not an endpoint.
#pragma once

#include "CoreMinimal.h"

namespace OrvaneAIEndpointUrl
{
	/** True for an https URL, or an http URL whose host is loopback ("localhost", 127.x.x.x or [::1]). */
	bool IsAllowed(const FString& Url);

	/** The refusal naming the variable or setting the URL came from (the URL itself is left out: it may hold a password). */
	FString DescribeRefusal(const FString& SettingName);
}
