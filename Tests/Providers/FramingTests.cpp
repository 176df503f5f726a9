// Framing of a whole streamed answer into events: a case table of byte inputs and the events they give.
#include "ProviderTestSupport.h"

using namespace ProviderTest;

namespace
{
	/** Records every event it is given as "name data"; an event whose data has "text" reports that text. */
	class FRecordingDecoder : public ILLMStreamState
	{
	public:
		std::vector<std::string> Events;

		bool ProcessEvent(const FString& EventName, const TSharedPtr<FJsonObject>& Data, FString& OutTextDelta) override
		{
			Events.push_back(Utf8(EventName) + " " + Json(Data));
			return Data->TryGetStringField(TEXT("text"), OutTextDelta);
		}
		TSharedPtr<FJsonObject> BuildResponseJson() const override { return nullptr; }
	};

	struct FFramingCase
	{
		const char* Name;
		std::string Input;
		std::vector<std::string> Events;
		int32 Lines;
	};

	std::vector<FFramingCase> FramingCases()
	{
		return {
			{ "event and data without blank line or final line feed", "event: ping\ndata: {\"a\":1}", { "ping {\"a\":1}" }, 3 },
			{ "event ended by a blank line", "event: ping\ndata: {\"a\":1}\n\n", { "ping {\"a\":1}" }, 4 },
			{ "CRLF line ends frame like LF", "event: ping\r\ndata: {\"a\":1}\r\n\r\nevent: b\r\ndata: {}\r\n\r\n", { "ping {\"a\":1}", "b {}" }, 7 },
			{ "blanks and tabs behind a value are removed", "event: ping \t\ndata: {\"a\":1}  \t\n\n", { "ping {\"a\":1}" }, 4 },
			{ "field names in any case", "EVENT: Message_Start\nDaTa: {\"a\":1}\n\n", { "Message_Start {\"a\":1}" }, 4 },
			{ "no blank after the colon", "event:ping\ndata:{\"a\":1}\n\n", { "ping {\"a\":1}" }, 4 },
			{ "only one blank after the colon is removed", "data:  {\"a\":1}\n\n", { " {\"a\":1}" }, 3 },
			{ "data lines without a value carry nothing", "event: x\ndata:\ndata: \n\n", {}, 5 },
			{ "two data lines are joined by a line feed", "data: {\"a\":\ndata: 1}\n\n", { " {\"a\":1}" }, 4 },
			{ "a bare word between events dispatches nothing", "data: {\"n\":1}\n\ndata: [DONE]\n\ndata: {\"n\":2}\n\n",
				{ " {\"n\":1}", " {\"n\":2}" }, 7 },
			{ "data without an event line has an empty name", "data: {\"a\":1}\n\n", { " {\"a\":1}" }, 3 },
			{ "an event line alone dispatches nothing and its name does not carry over", "event: lost\n\ndata: {\"a\":1}\n\n", { " {\"a\":1}" }, 5 },
			{ "the second of two event lines names the event", "event: first\nevent: second\ndata: {}\n\n", { "second {}" }, 5 },
			{ "a line of blanks ends an event", "event: a\ndata: {}\n   \t\nevent: b\ndata: {}\n", { "a {}", "b {}" }, 6 },
			{ "a blank before the field name makes the line unknown", "event: a\n data: {\"x\":1}\ndata: {\"y\":2}\n\n", { "a {\"y\":2}" }, 5 },
			{ "comments, ids and retry times are ignored", ": keep-alive\nid: 7\nretry: 100\nevent: a\n:comment\ndata: {}\n\n", { "a {}" }, 8 },
			{ "blank lines between events change nothing", "\n\n\ndata: {\"a\":1}\n\n\n\ndata: {\"b\":2}\n\n\n", { " {\"a\":1}", " {\"b\":2}" }, 11 },
			{ "text behind the closing brace is cut off", "data: {\"a\":\"}\"} trailing {\"b\":2}\n\n", { " {\"a\":\"}\"}" }, 3 },
			{ "data that is not an object is dropped", "data: [1,2]\n\ndata: 42\n\ndata: {\"ok\":true}\n\n", { " {\"ok\":true}" }, 7 },
			{ "a lone carriage return inside a value stays JSON white space", "data: {\"a\":\r1}\n\n", { " {\"a\":1}" }, 3 },
			{ "carriage returns alone do not end lines", "event: a\rdata: {}\r\r", {}, 2 },
			{ "multi-byte UTF-8 is decoded", "data: {\"t\":\"Größe 日本 🎮\"}\n\n", { " {\"t\":\"Größe 日本 🎮\"}" }, 3 },
			{ "an invalid UTF-8 byte becomes one replacement character", "data: {\"t\":\"a\xFF" "b\"}\n\n", { " {\"t\":\"a?b\"}" }, 3 },
			{ "a final event after a CRLF blank line and nothing else", "data: {\"a\":1}\r\n\r\n", { " {\"a\":1}" }, 3 },
		};
	}
}

