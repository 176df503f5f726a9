// The HTTP server module over real loopback sockets: routing, request contents, the game-thread
// hand-off, deferred answers, binding and stopping.

#include "HttpTestSupport.h"
#include "HttpServerModule.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "Async/Async.h"
#include "StandIn/LoopbackHttpServer.h"
#include "TestSupport.h"

#include <httplib.h>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace UE::Http::Test;

namespace
{
	// Takes the length from the array, because the body has no terminating zero and may contain
	// zero bytes, as the upload test's pattern does.
	std::string BodyText(const FHttpServerRequest& Request)
	{
		return std::string(reinterpret_cast<const char*>(Request.Body.GetData()), (size_t)Request.Body.Num());
	}

	std::string ResponseBodyText(const FHttpServerResponse& Response)
	{
		return std::string(reinterpret_cast<const char*>(Response.Body.GetData()), (size_t)Response.Body.Num());
	}

	// Makes a handler that answers on the spot with a fixed text. The text is captured by value,
	// so the handler can outlive the argument. Returning true tells the server that the handler
	// has taken charge of the request.
	FHttpRequestHandler AnswerText(const FString& Text)
	{
		return [Text](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
		{
			OnComplete(FHttpServerResponse::Create(Text, TEXT("text/plain")));
			return true;
		};
	}

	// Gives each test a router on a port of its own. Nothing is served until Start is called, so a
	// test binds its routes first; TearDown stops the listeners whatever state the test left them
	// in.
	class FHttpServerTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			Port = FindFreeLoopbackPort();
			Router = FHttpServerModule::Get().GetHttpRouter(Port, true);
			// GetHttpRouter gives a null router when the port is taken, which would make every
			// Bind dereference null.
			ASSERT_TRUE(Router.IsValid());
		}

		void TearDown() override
		{
			// Stopping comes before pumping, so no new request can queue work while the remaining
			// tasks are run off.
			FHttpServerModule::Get().StopAllListeners();
			UE::StandIn::PumpGameThreadUntilIdle();
		}

		// Returns void because ASSERT_TRUE can only be used in such functions. A failed assertion
		// leaves this helper alone; the calling test carries on, already marked as failed.
		void Bind(const TCHAR* Path, EHttpServerRequestVerbs Verbs, const FHttpRequestHandler& Handler)
		{
			ASSERT_TRUE(Router->BindRoute(FHttpPath(Path), Verbs, Handler).IsValid()) << Utf8(Path);
		}

		void Start() { FHttpServerModule::Get().StartAllListeners(); }

		httplib::Client MakeClient() const
		{
			httplib::Client Client("127.0.0.1", Port);
			// Bounds a request that is never answered, so that the test fails instead of hanging.
			Client.set_read_timeout(15, 0);
			Client.set_url_encode(false); // targets are sent exactly as the tests write them
			return Client;
		}

		// The client call blocks until the answer is in, while the handler needs the game thread,
		// which is the test's own. RunWhilePumping lets both go on together; calling the client
		// directly here would leave nobody to run the handler. A new client for each call also
		// means a new connection.
		httplib::Result Get(const std::string& Target, const httplib::Headers& Headers = {})
		{
			return RunWhilePumping([this, Target, Headers] { return MakeClient().Get(Target.c_str(), Headers); });
		}

		httplib::Result Post(const std::string& Target, const std::string& Body, const httplib::Headers& Headers = {})
		{
			return RunWhilePumping([this, Target, Body, Headers] { return MakeClient().Post(Target.c_str(), Headers, Body, "application/json"); });
		}

		uint16 Port = 0;
		TSharedPtr<IHttpRouter> Router;
	};
}

// ---------------------------------------------------------------------------------------------
// Responses

TEST(HttpServerResponseTest, ErrorSendsItsJsonBodyWithEscapedTexts)
{
	// The expected bodies are compared as exact text, so the space after each colon and the order
	// of the two fields count too.
	struct FCase { const TCHAR* Code; const TCHAR* Message; const char* Body; };
	const FCase Cases[] = {
		{ TEXT("body_too_large"), TEXT("Request body exceeds 1 MiB cap"), R"({"errorCode": "body_too_large", "errorMessage": "Request body exceeds 1 MiB cap"})" },
		{ TEXT("q\"b\\s"), TEXT("line\nnext\ttab\r\x01"), R"({"errorCode": "q\"b\\s", "errorMessage": "line\nnext\ttab\r\u0001"})" },
		{ TEXT(""), TEXT("Gr\u00f6\u00dfe \u2713"), "{\"errorCode\": \"\", \"errorMessage\": \"Gr\xC3\xB6\xC3\x9F" "e \xE2\x9C\x93\"}" },
	};
	for (const FCase& Case : Cases)
	{
		const TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Error(EHttpServerResponseCodes::RequestTooLarge, Case.Code, Case.Message);
		EXPECT_EQ(Response->Code, EHttpServerResponseCodes::RequestTooLarge);
		EXPECT_EQ(ResponseBodyText(*Response), Case.Body);
		ASSERT_NE(Response->Headers.Find(TEXT("Content-Type")), nullptr);
		// Header values are stored as an array for each name, hence the index.
		EXPECT_EQ(Utf8((*Response->Headers.Find(TEXT("Content-Type")))[0]), "application/json");
	}
}

