// The HTTP client module: real transfers against local servers on 127.0.0.1, and the fake transport.

#include "HttpTestSupport.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "StandIn/HttpFakeTransport.h"

#include <httplib.h>
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace UE::Http::Test;
using UE::StandIn::FFakeHttpReply;
using UE::StandIn::FHttpFakeTransport;

namespace
{
	/** What the completion delegate saw. */
	struct FCompletion
	{
		// Counting the calls, where a flag would do for waiting, lets a test tell one completion
		// from two.
		int32 Calls = 0;
		bool bOnGameThread = false;
		bool bConnected = false;
		// Stays null when the delegate is handed no response, as after a refused connection or a
		// time-out. The shared pointer lets a test read the response after the delegate has
		// returned.
		FHttpResponsePtr Response;
	};

	// Builds a request without starting it, so a test can still add headers, a body or a time
	// limit before it calls ProcessRequest. The delegate writes into Completion by reference, so
	// Completion has to stay alive for as long as the delegate may still run.
	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> MakeRequest(const FString& Verb, const FString& URL, FCompletion& Completion)
	{
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
		Request->SetVerb(Verb);
		Request->SetURL(URL);
		Request->OnProcessRequestComplete().BindLambda([&Completion](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
		{
			++Completion.Calls;
			Completion.bOnGameThread = IsInGameThread();
			Completion.bConnected = bConnected;
			Completion.Response = Response;
		});
		return Request;
	}

	// Pumps the game thread rather than just sleeping: the completion is delivered by that pump,
	// so a plain wait on this thread would hold up the very call it waits for. Returns false if
	// Seconds pass without a completion, which is why callers wrap it in ASSERT_TRUE.
	bool WaitForCompletion(const FCompletion& Completion, double Seconds = 60.0)
	{
		return UE::StandIn::PumpUntil([&Completion] { return Completion.Calls > 0; }, Seconds);
	}

	/** A cpp-httplib server on 127.0.0.1 for the client to talk to. */
	class FLocalServer
	{
	public:
		// Binds first and starts the thread second, so Port is already final when the constructor
		// returns and Url can be used at once. Tests add their routes afterwards, before they send
		// the first request.
		FLocalServer()
		{
			Server.set_keep_alive_max_count(1); // one request per connection: stopping need not wait for idle ones
			// The system picks the port, so two of these servers can run side by side in one test.
			Port = (uint16)Server.bind_to_any_port("127.0.0.1");
			Thread = std::thread([this] { Server.listen_after_bind(); });
		}
		// The order matters. Release wakes a handler blocked in WaitUntilReleased, which would
		// otherwise hold up the shutdown until its own wait ran out; stop then ends
		// listen_after_bind, and only then can join return. Destroying a std::thread that was not
		// joined would terminate the process.
		~FLocalServer()
		{
			Release();
			Server.stop();
			Thread.join();
		}
		FString Url(const char* Path) const { return FString::Printf(TEXT("http://127.0.0.1:%d%s"), (int32)Port, *FString(Path)); }
		/** Lets handlers that wait for it go on. */
		void Release()
		{
			{ std::lock_guard<std::mutex> Lock(Mutex); bReleased = true; }
			// Notified after the lock's scope has closed, so a woken handler can take the mutex
			// straight away.
			Released.notify_all();
		}
		// The wait tests bReleased under the lock, so a Release that came before the wait is not
		// missed and a spurious wake-up does not end it. It returns on release and on time-out
		// alike, without saying which.
		void WaitUntilReleased(double Seconds)
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			Released.wait_for(Lock, std::chrono::duration<double>(Seconds), [this] { return bReleased; });
		}

		httplib::Server Server;
		uint16 Port = 0;
	private:
		std::thread Thread;
		std::mutex Mutex;
		std::condition_variable Released;
		bool bReleased = false;
	};

	// The fake transport's routes and recordings are static state shared by all tests. Clearing
	// them on both sides keeps a scripted route of one test from answering a request that another
	// test means for a real server.
	class FHttpClientTest : public testing::Test
	{
	protected:
		void SetUp() override { FHttpFakeTransport::Reset(); }
		void TearDown() override
		{
			FHttpFakeTransport::Reset();
			// Runs what is still queued for the game thread now, so that it does not turn up
			// during the next test's pumping.
			UE::StandIn::PumpGameThreadUntilIdle();
		}
	};
}

