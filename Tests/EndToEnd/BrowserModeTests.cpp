// The real host in browser mode (`./orvane serve` opens the chat panel for a real browser): its page server is
// reached as a browser and as a hostile client reach it. The launch secret in the page's address must stay out
// of every log, and the page server must refuse on the headers alone and keep answering bridge calls however
// many slow sockets, open streams and tabs there are.
#include "EndToEndSupport.h"
#include "TestSupport.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace EndToEnd;
using UE::StandIn::Test::FRawConnection;
using UE::StandIn::Test::StatusLineOf;

namespace
{
	using FClock = std::chrono::steady_clock;

	class FBrowserModeTest : public FEndToEndTest
	{
	protected:
		void BeforeStart() override { Host.AddArgument("--browser"); }

		/** The chat panel's address as the host prints it: http://127.0.0.1:<port>/<secret>/<id>/ */
		bool FindPage()
		{
			if (!Host.WaitForOutput("Chat panel: http")) { return false; }
			std::smatch Match;
			const std::string Output = Host.Output();
			if (!std::regex_search(Output, Match, std::regex(R"(Chat panel: http://127\.0\.0\.1:(\d+)(/([0-9a-f]+)/\d+/))"))) { return false; }
			PagePort = std::stoi(Match[1].str());
			PagePath = Match[2].str();
			Secret = Match[3].str();
			PageUrl = "http://127.0.0.1:" + Match[1].str() + PagePath;
			return true;
		}

		/** A request as the page itself sends it (its server as Host and Origin), plus Extra headers. */
		std::string PageRequest(const std::string& Method, const std::string& What, const std::string& Extra = std::string(), const std::string& Body = std::string()) const
		{
			const std::string Authority = "127.0.0.1:" + std::to_string(PagePort);
			return Method + " " + PagePath + What + " HTTP/1.1\r\nHost: " + Authority + "\r\nOrigin: http://" + Authority + "\r\nConnection: close\r\n" + Extra
				+ (Body.empty() ? std::string() : "Content-Length: " + std::to_string(Body.size()) + "\r\n") + "\r\n" + Body;
		}

		std::string Exchange(const std::string& Bytes) const
		{
			FRawConnection Connection(PagePort);
			Connection.Send(Bytes);
			return Connection.ReadUntilClosed();
		}

		/** Files under Dir whose bytes hold Text. */
		static std::vector<std::string> FilesHolding(const std::string& Dir, const std::string& Text)
		{
			std::vector<std::string> Found;
			std::error_code Ignored;
			for (auto It = std::filesystem::recursive_directory_iterator(Dir, Ignored); It != std::filesystem::recursive_directory_iterator(); It.increment(Ignored))
			{
				if (It->is_regular_file(Ignored) && UE::StandIn::Test::ReadFileBytes(It->path().string()).find(Text) != std::string::npos) { Found.push_back(It->path().string()); }
			}
			return Found;
		}

		int PagePort = 0;
		std::string PagePath;
		std::string PageUrl;
		std::string Secret;
	};
}

TEST_F(FBrowserModeTest, ThePageAddressesSecretReachesNoLog)
{
	ASSERT_TRUE(FindPage()) << Host.Output();
	EXPECT_EQ(Exchange(PageRequest("GET", "bridge.js")).find("location.href"), std::string::npos) << "the bridge script sends the page's address";

	// What a warning and an error with a stack trace look like when the page's scripts report them.
	const std::string Reports[] = {
		R"({"message":"e2e warning","source":"","line":0,"severity":"Warning"})",
		R"({"message":"e2e error at )" + PageUrl + R"(scripts.js?after=4:2:7","source":")" + PageUrl + R"(","line":2,"severity":"Error"})",
	};
	for (const std::string& Report : Reports)
	{
		ASSERT_EQ(StatusLineOf(Exchange(PageRequest("POST", "console", "Content-Type: application/json\r\n", Report))), "HTTP/1.1 204 No Content");
	}
	const auto Deadline = FClock::now() + std::chrono::seconds(30);
	while (Host.Log().find("e2e error at") == std::string::npos && FClock::now() < Deadline) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
	ASSERT_NE(Host.Log().find("[WebUI] e2e warning"), std::string::npos) << Host.Log();
	ASSERT_NE(Host.Log().find("[WebUI] e2e error at scripts.js?after=4:2:7"), std::string::npos) << Host.Log();

	ASSERT_EQ(Host.Stop(), std::optional<int>(0));
	EXPECT_EQ(FilesHolding(Host.ProjectDir() + "/Saved", Secret), std::vector<std::string>()) << "the editor and telemetry logs";
	EXPECT_EQ(FilesHolding(Host.HomeDir(), Secret), std::vector<std::string>());
}

