// End-to-end tests: the real EditorHost program, started as `./orvane serve` starts it, on a fresh copy of the
// demo project with its own HOME and a free loopback port, called only over HTTP.
//
// A scenario in a few lines:
//
//   TEST_F(FEndToEndTest, DoorOpensAfterRestart)
//   {
//       const FAnswer Before = Host.Call("describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door"})");
//       ASSERT_TRUE(Before.Ok()) << Before.Body;
//       const FFileSnapshot Files = Host.SnapshotContent();
//       ASSERT_TRUE(Host.Restart());
//       EXPECT_TRUE(SameAnswer(Before, Host.Call("describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door"})")));
//       EXPECT_TRUE(SameFiles(Files, Host.SnapshotContent()));
//   }
//
// or, for a list of reads: EXPECT_TRUE(ReadsSurviveRestart(Host, { { "describe_graph", Body }, ... }));
//
// FEndToEndTest starts one host per test (start-up takes a fraction of a second) and, at the end, checks that the
// host stops cleanly with status 0 and that its log has no "failed to load" or "missing import" line (a test that
// provokes one stops the host itself). Override BeforeStart to set environment variables or add files to the project copy. Host.Call(route, body) POSTs to /api/v1/<route> with the launch token;
// Host.Get(route) GETs. SameAnswer/SameJson compare whole answers (keys listed in Ignored are skipped at any depth)
// and name the first difference by its JSON path.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace EndToEnd
{
	/** One HTTP answer: status, body and the body as JSON (a null document when it is not JSON). */
	struct FAnswer
	{
		int Status = 0;
		std::string Body;
		std::shared_ptr<rapidjson::Document> Json = std::make_shared<rapidjson::Document>();

		/** HTTP 200 with "success": true. */
		bool Ok() const;
		/** The "data" object (a null value when missing). */
		const rapidjson::Value& Data() const;
		/** A string member of "data" ("" when missing or not a string). */
		std::string Str(const char* Field) const;
		/** A number member of "data" (-1 when missing). */
		double Num(const char* Field) const;
		/** "error_code" (or "errorCode") of a failed answer. */
		std::string ErrorCode() const;
	};

	/** Content hash of every file below a folder, by path relative to it. */
	using FFileSnapshot = std::map<std::string, std::string>;

	/** The host program with its project copy, HOME and port. */
	class FEditorHostProcess
	{
	public:
		/** Copies the demo project (without Saved/, Intermediate/, Plugins/) and links the staged plugin into it. */
		FEditorHostProcess();
		~FEditorHostProcess();
		FEditorHostProcess(const FEditorHostProcess&) = delete;
		FEditorHostProcess& operator=(const FEditorHostProcess&) = delete;

		/** Starts the host on a free port; true once /api/v1/status answers with the launch token. */
		bool Start();
		/** Starts the host on the given port without waiting for its server (which may fail to bind); false when
		 *  the process could not be started. */
		bool Launch(int Port);
		/** Waits until the host's output (standard output and error) or its editor log holds Text; false when it
		 *  exits first or TimeoutSeconds pass. */
		bool WaitForOutput(const std::string& Text, int TimeoutSeconds = 60) const;
		/** Command-line arguments added to every start (before Start), e.g. "--browser". */
		void AddArgument(const std::string& Argument) { ExtraArguments.push_back(Argument); }
		/** Runs the host with another host's HOME (before Start): both share the user's configuration folder. */
		void ShareHomeWith(const FEditorHostProcess& Other) { Home = Other.Home; }
		/** The stop signal (SIGINT unless told), then waits for the exit; the exit status (nullopt: killed after the
		 *  time-out or not running). */
		std::optional<int> Stop(int Signal = SIGINT);
		/** Stop (status 0 expected) and Start again on the same project and HOME. */
		bool Restart();
		bool IsRunning() const { return Pid > 0; }

		FAnswer Call(const std::string& Route, const std::string& JsonBody) const;
		/** Calls a function of the chat panel's bridge as its page does (window.ue.orvaneai.<Function>(...Args)),
		 *  on the panel this run printed (needs "--browser"); the answer's JSON has "ok", "result" and "error". */
		FAnswer CallPanel(const std::string& Function, const std::string& ArgsJson = "[]") const;
		FAnswer Get(const std::string& Route) const;
		/** Any method on any path, with or without the token (for the server's own checks). */
		FAnswer Request(const std::string& Method, const std::string& Path, const std::string& Body, bool bWithToken) const;

		const std::string& ProjectDir() const { return Project; }
		const std::string& HomeDir() const { return Home; }
		int Port() const { return CurrentPort; }
		/** The running host's process id (-1 when it is not running) and its launch token. */
		int ProcessId() const { return Pid; }
		const std::string& LaunchToken() const { return Token; }
		/** The project's log file of the current (or last) run, and standard output/error of all runs. */
		std::string Log() const;
		std::string Output() const;
		/** Files under the project's Content/ folder. */
		FFileSnapshot SnapshotContent() const;
		/** Stores a sign-in for the test's (unreachable, loopback) account backend, as the agent route requires. */
		void SignIn();
		/** Environment variables given to the host on top of the inherited ones (before Start). */
		void SetEnvironment(const std::string& Name, const std::string& Value) { ExtraEnvironment[Name] = Value; }

	private:
		bool WaitUntilServing();
		/** This run's host reported that its port was taken. */
		bool CouldNotBind() const;
		std::string Root;
		std::string Project;
		std::string Home;
		std::string Token;
		int CurrentPort = 0;
		int BackendPort = 0;
		int Pid = -1;
		std::map<std::string, std::string> ExtraEnvironment;
		std::vector<std::string> ExtraArguments;
		/** Where this run's output begins in the output file (the file keeps every run's). */
		size_t OutputStart = 0;
	};

	/** Files under Dir (recursive), each with a hash of its bytes. */
	FFileSnapshot SnapshotFiles(const std::string& Dir);
	::testing::AssertionResult SameFiles(const FFileSnapshot& Before, const FFileSnapshot& After);

	/** Keys never compared: they change from run to run by nature. */
	const std::set<std::string>& VolatileKeys();
	::testing::AssertionResult SameJson(const rapidjson::Value& Before, const rapidjson::Value& After, const std::set<std::string>& Ignored = VolatileKeys());
	::testing::AssertionResult SameAnswer(const FAnswer& Before, const FAnswer& After, const std::set<std::string>& Ignored = VolatileKeys());

	/** One read call: a route and its JSON body. */
	struct FRead
	{
		std::string Route;
		std::string Body;
	};
	/** Calls every read (each must succeed), restarts the host, calls them again and expects the same answers, and
	 *  the files under Content/ as the stop left them: what the tools changed was saved (by them, or by the stop)
	 *  and loads back as it was. */
	::testing::AssertionResult ReadsSurviveRestart(FEditorHostProcess& Host, const std::vector<FRead>& Reads);

	/**
	 * How a tool refused a request: the envelope's error code, else the "error_code" of the first failed entry of
	 * its per-operation results ("FAILED" when that entry has none); "" when nothing was refused.
	 */
	std::string RefusalOf(const FAnswer& Answer);

	/** Loads every package under the project's Content/ folder in the running host (a tool lookup of each). */
	void LoadEveryAsset(const FEditorHostProcess& Host);

	/** JSON string literal of Text (quotes and escapes), for building request bodies. */
	std::string Quote(const std::string& Text);
	/** A JSON value serialized compactly. */
	std::string Serialize(const rapidjson::Value& Value);

	/** A started host for each test; the stop at the end must be clean. */
	class FEndToEndTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;
		/** Called before the host starts (environment, files in the project). */
		virtual void BeforeStart() {}

		FEditorHostProcess Host;
	};
}
