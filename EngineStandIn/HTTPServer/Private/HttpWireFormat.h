// HTTP/1.1 on the wire, as the loopback servers read and write it: request heads in, response heads out.
#pragma once

#include "StandIn/LoopbackHttpServer.h"

#include <optional>
#include <string>
#include <string_view>

namespace UE::StandIn::HttpWire
{
	/** Why a request is refused before its body: the status, an error code and a message. */
	struct FRefusal
	{
		int Status = 400;
		std::string ErrorCode;
		std::string Message;
	};

	/**
	 * Parses a whole request head (request line and header lines, each ending in CR LF, then an empty line) and
	 * checks its framing against the body cap; the refusal when the head is malformed or its body is not taken.
	 */
	std::optional<FRefusal> ParseRequestHead(std::string_view Head, uint64_t MaxBodyBytes, FHttpRequestHead& Out);

	/** Whether the client wants its connection closed after this request. */
	bool WantsToClose(const FHttpRequestHead& Head);
	/** Whether the client waits for "100 Continue" before it sends its body. */
	bool ExpectsContinue(const FHttpRequestHead& Head);

	/** A response's status line and headers; with no ContentLength the body follows in chunks. */
	std::string WriteResponseHead(int Status, const FHttpHeaderList& Headers, std::optional<uint64_t> ContentLength, bool bClose);
	/** One piece of a chunked body; an empty piece ends the body. */
	std::string WriteChunk(std::string_view Bytes);
}
