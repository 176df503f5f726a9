// The per-user configuration folder that holds settings, keys, the server token and the backend credentials.
#include "Module/OrvaneAIModule.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "Misc/Paths.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

/**
 * Without HOME the folder would be relative to whatever the working folder happens to be, and files would
 * scatter; the password database knows the user's home folder.
 */
FString FOrvaneAIModule::GetHomeDir()
{
	const FString Home = FPlatformMisc::GetEnvironmentVariable(TEXT("HOME"));
	if (!Home.IsEmpty()) { return Home; }
	const long SuggestedSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
	std::vector<char> Buffer(SuggestedSize > 0 ? (size_t)SuggestedSize : 16384);
	struct passwd Entry {};
	struct passwd* Found = nullptr;
	if (::getpwuid_r(::getuid(), &Entry, Buffer.data(), Buffer.size(), &Found) == 0 && Found && Found->pw_dir)
	{
		return FString(UTF8_TO_TCHAR(Found->pw_dir));
	}
	return FString();
}

TArray<FString> FOrvaneAIModule::GetConfigDirCandidates()
{
	const FString Home = GetHomeDir();
	return { FPaths::Combine(Home, TEXT(".orvane")), FPaths::Combine(Home, TEXT(".orvaneai")) };
}

FString FOrvaneAIModule::GetConfigDir()
{
	const TArray<FString> Candidates = GetConfigDirCandidates();
	for (const FString& Candidate : Candidates)
	{
		if (IFileManager::Get().DirectoryExists(*Candidate)) { return Candidate; }
	}
	return Candidates[0];
}