TEST_F(FHttpClientTest, AGetCompletesOnTheGameThreadWithCodeHeadersAndBody)
{
	FLocalServer Local;
	// Written on the server's thread before the reply goes out, and read here only after the
	// completion has arrived.
	std::string SeenToken;
	Local.Server.Get("/hello", [&](const httplib::Request& In, httplib::Response& Out)
	{
		SeenToken = In.get_header_value("X-Token");
		Out.status = 201;
		Out.set_header("X-Reply", "yes");
		// The three escaped bytes are the UTF-8 form of U+2713. The body is decoded into an
		// FString and encoded again by Utf8, so a wrong decoding would show in the comparison
		// below.
		Out.set_content("hi \xE2\x9C\x93", "text/plain; charset=utf-8");
	});

	FCompletion Completion;
	// The verb is given in lower case on purpose: GetVerb is expected to return "GET" further
	// down.
	const auto Request = MakeRequest(TEXT("get"), Local.Url("/hello"), Completion);
	Request->SetHeader(TEXT("X-Token"), TEXT("t-1"));
	ASSERT_TRUE(Request->ProcessRequest());
	// Nothing has pumped the game thread since ProcessRequest, so the request must still report
	// Processing, however quickly the server answered.
	EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Processing);
	ASSERT_TRUE(WaitForCompletion(Completion));

	EXPECT_EQ(Completion.Calls, 1);
	EXPECT_TRUE(Completion.bOnGameThread);
	EXPECT_TRUE(Completion.bConnected);
	ASSERT_TRUE(Completion.Response.IsValid());
	EXPECT_EQ(Completion.Response->GetResponseCode(), 201);
	// The server sent "X-Reply"; asking for "x-reply" shows that the lookup ignores case.
	EXPECT_EQ(Utf8(Completion.Response->GetHeader(TEXT("x-reply"))), "yes");
	EXPECT_EQ(Utf8(Completion.Response->GetContentType()), "text/plain; charset=utf-8");
	EXPECT_EQ(Utf8(Completion.Response->GetContentAsString()), "hi \xE2\x9C\x93");
	EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Succeeded);
	EXPECT_EQ(Utf8(Request->GetVerb()), "GET");
	EXPECT_EQ(SeenToken, "t-1");

	// Gives a second completion the chance to arrive before the count is checked again.
	UE::StandIn::PumpGameThreadUntilIdle();
	EXPECT_EQ(Completion.Calls, 1);
}

TEST_F(FHttpClientTest, APostSendsItsBodyAndAnErrorStatusStillCountsAsConnected)
{
	FLocalServer Local;
	Local.Server.Post("/echo", [](const httplib::Request& In, httplib::Response& Out)
	{
		Out.status = 500;
		// Echoes the body and the content type in one string, so a single comparison covers both.
		Out.set_content(In.body + "|" + In.get_header_value("Content-Type"), "application/json");
	});

	FCompletion Completion;
	const auto Request = MakeRequest(TEXT("POST"), Local.Url("/echo"), Completion);
	Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
	Request->SetContentAsString(TEXT("{\"name\": \"Gr\u00f6\u00dfe\"}"));
	ASSERT_TRUE(Request->ProcessRequest());
	ASSERT_TRUE(WaitForCompletion(Completion));

	// bConnected says that an answer came back, not that it was a good one: a 500 still gives true
	// and a response to read.
	EXPECT_TRUE(Completion.bConnected);
	ASSERT_TRUE(Completion.Response.IsValid());
	EXPECT_EQ(Completion.Response->GetResponseCode(), 500);
	// The literal is split after \x9F because a hex escape takes in every hex digit that follows,
	// and the "e" of the word would be read as one.
	EXPECT_EQ(Utf8(Completion.Response->GetContentAsString()), "{\"name\": \"Gr\xC3\xB6\xC3\x9F" "e\"}|application/json");
}

