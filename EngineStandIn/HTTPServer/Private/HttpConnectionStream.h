// The byte stream of one accepted connection as cpp-httplib reads and writes it, with the limits that
// keep a hostile client from holding the server: the request line and headers are bounded in bytes and
// lines, every request must arrive whole before its deadline (whatever pace the client keeps), and a
// body is read only up to the budget the listener grants once the headers were checked.
#pragma once

#include <httplib.h>
#include <chrono>
#include <cstddef>
#include <cstdint>

class FHttpConnectionStream final : public httplib::Stream
{
public:
	struct FLimits
	{
		size_t MaxHeaderBytes;
		size_t MaxHeaderLines;
		std::chrono::milliseconds RequestDeadline;
		std::chrono::milliseconds WriteTimeout;
	};

	FHttpConnectionStream(socket_t InSocket, const FLimits& InLimits);

	/** Waits (at most IdleTimeout) until the next request's first byte is there; false when none came. */
	bool WaitForNextRequest(std::chrono::milliseconds IdleTimeout);
	/** Starts a request: the header limits and the request's deadline begin now. */
	void BeginRequest();
	/** The headers are in: from now on at most BodyBudget more bytes of this request are read. */
	void BeginBody(uint64_t BodyBudget);
	/** Reads exactly Size body bytes into Destination; false on a closed connection, a missed
	 *  deadline or a budget overrun. */
	bool ReadExactly(uint8_t* Destination, size_t Size);
	/** Whether the client has closed (or half-closed) its side; looks without reading or waiting. */
	bool HasPeerLeft() const;
	/** True once a read failed because the request broke a limit (not because the peer left). */
	bool HasBrokenALimit() const { return bBrokeALimit; }
	/** Closes the connection. With input possibly unread (a refused body), the write side is shut
	 *  first and that input drained for a short bounded time, so the close sends no reset that could
	 *  cost the client the answer it was sent. */
	void Close(bool bInputMayBeUnread);

	bool is_readable() const override;
	bool is_writable() const override;
	ssize_t read(char* Destination, size_t Size) override;
	ssize_t write(const char* Source, size_t Size) override;
	void get_remote_ip_and_port(std::string& Ip, int& Port) const override;
	void get_local_ip_and_port(std::string& Ip, int& Port) const override;
	socket_t socket() const override { return Socket; }

private:
	enum class EPhase { Headers, Body };

	bool FillBuffer();
	int MillisecondsLeft() const;
	bool CountHeaderBytes(const char* Bytes, size_t Size);

	const socket_t Socket;
	const FLimits Limits;
	EPhase Phase = EPhase::Headers;
	std::chrono::steady_clock::time_point Deadline;
	size_t HeaderBytes = 0;
	size_t HeaderLines = 0;
	uint64_t BodyBytesLeft = 0;
	bool bBrokeALimit = false;

	char Buffer[4096];
	size_t BufferBegin = 0;
	size_t BufferEnd = 0;
};
