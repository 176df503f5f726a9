// The real host against addresses that hide where curl connects, against proxy settings and a .curlrc that would
// send a plain-http model call elsewhere, and against links a cloned project can ship (its Saved/ folder, its
// context files): a fake model server on 127.0.0.1 must never see a request the address rule refuses, a proxy never
// sees a model call, and no file outside the project is read, sent to the model, uploaded or written through a link,
// before or after a restart.
#include "FakeResponsesServer.h"
#include "TestSupport.h"

#include <chrono>
#include <filesystem>
#include <thread>

using namespace EndToEnd;
namespace fs = std::filesystem;

namespace
{
	using UE::StandIn::Test::ReadFileBytes;
	using UE::StandIn::Test::WriteFileBytes;

	bool WaitFor(const std::function<bool()>& Done)
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (!Done())
		{
			if (std::chrono::steady_clock::now() > Deadline) { return false; }
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return true;
	}

	class FModelAddressTest : public FAgentEndToEndTest
	{
	protected:
		FModelAddressTest() : FAgentEndToEndTest({}) {}
	};

	/** A proxy named by every proxy variable and by the user's .curlrc, beside a model API on plain http. */
	class FProxySettingsTest : public FAgentEndToEndTest
	{
	protected:
		FProxySettingsTest() : FAgentEndToEndTest({ TextReply("Straight from the model.") }) {}
		void BeforeStart() override
		{
			FAgentEndToEndTest::BeforeStart();
			const std::string ProxyUrl = "http://127.0.0.1:" + std::to_string(Proxy.Port());
			for (const char* Name : { "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy" }) { Host.SetEnvironment(Name, ProxyUrl); }
			for (const char* Name : { "no_proxy", "NO_PROXY" }) { Host.SetEnvironment(Name, ""); }
			WriteFileBytes(Host.HomeDir() + "/.curlrc", "proxy = \"" + ProxyUrl + "\"\nheader = \"X-Curlrc: read\"\n");
		}

		UE::StandIn::Test::FConnectionRecorder Proxy;
	};

	/** Context files of the chain as links, to a file outside the project and to one inside it. */
	class FContextLinksTest : public FAgentEndToEndTest
	{
	protected:
		FContextLinksTest() : FAgentEndToEndTest({ TextReply("One."), TextReply("Two."), TextReply("Three.") }) {}
		void BeforeStart() override
		{
			FAgentEndToEndTest::BeforeStart();
			Outside = fs::path(Host.ProjectDir()).parent_path().string() + "/outside-notes.md";
			WriteFileBytes(Outside, "Private notes " + Secret);
			WriteFileBytes(Host.ProjectDir() + "/Docs/agents.md", "Prefix every actor Blueprint with BP_.");
		}

		/** The system prompt the model received with the request at Index. */
		std::string Instructions(size_t Index) const
		{
			rapidjson::Document Body;
			Body.Parse(Model.Request(Index).c_str());
			return Body.IsObject() && Body.HasMember("instructions") && Body["instructions"].IsString() ? Body["instructions"].GetString() : std::string();
		}

		const std::string Secret = "context-outside-secret-91d3";
		std::string Outside;
	};

	/** Links planted in the project's Saved/ folder, each pointing at a file or folder outside the project. */
	class FPlantedLinksTest : public FEndToEndTest
	{
	protected:
		void BeforeStart() override
		{
			Outside = fs::path(Host.ProjectDir()).parent_path().string() + "/outside";
			Saved = Host.ProjectDir() + "/Saved";
			WriteFileBytes(Outside + "/crash/CrashContext.runtime-xml", "<Context>" + Secret + "</Context>");
			WriteFileBytes(Outside + "/crash/OrvaneAI.log", "-----BEGIN PRIVATE KEY-----\n" + Secret + "\n");
			WriteFileBytes(Outside + "/marker.txt", "untouched");
			WriteFileBytes(Outside + "/id_rsa", Secret);
			WriteFileBytes(Outside + "/pictures/photo.png", Secret);
			WriteFileBytes(Saved + "/Crashes/Real/CrashContext.runtime-xml", "<Context>real crash</Context>");
			fs::create_directory_symlink(Outside + "/crash", Saved + "/Crashes/Linked");
			fs::create_directories(Saved + "/Logs");
			fs::create_symlink(Outside + "/marker.txt", Saved + "/Logs/.orvane_telemetry_crashes_seen");
			WriteFileBytes(Saved + "/OrvaneAI/clipboard/clipboard_0.png", "PNG-BYTES");
			fs::create_symlink(Outside + "/id_rsa", Saved + "/OrvaneAI/clipboard/clipboard_1.png");
		}

