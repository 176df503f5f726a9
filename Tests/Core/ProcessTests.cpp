// Real child processes (/bin/sh, /usr/bin/printf): output, exit codes, process groups, pipes; the
// environment overlay, user folders and the recorded URL launches.
#include "CoreMinimal.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "StandIn/Clock.h"
#include "StandIn/Environment.h"
#include "StandIn/LaunchRecorder.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
	std::string U8(const FString& S) { return TCHAR_TO_UTF8(*S); }

	// Reads the pipe until the process ends and the pipe is drained.
	FString ReadUntilExit(FProcHandle& Handle, void* ReadPipe)
	{
		FString Output;
		while (FPlatformProcess::IsProcRunning(Handle))
		{
			Output += FPlatformProcess::ReadPipe(ReadPipe);
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return Output + FPlatformProcess::ReadPipe(ReadPipe);
	}

	// Gone or a zombie: either way no longer running.
	bool IsDead(int Pid)
	{
		std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
		std::string Line;
		if (!std::getline(Stat, Line)) { return true; }
		const size_t Close = Line.rfind(')');
		return Close != std::string::npos && Close + 2 < Line.size() && Line[Close + 2] == 'Z';
	}

	template <typename PredicateType>
	bool WaitFor(PredicateType Predicate)
	{
		for (int i = 0; i < 1000; ++i)
		{
			if (Predicate()) { return true; }
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return Predicate();
	}
}

TEST(ProcessTest, ExecProcessCapturesBothStreamsAndTheExitCode)
{
	int32 ReturnCode = -100;
	FString StdOut, StdErr;
	ASSERT_TRUE(FPlatformProcess::ExecProcess(TEXT("/bin/sh"), TEXT("-c \"echo out; echo err >&2; exit 3\""), &ReturnCode, &StdOut, &StdErr));
	EXPECT_EQ(ReturnCode, 3);
	EXPECT_EQ(U8(StdOut), "out\n");
	EXPECT_EQ(U8(StdErr), "err\n");

	ASSERT_TRUE(FPlatformProcess::ExecProcess(TEXT("sh"), TEXT("-c \"kill -9 $$\""), &ReturnCode, nullptr, nullptr)); // found on PATH
	EXPECT_EQ(ReturnCode, -9);

	EXPECT_FALSE(FPlatformProcess::ExecProcess(TEXT("/no/such/program"), TEXT(""), &ReturnCode, &StdOut, &StdErr));
}

TEST(ProcessTest, ParamsSplitAtWhitespaceWithQuotesGrouping)
{
	FString StdOut;
	int32 ReturnCode = -1;
	ASSERT_TRUE(FPlatformProcess::ExecProcess(TEXT("/usr/bin/printf"), TEXT("\"[%s]\"   \"a b\" c\"\"d \"\"  e\"f\"\tg"), &ReturnCode, &StdOut, nullptr));
	EXPECT_EQ(ReturnCode, 0);
	EXPECT_EQ(U8(StdOut), "[a b][cd][][ef][g]"); // "" is an empty argument; quotes inside a word just go
}

TEST(ProcessTest, WorkingFolderAndUtf8Output)
{
	UE::StandIn::Test::FTempDir Temp;
	FString StdOut;
	int32 ReturnCode = -1;
	ASSERT_TRUE(FPlatformProcess::ExecProcess(TEXT("/bin/sh"), TEXT("-c \"pwd; printf '\u00e9'\""), &ReturnCode, &StdOut, nullptr, *Temp.Path()));
	char Resolved[4096];
	ASSERT_NE(realpath(Temp.PathUtf8().c_str(), Resolved), nullptr);
	EXPECT_EQ(U8(StdOut), std::string(Resolved) + "\n\xC3\xA9");

	EXPECT_FALSE(FPlatformProcess::ExecProcess(TEXT("/bin/sh"), TEXT("-c true"), &ReturnCode, nullptr, nullptr, *(Temp.Path() / TEXT("missing"))));
}

TEST(ProcessTest, CreateProcPipesStdoutAndReportsTheExitCode)
{
	void* ReadPipe = nullptr;
	void* WritePipe = nullptr;
	ASSERT_TRUE(FPlatformProcess::CreatePipe(ReadPipe, WritePipe));
	uint32 Pid = 0;
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/sh"), TEXT("-c \"echo to-pipe; echo to-stderr >&2; read x; echo stdin=$x; exit 7\""),
		false, true, true, &Pid, 0, nullptr, WritePipe);
	ASSERT_TRUE(Handle.IsValid());
	EXPECT_EQ(Handle.GetProcessId(), Pid);
	EXPECT_EQ(getpgid((pid_t)Pid), (pid_t)Pid); // its own process group (when still alive)

	const FString Output = ReadUntilExit(Handle, ReadPipe);
	EXPECT_EQ(U8(Output), "to-pipe\nstdin=\n"); // stderr is not merged; stdin is empty
	int32 ReturnCode = -1;
	ASSERT_TRUE(FPlatformProcess::GetProcReturnCode(Handle, &ReturnCode));
	EXPECT_EQ(ReturnCode, 7);
	FPlatformProcess::CloseProc(Handle);
	EXPECT_FALSE(Handle.IsValid());
	FPlatformProcess::ClosePipe(ReadPipe, WritePipe);
}

