#include "TestSupport.h"

#include <chrono>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace UE::StandIn::Test
{
	FTempDir::FTempDir()
	{
		std::string Template = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
		char* Made = mkdtemp(Template.data());
		Dir = FString(UTF8_TO_TCHAR(Made ? Made : ""));
	}

	FTempDir::~FTempDir()
	{
		std::error_code Ignored;
		std::filesystem::remove_all(PathUtf8(), Ignored);
	}

	std::string FTempDir::PathUtf8() const { return TCHAR_TO_UTF8(*Dir); }

	FScopedFullDisk::FScopedFullDisk()
	{
		struct sigaction Ignore {};
		Ignore.sa_handler = SIG_IGN;
		sigemptyset(&Ignore.sa_mask);
		sigaction(SIGXFSZ, &Ignore, &PreviousAction);
		getrlimit(RLIMIT_FSIZE, &PreviousLimit);
		struct rlimit Full = PreviousLimit;
		Full.rlim_cur = 0;
		setrlimit(RLIMIT_FSIZE, &Full);
	}

	FScopedFullDisk::~FScopedFullDisk()
	{
		setrlimit(RLIMIT_FSIZE, &PreviousLimit);
		sigaction(SIGXFSZ, &PreviousAction, nullptr);
	}

	std::string ReadFileBytes(const std::string& Path)
	{
		std::ifstream In(Path, std::ios::binary);
		std::ostringstream Out;
		Out << In.rdbuf();
		return Out.str();
	}

	void WriteFileBytes(const std::string& Path, const std::string& Bytes)
	{
		std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
		std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
		Out << Bytes;
	}

	int PickFreeLoopbackPort()
	{
		const int Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
		socklen_t Length = sizeof(Address);
		::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
		::close(Socket);
		return ntohs(Address.sin_port);
	}

	FConnectionRecorder::FConnectionRecorder()
	{
		ListenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t Length = sizeof(Address);
		::bind(ListenSocket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
		::listen(ListenSocket, 16);
		::getsockname(ListenSocket, reinterpret_cast<sockaddr*>(&Address), &Length);
		ListenPort = ntohs(Address.sin_port);
		Thread = std::thread([this] { Run(); });
	}

	FConnectionRecorder::~FConnectionRecorder()
	{
		bStop = true;
		Thread.join();
		::close(ListenSocket);
	}

	std::vector<std::string> FConnectionRecorder::Received() const
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		return Connections;
	}

	void FConnectionRecorder::Run()
	{
		while (!bStop)
		{
			pollfd Listening{ ListenSocket, POLLIN, 0 };
			if (::poll(&Listening, 1, 50) <= 0) { continue; }
			const int Client = ::accept4(ListenSocket, nullptr, nullptr, SOCK_CLOEXEC);
			if (Client < 0) { continue; }
			std::string First;
			pollfd Reading{ Client, POLLIN, 0 };
			char Buffer[4096];
			if (::poll(&Reading, 1, 2000) > 0)
			{
				const ssize_t Count = ::recv(Client, Buffer, sizeof(Buffer), 0);
				if (Count > 0) { First.assign(Buffer, (size_t)Count); }
			}
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				Connections.push_back(First);
			}
			const std::string Answer = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
			::send(Client, Answer.data(), Answer.size(), MSG_NOSIGNAL);
			::close(Client);
		}
	}

	FRawConnection::FRawConnection(int Port, int TimeoutSeconds)
	{
		// Close-on-exec: a load generator started beside many of these must not inherit them (wrk cannot watch
		// sockets numbered past its few connections, and counts them as failed connects).
		Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		Address.sin_port = htons((uint16_t)Port);
		timeval Timeout{ TimeoutSeconds, 0 };
		::setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof(Timeout));
		::setsockopt(Socket, SOL_SOCKET, SO_SNDTIMEO, &Timeout, sizeof(Timeout));
		if (::connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0)
		{
			::close(Socket);
			Socket = -1;
		}
	}

	FRawConnection::~FRawConnection()
	{
		if (Socket >= 0) { ::close(Socket); }
	}

	bool FRawConnection::Send(const std::string& Bytes)
	{
		for (size_t Done = 0; Socket >= 0 && Done < Bytes.size();)
		{
			const ssize_t Sent = ::send(Socket, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
			if (Sent <= 0) { return false; }
			Done += (size_t)Sent;
		}
		return Socket >= 0;
	}

	bool FRawConnection::HasAnswered() const
	{
		pollfd Poll{ Socket, POLLIN, 0 };
		return Socket >= 0 && ::poll(&Poll, 1, 0) > 0;
	}

	std::string FRawConnection::ReadUntil(const std::string& Text)
	{
		char Buffer[8192];
		while (Socket >= 0 && (Text.empty() || Received.find(Text) == std::string::npos))
		{
			const ssize_t Count = ::recv(Socket, Buffer, sizeof(Buffer), 0);
			if (Count <= 0) { break; }
			Received.append(Buffer, (size_t)Count);
		}
		return Received;
	}

	std::string FRawConnection::ReadUntilClosed() { return ReadUntil(std::string()); }

	FTricklingClients::FTricklingClients(int InPort, size_t Count, FPiece InOpening, FPiece InTrickle)
		: Port(InPort), Opening(MoveTemp(InOpening)), Trickle(MoveTemp(InTrickle)), Connections(Count), Steps(Count, 0)
	{
		Thread = std::thread([this] { Run(); });
	}

	FTricklingClients::~FTricklingClients()
	{
		bStop = true;
		Thread.join();
	}

	void FTricklingClients::Run()
	{
		for (int Tick = 0; !bStop; ++Tick)
		{
			for (size_t Index = 0; Index < Connections.size() && !bStop; ++Index)
			{
				std::unique_ptr<FRawConnection>& Connection = Connections[Index];
				if (!Connection || !Connection->IsOpen() || Connection->HasAnswered())
				{
					ReconnectCount += Connection ? 1 : 0;
					Connection = std::make_unique<FRawConnection>(Port, 5);
					Steps[Index] = 0;
					Connection->Send(Opening(Index, 0));
				}
				else if ((Tick + (int)Index) % 20 == 0) // every 2 s, spread over the clients
				{
					Connection->Send(Trickle(Index, ++Steps[Index]));
				}
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
	}

	void RaiseOpenFileLimit()
	{
		rlimit Limit{};
		if (::getrlimit(RLIMIT_NOFILE, &Limit) == 0 && Limit.rlim_cur < Limit.rlim_max)
		{
			Limit.rlim_cur = Limit.rlim_max;
			::setrlimit(RLIMIT_NOFILE, &Limit);
		}
	}

	std::string StatusLineOf(const std::string& Answer)
	{
		return Answer.rfind("HTTP/", 0) == 0 ? Answer.substr(0, Answer.find("\r\n")) : std::string();
	}

	void CopyProjectWithPlugin(const std::string& SourceProject, const std::string& Dest, const std::string& PluginStageDir)
	{
		namespace fs = std::filesystem;
		fs::create_directories(Dest + "/Plugins");
		for (const fs::directory_entry& Entry : fs::directory_iterator(SourceProject))
		{
			const std::string Name = Entry.path().filename().string();
			if (Name == "Plugins" || Name == "Saved" || Name == "Intermediate") { continue; }
			fs::copy(Entry.path(), Dest + "/" + Name, fs::copy_options::recursive);
		}
		fs::create_directory_symlink(PluginStageDir, Dest + "/Plugins/OrvaneAI");
	}
}

bool UE::StandIn::Test::MakeFifo(const std::string& Path)
{
	std::error_code Ignored;
	std::filesystem::create_directories(std::filesystem::path(Path).parent_path(), Ignored);
	return ::mkfifo(Path.c_str(), 0600) == 0;
}

namespace
{
	struct FFileIdentity
	{
		dev_t Device = 0;
		ino_t Inode = 0;
		bool operator==(const FFileIdentity& Other) const { return Device == Other.Device && Inode == Other.Inode; }
	};

	bool IdentityOf(const std::string& Path, FFileIdentity& Out)
	{
		struct stat Status;
		if (::stat(Path.c_str(), &Status) != 0) { return false; }
		Out = { Status.st_dev, Status.st_ino };
		return true;
	}

	/** A NUL-terminated path in this process's memory, read without trusting the address. */
	std::string PathAt(unsigned long long Address)
	{
		char Buffer[PATH_MAX] = {};
		iovec Local{ Buffer, sizeof(Buffer) - 1 };
		iovec Remote{ reinterpret_cast<void*>(Address), sizeof(Buffer) - 1 };
		const ssize_t Read = ::process_vm_readv(::getpid(), &Local, 1, &Remote, 1, 0);
		return Read > 0 ? std::string(Buffer, ::strnlen(Buffer, (size_t)Read)) : std::string();
	}

	/** The file an open names: Path itself when absolute, else under the folder of the descriptor it is relative to. */
	std::string OpenedPath(long long DirectoryFd, const std::string& Path)
	{
		if (Path.empty() || Path[0] == '/') { return Path; }
		const std::string Folder = DirectoryFd == AT_FDCWD ? std::string(".") : "/proc/self/fd/" + std::to_string(DirectoryFd);
		return Folder + "/" + Path;
	}

	enum class EThreadWait { Elsewhere, OnTheFile, Unknown };

	/**
	 * What the thread sleeps in, from the kernel's record of its system call: an open of the file by name, a read
	 * or write of a descriptor of it, or anything else (a running thread has no record). A non-blocking open that
	 * a busy machine paused is not asleep in it.
	 */
	/** True while the thread sleeps ("S"); a thread that only lost its processor inside a system call is runnable. */
	bool IsAsleep(pid_t Thread)
	{
		std::ifstream In("/proc/self/task/" + std::to_string(Thread) + "/stat");
		std::string Line;
		if (!In || !std::getline(In, Line)) { return false; }
		const size_t NameEnd = Line.rfind(')');
		return NameEnd != std::string::npos && NameEnd + 2 < Line.size() && Line[NameEnd + 2] == 'S';
	}

	EThreadWait WhereThreadWaits(pid_t Thread, const FFileIdentity& File)
	{
		std::ifstream In("/proc/self/task/" + std::to_string(Thread) + "/syscall");
		std::string Line;
		if (!In || !std::getline(In, Line)) { return EThreadWait::Unknown; }
		std::istringstream Fields(Line);
		std::string Token;
		std::vector<unsigned long long> Values;
		while (Fields >> Token) { Values.push_back(std::strtoull(Token.c_str(), nullptr, 0)); }
		if (Values.size() < 3 || !std::isdigit((unsigned char)Line[0])) { return EThreadWait::Elsewhere; }
		const long Number = (long)Values[0];
		std::string Path;
		if (Number == SYS_openat) { Path = OpenedPath((long long)(int)Values[1], PathAt(Values[2])); }
#ifdef SYS_open
		else if (Number == SYS_open) { Path = PathAt(Values[1]); }
#endif
		else if (Number == SYS_read || Number == SYS_write || Number == SYS_readv || Number == SYS_writev || Number == SYS_pread64 || Number == SYS_pwrite64)
		{
			Path = "/proc/self/fd/" + std::to_string(Values[1]);
		}
		FFileIdentity Waited;
		const bool bOnTheFile = !Path.empty() && IdentityOf(Path, Waited) && Waited == File;
		return bOnTheFile && IsAsleep(Thread) ? EThreadWait::OnTheFile : EThreadWait::Elsewhere;
	}

	/** Where the kernel cannot tell what a thread waits in, only a long wait counts as stuck. */
	constexpr auto StuckWithoutRecord = std::chrono::seconds(60);
}

bool UE::StandIn::Test::FinishesWithoutBlockingOnFifo(const std::string& FifoPath, const std::function<void()>& Step)
{
	// Step runs on the calling thread (it may need to be the game thread). A watchdog watches what that thread
	// waits in: seen twice in a row waiting on the FIFO, the step is stuck on it (a FIFO waits for its partner
	// forever), however slowly the machine runs; the watchdog then releases it so the test ends.
	FFileIdentity Fifo;
	const bool bKnown = IdentityOf(FifoPath, Fifo);
	const pid_t StepThread = (pid_t)::syscall(SYS_gettid);
	std::promise<void> Finished;
	std::future<void> FinishedSignal = Finished.get_future();
	std::future<bool> Released = std::async(std::launch::async, [&FinishedSignal, &FifoPath, bKnown, Fifo, StepThread]()
	{
		const auto Started = std::chrono::steady_clock::now();
		int SeenWaiting = 0;
		while (FinishedSignal.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
		{
			const EThreadWait Wait = bKnown ? WhereThreadWaits(StepThread, Fifo) : EThreadWait::Unknown;
			SeenWaiting = Wait == EThreadWait::OnTheFile ? SeenWaiting + 1 : 0;
			const bool bStuck = SeenWaiting >= 2 || (Wait == EThreadWait::Unknown && std::chrono::steady_clock::now() - Started > StuckWithoutRecord);
			if (!bStuck) { continue; }
			// A reader blocks until a writer opens, a writer until a reader does: open both ends, again and again,
			// since a stuck step may open the FIFO once more after each release.
			do
			{
				const int Writer = ::open(FifoPath.c_str(), O_WRONLY | O_NONBLOCK);
				const int Reader = ::open(FifoPath.c_str(), O_RDONLY | O_NONBLOCK);
				if (Writer >= 0) { ::close(Writer); }
				if (Reader >= 0) { ::close(Reader); }
			} while (FinishedSignal.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
			return true;
		}
		return false;
	});
	Step();
	Finished.set_value();
	return !Released.get();
}
