#include "TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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
