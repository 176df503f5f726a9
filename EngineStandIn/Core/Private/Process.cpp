// FPlatformProcess: child processes and pipes (posix_spawn), sleeping on the stand-in clock, user folders,
// shared libraries and recorded URL launches.
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformMisc.h"
#include "StandIn/Clock.h"
#include "StandIn/LaunchRecorder.h"
#include "Containers/StringConv.h"
#include "PlatformInternal.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace UE::Core::Private
{
	struct FProcState
	{
		pid_t Pid = 0;
		std::mutex Mutex;
		bool bReaped = false;        // waitpid has consumed the process (or it was handed to a reaper)
		bool bHasReturnCode = false;
		int32 ReturnCode = 0;

		~FProcState();
	};
}

namespace
{
	using UE::Core::Private::FProcState;

	// A pipe end as the engine API passes it around (void*).
	struct FPipe
	{
		int Fd = -1;
		std::mutex Mutex;
		std::string Pending; // the start of a UTF-8 sequence whose rest has not arrived yet
	};

	FPipe* AsPipe(void* Pipe) { return static_cast<FPipe*>(Pipe); }

	std::string ToUtf8(const TCHAR* Text) { return Text ? std::string(TCHAR_TO_UTF8(Text)) : std::string(); }

	// Whitespace separates arguments; double quotes group text (whitespace included) and are dropped.
	std::vector<std::string> SplitParams(const std::string& Params)
	{
		std::vector<std::string> Arguments;
		std::string Current;
		bool bInQuotes = false;
		bool bHasArgument = false;
		for (const char C : Params)
		{
			if (C == '"')
			{
				bInQuotes = !bInQuotes;
				bHasArgument = true;
			}
			else if (!bInQuotes && (C == ' ' || C == '\t' || C == '\n' || C == '\r'))
			{
				if (bHasArgument) { Arguments.push_back(Current); }
				Current.clear();
				bHasArgument = false;
			}
			else
			{
				Current += C;
				bHasArgument = true;
			}
		}
		if (bHasArgument) { Arguments.push_back(Current); }
		return Arguments;
	}

	void RecordExitStatus(FProcState& State, int Status)
	{
		State.bReaped = true;
		if (WIFEXITED(Status)) { State.ReturnCode = WEXITSTATUS(Status); State.bHasReturnCode = true; }
		else if (WIFSIGNALED(Status)) { State.ReturnCode = -WTERMSIG(Status); State.bHasReturnCode = true; }
	}

	// Caller holds State.Mutex. True while the process runs.
	bool PollLocked(FProcState& State)
	{
		if (State.bReaped) { return false; }
		int Status = 0;
		pid_t Result;
		do { Result = ::waitpid(State.Pid, &Status, WNOHANG); } while (Result < 0 && errno == EINTR);
		if (Result == 0) { return true; }
		if (Result == State.Pid) { RecordExitStatus(State, Status); }
		else { State.bReaped = true; } // not our child any more: nothing left to wait for
		return false;
	}

	// Nobody will ask for this process again: reap it when it ends, without making anyone wait.
	void ReapInBackground(pid_t Pid)
	{
		std::thread([Pid]()
		{
			int Status = 0;
			while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {}
		}).detach();
	}

	struct FSpawnRequest
	{
		std::string Program;
		std::vector<std::string> Arguments;
		std::string WorkingDirectory;
		int StdinFd = -1;  // -1: /dev/null
		int StdoutFd = -1; // -1: the host's
		int StderrFd = -1; // -1: the host's
	};

	// posix_spawn rather than fork: safe in a threaded host, and a program that cannot start is reported
	// here as an error instead of a child that exits at once.
	bool Spawn(const FSpawnRequest& Request, pid_t& OutPid)
	{
		if (Request.Program.empty()) { return false; }
		posix_spawn_file_actions_t Actions;
		posix_spawn_file_actions_init(&Actions);
		if (Request.StdinFd >= 0) { posix_spawn_file_actions_adddup2(&Actions, Request.StdinFd, STDIN_FILENO); }
		else { posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0); }
		if (Request.StdoutFd >= 0) { posix_spawn_file_actions_adddup2(&Actions, Request.StdoutFd, STDOUT_FILENO); }
		if (Request.StderrFd >= 0) { posix_spawn_file_actions_adddup2(&Actions, Request.StderrFd, STDERR_FILENO); }
		if (!Request.WorkingDirectory.empty()) { posix_spawn_file_actions_addchdir_np(&Actions, Request.WorkingDirectory.c_str()); }
		// Descriptors the host opened without close-on-exec (sockets, files) stay out of the child.
		posix_spawn_file_actions_addclosefrom_np(&Actions, 3);

