#include "HttpTestSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace UE::Http::Test
{
	namespace
	{
		sockaddr_in MakeAddress(const std::string& Address, uint16 Port)
		{
			sockaddr_in Addr{};
			Addr.sin_family = AF_INET;
			Addr.sin_port = htons(Port);
			inet_pton(AF_INET, Address.c_str(), &Addr.sin_addr);
			return Addr;
		}

		bool WaitReadable(int Socket, double TimeoutSeconds)
		{
			pollfd Poll{ Socket, POLLIN, 0 };
			return ::poll(&Poll, 1, (int)(TimeoutSeconds * 1000.0)) > 0;
		}

		int ConnectLoopback(uint16 Port)
		{
			const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
			const sockaddr_in Addr = MakeAddress("127.0.0.1", Port);
			if (::connect(Socket, reinterpret_cast<const sockaddr*>(&Addr), sizeof(Addr)) != 0)
			{
				::close(Socket);
				return -1;
			}
			return Socket;
		}
	}

	uint16 FindFreeLoopbackPort()
	{
		const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Addr = MakeAddress("127.0.0.1", 0);
		::bind(Socket, reinterpret_cast<const sockaddr*>(&Addr), sizeof(Addr));
		socklen_t Length = sizeof(Addr);
		::getsockname(Socket, reinterpret_cast<sockaddr*>(&Addr), &Length);
		::close(Socket);
		return ntohs(Addr.sin_port);
	}

	std::string FindNonLoopbackIPv4()
	{
		ifaddrs* List = nullptr;
		if (::getifaddrs(&List) != 0) { return std::string(); }
		std::string Found;
		for (ifaddrs* Entry = List; Entry && Found.empty(); Entry = Entry->ifa_next)
		{
			if (!Entry->ifa_addr || Entry->ifa_addr->sa_family != AF_INET) { continue; }
			const in_addr Address = reinterpret_cast<const sockaddr_in*>(Entry->ifa_addr)->sin_addr;
			if ((ntohl(Address.s_addr) >> 24) == 127) { continue; }
			char Text[INET_ADDRSTRLEN] = {};
			inet_ntop(AF_INET, &Address, Text, sizeof(Text));
			Found = Text;
		}
		::freeifaddrs(List);
		return Found;
	}

	bool IsConnectionRefused(const std::string& Address, uint16 Port)
	{
		const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
		const sockaddr_in Addr = MakeAddress(Address, Port);
		const int Result = ::connect(Socket, reinterpret_cast<const sockaddr*>(&Addr), sizeof(Addr));
		const int Error = errno;
		::close(Socket);
		return Result != 0 && Error == ECONNREFUSED;
	}

	FListeningSocket::FListeningSocket(uint16 Port)
	{
		Socket = ::socket(AF_INET, SOCK_STREAM, 0);
		int Yes = 1; // as servers do: connections of an earlier listener in TIME_WAIT do not block the port
		::setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &Yes, sizeof(Yes));
		const sockaddr_in Addr = MakeAddress("127.0.0.1", Port);
		if (::bind(Socket, reinterpret_cast<const sockaddr*>(&Addr), sizeof(Addr)) != 0 || ::listen(Socket, 8) != 0)
		{
			::close(Socket);
			Socket = -1;
		}
	}

	FListeningSocket::~FListeningSocket()
	{
		if (Socket >= 0) { ::close(Socket); }
	}

	int FListeningSocket::Accept(double TimeoutSeconds) const
	{
		return WaitReadable(Socket, TimeoutSeconds) ? ::accept(Socket, nullptr, nullptr) : -1;
	}

	std::string SendRaw(uint16 Port, const std::string& Bytes, double TimeoutSeconds)
	{
		const int Socket = ConnectLoopback(Port);
		if (Socket < 0) { return std::string(); }
		::send(Socket, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
		std::string Received;
		char Buffer[4096];
		while (WaitReadable(Socket, TimeoutSeconds))
		{
			const ssize_t Count = ::recv(Socket, Buffer, sizeof(Buffer), 0);
			if (Count <= 0) { break; }
			Received.append(Buffer, (size_t)Count);
		}
		::close(Socket);
		return Received;
	}

	std::string ReadRawRequest(int Connection, double TimeoutSeconds)
	{
		std::string Received;
		char Buffer[4096];
		size_t Needed = std::string::npos;
		while (Received.size() < Needed && WaitReadable(Connection, TimeoutSeconds))
		{
			const ssize_t Count = ::recv(Connection, Buffer, sizeof(Buffer), 0);
			if (Count <= 0) { break; }
			Received.append(Buffer, (size_t)Count);
			const size_t HeaderEnd = Received.find("\r\n\r\n");
			if (Needed == std::string::npos && HeaderEnd != std::string::npos)
			{
				size_t BodyLength = 0;
				const size_t Field = Received.find("Content-Length: ");
				if (Field != std::string::npos && Field < HeaderEnd) { BodyLength = std::stoul(Received.substr(Field + 16)); }
				Needed = HeaderEnd + 4 + BodyLength;
			}
		}
		return Received;
	}
}
