// Loopback helpers shared by the HTTP server and client tests.
#pragma once

#include "CoreMinimal.h"
#include "StandIn/GameThread.h"

#include <gtest/gtest.h>
#include <chrono>
#include <future>
#include <string>

namespace UE::Http::Test
{
	/** A TCP port on 127.0.0.1 that was free a moment ago. */
	uint16 FindFreeLoopbackPort();

	/** An IPv4 address of this machine other than loopback; "" when there is none. */
	std::string FindNonLoopbackIPv4();

	/** Connects to Address:Port and reports whether the connection was refused. */
	bool IsConnectionRefused(const std::string& Address, uint16 Port);

	/** A plain listening socket on 127.0.0.1 that holds a port for the test's duration. */
	class FListeningSocket
	{
	public:
		explicit FListeningSocket(uint16 Port);
		~FListeningSocket();
		bool IsListening() const { return Socket >= 0; }
		/** Accepts one connection (waiting at most TimeoutSeconds); -1 when none came. */
		int Accept(double TimeoutSeconds) const;
	private:
		int Socket = -1;
	};

	/** Sends raw bytes to 127.0.0.1:Port and returns everything the server sends until it closes
	 *  (or TimeoutSeconds pass). */
	std::string SendRaw(uint16 Port, const std::string& Bytes, double TimeoutSeconds);

	/** Reads one HTTP request (headers and Content-Length body) from a connected socket. */
	std::string ReadRawRequest(int Connection, double TimeoutSeconds);

	inline std::string Utf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }

	/** Runs a blocking client call on another thread while this (the game) thread pumps, as the host's
	 *  frame loop would; the call must finish within TimeoutSeconds. */
	template <typename CallType>
	auto RunWhilePumping(CallType&& Call, double TimeoutSeconds = 60.0)
	{
		auto Future = std::async(std::launch::async, std::forward<CallType>(Call));
		const bool bFinished = UE::StandIn::PumpUntil([&Future] { return Future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, TimeoutSeconds);
		EXPECT_TRUE(bFinished) << "the client call did not finish in time";
		return Future.get();
	}
}
