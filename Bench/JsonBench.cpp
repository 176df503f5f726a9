// JSON throughput on a generated conversation-like document of about 5 MB (UTF-8): the stand-in's
// parse (from text and from body bytes) and pretty/condensed serialisation, beside RapidJSON's own DOM
// parse of the same bytes. Throughput is reported per UTF-8 byte of the document.
#include "CoreMinimal.h"
#include "Misc/FileHelper.h"
#include "Serialization/JsonSerializer.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <string>

namespace
{
	// Small deterministic generator, so every run measures the same document.
	class FSequence
	{
	public:
		uint32 Next() { State = State * 1664525u + 1013904223u; return State >> 8; }
		int32 Below(int32 Limit) { return (int32)(Next() % (uint32)Limit); }
	private:
		uint32 State = 12345;
	};

	const TCHAR* const Words[] = {
		TEXT("graph"), TEXT("node"), TEXT("pin"), TEXT("Blueprint"), TEXT("compile"), TEXT("variable"),
		TEXT("function"), TEXT("the"), TEXT("and"), TEXT("connect"), TEXT("execution"), TEXT("branch"),
		TEXT("\"quoted\""), TEXT("line\nbreak"), TEXT("tab\there"), TEXT("Größe"), TEXT("naïve"), TEXT("→"),
		TEXT("path/to/Asset.Asset"), TEXT("{braces}"), TEXT("value"), TEXT("return"), TEXT("self"), TEXT("\U0001F600"),
	};

	FString Sentence(FSequence& Random, int32 WordCount)
	{
		FString Text;
		for (int32 i = 0; i < WordCount; ++i)
		{
			if (i > 0) { Text += TEXT(" "); }
			Text += Words[Random.Below((int32)UE_ARRAY_COUNT(Words))];
		}
		return Text;
	}

	TSharedPtr<FJsonValue> TextBlock(FSequence& Random, int32 WordCount)
	{
		const TSharedRef<FJsonObject> Block = MakeShared<FJsonObject>();
		Block->SetStringField(TEXT("type"), TEXT("text"));
		Block->SetStringField(TEXT("text"), Sentence(Random, WordCount));
		return MakeShared<FJsonValueObject>(Block);
	}

	TSharedPtr<FJsonValue> ToolUseBlock(FSequence& Random, int32 Index)
	{
		const TSharedRef<FJsonObject> Input = MakeShared<FJsonObject>();
		Input->SetStringField(TEXT("blueprint_path"), FString::Printf(TEXT("/Game/Blueprints/BP_Actor_%d"), Index));
		Input->SetStringField(TEXT("graph"), TEXT("EventGraph"));
		TArray<TSharedPtr<FJsonValue>> Operations;
		for (int32 Op = 0; Op < 3; ++Op)
		{
			const TSharedRef<FJsonObject> Operation = MakeShared<FJsonObject>();
			Operation->SetStringField(TEXT("action"), TEXT("add_node"));
			Operation->SetNumberField(TEXT("x"), Random.Below(4000) - 2000);
			Operation->SetNumberField(TEXT("y"), Random.Below(4000) * 0.25);
			Operation->SetBoolField(TEXT("pure"), Random.Below(2) == 0);
			Operations.Add(MakeShared<FJsonValueObject>(Operation));
		}
		Input->SetArrayField(TEXT("operations"), Operations);

		const TSharedRef<FJsonObject> Block = MakeShared<FJsonObject>();
		Block->SetStringField(TEXT("type"), TEXT("tool_use"));
		Block->SetStringField(TEXT("id"), FString::Printf(TEXT("toolu_%08x"), Random.Next()));
		Block->SetStringField(TEXT("name"), TEXT("edit_graph"));
		Block->SetObjectField(TEXT("input"), Input);
		return MakeShared<FJsonValueObject>(Block);
	}