		posix_spawnattr_t Attributes;
		posix_spawnattr_init(&Attributes);
		posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
		posix_spawnattr_setpgroup(&Attributes, 0); // its own group, so a whole tree can be stopped at once
		sigset_t Signals;
		sigemptyset(&Signals);
		posix_spawnattr_setsigmask(&Attributes, &Signals);
		sigfillset(&Signals); // signals the host ignores (SIGPIPE) must not stay ignored in the child
		sigdelset(&Signals, SIGKILL);
		sigdelset(&Signals, SIGSTOP);
		posix_spawnattr_setsigdefault(&Attributes, &Signals);

		std::vector<char*> Argv;
		Argv.push_back(const_cast<char*>(Request.Program.c_str()));
		for (const std::string& Argument : Request.Arguments) { Argv.push_back(const_cast<char*>(Argument.c_str())); }
		Argv.push_back(nullptr);
		const std::vector<std::string> Environment = UE::Core::Private::BuildChildEnvironment();
		std::vector<char*> Envp;
		for (const std::string& Entry : Environment) { Envp.push_back(const_cast<char*>(Entry.c_str())); }
		Envp.push_back(nullptr);

		const bool bSearchPath = Request.Program.find('/') == std::string::npos;
		const int Error = bSearchPath
			? posix_spawnp(&OutPid, Request.Program.c_str(), &Actions, &Attributes, Argv.data(), Envp.data())
			: posix_spawn(&OutPid, Request.Program.c_str(), &Actions, &Attributes, Argv.data(), Envp.data());
		posix_spawnattr_destroy(&Attributes);
		posix_spawn_file_actions_destroy(&Actions);
		return Error == 0;
	}

	// Appends everything the descriptor has now; stops at "would block" or end of file.
	void ReadAvailable(int Fd, std::string& Out)
	{
		char Buffer[65536];
		while (true)
		{
			const ssize_t Got = ::read(Fd, Buffer, sizeof(Buffer));
			if (Got > 0) { Out.append(Buffer, (size_t)Got); continue; }
			if (Got < 0 && errno == EINTR) { continue; }
			return;
		}
	}

	// The length of Bytes without a UTF-8 sequence cut off at its end.
	size_t CompleteUtf8Length(const std::string& Bytes)
	{
		const size_t Size = Bytes.size();
		for (size_t Back = 1; Back <= 4 && Back <= Size; ++Back)
		{
			const unsigned char C = (unsigned char)Bytes[Size - Back];
			if ((C & 0xC0) == 0x80) { continue; } // a continuation byte: the lead is further back
			const size_t Needed = (C & 0xE0) == 0xC0 ? 2 : (C & 0xF0) == 0xE0 ? 3 : (C & 0xF8) == 0xF0 ? 4 : 1;
			return Needed > Back ? Size - Back : Size;
		}
		return Size;
	}

	bool WriteAll(int Fd, const uint8* Data, int32 Length, int32& OutWritten)
	{
		// A reader that went away must fail this write, not end the host with SIGPIPE.
		sigset_t PipeSignal, Previous;
		sigemptyset(&PipeSignal);
		sigaddset(&PipeSignal, SIGPIPE);
		pthread_sigmask(SIG_BLOCK, &PipeSignal, &Previous);
		OutWritten = 0;
		bool bBrokenPipe = false;
		while (OutWritten < Length)
		{
			const ssize_t Put = ::write(Fd, Data + OutWritten, (size_t)(Length - OutWritten));
			if (Put < 0 && errno == EINTR) { continue; }
			if (Put <= 0) { bBrokenPipe = errno == EPIPE; break; }
			OutWritten += (int32)Put;
		}
		if (bBrokenPipe)
		{
			const timespec Now = { 0, 0 };
			sigtimedwait(&PipeSignal, nullptr, &Now);
		}
		pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
		return OutWritten == Length;
	}

	FString FromUtf8(const std::string& Bytes)
	{
		return FString(UE::Core::Private::Utf8ToUtf16(Bytes.data(), (int32)Bytes.size()));
	}

	FString ExecutableFile()
	{
		std::vector<char> Buffer(PATH_MAX);
		const ssize_t Length = ::readlink("/proc/self/exe", Buffer.data(), Buffer.size() - 1);
		return Length > 0 ? UE::Core::Private::FromNativePath(std::string(Buffer.data(), (size_t)Length)) : FString(TEXT("/"));
	}

	// Per-thread storage behind the engine's const TCHAR* returns whose value may change between calls.
	const TCHAR* Keep(FString Value)
	{
		thread_local FString Slots[4];
		thread_local int32 Next = 0;
		FString& Slot = Slots[Next];
		Next = (Next + 1) % 4;
		Slot = MoveTemp(Value);
		return *Slot;
	}

	struct FLaunchLog
	{
		std::mutex Mutex;
		TArray<UE::StandIn::FRecordedLaunch> Launches;
	};

	FLaunchLog& LaunchLog()
	{
		static FLaunchLog Log;
		return Log;
	}

	void RecordLaunch(const TCHAR* Kind, const TCHAR* Target, const TCHAR* Params)
	{
		FLaunchLog& Log = LaunchLog();
		std::lock_guard<std::mutex> Lock(Log.Mutex);
		Log.Launches.Add(UE::StandIn::FRecordedLaunch{ FString(Kind), FString(Target ? Target : TEXT("")), FString(Params ? Params : TEXT("")) });
	}
}

