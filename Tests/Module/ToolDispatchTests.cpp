// In-process dispatch: the same envelope from a worker and from the game thread, failure marking by the envelope's
// content, and a dispatch still queued when the module shuts down.
#include "ModuleTestSupport.h"

#include <thread>

using namespace ModuleTest;

namespace
{
	using FDispatchTest = FModuleFixture;

	/** Calls ExecuteHandlerDirect on a worker thread; the result arrives through the future. */
	std::future<FString> DispatchFromWorker(FOrvaneAIModule* Module, FOrvaneAIModule::FToolHandler Handler)
	{
		// The async launch policy forces a separate thread. A deferred call would run on whichever
		// thread asks for the result, and its future would never report ready to the polls below.
		return std::async(std::launch::async, [Module, Handler] { return Module->ExecuteHandlerDirect(Handler, MakeShared<FJsonObject>()); });
	}

	// Polls without pumping, so the posted call stays queued for the test to drop, outlive or
	// abort. After 30 seconds it returns false, which turns a call that was never posted into a
	// failed assertion.
	bool WaitForQueuedTask()
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (UE::StandIn::NumQueuedGameThreadTasks() == 0)
		{
			if (std::chrono::steady_clock::now() > Deadline) { return false; }
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return true;
	}

	// One code covers each way a stop can meet a dispatch here: the task pumped after the module
	// is gone, discarded unrun, never posted, or still queued while the worker waits.
	const FString ShutDownCode = TEXT("MODULE_SHUT_DOWN");

	// Text that lacks either tag becomes an empty string, so an error envelope that arrives
	// unwrapped cannot pass for a marked failure.
	FString UnwrapToolError(const FString& Text)
	{
		const FString Open = TEXT("<tool_use_error>");
		const FString Close = TEXT("</tool_use_error>");
		if (!Text.StartsWith(Open, ESearchCase::CaseSensitive) || !Text.EndsWith(Close, ESearchCase::CaseSensitive)) { return FString(); }
		// The opening tag has 16 characters and the closing one 17, so a text of 43 characters
		// yields the 10 that start at index 16.
		return Text.Mid(Open.Len(), Text.Len() - Open.Len() - Close.Len());
	}
}

TEST_F(FDispatchTest, WorkerAndGameThreadGetTheSameEnvelope)
{
	Start();
	// An empty request makes the overview handler fail with a missing field while the status
	// succeeds, so both plain and wrapped answers are compared.
	for (const FOrvaneAIModule::FToolHandler Handler : { &FOrvaneAIModule::HandleStatus, &FOrvaneAIModule::HandleCompile, &FOrvaneAIModule::HandleBlueprintOverview })
	{
		// Nothing pumps the queue during this call, so on the game thread the handler has to run
		// on the spot instead of being posted and waited for.
		const FString OnGameThread = Module->ExecuteHandlerDirect(Handler, MakeShared<FJsonObject>());
		std::future<FString> Worker = DispatchFromWorker(Module.get(), Handler);
		// The worker needs this thread to run its handler, so calling get() first would block
		// both. The zero-second wait only polls the future between pumps.
		ASSERT_TRUE(UE::StandIn::PumpUntil([&Worker] { return Worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60.0));
		const FString FromWorker = Worker.get();
		EXPECT_EQ(FromWorker, OnGameThread);
		EXPECT_FALSE(FromWorker.IsEmpty());
	}

	const FString Status = Module->ExecuteHandlerDirect(&FOrvaneAIModule::HandleStatus, MakeShared<FJsonObject>());
	EXPECT_EQ(Utf8(Status), Get("/api/v1/status").Body) << "the text a client of the server would receive";
	const FString Pending = Module->ExecuteHandlerDirect(&FOrvaneAIModule::HandleBlueprintOverview, MakeShared<FJsonObject>());
	EXPECT_EQ(ErrorCodeOf(Utf8(UnwrapToolError(Pending))), TEXT("MISSING_FIELD")) << "a failure comes back wrapped: " << Utf8(Pending);
}

TEST(FFailureMarkingTest, DecidedByTheEnvelopeNotItsText)
{
	struct FCase { const char* Name; const char* Text; bool bFailure; };
	// A failure is the boolean false under the exact key "success", at any depth of objects and
	// arrays. The log row carries the same characters, but inside a string value, so it is no
	// failure. Text that does not parse is none either.
	const FCase Cases[] = {
		{ "failure envelope", R"({"success": false, "error": {"error_code": "X", "message": "m", "suggestions": []}})", true },
		{ "success", R"({"success": true, "data": {"compiled": true}})", false },
		{ "nested failure in data", R"({"success": true, "data": {"compile": {"success": false, "errors": 2}}})", true },
		{ "failure inside an array of results", R"({"success": true, "data": {"results": [{"success": true}, {"success": false}]}})", true },
		{ "deeply nested", R"({"success": true, "data": {"a": [[{"b": {"c": {"success": false}}}]]}})", true },
		{ "log line that quotes a failure", R"({"success": true, "data": {"log": "LogTemp: {\"success\": false}"}})", false },
		{ "T3D default text", R"json({"success": true, "data": {"t3d": "CustomProperties Pin (DefaultValue=\"\\\"success\\\":false\")"}})json", false },
		{ "source file text", R"json({"success": true, "data": {"content": "return R\"({\"SUCCESS\": FALSE})\";"}})json", false },
		{ "string false is not the boolean", R"({"success": true, "data": {"success": "false"}})", false },
		{ "zero is not the boolean", R"({"success": true, "data": {"success": 0}})", false },
		{ "other spelling of the key", R"({"success": true, "data": {"Success": false}})", false },
		{ "not JSON at all", "event: done\ndata: {\"success\": false}\n\n", false },
		{ "empty", "", false },
		{ "top-level array holding a failure", R"([{"success": false}])", true },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FOrvaneAIModule::IsFailureEnvelope(FromUtf8(Case.Text)), Case.bFailure) << Case.Name;
	}
}

