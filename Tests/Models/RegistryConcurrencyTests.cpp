// The registry's tables are built on first use; first calls racing from several threads must build them
// once and all see them whole. The race runs in a fresh child process so that the first calls really are
// the first.
#include "ModelTestSupport.h"

#include "Dom/JsonObject.h"

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace ModelTest;

namespace
{
	constexpr int32 ThreadCount = 8;
	constexpr int32 RoundsPerThread = 200;

	/** One thread's share of the race: true when every answer was right. */
	bool CallEveryRegistryOperation()
	{
		bool bAllRight = true;
		for (int32 Round = 0; Round < RoundsPerThread; ++Round)
		{
			bAllRight &= FOrvaneAIAgent::ResolveModelAlias(TEXT("opus")).Equals(TEXT("claude-opus-4-8"));
			bAllRight &= FOrvaneAIAgent::ResolveModelAlias(TEXT("CLAUDE-OPUS-4-5")).Equals(TEXT("claude-opus-4-5"));
			bAllRight &= FOrvaneAIAgent::ResolveModelAlias(TEXT("nonexistent-model")).IsEmpty();
			bAllRight &= FOrvaneAIAgent::GetModelContextLimit(TEXT("gpt-5.5-20260101")) == 1050000;
			bAllRight &= FOrvaneAIAgent::GetModelContextLimit(TEXT("MiniMax-M2.7")) == 204800;
			bAllRight &= FOrvaneAIAgent::GetModelDisplayName(TEXT("gpt-5.4-mini-codex")).Equals(TEXT("GPT-5.4 Mini (Codex)"));
			bAllRight &= FOrvaneAIAgent::GetModelCost(TEXT("gpt-5.5"), true).InputPerMillion == 12.5;
			bAllRight &= FOrvaneAIAgent::GetAvailableModels().Num() == 13;

			FOrvaneAIAgentConfig Config;
			TSharedPtr<FJsonObject> Body = MakeShared<FJsonObject>();
			bool bThinking = false;
			bool bEffort = false;
			FOrvaneAIAgent::ApplyModelRequestShape(Body, Config, bThinking, bEffort);
			bAllRight &= bThinking && bEffort && Body->HasField(TEXT("thinking"));
		}
		return bAllRight;
	}

	/** Runs the race and exits: 0 when every thread got every answer right, 1 otherwise. */
	[[noreturn]] void RaceFirstCallsAndExit()
	{
		std::barrier Start(ThreadCount);
		std::atomic<int32> Failures{ 0 };
		std::vector<std::thread> Threads;
		for (int32 Index = 0; Index < ThreadCount; ++Index)
		{
			Threads.emplace_back([&Start, &Failures]
			{
				Start.arrive_and_wait();
				if (!CallEveryRegistryOperation())
				{
					Failures.fetch_add(1);
				}
			});
		}
		for (std::thread& Thread : Threads)
		{
			Thread.join();
		}
		std::exit(Failures.load() == 0 ? 0 : 1);
	}
}

TEST(RegistryConcurrencyTest, ConcurrentFirstCallsBuildTheTablesOnce)
{
	// A re-executed child process starts with none of the tables built.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(RaceFirstCallsAndExit(), testing::ExitedWithCode(0), "");
}
