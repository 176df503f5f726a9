// Runs the real EditorHost program on a copy of the demo project with the staged plugin linked in.
#include "CoreMinimal.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Read by FHostProcess, which hands a filtered copy to the host.
extern char** environ;

using namespace UE::StandIn::Test;
namespace fs = std::filesystem;

namespace
{
	using FClock = std::chrono::steady_clock;
	// Upper bounds only: the waits poll and return as soon as the awaited thing happens.
	constexpr auto StartTimeout = std::chrono::seconds(60);
	constexpr auto ExitTimeout = std::chrono::seconds(30);

	/** Position of each needle in Text, in the order given; false when one is missing or out of order. */
	::testing::AssertionResult AppearInOrder(const std::string& Text, const std::vector<std::string>& Needles)
	{
		size_t From = 0;
		for (const std::string& Needle : Needles)
		{
			const size_t At = Text.find(Needle, From);
			if (At == std::string::npos) { return ::testing::AssertionFailure() << "missing or out of order: \"" << Needle << "\"\n--- text ---\n" << Text; }
			// The search goes on behind the match, so a needle given twice needs two occurrences:
			// in "ab ab" the first "ab" is found at 0 and the second at 3.
			From = At + Needle.size();
		}
		return ::testing::AssertionSuccess();
	}

	/** One run of the host program, its output captured to a file. */
	class FHostProcess
	{
	public:
		// Arguments and environment are built in full before the fork, so that the child has only
		// to redirect its output and call execve.
		FHostProcess(const std::vector<std::string>& Args, const std::string& Home, const std::string& OutputFile)
		{
			std::vector<std::string> Strings{ ORVANE_EDITOR_HOST };
			Strings.insert(Strings.end(), Args.begin(), Args.end());
			// HOME is replaced and ORVANEAI_ variables are dropped, so the user's own settings do
			// not reach the host. All others pass through, among them ORVANE_BACKEND_URL, which
			// lacks that prefix; the tests with FScopedEnv depend on this.
			std::vector<std::string> Env{ "HOME=" + Home };
			for (char** Var = environ; *Var; ++Var)
			{
				const std::string Entry = *Var;
				if (Entry.rfind("HOME=", 0) != 0 && Entry.rfind("ORVANEAI_", 0) != 0) { Env.push_back(Entry); }
			}
			// These hold pointers into Strings and Env, which must therefore not change or grow
			// from here on. execve needs a null pointer at the end of both lists.
			std::vector<char*> Argv, Envp;
			for (std::string& S : Strings) { Argv.push_back(S.data()); }
			for (std::string& S : Env) { Envp.push_back(S.data()); }
			Argv.push_back(nullptr);
			Envp.push_back(nullptr);

			// Truncated at each start, so a test that runs several hosts on one output file reads
			// only the text of the latest.
			const int Output = open(OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			Pid = fork();
			if (Pid == 0)
			{
				dup2(Output, STDOUT_FILENO);
				dup2(Output, STDERR_FILENO);
				execve(Argv[0], Argv.data(), Envp.data());
				// Reached only when execve fails. 127 is none of the statuses the tests expect,
				// and _exit keeps the child from running the test program's own exit handlers.
				_exit(127);
			}
			close(Output);
		}

		~FHostProcess()
		{
			// Ends a host that a failed assertion left running. Once ExitStatus is set the process
			// has been reaped and its number may belong to another, so it must not be signalled.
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
				// waitpid hands out the status of a child only once, so it is stored for later
				// calls and for the destructor.
				if (waitpid(Pid, &Status, WNOHANG) == Pid) { ExitStatus = Status; break; }
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
			// A host ended by a signal has an ExitStatus but no exit code, and gives nullopt just
			// like one that is still running at the deadline.
			if (!ExitStatus || !WIFEXITED(*ExitStatus)) { return std::nullopt; }
			return WEXITSTATUS(*ExitStatus);
		}

		bool HasExited()
		{
			int Status = 0;
			// May reap the child itself; WaitForExit then finds ExitStatus set and answers from it
			// without waiting.
			if (!ExitStatus && waitpid(Pid, &Status, WNOHANG) == Pid) { ExitStatus = Status; }
			return ExitStatus.has_value();
		}

	private:
		pid_t Pid = -1;
		// The raw status from waitpid, not the exit code: on Linux an exit with 2 is stored as
		// 512, and WEXITSTATUS turns it back into 2. Empty as long as the child has not been
		// reaped.
		std::optional<int> ExitStatus;
	};

