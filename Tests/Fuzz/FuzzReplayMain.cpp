// Driver for fuzz targets when the compiler has no libFuzzer: runs each input file given on the command
// line (or every file in a given folder) through the target once, so crashes found elsewhere replay here.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace
{
	void RunFile(const std::filesystem::path& Path)
	{
		std::ifstream In(Path, std::ios::binary);
		const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
		LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
	}
}

int main(int Argc, char** Argv)
{
	int Count = 0;
	for (int i = 1; i < Argc; ++i)
	{
		const std::filesystem::path Path(Argv[i]);
		if (std::filesystem::is_directory(Path))
		{
			for (const auto& Entry : std::filesystem::recursive_directory_iterator(Path))
			{
				if (Entry.is_regular_file()) { RunFile(Entry.path()); ++Count; }
			}
		}
		else if (std::filesystem::is_regular_file(Path)) { RunFile(Path); ++Count; }
	}
	std::printf("Replayed %d inputs\n", Count);
	return 0;
}