TEST(ProcessTest, ReturnCodeIsUnknownWhileRunningAndWaitEnds)
{
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/sh"), TEXT("-c \"sleep 0.2; exit 4\""), false, true, true, nullptr, 0, nullptr, nullptr);
	ASSERT_TRUE(Handle.IsValid());
	int32 ReturnCode = -1;
	EXPECT_TRUE(FPlatformProcess::IsProcRunning(Handle));
	EXPECT_FALSE(FPlatformProcess::GetProcReturnCode(Handle, &ReturnCode));
	FPlatformProcess::WaitForProc(Handle);
	EXPECT_FALSE(FPlatformProcess::IsProcRunning(Handle));
	ASSERT_TRUE(FPlatformProcess::GetProcReturnCode(Handle, &ReturnCode));
	EXPECT_EQ(ReturnCode, 4);
	FPlatformProcess::CloseProc(Handle);
}

TEST(ProcessTest, UnstartableProgramGivesAnInvalidHandle)
{
	uint32 Pid = 123;
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/no/such/program"), TEXT(""), false, true, true, &Pid, 0, nullptr, nullptr);
	EXPECT_FALSE(Handle.IsValid());
	EXPECT_EQ(Pid, 0u);
	EXPECT_FALSE(FPlatformProcess::IsProcRunning(Handle));
	int32 ReturnCode = 0;
	EXPECT_FALSE(FPlatformProcess::GetProcReturnCode(Handle, &ReturnCode));
	EXPECT_FALSE(FPlatformProcess::CreateProc(TEXT("no-such-program-anywhere"), TEXT(""), false, true, true, nullptr, 0, nullptr, nullptr).IsValid());
}

TEST(ProcessTest, TerminateProcKillsTheWholeGroup)
{
	void* ReadPipe = nullptr;
	void* WritePipe = nullptr;
	ASSERT_TRUE(FPlatformProcess::CreatePipe(ReadPipe, WritePipe));
	// The child starts a grandchild and reports its pid; both must go.
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/sh"), TEXT("-c \"sleep 300 & echo $!; wait\""), false, true, true, nullptr, 0, nullptr, WritePipe);
	ASSERT_TRUE(Handle.IsValid());
	FString Output;
	ASSERT_TRUE(WaitFor([&]() { Output += FPlatformProcess::ReadPipe(ReadPipe); return Output.Contains(TEXT("\n")); }));
	const int GrandchildPid = FCString::Atoi(*Output);
	ASSERT_GT(GrandchildPid, 0);
	EXPECT_FALSE(IsDead(GrandchildPid));

	FPlatformProcess::TerminateProc(Handle, true);
	ASSERT_TRUE(WaitFor([&]() { return !FPlatformProcess::IsProcRunning(Handle); }));
	int32 ReturnCode = 0;
	ASSERT_TRUE(FPlatformProcess::GetProcReturnCode(Handle, &ReturnCode));
	EXPECT_EQ(ReturnCode, -9);
	EXPECT_TRUE(WaitFor([&]() { return IsDead(GrandchildPid); }));
	FPlatformProcess::CloseProc(Handle);
	FPlatformProcess::ClosePipe(ReadPipe, WritePipe);
}

