// Decoding a streamed model answer must take time linear in its size: framing and decoding of 1, 5 and
// 10 MB Anthropic and OpenAI streams (expect O(N) and a flat bytes/second), as a model call decodes them (every
// event, the response and the joined text deltas through the key redaction, a key of each provider set) beside
// the decoder alone and a plain line-splitting pass over the same bytes as the floor any framing has to pay.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <string>

#include "CoreMinimal.h"
#include "Providers/OpenAIResponsesSSEParser.h"
#include "Agent/OrvaneAIAgent.h"
#include "Agent/OrvaneAIKeyRedaction.h"
#include "Providers/OrvaneAIAnthropicProvider.h"
#include "Providers/OrvaneAIOpenAIProvider.h"

namespace
{
	constexpr int64 OneMegabyte = 1024 * 1024;

	// Blocks of several megabytes (the decoded answer, the growing answer text) would otherwise be mapped
	// afresh from the kernel in every iteration, and on virtual machines those page faults cost more than the
	// decoding and vary with the host's load. Kept in the heap, each iteration measures the decoder itself.
	const bool bLargeBlocksStayInTheHeap = []
	{
		mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
		mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
		mallopt(M_TOP_PAD, 256 * 1024 * 1024);
		return true;
	}();

	// A delta of ordinary answer text with a few multi-byte characters, as long answers carry them.
	const char* const DeltaText = "The graph now wires BeginPlay to the Größe check and then to Print String — done. ";

	std::string MakeAnthropicStream(int64 Bytes)
	{
		std::string Stream = "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"usage\":{\"input_tokens\":1200,\"output_tokens\":1}}}\n\n"
			"event: content_block_start\ndata: {\"type\":\"content_block_start\",\"index\":0,\"content_block\":{\"type\":\"text\",\"text\":\"\"}}\n\n";
		const std::string Event = std::string("event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"") + DeltaText + "\"}}\n\n";
		Stream.reserve((size_t)Bytes + Event.size() + 512);
		while ((int64)Stream.size() < Bytes)
		{
			Stream += Event;
		}
		Stream += "event: content_block_stop\ndata: {\"type\":\"content_block_stop\",\"index\":0}\n\n"
			"event: message_delta\ndata: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"},\"usage\":{\"output_tokens\":99999}}\n\n"
			"event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
		return Stream;
	}

	std::string MakeOpenAIStream(int64 Bytes)
	{
		std::string Stream;
		const std::string Event = std::string("event: response.output_text.delta\ndata: {\"type\":\"response.output_text.delta\",\"item_id\":\"msg_1\",\"output_index\":0,\"content_index\":0,\"delta\":\"") + DeltaText + "\"}\n\n";
		Stream.reserve((size_t)Bytes + Event.size() + 512);
		while ((int64)Stream.size() < Bytes)
		{
			Stream += Event;
		}
		Stream += "event: response.completed\ndata: {\"type\":\"response.completed\",\"response\":{\"usage\":{\"input_tokens\":1200,\"output_tokens\":99999}}}\n\n";
		return Stream;
	}

	TArray<uint8> ToBytes(const std::string& Text)
	{
		TArray<uint8> Bytes;
		Bytes.Append((const uint8*)Text.data(), (int32)Text.size());
		return Bytes;
	}

	void RunDecode(benchmark::State& State, const ILLMProvider& Provider, const std::string& Stream)
	{
		const TArray<uint8> Bytes = ToBytes(Stream);
		int64 TextLength = 0;
		for (auto _ : State)
		{
			const TSharedPtr<ILLMStreamState> Decoder = Provider.CreateStreamState();
			TextLength = 0;
			FAnthropicSSEParser().Parse(Bytes, *Decoder, [&TextLength](const FString& Delta) { TextLength += Delta.Len(); });
			benchmark::DoNotOptimize(Decoder->BuildResponseJson());
		}
		State.counters["text_chars"] = (double)TextLength;
		State.SetBytesProcessed(State.iterations() * (int64)Bytes.Num());
		State.SetComplexityN((int64)Bytes.Num());
	}

