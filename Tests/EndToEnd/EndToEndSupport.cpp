/*
 * Runs the editor host as a child process in a temporary folder, talks to it over loopback HTTP,
 * and compares what it answers and writes across restarts. Start launches the process and polls
 * until a token read from HOME earns a good status answer; Request then sends that token to
 * CurrentPort for Call and Get. Pid ties the process methods together: it is above 0 while there
 * is a child to signal and reap, and -1 otherwise. The runs of a host append to one output file,
 * and OutputStart marks where the current one begins. The comparison helpers return assertion
 * results that carry the first difference found, so a test can print it directly.
 */
#include "EndToEndSupport.h"
#include "TestSupport.h"

#include <httplib.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace EndToEnd
{
	namespace
	{
		using FClock = std::chrono::steady_clock;
		// Also bounds CallPanel, where one deadline covers both the wait for the printed address
		// and the retried calls.
		constexpr auto StartTimeout = std::chrono::seconds(60);
		constexpr auto StopTimeout = std::chrono::seconds(30);
		// Applies to a single wait for socket reads or writes, not to the length of the whole
		// call.
		constexpr time_t RequestTimeoutSeconds = 120;

		// A file that does not exist reads as an empty string. The polling loops rely on this,
		// since they look for the token, the output and the log before the host has written them.
		std::string ReadAll(const std::string& Path)
		{
			std::ifstream In(Path, std::ios::binary);
			std::ostringstream Out;
			Out << In.rdbuf();
			return Out.str();
		}

		// The token goes into an HTTP header, where a trailing line break from its file would not
		// be valid.
		std::string Trimmed(std::string Text)
		{
			while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' ')) { Text.pop_back(); }
			return Text;
		}

		/** The inherited environment without what would point the host elsewhere (HOME, the plugin's own
		 *  variables, model API keys), plus the given variables. */
		std::vector<std::string> HostEnvironment(const std::string& Home, const std::map<std::string, std::string>& Extra)
		{
			// Compared as prefixes: "HOME=" carries its equals sign so that only HOME itself
			// matches, while the others drop whole families of variables.
			static const char* const Dropped[] = { "HOME=", "ORVANEAI_", "ORVANE_", "ANTHROPIC_", "OPENAI_", "MINIMAX_" };
			std::vector<std::string> Env{ "HOME=" + Home };
			for (char** Var = environ; *Var; ++Var)
			{
				const std::string Entry = *Var;
				bool bDrop = false;
				// rfind with position 0 can match only at the start of the entry, so it is a
				// starts-with test.
				for (const char* Prefix : Dropped) { bDrop = bDrop || Entry.rfind(Prefix, 0) == 0; }
				if (!bDrop) { Env.push_back(Entry); }
			}
			// Added after the filter, so a test can set ORVANE_ variables although inherited ones
			// are dropped.
			for (const auto& [Name, Value] : Extra) { Env.push_back(Name + "=" + Value); }
			return Env;
		}

		void ParseBody(FAnswer& Answer)
		{
			Answer.Json->Parse(Answer.Body.c_str(), Answer.Body.size());
			// A failed parse, including that of an empty body, ends as a null document; SameAnswer
			// and RefusalOf use IsNull to recognise an answer without JSON.
			if (Answer.Json->HasParseError()) { Answer.Json->SetNull(); }
		}

		const rapidjson::Value& NullValue()
		{
			// Static because Data returns a reference to it, which must outlive the call.
			static const rapidjson::Value Null;
			return Null;
		}

		std::string JoinPath(const std::string& Path, const std::string& Part) { return Path.empty() ? Part : Path + Part; }

		::testing::AssertionResult CompareJson(const rapidjson::Value& A, const rapidjson::Value& B, const std::string& Path, const std::set<std::string>& Ignored)
		{
			const std::string Where = Path.empty() ? "$" : Path;
			// RapidJSON gives true and false different types, so a flipped flag is already
			// reported here.
			if (A.GetType() != B.GetType() && !(A.IsNumber() && B.IsNumber()))
			{
				return ::testing::AssertionFailure() << "at " << Where << ": " << Serialize(A) << " became " << Serialize(B);
			}
			if (A.IsObject())
			{
				// This pass finds members that are gone or changed, and the one over B finds
				// members that are new. Members are looked up by name, so their order does not
				// matter.
				for (auto It = A.MemberBegin(); It != A.MemberEnd(); ++It)
				{
					const std::string Key = It->name.GetString();
					// Skipped before the lookup, so an ignored key may also be present on one side
					// only.
					if (Ignored.count(Key)) { continue; }
					if (!B.HasMember(It->name)) { return ::testing::AssertionFailure() << "at " << Where << ": \"" << Key << "\" is gone"; }
					::testing::AssertionResult Inner = CompareJson(It->value, B[It->name], JoinPath(Where, "." + Key), Ignored);
					if (!Inner) { return Inner; }
				}
				for (auto It = B.MemberBegin(); It != B.MemberEnd(); ++It)
				{
					if (!Ignored.count(It->name.GetString()) && !A.HasMember(It->name))
					{
						return ::testing::AssertionFailure() << "at " << Where << ": \"" << It->name.GetString() << "\" is new";
					}
				}
				return ::testing::AssertionSuccess();
			}
			if (A.IsArray())
			{
				// Sizes are compared first so that B[Index] stays in range below. Elements are
				// paired by position, so a reordered array counts as changed.
				if (A.Size() != B.Size()) { return ::testing::AssertionFailure() << "at " << Where << ": " << A.Size() << " items became " << B.Size(); }
				for (rapidjson::SizeType Index = 0; Index < A.Size(); ++Index)
				{
					::testing::AssertionResult Inner = CompareJson(A[Index], B[Index], Where + "[" + std::to_string(Index) + "]", Ignored);
					if (!Inner) { return Inner; }
				}
				return ::testing::AssertionSuccess();
			}
			// Only scalars get here. RapidJSON compares as doubles when either number is one, so 1
			// and 1.0 are equal.
			if (A != B) { return ::testing::AssertionFailure() << "at " << Where << ": " << Serialize(A) << " became " << Serialize(B); }
			return ::testing::AssertionSuccess();
		}
	}

	// --------------------------------------------------------------------------------------------
	// Answers

	bool FAnswer::Ok() const
	{
		// Each test guards the next: RapidJSON asserts when a missing member is indexed or GetBool
		// is called on a value that is not a bool.
		return Status == 200 && Json->IsObject() && Json->HasMember("success") && (*Json)["success"].IsBool() && (*Json)["success"].GetBool();
	}

	// The reference points into the Json document, which copies of the answer share. It is valid
	// only while one of them lives, so do not keep it from a temporary answer.
	const rapidjson::Value& FAnswer::Data() const
	{
		return Json->IsObject() && Json->HasMember("data") ? (*Json)["data"] : NullValue();
	}

	std::string FAnswer::Str(const char* Field) const
	{
		const rapidjson::Value& D = Data();
		// The length is passed along so that a string with an embedded NUL is not cut short.
		return D.IsObject() && D.HasMember(Field) && D[Field].IsString() ? std::string(D[Field].GetString(), D[Field].GetStringLength()) : std::string();
	}

	double FAnswer::Num(const char* Field) const
	{
		const rapidjson::Value& D = Data();
		// A field that really holds -1 cannot be told from a missing one.
		return D.IsObject() && D.HasMember(Field) && D[Field].IsNumber() ? D[Field].GetDouble() : -1.0;
	}

	// Handles two shapes: a nested {"error":{"error_code":"X"}} is looked for first, then a flat
	// {"errorCode":"X"}. Both give X.
	std::string FAnswer::ErrorCode() const
	{
		if (!Json->IsObject()) { return std::string(); }
		if (Json->HasMember("error") && (*Json)["error"].IsObject() && (*Json)["error"].HasMember("error_code"))
		{
			return (*Json)["error"]["error_code"].GetString();
		}
		return Json->HasMember("errorCode") && (*Json)["errorCode"].IsString() ? (*Json)["errorCode"].GetString() : std::string();
	}

	// --------------------------------------------------------------------------------------------
	// The host process

	FEditorHostProcess::FEditorHostProcess()
	{
		// mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer, and each host
		// gets a folder of its own.
		std::string Template = (fs::temp_directory_path() / "orvane-e2e-XXXXXX").string();
		Root = ::mkdtemp(Template.data()) ? Template : std::string();
		Project = Root + "/DemoProject";
		Home = Root + "/home";
		fs::create_directories(Home);
		// As `./orvane serve` does: the editor finds the plugin inside the project.
		UE::StandIn::Test::CopyProjectWithPlugin(ORVANE_SOURCE_DIR "/Samples/DemoProject", Project, ORVANE_PLUGIN_STAGE_DIR);
		// The account backend is a loopback port where nothing listens: no request of a test host leaves the machine.
		BackendPort = UE::StandIn::Test::PickFreeLoopbackPort();
		// Passed as an extra variable because HostEnvironment drops an inherited
		// ORVANE_BACKEND_URL. SignIn builds its file name from the same port.
		ExtraEnvironment["ORVANE_BACKEND_URL"] = "http://127.0.0.1:" + std::to_string(BackendPort);
	}

	void FEditorHostProcess::SignIn()
	{
		// A stored sign-in as device login leaves it; the unreachable backend never rejects it.
		fs::create_directories(Home + "/.orvane");
		// The name carries the backend's address and port: with BackendPort 40123 it ends in
		// -40123.json. It is written below the current Home, so ShareHomeWith has to come before
		// SignIn.
		const std::string Path = Home + "/.orvane/credentials-127.0.0.1-" + std::to_string(BackendPort) + ".json";
		UE::StandIn::Test::WriteFileBytes(Path, R"({"user_id":"e2e-user","email":"e2e@example.invalid"})");
		fs::permissions(Path, fs::perms::owner_read | fs::perms::owner_write);
	}

	FEditorHostProcess::~FEditorHostProcess()
	{
		// Reached with a live child when a test did not stop it. The child is reaped before the
		// folder is removed, so it no longer writes there.
		if (Pid > 0)
		{
			::kill(Pid, SIGKILL);
			::waitpid(Pid, nullptr, 0);
		}
		// The error_code overload keeps a failed removal from throwing out of the destructor,
		// which would end the test program. ORVANE_E2E_KEEP preserves the folder whatever its
		// value is.
		std::error_code Ignored;
		if (!Root.empty() && !std::getenv("ORVANE_E2E_KEEP")) { fs::remove_all(Root, Ignored); }
	}

	bool FEditorHostProcess::Start()
	{
		// On a machine that runs many tests at once, another program may take the free port before the host binds
		// it: a host that could not bind is stopped and started again on another port.
		for (int Attempt = 0; Attempt < 5; ++Attempt)
		{
			if (!Launch(UE::StandIn::Test::PickFreeLoopbackPort())) { return false; }
			if (WaitUntilServing()) { return true; }
			// Only a bind failure is worth another port; after any other failure the output is
			// left for the caller to show.
			if (!CouldNotBind()) { return false; }
			// Launch refuses to run while Pid is above 0, so the failed host must go first. If it
			// has already exited, Pid is -1 and this does nothing.
			Stop();
		}
		return false;
	}

	bool FEditorHostProcess::CouldNotBind() const
	{
		// The search begins at OutputStart, so the bind error of an earlier attempt is not taken
		// for this one's.
		return Output().find("Unable to bind to 127.0.0.1:" + std::to_string(CurrentPort), OutputStart) != std::string::npos;
	}

	bool FEditorHostProcess::Launch(int Port)
	{
		if (Pid > 0) { return false; }
		CurrentPort = Port;
		std::vector<std::string> Args{ ORVANE_EDITOR_HOST, "--project", Project, "--port", std::to_string(CurrentPort) };
		Args.insert(Args.end(), ExtraArguments.begin(), ExtraArguments.end());
		std::vector<std::string> Env = HostEnvironment(Home, ExtraEnvironment);
		// These hold pointers into the strings of Args and Env, which must not change from here
		// until execve. Everything is built before the fork, so the child allocates nothing and
		// makes only system calls.
		std::vector<char*> Argv, Envp;
		for (std::string& S : Args) { Argv.push_back(S.data()); }
		for (std::string& S : Env) { Envp.push_back(S.data()); }
		Argv.push_back(nullptr);
		Envp.push_back(nullptr);

		// Measured before the fork, so that nothing this run prints can fall before the mark.
		OutputStart = Output().size();
		// O_APPEND keeps the output of earlier runs, which the offset in OutputStart depends on.
		const int OutputFile = ::open((Root + "/output.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
		Pid = ::fork();
		if (Pid == 0)
		{
			::dup2(OutputFile, STDOUT_FILENO);
			::dup2(OutputFile, STDERR_FILENO);
			::execve(Argv[0], Argv.data(), Envp.data());
			::_exit(127);
		}
		::close(OutputFile);
		// True means only that the fork succeeded. If execve fails, the child exits with 127,
		// which a later wait notices.
		return Pid > 0;
	}

	bool FEditorHostProcess::WaitForOutput(const std::string& Text, int TimeoutSeconds) const
	{
		const auto Deadline = FClock::now() + std::chrono::seconds(TimeoutSeconds);
		while (FClock::now() < Deadline)
		{
			if (Output().find(Text) != std::string::npos || Log().find(Text) != std::string::npos) { return true; }
			// Looked at without reaping it, so that Stop still sees how it ended.
			siginfo_t Info{};
			// With WNOHANG, waitid also returns 0 when the child is still running, leaving si_pid
			// at 0, hence the comparison with Pid. The text is searched once more after the exit
			// because the host may have written it after the first look.
			if (Pid <= 0 || (::waitid(P_PID, (id_t)Pid, &Info, WEXITED | WNOHANG | WNOWAIT) == 0 && Info.si_pid == Pid)) { return Output().find(Text) != std::string::npos || Log().find(Text) != std::string::npos; }
			std::this_thread::sleep_for(std::chrono::milliseconds(25));
		}
		return false;
	}

	bool FEditorHostProcess::WaitUntilServing()
	{
		const std::string TokenFile = Home + "/.orvane/server_token";
		const auto Deadline = FClock::now() + StartTimeout;
		while (FClock::now() < Deadline)
		{
			int Status = 0;
			// This call reaps the child, so Pid is cleared at once: Stop and the destructor must
			// not signal a process id that the system may have reused.
			if (::waitpid(Pid, &Status, WNOHANG) == Pid) { Pid = -1; return false; }
			// The token file of an earlier run may still be there: the status answer proves this one's.
			Token = Trimmed(ReadAll(TokenFile));
			// Get sends the member Token, so it has to be assigned before this call.
			if (!Token.empty() && Get("status").Ok()) { return true; }
			// Checked apart from the exit above, so a host that reports the error but keeps
			// running does not use up the whole time-out.
			if (CouldNotBind()) { return false; }
			std::this_thread::sleep_for(std::chrono::milliseconds(25));
		}
		return false;
	}

	std::optional<int> FEditorHostProcess::Stop(int Signal)
	{
		if (Pid <= 0) { return std::nullopt; }
		::kill(Pid, Signal);
		const auto Deadline = FClock::now() + StopTimeout;
		int Status = 0;
		bool bExited = false;
		while (!bExited && FClock::now() < Deadline)
		{
			// waitpid returns 0 while the child runs and its id once it has ended and been reaped.
			bExited = ::waitpid(Pid, &Status, WNOHANG) == Pid;
			if (!bExited) { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }
		}
		if (!bExited)
		{
			::kill(Pid, SIGKILL);
			::waitpid(Pid, nullptr, 0);
		}
		Pid = -1;
		// A host that died from a signal also gives nullopt: exit code 3 is returned as 3, but a
		// segmentation fault has no exit code to return.
		if (!bExited || !WIFEXITED(Status)) { return std::nullopt; }
		return WEXITSTATUS(Status);
	}

	// A host that is not running makes Stop return nullopt, which differs from 0, so this fails
	// without starting one. Start picks a new port and reads the token again, so callers must not
	// keep the old values of Port or LaunchToken.
	bool FEditorHostProcess::Restart()
	{
		const std::optional<int> Status = Stop();
		if (Status != std::optional<int>(0)) { return false; }
		return Start();
	}

	FAnswer FEditorHostProcess::Request(const std::string& Method, const std::string& Path, const std::string& Body, bool bWithToken) const
	{
		// A new client for each request means no connection is carried over a restart, when the
		// port changes.
		httplib::Client Client("127.0.0.1", CurrentPort);
		Client.set_read_timeout(RequestTimeoutSeconds, 0);
		Client.set_write_timeout(RequestTimeoutSeconds, 0);
		httplib::Headers Headers;
		if (bWithToken) { Headers.emplace("X-Orvane-Token", Token); }
		// GET sends no body; anything else goes out as a POST with a JSON body.
		httplib::Result Result = Method == "GET" ? Client.Get(Path, Headers) : Client.Post(Path, Headers, Body, "application/json");
		FAnswer Answer;
		// Without a response the answer keeps Status 0 and a null document, so Ok is false.
		// WaitUntilServing depends on this while the server is not yet listening.
		if (!Result) { return Answer; }
		Answer.Status = Result->status;
		Answer.Body = Result->body;
		ParseBody(Answer);
		return Answer;
	}

	FAnswer FEditorHostProcess::Call(const std::string& Route, const std::string& JsonBody) const
	{
		return Request("POST", "/api/v1/" + Route, JsonBody, true);
	}

	FAnswer FEditorHostProcess::CallPanel(const std::string& Function, const std::string& ArgsJson) const
	{
		const auto Deadline = FClock::now() + StartTimeout;
		// Captures the port and the path with its closing slash: port 50123 and path /ab12/7/ lead
		// to calls on /ab12/7/call.
		const std::regex Printed(R"(Chat panel: http://127\.0\.0\.1:(\d+)(/[0-9a-f]+/\d+/))");
		std::smatch Page;
		std::string Text;
		for (;;)
		{
			Text = Output();
			// Drops what earlier runs printed, as their panel addresses are dead. The min keeps
			// erase from throwing if the offset lies past the end.
			Text.erase(0, std::min(OutputStart, Text.size()));
			// Page holds iterators into Text, so Text must stay unchanged after a match; that is
			// why it is declared outside the loop.
			if (std::regex_search(Text, Page, Printed) || FClock::now() >= Deadline) { break; }
			std::this_thread::sleep_for(std::chrono::milliseconds(25));
		}
		FAnswer Answer;
		if (Page.empty()) { return Answer; }
		httplib::Client Client("127.0.0.1", std::stoi(Page[1].str()));
		Client.set_read_timeout(RequestTimeoutSeconds, 0);
		const std::string Path = Page[2].str();
		// Function is quoted here, but ArgsJson is inserted as it stands and must already be a
		// JSON array, such as [1,"a"].
		const std::string Body = R"({"object":"orvaneai","function":)" + Quote(Function) + R"(,"args":)" + ArgsJson + "}";
		bool bTextAnswer = false;
		for (bool bOpened = false;;)
		{
			httplib::Result Result = Client.Post(Path + "call", Body, "application/json");
			if (!Result) { return Answer; }
			Answer.Status = Result->status;
			Answer.Body = Result->body;
			bTextAnswer = Result->get_header_value("X-Bridge-Result") == "text";
			// The panel binds its bridge once its page has loaded: open the page as a browser does, then call again.
			if (Answer.Body.find("no object bound") == std::string::npos || FClock::now() >= Deadline) { break; }
			if (!bOpened)
			{
				// The page is fetched before "loaded" is posted. bOpened becomes true only if both
				// requests got a response, so a failed opening is tried again on the next round.
				bOpened = Client.Get(Path) && Client.Post(Path + "loaded", std::string(), "application/json");
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(25));
		}
		if (bTextAnswer)
		{
			// A function that returns text is answered with the text itself: read as the page reads it, the value.
			rapidjson::Document& Json = *Answer.Json;
			// AddMember needs an object, so the null document becomes one first. The text is
			// copied with the document's allocator, and the answer reads
			// {"ok":true,"value":"..."}.
			Json.SetObject();
			Json.AddMember("ok", true, Json.GetAllocator());
			Json.AddMember("value", rapidjson::Value(Answer.Body.c_str(), (rapidjson::SizeType)Answer.Body.size(), Json.GetAllocator()), Json.GetAllocator());
			return Answer;
		}
		ParseBody(Answer);
		return Answer;
	}

	FAnswer FEditorHostProcess::Get(const std::string& Route) const { return Request("GET", "/api/v1/" + Route, std::string(), true); }

	std::string FEditorHostProcess::Log() const
	{
		// The log is named after the project file: Foo.uproject leads to Saved/Logs/Foo.log.
		fs::path ProjectFile;
		for (const fs::directory_entry& Entry : fs::directory_iterator(Project))
		{
			if (Entry.path().extension() == ".uproject") { ProjectFile = Entry.path(); }
		}
		return ReadAll(Project + "/Saved/Logs/" + ProjectFile.stem().string() + ".log");
	}

	std::string FEditorHostProcess::Output() const { return ReadAll(Root + "/output.txt"); }

	FFileSnapshot FEditorHostProcess::SnapshotContent() const { return SnapshotFiles(Project + "/Content"); }

	// --------------------------------------------------------------------------------------------
	// Comparisons

	FFileSnapshot SnapshotFiles(const std::string& Dir)
	{
		FFileSnapshot Snapshot;
		std::error_code Error;
		// With the error_code overloads a missing folder gives an empty snapshot, and an error on
		// the way ends the walk instead of throwing.
		for (fs::recursive_directory_iterator It(Dir, Error), End; !Error && It != End; It.increment(Error))
		{
			if (!It->is_regular_file()) { continue; }
			const std::string Bytes = ReadAll(It->path().string());
			// Recorded as size:hash, so a 3-byte file starts with "3:". std::hash is only
			// guaranteed to repeat within one program run, so snapshots must not be stored and
			// compared later.
			Snapshot[fs::relative(It->path(), Dir).string()] = std::to_string(Bytes.size()) + ":" + std::to_string(std::hash<std::string>()(Bytes));
		}
		return Snapshot;
	}

	::testing::AssertionResult SameFiles(const FFileSnapshot& Before, const FFileSnapshot& After)
	{
		// Finds files that are gone or changed; the second loop finds new ones. The map is sorted,
		// so the first path in order is the one reported.
		for (const auto& [Path, Hash] : Before)
		{
			const auto Found = After.find(Path);
			if (Found == After.end()) { return ::testing::AssertionFailure() << Path << " is gone"; }
			if (Found->second != Hash) { return ::testing::AssertionFailure() << Path << " changed (" << Hash << " -> " << Found->second << ")"; }
		}
		for (const auto& [Path, Hash] : After)
		{
			if (!Before.count(Path)) { return ::testing::AssertionFailure() << Path << " is new"; }
		}
		return ::testing::AssertionSuccess();
	}

	const std::set<std::string>& VolatileKeys()
	{
		// "port" belongs here because each Start picks a new one. A caller that passes its own
		// Ignored set replaces these keys rather than adding to them.
		static const std::set<std::string> Keys{ "duration_ms", "elapsed_ms", "timestamp", "port" };
		return Keys;
	}

	::testing::AssertionResult SameJson(const rapidjson::Value& Before, const rapidjson::Value& After, const std::set<std::string>& Ignored)
	{
		return CompareJson(Before, After, std::string(), Ignored);
	}

	::testing::AssertionResult SameAnswer(const FAnswer& Before, const FAnswer& After, const std::set<std::string>& Ignored)
	{
		if (Before.Status != After.Status) { return ::testing::AssertionFailure() << "HTTP " << Before.Status << " became " << After.Status << ": " << After.Body; }
		// If either side has no JSON, the raw bodies decide. Two requests that got no response at
		// all are therefore equal, so check Ok on the first answer, as ReadsSurviveRestart does.
		if (Before.Json->IsNull() || After.Json->IsNull())
		{
			return Before.Body == After.Body ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << Before.Body << "\nbecame\n" << After.Body;
		}
		::testing::AssertionResult Result = SameJson(*Before.Json, *After.Json, Ignored);
		if (!Result) { Result << "\nbefore: " << Before.Body << "\nafter: " << After.Body; }
		return Result;
	}

	::testing::AssertionResult ReadsSurviveRestart(FEditorHostProcess& Host, const std::vector<FRead>& Reads)
	{
		std::vector<FAnswer> Before;
		for (const FRead& Read : Reads)
		{
			Before.push_back(Host.Call(Read.Route, Read.Body));
			// A read that fails the same way before and after would compare as equal and prove
			// nothing about the saved data.
			if (!Before.back().Ok()) { return ::testing::AssertionFailure() << Read.Route << " " << Read.Body << " failed before the restart: " << Before.back().Body; }
		}
		// The stop saves what is still unsaved, as the editor's exit prompt answered "save" does; from then on the
		// files stay as they are: loading them back writes nothing.
		const std::optional<int> Stopped = Host.Stop();
		// An empty optional also differs from 0, so a killed or crashed host fails here too.
		if (Stopped != 0) { return ::testing::AssertionFailure() << "the host did not stop cleanly\n" << Host.Output(); }
		// Must be taken between the stop and the start: earlier it would miss what the stop saves,
		// later it could include what loading writes.
		const FFileSnapshot Files = Host.SnapshotContent();
		if (!Host.Start()) { return ::testing::AssertionFailure() << "the host did not start again\n" << Host.Output(); }
		for (size_t Index = 0; Index < Reads.size(); ++Index)
		{
			::testing::AssertionResult Same = SameAnswer(Before[Index], Host.Call(Reads[Index].Route, Reads[Index].Body));
			if (!Same) { return Same << "\n(" << Reads[Index].Route << " " << Reads[Index].Body << " after the restart)"; }
		}
		// Compared after the reads, so a file rewritten by start-up or by one of the reads is
		// caught.
		return SameFiles(Files, Host.SnapshotContent());
	}

	namespace
	{
		const rapidjson::Value* FirstFailedEntry(const rapidjson::Value& Value)
		{
			if (Value.IsObject())
			{
				// An entry that has "results" is a summary, so the search goes on into it. For
				// {"success":false,"results":[{"success":true},{"success":false,"error_code":"X"}]}
				// the second result is returned. The pointer refers into the caller's document.
				if (Value.HasMember("success") && Value["success"].IsFalse() && !Value.HasMember("results")) { return &Value; }
				for (auto It = Value.MemberBegin(); It != Value.MemberEnd(); ++It)
				{
					if (const rapidjson::Value* Found = FirstFailedEntry(It->value)) { return Found; }
				}
			}
			else if (Value.IsArray())
			{
				for (const rapidjson::Value& Element : Value.GetArray())
				{
					if (const rapidjson::Value* Found = FirstFailedEntry(Element)) { return Found; }
				}
			}
			return nullptr;
		}
	}

	std::string RefusalOf(const FAnswer& Answer)
	{
		if (Answer.Json->IsNull()) { return "HTTP " + std::to_string(Answer.Status) + " without JSON"; }
		if (!Answer.Ok()) { return Answer.ErrorCode(); }
		// An answer that is Ok as a whole can still hold an operation that failed, so its data is
		// searched depth first.
		const rapidjson::Value* Failed = FirstFailedEntry(Answer.Data());
		if (!Failed) { return std::string(); }
		return Failed->HasMember("error_code") && (*Failed)["error_code"].IsString() ? (*Failed)["error_code"].GetString() : "FAILED";
	}

	void LoadEveryAsset(const FEditorHostProcess& Host)
	{
		// manage_asset loads the asset it is given before it looks at the action; an action it does not know
		// changes nothing.
		const fs::path Content = Host.ProjectDir() + "/Content";
		for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Content))
		{
			if (Entry.path().extension() != ".uasset") { continue; }
			// Content/Blueprints/BP_Door.uasset becomes /Game/Blueprints/BP_Door.
			const std::string Package = "/Game/" + fs::relative(Entry.path(), Content).replace_extension().string();
			// The answer is ignored: a load problem shows in the host's log, which TearDown
			// searches.
			Host.Call("manage_asset", R"({"action":"load","asset_path":)" + Quote(Package) + "}");
		}
	}

	// The result includes the surrounding quotes, so callers add none: a"b becomes "a\"b".
	std::string Quote(const std::string& Text)
	{
		rapidjson::StringBuffer Buffer;
		rapidjson::Writer<rapidjson::StringBuffer> Writer(Buffer);
		Writer.String(Text.c_str(), static_cast<rapidjson::SizeType>(Text.size()));
		return Buffer.GetString();
	}

	std::string Serialize(const rapidjson::Value& Value)
	{
		rapidjson::StringBuffer Buffer;
		rapidjson::Writer<rapidjson::StringBuffer> Writer(Buffer);
		Value.Accept(Writer);
		return Buffer.GetString();
	}

	// --------------------------------------------------------------------------------------------
	// Fixture

	void FEndToEndTest::SetUp()
	{
		// Launch reads the extra variables and arguments when it starts the process, so they have
		// to be set before Start.
		BeforeStart();
		ASSERT_TRUE(Host.Start()) << "the host did not serve\n" << Host.Output() << Host.Log();
	}

	void FEndToEndTest::TearDown()
	{
		// A test that stopped the host itself skips the checks below, including those on the log.
		if (!Host.IsRunning()) { return; }
		// The stop comes before the log checks so that they also cover what the host logs while it
		// shuts down.
		EXPECT_EQ(Host.Stop(), std::optional<int>(0)) << Host.Output();
		EXPECT_EQ(Host.Log().find("failed to load"), std::string::npos) << Host.Log();
		// A package that loads without a reference it holds has lost it.
		EXPECT_EQ(Host.Log().find("missing import"), std::string::npos) << Host.Log();
	}
}
