#include "HostCommandLine.h"
#include "Misc/Paths.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{
	bool ParsePort(const std::string& Text, int32& OutPort)
	{
		if (Text.empty() || Text.size() > 5 || Text.find_first_not_of("0123456789") != std::string::npos) { return false; }
		const int32 Value = std::stoi(Text);
		if (Value < 1 || Value > 65535) { return false; }
		OutPort = Value;
		return true;
	}

	/** The ".uproject" that names the project folder DIR: DIR itself when it is one, else the only one in DIR
	 *  (or, among several, the one named like the folder). */
	bool FindProjectFile(const std::string& Given, FString& OutFile, FString& OutError)
	{
		std::error_code Error;
		const std::filesystem::path Path = std::filesystem::absolute(Given, Error);
		if (std::filesystem::is_regular_file(Path, Error) && Path.extension() == ".uproject")
		{
			OutFile = UTF8_TO_TCHAR(Path.lexically_normal().c_str());
			return true;
		}
		if (!std::filesystem::is_directory(Path, Error))
		{
			OutError = FString::Printf(TEXT("project folder '%s' does not exist"), UTF8_TO_TCHAR(Given.c_str()));
			return false;
		}
		std::vector<std::filesystem::path> Candidates;
		for (std::filesystem::directory_iterator It(Path, Error), End; !Error && It != End; It.increment(Error))
		{
			if (It->path().extension() == ".uproject" && It->is_regular_file(Error)) { Candidates.push_back(It->path()); }
		}
		const std::filesystem::path Folder = Path.lexically_normal().has_filename() ? Path.lexically_normal() : Path.lexically_normal().parent_path();
		for (const std::filesystem::path& Candidate : Candidates)
		{
			if (Candidates.size() == 1 || Candidate.stem() == Folder.filename())
			{
				OutFile = UTF8_TO_TCHAR(Candidate.lexically_normal().c_str());
				return true;
			}
		}
		OutError = Candidates.empty()
			? FString::Printf(TEXT("no .uproject file in '%s'"), UTF8_TO_TCHAR(Given.c_str()))
			: FString::Printf(TEXT("several .uproject files in '%s' and none is named after the folder"), UTF8_TO_TCHAR(Given.c_str()));
		return false;
	}
}

const char* HostUsage() { return "usage: EditorHost --project DIR [--port N] [--browser]"; }

bool ParseHostCommandLine(int Argc, const char* const* Argv, FHostOptions& Options, FString& OutError)
{
	std::string Project;
	for (int Index = 1; Index < Argc; ++Index)
	{
		const std::string Arg = Argv[Index];
		const bool bHasValue = Index + 1 < Argc;
		if (Arg == "--project" && bHasValue) { Project = Argv[++Index]; }
		else if (Arg.rfind("--project=", 0) == 0) { Project = Arg.substr(10); }
		else if ((Arg == "--port" && bHasValue) || Arg.rfind("--port=", 0) == 0)
		{
			const std::string Value = Arg == "--port" ? Argv[++Index] : Arg.substr(7);
			if (!ParsePort(Value, Options.Port))
			{
				OutError = FString::Printf(TEXT("--port needs a number from 1 to 65535, not '%s'"), UTF8_TO_TCHAR(Value.c_str()));
				return false;
			}
		}
		else if (Arg == "--browser") { Options.bRealBrowser = true; }
		else if (Project.empty() && Arg.rfind("--", 0) != 0) { Project = Arg; }
		else
		{
			OutError = FString::Printf(TEXT("unexpected argument '%s'"), UTF8_TO_TCHAR(Arg.c_str()));
			return false;
		}
	}
	if (Project.empty())
	{
		OutError = TEXT("--project DIR is required");
		return false;
	}
	return FindProjectFile(Project, Options.ProjectFile, OutError);
}
