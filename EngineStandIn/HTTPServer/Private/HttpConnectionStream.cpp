#include "HttpConnectionStream.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
	// How long, and how much, unread input is drained after a refusal before the socket closes.
	constexpr int DrainMilliseconds = 500;
	constexpr size_t DrainMaxBytes = 1024 * 1024;

	bool WaitFor(socket_t Socket, short Events, int TimeoutMilliseconds)
	{
		pollfd Poll{ Socket, Events, 0 };
		int Result;
		do { Result = ::poll(&Poll, 1, std::max(TimeoutMilliseconds, 0)); } while (Result < 0 && errno == EINTR);
		return Result > 0;
	}

	void DescribeAddress(const sockaddr_storage& Address, std::string& Ip, int& Port)
	{
		char Text[INET6_ADDRSTRLEN] = {};
		if (Address.ss_family == AF_INET)
		{
			const auto& V4 = reinterpret_cast<const sockaddr_in&>(Address);
			inet_ntop(AF_INET, &V4.sin_addr, Text, sizeof(Text));
			Port = ntohs(V4.sin_port);
		}
		else if (Address.ss_family == AF_INET6)
		{
			const auto& V6 = reinterpret_cast<const sockaddr_in6&>(Address);
			inet_ntop(AF_INET6, &V6.sin6_addr, Text, sizeof(Text));
			Port = ntohs(V6.sin6_port);
		}
		Ip = Text;
	}
}

FHttpConnectionStream::FHttpConnectionStream(socket_t InSocket, const FLimits& InLimits)
	: Socket(InSocket)
	, Limits(InLimits)
{
}

bool FHttpConnectionStream::WaitForNextRequest(std::chrono::milliseconds IdleTimeout)
{
	return BufferBegin < BufferEnd || WaitFor(Socket, POLLIN, (int)IdleTimeout.count());
}

bool FHttpConnectionStream::HasPeerLeft() const
{
	pollfd Poll{ Socket, POLLIN | POLLRDHUP, 0 };
	int Result;
	do { Result = ::poll(&Poll, 1, 0); } while (Result < 0 && errno == EINTR);
	if (Result <= 0) { return false; }
	if (Poll.revents & (POLLRDHUP | POLLHUP | POLLERR)) { return true; }
	// Readable input: the end of the stream reads as nothing, a pipelined request as its first byte.
	char Byte;
	ssize_t Peeked;
	do { Peeked = ::recv(Socket, &Byte, 1, MSG_PEEK | MSG_DONTWAIT); } while (Peeked < 0 && errno == EINTR);
	return Peeked == 0;
}

void FHttpConnectionStream::BeginRequest()
{
	Phase = EPhase::Headers;
	Deadline = std::chrono::steady_clock::now() + Limits.RequestDeadline;
	HeaderBytes = 0;
	HeaderLines = 0;
	BodyBytesLeft = 0;
}

void FHttpConnectionStream::BeginBody(uint64_t BodyBudget)
{
	Phase = EPhase::Body;
	BodyBytesLeft = BodyBudget;
}

int FHttpConnectionStream::MillisecondsLeft() const
{
	const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
	return (int)std::max<int64_t>(Left.count(), 0);
}

bool FHttpConnectionStream::FillBuffer()
{
	if (!WaitFor(Socket, POLLIN, MillisecondsLeft()))
	{
		bBrokeALimit = true; // the request did not arrive whole in time
		return false;
	}
	ssize_t Received;
	do { Received = ::recv(Socket, Buffer, sizeof(Buffer), 0); } while (Received < 0 && errno == EINTR);
	if (Received <= 0)
	{
		return false;
	}
	BufferBegin = 0;
	BufferEnd = (size_t)Received;
	return true;
}

