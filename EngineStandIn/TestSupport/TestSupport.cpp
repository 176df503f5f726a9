#include "TestSupport.h"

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
}
