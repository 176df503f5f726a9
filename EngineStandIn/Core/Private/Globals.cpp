#include "CoreGlobals.h"
#include "Containers/StringConv.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Color.h"
#include "Delegates/Delegate.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>
#include <sys/syscall.h>

bool GIsEditor = true;
bool GIsRunning = false;
bool GIsAutomationTesting = false;
std::atomic<uint64> GFrameCounterAtomic{ 0 };
ITransaction* GUndo = nullptr;
uint32 GGameThreadId = 0;

namespace UE::StandIn
{
	bool GReverseSortTies = false;
}

namespace
{
	std::atomic<std::thread::id> GGameThread{ std::this_thread::get_id() };
	std::atomic<bool> GExitRequested{ false };

	// The thread that loads Core (the program's main thread) is the game thread until told otherwise.
	struct FRecordGameThread
	{
		FRecordGameThread() { UE::StandIn::SetGameThreadToCurrent(); }
	} GRecordGameThread;
}

bool IsInGameThread() { return std::this_thread::get_id() == GGameThread.load(); }
bool IsEngineExitRequested() { return GExitRequested.load(); }

void RequestEngineExit(const TCHAR* ReasonString)
{
	UE_LOG(LogCore, Log, TEXT("Engine exit requested (reason: %s)"), ReasonString ? ReasonString : TEXT(""));
	GExitRequested = true;
}
void RequestEngineExit(const FString& ReasonString) { RequestEngineExit(*ReasonString); }

void UE::StandIn::SetGameThreadToCurrent()
{
	GGameThread = std::this_thread::get_id();
	GGameThreadId = (uint32)::syscall(SYS_gettid);
}
void UE::StandIn::ResetEngineExitRequested() { GExitRequested = false; }
void UE::StandIn::RequestEngineExitFromSignal() { GExitRequested.store(true); }
void UE::StandIn::AdvanceFrameCounter() { GFrameCounterAtomic.fetch_add(1); }

// ---------------------------------------------------------------------------------------------
// Assertions

namespace UE::Core::Private
{
	[[noreturn]] static void ReportAndAbort(const FString& Text)
	{
		std::fprintf(stderr, "%s\n", TCHAR_TO_UTF8(*Text));
		std::fflush(stderr);
		GLog->Serialize(*Text, ELogVerbosity::Error, FName(TEXT("LogAssert")));
		std::abort();
	}

	void CheckFailed(const char* Expr, const char* File, int Line, const char* Message)
	{
		ReportAndAbort(FString::Printf(TEXT("Assertion failed: %s [File:%s] [Line: %d] %s"), Expr, File, Line, Message ? Message : ""));
	}

	void CheckFailedMessage(const char* Expr, const char* File, int Line, const FString& Message)
	{
		ReportAndAbort(FString::Printf(TEXT("Assertion failed: %s [File:%s] [Line: %d] %s"), Expr, File, Line, *Message));
	}

	void EnsureFailed(const char* Expr, const char* File, int Line, const char* Message)
	{
		const FString Text = FString::Printf(TEXT("Ensure condition failed: %s [File:%s] [Line: %d]"), Expr, File, Line);
		GLog->Serialize(*Text, ELogVerbosity::Error, FName(TEXT("LogOutputDevice")));
	}
}

// ---------------------------------------------------------------------------------------------
// Random numbers and colours

namespace
{
	std::mutex GRandMutex;
	std::mt19937& RandEngine()
	{
		static std::mt19937 Engine((uint32)std::chrono::steady_clock::now().time_since_epoch().count());
		return Engine;
	}
}

void FMath::RandInit(int32 Seed) { std::lock_guard<std::mutex> Lock(GRandMutex); RandEngine().seed((uint32)Seed); }
int32 FMath::Rand() { std::lock_guard<std::mutex> Lock(GRandMutex); return (int32)(RandEngine()() & 0x7fffffff); }
float FMath::FRand() { std::lock_guard<std::mutex> Lock(GRandMutex); return std::uniform_real_distribution<float>(0.0f, 1.0f)(RandEngine()); }
int32 FMath::RandRange(int32 Min, int32 Max)
{
	if (Max <= Min) { return Min; }
	std::lock_guard<std::mutex> Lock(GRandMutex);
	return std::uniform_int_distribution<int32>(Min, Max)(RandEngine());
}
double FMath::FRandRange(double Min, double Max) { return Min + (Max - Min) * (double)FRand(); }

FColor FLinearColor::ToFColor(bool) const
{
	auto Q = [](float V) { return (uint8)FMath::Clamp(FMath::RoundToInt(V * 255.0f), 0, 255); };
	return FColor(Q(R), Q(G), Q(B), Q(A));
}

FColor FColor::FromHex(const FString& Hex)
{
	FString H = Hex.StartsWith(TEXT("#")) ? Hex.RightChop(1) : Hex;
	uint8 Bytes[4] = { 0, 0, 0, 255 };
	if (H.Len() == 6 || H.Len() == 8) { HexToBytes(H, Bytes); }
	return FColor(Bytes[0], Bytes[1], Bytes[2], Bytes[3]);
}

FDelegateHandle::FDelegateHandle(EGenerateNewHandleType)
{
	static std::atomic<uint64> Next{ 1 };
	ID = Next.fetch_add(1);
}

namespace UE::Core::Private { bool (*GIsObjectAliveHook)(const void*) = nullptr; }