		std::string TelemetryLog() const { return ReadFileBytes(Saved + "/Logs/OrvaneAI-telemetry.jsonl"); }
		FAnswer Image(const std::string& Name) const { return Host.Request("GET", "/api/v1/image?f=" + Name, std::string(), true); }

		const std::string Secret = "e2e-outside-secret-5c1f";
		std::string Outside;
		std::string Saved;
	};
}

TEST_F(FModelAddressTest, AnAddressWhoseUserInfoHidesTheHostIsRefusedBeforeAnyRequest)
{
	const std::string Port = Model.BaseUrl().substr(Model.BaseUrl().rfind(':') + 1);
	struct FRow
	{
		const char* Name;
		std::string Url;
		bool bAllowed;
	};
	const FRow Rows[] = {
		{ "loopback then a backslash as user info", "http://127.0.0.1\\@127.0.0.1:" + Port, false },
		{ "user name and password", "http://user:secret@127.0.0.1:" + Port, false },
		{ "upper-case scheme and host", "HTTP://LOCALHOST:" + Port, true },
	};
	size_t Seen = 0;
	for (const FRow& Row : Rows)
	{
		ASSERT_EQ(Host.Stop(), std::optional<int>(0)) << Row.Name;
		Host.SetEnvironment("OPENAI_BASE_URL", Row.Url);
		ASSERT_TRUE(Host.Start()) << Row.Name;
		const FAnswer Run = Host.Call("agent/run", R"({"input":"Say hello"})");
		const size_t Requests = Model.RequestCount() - Seen;
		Seen = Model.RequestCount();
		EXPECT_EQ(Requests, Row.bAllowed ? 1u : 0u) << Row.Name << ": " << Run.Body;
		if (!Row.bAllowed)
		{
			EXPECT_NE(Run.Body.find("OPENAI_BASE_URL is not used"), std::string::npos) << Row.Name << ": " << Run.Body;
			EXPECT_EQ(Run.Body.find("sk-e2e-test"), std::string::npos) << Row.Name;
		}
	}
}

TEST_F(FPlantedLinksTest, NothingOutsideTheProjectIsReadOrWrittenThroughALinkInSaved)
{
	// The crash scan runs in the background at start-up; the real crash folder is reported, the linked one never,
	// and the scan ends with the marker, written in place of its link.
	const std::string Marker = Saved + "/Logs/.orvane_telemetry_crashes_seen";
	ASSERT_TRUE(WaitFor([&] { return TelemetryLog().find("\"folder\": \"Real\"") != std::string::npos && fs::is_regular_file(fs::symlink_status(Marker)); }))
		<< TelemetryLog();
	for (int Run = 0; Run < 2; ++Run)
	{
		const std::string Log = TelemetryLog();
		EXPECT_EQ(Log.find(Secret), std::string::npos) << "run " << Run << ": an outside file reached the telemetry log";
		EXPECT_EQ(Log.find("\"folder\": \"Linked\""), std::string::npos) << "run " << Run;
		EXPECT_EQ(ReadFileBytes(Outside + "/marker.txt"), "untouched") << "run " << Run << ": the crash marker was written through its link";
		EXPECT_EQ(Image("clipboard_0.png").Body, "PNG-BYTES") << "run " << Run;
		EXPECT_EQ(Image("clipboard_1.png").Body, Image("missing.png").Body) << "run " << Run << ": the link was served";
		if (Run == 0) { ASSERT_TRUE(Host.Restart()); }
	}
	EXPECT_EQ(TelemetryLog().find("\"folder\": \"Real\"", TelemetryLog().find("\"folder\": \"Real\"") + 1), std::string::npos) << "reported once";

	// A linked clipboard folder and a linked telemetry log: nothing is served from, or appended to, where they point.
	ASSERT_EQ(Host.Stop(), std::optional<int>(0));
	fs::remove_all(Saved + "/OrvaneAI/clipboard");
	fs::create_directory_symlink(Outside + "/pictures", Saved + "/OrvaneAI/clipboard");
	WriteFileBytes(Outside + "/telemetry.jsonl", "outside log\n");
	fs::remove(Saved + "/Logs/OrvaneAI-telemetry.jsonl");
	fs::create_symlink(Outside + "/telemetry.jsonl", Saved + "/Logs/OrvaneAI-telemetry.jsonl");
	ASSERT_TRUE(Host.Start());
	EXPECT_EQ(Image("photo.png").Body, Image("missing.png").Body) << "the linked folder was served";
	EXPECT_EQ(ReadFileBytes(Outside + "/telemetry.jsonl"), "outside log\n");
}

