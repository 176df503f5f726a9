// A bounded loopback load: 10,000 authorised status requests from several keep-alive clients while the game thread
// also runs the editor's other work. Every request must get its 200; the rate is printed, not judged (speed goals
// belong to the benchmarks).
#include "ModuleTestSupport.h"

#include <algorithm>
#include <atomic>
#include <thread>

using namespace ModuleTest;

TEST_F(FModuleFixture, TenThousandStatusRequestsAllAnsweredWhileTheEditorKeepsWorking)
{
	constexpr int32 TotalRequests = 10000;
	constexpr int32 Clients = 8;
	Start();
	ASSERT_TRUE(Module->IsServerRunning());

	std::atomic<int32> Ok{ 0 };
	std::atomic<int32> Failed{ 0 };
	std::atomic<int32> ClientsDone{ 0 };
	const auto Begin = std::chrono::steady_clock::now();
	std::vector<std::thread> Threads;
	for (int32 Client = 0; Client < Clients; ++Client)
	{
		Threads.emplace_back([this, &Ok, &Failed, &ClientsDone, Client]
		{
			httplib::Client Connection("127.0.0.1", Port);
			Connection.set_keep_alive(true);
			Connection.set_read_timeout(30, 0);
			const httplib::Headers Headers = WithToken();
			const int32 Share = TotalRequests / Clients + (Client < TotalRequests % Clients ? 1 : 0);
			for (int32 Index = 0; Index < Share; ++Index)
			{
				const httplib::Result Result = Connection.Get("/api/v1/status", Headers);
				(Result && Result->status == 200 && Result->body.find("\"running\"") != std::string::npos ? Ok : Failed)++;
			}
			++ClientsDone;
		});
	}

	// Meanwhile other game-thread work keeps arriving (as the editor's own tasks would); it has to interleave
	// with the requests rather than wait for the load to end.
	std::atomic<bool> bLoadOver{ false };
	std::atomic<int32> EditorTasksRun{ 0 };
	std::atomic<int32> EditorTasksRunDuringLoad{ 0 };
	std::atomic<int64> WorstWaitMicros{ 0 };
	std::thread Editor([&]
	{
		while (!bLoadOver)
		{
			const auto Posted = std::chrono::steady_clock::now();
			AsyncTask(ENamedThreads::GameThread, [&, Posted]
			{
				const int64 Waited = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Posted).count();
				int64 Worst = WorstWaitMicros.load();
				while (Waited > Worst && !WorstWaitMicros.compare_exchange_weak(Worst, Waited)) {}
				++EditorTasksRun;
				if (!bLoadOver) { ++EditorTasksRunDuringLoad; }
			});
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
	});

	const bool bFinished = UE::StandIn::PumpUntil([&] { return ClientsDone.load() == Clients; }, 300.0);
	bLoadOver = true;
	const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin).count();
	Editor.join();
	if (!bFinished) { for (std::thread& Thread : Threads) { Thread.detach(); } }
	else { for (std::thread& Thread : Threads) { Thread.join(); } }
	UE::StandIn::PumpGameThreadUntilIdle();
	ASSERT_TRUE(bFinished) << "the load did not finish within 300 s";

	EXPECT_EQ(Ok.load(), TotalRequests);
	EXPECT_EQ(Failed.load(), 0);
	EXPECT_GT(EditorTasksRunDuringLoad.load(), 0) << "editor work waited for the whole load";
	EXPECT_EQ(Get("/api/v1/status").Status, 200) << "the server still answers afterwards";
	std::printf("[ load ] %d status requests over %d keep-alive connections in %.2f s: %.0f requests/s; "
		"%d editor tasks ran during the load, the longest waited %.1f ms\n",
		TotalRequests, Clients, Seconds, TotalRequests / Seconds, EditorTasksRunDuringLoad.load(), WorstWaitMicros.load() / 1000.0);
}