TEST_F(FBrowserModeTest, ThePageServerRefusesOnHeadersAndKeepsAnsweringBridgeCalls)
{
	ASSERT_TRUE(FindPage()) << Host.Output();
	const std::string Authority = "127.0.0.1:" + std::to_string(PagePort);
	// Only heads are sent: the answers prove that no body was waited for.
	const std::string NoSecret = "POST /" + std::string(Secret.size(), '0') + PagePath.substr(Secret.size() + 1) + "call HTTP/1.1\r\nHost: " + Authority + "\r\nContent-Length: 30000000\r\n\r\n";
	const std::string ForeignOrigin = "POST " + PagePath + "call HTTP/1.1\r\nHost: " + Authority + "\r\nOrigin: http://evil.example\r\nContent-Length: 30000000\r\n\r\n";
	EXPECT_EQ(StatusLineOf(Exchange(NoSecret)), "HTTP/1.1 404 Not Found");
	EXPECT_EQ(StatusLineOf(Exchange(ForeignOrigin)), "HTTP/1.1 403 Forbidden");
	EXPECT_EQ(StatusLineOf(Exchange(PageRequest("POST", "call", "Content-Length: 200000000\r\n"))), "HTTP/1.1 413 Payload Too Large");

	// Six tabs load the page; the newest has eight event streams; sixteen sockets without the secret trickle.
	for (int Tab = 0; Tab < 6; ++Tab) { ASSERT_EQ(StatusLineOf(Exchange(PageRequest("GET", ""))), "HTTP/1.1 200 OK"); }
	const std::string Page = Exchange(PageRequest("GET", ""));
	std::smatch View;
	ASSERT_TRUE(std::regex_search(Page, View, std::regex(R"(bridge\.js\?start=\d+&view=(\d+))"))) << Page;
	std::vector<std::unique_ptr<FRawConnection>> Streams;
	for (int Index = 0; Index < 8; ++Index)
	{
		Streams.push_back(std::make_unique<FRawConnection>(PagePort));
		ASSERT_TRUE(Streams.back()->Send(PageRequest("GET", "events?view=" + View[1].str())));
		EXPECT_NE(Streams.back()->ReadUntil("data: ").find("text/event-stream"), std::string::npos);
	}
	std::atomic<bool> bStop{ false };
	std::vector<std::thread> Slow;
	for (int Index = 0; Index < 16; ++Index)
	{
		Slow.emplace_back([this, &bStop]
		{
			FRawConnection Connection(PagePort);
			Connection.Send("GET /not-the-secret/1/ HTTP/1.1\r\n");
			for (int Line = 0; !bStop && Connection.Send("X-Slow-" + std::to_string(Line) + ": 1\r\n"); ++Line)
			{
				for (int Tick = 0; Tick < 10 && !bStop; ++Tick) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
			}
		});
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(500));

	// The page reports its load (the panel binds its bridge then) and calls the bridge.
	EXPECT_EQ(StatusLineOf(Exchange(PageRequest("POST", "loaded", "Content-Type: application/json\r\n", "{}"))), "HTTP/1.1 204 No Content");
	std::string Answer;
	const auto Deadline = FClock::now() + std::chrono::seconds(30);
	// The model's id comes back as the answer's text (a call before the bridge is bound answers a JSON failure).
	const std::string Answered = "\r\nX-Bridge-Result: text\r\n";
	while (Answer.find(Answered) == std::string::npos && FClock::now() < Deadline)
	{
		Answer = Exchange(PageRequest("POST", "call", "Content-Type: application/json\r\n", R"({"object":"orvaneai","function":"getmodel","args":[]})"));
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	EXPECT_NE(Answer.find(Answered), std::string::npos) << Answer;
	bStop = true;
	for (std::thread& Thread : Slow) { Thread.join(); }
}
