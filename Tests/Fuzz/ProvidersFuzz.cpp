// Arbitrary bytes -> the event-stream framing -> each stream decoder; the same bytes, when they parse as a
// JSON object, also go through every adapter's error-body reader and the conversation handling.
// Every decoder must return for any input and always build a well-formed normalised response; the cut of
// the JSON extractor is always a prefix of its input.
// Seeds: the event streams and error bodies of Tests/Providers/fixtures, one per file; providers.dict holds
// the event names, block and delta types and field names the decoders look for.
#include "Providers/OpenAIResponsesSSEParser.h"
#include "Agent/OrvaneAIAgent.h"
#include "Providers/OrvaneAIAnthropicProvider.h"
#include "Providers/OrvaneAIMinimaxProvider.h"
#include "Providers/OrvaneAIOpenAIProvider.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Serialization/JsonSerializer.h"

namespace
{
	void Require(bool bCondition)
	{
		if (!bCondition)
		{
			abort();
		}
	}

	void CheckResponse(const TSharedPtr<FJsonObject>& Response)
	{
		Require(Response.IsValid());
		const TArray<TSharedPtr<FJsonValue>>* Content = nullptr;
		Require(Response->TryGetArrayField(TEXT("content"), Content));
		for (const TSharedPtr<FJsonValue>& Block : *Content)
		{
			Require(Block.IsValid() && Block->Type == EJson::Object);
		}
		FString StopReason;
		Require(Response->TryGetStringField(TEXT("stop_reason"), StopReason));
		const TSharedPtr<FJsonObject>* Usage = nullptr;
		Require(Response->TryGetObjectField(TEXT("usage"), Usage));
		for (const TCHAR* Count : { TEXT("input_tokens"), TEXT("output_tokens"), TEXT("cache_read_input_tokens"), TEXT("cache_creation_input_tokens") })
		{
			int32 Value = 0;
			Require((*Usage)->TryGetNumberField(Count, Value));
		}
	}

	void DecodeWith(const ILLMProvider& Provider, const TArray<uint8>& Bytes)
	{
		const TSharedPtr<ILLMStreamState> Decoder = Provider.CreateStreamState();
		int32 Calls = 0;
		Decoder->OnThinkingDelta = [&Calls](const FString&) { ++Calls; };
		Decoder->OnThinkingDone = [&Calls](const FString&) { ++Calls; };
		FAnthropicSSEParser().Parse(Bytes, *Decoder, [&Calls](const FString&) { ++Calls; });
		FString Message;
		FString Code;
		Decoder->HasStreamError(Message, Code);
		CheckResponse(Decoder->BuildResponseJson());
	}

	void ReadAsJson(const FString& Text)
	{
		TSharedPtr<FJsonObject> Object;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(FAnthropicSSEParser::ExtractJsonObject(Text)), Object) || !Object.IsValid())
		{
			return;
		}
		const FAnthropicProvider Anthropic;
		const FMinimaxProvider Minimax;
		const FOpenAIProvider OpenAI;
		for (const ILLMProvider* Provider : { (const ILLMProvider*)&Anthropic, (const ILLMProvider*)&Minimax, (const ILLMProvider*)&OpenAI })
		{
			FAnthropicCallOutcome Outcome;
			Provider->ParseErrorBody(Object, Outcome);
			Require(Outcome.OverflowInputTokens >= 0 && Outcome.OverflowContextLimit >= 0);
		}

		// As a message and as a tool of a conversation: both request bodies must build.
		const TArray<TSharedPtr<FJsonValue>> Messages{ MakeShared<FJsonValueObject>(Object) };
		FOrvaneAIAgentConfig Config;
		FLLMRequestShape Shape;
		Require(OpenAI.BuildRequestBody(Config, Messages, Messages, Text, Shape).IsValid());
		Require(Anthropic.BuildRequestBody(Config, Messages, Messages, Text, Shape).IsValid());
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	static const bool bQuiet = []
	{
		// Decoders log skipped events; the fuzzer needs speed, not the lines.
		LogOrvaneAIAgent.SetVerbosity(ELogVerbosity::NoLogging);
		LogOrvaneAIOpenAIProvider.SetVerbosity(ELogVerbosity::NoLogging);
		LogOrvaneAIOpenAIStream.SetVerbosity(ELogVerbosity::NoLogging);
		return true;
	}();
	(void)bQuiet;

	TArray<uint8> Bytes;
	Bytes.Append(Data, (int32)Size);
	DecodeWith(FAnthropicProvider(), Bytes);
	DecodeWith(FOpenAIProvider(), Bytes);

	const FUTF8ToTCHAR Converted((const ANSICHAR*)Data, (int32)Size);
	const FString Text(Converted.Length(), Converted.Get());
	const FString Cut = FAnthropicSSEParser::ExtractJsonObject(Text);
	Require(Cut.Len() <= Text.Len() && Text.Left(Cut.Len()).Equals(Cut, ESearchCase::CaseSensitive));
	ReadAsJson(Text);
	return 0;
}
