// The history list must stay fast however long the sessions grow: ListSessions(50) over 1,000 session files,
// twenty of them 50 MB (a pasted image in the first message), reads only a head and a tail window of each of
// the 50 newest files and opens no other file. A counting file layer checks both before the timing runs; the
// timed runs go without it (warm page cache: the files were just written).
#include <benchmark/benchmark.h>

#include "Persistence/OrvaneAISessionStorage.h"
#include "PersistenceTestSupport.h"

#include <fstream>

using namespace PersistenceTest;

namespace
{
	constexpr int32 NumSessions = 1000;
	constexpr int32 NumLarge = 20;
	constexpr int64 LargeBytes = 50ll * 1024 * 1024;
	constexpr int32 Listed = 50;
	/** Two 64 KiB windows and the one byte before the tail window that tells whether it starts a line. */
	constexpr int64 MaxBytesPerFile = 2 * FOrvaneAISessionStorage::ListWindowBytes + 1;

	std::string SmallSession(int32 Index)
	{
		std::string Bytes = "{\"type\":\"user_message\",\"uuid\":\"u\",\"timestamp\":\"2025-01-01T00:00:00.000Z\",\"content\":\"Request number " + std::to_string(Index) + "\"}\n";
		for (int32 Turn = 0; Turn < 20; ++Turn)
		{
			Bytes += "{\"type\":\"token_stats\",\"timestamp\":\"2025-01-01T00:00:00.000Z\",\"input\":1200,\"output\":300,\"cache_read\":0,\"cache_write\":0,\"cost_usd\":0.01,\"context_pct\":1,\"turn\":" + std::to_string(Turn) + "}\n";
			Bytes += "{\"type\":\"assistant_message\",\"content\":[{\"type\":\"text\",\"text\":\"" + std::string(300, 'x') + "\"}]}\n";
		}
		return Bytes + "{\"type\":\"session_meta\",\"session_id\":\"s\",\"title\":\"\",\"model\":\"claude-sonnet-4-6\",\"blueprint\":\"\",\"status\":\"completed\",\"stop_reason\":\"end_turn\",\"cost_usd\":0.2,\"turn_count\":20,\"total_input_tokens\":24000,\"total_output_tokens\":6000}\n";
	}

	void WriteLargeSession(const FString& Path)
	{
		std::ofstream Out(Utf8(Path), std::ios::binary | std::ios::trunc);
		const std::string Tail = SmallSession(-1);
		const int64 ImageBytes = LargeBytes - (int64)Tail.size() - 200;
		Out << "{\"type\":\"user_message\",\"content\":\"look at this\",\"images\":[{\"media_type\":\"image/png\",\"data\":\"";
		const std::string Chunk(1 << 20, 'A');
		for (int64 Written = 0; Written < ImageBytes; Written += (int64)Chunk.size())
		{
			Out.write(Chunk.data(), (std::streamsize)FMath::Min<int64>((int64)Chunk.size(), ImageBytes - Written));
		}
		Out << "\"}]}\n" << Tail;
	}

	/** 1,000 sessions aged one minute apart; every other one of the 40 newest is a 50 MB session. */
	void WriteSessions()
	{
		const FString Directory = FOrvaneAISessionStorage::GetSessionsDirectory();
		std::filesystem::create_directories(Utf8(Directory));
		for (int32 Index = 0; Index < NumSessions; ++Index)
		{
			const FString Path = FOrvaneAISessionStorage::GetSessionFilePath(FString::Printf(TEXT("session-%04d"), Index));
			if (Index % 2 == 0 && Index < 2 * NumLarge) { WriteLargeSession(Path); }
			else { WriteFileBytes(Utf8(Path), SmallSession(Index)); }
			SetAgeInDays(Path, (Index + 1) / 1440.0);
		}
	}

	/** Empty when ListSessions(50) read only what it should; otherwise what went wrong. */
	std::string CheckReads(int64& MaxRead, int32& FilesOpened)
	{
		FCountingPlatformFile Counting;
		const TArray<FOrvaneAISessionInfo> Sessions = FOrvaneAISessionStorage::ListSessions(Listed);
		if (Sessions.Num() != Listed) { return "listed " + std::to_string(Sessions.Num()) + " sessions"; }
		for (int32 Index = 0; Index < Listed; ++Index)
		{
			if (Sessions[Index].SessionId != FString::Printf(TEXT("session-%04d"), Index)) { return "wrong order at " + std::to_string(Index); }
			if (Sessions[Index].Status != TEXT("completed")) { return "no summary for " + Utf8(Sessions[Index].SessionId); }
		}
		MaxRead = 0;
		FilesOpened = 0;
		for (const auto& [Path, Use] : Counting.GetUses())
		{
			const int32 Index = FCString::Atoi(*FPaths::GetBaseFilename(FromUtf8(Path)).RightChop(8));
			if (Index >= Listed) { return "opened " + Path + ", beyond the count"; }
			MaxRead = FMath::Max(MaxRead, Use.BytesRead);
			++FilesOpened;
		}
		if (MaxRead > MaxBytesPerFile) { return "read " + std::to_string(MaxRead) + " bytes of one file"; }
		return std::string();
	}

	FTempWorld* World = nullptr;

	void BM_ListSessions50(benchmark::State& State)
	{
		if (!World)
		{
			World = new FTempWorld();
			WriteSessions();
		}
		int64 MaxRead = 0;
		int32 FilesOpened = 0;
		const std::string Fault = CheckReads(MaxRead, FilesOpened);
		if (!Fault.empty())
		{
			State.SkipWithError(Fault.c_str());
			return;
		}
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(FOrvaneAISessionStorage::ListSessions(Listed));
		}
		State.counters["files_on_disk"] = NumSessions;
		State.counters["files_opened"] = FilesOpened;
		State.counters["max_bytes_read_per_file"] = (double)MaxRead;
	}
}

BENCHMARK(BM_ListSessions50)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	delete World; // removes the 1 GB of session files
	return 0;
}