	// Each test gets its own project copy, home directory and output file below Temp. The hosts
	// are locals of the test bodies, so they are gone before Temp is destroyed.
	class EditorHostTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Project = Temp.PathUtf8() + "/DemoProject";
			Home = Temp.PathUtf8() + "/home";
			Output = Temp.PathUtf8() + "/output.txt";
			fs::create_directories(Home);
			CopyProjectWithPlugin(ORVANE_SOURCE_DIR "/Samples/DemoProject", Project, ORVANE_PLUGIN_STAGE_DIR);
		}

		std::string LogPath() const { return Project + "/Saved/Logs/DemoProject.log"; }
		// Reads the file anew on each call, so a test that makes several checks on one state keeps
		// the text in a variable.
		std::string Log() const { return ReadFileBytes(LogPath()); }

		/** Waits until the log contains Needle (or the host exits, or time runs out). */
		bool WaitForLog(FHostProcess& Host, const std::string& Needle)
		{
			const auto Deadline = FClock::now() + StartTimeout;
			while (FClock::now() < Deadline)
			{
				if (Log().find(Needle) != std::string::npos) { return true; }
				// Looks once more after the exit, because the line may have been written between
				// the read above and this check.
				if (Host.HasExited()) { return Log().find(Needle) != std::string::npos; }
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
			return false;
		}

		FTempDir Temp;
		std::string Project;
		std::string Home;
		std::string Output;
	};
}

TEST_F(EditorHostTest, LoadsBothPluginModulesAndShutsDownInOrderOnSigint)
{
	FHostProcess Host({ "--project", Project, "--port", std::to_string(PickFreeLoopbackPort()) }, Home, Output);
	ASSERT_TRUE(WaitForLog(Host, "LogInit: Display: Engine is initialized.")) << Log() << ReadFileBytes(Output);
	EXPECT_TRUE(AppearInOrder(Log(), {
		"LogPluginManager: Mounting Project plugin OrvaneAI",
		"LogPluginManager: Loaded module 'OrvaneLayoutCore' of plugin 'OrvaneAI'",
		"LogOrvaneAI: Orvane starting up...",
		"LogPluginManager: Loaded module 'OrvaneAI' of plugin 'OrvaneAI'",
		"LogInit: Display: Engine is initialized.",
	}));

	// Sent only after the start is complete, so that the whole shutdown sequence can be expected
	// in the log.
	Host.Signal(SIGINT);
	EXPECT_EQ(Host.WaitForExit(), std::optional<int>(0)) << ReadFileBytes(Output);
	const std::string Text = Log();
	EXPECT_TRUE(AppearInOrder(Text, {
		"LogCore: Engine exit requested (reason: stop signal)",
		"LogOrvaneAI: Orvane shutting down...",
		"LogExit: Exiting.",
	}));
	// The first and the last occurrence are at the same position only if there is just one.
	EXPECT_EQ(Text.find("Orvane shutting down..."), Text.rfind("Orvane shutting down...")) << "shut down once";

	// Every line of the file has the log file's line format; standard output shows the same lines.
	ASSERT_EQ(Text.rfind("\xEF\xBB\xBF", 0), 0u);
	// Skips the three bytes of the byte order mark checked above, so that the first line starts
	// with its bracket like the others.
	std::istringstream Lines(Text.substr(3));
	// The second bracket holds three characters, padded with spaces on the left: both "[  7]" and
	// "[123]" fit.
	const std::regex LinePrefix(R"(^\[\d{4}\.\d{2}\.\d{2}-\d{2}\.\d{2}\.\d{2}:\d{3}\]\[[ \d]{2}\d\]\w+: )");
	for (std::string Line; std::getline(Lines, Line);) { EXPECT_TRUE(std::regex_search(Line, LinePrefix)) << Line; }
	// The bracket before the category shows that standard output carries the line prefix too.
	EXPECT_NE(ReadFileBytes(Output).find("]LogOrvaneAI: Orvane shutting down...\n"), std::string::npos);
}

