#include "HttpWireFormat.h"

#include <httplib.h>
#include <cstdio>
#include <strings.h>

namespace UE::StandIn::HttpWire
{
	namespace
	{
		constexpr std::string_view LineEnd = "\r\n";

		bool EqualsIgnoreCase(std::string_view A, std::string_view B)
		{
			return A.size() == B.size() && strncasecmp(A.data(), B.data(), A.size()) == 0;
		}

		bool ContainsIgnoreCase(std::string_view Text, std::string_view Word)
		{
			for (size_t At = 0; At + Word.size() <= Text.size(); ++At)
			{
				if (EqualsIgnoreCase(Text.substr(At, Word.size()), Word)) { return true; }
			}
			return false;
		}

		// RFC 9110 token characters: header names and methods.
		bool IsTokenChar(unsigned char C)
		{
			return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || std::string_view("!#$%&'*+-.^_`|~").find((char)C) != std::string_view::npos;
		}

		bool IsToken(std::string_view Text)
		{
			if (Text.empty()) { return false; }
			for (const char C : Text) { if (!IsTokenChar((unsigned char)C)) { return false; } }
			return true;
		}

		// Field values: visible characters, spaces, tabs and bytes above 127; no other control character.
		bool IsFieldValue(std::string_view Text)
		{
			for (const char C : Text)
			{
				const unsigned char U = (unsigned char)C;
				if ((U < 0x20 && U != '\t') || U == 0x7F) { return false; }
			}
			return true;
		}

		bool IsTarget(std::string_view Text)
		{
			if (Text.empty() || Text[0] != '/') { return false; }
			for (const char C : Text)
			{
				const unsigned char U = (unsigned char)C;
				if (U <= 0x20 || U == 0x7F) { return false; }
			}
			return true;
		}

