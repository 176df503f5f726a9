// Runs the real EditorHost program on a copy of the demo project with the staged plugin linked in.
#include "CoreMinimal.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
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

extern char** environ;

using namespace UE::StandIn::Test;
namespace fs = std::filesystem;

namespace
{
	using FClock = std::chrono::steady_clock;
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
			CopyProjectWithPlugin(ORVANE_SOURCE_DIR "/Samples/DemoProject", Project, ORVANE_PLUGIN_STAGE_DIR);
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

TEST_F(EditorHostTest, BrowserFlagServesPanelPagesAndPrintsWhereAndStillStopsCleanly)
{
	FHostProcess Host({ "--project", Project, "--port", std::to_string(PickFreeLoopbackPort()), "--browser" }, Home, Output);
	ASSERT_TRUE(WaitForLog(Host, "Engine is initialized.")) << ReadFileBytes(Output);
	const auto Deadline = FClock::now() + StartTimeout;
	while (ReadFileBytes(Output).find("Chat panel: ") == std::string::npos && FClock::now() < Deadline) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
	const std::string Printed = ReadFileBytes(Output);
	EXPECT_TRUE(std::regex_search(Printed, std::regex(R"(Chat panel: (http://127\.0\.0\.1:\d+/[0-9a-f]{64}/\d+/|no open panel shows a web page)\n)"))) << Printed;
	Host.Signal(SIGINT);
	EXPECT_EQ(Host.WaitForExit(), std::optional<int>(0)) << ReadFileBytes(Output);
}