TEST_F(EditorHostTest, SecondStopSignalExitsAtOnceWith130)
{
	FHostProcess Host({ "--project", Project }, Home, Output);
	ASSERT_TRUE(WaitForLog(Host, "Engine is initialized.")) << ReadFileBytes(Output);
	// Both signals go out without a wait between them. They differ on purpose of the check: any
	// second stop signal counts, and the status is 130 even though the second one is SIGTERM.
	Host.Signal(SIGINT);
	Host.Signal(SIGTERM);
	EXPECT_EQ(Host.WaitForExit(), std::optional<int>(130));
}

TEST_F(EditorHostTest, PluginModuleThatCannotLoadStopsTheHostWithStatus1)
{
	// The descriptor must be in place before the host starts. It names a module that does not
	// exist, so the plugin is found but cannot be loaded.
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
	// A directory that exists but holds no project, as opposed to "/Missing", which does not exist
	// at all.
	fs::create_directories(Temp.PathUtf8() + "/NoProject");
	// The ports 0 and 65536 lie just outside the valid range of 1 to 65535, and "80x" must be
	// refused as a whole, not read as 80.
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
	// The log is written below Saved, so its absence shows that every case was refused before the
	// engine started.
	EXPECT_FALSE(fs::exists(Project + "/Saved")) << "nothing started";
}

namespace
{
	/** A model API that takes a request and never answers: the call stays in flight until curl is ended. */
	class FSilentModelApi
	{
	public:
		FSilentModelApi()
		{
			Listener = socket(AF_INET, SOCK_STREAM, 0);
			sockaddr_in Address{};
			Address.sin_family = AF_INET;
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			// The port in Address is still 0, so the system picks a free one, and getsockname then
			// reads back which. The constructor already listens, so a connection made before
			// WaitForRequest waits in the queue.
			bind(Listener, (sockaddr*)&Address, sizeof(Address));
			socklen_t Length = sizeof(Address);
			getsockname(Listener, (sockaddr*)&Address, &Length);
			Port = ntohs(Address.sin_port);
			listen(Listener, 4);
		}
		~FSilentModelApi()
		{
			if (Client >= 0) { close(Client); }
			close(Listener);
		}
		/** Waits for one request's header block; false after the time-out. */
		bool WaitForRequest()
		{
			timeval Timeout{ 60, 0 };
			// On a listening socket the receive time-out also limits accept, so a call that never
			// comes fails the test instead of hanging it.
			setsockopt(Listener, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof(Timeout));
			Client = accept(Listener, nullptr, nullptr);
			if (Client < 0) { return false; }
			setsockopt(Client, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof(Timeout));
			std::string Received;
			char Buffer[4096];
			// The header block ends with an empty line and may arrive in several parts, so the
			// search runs over all that was received, not over the latest part.
			while (Received.find("\r\n\r\n") == std::string::npos)
			{
				const ssize_t Got = recv(Client, Buffer, sizeof(Buffer), 0);
				if (Got <= 0) { return false; }
				Received.append(Buffer, (size_t)Got);
			}
			// Client stays open and unanswered until the destructor, which keeps the caller
			// waiting for its answer.
			return true;
		}
		int Port = 0;

	private:
		int Listener = -1;
		int Client = -1;
	};

	// Has to be set before the host is constructed, because FHostProcess copies the environment at
	// that moment. Only the pointer to the name is kept, so the name must outlive the object, as a
	// string literal does.
	struct FScopedEnv
	{
		FScopedEnv(const char* InName, const std::string& Value) : Name(InName) { setenv(Name, Value.c_str(), 1); }
		~FScopedEnv() { unsetenv(Name); }
		const char* Name;
	};