TEST(HttpServerResponseTest, CreateSendsTextAsUtf8WithStatus200)
{
	const TUniquePtr<FHttpServerResponse> Response = FHttpServerResponse::Create(TEXT("Not found \u2713"), TEXT("text/plain"));
	EXPECT_EQ(Response->Code, EHttpServerResponseCodes::Ok);
	// U+2713 turns into the three bytes E2 9C 93.
	EXPECT_EQ(ResponseBodyText(*Response), "Not found \xE2\x9C\x93");
}

// ---------------------------------------------------------------------------------------------
// Requests reach their handler on the game thread

TEST_F(FHttpServerTest, GetAndPostAreAnsweredByHandlersRunningOnThePumpedGameThread)
{
	// Atomic because a handler on the wrong thread, the very thing being looked for, would change
	// it away from the test thread.
	std::atomic<int> HandlersOffGameThread{ 0 };
	Bind(TEXT("/api/v1/status"), EHttpServerRequestVerbs::VERB_GET, [&](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
	{
		HandlersOffGameThread += IsInGameThread() ? 0 : 1;
		OnComplete(FHttpServerResponse::Create(TEXT("{\"ok\": true}"), TEXT("application/json")));
		return true;
	});
	Bind(TEXT("/api/v1/echo"), EHttpServerRequestVerbs::VERB_POST, [&](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
	{
		HandlersOffGameThread += IsInGameThread() ? 0 : 1;
		EXPECT_EQ(Request.Verb, EHttpServerRequestVerbs::VERB_POST);
		// The request is const, so its body is copied here; the copy can then be moved into the
		// response.
		TArray<uint8> Echo = Request.Body;
		OnComplete(FHttpServerResponse::Create(MoveTemp(Echo), TEXT("application/octet-stream")));
		return true;
	});
	Start();

	const httplib::Result Status = Get("/api/v1/status");
	ASSERT_TRUE(Status);
	EXPECT_EQ(Status->status, 200);
	EXPECT_EQ(Status->body, "{\"ok\": true}");
	EXPECT_EQ(Status->get_header_value("Content-Type"), "application/json");

	const httplib::Result Echo = Post("/api/v1/echo", "{\"name\": \"\xE2\x9C\x93\"}");
	ASSERT_TRUE(Echo);
	EXPECT_EQ(Echo->status, 200);
	EXPECT_EQ(Echo->body, "{\"name\": \"\xE2\x9C\x93\"}");
	EXPECT_EQ(HandlersOffGameThread.load(), 0);
}

TEST_F(FHttpServerTest, NothingIsHandledUntilTheGameThreadPumps)
{
	std::atomic<bool> bHandled{ false };
	Bind(TEXT("/ping"), EHttpServerRequestVerbs::VERB_GET, [&](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
	{
		bHandled = true;
		OnComplete(FHttpServerResponse::Ok());
		return true;
	});
	Start();

	// The client runs on a thread of its own while this one deliberately does not pump, unlike in
	// the Get helper.
	auto Client = std::async(std::launch::async, [this] { return MakeClient().Get("/ping"); });
	UE::StandIn::WaitForGameThreadTask(10.0); // the request is queued for the game thread...
	// Still waiting after 100 ms: the server does not answer by itself while the handler is
	// queued.
	EXPECT_EQ(Client.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
	EXPECT_FALSE(bHandled.load()); // ...and waits there until a pump runs it

	// Each round of pumping checks the future without blocking, so the handler can run and the
	// loop ends as soon as the client has its answer.
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Client.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15.0));
	const httplib::Result Result = Client.get();
	ASSERT_TRUE(Result);
	EXPECT_EQ(Result->status, 200);
	EXPECT_EQ(Result->body, "");
}

TEST_F(FHttpServerTest, ABodyUpToTheListenerCapArrivesWholeWhateverItsType)
{
	// Equals 2,097,152 bytes and has to match the cap the listener enforces: this size must pass,
	// and one byte more is refused at the end of the test.
	constexpr size_t ListenerCap = 2 * 1024 * 1024;
	std::string Sent(ListenerCap, '\0');
	// The values run from 0 to 250, zero bytes included. Adding Index / 4096 shifts the pattern
	// from block to block, so lost or swapped blocks show: index 0 gives 0, index 1 gives 31,
	// index 4096 gives 222.
	for (size_t Index = 0; Index < Sent.size(); ++Index) { Sent[Index] = (char)((Index * 31 + Index / 4096) % 251); }

	std::string Received;
	int32 Calls = 0;
	Bind(TEXT("/upload"), EHttpServerRequestVerbs::VERB_POST, [&](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
	{
		++Calls;
		Received = BodyText(Request);
		OnComplete(FHttpServerResponse::Create(FString::FromInt(Request.Body.Num()), TEXT("text/plain")));
		return true;
	});
	Start();

	// Form and multipart bodies are types that an HTTP library may parse on its own; the handler
	// must still get their raw bytes. The data is not valid for any of these types, which must not
	// matter.
	for (const char* ContentType : { "application/json", "application/x-www-form-urlencoded", "multipart/form-data; boundary=x", "text/plain" })
	{
		const httplib::Result Result = RunWhilePumping([&] { return MakeClient().Post("/upload", Sent, ContentType); });
		ASSERT_TRUE(Result) << ContentType;
		EXPECT_EQ(Result->body, std::to_string(Sent.size())) << ContentType;
		// Compares inside EXPECT_TRUE so that a failure prints the size and not two bodies of 2
		// MiB each.
		EXPECT_TRUE(Received == Sent) << ContentType << ": the body arrived altered (" << Received.size() << " bytes)";
	}

	const httplib::Result TooLarge = Post("/upload", Sent + "x");
	ASSERT_TRUE(TooLarge);
	EXPECT_EQ(TooLarge->status, 413);
	EXPECT_NE(TooLarge->body.find("\"errorCode\": \"payload_too_large\""), std::string::npos) << TooLarge->body;
	// Four calls are one for each content type in the loop; the oversized request adds none.
	EXPECT_EQ(Calls, 4) << "the handler never sees a body over the cap";
}

// ---------------------------------------------------------------------------------------------
// Limits and checks before the body

namespace
{
	// If the reply holds no line break, find gives npos and the whole text is returned, so an
	// empty or broken reply shows up as it is in the failed comparison.
	std::string StatusLineOf(const std::string& Reply) { return Reply.substr(0, Reply.find("\r\n")); }
}

TEST_F(FHttpServerTest, HeadersOverTheirLimitsAreRefusedAndTheServerStaysUsable)
{
	Bind(TEXT("/h"), EHttpServerRequestVerbs::VERB_GET, AnswerText(TEXT("ok")));
	Start();

	// Two ways of being too large: here 5,000 very short lines, below only 20 lines that carry
	// 8,000 characters each, 160,000 in all.
	std::string ManyLines = "GET /h HTTP/1.1\r\nHost: 127.0.0.1\r\n";
	for (int Line = 0; Line < 5000; ++Line) { ManyLines += "X-Filler-" + std::to_string(Line) + ": a\r\n"; }
	std::string LongLines = "GET /h HTTP/1.1\r\nHost: 127.0.0.1\r\n";
	for (int Line = 0; Line < 20; ++Line) { LongLines += "X-Long-" + std::to_string(Line) + ": " + std::string(8000, 'v') + "\r\n"; }
	// With Host and Connection this makes 92 header lines, which must still pass. "Connection:
	// close" has the server end the connection after its answer, so that the raw read can finish.
	std::string Allowed = "GET /h HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
	for (int Line = 0; Line < 90; ++Line) { Allowed += "X-Filler-" + std::to_string(Line) + ": a\r\n"; }

	struct FCase { const char* Name; std::string Request; const char* StatusLine; };
	const FCase Cases[] = {
		{ "5,000 header lines", ManyLines + "\r\n", "HTTP/1.1 400 Bad Request" },
		{ "160 KB of headers in long lines", LongLines + "\r\n", "HTTP/1.1 400 Bad Request" },
		{ "90 header lines pass", Allowed + "\r\n", "HTTP/1.1 200 OK" },
	};
	for (const FCase& Case : Cases)
	{
		const std::string Reply = RunWhilePumping([&] { return SendRaw(Port, Case.Request, 10.0); });
		EXPECT_EQ(StatusLineOf(Reply), Case.StatusLine) << Case.Name;
	}
	// An ordinary request afterwards shows that the refusals did not bring the listener down.
	const httplib::Result After = Get("/h");
	ASSERT_TRUE(After);
	EXPECT_EQ(After->body, "ok");
}

// A preprocessor runs once the headers are in and before the body is read. It returns false to let
// the request go on to its route, or answers through OnComplete and returns true, in which case
// the route's handler does not run.
TEST_F(FHttpServerTest, APreprocessorSeesTheHeadersAloneAndARefusedBodyIsNeverRead)
{
	int32 Handled = 0;
	int32 BodyBytesSeenByPreprocessor = 0;
	Bind(TEXT("/upload"), EHttpServerRequestVerbs::VERB_POST, [&](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
	{
		++Handled;
		OnComplete(FHttpServerResponse::Create(FString::FromInt(Request.Body.Num()), TEXT("text/plain")));
		return true;
	});
	const FDelegateHandle Check = Router->RegisterRequestPreprocessor([&](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
	{
		// Adds up over all requests, so the final check for 0 covers the refused and the passed
		// ones alike.
		BodyBytesSeenByPreprocessor += Request.Body.Num();
		if (Request.Headers.Contains(TEXT("X-Pass"))) { return false; }
		OnComplete(FHttpServerResponse::Error(EHttpServerResponseCodes::Denied, TEXT("unauthorized"), TEXT("no")));
		return true;
	});
	ASSERT_TRUE(Check.IsValid());
	Start();

	// Declares a body of 1,000,000 bytes but sends none, as a client does while it waits for "100
	// Continue". A server that wanted the body first would not answer in time.
	const std::string Headers = "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000\r\nExpect: 100-continue\r\n";
	// Refused on its headers: answered at once, without "100 Continue", while the body was never sent.
	const std::string Refused = RunWhilePumping([&] { return SendRaw(Port, Headers + "\r\n", 10.0); });
	EXPECT_EQ(StatusLineOf(Refused), "HTTP/1.1 401 Unauthorized");
	EXPECT_EQ(Refused.find("100 Continue"), std::string::npos) << Refused;
	// The connection has to close after the refusal: the declared body was not read, so whatever
	// came next could not be told apart from it.
	EXPECT_NE(Refused.find("Connection: close"), std::string::npos) << Refused;
	// Passed: "100 Continue" comes first, then the route answers once the body is in.
	const std::string Passed = RunWhilePumping([&] { return SendRaw(Port, "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Pass: 1\r\nContent-Length: 5\r\n\r\nhello", 10.0); });
	EXPECT_EQ(StatusLineOf(Passed), "HTTP/1.1 200 OK") << Passed;
	EXPECT_EQ(Handled, 1);
	EXPECT_EQ(BodyBytesSeenByPreprocessor, 0);

	// A refused upload that is sent anyway: the server answers without taking the whole body in.
	const httplib::Result Upload = Post("/upload", std::string(1024 * 1024, 'x'));
	// The client sends the full 1 MiB here, and must still receive the 401 instead of a broken
	// connection.
	ASSERT_TRUE(Upload);
	EXPECT_EQ(Upload->status, 401);
	EXPECT_EQ(Handled, 1);

	// Removed while the listener is running; the next request has no X-Pass header and reaches the
	// route all the same. Its 3 byte body comes back as "3".
	Router->UnregisterRequestPreprocessor(Check);
	const httplib::Result Unchecked = Post("/upload", "abc");
	ASSERT_TRUE(Unchecked);
	EXPECT_EQ(Unchecked->body, "3");
}

TEST_F(FHttpServerTest, HugeDeclaredBodiesAndUnroutedBodiesAreAnsweredBeforeReading)
{
	Bind(TEXT("/upload"), EHttpServerRequestVerbs::VERB_POST, AnswerText(TEXT("read")));
	Start();

	struct FCase { const char* Name; const char* Request; const char* StatusLine; };
	// The first length, 2 to the power of 31, is a valid number over the cap, hence 413. The next
	// two are not usable lengths at all, hence 400. The last one is below the cap, so only the
	// missing route can refuse it.
	const FCase Cases[] = {
		{ "2 GB declared", "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2147483648\r\n\r\nxx", "HTTP/1.1 413 Payload Too Large" },
		{ "length past 64 bits", "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", "HTTP/1.1 400 Bad Request" },
		{ "negative length", "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request" },
		{ "no route for the path", "POST /elsewhere HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000\r\n\r\n", "HTTP/1.1 404 Not Found" },
	};
	for (const FCase& Case : Cases)
	{
		// Five seconds is half of what SendRaw allows, so a server that answers only after giving
		// up on the missing body is told apart from one that answers at once.
		const auto Started = std::chrono::steady_clock::now();
		const std::string Reply = RunWhilePumping([&] { return SendRaw(Port, Case.Request, 10.0); });
		EXPECT_EQ(StatusLineOf(Reply), Case.StatusLine) << Case.Name;
		EXPECT_LT(std::chrono::steady_clock::now() - Started, std::chrono::seconds(5)) << Case.Name << ": the server waited for the body";
	}
}

TEST_F(FHttpServerTest, HeadersAreFoundWithoutRegardToCase)
{
	FHttpServerRequest Seen;
	Bind(TEXT("/h"), EHttpServerRequestVerbs::VERB_GET, [&](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
	{
		// Keeps a copy, so the request can be examined after the handler has returned. The handler
		// runs on the thread that pumps, which is the test's own, so no lock is needed.
		Seen = Request;
		OnComplete(FHttpServerResponse::Ok());
		return true;
	});
	Start();

	// The names are sent in one case and looked up in another below. X-Multi is sent twice to see
	// that both values are kept under one name.
	ASSERT_TRUE(Get("/h", { { "X-Orvane-Token", "abc123" }, { "origin", "http://page.example" }, { "X-Multi", "one" }, { "X-Multi", "two" } }));

	const TArray<FString>* Token = Seen.Headers.Find(TEXT("x-orvane-token"));
	ASSERT_NE(Token, nullptr);
	EXPECT_EQ(Utf8((*Token)[0]), "abc123");
	const TArray<FString>* Origin = Seen.Headers.Find(TEXT("ORIGIN"));
	ASSERT_NE(Origin, nullptr);
	EXPECT_EQ(Utf8((*Origin)[0]), "http://page.example");
	const TArray<FString>* Multi = Seen.Headers.Find(TEXT("x-multi"));
	ASSERT_NE(Multi, nullptr);
	EXPECT_EQ(Multi->Num(), 2);
	// The connection's own addresses are not request headers.
	EXPECT_EQ(Seen.Headers.Find(TEXT("REMOTE_ADDR")), nullptr);
	EXPECT_EQ(Seen.Headers.Find(TEXT("LOCAL_PORT")), nullptr);
}

TEST_F(FHttpServerTest, QueryParametersAreDecodedAndARepeatedNameKeepsItsLastValue)
{
	FHttpServerRequest Seen;
	Bind(TEXT("/api/v1/image"), EHttpServerRequestVerbs::VERB_GET, [&](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
	{
		Seen = Request;
		OnComplete(FHttpServerResponse::Ok());
		return true;
	});
	Start();

	// Both %20 and + stand for a space. The escaped %26%3D must be decoded only after the query
	// has been split, or its & and = would be taken for separators. "flag" has no equals sign at
	// all and still counts as present, with an empty value.
	ASSERT_TRUE(Get("/api/v1/image?f=shot%201.png&plus=a+b&dup=first&DUP=last&utf=%E2%9C%93&empty=&flag&amp=%26%3D"));

	struct FCase { const TCHAR* Name; const char* Value; };
	const FCase Cases[] = {
		{ TEXT("f"), "shot 1.png" },
		{ TEXT("F"), "shot 1.png" },
		{ TEXT("plus"), "a b" },
		{ TEXT("dup"), "last" },
		{ TEXT("utf"), "\xE2\x9C\x93" },
		{ TEXT("empty"), "" },
		{ TEXT("flag"), "" },
		{ TEXT("amp"), "&=" },
	};
	for (const FCase& Case : Cases)
	{
		const FString* Value = Seen.QueryParams.Find(Case.Name);
		ASSERT_NE(Value, nullptr) << Utf8(Case.Name);
		EXPECT_EQ(Utf8(*Value), Case.Value) << Utf8(Case.Name);
	}
	// Eight pairs are sent, but "dup" and "DUP" are one name regardless of case, which leaves
	// seven.
	EXPECT_EQ(Seen.QueryParams.Num(), 7);
	// The bound path matches completely, so nothing is left over, and the query string is not part
	// of the rest.
	EXPECT_EQ(Utf8(Seen.RelativePath.GetPath()), "");
}

TEST_F(FHttpServerTest, AFormEncodedBodyStaysInTheBodyAndOutOfTheQuery)
{
	FHttpServerRequest Seen;
	Bind(TEXT("/form"), EHttpServerRequestVerbs::VERB_POST, [&](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
	{
		Seen = Request;
		OnComplete(FHttpServerResponse::Ok());
		return true;
	});
	Start();

	ASSERT_TRUE(RunWhilePumping([this] { return MakeClient().Post("/form?q=1", "a=1&b=2", "application/x-www-form-urlencoded"); }));
	EXPECT_EQ(BodyText(Seen), "a=1&b=2");
	// Only q counts; a and b from the body would make it three.
	EXPECT_EQ(Seen.QueryParams.Num(), 1);
}

// ---------------------------------------------------------------------------------------------
// Routing

TEST_F(FHttpServerTest, UnknownPathsAndWrongVerbsGet404FromTheRouter)
{
	Bind(TEXT("/api/v1/status"), EHttpServerRequestVerbs::VERB_GET, AnswerText(TEXT("status")));
	Start();

	const httplib::Result WrongVerb = Post("/api/v1/status", "{}");
	ASSERT_TRUE(WrongVerb);
	// A known path with the wrong verb is treated like an unknown path: 404, not 405.
	EXPECT_EQ(WrongVerb->status, 404);
	EXPECT_NE(WrongVerb->body.find("\"errorCode\": \"route_not_found\""), std::string::npos) << WrongVerb->body;

	// "/api/v1/statusx" begins with the bound text but is another segment, and "/api" is only a
	// parent of the bound path. Neither may match.
	for (const char* Unknown : { "/api/v1/nothing", "/api/v1/statusx", "/api", "/" })
	{
		const httplib::Result Result = Get(Unknown);
		ASSERT_TRUE(Result) << Unknown;
		EXPECT_EQ(Result->status, 404) << Unknown;
	}
}

TEST_F(FHttpServerTest, TheLongestBoundPathWinsAndRelativePathHoldsTheRest)
{
	FString Route, Rest;
	// Makes handlers that note which route was chosen and what was left of the path. Route and
	// Rest are shared by all of them; Name is a pointer to a literal, so copying the pointer is
	// enough.
	auto Recorder = [&](const TCHAR* Name)
	{
		return FHttpRequestHandler([&Route, &Rest, Name](const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
		{
			Route = Name;
			Rest = Request.RelativePath.GetPath();
			OnComplete(FHttpServerResponse::Ok());
			return true;
		});
	};
	Bind(TEXT("/api"), EHttpServerRequestVerbs::VERB_GET, Recorder(TEXT("api")));
	// The trailing slash makes no difference: "/api/v1" without it reaches this route too, as the
	// first case shows.
	Bind(TEXT("/api/v1/"), EHttpServerRequestVerbs::VERB_GET, Recorder(TEXT("v1")));
	Bind(TEXT("/api/v1/agent"), EHttpServerRequestVerbs::VERB_POST, Recorder(TEXT("agent-post")));
	Start();

	struct FCase { const char* Target; const char* Route; const char* Rest; };
	// Matching ignores case, but the rest keeps the spelling of the request: "/API/V1/Status" goes
	// to v1 with "/Status". For a GET of "/api/v1/agent" the longest path is passed over because
	// of its verb, and the next shorter one takes the request.
	const FCase Cases[] = {
		{ "/api/v1", "v1", "" },
		{ "/api/v1/", "v1", "" },
		{ "/api/v1/x/y?q=1", "v1", "/x/y" },
		{ "/api/v1/agent", "v1", "/agent" }, // the longer route takes POST only
		{ "/api/other", "api", "/other" },
		{ "/API/V1/Status", "v1", "/Status" },
	};
	for (const FCase& Case : Cases)
	{
		// Cleared so that the previous case's name cannot pass for this one if no handler runs.
		Route.Reset();
		const httplib::Result Result = Get(Case.Target);
		ASSERT_TRUE(Result) << Case.Target;
		EXPECT_EQ(Result->status, 200) << Case.Target;
		EXPECT_EQ(Utf8(Route), Case.Route) << Case.Target;
		EXPECT_EQ(Utf8(Rest), Case.Rest) << Case.Target;
	}
}

TEST_F(FHttpServerTest, BindingRefusesATakenVerbAndUnbindingRemovesTheRoute)
{
	// One handle stands for both verbs, so the single UnbindRoute below removes GET and POST
	// together.
	const FHttpRouteHandle Handle = Router->BindRoute(FHttpPath(TEXT("/r")), EHttpServerRequestVerbs::VERB_GET | EHttpServerRequestVerbs::VERB_POST, AnswerText(TEXT("first")));
	ASSERT_TRUE(Handle.IsValid());
	// "/r/" is the same path as "/r" and POST is already taken there, so the binding fails with an
	// invalid handle. The next two fail for a path without a leading slash and for an empty
	// handler.
	EXPECT_FALSE(Router->BindRoute(FHttpPath(TEXT("/r/")), EHttpServerRequestVerbs::VERB_POST, AnswerText(TEXT("second"))).IsValid());
	EXPECT_FALSE(Router->BindRoute(FHttpPath(TEXT("no-slash")), EHttpServerRequestVerbs::VERB_GET, AnswerText(TEXT("x"))).IsValid());
	EXPECT_FALSE(Router->BindRoute(FHttpPath(TEXT("/unbound")), EHttpServerRequestVerbs::VERB_GET, FHttpRequestHandler()).IsValid());
	// The path may be bound again as long as the verb is still free.
	EXPECT_TRUE(Router->BindRoute(FHttpPath(TEXT("/r")), EHttpServerRequestVerbs::VERB_PUT, AnswerText(TEXT("put"))).IsValid());
	Start();

	EXPECT_EQ(Get("/r")->body, "first");
	Router->UnbindRoute(Handle);
	// The PUT route on the same path is still bound, but it does not take a GET.
	EXPECT_EQ(Get("/r")->status, 404);
}

// ---------------------------------------------------------------------------------------------
// Answers that come later, or never

TEST_F(FHttpServerTest, AHandlerMayAnswerFromALaterGameThreadTask)
{
	// Holds a copy of the completion callback beyond the handler's return. Handler and test share
	// one thread, so Saved can be polled without a lock.
	FHttpResultCallback Saved;
	Bind(TEXT("/later"), EHttpServerRequestVerbs::VERB_GET, [&](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
	{
		Saved = OnComplete;
		// Returning true without having answered is a promise to call OnComplete later; until then
		// the client is kept waiting.
		return true;
	});
	Start();

	auto Client = std::async(std::launch::async, [this] { return MakeClient().Get("/later"); });
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Saved.IsSet(); }, 15.0));
	UE::StandIn::PumpGameThread();
	EXPECT_EQ(Client.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << "answered before the callback ran";

	// Queued rather than called here, so the answer comes from a separate task that the following
	// pump runs.
	AsyncTask(ENamedThreads::GameThread, [&Saved] { Saved(FHttpServerResponse::Create(TEXT("late"), TEXT("text/plain"))); });
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Client.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15.0));
	const httplib::Result Result = Client.get();
	ASSERT_TRUE(Result);
	EXPECT_EQ(Result->body, "late");
}

TEST_F(FHttpServerTest, AHandlerThatDeclinesGets500)
{
	// Returning false without calling OnComplete gives up the request. For a preprocessor the same
	// value means "go on", so the two kinds of callback must not be mixed up.
	Bind(TEXT("/decline"), EHttpServerRequestVerbs::VERB_GET, [](const FHttpServerRequest&, const FHttpResultCallback&) { return false; });
	Start();

	const httplib::Result Result = Get("/decline");
	ASSERT_TRUE(Result);
	EXPECT_EQ(Result->status, 500);
}

TEST_F(FHttpServerTest, StoppingWhileAHandlerHoldsARequestAnswersItAndDoesNotHang)
{
	FHttpResultCallback Saved;
	Bind(TEXT("/held"), EHttpServerRequestVerbs::VERB_GET, [&](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
	{
		Saved = OnComplete;
		return true;
	});
	Start();

	auto Client = std::async(std::launch::async, [this] { return MakeClient().Get("/held"); });
	// Makes sure the handler already holds the request before the listeners are stopped; otherwise
	// the stop could come before the request had arrived.
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Saved.IsSet(); }, 15.0));

	// Called on the game thread, which is also the one that would have to supply the answer, so
	// stopping must not wait for the handler. It answers the held request with 503 itself.
	FHttpServerModule::Get().StopAllListeners();
	// No pumping here: the client has to get its answer from the stop alone.
	ASSERT_EQ(Client.wait_for(std::chrono::seconds(15)), std::future_status::ready);
	const httplib::Result Result = Client.get();
	ASSERT_TRUE(Result);
	EXPECT_EQ(Result->status, 503);

	Saved(FHttpServerResponse::Ok()); // a late answer to a stopped listener is dropped
}

TEST_F(FHttpServerTest, ASecondCallOfTheCompletionCallbackChecks)
{
	// The default style only forks, and a forked child keeps just the calling thread. This style
	// starts the test program anew for the child, which suits code that runs server threads.
	testing::FLAGS_gtest_death_test_style = "threadsafe";
	// The statement runs in the child process, so its route and listener do not exist in this one.
	// The child has to die with the given text in its error output; surviving the second call
	// fails the test.
	EXPECT_DEATH(
		{
			Bind(TEXT("/twice"), EHttpServerRequestVerbs::VERB_GET, [](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
			{
				OnComplete(FHttpServerResponse::Ok());
				OnComplete(FHttpServerResponse::Ok());
				return true;
			});
			Start();
			Get("/twice");
		},
		"called a second time");
}

// ---------------------------------------------------------------------------------------------
// Bodies the server refuses

TEST_F(FHttpServerTest, ChunkedBodiesAndBodiesOnGetAreRefusedBeforeAnyHandler)
{
	bool bHandled = false;
	// One handler serves both cases, so bHandled shows a call by either verb.
	const FHttpRequestHandler Handler = [&](const FHttpServerRequest&, const FHttpResultCallback& OnComplete)
	{
		bHandled = true;
		OnComplete(FHttpServerResponse::Ok());
		return true;
	};
	Bind(TEXT("/upload"), EHttpServerRequestVerbs::VERB_POST | EHttpServerRequestVerbs::VERB_GET, Handler);
	Start();

	struct FCase { const char* Request; const char* StatusLine; };
	// A chunked body names no length up front and gets 411. A body on a GET gets 400, although the
	// route is bound to GET as well.
	const FCase Cases[] = {
		{ "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 411" },
		{ "GET /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 5\r\n\r\nhello", "HTTP/1.1 400" },
	};
	for (const FCase& Case : Cases)
	{
		// Called without RunWhilePumping: the refusal must come without the game thread taking any
		// part.
		const std::string Reply = SendRaw(Port, Case.Request, 10.0);
		// rfind with position 0 only looks at the start, so this asks whether the reply begins
		// with the status line, leaving the reason phrase open.
		EXPECT_EQ(Reply.rfind(Case.StatusLine, 0), 0u) << Reply;
		// Had the request been queued for the handler in spite of the refusal, it would run here
		// and set bHandled.
		UE::StandIn::PumpGameThreadUntilIdle();
		EXPECT_FALSE(bHandled) << Case.Request;
	}
}

// ---------------------------------------------------------------------------------------------
// Binding and stopping

TEST_F(FHttpServerTest, TheSamePortGivesTheSameRouterAndATakenPortGivesNone)
{
	// Asking again yields the same object, not merely an equal one, so separate callers can add
	// routes to one listener.
	EXPECT_EQ(FHttpServerModule::Get().GetHttpRouter(Port, true), Router);

	const uint16 TakenPort = FindFreeLoopbackPort();
	// Another socket in the test holds the port, so the module cannot bind it and has to return a
	// null router.
	const FListeningSocket Holder(TakenPort);
	ASSERT_TRUE(Holder.IsListening());
	EXPECT_FALSE(FHttpServerModule::Get().GetHttpRouter(TakenPort, true).IsValid());
}

TEST_F(FHttpServerTest, AfterStopAllListenersThePortIsFreeAtOnce)
{
	Bind(TEXT("/ping"), EHttpServerRequestVerbs::VERB_GET, AnswerText(TEXT("pong")));
	Start();
	// Serves a request first, so that the port has really been in use before it is given up.
	ASSERT_EQ(Get("/ping")->body, "pong");

	FHttpServerModule::Get().StopAllListeners();
	EXPECT_TRUE(IsConnectionRefused("127.0.0.1", Port));

	// Another listener takes the port straight away; the module's own routes come back with it.
	{
		// The inner scope closes this socket again before the module asks for the port back.
		const FListeningSocket Other(Port);
		EXPECT_TRUE(Other.IsListening());
	}
	// The router and its routes outlast the stop: /ping answers again after Start without a new
	// Bind.
	EXPECT_EQ(FHttpServerModule::Get().GetHttpRouter(Port, true), Router);
	Start();
	EXPECT_EQ(Get("/ping")->body, "pong");
}

TEST_F(FHttpServerTest, NothingListensOnAnyAddressButLoopback)
{
	Bind(TEXT("/ping"), EHttpServerRequestVerbs::VERB_GET, AnswerText(TEXT("pong")));
	Start();
	// Proves that the server is up; without it, a refusal on the other address could just mean
	// that nothing was listening at all.
	ASSERT_EQ(Get("/ping")->body, "pong");

	const std::string OtherAddress = FindNonLoopbackIPv4();
	if (OtherAddress.empty())
	{
		GTEST_SKIP() << "this machine has no IPv4 address besides loopback";
	}
	// A listener bound to every interface would accept this connection.
	EXPECT_TRUE(IsConnectionRefused(OtherAddress, Port)) << OtherAddress;
}

// ---------------------------------------------------------------------------------------------
// The connection loop under the listeners

namespace
{
	/** A loopback server whose every request is answered at once with its path. */
	std::unique_ptr<UE::StandIn::FLoopbackHttpServer> StartEchoServer(const UE::StandIn::FHttpServerLimits& Limits)
	{
		UE::StandIn::FLoopbackHttpServer::FHandlers Handlers;
		// Every head gets a verdict at once. Accepting it here lets the request go on to Serve.
		Handlers.CheckHead = [](const UE::StandIn::FHttpRequestHead&, const UE::StandIn::FHttpHeadVerdict& Verdict) { Verdict.Accept(); };
		Handlers.Serve = [](UE::StandIn::FHttpRequestHead&& Head, std::string&&, const UE::StandIn::FHttpResponder& Responder)
		{
			UE::StandIn::FHttpReply Reply;
			Reply.Body = Head.Path;
			Responder.Reply(MoveTemp(Reply));
		};
		// Turns the server's own refusals into replies with the message as the body.
		Handlers.MakeError = [](int Status, const char*, const char* Message) { UE::StandIn::FHttpReply Reply; Reply.Status = Status; Reply.Body = Message; return Reply; };
		auto Server = std::make_unique<UE::StandIn::FLoopbackHttpServer>(Limits, MoveTemp(Handlers));
		// Port 0 leaves the choice to the system; callers learn the result from GetPort.
		EXPECT_TRUE(Server->Bind(0));
		Server->Start();
		return Server;
	}
}

TEST(LoopbackHttpServerTest, PipelinedRequestsAreAnsweredInOrderOnOneConnection)
{
	const auto Server = StartEchoServer(UE::StandIn::FHttpServerLimits());
	// Both requests go out in one piece, so the second is already there while the first is being
	// answered. The extra line break between them must be skipped and not read as an empty
	// request.
	const std::string Reply = SendRaw(Server->GetPort(), "GET /first HTTP/1.1\r\nHost: x\r\n\r\n\r\nGET /second HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 10.0);
	const size_t First = Reply.find("/first");
	EXPECT_NE(First, std::string::npos) << Reply;
	// Searching from the first answer onwards checks the order as well as the presence.
	EXPECT_NE(Reply.find("/second", First), std::string::npos) << Reply;
	// The first and the last find are the same position only if the header does not appear twice.
	EXPECT_EQ(Reply.find("Connection: close"), Reply.rfind("Connection: close")) << "only the last answer closes";
}

TEST(LoopbackHttpServerTest, AtTheConnectionLimitTheClientWaitingLongestForItsRequestMakesRoom)
{
	UE::StandIn::FHttpServerLimits Limits;
	// A small limit, filled exactly by the eight idle connections below; the request after them is
	// the ninth.
	Limits.MaxConnections = 8;
	const auto Server = StartEchoServer(Limits);
	std::vector<std::unique_ptr<UE::StandIn::Test::FRawConnection>> Idle;
	for (int Index = 0; Index < 8; ++Index)
	{
		Idle.push_back(std::make_unique<UE::StandIn::Test::FRawConnection>(Server->GetPort()));
		// The blank line that ends a head is missing, so the server goes on waiting for the rest
		// and the connection keeps its place.
		Idle.back()->Send("GET /slow HTTP/1.1\r\n"); // a head that never ends
		// The pause spaces out the arrivals, so that it is clear which client has waited longest.
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	const std::string Reply = SendRaw(Server->GetPort(), "GET /served HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 30.0);
	EXPECT_NE(Reply.find("/served"), std::string::npos) << Reply;
	// Empty text means the connection was closed without any answer being sent on it.
	EXPECT_EQ(Idle.front()->ReadUntilClosed(), "") << "the oldest waiting client was dropped";
	EXPECT_FALSE(Idle.back()->HasAnswered()) << "the newest one still waits";
}
