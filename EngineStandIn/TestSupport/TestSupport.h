// Helpers for test binaries: temporary folders and locations of the source tree.
#pragma once

#include "CoreMinimal.h"
#include <string>

namespace UE::StandIn::Test
{
	/** A fresh folder under the system temp folder, removed with everything in it on destruction. */
	class FTempDir
	{
	public:
		FTempDir();
		~FTempDir();
		FTempDir(const FTempDir&) = delete;
		FTempDir& operator=(const FTempDir&) = delete;
		const FString& Path() const { return Dir; }
		std::string PathUtf8() const;
	private:
		FString Dir;
	};

	/** Text of a file as UTF-8 bytes ("" when missing). */
	std::string ReadFileBytes(const std::string& Path);
	void WriteFileBytes(const std::string& Path, const std::string& Bytes);

	/** A loopback port that was free a moment ago (the kernel's pick). */
	int PickFreeLoopbackPort();
	/** Copies a project folder as the repository holds it (without Saved/, Intermediate/, Plugins/) to Dest and
	 *  links the staged plugin into Dest/Plugins, where the editor host finds it. */
	void CopyProjectWithPlugin(const std::string& SourceProject, const std::string& Dest, const std::string& PluginStageDir);
}