TEST_F(FDispatchTest, ShutDownWithADispatchQueuedAnswersTheWorkerWithoutRunningTheHandler)
{
	Start();
	std::future<FString> Worker = DispatchFromWorker(Module.get(), &FOrvaneAIModule::HandleStatus);
	// Without this wait the stop could come before the dispatch is posted, and the test would
	// cover the case of a call made after shut-down instead.
	ASSERT_TRUE(WaitForQueuedTask());
	Stop();
	Module.reset(); // the task must not touch the destroyed module
	UE::StandIn::PumpGameThread();
	ASSERT_EQ(Worker.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the worker must not hang";
	const FString Result = Worker.get();
	EXPECT_EQ(ErrorCodeOf(Utf8(UnwrapToolError(Result))), ShutDownCode) << Utf8(Result);
	// A status answer contains "running", so its absence shows that the pump did not reach the
	// handler.
	EXPECT_FALSE(Result.Contains(TEXT("running"))) << "the handler did not run";
}

TEST_F(FDispatchTest, DispatchDroppedUnrunWithTheEngineQueueStillReleasesTheWorker)
{
	Start();
	std::future<FString> Worker = DispatchFromWorker(Module.get(), &FOrvaneAIModule::HandleStatus);
	ASSERT_TRUE(WaitForQueuedTask());
	Stop();
	// The queue is emptied without running anything and the test never pumps, so the worker's
	// answer cannot depend on its task being executed.
	UE::StandIn::DiscardGameThreadTasks(); // as the editor does when it exits
	ASSERT_EQ(Worker.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the worker must not hang";
	EXPECT_EQ(ErrorCodeOf(Utf8(UnwrapToolError(Worker.get()))), ShutDownCode);
}

TEST_F(FDispatchTest, DispatchAfterShutDownAnswersAtOnce)
{
	Start();
	Stop();
	// The module is stopped but not destroyed, so the pointer handed to the worker is still valid.
	std::future<FString> Worker = DispatchFromWorker(Module.get(), &FOrvaneAIModule::HandleStatus);
	ASSERT_EQ(Worker.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "nothing is posted, nothing waits";
	EXPECT_EQ(ErrorCodeOf(Utf8(UnwrapToolError(Worker.get()))), ShutDownCode);
	EXPECT_EQ(UE::StandIn::NumQueuedGameThreadTasks(), 0);
}

TEST_F(FDispatchTest, ManyWorkersDispatchingAtOnceEachGetTheirOwnAnswer)
{
	Start();
	std::vector<std::future<FString>> Workers;
	for (int32 Index = 0; Index < 16; ++Index)
	{
		// Odd indices ask for the status and even ones compile with an empty request, so
		// neighbouring workers expect different answers.
		Workers.push_back(DispatchFromWorker(Module.get(), Index % 2 ? &FOrvaneAIModule::HandleStatus : &FOrvaneAIModule::HandleCompile));
	}
	ASSERT_TRUE(UE::StandIn::PumpUntil([&Workers]
	{
		for (std::future<FString>& Worker : Workers) { if (Worker.wait_for(std::chrono::seconds(0)) != std::future_status::ready) { return false; } }
		return true;
	}, 60.0));
	for (int32 Index = 0; Index < 16; ++Index)
	{
		const FString Result = Workers[Index].get();
		// Worker 0 compiles without the required field and gets a wrapped error, worker 1 gets a
		// plain status. An answer handed to the wrong neighbour would break this pattern.
		EXPECT_EQ(Result.StartsWith(TEXT("<tool_use_error>")), Index % 2 == 0) << Utf8(Result);
	}
}

TEST_F(FDispatchTest, WaitingWorkerGivesUpOnAbortAndOnShutDownWithoutTheGameThread)
{
	Start();
	// Declared before the future on purpose: locals are destroyed in reverse order, and the future
	// of std::async waits for its thread, so the flag outlives the worker that reads it.
	std::atomic<bool> bAbort{ false };
	FOrvaneAIModule* Raw = Module.get();
	std::future<FString> Aborted = std::async(std::launch::async, [Raw, &bAbort] { return Raw->ExecuteHandlerDirect(&FOrvaneAIModule::HandleStatus, MakeShared<FJsonObject>(), &bAbort); });
	ASSERT_TRUE(WaitForQueuedTask());
	bAbort = true;
	ASSERT_EQ(Aborted.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "no game-thread pump needed";
	EXPECT_EQ(ErrorCodeOf(Utf8(UnwrapToolError(Aborted.get()))), TEXT("ABORTED"));
	// This also empties the queue. A task left over from the aborted call would satisfy the next
	// WaitForQueuedTask before the second worker had posted anything.
	UE::StandIn::PumpGameThread(); // the abandoned call is dropped, not run late

	std::future<FString> Waiting = DispatchFromWorker(Raw, &FOrvaneAIModule::HandleStatus);
	ASSERT_TRUE(WaitForQueuedTask());
	Stop();
	ASSERT_EQ(Waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the shut-down answers the worker at once";
	EXPECT_EQ(ErrorCodeOf(Utf8(UnwrapToolError(Waiting.get()))), ShutDownCode);
}