		std::string_view TrimBlanks(std::string_view Text)
		{
			while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) { Text.remove_prefix(1); }
			while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) { Text.remove_suffix(1); }
			return Text;
		}

		FRefusal Malformed(const char* Message) { return FRefusal{ 400, "bad_request", Message }; }

		std::optional<FRefusal> ParseRequestLine(std::string_view Line, FHttpRequestHead& Out)
		{
			const size_t FirstSpace = Line.find(' ');
			const size_t SecondSpace = FirstSpace == std::string_view::npos ? FirstSpace : Line.find(' ', FirstSpace + 1);
			if (SecondSpace == std::string_view::npos) { return Malformed("The request line is malformed"); }
			const std::string_view Method = Line.substr(0, FirstSpace);
			const std::string_view Target = Line.substr(FirstSpace + 1, SecondSpace - FirstSpace - 1);
			const std::string_view Version = Line.substr(SecondSpace + 1);
			if (!IsToken(Method) || !IsTarget(Target)) { return Malformed("The request line is malformed"); }
			if (Version != "HTTP/1.1" && Version != "HTTP/1.0")
			{
				return Version.rfind("HTTP/", 0) == 0 ? FRefusal{ 505, "version_not_supported", "Only HTTP/1.0 and HTTP/1.1 are served" } : Malformed("The request line is malformed");
			}
			Out.Method.assign(Method);
			Out.Target.assign(Target);
			Out.bHttp10 = Version == "HTTP/1.0";
			const size_t QueryStart = Target.find('?');
			Out.Path = httplib::detail::decode_url(std::string(Target.substr(0, QueryStart)), false);
			Out.Query = QueryStart == std::string_view::npos ? std::string() : std::string(Target.substr(QueryStart + 1));
			return std::nullopt;
		}

		std::optional<FRefusal> ParseHeaderLine(std::string_view Line, FHttpRequestHead& Out)
		{
			// A line that starts with a blank would continue the previous one (obsolete folding): refused.
			const size_t Colon = Line.find(':');
			if (Colon == std::string_view::npos || !IsToken(Line.substr(0, Colon))) { return Malformed("A header line is malformed"); }
			const std::string_view Value = TrimBlanks(Line.substr(Colon + 1));
			if (!IsFieldValue(Value)) { return Malformed("A header value holds a control character"); }
			Out.Headers.emplace_back(std::string(Line.substr(0, Colon)), std::string(Value));
			return std::nullopt;
		}

		/** Every Content-Length must be the same plain decimal number; none means no body. */
		bool ReadContentLength(const FHttpRequestHead& Head, uint64_t& OutLength)
		{
			std::optional<uint64_t> Length;
			for (const auto& [Name, Value] : Head.Headers)
			{
				if (!EqualsIgnoreCase(Name, "Content-Length")) { continue; }
				if (Value.empty() || Value.size() > 19) { return false; }
				uint64_t Parsed = 0;
				for (const char Digit : Value)
				{
					if (Digit < '0' || Digit > '9') { return false; }
					Parsed = Parsed * 10 + (uint64_t)(Digit - '0');
				}
				if (Length && *Length != Parsed) { return false; }
				Length = Parsed;
			}
			OutLength = Length.value_or(0);
			return true;
		}

		std::optional<FRefusal> CheckFraming(const FHttpRequestHead& Head, uint64_t MaxBodyBytes)
		{
			if (Head.FindHeader("Transfer-Encoding"))
			{
				return FRefusal{ 411, "length_required", "Request bodies must carry Content-Length" };
			}
			const bool bVerbWithoutBody = Head.Method == "GET" || Head.Method == "HEAD" || Head.Method == "OPTIONS";
			if (bVerbWithoutBody && Head.ContentLength > 0)
			{
				return FRefusal{ 400, "unexpected_body", "This request verb takes no body" };
			}
			if (Head.ContentLength > MaxBodyBytes)
			{
				return FRefusal{ 413, "payload_too_large", "Request bodies are limited to " + std::to_string(MaxBodyBytes >> 20) + " MiB" };
			}
			return std::nullopt;
		}

		const char* ReasonPhrase(int Status)
		{
			switch (Status)
			{
			case 100: return "Continue";
			case 101: return "Switching Protocols";
			case 200: return "OK";
			case 201: return "Created";
			case 202: return "Accepted";
			case 203: return "Non-Authoritative Information";
			case 204: return "No Content";
			case 205: return "Reset Content";
			case 206: return "Partial Content";
			case 300: return "Multiple Choices";
			case 301: return "Moved Permanently";
			case 302: return "Found";
			case 303: return "See Other";
			case 304: return "Not Modified";
			case 305: return "Use Proxy";
			case 307: return "Temporary Redirect";
			case 400: return "Bad Request";
			case 401: return "Unauthorized";
			case 402: return "Payment Required";
			case 403: return "Forbidden";
			case 404: return "Not Found";
			case 405: return "Method Not Allowed";
			case 406: return "Not Acceptable";
			case 407: return "Proxy Authentication Required";
			case 408: return "Request Timeout";
			case 409: return "Conflict";
			case 410: return "Gone";
			case 411: return "Length Required";
			case 412: return "Precondition Failed";
			case 413: return "Payload Too Large";
			case 414: return "URI Too Long";
			case 415: return "Unsupported Media Type";
			case 429: return "Too Many Requests";
			case 431: return "Request Header Fields Too Large";
			case 500: return "Internal Server Error";
			case 501: return "Not Implemented";
			case 502: return "Bad Gateway";
			case 503: return "Service Unavailable";
			case 504: return "Gateway Timeout";
			case 505: return "HTTP Version Not Supported";
			default: return "Unknown";
			}
		}

		bool IsServerOwnedHeader(std::string_view Name)
		{
			return EqualsIgnoreCase(Name, "Content-Length") || EqualsIgnoreCase(Name, "Transfer-Encoding") || EqualsIgnoreCase(Name, "Connection");
		}
	}

	std::optional<FRefusal> ParseRequestHead(std::string_view Head, uint64_t MaxBodyBytes, FHttpRequestHead& Out)
	{
		Out = FHttpRequestHead();
		size_t LineStart = 0;
		bool bFirstLine = true;
		while (LineStart < Head.size())
		{
			const size_t LineStop = Head.find(LineEnd, LineStart);
			if (LineStop == std::string_view::npos) { return Malformed("The request head is malformed"); }
			const std::string_view Line = Head.substr(LineStart, LineStop - LineStart);
			LineStart = LineStop + LineEnd.size();
			if (Line.empty())
			{
				break; // the end of the head
			}
			if (std::optional<FRefusal> Refusal = bFirstLine ? ParseRequestLine(Line, Out) : ParseHeaderLine(Line, Out)) { return Refusal; }
			bFirstLine = false;
		}
		if (bFirstLine) { return Malformed("The request line is missing"); }
		if (!ReadContentLength(Out, Out.ContentLength))
		{
			return FRefusal{ 400, "bad_content_length", "Content-Length is not a number" };
		}
		return CheckFraming(Out, MaxBodyBytes);
	}

	bool WantsToClose(const FHttpRequestHead& Head)
	{
		const std::string* Connection = Head.FindHeader("Connection");
		if (Head.bHttp10) { return !Connection || !ContainsIgnoreCase(*Connection, "keep-alive"); }
		return Connection && ContainsIgnoreCase(*Connection, "close");
	}

	bool ExpectsContinue(const FHttpRequestHead& Head)
	{
		const std::string* Expect = Head.FindHeader("Expect");
		return !Head.bHttp10 && Expect && EqualsIgnoreCase(*Expect, "100-continue");
	}

	std::string WriteResponseHead(int Status, const FHttpHeaderList& Headers, std::optional<uint64_t> ContentLength, bool bClose)
	{
		std::string Out = "HTTP/1.1 " + std::to_string(Status) + " " + ReasonPhrase(Status) + "\r\n";
		for (const auto& [Name, Value] : Headers)
		{
			// A value with a line break would let a handler's text start headers of its own.
			if (IsServerOwnedHeader(Name) || !IsToken(Name) || !IsFieldValue(Value)) { continue; }
			Out.append(Name).append(": ").append(Value).append(LineEnd);
		}
		const bool bNeverABody = Status < 200 || Status == 204 || Status == 304;
		if (!bNeverABody) { Out += ContentLength ? "Content-Length: " + std::to_string(*ContentLength) + "\r\n" : std::string("Transfer-Encoding: chunked\r\n"); }
		Out += bClose ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
		Out += LineEnd;
		return Out;
	}

	std::string WriteChunk(std::string_view Bytes)
	{
		char Size[24];
		const int Length = std::snprintf(Size, sizeof(Size), "%zx\r\n", Bytes.size());
		std::string Out(Size, (size_t)Length);
		Out.append(Bytes).append(LineEnd);
		return Out;
	}
}

namespace UE::StandIn
{
	const std::string* FHttpRequestHead::FindHeader(std::string_view Name) const
	{
		for (const auto& [HeaderName, Value] : Headers)
		{
			if (HttpWire::EqualsIgnoreCase(HeaderName, Name)) { return &Value; }
		}
		return nullptr;
	}
}
