// Pieces shared by the platform layer's source files (not part of the engine API).
#pragma once

#include "Containers/UnrealString.h"
#include <string>
#include <vector>

namespace UE::Core::Private
{
	/** "NAME=value" entries of the real environment with the test overlay applied, for a child process. */
	std::vector<std::string> BuildChildEnvironment();

	/** The user's home folder: HOME (overlay first) when set and not empty, else the password database entry. */
	FString UserHomeFolder();

	/** A path in the form the operating system takes: UTF-8, backslashes turned into slashes. */
	std::string ToNativePath(const TCHAR* Path);
	inline std::string ToNativePath(const FString& Path) { return ToNativePath(*Path); }
	FString FromNativePath(const std::string& Path);

	/** Makes sure a folder path ends in one '/'. */
	FString WithTrailingSlash(const FString& Folder);
}