TEST(ProcessTest, TerminateWithoutTreeSendsSigterm)
{
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/sleep"), TEXT("300"), false, true, true, nullptr, 0, nullptr, nullptr);
	ASSERT_TRUE(Handle.IsValid());
	FPlatformProcess::TerminateProc(Handle);
	FPlatformProcess::WaitForProc(Handle);
	int32 ReturnCode = 0;
	ASSERT_TRUE(FPlatformProcess::GetProcReturnCode(Handle, &ReturnCode));
	EXPECT_EQ(ReturnCode, -15);
	FPlatformProcess::CloseProc(Handle);
	FPlatformProcess::CloseProc(Handle); // closing twice is harmless
}

TEST(ProcessTest, CloseProcOfARunningProcessDoesNotBlock)
{
	FProcHandle Handle = FPlatformProcess::CreateProc(TEXT("/bin/sleep"), TEXT("0.3"), false, true, true, nullptr, 0, nullptr, nullptr);
	ASSERT_TRUE(Handle.IsValid());
	const int Pid = (int)Handle.GetProcessId();
	FPlatformProcess::CloseProc(Handle); // a hang here would be the failure
	EXPECT_FALSE(Handle.IsValid());
	// Reaped in the background once it ends: no zombie is left.
	EXPECT_TRUE(WaitFor([&]() { return !std::ifstream("/proc/" + std::to_string(Pid) + "/stat").good(); }));
}

TEST(ProcessTest, ReadPipeHoldsACutUtf8SequenceForTheNextRead)
{
	void* ReadPipe = nullptr;
	void* WritePipe = nullptr;
	ASSERT_TRUE(FPlatformProcess::CreatePipe(ReadPipe, WritePipe));
	EXPECT_EQ(U8(FPlatformProcess::ReadPipe(ReadPipe)), ""); // nothing there: returns at once

	const uint8 First[] = { 'a', 0xE2, 0x82 }; // "a" and the first two bytes of the euro sign
	const uint8 Second[] = { 0xAC, 'b' };
	ASSERT_TRUE(FPlatformProcess::WritePipe(WritePipe, First, 3));
	EXPECT_EQ(U8(FPlatformProcess::ReadPipe(ReadPipe)), "a");
	ASSERT_TRUE(FPlatformProcess::WritePipe(WritePipe, Second, 2));
	EXPECT_EQ(U8(FPlatformProcess::ReadPipe(ReadPipe)), "\xE2\x82\xAC" "b");

	const uint8 Invalid[] = { 0xFF, 'c' };
	ASSERT_TRUE(FPlatformProcess::WritePipe(WritePipe, Invalid, 2));
	EXPECT_EQ(U8(FPlatformProcess::ReadPipe(ReadPipe)), "?c");

	ASSERT_TRUE(FPlatformProcess::WritePipe(WritePipe, FString(u"x\u00e9")));
	TArray<uint8> Raw;
	ASSERT_TRUE(FPlatformProcess::ReadPipeToArray(ReadPipe, Raw));
	EXPECT_EQ(Raw, (TArray<uint8>{ 'x', 0xC3, 0xA9 }));
	EXPECT_FALSE(FPlatformProcess::ReadPipeToArray(ReadPipe, Raw));
	FPlatformProcess::ClosePipe(ReadPipe, WritePipe);
}

