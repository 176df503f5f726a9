// The real host's agent route against a model that echoes its key in the forms its answer can write it (a \u escape,
// "\/", split across two events, inside a tool call's arguments, in an error inside the stream): no answer of the
// route, no file the host writes and none of its output holds the key or any 12 characters of it.
#include "FakeResponsesServer.h"
#include "TestSupport.h"

#include <filesystem>

using namespace EndToEnd;
namespace fs = std::filesystem;

namespace
{
	const std::string Key = "sk-proj-e2eKey/Lm2xPfK9wRt4Yb8NcVd3HsJ6g";
	/** The key as a JSON string holds it: its first "K" as a \u escape. */
	const std::string EscapedKey = "sk-proj-e2e\\u004bey/Lm2xPfK9wRt4Yb8NcVd3HsJ6g";

	/** A message streamed in two deltas that cut the escaped key in two. */
	std::string SplitEcho()
	{
		const std::string First = "Your key: " + EscapedKey.substr(0, 20);
		const std::string Second = EscapedKey.substr(20) + " is set.";
		const std::string Item = R"({"id":"msg_1","type":"message","role":"assistant","content":[{"type":"output_text","text":")" + First + Second + R"("}]})";
		return Event("response.output_item.added", R"({"type":"response.output_item.added","output_index":0,"item":{"id":"msg_1","type":"message","role":"assistant","content":[]}})")
			+ Event("response.output_text.delta", R"({"type":"response.output_text.delta","delta":")" + First + R"("})")
			+ Event("response.output_text.delta", R"({"type":"response.output_text.delta","delta":")" + Second + R"("})")
			+ Event("response.output_text.done", R"({"type":"response.output_text.done","text":")" + First + Second + R"("})")
			+ Event("response.output_item.done", R"({"type":"response.output_item.done","output_index":0,"item":)" + Item + "}")
			+ Completed(100);
	}

	/** The first run of 12 characters of the key in Text; empty when there is none. */
	std::string KeyRunIn(const std::string& Text)
	{
		for (size_t Start = 0; Start + 12 <= Key.size(); ++Start)
		{
			if (Text.find(Key.substr(Start, 12)) != std::string::npos) { return Key.substr(Start, 12); }
		}
		return std::string();
	}

	class FEchoingModelTest : public FAgentEndToEndTest
	{
	protected:
		FEchoingModelTest() : FAgentEndToEndTest({
			SplitEcho(),
			// The arguments hold the key with "\/" for its slash.
			FunctionCallReply("compile_blueprint", "{\"blueprint\":\"/Game/" + std::string("sk-proj-e2eKey\\/Lm2xPfK9wRt4Yb8NcVd3HsJ6g") + "\"}"),
			TextReply("Done."),
			Event("error", R"({"type":"error","code":"invalid_api_key","message":"Incorrect API key provided: )" + EscapedKey + R"("})"),
		}) {}
		void BeforeStart() override
		{
			FAgentEndToEndTest::BeforeStart();
			Host.SetEnvironment("OPENAI_API_KEY", Key);
		}
	};
}

TEST_F(FEchoingModelTest, TheKeyReachesNoAnswerFileOrOutputOfTheHost)
{
	// The echo in the text, the call with the key in its arguments and its answer, the failed stream and its retry.
	for (const char* Input : { R"({"input":"Which key do you use?"})", R"({"input":"Compile it"})", R"({"input":"Once more"})" })
	{
		const FAnswer Run = Host.Call("agent/run", Input);
		EXPECT_EQ(Run.Status, 200) << Run.Body;
		EXPECT_EQ(KeyRunIn(Run.Body), "") << Input << ": " << Run.Body;
		if (Model.RequestCount() == 1) { EXPECT_NE(Run.Body.find("Your key: [REDACTED]"), std::string::npos) << Run.Body; }
	}
	ASSERT_EQ(Model.RequestCount(), 5u);
	EXPECT_NE(Model.Request(2).find("[REDACTED]"), std::string::npos) << "the tool ran on the redacted arguments: " << Model.Request(2);

	ASSERT_TRUE(Host.Restart());
	size_t Files = 0;
	for (const std::string& Root : { Host.HomeDir(), Host.ProjectDir() + "/Saved" })
	{
		for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Root))
		{
			if (!Entry.is_regular_file()) { continue; }
			++Files;
			EXPECT_EQ(KeyRunIn(UE::StandIn::Test::ReadFileBytes(Entry.path().string())), "") << Entry.path();
		}
	}
	EXPECT_GT(Files, 3u) << "the session, the editor log and the telemetry log at least";
	EXPECT_EQ(KeyRunIn(Host.Output()), "");
}
