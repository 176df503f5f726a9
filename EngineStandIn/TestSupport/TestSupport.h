// Helpers for test binaries: temporary folders and locations of the source tree.
#pragma once

#include "CoreMinimal.h"
#include <functional>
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

	/** Makes a FIFO at Path (its folders too); false when it cannot. */
	bool MakeFifo(const std::string& Path);

	/**
	 * Runs Step and tells whether it finished without getting stuck on the FIFO at FifoPath: its thread seen
	 * waiting to open, read or write the FIFO (what the kernel records of the thread's system call; however slow
	 * the machine, nothing else counts). A stuck step is then released by opening the FIFO's other end, so a
	 * failing test ends instead of hanging.
	 */
	bool FinishesWithoutBlockingOnFifo(const std::string& FifoPath, const std::function<void()>& Step);

	/** A loopback port that was free a moment ago (the kernel's pick). */
	int PickFreeLoopbackPort();
	/** Copies a project folder as the repository holds it (without Saved/, Intermediate/, Plugins/) to Dest and
	 *  links the staged plugin into Dest/Plugins, where the editor host finds it. */
	void CopyProjectWithPlugin(const std::string& SourceProject, const std::string& Dest, const std::string& PluginStageDir);
}