	/** Sends a request and does not wait for its answer. */
	int PostWithoutWaiting(int Port, const std::string& Path, const std::string& Token, const std::string& Body)
	{
		const int Socket = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		Address.sin_port = htons((uint16_t)Port);
		connect(Socket, (sockaddr*)&Address, sizeof(Address));
		const std::string Request = "POST " + Path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Orvane-Token: " + Token + "\r\nContent-Type: application/json\r\nContent-Length: "
			+ std::to_string(Body.size()) + "\r\n\r\n" + Body;
		// MSG_NOSIGNAL turns a connection closed by the host into an error result; otherwise
		// SIGPIPE could end the test program.
		send(Socket, Request.data(), Request.size(), MSG_NOSIGNAL);
		// The caller owns the socket and closes it.
		return Socket;
	}

	/** Processes whose parent is Parent and whose command line names Program. */
	std::vector<pid_t> ChildrenRunning(pid_t Parent, const std::string& Program)
	{
		std::vector<pid_t> Found;
		for (const fs::directory_entry& Entry : fs::directory_iterator("/proc"))
		{
			const std::string Name = Entry.path().filename().string();
			// In /proc only the entries named by digits alone are processes.
			if (Name.find_first_not_of("0123456789") != std::string::npos) { continue; }
			const std::string Stat = ReadFileBytes(Entry.path().string() + "/stat");
			// The program name stands in parentheses and may itself contain spaces or ")", so the
			// fields are counted from the last one. In "42 (a) b) S 7" the text two characters
			// further on is "S 7": state S, parent 7.
			const size_t Close = Stat.rfind(')');
			if (Close == std::string::npos) { continue; }
			std::istringstream Fields(Stat.substr(Close + 2));
			char State = 0;
			pid_t ParentPid = 0;
			Fields >> State >> ParentPid;
			if (ParentPid == Parent && ReadFileBytes(Entry.path().string() + "/cmdline").find(Program) != std::string::npos) { Found.push_back(std::stoi(Name)); }
		}
		return Found;
	}

	/** Gone, or a zombie that no one reaped (it runs no more either way). */
	bool HasEnded(pid_t Pid)
	{
		// An empty text means that the process is gone from /proc.
		const std::string Stat = ReadFileBytes("/proc/" + std::to_string(Pid) + "/stat");
		const size_t Close = Stat.rfind(')');
		return Stat.empty() || Close == std::string::npos || Stat.compare(Close + 2, 1, "Z") == 0 || Stat.compare(Close + 2, 1, "X") == 0;
	}
}