TEST(ProcessTest, WritingToAPipeWithoutAReaderFailsInsteadOfKillingTheHost)
{
	void* ReadPipe = nullptr;
	void* WritePipe = nullptr;
	ASSERT_TRUE(FPlatformProcess::CreatePipe(ReadPipe, WritePipe));
	FPlatformProcess::ClosePipe(ReadPipe, nullptr);
	EXPECT_FALSE(FPlatformProcess::WritePipe(WritePipe, FString(TEXT("lost"))));
	FPlatformProcess::ClosePipe(nullptr, WritePipe);
}

TEST(ProcessTest, SleepOnAFrozenClockReturnsAtOnce)
{
	UE::StandIn::FScopedFrozenClock Frozen;
	const double Before = FPlatformTime::Seconds();
	FPlatformProcess::Sleep(86400.0f);
	EXPECT_DOUBLE_EQ(FPlatformTime::Seconds() - Before, 86400.0);
}

// -------------------------------------------------------------------------------------------------

TEST(EnvironmentTest, OverlayComesFirstAndTheLiveEnvironmentIsReadEachTime)
{
	UE::StandIn::FScopedEnvironmentOverlay Overlay;
	setenv("ORVANE_ENV_TEST", "real", 1);
	EXPECT_EQ(U8(FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANE_ENV_TEST"))), "real");
	setenv("ORVANE_ENV_TEST", "changed", 1);
	EXPECT_EQ(U8(FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANE_ENV_TEST"))), "changed");

	Overlay.Set(TEXT("ORVANE_ENV_TEST"), TEXT("overlay"));
	EXPECT_EQ(U8(FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANE_ENV_TEST"))), "overlay");
	Overlay.Unset(TEXT("ORVANE_ENV_TEST"));
	EXPECT_EQ(U8(FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANE_ENV_TEST"))), "");
	EXPECT_STREQ(getenv("ORVANE_ENV_TEST"), "changed"); // the real environment is untouched
	UE::StandIn::ClearEnvironmentOverlay();
	EXPECT_EQ(U8(FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANE_ENV_TEST"))), "changed");

	setenv("ORVANE_ENV_TEST", "", 1);
	EXPECT_EQ(U8(FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANE_ENV_TEST"))), ""); // empty reads like unset
	FPlatformMisc::SetEnvironmentVar(TEXT("ORVANE_ENV_TEST"), TEXT("set"));
	EXPECT_STREQ(getenv("ORVANE_ENV_TEST"), "set");
	FPlatformMisc::SetEnvironmentVar(TEXT("ORVANE_ENV_TEST"), TEXT(""));
	EXPECT_EQ(getenv("ORVANE_ENV_TEST"), nullptr);
	EXPECT_EQ(U8(FPlatformMisc::GetEnvironmentVariable(TEXT(""))), "");
}

TEST(EnvironmentTest, ChildProcessesSeeTheOverlay)
{
	UE::StandIn::FScopedEnvironmentOverlay Overlay;
	setenv("ORVANE_ENV_HIDDEN", "visible", 1);
	Overlay.Set(TEXT("ORVANE_ENV_CHILD"), TEXT("from-overlay"));
	Overlay.Unset(TEXT("ORVANE_ENV_HIDDEN"));
	FString StdOut;
	int32 ReturnCode = -1;
	ASSERT_TRUE(FPlatformProcess::ExecProcess(TEXT("/bin/sh"), TEXT("-c \"printf '%s|%s' $ORVANE_ENV_CHILD ${ORVANE_ENV_HIDDEN-unset}\""), &ReturnCode, &StdOut, nullptr));
	EXPECT_EQ(U8(StdOut), "from-overlay|unset");
	unsetenv("ORVANE_ENV_HIDDEN");
}

TEST(EnvironmentTest, UserFoldersFollowHomeOrThePasswordDatabase)
{
	UE::StandIn::FScopedEnvironmentOverlay Overlay;
	Overlay.Set(TEXT("HOME"), TEXT("/home/tester"));
	EXPECT_EQ(U8(FPlatformProcess::UserHomeDir()), "/home/tester/");
	EXPECT_EQ(U8(FPlatformProcess::UserSettingsDir()), "/home/tester/.config/");
	EXPECT_EQ(U8(FPlatformProcess::UserDir()), "/home/tester/Documents/");

	passwd* Entry = getpwuid(getuid());
	ASSERT_NE(Entry, nullptr);
	std::string Expected = Entry->pw_dir;
	if (Expected.empty() || Expected.back() != '/') { Expected += "/"; }
	Overlay.Unset(TEXT("HOME"));
	EXPECT_EQ(U8(FPlatformProcess::UserHomeDir()), Expected);
	Overlay.Set(TEXT("HOME"), TEXT(""));
	EXPECT_EQ(U8(FPlatformProcess::UserHomeDir()), Expected);
	EXPECT_EQ(U8(FPlatformProcess::UserName(false)), Entry->pw_name);
}

TEST(EnvironmentTest, LoginAndMachineIdsAreStableAndOverridable)
{
	UE::StandIn::FScopedEnvironmentOverlay Overlay;
	const FString LoginId = FPlatformMisc::GetLoginId();
	EXPECT_EQ(LoginId.Len(), 32);
	for (const TCHAR C : LoginId) { EXPECT_TRUE((C >= '0' && C <= '9') || (C >= 'a' && C <= 'f')); }
	EXPECT_EQ(U8(FPlatformMisc::GetLoginId()), U8(LoginId));
	const FGuid MachineId = FPlatformMisc::GetMachineId();
	EXPECT_TRUE(MachineId.IsValid());
	EXPECT_EQ(FPlatformMisc::GetMachineId(), MachineId);
	EXPECT_EQ(U8(FGenericPlatformMisc::GetLoginId()), U8(LoginId));

	UE::StandIn::SetLoginIdOverride(TEXT("0123456789abcdef0123456789abcdef"));
	UE::StandIn::SetMachineIdOverride(FGuid(1, 2, 3, 4));
	EXPECT_EQ(U8(FPlatformMisc::GetLoginId()), "0123456789abcdef0123456789abcdef");
	EXPECT_EQ(FPlatformMisc::GetMachineId(), FGuid(1, 2, 3, 4));
	UE::StandIn::SetLoginIdOverride(FString());
	EXPECT_EQ(U8(FPlatformMisc::GetLoginId()), U8(LoginId));
}

TEST(PlatformTest, NamesAndLaunches)
{
	char Host[256] = {};
	gethostname(Host, sizeof(Host) - 1);
	EXPECT_EQ(U8(FPlatformProcess::ComputerName()), Host);
	EXPECT_EQ(FPlatformProcess::GetCurrentProcessId(), (uint32)getpid());
	EXPECT_GE(FPlatformMisc::NumberOfCores(), 1);

	UE::StandIn::ClearRecordedLaunches();
	FString Error = TEXT("stale");
	FPlatformProcess::LaunchURL(TEXT("https://example.invalid/page"), nullptr, &Error);
	EXPECT_TRUE(FPlatformProcess::LaunchFileInDefaultExternalApplication(TEXT("/tmp/file.txt")));
	const TArray<UE::StandIn::FRecordedLaunch> Launches = UE::StandIn::GetRecordedLaunches();
	ASSERT_EQ(Launches.Num(), 2);
	EXPECT_EQ(U8(Launches[0].Kind), "URL");
	EXPECT_EQ(U8(Launches[0].Target), "https://example.invalid/page");
	EXPECT_EQ(U8(Launches[1].Kind), "File");
	EXPECT_EQ(U8(Launches[1].Target), "/tmp/file.txt");
	EXPECT_TRUE(Error.IsEmpty());
	UE::StandIn::ClearRecordedLaunches();
	EXPECT_EQ(UE::StandIn::GetRecordedLaunches().Num(), 0);
}
