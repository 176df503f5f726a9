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
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace EndToEnd;

namespace
{
	using FClock = std::chrono::steady_clock;

	using UE::StandIn::Test::FRawConnection;
	using UE::StandIn::Test::StatusLineOf;

	/**
	 * Sends the headers, then body bytes in 64 KiB pieces (at most BodyBytesToTry) until the server answers or stops
	 * taking them, and returns the answer's status line.
	 */
	std::string SendAndReadStatus(int Port, const std::string& Headers, size_t BodyBytesToTry)
	{
		FRawConnection Connection(Port);
		if (!Connection.IsOpen()) { return "connect failed"; }
		bool bOpen = Connection.Send(Headers);
		const std::string Piece(64 * 1024, 'x');
		for (size_t Sent = 0; bOpen && Sent < BodyBytesToTry && !Connection.HasAnswered(); Sent += Piece.size())
		{
			bOpen = Connection.Send(Piece);
		}
		return StatusLineOf(Connection.ReadUntilClosed());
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
		EXPECT_LT(FClock::now() - Started, std::chrono::seconds(10)) << Case.Name;
		ASSERT_GT(ResidentKilobytes(Host.ProcessId()), 0) << Case.Name << ": the host is gone\n" << Host.Output();
	}
	EXPECT_EQ(SendAndReadStatus(Port, StatusRequest(Token), 0), "HTTP/1.1 200 OK");
	const long ResidentAfter = ResidentKilobytes(Host.ProcessId());
	EXPECT_LT(ResidentAfter - ResidentBefore, 64 * 1024) << "resident memory grew from " << ResidentBefore << " KB to " << ResidentAfter << " KB";
}

namespace
{
	/** Slow clients of the tool server: every second one trickles header lines without the token, the others a
	 *  body with it, each coming back when dropped. */
	std::unique_ptr<UE::StandIn::Test::FTricklingClients> StartSlowClients(int Port, const std::string& Token, size_t Count)
	{
		return std::make_unique<UE::StandIn::Test::FTricklingClients>(Port, Count,
			[Token](size_t Client, int) { return Client % 2 == 1
				? "POST /api/v1/describe_graph HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Orvane-Token: " + Token + "\r\nContent-Length: 1000\r\n\r\n"
				: std::string("GET /api/v1/status HTTP/1.1\r\n"); },
			[](size_t Client, int Step) { return Client % 2 == 1 ? std::string("x") : "X-Slow-" + std::to_string(Step) + ": 1\r\n"; });
	}
}

TEST_F(FServerAttackTest, SlowClientsThatReconnectDoNotStarveLegitimateOnes)
{
	UE::StandIn::Test::RaiseOpenFileLimit();
	const int Port = Host.Port();
	const std::string Token = Host.LaunchToken();
	// Each row runs for longer than the server's deadline for one request, so that dropped clients come back.
	// Legitimate requests must all be answered; how fast is measured by the benchmark, not here.
	for (const int Count : { 64, 1000 })
	{
		const std::unique_ptr<UE::StandIn::Test::FTricklingClients> Attackers = StartSlowClients(Port, Token, (size_t)Count);
		int Answered = 0;
		int Asked = 0;
		const auto AttackEnd = FClock::now() + std::chrono::seconds(14);
		while (FClock::now() < AttackEnd)
		{
			++Asked;
			Answered += SendAndReadStatus(Port, StatusRequest(Token), 0) == "HTTP/1.1 200 OK" ? 1 : 0;
			std::this_thread::sleep_for(std::chrono::milliseconds(500));
		}
		EXPECT_EQ(Answered, Asked) << Count << " slow clients";
		EXPECT_GE(Asked, 5) << Count << " slow clients";
		EXPECT_GT(Attackers->Reconnections(), 0) << Count << " slow clients: none was dropped";
	}
}