UE::Core::Private::FProcState::~FProcState()
{
	// The last handle is gone without CloseProc: still never leave a zombie behind.
	if (!bReaped && Pid > 0)
	{
		ReapInBackground(Pid);
	}
}

namespace UE::StandIn
{
	TArray<FRecordedLaunch> GetRecordedLaunches()
	{
		FLaunchLog& Log = LaunchLog();
		std::lock_guard<std::mutex> Lock(Log.Mutex);
		return Log.Launches;
	}

	void ClearRecordedLaunches()
	{
		FLaunchLog& Log = LaunchLog();
		std::lock_guard<std::mutex> Lock(Log.Mutex);
		Log.Launches.Reset();
	}
}

uint32 FProcHandle::GetProcessId() const { return State ? (uint32)State->Pid : 0; }

// -------------------------------------------------------------------------------------------------
// Processes

FProcHandle FGenericPlatformProcess::CreateProc(const TCHAR* URL, const TCHAR* Parms, bool bLaunchDetached, bool bLaunchHidden, bool bLaunchReallyHidden,
	uint32* OutProcessID, int32 PriorityModifier, const TCHAR* OptionalWorkingDirectory, void* PipeWriteChild, void* PipeReadChild)
{
	if (OutProcessID) { *OutProcessID = 0; }
	FSpawnRequest Request;
	Request.Program = UE::Core::Private::ToNativePath(URL);
	Request.Arguments = SplitParams(ToUtf8(Parms));
	Request.WorkingDirectory = OptionalWorkingDirectory ? UE::Core::Private::ToNativePath(OptionalWorkingDirectory) : std::string();
	Request.StdinFd = PipeReadChild ? AsPipe(PipeReadChild)->Fd : -1;
	Request.StdoutFd = PipeWriteChild ? AsPipe(PipeWriteChild)->Fd : -1;

	pid_t Pid = 0;
	if (!Spawn(Request, Pid))
	{
		return FProcHandle();
	}
	FProcHandle Handle;
	Handle.State = std::make_shared<FProcState>();
	Handle.State->Pid = Pid;
	if (OutProcessID) { *OutProcessID = (uint32)Pid; }
	return Handle;
}

bool FGenericPlatformProcess::IsProcRunning(FProcHandle& ProcessHandle)
{
	if (!ProcessHandle.IsValid()) { return false; }
	FProcState& State = *ProcessHandle.State;
	std::lock_guard<std::mutex> Lock(State.Mutex);
	return PollLocked(State);
}