TEST(SseFraming, CaseTable)
{
	for (const FFramingCase& Case : FramingCases())
	{
		SCOPED_TRACE(Case.Name);
		UE::StandIn::FLogCapture Capture;
		FRecordingDecoder Decoder;
		FAnthropicSSEParser Parser;
		Parser.Parse(Bytes(Case.Input), Decoder, nullptr);
		EXPECT_EQ(Decoder.Events, Case.Events);
		const std::vector<std::string> Expected{ "Parsed " + std::to_string(Case.Lines) + " SSE lines" };
		EXPECT_EQ(LinesOf(Capture, TEXT("LogOrvaneAIAgent"), ELogVerbosity::Log), Expected);
	}
}

TEST(SseFraming, EmptyAnswerDispatchesNothingAndLogsNothing)
{
	UE::StandIn::FLogCapture Capture;
	FRecordingDecoder Decoder;
	FAnthropicSSEParser Parser;
	Parser.Parse(TArray<uint8>(), Decoder, [](const FString&) { ADD_FAILURE() << "no text expected"; });
	EXPECT_TRUE(Decoder.Events.empty());
	EXPECT_TRUE(Capture.GetLines().IsEmpty());
}

TEST(SseFraming, TextDeltasReachTheCallbackInStreamOrderOnlyWhenReported)
{
	FRecordingDecoder Decoder;
	std::vector<std::string> Texts;
	FAnthropicSSEParser Parser;
	Parser.Parse(Bytes("data: {\"text\":\"a\"}\n\ndata: {\"other\":1}\n\ndata: {\"text\":\"\"}\n\ndata: {\"text\":\"b\"}\n"), Decoder,
		[&Texts](const FString& Text) { Texts.push_back(Utf8(Text)); });
	EXPECT_EQ(Texts, (std::vector<std::string>{ "a", "", "b" }));
	EXPECT_EQ(Decoder.Events.size(), 4u);
}

TEST(SseFraming, FixtureStreamsFrameAlikeWithLfAndCrLf)
{
	for (const char* Fixture : { "anthropic/docs_tool_use.sse", "anthropic/sdk_python_basic_response.sse", "openai/responses_text_docs.sse",
			 "openai/codex_cli_responses_fixture.sse" })
	{
		SCOPED_TRACE(Fixture);
		const std::string Text = ReadFixture(Fixture);
		FRecordingDecoder LfDecoder;
		FRecordingDecoder CrLfDecoder;
		FAnthropicSSEParser().Parse(Bytes(Text), LfDecoder, nullptr);
		FAnthropicSSEParser().Parse(Bytes(WithCrLf(Text)), CrLfDecoder, nullptr);
		EXPECT_FALSE(LfDecoder.Events.empty());
		EXPECT_EQ(LfDecoder.Events, CrLfDecoder.Events);
	}
}

TEST(SseFraming, ExtractJsonObjectTable)
{
	struct FCase
	{
		const char* Input;
		const char* Expected;
	};
	const FCase Cases[] = {
		{ "{\"a\":\"}\"} tail", "{\"a\":\"}\"}" },                 // a brace inside a string does not count
		{ "{\"a\":\"\\\"}\"} tail", "{\"a\":\"\\\"}\"}" },         // an escaped quote does not end the string
		{ "{\"a\":{\"b\":{}}}", "{\"a\":{\"b\":{}}}" },            // nested objects stay whole
		{ "{\"a\":1}{\"b\":2}", "{\"a\":1}" },                     // two objects give the first
		{ "no braces at all", "no braces at all" },
		{ "} and text", "} and text" },                            // the depth goes below zero and never returns
		{ "}{{}x", "}{{}" },                                       // ... unless later braces bring it back to zero
		{ "", "" },
		{ "  {\"a\":1} ", "  {\"a\":1}" },                         // text before the object stays
		{ "\\{\"a\":1}", "\\{\"a\":1}" },                          // a backslash outside strings is ordinary
		{ "{\"a\":\"\\\\\"} x", "{\"a\":\"\\\\\"}" },              // an escaped backslash ends before the quote
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Utf8(FAnthropicSSEParser::ExtractJsonObject(Str(Case.Input))), Case.Expected) << "input: " << Case.Input;
	}
}
