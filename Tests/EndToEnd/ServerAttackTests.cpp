// Hostile clients against the real host's tool server: oversized and endless bodies, header floods, bodies sent
// before the token was checked, and slow clients. Loopback only, bounded in time and traffic; the host must answer
// each at once, keep answering a legitimate client, and keep its memory.
#include "EndToEndSupport.h"
#include "TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace EndToEnd;

namespace
{
	using FClock = std::chrono::steady_clock;

	int ConnectLoopback(int Port)
	{
		const int Socket = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		Address.sin_port = htons((uint16_t)Port);
		timeval Timeout{ 60, 0 };
		setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof(Timeout));
		setsockopt(Socket, SOL_SOCKET, SO_SNDTIMEO, &Timeout, sizeof(Timeout));
		if (connect(Socket, (sockaddr*)&Address, sizeof(Address)) != 0) { close(Socket); return -1; }
		return Socket;
	}

	bool SendAll(int Socket, const std::string& Bytes)
	{
		size_t Done = 0;
		while (Done < Bytes.size())
		{
			const ssize_t Sent = send(Socket, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
			if (Sent <= 0) { return false; }
			Done += (size_t)Sent;
		}
		return true;
	}

	/** Everything the server sends until it closes the connection (or the socket's time-out). */
	std::string ReadUntilClosed(int Socket)
	{
		std::string Received;
		char Buffer[8192];
		for (ssize_t Count; (Count = recv(Socket, Buffer, sizeof(Buffer), 0)) > 0;) { Received.append(Buffer, (size_t)Count); }
		return Received;
	}

	/**
	 * Sends the headers, then body bytes in 64 KiB pieces (at most BodyBytesToTry) until the server answers or stops
	 * taking them, and returns the answer's status line.
	 */
	std::string SendAndReadStatus(int Port, const std::string& Headers, size_t BodyBytesToTry)
	{
		const int Socket = ConnectLoopback(Port);
		if (Socket < 0) { return "connect failed"; }
		bool bOpen = SendAll(Socket, Headers);
		const std::string Piece(64 * 1024, 'x');
		for (size_t Sent = 0; bOpen && Sent < BodyBytesToTry; Sent += Piece.size())
		{
			pollfd Poll{ Socket, POLLIN, 0 };
			if (poll(&Poll, 1, 0) > 0) { break; } // answered already
			bOpen = SendAll(Socket, Piece);
		}
		const std::string Reply = ReadUntilClosed(Socket);
		close(Socket);
		return Reply.substr(0, Reply.find("\r\n"));
	}

	long ResidentKilobytes(int Pid)
	{
		const std::string Status = UE::StandIn::Test::ReadFileBytes("/proc/" + std::to_string(Pid) + "/status");
		const size_t At = Status.find("VmRSS:");
		return At == std::string::npos ? -1 : std::stol(Status.substr(At + 6));
	}

	std::string StatusRequest(const std::string& Token)
	{
		return "GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Orvane-Token: " + Token + "\r\n\r\n";
	}

	class FServerAttackTest : public FEndToEndTest {};
}

