#include "TestSupport.h"

#include <chrono>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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
		const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
		socklen_t Length = sizeof(Address);
		::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
		::close(Socket);
		return ntohs(Address.sin_port);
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

bool UE::StandIn::Test::FinishesWithoutBlockingOnFifo(const std::string& FifoPath, const std::function<void()>& Step)
{
	// Step runs on the calling thread (it may need to be the game thread); a watchdog releases it when stuck.
	std::promise<void> Finished;
	std::future<void> FinishedSignal = Finished.get_future();
	std::future<bool> Released = std::async(std::launch::async, [&FinishedSignal, &FifoPath]()
	{
		if (FinishedSignal.wait_for(std::chrono::seconds(2)) == std::future_status::ready) { return false; }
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
	});
	Step();
	Finished.set_value();
	return !Released.get();
}
