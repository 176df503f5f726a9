// Requests per second of one empty route on the HTTP server stand-in, under wrk on loopback. Every
// request goes the whole way: socket, hand-off to the game thread (pumped here on the main thread, as
// the host's frame loop does), handler, answer back to the socket. The run is made twice: alone, and
// beside slow clients that trickle their requests (every second one a body) and come back when dropped.
//
//   HttpServerBench [seconds] [connections] [threads] [slow clients]      (default: 5 16 4 1000)

#include "CoreMinimal.h"
#include "HttpServerModule.h"
#include "HttpServerResponse.h"
#include "StandIn/GameThread.h"
#include "TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace
{
	uint16 FindFreeLoopbackPort()
	{
		const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Addr{};
		Addr.sin_family = AF_INET;
		Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::bind(Socket, reinterpret_cast<const sockaddr*>(&Addr), sizeof(Addr));
		socklen_t Length = sizeof(Addr);
		::getsockname(Socket, reinterpret_cast<sockaddr*>(&Addr), &Length);
		::close(Socket);
		return ntohs(Addr.sin_port);
	}

	std::string RunCommand(const std::string& Command)
	{
		std::string Output;
		if (FILE* Pipe = ::popen(Command.c_str(), "r"))
		{
			char Buffer[4096];
			size_t Count = 0;
			while ((Count = std::fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0) { Output.append(Buffer, Count); }
			::pclose(Pipe);
		}
		return Output;
	}

	std::string FindLine(const std::string& Text, const char* Prefix)
	{
		const size_t Start = Text.find(Prefix);
		if (Start == std::string::npos) { return std::string(); }
		return Text.substr(Start, Text.find('\n', Start) - Start);
	}
}

namespace
{
	/** One wrk run while this (game) thread pumps; prints wrk's report and the rate. */
	int RunLoad(uint16 Port, int Seconds, int Connections, int Threads, const char* Variant)
	{
		const std::string Command = "wrk -t" + std::to_string(Threads) + " -c" + std::to_string(Connections) + " -d" + std::to_string(Seconds)
			+ "s --latency http://127.0.0.1:" + std::to_string(Port) + "/api/v1/empty 2>&1";
		std::atomic<bool> bDone{ false };
		std::string Report;
		std::thread Load([&] { Report = RunCommand(Command); bDone = true; });
		UE::StandIn::PumpUntil([&bDone] { return bDone.load(); }, Seconds + 60.0);
		Load.join();

		std::printf("%s\n", Report.c_str());
		const std::string Rate = FindLine(Report, "Requests/sec:");
		if (Rate.empty())
		{
			std::fprintf(stderr, "HttpServerBench: no rate in wrk's report\n");
			return 1;
		}
		std::printf("HTTP server stand-in, empty GET route, %d connections, %d s, %s: %s\n", Connections, Seconds, Variant, Rate.c_str());
		const std::string Errors = FindLine(Report, "Non-2xx");
		if (!Errors.empty()) { std::printf("%s\n", Errors.c_str()); }
		return 0;
	}
}

int main(int argc, char** argv)
{
	const int Seconds = argc > 1 ? std::atoi(argv[1]) : 5;
	const int Connections = argc > 2 ? std::atoi(argv[2]) : 16;
	const int Threads = argc > 3 ? std::atoi(argv[3]) : 4;

	if (RunCommand("command -v wrk").empty())
	{
		std::fprintf(stderr, "HttpServerBench: wrk is not installed (apt-get install wrk, or ./orvane setup)\n");
		return 1;
	}

	const uint16 Port = FindFreeLoopbackPort();
	const TSharedPtr<IHttpRouter> Router = FHttpServerModule::Get().GetHttpRouter(Port, true);
	if (!Router)
	{
		std::fprintf(stderr, "HttpServerBench: could not bind 127.0.0.1:%u\n", (unsigned)Port);
		return 1;
	}
	Router->BindRoute(FHttpPath(TEXT("/api/v1/empty")), EHttpServerRequestVerbs::VERB_GET | EHttpServerRequestVerbs::VERB_POST,
		[](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
		{
			OnComplete(FHttpServerResponse::Ok());
			return true;
		});
	FHttpServerModule::Get().StartAllListeners();

	const int SlowClients = argc > 4 ? std::atoi(argv[4]) : 1000;
	int Status = RunLoad(Port, Seconds, Connections, Threads, "alone");
	if (Status == 0 && SlowClients > 0)
	{
		UE::StandIn::Test::RaiseOpenFileLimit();
		const UE::StandIn::Test::FTricklingClients Slow(Port, (size_t)SlowClients,
			[](size_t Client, int) { return std::string(Client % 2 == 1 ? "POST /api/v1/empty HTTP/1.1\r\nContent-Length: 1000\r\n\r\n" : "GET /api/v1/empty HTTP/1.1\r\n"); },
			[](size_t Client, int Step) { return Client % 2 == 1 ? std::string("x") : "X-Slow-" + std::to_string(Step) + ": 1\r\n"; });
		UE::StandIn::PumpUntil([] { return false; }, 12.0); // past the request deadline: dropped clients are coming back
		Status = RunLoad(Port, Seconds, Connections, Threads, (std::to_string(SlowClients) + " slow clients beside").c_str());
		std::printf("slow clients dropped and back: %d\n", Slow.Reconnections());
	}
	FHttpServerModule::Get().StopAllListeners();
	return Status;
}