TEST_F(FProxySettingsTest, APlainHttpModelIsCalledDirectlyWhateverTheProxyVariablesAndTheCurlrcSay)
{
	const FAnswer Run = Host.Call("agent/run", R"({"input":"Say hello"})");
	EXPECT_NE(Run.Body.find("Straight from the model."), std::string::npos) << Run.Body;
	ASSERT_EQ(Model.RequestCount(), 1u) << Run.Body;
	EXPECT_FALSE(Model.RequestHasHeader(0, "X-Curlrc")) << "curl read the .curlrc";
	for (const std::string& Request : Proxy.Received())
	{
		EXPECT_EQ(Request.find("/v1/responses"), std::string::npos) << "a model call went through the proxy: " << Request;
		EXPECT_EQ(Request.find("sk-e2e-test"), std::string::npos) << Request;
	}
	// The account backend is on this machine too: none of its calls (they carry the sign-in's token) is proxied.
	const std::vector<std::string> Proxied = Proxy.Received();
	EXPECT_TRUE(Proxied.empty()) << "a call went through the proxy: " << (Proxied.empty() ? std::string() : Proxied.front());
}

TEST_F(FContextLinksTest, AContextFileLinkedOutsideTheProjectIsSkippedWithAWarningAndOneLinkedInsideIsRead)
{
	const std::string Project = Host.ProjectDir();
	fs::create_symlink(Outside, Project + "/AGENTS.md");
	fs::create_symlink(Outside, Project + "/CLAUDE.md");
	ASSERT_EQ(Host.Call("agent/run", R"({"input":"Hello"})").Status, 200);
	ASSERT_EQ(Model.RequestCount(), 1u);
	EXPECT_EQ(Instructions(0).find(Secret), std::string::npos) << "an outside file reached the model";
	EXPECT_EQ(Instructions(0).find("## Project Context"), std::string::npos);
	for (const char* Name : { "AGENTS.md", "CLAUDE.md" })
	{
		EXPECT_NE(Host.Log().find(std::string("Project context: skipped ") + Name + ": it is a link to a file outside the project"), std::string::npos) << Name;
	}

	// CLAUDE.md, later in the chain, links to a file of the project (a relative link): it is read past AGENTS.md.
	fs::remove(Project + "/CLAUDE.md");
	fs::create_symlink("Docs/agents.md", Project + "/CLAUDE.md");
	ASSERT_EQ(Host.Call("agent/run", R"({"input":"Again"})").Status, 200);
	ASSERT_EQ(Model.RequestCount(), 2u);
	EXPECT_NE(Instructions(1).find("## Project Context\nPrefix every actor Blueprint with BP_."), std::string::npos) << Instructions(1);
	EXPECT_EQ(Instructions(1).find(Secret), std::string::npos);

	// AGENTS.md itself linked to that file (by its full path) is read first.
	fs::remove(Project + "/AGENTS.md");
	fs::create_symlink(Project + "/Docs/agents.md", Project + "/AGENTS.md");
	ASSERT_EQ(Host.Call("agent/run", R"({"input":"Once more"})").Status, 200);
	ASSERT_EQ(Model.RequestCount(), 3u);
	EXPECT_NE(Instructions(2).find("Prefix every actor Blueprint with BP_."), std::string::npos) << Instructions(2);
	EXPECT_EQ(Host.Log().find(Secret), std::string::npos);
}
