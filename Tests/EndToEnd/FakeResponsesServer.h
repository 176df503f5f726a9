// A fake model API for the end-to-end tests: POST /v1/responses on 127.0.0.1 answered from a script with the
// Responses event stream, one reply a request, keeping the request bodies.
#pragma once

#include "EndToEndSupport.h"

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace EndToEnd
{
	inline std::string Event(const std::string& Type, const std::string& Data) { return "event: " + Type + "\ndata: " + Data + "\n\n"; }

	inline std::string Completed(int InputTokens)
	{
		return Event("response.completed", R"({"type":"response.completed","response":{"id":"resp_1","object":"response","status":"completed","usage":{"input_tokens":)"
			+ std::to_string(InputTokens) + R"(,"output_tokens":10,"total_tokens":)" + std::to_string(InputTokens + 10) + "}}}");
	}

	/** The events of one function call item at OutputIndex of a reply, without the reply's end. */
	inline std::string FunctionCallItem(const std::string& Name, const std::string& Arguments, const std::string& CallId, int OutputIndex = 0)
	{
		const std::string Index = std::to_string(OutputIndex);
		const std::string Item = R"({"type":"function_call","id":"fc_)" + CallId + R"(","call_id":")" + CallId + R"(","name":")" + Name + R"(","arguments":)" + Quote(Arguments) + "}";
		return Event("response.output_item.added", R"({"type":"response.output_item.added","output_index":)" + Index + R"(,"item":{"type":"function_call","id":"fc_)" + CallId + R"(","call_id":")" + CallId + R"(","name":")" + Name + R"(","arguments":""}})")
			+ Event("response.function_call_arguments.delta", R"({"type":"response.function_call_arguments.delta","item_id":"fc_)" + CallId + R"(","output_index":)" + Index + R"(,"delta":)" + Quote(Arguments) + "}")
			+ Event("response.function_call_arguments.done", R"({"type":"response.function_call_arguments.done","item_id":"fc_)" + CallId + R"(","output_index":)" + Index + R"(,"arguments":)" + Quote(Arguments) + "}")
			+ Event("response.output_item.done", R"({"type":"response.output_item.done","output_index":)" + Index + R"(,"item":)" + Item + "}");
	}

	/** One function call of the model; CallId tells the calls of one conversation apart. */
	inline std::string FunctionCallReply(const std::string& Name, const std::string& Arguments, const std::string& CallId = "call_1")
	{
		return FunctionCallItem(Name, Arguments, CallId) + Completed(100);
	}

	inline std::string TextReply(const std::string& Text)
	{
		const std::string Item = R"({"id":"msg_1","type":"message","status":"completed","role":"assistant","content":[{"type":"output_text","text":)" + Quote(Text) + R"(,"annotations":[]}]})";
		return Event("response.output_item.added", R"({"type":"response.output_item.added","output_index":0,"item":{"id":"msg_1","type":"message","status":"in_progress","role":"assistant","content":[]}})")
			+ Event("response.output_text.delta", R"({"type":"response.output_text.delta","item_id":"msg_1","output_index":0,"content_index":0,"delta":)" + Quote(Text) + "}")
			+ Event("response.output_text.done", R"({"type":"response.output_text.done","item_id":"msg_1","output_index":0,"content_index":0,"text":)" + Quote(Text) + "}")
			+ Event("response.output_item.done", R"({"type":"response.output_item.done","output_index":0,"item":)" + Item + "}")
			+ Completed(200);
	}

	inline const std::string HeldMarker = "\x01held\x01";
	/** A reply the server holds back, as a slow model call, until Release(). */
	inline std::string Held(const std::string& Reply) { return HeldMarker + Reply; }

	/** Answers POST /v1/responses from a script, one reply a request, and keeps the request bodies. */
	class FFakeResponsesServer
	{
	public:
		explicit FFakeResponsesServer(std::deque<std::string> InReplies) : Replies(std::move(InReplies))
		{
			Server.Post("/v1/responses", [this](const httplib::Request& Request, httplib::Response& Response) {
				std::unique_lock<std::mutex> Lock(Mutex);
				Requests.push_back(Request.body);
				Headers.push_back(Request.headers);
				std::string Reply = Replies.empty() ? TextReply("No more script.") : Replies.front();
				if (!Replies.empty()) { Replies.pop_front(); }
				if (Reply.rfind(HeldMarker, 0) == 0)
				{
					Reply.erase(0, HeldMarker.size());
					const int Ticket = HeldArrived++;
					Changed.notify_all();
					Changed.wait(Lock, [this, Ticket] { return bStopping || HeldReleased > Ticket; });
				}
				Response.set_content(Reply, "text/event-stream");
			});
			Port = Server.bind_to_any_port("127.0.0.1");
			Thread = std::thread([this] { Server.listen_after_bind(); });
		}
		~FFakeResponsesServer()
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				bStopping = true;
				Changed.notify_all();
			}
			Server.stop();
			Thread.join();
		}
		std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port); }
		size_t RequestCount() const { std::lock_guard<std::mutex> Lock(Mutex); return Requests.size(); }
		std::string Request(size_t Index) const { std::lock_guard<std::mutex> Lock(Mutex); return Index < Requests.size() ? Requests[Index] : std::string(); }
		/** Whether the request at Index carried a header of that name. */
		bool RequestHasHeader(size_t Index, const std::string& Name) const { std::lock_guard<std::mutex> Lock(Mutex); return Index < Headers.size() && Headers[Index].count(Name) > 0; }
		/** Blocks until the next held reply has its request (each call waits for one more). */
		void WaitForHeldRequest() { std::unique_lock<std::mutex> Lock(Mutex); Changed.wait(Lock, [this] { return HeldArrived > HeldSeen; }); ++HeldSeen; }
		/** Lets every held reply that has its request go. */
		void Release() { std::lock_guard<std::mutex> Lock(Mutex); HeldReleased = HeldArrived; Changed.notify_all(); }
		/** Replies for the requests still to come, after those already scripted. */
		void Append(std::deque<std::string> More) { std::lock_guard<std::mutex> Lock(Mutex); for (std::string& Reply : More) { Replies.push_back(std::move(Reply)); } }

	private:
		httplib::Server Server;
		std::thread Thread;
		int Port = 0;
		mutable std::mutex Mutex;
		std::condition_variable Changed;
		std::deque<std::string> Replies;
		std::vector<std::string> Requests;
		std::vector<httplib::Headers> Headers;
		int HeldArrived = 0;
		int HeldSeen = 0;
		int HeldReleased = 0;
		bool bStopping = false;
	};

	/** A host whose agent route talks to a scripted fake model (signed in, an OpenAI model, its key and address). */
	class FAgentEndToEndTest : public FEndToEndTest
	{
	protected:
		explicit FAgentEndToEndTest(std::deque<std::string> Script) : Model(std::move(Script)) {}
		/** A call of the chat panel's bridge (browser mode) that the page got back without an error. */
		::testing::AssertionResult Panel(const std::string& Function, const std::string& Args = "[]") const
		{
			const FAnswer Answer = Host.CallPanel(Function, Args);
			if (Answer.Status == 200 && Answer.Json->IsObject() && (*Answer.Json)["ok"].IsTrue()) { return ::testing::AssertionSuccess(); }
			return ::testing::AssertionFailure() << Function << " " << Answer.Status << " " << Answer.Body;
		}

		void BeforeStart() override
		{
			Host.SignIn();
			Host.SetEnvironment("ORVANEAI_EVAL_MODEL", "gpt-5.4");
			Host.SetEnvironment("OPENAI_API_KEY", "sk-e2e-test");
			Host.SetEnvironment("OPENAI_BASE_URL", Model.BaseUrl());
		}

		FFakeResponsesServer Model;
	};
}