	/** A key of each provider, as long as real ones are (the proxy's is its placeholder). */
	FOrvaneAIAgentConfig ConfigWithKeys()
	{
		auto MakeKey = [](const TCHAR* Prefix, int32 Length)
		{
			FString Key = Prefix;
			for (uint32 Seed = 2166136261u; Key.Len() < Length; Seed = Seed * 16777619u + 7u) { Key.AppendChar(TEXT("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")[(Seed >> 8) % 64]); }
			return Key;
		};
		FOrvaneAIAgentConfig Config;
		Config.AnthropicApiKey = MakeKey(TEXT("sk-ant-api03-"), 108);
		Config.OpenAIApiKey = MakeKey(TEXT("sk-proj-"), 164);
		Config.MinimaxApiKey = MakeKey(TEXT("eyJhbGciOiJSUzI1NiIsInR5cCI6IkpXVCJ9."), 260);
		return Config;
	}

	/** As the model call decodes: through the redacting decoder, then the text deltas redacted as their joined text. */
	void RunRedactedDecode(benchmark::State& State, const ILLMProvider& Provider, const std::string& Stream)
	{
		const TArray<uint8> Bytes = ToBytes(Stream);
		const FOrvaneAIKeyRedactor Redactor(ConfigWithKeys());
		int64 TextLength = 0;
		for (auto _ : State)
		{
			FKeyRedactingStreamState Decoder(Provider.CreateStreamState(), Redactor);
			TArray<FString> Deltas;
			FAnthropicSSEParser().Parse(Bytes, Decoder, [&Deltas](const FString& Delta) { Deltas.Add(Delta); });
			TArray<FString*> Pieces;
			for (FString& Delta : Deltas) { Pieces.Add(&Delta); }
			Redactor.RedactPieces(Pieces);
			benchmark::DoNotOptimize(Decoder.BuildResponseJson());
			TextLength = 0;
			for (const FString& Delta : Deltas) { TextLength += Delta.Len(); }
		}
		State.counters["text_chars"] = (double)TextLength;
		State.SetBytesProcessed(State.iterations() * (int64)Bytes.Num());
		State.SetComplexityN((int64)Bytes.Num());
	}

	void BM_ModelCallDecodeAnthropicStream(benchmark::State& State)
	{
		LogOrvaneAIAgent.SetVerbosity(ELogVerbosity::Warning);
		RunRedactedDecode(State, FAnthropicProvider(), MakeAnthropicStream(State.range(0) * OneMegabyte));
	}

	void BM_ModelCallDecodeOpenAIStream(benchmark::State& State)
	{
		LogOrvaneAIAgent.SetVerbosity(ELogVerbosity::Warning);
		RunRedactedDecode(State, FOpenAIProvider(), MakeOpenAIStream(State.range(0) * OneMegabyte));
	}

	void BM_DecodeAnthropicStream(benchmark::State& State)
	{
		LogOrvaneAIAgent.SetVerbosity(ELogVerbosity::Warning); // keep the one line per answer out of the timing
		RunDecode(State, FAnthropicProvider(), MakeAnthropicStream(State.range(0) * OneMegabyte));
	}

	void BM_DecodeOpenAIStream(benchmark::State& State)
	{
		LogOrvaneAIAgent.SetVerbosity(ELogVerbosity::Warning);
		RunDecode(State, FOpenAIProvider(), MakeOpenAIStream(State.range(0) * OneMegabyte));
	}

	/** The floor: find every line of the same bytes and touch its length, nothing else. */
	void BM_PlainLineSplit(benchmark::State& State)
	{
		const std::string Stream = MakeAnthropicStream(State.range(0) * OneMegabyte);
		for (auto _ : State)
		{
			int64 Lines = 0;
			int64 Characters = 0;
			const char* Cursor = Stream.data();
			const char* const End = Stream.data() + Stream.size();
			while (Cursor < End)
			{
				const char* LineEnd = (const char*)std::memchr(Cursor, '\n', (size_t)(End - Cursor));
				LineEnd = LineEnd ? LineEnd : End;
				Characters += LineEnd - Cursor;
				++Lines;
				Cursor = LineEnd + 1;
			}
			benchmark::DoNotOptimize(Lines);
			benchmark::DoNotOptimize(Characters);
		}
		State.SetBytesProcessed(State.iterations() * (int64)Stream.size());
		State.SetComplexityN((int64)Stream.size());
	}
}

BENCHMARK(BM_ModelCallDecodeAnthropicStream)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ModelCallDecodeOpenAIStream)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_DecodeAnthropicStream)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_DecodeOpenAIStream)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PlainLineSplit)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