// Reads the request from a bare socket, since the order and exact spelling of the header lines are
// what counts here. Comparing the whole list of names also makes the test fail on any extra
// header, such as a default User-Agent.
TEST_F(FHttpClientTest, HeadersGoOutInTheOrderSetWithoutTheTransportsOwnDefaults)
{
	// A POST without a body still has to announce its Content-Length, while a GET without one must
	// not; the second and third case differ in just that.
	struct FCase { const TCHAR* Verb; bool bBody; std::vector<std::string> ExpectedNames; };
	const FCase Cases[] = {
		// Authorization is set again later: replaced in place, not moved.
		{ TEXT("POST"), true, { "Host", "Authorization", "Content-Type", "Accept", "Content-Length" } },
		{ TEXT("POST"), false, { "Host", "Authorization", "Content-Type", "Accept", "Content-Length" } },
		{ TEXT("GET"), false, { "Host", "Authorization", "Content-Type", "Accept" } },
	};
	for (const FCase& Case : Cases)
	{
		const uint16 Port = FindFreeLoopbackPort();
		const FListeningSocket Listener(Port);
		ASSERT_TRUE(Listener.IsListening());

		FCompletion Completion;
		const auto Request = MakeRequest(Case.Verb, FString::Printf(TEXT("http://127.0.0.1:%d/auth/plugin/start"), (int32)Port), Completion);
		Request->SetHeader(TEXT("Authorization"), TEXT("Bearer old"));
		Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
		Request->SetHeader(TEXT("Accept"), TEXT("application/json"));
		// Same header in another case: the value is replaced, but the line keeps its place and its
		// first spelling, so the wire shows "Authorization: Bearer new".
		Request->SetHeader(TEXT("authorization"), TEXT("Bearer new"));
		if (Case.bBody) { Request->SetContentAsString(TEXT("{\"hint\": 1}")); }
		ASSERT_TRUE(Request->ProcessRequest());

		// This thread blocks here and in ReadRawRequest without pumping, so the request has to go
		// out without any help from the game thread.
		const int Connection = Listener.Accept(10.0);
		ASSERT_GE(Connection, 0);
		const std::string Raw = ReadRawRequest(Connection, 60.0);
		const std::string Reply = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
		::send(Connection, Reply.data(), Reply.size(), MSG_NOSIGNAL);
		::close(Connection);
		ASSERT_TRUE(WaitForCompletion(Completion));

		std::vector<std::string> Names;
		const size_t HeaderEnd = Raw.find("\r\n\r\n");
		// Skips the request line, then takes one header per round. For "POST / HTTP/1.1\r\nHost:
		// x\r\n\r\n" LineStart begins at 17 and HeaderEnd is 24; the Host line ends at 24,
		// LineStart becomes 26 and the loop stops.
		size_t LineStart = Raw.find("\r\n") + 2;
		while (LineStart < HeaderEnd)
		{
			const size_t LineEnd = Raw.find("\r\n", LineStart);
			const std::string Line = Raw.substr(LineStart, LineEnd - LineStart);
			Names.push_back(Line.substr(0, Line.find(':')));
			LineStart = LineEnd + 2;
		}
		EXPECT_EQ(Names, Case.ExpectedNames) << Raw;
		EXPECT_NE(Raw.find("Authorization: Bearer new\r\n"), std::string::npos) << Raw;
		// The four skipped characters are the "\r\n\r\n" that separates headers and body.
		if (Case.bBody) { EXPECT_EQ(Raw.substr(HeaderEnd + 4), "{\"hint\": 1}"); }
		EXPECT_EQ(Completion.Response->GetResponseCode(), 204);
	}
}

TEST_F(FHttpClientTest, RedirectsAreFollowed)
{
	FLocalServer Local;
	Local.Server.Get("/old", [](const httplib::Request&, httplib::Response& Out) { Out.set_redirect("/new"); });
	Local.Server.Get("/new", [](const httplib::Request&, httplib::Response& Out) { Out.set_content("moved", "text/plain"); });

	FCompletion Completion;
	// The server closes each connection after one request, so following the redirect takes a
	// second connection. The delegate sees only the final answer: 200 and the body of /new.
	ASSERT_TRUE(MakeRequest(TEXT("GET"), Local.Url("/old"), Completion)->ProcessRequest());
	ASSERT_TRUE(WaitForCompletion(Completion));
	ASSERT_TRUE(Completion.Response.IsValid());
	EXPECT_EQ(Completion.Response->GetResponseCode(), 200);
	EXPECT_EQ(Utf8(Completion.Response->GetContentAsString()), "moved");
}