TEST_F(FServerAttackTest, HostileRequestsAreRefusedCheaplyAndNeitherCrashNorBloatTheHost)
{
	const int Port = Host.Port();
	const std::string& Token = Host.LaunchToken();
	const long ResidentBefore = ResidentKilobytes(Host.ProcessId());

	std::string ManyHeaderLines = "GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\n";
	for (int Line = 0; Line < 200000; ++Line) { ManyHeaderLines += "X-F" + std::to_string(Line) + ": " + std::string(60, 'v') + "\r\n"; }
	const std::string Post = "POST /api/v1/describe_graph HTTP/1.1\r\nHost: 127.0.0.1\r\n";
	struct FCase { const char* Name; std::string Headers; size_t BodyBytes; const char* StatusLine; };
	const FCase Cases[] = {
		{ "2 GB body, no token", "POST /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2147483648\r\n\r\n", 64u << 20, "HTTP/1.1 413 Payload Too Large" },
		{ "1 MiB body, no token", Post + "Content-Length: 1048576\r\n\r\n", 1u << 20, "HTTP/1.1 401 Unauthorized" },
		{ "1 MiB body, no token, expecting 100 Continue", Post + "Content-Length: 1048576\r\nExpect: 100-continue\r\n\r\n", 0, "HTTP/1.1 401 Unauthorized" },
		{ "200,000 header lines (14 MB)", ManyHeaderLines + "\r\n", 0, "HTTP/1.1 400 Bad Request" },
		{ "form-encoded body of 100 KB with the token", Post + "X-Orvane-Token: " + Token + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 102400\r\nConnection: close\r\n\r\n", 100u << 10, "HTTP/1.1 200 OK" },
	};
	for (const FCase& Case : Cases)
	{
		const auto Started = FClock::now();
		EXPECT_EQ(SendAndReadStatus(Port, Case.Headers, Case.BodyBytes), Case.StatusLine) << Case.Name;
		EXPECT_LT(FClock::now() - Started, std::chrono::seconds(30)) << Case.Name;
		ASSERT_GT(ResidentKilobytes(Host.ProcessId()), 0) << Case.Name << ": the host is gone\n" << Host.Output();
	}
	EXPECT_EQ(SendAndReadStatus(Port, StatusRequest(Token), 0), "HTTP/1.1 200 OK");
	const long ResidentAfter = ResidentKilobytes(Host.ProcessId());
	EXPECT_LT(ResidentAfter - ResidentBefore, 64 * 1024) << "resident memory grew from " << ResidentBefore << " KB to " << ResidentAfter << " KB";
}

TEST_F(FServerAttackTest, SlowClientsDoNotStarveALegitimateOne)
{
	const int Port = Host.Port();
	const std::string Token = Host.LaunchToken();
	// 64 clients trickle a header line (or, with the token, a body byte) every 2 s, reconnecting when dropped,
	// for longer than the server's deadline for one request.
	std::atomic<bool> bStop{ false };
	std::vector<std::thread> Attackers;
	for (int Index = 0; Index < 64; ++Index)
	{
		Attackers.emplace_back([&, Index]
		{
			const bool bBody = Index % 2 == 1;
			while (!bStop)
			{
				const int Socket = ConnectLoopback(Port);
				if (Socket < 0) { std::this_thread::sleep_for(std::chrono::milliseconds(200)); continue; }
				bool bOpen = SendAll(Socket, bBody
					? "POST /api/v1/describe_graph HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Orvane-Token: " + Token + "\r\nContent-Length: 1000\r\n\r\n"
					: std::string("GET /api/v1/status HTTP/1.1\r\n"));
				for (int Step = 0; bOpen && !bStop; ++Step)
				{
					for (int Tick = 0; Tick < 20 && !bStop; ++Tick) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
					bOpen = SendAll(Socket, bBody ? std::string("x") : "X-Slow-" + std::to_string(Step) + ": 1\r\n");
				}
				close(Socket);
			}
		});
	}

	int Answered = 0;
	const auto AttackEnd = FClock::now() + std::chrono::seconds(16);
	while (FClock::now() < AttackEnd || Answered < 10)
	{
		const auto Started = FClock::now();
		EXPECT_EQ(SendAndReadStatus(Port, StatusRequest(Token), 0), "HTTP/1.1 200 OK");
		// Behind the slow clients a request would wait until the server drops one, at its 10 s deadline.
		EXPECT_LT(FClock::now() - Started, std::chrono::seconds(8)) << "a legitimate request waited behind the slow clients";
		++Answered;
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
	}
	bStop = true;
	for (std::thread& Attacker : Attackers) { Attacker.join(); }
	EXPECT_GE(Answered, 10);
}