void FGenericPlatformProcess::WaitForProc(FProcHandle& ProcessHandle)
{
	if (!ProcessHandle.IsValid()) { return; }
	FProcState& State = *ProcessHandle.State;
	{
		std::lock_guard<std::mutex> Lock(State.Mutex);
		if (State.bReaped) { return; }
	}
	// Wait without reaping (so the lock is not held while blocked), then reap under the lock.
	siginfo_t Info;
	while (::waitid(P_PID, (id_t)State.Pid, &Info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
	std::lock_guard<std::mutex> Lock(State.Mutex);
	PollLocked(State);
}

void FGenericPlatformProcess::CloseProc(FProcHandle& ProcessHandle)
{
	if (!ProcessHandle.IsValid()) { return; }
	FProcState& State = *ProcessHandle.State;
	{
		std::lock_guard<std::mutex> Lock(State.Mutex);
		if (PollLocked(State))
		{
			State.bReaped = true;
			ReapInBackground(State.Pid);
		}
	}
	ProcessHandle.Reset();
}

void FGenericPlatformProcess::TerminateProc(FProcHandle& ProcessHandle, bool KillTree)
{
	if (!ProcessHandle.IsValid()) { return; }
	FProcState& State = *ProcessHandle.State;
	std::lock_guard<std::mutex> Lock(State.Mutex);
	if (State.bReaped) { return; } // the pid may belong to someone else by now
	if (KillTree) { ::kill(-State.Pid, SIGKILL); }
	else { ::kill(State.Pid, SIGTERM); }
}

bool FGenericPlatformProcess::GetProcReturnCode(FProcHandle& ProcHandle, int32* ReturnCode)
{
	if (!ProcHandle.IsValid()) { return false; }
	FProcState& State = *ProcHandle.State;
	std::lock_guard<std::mutex> Lock(State.Mutex);
	if (PollLocked(State) || !State.bHasReturnCode) { return false; }
	if (ReturnCode) { *ReturnCode = State.ReturnCode; }
	return true;
}

bool FGenericPlatformProcess::IsApplicationRunning(uint32 ProcessId)
{
	return ProcessId != 0 && (::kill((pid_t)ProcessId, 0) == 0 || errno == EPERM);
}

uint32 FGenericPlatformProcess::GetCurrentProcessId() { return (uint32)::getpid(); }

bool FGenericPlatformProcess::ExecProcess(const TCHAR* URL, const TCHAR* Params, int32* OutReturnCode, FString* OutStdOut, FString* OutStdErr,
	const TCHAR* OptionalWorkingDirectory, bool bShouldEndWithParentProcess)
{
	int OutPipe[2] = { -1, -1 };
	int ErrPipe[2] = { -1, -1 };
	if (::pipe2(OutPipe, O_CLOEXEC) != 0) { return false; }
	if (::pipe2(ErrPipe, O_CLOEXEC) != 0) { ::close(OutPipe[0]); ::close(OutPipe[1]); return false; }

	FSpawnRequest Request;
	Request.Program = UE::Core::Private::ToNativePath(URL);
	Request.Arguments = SplitParams(ToUtf8(Params));
	Request.WorkingDirectory = OptionalWorkingDirectory ? UE::Core::Private::ToNativePath(OptionalWorkingDirectory) : std::string();
	Request.StdoutFd = OutPipe[1];
	Request.StderrFd = ErrPipe[1];
	pid_t Pid = 0;
	const bool bStarted = Spawn(Request, Pid);
	// The child has its copies; ours must go so the reads below end when the child is done.
	::close(OutPipe[1]);
	::close(ErrPipe[1]);
	if (!bStarted)
	{
		::close(OutPipe[0]);
		::close(ErrPipe[0]);
		return false;
	}

	std::string StdOut, StdErr;
	pollfd Fds[2] = { { OutPipe[0], POLLIN, 0 }, { ErrPipe[0], POLLIN, 0 } };
	std::string* Sinks[2] = { &StdOut, &StdErr };
	int Open = 2;
	while (Open > 0)
	{
		if (::poll(Fds, 2, -1) < 0)
		{
			if (errno == EINTR) { continue; }
			break;
		}
		for (int i = 0; i < 2; ++i)
		{
			if (Fds[i].fd < 0 || Fds[i].revents == 0) { continue; }
			char Buffer[65536];
			const ssize_t Got = ::read(Fds[i].fd, Buffer, sizeof(Buffer));
			if (Got > 0) { Sinks[i]->append(Buffer, (size_t)Got); continue; }
			if (Got < 0 && errno == EINTR) { continue; }
			::close(Fds[i].fd);
			Fds[i].fd = -1;
			--Open;
		}
	}
	for (const pollfd& Fd : Fds) { if (Fd.fd >= 0) { ::close(Fd.fd); } }

	int Status = 0;
	while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {}
	if (OutReturnCode)
	{
		*OutReturnCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : (WIFSIGNALED(Status) ? -WTERMSIG(Status) : -1);
	}
	if (OutStdOut) { *OutStdOut = FromUtf8(StdOut); }
	if (OutStdErr) { *OutStdErr = FromUtf8(StdErr); }
	return true;
}

// -------------------------------------------------------------------------------------------------
// Pipes

bool FGenericPlatformProcess::CreatePipe(void*& ReadPipe, void*& WritePipe, bool bWritePipeLocal)
{
	int Fds[2];
	if (::pipe2(Fds, O_CLOEXEC) != 0)
	{
		ReadPipe = WritePipe = nullptr;
		return false;
	}
	// The host's end never blocks on reads; the child's end stays blocking, as programs expect.
	if (!bWritePipeLocal) { ::fcntl(Fds[0], F_SETFL, ::fcntl(Fds[0], F_GETFL) | O_NONBLOCK); }
	FPipe* Reader = new FPipe();
	Reader->Fd = Fds[0];
	FPipe* Writer = new FPipe();
	Writer->Fd = Fds[1];
	ReadPipe = Reader;
	WritePipe = Writer;
	return true;
}

void FGenericPlatformProcess::ClosePipe(void* ReadPipe, void* WritePipe)
{
	for (void* Pipe : { ReadPipe, WritePipe })
	{
		if (FPipe* End = AsPipe(Pipe))
		{
			::close(End->Fd);
			delete End;
		}
	}
}

FString FGenericPlatformProcess::ReadPipe(void* ReadPipe)
{
	FPipe* Pipe = AsPipe(ReadPipe);
	if (!Pipe) { return FString(); }
	std::lock_guard<std::mutex> Lock(Pipe->Mutex);
	std::string Bytes = MoveTemp(Pipe->Pending);
	Pipe->Pending.clear();
	ReadAvailable(Pipe->Fd, Bytes);
	const size_t Complete = CompleteUtf8Length(Bytes);
	Pipe->Pending = Bytes.substr(Complete);
	return FString(UE::Core::Private::Utf8ToUtf16(Bytes.data(), (int32)Complete));
}

bool FGenericPlatformProcess::ReadPipeToArray(void* ReadPipe, TArray<uint8>& Output)
{
	Output.Reset();
	FPipe* Pipe = AsPipe(ReadPipe);
	if (!Pipe) { return false; }
	std::lock_guard<std::mutex> Lock(Pipe->Mutex);
	std::string Bytes = MoveTemp(Pipe->Pending);
	Pipe->Pending.clear();
	ReadAvailable(Pipe->Fd, Bytes);
	Output.Append((const uint8*)Bytes.data(), (int32)Bytes.size());
	return !Bytes.empty();
}

bool FGenericPlatformProcess::WritePipe(void* WritePipe, const FString& Message, FString* OutWritten)
{
	const std::string Bytes = ToUtf8(*Message);
	int32 Written = 0;
	const bool bAll = FGenericPlatformProcess::WritePipe(WritePipe, (const uint8*)Bytes.data(), (int32)Bytes.size(), &Written);
	if (OutWritten) { *OutWritten = FromUtf8(Bytes.substr(0, (size_t)Written)); }
	return bAll;
}

bool FGenericPlatformProcess::WritePipe(void* WritePipe, const uint8* Data, const int32 DataLength, int32* OutDataWritten)
{
	int32 Written = 0;
	FPipe* Pipe = AsPipe(WritePipe);
	const bool bAll = Pipe && Data && DataLength >= 0 && WriteAll(Pipe->Fd, Data, DataLength, Written);
	if (OutDataWritten) { *OutDataWritten = Written; }
	return bAll;
}

// -------------------------------------------------------------------------------------------------
// Sleeping

void FGenericPlatformProcess::Sleep(float Seconds)
{
	if (UE::StandIn::IsClockFrozen())
	{
		UE::StandIn::AdvanceClock((double)Seconds);
		YieldThread();
		return;
	}
	if (Seconds <= 0.0f)
	{
		YieldThread();
		return;
	}
	timespec Remaining;
	Remaining.tv_sec = (time_t)Seconds;
	Remaining.tv_nsec = (long)(((double)Seconds - (double)Remaining.tv_sec) * 1.0e9);
	while (::nanosleep(&Remaining, &Remaining) < 0 && errno == EINTR) {}
}

void FGenericPlatformProcess::SleepInfinite()
{
	while (true) { ::pause(); }
}

void FGenericPlatformProcess::YieldThread() { ::sched_yield(); }

// -------------------------------------------------------------------------------------------------
// Folders and names

const TCHAR* FGenericPlatformProcess::ExecutablePath()
{
	static const FString Path = ExecutableFile();
	return *Path;
}

const TCHAR* FGenericPlatformProcess::BaseDir()
{
	static const FString Folder = UE::Core::Private::WithTrailingSlash(FString(ExecutablePath()).Left(FString(ExecutablePath()).FindLastCharByPredicate([](TCHAR C) { return C == '/'; })));
	return *Folder;
}

const TCHAR* FGenericPlatformProcess::ExecutableName(bool bRemoveExtension)
{
	const FString Path(ExecutablePath());
	FString Name = Path.Mid(Path.FindLastCharByPredicate([](TCHAR C) { return C == '/'; }) + 1);
	int32 Dot;
	if (bRemoveExtension && Name.FindLastChar('.', Dot) && Dot > 0) { Name.LeftInline(Dot); }
	return Keep(Name);
}

const TCHAR* FGenericPlatformProcess::UserHomeDir() { return Keep(UE::Core::Private::UserHomeFolder()); }
const TCHAR* FGenericPlatformProcess::UserDir() { return Keep(UE::Core::Private::UserHomeFolder() + TEXT("Documents/")); }
const TCHAR* FGenericPlatformProcess::UserSettingsDir() { return Keep(UE::Core::Private::UserHomeFolder() + TEXT(".config/")); }

const TCHAR* FGenericPlatformProcess::UserTempDir()
{
	const FString Temp = FPlatformMisc::GetEnvironmentVariable(TEXT("TMPDIR"));
	return Keep(UE::Core::Private::WithTrailingSlash(Temp.IsEmpty() ? FString(TEXT("/tmp")) : Temp));
}

FString FGenericPlatformProcess::GetCurrentWorkingDirectory()
{
	char Buffer[PATH_MAX];
	return ::getcwd(Buffer, sizeof(Buffer)) ? UE::Core::Private::FromNativePath(Buffer) : FString();
}

const TCHAR* FGenericPlatformProcess::ComputerName()
{
	static const FString Name = []()
	{
		char Host[256] = {};
		::gethostname(Host, sizeof(Host) - 1);
		return FString(UTF8_TO_TCHAR(Host));
	}();
	return *Name;
}

const TCHAR* FGenericPlatformProcess::UserName(bool bOnlyAlphaNumeric)
{
	static const FString Login = []()
	{
		long BufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
		std::vector<char> Buffer((size_t)(BufferSize > 0 ? BufferSize : 16384));
		passwd Entry;
		passwd* Found = nullptr;
		if (::getpwuid_r(::geteuid(), &Entry, Buffer.data(), Buffer.size(), &Found) == 0 && Found && Found->pw_name)
		{
			return FString(UTF8_TO_TCHAR(Found->pw_name));
		}
		return FPlatformMisc::GetEnvironmentVariable(TEXT("USER"));
	}();
	static const FString AlphaNumeric = []()
	{
		FString Result;
		for (const TCHAR C : Login)
		{
			if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')) { Result += C; }
		}
		return Result;
	}();
	return bOnlyAlphaNumeric ? *AlphaNumeric : *Login;
}

// -------------------------------------------------------------------------------------------------
// Shared libraries

void* FGenericPlatformProcess::GetDllHandle(const TCHAR* Filename)
{
	return Filename ? ::dlopen(UE::Core::Private::ToNativePath(Filename).c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
}

void FGenericPlatformProcess::FreeDllHandle(void* DllHandle)
{
	if (DllHandle) { ::dlclose(DllHandle); }
}

void* FGenericPlatformProcess::GetDllExport(void* DllHandle, const TCHAR* ProcName)
{
	return (DllHandle && ProcName) ? ::dlsym(DllHandle, ToUtf8(ProcName).c_str()) : nullptr;
}

// -------------------------------------------------------------------------------------------------
// Launching (recorded only)

void FGenericPlatformProcess::LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* Error)
{
	RecordLaunch(TEXT("URL"), URL, Parms);
	if (Error) { Error->Empty(); }
}

bool FGenericPlatformProcess::LaunchFileInDefaultExternalApplication(const TCHAR* FileName, const TCHAR* Parms, ELaunchVerb::Type Verb, bool bPromptToOpenOnDeny)
{
	RecordLaunch(TEXT("File"), FileName, Parms);
	return true;
}

void FGenericPlatformProcess::ExploreFolder(const TCHAR* FilePath)
{
	RecordLaunch(TEXT("Folder"), FilePath, nullptr);
}