// A local service often speaks plain http with a token in its headers: a proxy named by the environment must
// never see those requests.
TEST_F(FHttpClientTest, RequestsToThisMachineBypassTheEnvironmentsProxy)
{
	FLocalServer Local;
	Local.Server.Get("/hello", [](const httplib::Request&, httplib::Response& Out) { Out.set_content("direct", "text/plain"); });
	FLocalServer Proxy;
	// Atomic because the proxy server's threads would count here while the test thread reads.
	std::atomic<int> ProxiedRequests{0};
	// Runs before any route lookup, so a request is counted whatever target it names. The 502
	// would also show up in place of the expected "direct".
	Proxy.Server.set_pre_routing_handler([&ProxiedRequests](const httplib::Request&, httplib::Response& Out)
	{
		++ProxiedRequests;
		Out.status = 502;
		return httplib::Server::HandlerResponse::Handled;
	});

	// Puts the variable back when it goes out of scope, which also covers the early returns of the
	// ASSERT macros below. bHad keeps a variable that was set but empty apart from one that was
	// not set at all.
	struct FSavedVariable
	{
		explicit FSavedVariable(const char* InName) : Name(InName)
		{
			// The text is copied, since the memory getenv points to may change once setenv is
			// called.
			if (const char* Value = getenv(Name)) { bHad = true; Saved = Value; }
		}
		~FSavedVariable() { if (bHad) { setenv(Name, Saved.c_str(), 1); } else { unsetenv(Name); } }
		const char* Name;
		bool bHad = false;
		std::string Saved;
	};
	const FSavedVariable SavedProxy("http_proxy"), SavedNoProxy("no_proxy"), SavedUpperNoProxy("NO_PROXY");
	setenv("http_proxy", TCHAR_TO_UTF8(*Proxy.Url("")), 1);
	// With both exemption lists gone, the bypass has to come from the client itself and not from
	// the environment of the machine running the test.
	unsetenv("no_proxy");
	unsetenv("NO_PROXY");

	// The address and the name are tried separately, as a rule that only compares against one of
	// them would let the other through to the proxy.
	for (const TCHAR* Host : { TEXT("127.0.0.1"), TEXT("localhost") })
	{
		FCompletion Completion;
		const FString Url = FString::Printf(TEXT("http://%s:%d/hello"), Host, (int32)Local.Port);
		ASSERT_TRUE(MakeRequest(TEXT("GET"), Url, Completion)->ProcessRequest());
		ASSERT_TRUE(WaitForCompletion(Completion));
		ASSERT_TRUE(Completion.Response.IsValid()) << Utf8(Url);
		EXPECT_EQ(Utf8(Completion.Response->GetContentAsString()), "direct") << Utf8(Url);
	}
	EXPECT_EQ(ProxiedRequests.load(), 0);
}

TEST_F(FHttpClientTest, ARefusedConnectionCompletesWithAFailureAndNoResponse)
{
	const uint16 Port = FindFreeLoopbackPort(); // nothing listens there
	FCompletion Completion;
	const auto Request = MakeRequest(TEXT("GET"), FString::Printf(TEXT("http://127.0.0.1:%d/"), (int32)Port), Completion);
	// Starting succeeds even though the connection cannot: this kind of failure is reported
	// through the delegate, not by the return value.
	ASSERT_TRUE(Request->ProcessRequest());
	ASSERT_TRUE(WaitForCompletion(Completion));

	EXPECT_TRUE(Completion.bOnGameThread);
	EXPECT_FALSE(Completion.bConnected);
	EXPECT_FALSE(Completion.Response.IsValid());
	EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed_ConnectionError);
	EXPECT_EQ(Request->GetFailureReason(), EHttpFailureReason::ConnectionError);
}

TEST_F(FHttpClientTest, AServerSlowerThanTheTimeLimitCompletesWithAFailure)
{
	FLocalServer Local;
	Local.Server.Get("/slow", [&Local](const httplib::Request&, httplib::Response& Out)
	{
		Local.WaitUntilReleased(120.0); // far past any wait below: only the time-out ends the request
		Out.set_content("too late", "text/plain");
	});

	FCompletion Completion;
	const auto Request = MakeRequest(TEXT("GET"), Local.Url("/slow"), Completion);
	// The handler holds its answer for up to 120 seconds, so this limit of 0.3 seconds has to end
	// the request.
	Request->SetTimeout(0.3f);
	ASSERT_TRUE(Request->ProcessRequest());
	ASSERT_TRUE(WaitForCompletion(Completion));

	EXPECT_FALSE(Completion.bConnected);
	EXPECT_FALSE(Completion.Response.IsValid());
	EXPECT_EQ(Request->GetFailureReason(), EHttpFailureReason::TimedOut);
	// A loose bound on purpose: far above 0.3 seconds, so a busy machine passes, yet well below
	// the handler's 120 seconds.
	EXPECT_LT(Request->GetElapsedTime(), 60.0f);
}

