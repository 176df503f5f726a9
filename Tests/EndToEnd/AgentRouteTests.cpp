// The agent route of the real host against a fake model server on 127.0.0.1 that speaks the Responses event
// stream: the model asks for one tool call, the host runs it, the change survives a restart.
#include "EndToEndSupport.h"

#include <httplib.h>

#include <deque>
#include <mutex>
#include <thread>

using namespace EndToEnd;

namespace
{
	std::string Event(const std::string& Type, const std::string& Data) { return "event: " + Type + "\ndata: " + Data + "\n\n"; }

	std::string Completed(int InputTokens)
	{
		return Event("response.completed", R"({"type":"response.completed","response":{"id":"resp_1","object":"response","status":"completed","usage":{"input_tokens":)"
			+ std::to_string(InputTokens) + R"(,"output_tokens":10,"total_tokens":)" + std::to_string(InputTokens + 10) + "}}}");
	}

	std::string FunctionCallReply(const std::string& Name, const std::string& Arguments)
	{
		const std::string Item = R"({"type":"function_call","id":"fc_1","call_id":"call_1","name":")" + Name + R"(","arguments":)" + Quote(Arguments) + "}";
		return Event("response.output_item.added", R"({"type":"response.output_item.added","output_index":0,"item":{"type":"function_call","id":"fc_1","call_id":"call_1","name":")" + Name + R"(","arguments":""}})")
			+ Event("response.function_call_arguments.delta", R"({"type":"response.function_call_arguments.delta","item_id":"fc_1","output_index":0,"delta":)" + Quote(Arguments) + "}")
			+ Event("response.function_call_arguments.done", R"({"type":"response.function_call_arguments.done","item_id":"fc_1","output_index":0,"arguments":)" + Quote(Arguments) + "}")
			+ Event("response.output_item.done", R"({"type":"response.output_item.done","output_index":0,"item":)" + Item + "}")
			+ Completed(100);
	}

	std::string TextReply(const std::string& Text)
	{
		const std::string Item = R"({"id":"msg_1","type":"message","status":"completed","role":"assistant","content":[{"type":"output_text","text":)" + Quote(Text) + R"(,"annotations":[]}]})";
		return Event("response.output_item.added", R"({"type":"response.output_item.added","output_index":0,"item":{"id":"msg_1","type":"message","status":"in_progress","role":"assistant","content":[]}})")
			+ Event("response.output_text.delta", R"({"type":"response.output_text.delta","item_id":"msg_1","output_index":0,"content_index":0,"delta":)" + Quote(Text) + "}")
			+ Event("response.output_text.done", R"({"type":"response.output_text.done","item_id":"msg_1","output_index":0,"content_index":0,"text":)" + Quote(Text) + "}")
			+ Event("response.output_item.done", R"({"type":"response.output_item.done","output_index":0,"item":)" + Item + "}")
			+ Completed(200);
	}

	/** Answers POST /v1/responses from a script, one reply a request, and keeps the request bodies. */
	class FFakeResponsesServer
	{
	public:
		explicit FFakeResponsesServer(std::deque<std::string> InReplies) : Replies(std::move(InReplies))
		{
			Server.Post("/v1/responses", [this](const httplib::Request& Request, httplib::Response& Response) {
				std::lock_guard<std::mutex> Lock(Mutex);
				Requests.push_back(Request.body);
				const std::string Reply = Replies.empty() ? TextReply("No more script.") : Replies.front();
				if (!Replies.empty()) { Replies.pop_front(); }
				Response.set_content(Reply, "text/event-stream");
			});
			Port = Server.bind_to_any_port("127.0.0.1");
			Thread = std::thread([this] { Server.listen_after_bind(); });
		}
		~FFakeResponsesServer()
		{
			Server.stop();
			Thread.join();
		}
		std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port); }
		size_t RequestCount() const { std::lock_guard<std::mutex> Lock(Mutex); return Requests.size(); }
		std::string Request(size_t Index) const { std::lock_guard<std::mutex> Lock(Mutex); return Index < Requests.size() ? Requests[Index] : std::string(); }

	private:
		httplib::Server Server;
		std::thread Thread;
		int Port = 0;
		mutable std::mutex Mutex;
		std::deque<std::string> Replies;
		std::vector<std::string> Requests;
	};

	class FAgentRouteTest : public FEndToEndTest
	{
	protected:
		void BeforeStart() override
		{
			Host.SetEnvironment("ORVANEAI_EVAL_MODEL", "gpt-5.4");
			Host.SetEnvironment("OPENAI_API_KEY", "sk-e2e-test");
			Host.SetEnvironment("OPENAI_BASE_URL", Model.BaseUrl());
		}

		FFakeResponsesServer Model{ {
			FunctionCallReply("manage_blueprint", R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"add_variable","name":"OpenSpeedScale","type":"float","default_value":"1.5"}]})"),
			TextReply("Added OpenSpeedScale to BP_Door."),
		} };
	};
}

TEST_F(FAgentRouteTest, AToolCallOfTheModelChangesTheProjectAndItReadsBackAfterARestart)
{
	const FAnswer Run = Host.Call("agent/run", R"({"input":"Give BP_Door a float OpenSpeedScale of 1.5"})");
	ASSERT_EQ(Run.Status, 200) << Run.Body;
	EXPECT_NE(Run.Body.find("Added OpenSpeedScale to BP_Door."), std::string::npos) << Run.Body;
	ASSERT_EQ(Model.RequestCount(), 2u) << Run.Body;
	EXPECT_NE(Model.Request(1).find("OpenSpeedScale"), std::string::npos) << "the tool result went back to the model";

	const std::string Read = R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"get_class_default","property":"OpenSpeedScale"}]})";
	const FAnswer Value = Host.Call("manage_blueprint", Read);
	EXPECT_NE(Value.Body.find("1.500000"), std::string::npos) << Value.Body;
	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "manage_blueprint", Read },
		{ "describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door"})" },
	}));
}