bool FHttpConnectionStream::CountHeaderBytes(const char* Bytes, size_t Size)
{
	HeaderBytes += Size;
	HeaderLines += (size_t)std::count(Bytes, Bytes + Size, '\n');
	if (HeaderBytes > Limits.MaxHeaderBytes || HeaderLines > Limits.MaxHeaderLines)
	{
		bBrokeALimit = true;
		return false;
	}
	return true;
}

ssize_t FHttpConnectionStream::read(char* Destination, size_t Size)
{
	if (bBrokeALimit || Size == 0)
	{
		return bBrokeALimit ? -1 : 0;
	}
	if (Phase == EPhase::Body)
	{
		if (BodyBytesLeft == 0)
		{
			bBrokeALimit = true;
			return -1;
		}
		Size = (size_t)std::min<uint64_t>(Size, BodyBytesLeft);
	}
	if (BufferBegin == BufferEnd && !FillBuffer())
	{
		return -1;
	}
	const size_t Count = std::min(Size, BufferEnd - BufferBegin);
	const char* Source = Buffer + BufferBegin;
	if (Phase == EPhase::Headers && !CountHeaderBytes(Source, Count))
	{
		return -1;
	}
	std::memcpy(Destination, Source, Count);
	BufferBegin += Count;
	if (Phase == EPhase::Body)
	{
		BodyBytesLeft -= Count;
	}
	return (ssize_t)Count;
}

bool FHttpConnectionStream::ReadExactly(uint8_t* Destination, size_t Size)
{
	size_t Done = 0;
	while (Done < Size)
	{
		const ssize_t Count = read(reinterpret_cast<char*>(Destination) + Done, Size - Done);
		if (Count <= 0)
		{
			return false;
		}
		Done += (size_t)Count;
	}
	return true;
}

ssize_t FHttpConnectionStream::write(const char* Source, size_t Size)
{
	size_t Done = 0;
	while (Done < Size)
	{
		if (!WaitFor(Socket, POLLOUT, (int)Limits.WriteTimeout.count()))
		{
			return -1;
		}
		const ssize_t Sent = ::send(Socket, Source + Done, Size - Done, MSG_NOSIGNAL);
		if (Sent < 0 && errno == EINTR)
		{
			continue;
		}
		if (Sent <= 0)
		{
			return -1;
		}
		Done += (size_t)Sent;
	}
	return (ssize_t)Done;
}

bool FHttpConnectionStream::is_readable() const
{
	return BufferBegin < BufferEnd || WaitFor(Socket, POLLIN, MillisecondsLeft());
}

bool FHttpConnectionStream::is_writable() const
{
	return WaitFor(Socket, POLLOUT, (int)Limits.WriteTimeout.count());
}

void FHttpConnectionStream::get_remote_ip_and_port(std::string& Ip, int& Port) const
{
	sockaddr_storage Address{};
	socklen_t Length = sizeof(Address);
	if (::getpeername(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
	{
		DescribeAddress(Address, Ip, Port);
	}
}

void FHttpConnectionStream::get_local_ip_and_port(std::string& Ip, int& Port) const
{
	sockaddr_storage Address{};
	socklen_t Length = sizeof(Address);
	if (::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
	{
		DescribeAddress(Address, Ip, Port);
	}
}

void FHttpConnectionStream::Close(bool bInputMayBeUnread)
{
	if (!bInputMayBeUnread)
	{
		::shutdown(Socket, SHUT_RDWR);
		::close(Socket);
		return;
	}
	::shutdown(Socket, SHUT_WR);
	const auto DrainEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(DrainMilliseconds);
	size_t Drained = 0;
	char Discard[16384];
	while (Drained < DrainMaxBytes)
	{
		const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(DrainEnd - std::chrono::steady_clock::now()).count();
		if (Left <= 0 || !WaitFor(Socket, POLLIN, (int)Left))
		{
			break;
		}
		const ssize_t Received = ::recv(Socket, Discard, sizeof(Discard), 0);
		if (Received <= 0)
		{
			break;
		}
		Drained += (size_t)Received;
	}
	::close(Socket);
}