	TSharedPtr<FJsonValue> Message(const TCHAR* Role, TArray<TSharedPtr<FJsonValue>> Content)
	{
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("role"), Role);
		Object->SetArrayField(TEXT("content"), Content);
		return MakeShared<FJsonValueObject>(Object);
	}

	int64 CondensedUtf8Size(const TArray<TSharedPtr<FJsonValue>>& Values)
	{
		FString Text;
		FJsonSerializer::Serialize(Values, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return FTCHARToUTF8(*Text, Text.Len()).Length();
	}

	// A chat session: turns of user text, assistant text with a tool call, and the tool's result,
	// until the condensed UTF-8 text reaches TargetBytes.
	TSharedRef<FJsonObject> MakeConversation(int64 TargetBytes)
	{
		FSequence Random;
		TArray<TSharedPtr<FJsonValue>> Messages;
		for (int32 Turn = 0, Size = 0; Size < TargetBytes; ++Turn)
		{
			TArray<TSharedPtr<FJsonValue>> TurnMessages;
			TurnMessages.Add(Message(TEXT("user"), { TextBlock(Random, 20 + Random.Below(60)) }));
			TurnMessages.Add(Message(TEXT("assistant"), { TextBlock(Random, 40 + Random.Below(120)), ToolUseBlock(Random, Turn) }));
			const TSharedRef<FJsonObject> Result = MakeShared<FJsonObject>();
			Result->SetStringField(TEXT("type"), TEXT("tool_result"));
			Result->SetStringField(TEXT("tool_use_id"), FString::Printf(TEXT("toolu_%08x"), Random.Next()));
			Result->SetStringField(TEXT("content"), Sentence(Random, 60 + Random.Below(200)));
			TurnMessages.Add(Message(TEXT("user"), { MakeShared<FJsonValueObject>(Result) }));
			Size += (int32)CondensedUtf8Size(TurnMessages);
			Messages.Append(TurnMessages);
		}
		const TSharedRef<FJsonObject> Session = MakeShared<FJsonObject>();
		Session->SetStringField(TEXT("session_id"), TEXT("7f9c2ba4-e88f-11ee-a951-0242ac120002"));
		Session->SetStringField(TEXT("model"), TEXT("large-model"));
		Session->SetNumberField(TEXT("created_at"), 1718000000.125);
		Session->SetArrayField(TEXT("messages"), Messages);
		return Session;
	}

	struct FDocument
	{
		FString Text;       // condensed JSON as the stand-in reads it
		std::string Utf8;   // the same document as bytes
	};

	const FDocument& Document()
	{
		static const FDocument Doc = [] {
			FDocument D;
			FJsonSerializer::Serialize(MakeConversation(5 * 1000 * 1000), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&D.Text));
			const FTCHARToUTF8 Bytes(*D.Text, D.Text.Len());
			D.Utf8.assign(Bytes.Get(), (size_t)Bytes.Length());
			return D;
		}();
		return Doc;
	}

	void ReportBytes(benchmark::State& State)
	{
		State.SetBytesProcessed(State.iterations() * (int64_t)Document().Utf8.size());
		State.counters["document_bytes"] = (double)Document().Utf8.size();
	}
}

static void BM_StandInParseText(benchmark::State& State)
{
	const FString& Text = Document().Text;
	for (auto _ : State)
	{
		TSharedPtr<FJsonObject> Object;
		const bool bOk = FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Object);
		benchmark::DoNotOptimize(bOk);
		if (!bOk) { State.SkipWithError("parse failed"); break; }
	}
	ReportBytes(State);
}
BENCHMARK(BM_StandInParseText)->Unit(benchmark::kMillisecond);

// A request body as it arrives: UTF-8 bytes turned into text (FFileHelper::BufferToString), then parsed.
static void BM_StandInParseBodyBytes(benchmark::State& State)
{
	const std::string& Bytes = Document().Utf8;
	for (auto _ : State)
	{
		FString Text;
		FFileHelper::BufferToString(Text, (const uint8*)Bytes.data(), (int32)Bytes.size());
		TSharedPtr<FJsonObject> Object;
		const bool bOk = FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(MoveTemp(Text)), Object);
		benchmark::DoNotOptimize(bOk);
	}
	ReportBytes(State);
}
BENCHMARK(BM_StandInParseBodyBytes)->Unit(benchmark::kMillisecond);

static void BM_StandInSerialisePretty(benchmark::State& State)
{
	TSharedPtr<FJsonObject> Object;
	FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Document().Text), Object);
	for (auto _ : State)
	{
		FString Out;
		FJsonSerializer::Serialize(Object.ToSharedRef(), TJsonWriterFactory<>::Create(&Out));
		benchmark::DoNotOptimize(Out.Len());
	}
	ReportBytes(State);
}
BENCHMARK(BM_StandInSerialisePretty)->Unit(benchmark::kMillisecond);

static void BM_StandInSerialiseCondensed(benchmark::State& State)
{
	TSharedPtr<FJsonObject> Object;
	FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Document().Text), Object);
	for (auto _ : State)
	{
		FString Out;
		FJsonSerializer::Serialize(Object.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out));
		benchmark::DoNotOptimize(Out.Len());
	}
	ReportBytes(State);
}
BENCHMARK(BM_StandInSerialiseCondensed)->Unit(benchmark::kMillisecond);

// The reference: RapidJSON building its own DOM from the same UTF-8 bytes.
static void BM_RapidJsonDomParseUtf8(benchmark::State& State)
{
	const std::string& Bytes = Document().Utf8;
	for (auto _ : State)
	{
		rapidjson::Document Dom;
		Dom.Parse<rapidjson::kParseFullPrecisionFlag>(Bytes.data(), Bytes.size());
		benchmark::DoNotOptimize(Dom.HasParseError());
	}
	ReportBytes(State);
}
BENCHMARK(BM_RapidJsonDomParseUtf8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
