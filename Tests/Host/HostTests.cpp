// Runs the real EditorHost program on a copy of the demo project with the staged plugin linked in.
#include "CoreMinimal.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace UE::StandIn::Test;
namespace fs = std::filesystem;

namespace
{
	using FClock = std::chrono::steady_clock;
	constexpr auto StartTimeout = std::chrono::seconds(60);
	constexpr auto ExitTimeout = std::chrono::seconds(30);

	int FreeLoopbackPort()
	{
		const int Socket = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t Length = sizeof(Address);
		bind(Socket, (sockaddr*)&Address, sizeof(Address));
		getsockname(Socket, (sockaddr*)&Address, &Length);
		close(Socket);
		return ntohs(Address.sin_port);
	}

	/** Position of each needle in Text, in the order given; false when one is missing or out of order. */
	::testing::AssertionResult AppearInOrder(const std::string& Text, const std::vector<std::string>& Needles)
	{
		size_t From = 0;
		for (const std::string& Needle : Needles)
		{
			const size_t At = Text.find(Needle, From);
			if (At == std::string::npos) { return ::testing::AssertionFailure() << "missing or out of order: \"" << Needle << "\"\n--- text ---\n" << Text; }
			From = At + Needle.size();
		}
		return ::testing::AssertionSuccess();
	}

	/** One run of the host program, its output captured to a file. */
	class FHostProcess
	{
	public:
		FHostProcess(const std::vector<std::string>& Args, const std::string& Home, const std::string& OutputFile)
		{
			std::vector<std::string> Strings{ ORVANE_EDITOR_HOST };
			Strings.insert(Strings.end(), Args.begin(), Args.end());
			std::vector<std::string> Env{ "HOME=" + Home };
			for (char** Var = environ; *Var; ++Var)
			{
				const std::string Entry = *Var;
				if (Entry.rfind("HOME=", 0) != 0 && Entry.rfind("ORVANEAI_", 0) != 0) { Env.push_back(Entry); }
			}
			std::vector<char*> Argv, Envp;
			for (std::string& S : Strings) { Argv.push_back(S.data()); }
			for (std::string& S : Env) { Envp.push_back(S.data()); }
			Argv.push_back(nullptr);
			Envp.push_back(nullptr);

			const int Output = open(OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			Pid = fork();
			if (Pid == 0)
			{
				dup2(Output, STDOUT_FILENO);
				dup2(Output, STDERR_FILENO);
				execve(Argv[0], Argv.data(), Envp.data());
				_exit(127);
			}
			close(Output);
		}

		~FHostProcess()
		{
			if (Pid > 0 && !ExitStatus) { kill(Pid, SIGKILL); waitpid(Pid, nullptr, 0); }
		}

		void Signal(int Number) { kill(Pid, Number); }
		pid_t GetPid() const { return Pid; }

		/** The exit code, or nullopt when it did not exit normally within the time-out. */
		std::optional<int> WaitForExit()
		{
			const auto Deadline = FClock::now() + ExitTimeout;
			while (!ExitStatus && FClock::now() < Deadline)
			{
				int Status = 0;
				if (waitpid(Pid, &Status, WNOHANG) == Pid) { ExitStatus = Status; break; }
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
			if (!ExitStatus || !WIFEXITED(*ExitStatus)) { return std::nullopt; }
			return WEXITSTATUS(*ExitStatus);
		}

		bool HasExited()
		{
			int Status = 0;
			if (!ExitStatus && waitpid(Pid, &Status, WNOHANG) == Pid) { ExitStatus = Status; }
			return ExitStatus.has_value();
		}

	private:
		pid_t Pid = -1;
		std::optional<int> ExitStatus;
	};

	class EditorHostTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Project = Temp.PathUtf8() + "/DemoProject";
			Home = Temp.PathUtf8() + "/home";
			Output = Temp.PathUtf8() + "/output.txt";
			fs::create_directories(Home);
			fs::create_directories(Project + "/Plugins");
			// The demo project as it is in the repository, without what a local run left in it.
			for (const fs::directory_entry& Entry : fs::directory_iterator(ORVANE_SOURCE_DIR "/Samples/DemoProject"))
			{
				const std::string Name = Entry.path().filename().string();
				if (Name == "Plugins" || Name == "Saved" || Name == "Intermediate") { continue; }
				fs::copy(Entry.path(), Project + "/" + Name, fs::copy_options::recursive);
			}
			fs::create_directory_symlink(ORVANE_PLUGIN_STAGE_DIR, Project + "/Plugins/OrvaneAI");
		}

		std::string LogPath() const { return Project + "/Saved/Logs/DemoProject.log"; }
		std::string Log() const { return ReadFileBytes(LogPath()); }

