// A fake model API on 127.0.0.1 that answers from a script in the exact event-stream wire format, and a
// fixture that runs whole agent tasks against it through the real /usr/bin/curl in a temporary project.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/Paths.h"
#include "Agent/OrvaneAIAgent.h"
#include "Module/OrvaneAIModule.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/Environment.h"
#include "StandIn/LogCapture.h"
#include "StandIn/Project.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace AgentTest
{
	// Copies the bytes at once, because TCHAR_TO_UTF8 converts into a temporary buffer that is
	// gone when the full expression ends.
	inline std::string Utf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }
	inline FString Str(const std::string& Text) { return FString(UTF8_TO_TCHAR(Text.c_str())); }

	// Returns a null pointer when the text is not a JSON object. The result of Deserialize is
	// dropped, so a caller with doubtful input has to check IsValid() itself, as RequestMessages()
	// does.
	inline TSharedPtr<FJsonObject> ParseObject(const FString& Text)
	{
		TSharedPtr<FJsonObject> Object;
		FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object);
		return Object;
	}

	// The blank line at the end closes the event. Data has to stay on one line, since a raw line
	// break in it would start a new field of the stream.
	inline std::string Event(const std::string& Name, const std::string& Data) { return "event: " + Name + "\ndata: " + Data + "\n\n"; }

	// InputTokens is the prompt size the model reports, so a test can feign a nearly full context
	// with a short conversation.
	inline std::string MessageStart(int InputTokens)
	{
		return Event("message_start", "{\"type\":\"message_start\",\"message\":{\"id\":\"msg_1\",\"type\":\"message\",\"role\":\"assistant\",\"content\":[],\"model\":\"claude-sonnet-4-6\",\"stop_reason\":null,\"usage\":{\"input_tokens\":"
			+ std::to_string(InputTokens) + ",\"output_tokens\":1}}}");
	}

	// StopReason is what the agent's turn decision gets to see: TextAnswer() passes "end_turn",
	// ToolAnswer() passes "tool_use".
	inline std::string MessageEnd(const std::string& StopReason)
	{
		return Event("message_delta", "{\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"" + StopReason + "\"},\"usage\":{\"output_tokens\":7}}")
			+ Event("message_stop", "{\"type\":\"message_stop\"}");
	}

	// Text is pasted into the JSON without escaping, so a quote or line break in it must arrive
	// already escaped. Blocks joined into one message need different Index values.
	inline std::string TextBlock(int Index, const std::string& Text)
	{
		const std::string I = std::to_string(Index);
		return Event("content_block_start", "{\"type\":\"content_block_start\",\"index\":" + I + ",\"content_block\":{\"type\":\"text\",\"text\":\"\"}}")
			+ Event("content_block_delta", "{\"type\":\"content_block_delta\",\"index\":" + I + ",\"delta\":{\"type\":\"text_delta\",\"text\":\"" + Text + "\"}}")
			+ Event("content_block_stop", "{\"type\":\"content_block_stop\",\"index\":" + I + "}");
	}

	/** A tool_use block whose input arrives as one escaped partial_json piece. */
	inline std::string ToolBlock(int Index, const std::string& Id, const std::string& Name, const std::string& InputJson)
	{
		std::string Escaped;
		// The input is JSON inside a JSON string, so it needs one more layer of escaping: {"a":1}
		// goes out as {\"a\":1}. Control characters are not converted, so InputJson must not
		// contain raw line breaks or tabs.
		for (char C : InputJson) { if (C == '"' || C == '\\') { Escaped += '\\'; } Escaped += C; }
		const std::string I = std::to_string(Index);
		return Event("content_block_start", "{\"type\":\"content_block_start\",\"index\":" + I + ",\"content_block\":{\"type\":\"tool_use\",\"id\":\"" + Id + "\",\"name\":\"" + Name + "\",\"input\":{}}}")
			+ Event("content_block_delta", "{\"type\":\"content_block_delta\",\"index\":" + I + ",\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":\"" + Escaped + "\"}}")
			+ Event("content_block_stop", "{\"type\":\"content_block_stop\",\"index\":" + I + "}");
	}

	// The signature follows the thinking text as a delta of its own, before the block stops. Text
	// is pasted in unescaped, as in TextBlock().
	inline std::string ThinkingBlock(int Index, const std::string& Text)
	{
		const std::string I = std::to_string(Index);
		return Event("content_block_start", "{\"type\":\"content_block_start\",\"index\":" + I + ",\"content_block\":{\"type\":\"thinking\",\"thinking\":\"\"}}")
			+ Event("content_block_delta", "{\"type\":\"content_block_delta\",\"index\":" + I + ",\"delta\":{\"type\":\"thinking_delta\",\"thinking\":\"" + Text + "\"}}")
			+ Event("content_block_delta", "{\"type\":\"content_block_delta\",\"index\":" + I + ",\"delta\":{\"type\":\"signature_delta\",\"signature\":\"sig\"}}")
			+ Event("content_block_stop", "{\"type\":\"content_block_stop\",\"index\":" + I + "}");
	}

	inline std::string TextAnswer(const std::string& Text, int InputTokens = 100) { return MessageStart(InputTokens) + TextBlock(0, Text) + MessageEnd("end_turn"); }

	/** The same answers in the Responses stream of the OpenAI route (and the Codex proxy). */
	inline std::string OpenAIEvent(const std::string& Type, const std::string& Data) { return "event: " + Type + "\ndata: " + Data + "\n\n"; }
	// Ends a Responses stream. It is the one event of these helpers that carries token usage, so
	// an answer built without it reports none.
	inline std::string OpenAICompleted(int InputTokens)
	{
		return OpenAIEvent("response.completed", R"({"type":"response.completed","response":{"id":"resp_1","status":"completed","usage":{"input_tokens":)" + std::to_string(InputTokens) + R"(,"output_tokens":10}}})");
	}
	// Stops after the delta, without the done and completed events, so it can also serve as the
	// first part of an answer that breaks off.
	inline std::string OpenAITextPart(const std::string& Text)
	{
		return OpenAIEvent("response.output_item.added", R"({"type":"response.output_item.added","output_index":0,"item":{"id":"msg_1","type":"message","role":"assistant","content":[]}})")
			+ OpenAIEvent("response.output_text.delta", R"({"type":"response.output_text.delta","item_id":"msg_1","output_index":0,"content_index":0,"delta":")" + Text + R"("})");
	}
	// The text goes out twice, once as a delta and once whole in the done event. A client that
	// appended both would show it double.
	inline std::string OpenAITextAnswer(const std::string& Text, int InputTokens = 100)
	{
		return OpenAITextPart(Text) + OpenAIEvent("response.output_text.done", R"({"type":"response.output_text.done","item_id":"msg_1","output_index":0,"content_index":0,"text":")" + Text + R"("})")
			+ OpenAICompleted(InputTokens);
	}
	// The call arrives in a single finished item, with no argument deltas before it. The item id
	// and the call id differ on purpose of the format: CallId "c1" gives the item id "fc_c1", and
	// a result has to refer to "c1".
	inline std::string OpenAIToolAnswer(const std::string& CallId, const std::string& Name, const std::string& InputJson, int InputTokens = 100)
	{
		std::string Escaped;
		for (char C : InputJson) { if (C == '"' || C == '\\') { Escaped += '\\'; } Escaped += C; }
		return OpenAIEvent("response.output_item.done", R"({"type":"response.output_item.done","output_index":0,"item":{"type":"function_call","id":"fc_)" + CallId + R"(","call_id":")" + CallId
			+ R"(","name":")" + Name + R"(","arguments":")" + Escaped + R"("}})") + OpenAICompleted(InputTokens);
	}
	inline std::string ToolAnswer(const std::string& Id, const std::string& Name, const std::string& InputJson, int InputTokens = 100)
	{
		return MessageStart(InputTokens) + ToolBlock(0, Id, Name, InputJson) + MessageEnd("tool_use");
	}

	// The factories below fill the first three members by position, so their order (status, body,
	// content type) has to stay as it is.
	struct FScriptedReply
	{
		int Status = 200;
		std::string Body;
		std::string ContentType = "text/event-stream";
		/** The reply waits until Release() before it is sent. */
		bool bHold = false;
		/** How the connection ends after Body: whole, dropped (curl exit 18), or held open until curl gives up. */
		enum class EEnd : uint8 { Whole, Dropped, Stalled } End = EEnd::Whole;
	};

	inline FScriptedReply Sse(const std::string& Body) { return FScriptedReply{ 200, Body }; }
	/** HTTP 200 and the first part of an answer, then the connection drops before the promised length arrived. */
	inline FScriptedReply DroppedAfter(const std::string& Part) { FScriptedReply Reply{ 200, Part }; Reply.End = FScriptedReply::EEnd::Dropped; return Reply; }
	/** HTTP 200 and the first part of an answer, then nothing more until the client's time limit ends the call. */
	inline FScriptedReply StalledAfter(const std::string& Part) { FScriptedReply Reply{ 200, Part }; Reply.End = FScriptedReply::EEnd::Stalled; return Reply; }
	// An error is a plain JSON document, not an event stream, hence the other content type. Type
	// and Message are inserted unescaped.
	inline FScriptedReply ErrorReply(int Status, const std::string& Type, const std::string& Message)
	{
		return FScriptedReply{ Status, "{\"type\":\"error\",\"error\":{\"type\":\"" + Type + "\",\"message\":\"" + Message + "\"}}", "application/json" };
	}

	/** The Messages endpoint of the fake API: one scripted reply per request, in order; records every request. */
	class FFakeModelServer
	{
	public:
		FFakeModelServer()
		{
			// Both routes share one handler and so one script: replies are used up in order of
			// arrival, whichever route a request takes.
			Server.Post("/v1/messages", [this](const httplib::Request& Request, httplib::Response& Response) { Serve(Request, Response); });
			Server.Post("/v1/responses", [this](const httplib::Request& Request, httplib::Response& Response) { Serve(Request, Response); });
			// The system picks a free port, so test processes running side by side do not collide.
			// Binding before the thread starts means Port is final by the time the constructor
			// returns.
			Port = Server.bind_to_any_port("127.0.0.1");
			Thread = std::thread([this] { Server.listen_after_bind(); });
			// Waits until the server loop runs, so that stop() in the destructor cannot come
			// before the listening has begun.
			while (!Server.is_running()) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
		}
		~FFakeModelServer()
		{
			{
				// Handlers blocked in a held or stalled reply must be woken first, or the join
				// below would wait for them. The lock is given up before stop(), because a woken
				// handler needs the mutex to leave its wait.
				std::lock_guard<std::mutex> Lock(Mutex);
				bStopping = true;
				Changed.notify_all();
			}
			Server.stop();
			Thread.join();
		}

		// May be called while the server is already answering, so a test can extend the script
		// between requests.
		void Push(FScriptedReply Reply) { std::lock_guard<std::mutex> Lock(Mutex); Replies.push_back(std::move(Reply)); }
		// Returns a copy, because server threads may append to the list as soon as the lock is
		// gone.
		std::vector<std::string> Requests() const { std::lock_guard<std::mutex> Lock(Mutex); return Received; }
		// Gives the x-api-key value of each request, not its whole headers. A request without that
		// header adds an empty string, so the indexes match those of Requests().
		std::vector<std::string> Headers() const { std::lock_guard<std::mutex> Lock(Mutex); return ReceivedKeys; }
		/** Every header of every request, in order. */
		std::vector<httplib::Headers> AllHeaders() const { std::lock_guard<std::mutex> Lock(Mutex); return ReceivedHeaders; }
		FString BaseUrl() const { return FString::Printf(TEXT("http://127.0.0.1:%d"), Port); }
		/** Blocks until the next held reply has its request (each call waits for one more). */
		void WaitForHeldRequest()
		{
			// There is no time limit: without a further held request this blocks for good. If two
			// held requests came in before the first call, the first two calls return at once
			// (HeldSeen goes 0, 1, 2) and a third one waits.
			std::unique_lock<std::mutex> Lock(Mutex);
			Changed.wait(Lock, [this] { return HeldArrived > HeldSeen; });
			++HeldSeen;
		}
		/** Lets every held reply that has its request go. */
		void Release() { std::lock_guard<std::mutex> Lock(Mutex); HeldReleased = HeldArrived; Changed.notify_all(); }

	private:
		// Runs on the server's worker threads, so shared state is touched under the mutex, while
		// the reply is sent from a local copy.
		void Serve(const httplib::Request& Request, httplib::Response& Response)
		{
			// Used when the script has run out: a request the test did not plan for gets a
			// readable error instead of hanging.
			FScriptedReply Reply{ 500, "{\"type\":\"error\",\"error\":{\"type\":\"api_error\",\"message\":\"script exhausted\"}}", "application/json" };
			{
				std::unique_lock<std::mutex> Lock(Mutex);
				// Recorded before a possible hold, so a test returning from WaitForHeldRequest()
				// can already inspect the request that is being held.
				Received.push_back(Request.body);
				ReceivedKeys.push_back(Request.get_header_value("x-api-key"));
				ReceivedHeaders.push_back(Request.headers);
				if (!Replies.empty()) { Reply = Replies.front(); Replies.pop_front(); }
				if (Reply.bHold)
				{
					// The ticket ties a release to requests that had arrived by then. With tickets
					// 0 and 1 waiting, Release() sets HeldReleased to 2 and both go; a later
					// request gets ticket 2 and waits for another Release(), since 2 > 2 is false.
					const int Ticket = HeldArrived++;
					Changed.notify_all();
					// The wait gives up the mutex while it sleeps, so other requests, Push() and
					// Release() can go on.
					Changed.wait(Lock, [this, Ticket] { return bStopping || HeldReleased > Ticket; });
				}
			}
			Response.status = Reply.Status;
			if (Reply.End == FScriptedReply::EEnd::Whole)
			{
				Response.set_content(Reply.Body, Reply.ContentType);
				return;
			}
			// A length longer than what is sent: the client sees the answer begin, then its connection end early.
			const FScriptedReply::EEnd End = Reply.End;
			// The body is captured by value because the library calls this after Serve() has
			// returned and Reply is gone. The first call, at offset 0, writes all of it; the next
			// call comes with the offset moved on and ends the reply. The body therefore needs at
			// least one byte.
			Response.set_content_provider(Reply.Body.size() + 4096, Reply.ContentType, [this, Body = Reply.Body, End](size_t Offset, size_t, httplib::DataSink& Sink)
			{
				if (Offset == 0) { Sink.write(Body.data(), Body.size()); return true; }
				if (End == FScriptedReply::EEnd::Stalled)
				{
					std::unique_lock<std::mutex> Lock(Mutex);
					// Release() does not end a stall, since the condition looks at bStopping
					// alone. The 60 seconds are an upper bound; the client's own time limit should
					// be shorter.
					Changed.wait_for(Lock, std::chrono::seconds(60), [this] { return bStopping; });
				}
				// Returning false makes the library close the connection with 4096 promised bytes
				// still unsent. A dropped reply gets here without waiting.
				return false;
			});
		}

		httplib::Server Server;
		std::thread Thread;
		// Written once in the constructor before the thread starts, so it is read without the
		// lock.
		int Port = 0;
		// Guards the script, the records, the held counters and bStopping. It is mutable so that
		// the const getters can lock it.
		mutable std::mutex Mutex;
		// Shared by waiters with different conditions (a request arrived, a release, the
		// shutdown), which is why it is signalled with notify_all: notify_one could wake the wrong
		// one.
		std::condition_variable Changed;
		std::deque<FScriptedReply> Replies;
		std::vector<std::string> Received;
		std::vector<std::string> ReceivedKeys;
		std::vector<httplib::Headers> ReceivedHeaders;
		// The three counters only grow, and neither HeldSeen nor HeldReleased passes HeldArrived.
		int HeldArrived = 0;
		int HeldSeen = 0;
		int HeldReleased = 0;
		bool bStopping = false;
	};

	struct FRecordedEvent
	{
		FString Type;
		FString Json;
	};

	/** A temporary project, the module object (not started) and an agent configuration aimed at the fake API. */
	class FAgentFixture : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// Keeps a value set on the machine that runs the tests from influencing them.
			Environment.Unset(TEXT("ORVANEAI_MAX_OUTPUT_TOKENS"));
			ProjectDir = FPaths::Combine(ProjectRoot.Path(), TEXT("AgentProject"));
			UE::StandIn::Test::WriteFileBytes(Utf8(FPaths::Combine(ProjectDir, TEXT("AgentProject.uproject"))), "{ \"FileVersion\": 3 }");
			// This setting lives outside the fixture, so TearDown() has to reset it or the next
			// test would inherit this project.
			UE::StandIn::SetProjectFile(FPaths::Combine(ProjectDir, TEXT("AgentProject.uproject")));
			Config.AnthropicApiKey = TEXT("sk-test-key");
			Config.AnthropicBaseUrl = Server.BaseUrl();
			Config.RetryBaseDelayMs = 1.0; // waits of 0.1 s, the floor
			// Without jitter the waits between retries are the same in each run.
			Config.RetryJitter = 0.0;
		}

		void TearDown() override { UE::StandIn::SetProjectFile(FString()); }

		// The agent gets the fixture's Config as it stands now, so a test changes Config before
		// calling this. Data files are read from the source tree, not from the temporary project.
		TUniquePtr<FOrvaneAIAgent> MakeAgent() const
		{
			TUniquePtr<FOrvaneAIAgent> Agent = MakeUnique<FOrvaneAIAgent>(Module, Config);
			Agent->SetPluginDirForDataFiles(FPaths::Combine(FString(TEXT(ORVANE_SOURCE_DIR)), TEXT("Plugins"), TEXT("OrvaneAI")));
			return Agent;
		}

		/** Runs one task on this (game) thread and records its events. */
		FString Run(FOrvaneAIAgent& Agent, const FString& Message, const FString& Session = FString())
		{
			FAgentEventDelegate OnEvent;
			// Events are appended and not cleared, so a second Run() in the same test adds to
			// those of the first. The lock pairs with the one in EventTypes().
			OnEvent.BindLambda([this](const FString& Type, const FString& Json) { std::lock_guard<std::mutex> Lock(EventsMutex); Events.Add({ Type, Json }); });
			return Agent.RunTask(Message, OnEvent, FString(), Session);
		}

		TArray<FString> EventTypes() const
		{
			std::lock_guard<std::mutex> Lock(EventsMutex);
			TArray<FString> Types;
			for (const FRecordedEvent& Event : Events) { Types.Add(Event.Type); }
			return Types;
		}

		// Returns the first event of that type, or null. The pointer leads into Events and a later
		// event may move the array, so use it after Run() has returned and before the next one.
		const FRecordedEvent* FindEvent(const FString& Type) const
		{
			for (const FRecordedEvent& Event : Events) { if (Event.Type.Equals(Type, ESearchCase::CaseSensitive)) { return &Event; } }
			return nullptr;
		}

		/** The "messages" array of the n-th request the fake API received. */
		TArray<TSharedPtr<FJsonValue>> RequestMessages(int Index) const
		{
			// Index counts from zero. at() throws when fewer requests came in, which fails the
			// test instead of reading past the end.
			const TSharedPtr<FJsonObject> Body = ParseObject(Str(Server.Requests().at(Index)));
			return Body.IsValid() ? Body->GetArrayField(TEXT("messages")) : TArray<TSharedPtr<FJsonValue>>();
		}

		/** The tool_result blocks of the last message of the n-th request. */
		TArray<TSharedPtr<FJsonObject>> ToolResultsOfRequest(int Index) const
		{
			TArray<TSharedPtr<FJsonObject>> Results;
			const TArray<TSharedPtr<FJsonValue>> Messages = RequestMessages(Index);
			if (Messages.Num() == 0) { return Results; }
			// Expects the content of the last message to be an array of blocks; blocks of other
			// types, such as text, are skipped.
			for (const TSharedPtr<FJsonValue>& Block : Messages.Last()->AsObject()->GetArrayField(TEXT("content")))
			{
				if (Block->AsObject()->GetStringField(TEXT("type")) == TEXT("tool_result")) { Results.Add(Block->AsObject()); }
			}
			return Results;
		}

		FString OrvaneSavedDir() const { return FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("OrvaneAI")); }

		// Declared first and so destroyed last: it outlives the server thread and the module.
		UE::StandIn::FScopedEnvironmentOverlay Environment;
		UE::StandIn::Test::FTempDir ProjectRoot;
		FString ProjectDir;
		FFakeModelServer Server;
		// Mutable because the const MakeAgent() passes it to the agent's constructor.
		mutable FOrvaneAIModule Module;
		FOrvaneAIAgentConfig Config;
		mutable std::mutex EventsMutex;
		TArray<FRecordedEvent> Events;
	};
}