// When ProcessRequest returns false, the delegate is not called at all, so a caller has to deal
// with the refusal on the spot instead of waiting for a completion.
TEST_F(FHttpClientTest, AnUnusableRequestIsRefusedAndNeverCompletes)
{
	for (const TCHAR* URL : { TEXT(""), TEXT("ftp://127.0.0.1/file"), TEXT("127.0.0.1/no-scheme") })
	{
		FCompletion Completion;
		EXPECT_FALSE(MakeRequest(TEXT("GET"), URL, Completion)->ProcessRequest()) << Utf8(URL);
		// A completion queued by mistake would run here and raise Calls.
		UE::StandIn::PumpGameThreadUntilIdle();
		EXPECT_EQ(Completion.Calls, 0) << Utf8(URL);
	}
}

// ---------------------------------------------------------------------------------------------
// Fake transport

TEST_F(FHttpClientTest, AFakeRouteAnswersAndRecordsVerbUrlHeaderOrderAndBody)
{
	FHttpFakeTransport::AddReply(TEXT("POST"), TEXT("https://backend.example/auth/"),
		FFakeHttpReply::Text(200, TEXT("{\"device_code\": \"d\"}")).WithHeader(TEXT("X-Request-Id"), TEXT("r1")));

	FCompletion Completion;
	const auto Request = MakeRequest(TEXT("POST"), TEXT("https://backend.example/auth/plugin/start"), Completion);
	Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
	Request->SetHeader(TEXT("Accept"), TEXT("application/json"));
	Request->SetHeader(TEXT("x-vercel-protection-bypass"), TEXT("b"));
	Request->SetContentAsString(TEXT("{\"machine\": \"m\"}"));
	ASSERT_TRUE(Request->ProcessRequest());
	ASSERT_TRUE(WaitForCompletion(Completion));

	EXPECT_TRUE(Completion.bOnGameThread);
	ASSERT_TRUE(Completion.Response.IsValid());
	EXPECT_EQ(Completion.Response->GetResponseCode(), 200);
	EXPECT_EQ(Utf8(Completion.Response->GetContentAsString()), "{\"device_code\": \"d\"}");
	EXPECT_EQ(Utf8(Completion.Response->GetHeader(TEXT("x-request-id"))), "r1");

	const TArray<UE::StandIn::FRecordedHttpRequest> Recorded = FHttpFakeTransport::GetRecordedRequests();
	ASSERT_EQ(Recorded.Num(), 1);
	EXPECT_EQ(Utf8(Recorded[0].Verb), "POST");
	EXPECT_EQ(Utf8(Recorded[0].URL), "https://backend.example/auth/plugin/start");
	const TArray<FString> Names = Recorded[0].GetHeaderNames();
	// Exactly the three headers set above are recorded, in that order and spelling; the fake adds
	// none of its own.
	ASSERT_EQ(Names.Num(), 3);
	EXPECT_EQ(Utf8(Names[0]), "Content-Type");
	EXPECT_EQ(Utf8(Names[1]), "Accept");
	EXPECT_EQ(Utf8(Names[2]), "x-vercel-protection-bypass");
	EXPECT_EQ(Utf8(Recorded[0].GetBodyAsString()), "{\"machine\": \"m\"}");
}

TEST_F(FHttpClientTest, FakeRoutesMatchTheLongestPrefixAndPlayTheirRepliesInOrder)
{
	// An empty verb matches any verb, which makes this short prefix the fallback for what the poll
	// route does not take.
	FHttpFakeTransport::AddReply(TEXT(""), TEXT("https://backend.example/"), FFakeHttpReply::Text(404, TEXT("any")));
	FHttpFakeTransport::AddReply(TEXT("POST"), TEXT("https://backend.example/auth/plugin/poll"), FFakeHttpReply::Text(428, TEXT("pending")));
	FHttpFakeTransport::AddReply(TEXT("POST"), TEXT("https://backend.example/auth/plugin/poll"), FFakeHttpReply::Text(200, TEXT("done")));

	struct FCase { const TCHAR* Verb; const TCHAR* URL; int32 Code; const char* Body; };
	// The rows depend on their order, because they use up the replies of one route: the first poll
	// gets 428, the second 200. The GET on the same URL falls back to the shorter prefix, since
	// the longer one is bound to POST.
	const FCase Cases[] = {
		{ TEXT("POST"), TEXT("https://backend.example/auth/plugin/poll"), 428, "pending" },
		{ TEXT("POST"), TEXT("https://backend.example/auth/plugin/poll"), 200, "done" },
		{ TEXT("POST"), TEXT("https://backend.example/auth/plugin/poll"), 200, "done" }, // the last reply repeats
		{ TEXT("GET"), TEXT("https://backend.example/auth/plugin/poll"), 404, "any" },
		{ TEXT("GET"), TEXT("https://backend.example/auth/plugin/me"), 404, "any" },
	};
	for (const FCase& Case : Cases)
	{
		FCompletion Completion;
		ASSERT_TRUE(MakeRequest(Case.Verb, Case.URL, Completion)->ProcessRequest());
		ASSERT_TRUE(WaitForCompletion(Completion));
		ASSERT_TRUE(Completion.Response.IsValid());
		EXPECT_EQ(Completion.Response->GetResponseCode(), Case.Code) << Utf8(Case.URL);
		EXPECT_EQ(Utf8(Completion.Response->GetContentAsString()), Case.Body) << Utf8(Case.URL);
	}
}

