// Decoder case rows: a short event stream and the golden trace it must decode to; and the fixture goldens.
#pragma once

#include "ProviderTestSupport.h"

#include <cstdlib>
#include <utility>

namespace ProviderTest
{
	/** An event stream written as (event name, data) pairs, each event ended by a blank line. */
	inline std::string Sse(std::initializer_list<std::pair<const char*, const char*>> Events)
	{
		std::string Text;
		for (const auto& [Name, Data] : Events)
		{
			Text += std::string("event: ") + Name + "\ndata: " + Data + "\n\n";
		}
		return Text;
	}

	struct FDecoderRow
	{
		const char* Name;
		std::string Stream;
		/** {"callbacks": [...], "response": {...}, "stream_error": null or {"code","message"}} */
		std::string Golden;
	};

	inline void ExpectRows(const ILLMProvider& Provider, const std::vector<FDecoderRow>& Rows)
	{
		for (const FDecoderRow& Row : Rows)
		{
			SCOPED_TRACE(Row.Name);
			EXPECT_EQ(DecodeWith(Provider, Row.Stream).ToGoldenJson(), Canonical(Row.Golden));
		}
	}

	/** Usage object text in the normalised order. */
	inline std::string Usage(int Input, int Output, int CacheRead = 0, int CacheCreation = 0)
	{
		return "{\"input_tokens\":" + std::to_string(Input) + ",\"output_tokens\":" + std::to_string(Output)
			+ ",\"cache_read_input_tokens\":" + std::to_string(CacheRead) + ",\"cache_creation_input_tokens\":" + std::to_string(CacheCreation) + "}";
	}

	/**
	 * Decodes a fixture stream (as written and with CRLF line ends) and compares the trace with its golden
	 * file; ORVANE_WRITE_GOLDEN=1 writes the golden instead, for review.
	 */
	inline void ExpectFixtureGolden(const ILLMProvider& Provider, const std::string& Fixture, const std::string& GoldenName)
	{
		SCOPED_TRACE(Fixture);
		const std::string Stream = ReadFixture(Fixture);
		const std::string Actual = DecodeWith(Provider, Stream).ToGoldenJson();
		EXPECT_EQ(DecodeWith(Provider, WithCrLf(Stream)).ToGoldenJson(), Actual) << "CRLF line ends decode differently";

		const std::string GoldenPath = FixturePath("golden/" + GoldenName + ".json");
		if (const char* Write = std::getenv("ORVANE_WRITE_GOLDEN"); Write && std::string(Write) == "1")
		{
			FString Pretty;
			FJsonSerializer::Serialize(ParseObject(Actual).ToSharedRef(), TJsonWriterFactory<TCHAR>::Create(&Pretty));
			std::ofstream(GoldenPath, std::ios::binary) << Utf8(Pretty) << "\n";
			return;
		}
		EXPECT_EQ(Actual, Canonical(ReadFile(GoldenPath)));
	}
}
