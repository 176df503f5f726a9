// Helpers for test binaries: temporary folders and locations of the source tree.
#pragma once

#include "CoreMinimal.h"
#include <functional>
#include <signal.h>
#include <string>
#include <sys/resource.h>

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

	/** Makes a FIFO at Path (its folders too); false when it cannot. */
	bool MakeFifo(const std::string& Path);

	/**
	 * Runs Step and tells whether it finished within two seconds. A step stuck opening the FIFO at FifoPath is
	 * then released by opening the FIFO's other end, so a failing test ends instead of hanging.
	 */
	bool FinishesWithoutBlockingOnFifo(const std::string& FifoPath, const std::function<void()>& Step);

	/**
	 * While it lives, every write that would make a file longer fails, as on a full disk, for the whole process:
	 * the plugin's own file calls and the platform file layer alike. It is the process's file size limit set to
	 * zero (the kernel refuses such writes with EFBIG; SIGXFSZ is ignored meanwhile so they fail instead of ending
	 * the process), which needs no privilege. Opening, truncating, renaming and deleting still work.
	 */
	class FScopedFullDisk
	{
	public:
		FScopedFullDisk();
		~FScopedFullDisk();
		FScopedFullDisk(const FScopedFullDisk&) = delete;
		FScopedFullDisk& operator=(const FScopedFullDisk&) = delete;
	private:
		struct rlimit PreviousLimit {};
		struct sigaction PreviousAction {};
	};

	/** A loopback port that was free a moment ago (the kernel's pick). */
	int PickFreeLoopbackPort();
	/** Copies a project folder as the repository holds it (without Saved/, Intermediate/, Plugins/) to Dest and
	 *  links the staged plugin into Dest/Plugins, where the editor host finds it. */
	void CopyProjectWithPlugin(const std::string& SourceProject, const std::string& Dest, const std::string& PluginStageDir);
}