TEST_F(FHttpClientTest, FakeFailuresCompleteWithoutAResponse)
{
	// A Timeout of 0 means that the test sets no limit on the request; the loop below skips
	// SetTimeout for it.
	struct FCase { FFakeHttpReply Reply; float Timeout; EHttpFailureReason Reason; EHttpRequestStatus::Type Status; };
	// In the second row the reply itself plays a time-out after 0.05 seconds. In the last two the
	// request's own 0.1 second limit has to win over a reply that is 60 seconds away. Only the
	// missing connection gives Failed_ConnectionError; time-outs end as plain Failed.
	const FCase Cases[] = {
		{ FFakeHttpReply::NoConnection(), 0.0f, EHttpFailureReason::ConnectionError, EHttpRequestStatus::Failed_ConnectionError },
		{ FFakeHttpReply::TimeOut(0.05), 0.0f, EHttpFailureReason::TimedOut, EHttpRequestStatus::Failed },
		{ FFakeHttpReply::TimeOut(60.0), 0.1f, EHttpFailureReason::TimedOut, EHttpRequestStatus::Failed },
		{ FFakeHttpReply::Text(200, TEXT("slow")).WithDelay(60.0), 0.1f, EHttpFailureReason::TimedOut, EHttpRequestStatus::Failed },
	};
	for (const FCase& Case : Cases)
	{
		// Each case starts without routes, so that only its own reply can be played.
		FHttpFakeTransport::Reset();
		FHttpFakeTransport::AddReply(TEXT("GET"), TEXT("https://releases.example/"), Case.Reply);
		FCompletion Completion;
		const auto Request = MakeRequest(TEXT("GET"), TEXT("https://releases.example/functions/v1/releases-latest"), Completion);
		if (Case.Timeout > 0.0f) { Request->SetTimeout(Case.Timeout); }
		ASSERT_TRUE(Request->ProcessRequest());
		ASSERT_TRUE(WaitForCompletion(Completion, 30.0)); // before the 60 s delay: only the time-out ends it
		EXPECT_FALSE(Completion.bConnected);
		EXPECT_FALSE(Completion.Response.IsValid());
		EXPECT_EQ(Request->GetFailureReason(), Case.Reason);
		EXPECT_EQ(Request->GetStatus(), Case.Status);
	}
}

TEST_F(FHttpClientTest, CancellingARequestInProgressCompletesItExactlyOnce)
{
	FHttpFakeTransport::AddReply(TEXT("GET"), TEXT("https://releases.example/"), FFakeHttpReply::Text(200, TEXT("late")).WithDelay(0.3));
	FCompletion Completion;
	const auto Request = MakeRequest(TEXT("GET"), TEXT("https://releases.example/pkg.zip"), Completion);
	ASSERT_TRUE(Request->ProcessRequest());
	Request->CancelRequest();
	// The second cancel must have no effect: neither an error nor another completion.
	Request->CancelRequest();
	ASSERT_TRUE(WaitForCompletion(Completion));
	EXPECT_FALSE(Completion.bConnected);
	EXPECT_EQ(Request->GetFailureReason(), EHttpFailureReason::Cancelled);

	// Past the scripted delay nothing more arrives.
	UE::StandIn::PumpUntil([] { return false; }, 0.5);
	// The 0.5 seconds of pumping outlast the reply's 0.3 second delay, so a reply that ignored the
	// cancel would have been counted by now.
	EXPECT_EQ(Completion.Calls, 1);
}