		/** Waits until the log contains Needle (or the host exits, or time runs out). */
		bool WaitForLog(FHostProcess& Host, const std::string& Needle)
		{
			const auto Deadline = FClock::now() + StartTimeout;
			while (FClock::now() < Deadline)
			{
				if (Log().find(Needle) != std::string::npos) { return true; }
				if (Host.HasExited()) { return Log().find(Needle) != std::string::npos; }
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
			return false;
		}

		/** Waits until the host's tool server serves and returns its token ("" when it did not start). */
		std::string WaitForServerToken(FHostProcess& Host)
		{
			if (!WaitForLog(Host, "Orvane HTTP server started on port")) { ADD_FAILURE() << Log() << ReadFileBytes(Output); return std::string(); }
			std::string Token = ReadFileBytes(Home + "/.orvane/server_token");
			while (!Token.empty() && std::isspace((unsigned char)Token.back())) { Token.pop_back(); }
			return Token;
		}

		FTempDir Temp;
		std::string Project;
		std::string Home;
		std::string Output;
	};
}

TEST_F(EditorHostTest, LoadsBothPluginModulesAndShutsDownInOrderOnSigint)
{
	FHostProcess Host({ "--project", Project, "--port", std::to_string(FreeLoopbackPort()) }, Home, Output);
	ASSERT_TRUE(WaitForLog(Host, "LogInit: Display: Engine is initialized.")) << Log() << ReadFileBytes(Output);
	EXPECT_TRUE(AppearInOrder(Log(), {
		"LogPluginManager: Mounting Project plugin OrvaneAI",
		"LogPluginManager: Loaded module 'OrvaneLayoutCore' of plugin 'OrvaneAI'",
		"LogOrvaneAI: Orvane starting up...",
		"LogPluginManager: Loaded module 'OrvaneAI' of plugin 'OrvaneAI'",
		"LogInit: Display: Engine is initialized.",
	}));

	Host.Signal(SIGINT);
	EXPECT_EQ(Host.WaitForExit(), std::optional<int>(0)) << ReadFileBytes(Output);
	const std::string Text = Log();
	EXPECT_TRUE(AppearInOrder(Text, {
		"LogCore: Engine exit requested (reason: stop signal)",
		"LogOrvaneAI: Orvane shutting down...",
		"LogExit: Exiting.",
	}));
	EXPECT_EQ(Text.find("Orvane shutting down..."), Text.rfind("Orvane shutting down...")) << "shut down once";

	// Every line of the file has the log file's line format; standard output shows the same lines.
	ASSERT_EQ(Text.rfind("\xEF\xBB\xBF", 0), 0u);
	std::istringstream Lines(Text.substr(3));
	const std::regex LinePrefix(R"(^\[\d{4}\.\d{2}\.\d{2}-\d{2}\.\d{2}\.\d{2}:\d{3}\]\[[ \d]{2}\d\]\w+: )");
	for (std::string Line; std::getline(Lines, Line);) { EXPECT_TRUE(std::regex_search(Line, LinePrefix)) << Line; }
	EXPECT_NE(ReadFileBytes(Output).find("]LogOrvaneAI: Orvane shutting down...\n"), std::string::npos);
}

TEST_F(EditorHostTest, SecondStopSignalExitsAtOnceWith130)
{
	FHostProcess Host({ "--project", Project }, Home, Output);
	ASSERT_TRUE(WaitForLog(Host, "Engine is initialized.")) << ReadFileBytes(Output);
	Host.Signal(SIGINT);
	Host.Signal(SIGTERM);
	EXPECT_EQ(Host.WaitForExit(), std::optional<int>(130));
}

TEST_F(EditorHostTest, PluginModuleThatCannotLoadStopsTheHostWithStatus1)
{
	fs::create_directories(Project + "/Plugins/Broken");
	WriteFileBytes(Project + "/Plugins/Broken/Broken.uplugin",
		R"({ "FileVersion": 3, "Modules": [ { "Name": "OrvaneNoSuchModule", "Type": "Editor", "LoadingPhase": "Default" } ] })");
	FHostProcess Host({ "--project", Project }, Home, Output);
	EXPECT_EQ(Host.WaitForExit(), std::optional<int>(1));
	EXPECT_NE(Log().find("LogPluginManager: Error: Plugin 'Broken' failed to load because module 'OrvaneNoSuchModule' could not be loaded."), std::string::npos) << Log();
	EXPECT_NE(Log().find("LogExit: Exiting."), std::string::npos) << "what did start is still shut down";
}

TEST_F(EditorHostTest, UnusableCommandLinesExitWith2AndUsage)
{
	fs::create_directories(Temp.PathUtf8() + "/NoProject");
	const std::vector<std::vector<std::string>> Cases = {
		{},
		{ "--project", Temp.PathUtf8() + "/Missing" },
		{ "--project", Temp.PathUtf8() + "/NoProject" },
		{ "--project", Project, "--port", "0" },
		{ "--project", Project, "--port", "65536" },
		{ "--project", Project, "--port", "80x" },
		{ "--project", Project, "--bogus" },
	};
	for (const std::vector<std::string>& Args : Cases)
	{
		FHostProcess Host(Args, Home, Output);
		EXPECT_EQ(Host.WaitForExit(), std::optional<int>(2)) << (Args.empty() ? "(no arguments)" : Args.back());
		EXPECT_NE(ReadFileBytes(Output).find("usage: EditorHost --project DIR [--port N]"), std::string::npos);
	}
	EXPECT_FALSE(fs::exists(Project + "/Saved")) << "nothing started";
}

// ---------------------------------------------------------------------------------------------
// Hostile clients against the real host's tool server (loopback only, bounded in time and traffic)

namespace
{
	int ConnectLoopback(int Port)
	{
		const int Socket = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		Address.sin_port = htons((uint16_t)Port);
		timeval Timeout{ 15, 0 };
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
	 * Sends the headers, then body bytes in 64 KiB pieces (at most BodyBytesToTry) until the server stops taking
	 * them, and returns the answer's status line.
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

	long ResidentKilobytes(pid_t Pid)
	{
		const std::string Status = ReadFileBytes("/proc/" + std::to_string(Pid) + "/status");
		const size_t At = Status.find("VmRSS:");
		return At == std::string::npos ? -1 : std::stol(Status.substr(At + 6));
	}

	std::string StatusRequest(const std::string& Token)
	{
		return "GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Orvane-Token: " + Token + "\r\n\r\n";
	}
}

TEST_F(EditorHostTest, HostileRequestsAreRefusedCheaplyAndNeitherCrashNorBloatTheHost)
{
	const int Port = FreeLoopbackPort();
	FHostProcess Host({ "--project", Project, "--port", std::to_string(Port) }, Home, Output);
	const std::string Token = WaitForServerToken(Host);
	ASSERT_EQ(Token.size(), 64u);
	const long ResidentBefore = ResidentKilobytes(Host.GetPid());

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
		ASSERT_FALSE(Host.HasExited()) << Case.Name << "\n" << ReadFileBytes(Output);
	}
	EXPECT_EQ(SendAndReadStatus(Port, StatusRequest(Token), 0), "HTTP/1.1 200 OK");
	const long ResidentAfter = ResidentKilobytes(Host.GetPid());
	EXPECT_LT(ResidentAfter - ResidentBefore, 64 * 1024) << "resident memory grew from " << ResidentBefore << " KB to " << ResidentAfter << " KB";
	Host.Signal(SIGINT);
	EXPECT_EQ(Host.WaitForExit(), std::optional<int>(0));
}

TEST_F(EditorHostTest, SlowClientsDoNotStarveALegitimateOne)
{
	const int Port = FreeLoopbackPort();
	FHostProcess Host({ "--project", Project, "--port", std::to_string(Port) }, Home, Output);
	const std::string Token = WaitForServerToken(Host);

	// 64 clients trickle a header line (or, with the token, a body byte) every 2 s, reconnecting when dropped,
	// for longer than the server's deadline for one request.
	std::atomic<bool> bStop{ false };
	std::vector<std::thread> Attackers;
	for (int Index = 0; Index < 64; ++Index)
	{
		Attackers.emplace_back([&, Index]
		{
			while (!bStop)
			{
				const int Socket = ConnectLoopback(Port);
				if (Socket < 0) { std::this_thread::sleep_for(std::chrono::milliseconds(200)); continue; }
				const bool bBody = Index % 2 == 1;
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
	while (FClock::now() < AttackEnd)
	{
		const auto Started = FClock::now();
		EXPECT_EQ(SendAndReadStatus(Port, StatusRequest(Token), 0), "HTTP/1.1 200 OK");
		EXPECT_LT(FClock::now() - Started, std::chrono::seconds(3)) << "a legitimate request waited behind the slow clients";
		++Answered;
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
	}
	bStop = true;
	for (std::thread& Attacker : Attackers) { Attacker.join(); }
	EXPECT_GE(Answered, 10);
	EXPECT_FALSE(Host.HasExited());
	Host.Signal(SIGINT);
	EXPECT_EQ(Host.WaitForExit(), std::optional<int>(0));
}