TEST_F(EditorHostTest, KilledEditorLeavesNoModelCallRunningAndItsKeyFilesAreSweptAtTheNextStart)
{
	// Made first because its port goes into MINIMAX_BASE_URL, which the host must find in its
	// environment.
	FSilentModelApi Api;
	const FScopedEnv Key("MINIMAX_API_KEY", "sk-host-kill-test-key");
	const FScopedEnv BaseUrl("MINIMAX_BASE_URL", "http://127.0.0.1:" + std::to_string(Api.Port));
	const FScopedEnv Backend("ORVANE_BACKEND_URL", "http://127.0.0.1:1");
	const FScopedEnv NoTelemetry("ORVANE_TELEMETRY_DISABLE", "1");
	fs::create_directories(Home + "/.orvane");
	WriteFileBytes(Home + "/.orvane/settings.json", R"({"model":"MiniMax-M3"})");
	WriteFileBytes(Home + "/.orvane/credentials-127.0.0.1-1.json", R"({"user_id":"u1"})");
	const int Port = PickFreeLoopbackPort();
	const std::string Saved = Project + "/Saved/OrvaneAI";
	{
		FHostProcess Host({ "--project", Project, "--port", std::to_string(Port) }, Home, Output);
		ASSERT_TRUE(WaitForLog(Host, "Engine is initialized.")) << ReadFileBytes(Output);
		// Written by the host during its start, so it is read only after the wait above; the
		// request below needs it.
		const std::string Token = ReadFileBytes(Home + "/.orvane/server_token");
		ASSERT_FALSE(Token.empty());
		const int Client = PostWithoutWaiting(Port, "/api/v1/agent/run", Token, R"({"input":"Say hi"})");
		// Once the headers have arrived, curl is running and its files are on disk, which the
		// checks below take for granted.
		ASSERT_TRUE(Api.WaitForRequest()) << Log();

		const std::vector<pid_t> Curl = ChildrenRunning(Host.GetPid(), "curl");
		ASSERT_EQ(Curl.size(), 1u);
		std::vector<std::string> Files;
		for (const fs::directory_entry& Entry : fs::directory_iterator(Saved))
		{
			if (!Entry.is_regular_file()) { continue; }
			Files.push_back(Entry.path().filename().string());
			// Exactly read and write for the owner, mode 0600: any further bit fails, since the
			// files can hold the API key.
			EXPECT_EQ(fs::status(Entry.path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << Files.back();
		}
		EXPECT_EQ(Files.size(), 3u) << "the request body and headers, and the answer curl writes into";

		// SIGKILL cannot be caught, so the host gets no chance to stop curl or delete the files
		// itself.
		Host.Signal(SIGKILL);
		EXPECT_FALSE(Host.WaitForExit().has_value()) << "killed, not exited";
		const auto Deadline = FClock::now() + std::chrono::seconds(10);
		// curl ends on its own time after the host, so its end is polled for up to ten seconds.
		while (!HasEnded(Curl[0]) && FClock::now() < Deadline) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
		EXPECT_TRUE(HasEnded(Curl[0])) << "curl must end with the editor";
		// Closed only now, so that curl's end cannot come from the client dropping its request.
		close(Client);
	}
	// Without leftovers the check after the restart would prove nothing.
	ASSERT_FALSE(fs::is_empty(Saved)) << "a kill leaves the files behind";
	fs::remove(LogPath()); // the next start's log, not the killed one's

	// With the old log still there, the wait below could find the line of the killed run and look
	// at the files before this start had swept them.
	FHostProcess Restarted({ "--project", Project, "--port", std::to_string(PickFreeLoopbackPort()) }, Home, Output);
	ASSERT_TRUE(WaitForLog(Restarted, "Engine is initialized.")) << ReadFileBytes(Output);
	std::vector<std::string> Left;
	for (const fs::directory_entry& Entry : fs::directory_iterator(Saved)) { if (Entry.is_regular_file()) { Left.push_back(Entry.path().filename().string()); } }
	// The message is evaluated only when the check fails, and then Left has a first element.
	EXPECT_TRUE(Left.empty()) << Left.front();
	Restarted.Signal(SIGINT);
	EXPECT_EQ(Restarted.WaitForExit(), std::optional<int>(0));
}

TEST_F(EditorHostTest, BrowserFlagServesPanelPagesAndPrintsWhereAndStillStopsCleanly)
{
	FHostProcess Host({ "--project", Project, "--port", std::to_string(PickFreeLoopbackPort()), "--browser" }, Home, Output);
	ASSERT_TRUE(WaitForLog(Host, "Engine is initialized.")) << ReadFileBytes(Output);
	const auto Deadline = FClock::now() + StartTimeout;
	// The line goes to standard output and may come after the start is reported, so it needs a
	// wait of its own.
	while (ReadFileBytes(Output).find("Chat panel: ") == std::string::npos && FClock::now() < Deadline) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
	const std::string Printed = ReadFileBytes(Output);
	// Either ending is accepted: an address with 64 hexadecimal digits and a number in its path,
	// or the sentence that no open panel shows a web page.
	EXPECT_TRUE(std::regex_search(Printed, std::regex(R"(Chat panel: (http://127\.0\.0\.1:\d+/[0-9a-f]{64}/\d+/|no open panel shows a web page)\n)"))) << Printed;
	Host.Signal(SIGINT);
	EXPECT_EQ(Host.WaitForExit(), std::optional<int>(0)) << ReadFileBytes(Output);
}
