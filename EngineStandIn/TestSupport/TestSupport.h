// Helpers for test binaries: temporary folders and locations of the source tree.
#pragma once

#include "CoreMinimal.h"
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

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

	/** A plain TCP connection to 127.0.0.1:Port, for tests of a server's own checks (hostile or slow clients);
	 *  each read and send gives up after TimeoutSeconds. */
	class FRawConnection
	{
	public:
		explicit FRawConnection(int Port, int TimeoutSeconds = 30);
		~FRawConnection();
		FRawConnection(const FRawConnection&) = delete;
		FRawConnection& operator=(const FRawConnection&) = delete;
		bool IsOpen() const { return Socket >= 0; }
		bool Send(const std::string& Bytes);
		/** Whether the server has sent something (or closed) already, without waiting. */
		bool HasAnswered() const;
		/** Everything the server sends until it closes the connection (or a read times out). */
		std::string ReadUntilClosed();
		/** Reads until Text has arrived, the connection closes or a read times out; all that was read. */
		std::string ReadUntil(const std::string& Text);
	private:
		int Socket = -1;
		std::string Received;
	};

	/**
	 * A listener on 127.0.0.1 that must never be reached (a proxy no request may take): it accepts every
	 * connection, keeps what arrives first on it and answers "502 Bad Gateway".
	 */
	class FConnectionRecorder
	{
	public:
		FConnectionRecorder();
		~FConnectionRecorder();
		FConnectionRecorder(const FConnectionRecorder&) = delete;
		FConnectionRecorder& operator=(const FConnectionRecorder&) = delete;
		int Port() const { return ListenPort; }
		/** What each accepted connection sent first, in the order they came. */
		std::vector<std::string> Received() const;
	private:
		void Run();
		int ListenSocket = -1;
		int ListenPort = 0;
		std::atomic<bool> bStop{ false };
		mutable std::mutex Mutex;
		std::vector<std::string> Connections;
		std::thread Thread;
	};

	/**
	 * Slow clients, all on one thread: each sends its opening, then one more piece every 2 s, and connects again as
	 * soon as the server answers or drops it (until destruction).
	 */
	class FTricklingClients
	{
	public:
		using FPiece = std::function<std::string(size_t Client, int Step)>;
		FTricklingClients(int Port, size_t Count, FPiece Opening, FPiece Trickle);
		~FTricklingClients();
		FTricklingClients(const FTricklingClients&) = delete;
		FTricklingClients& operator=(const FTricklingClients&) = delete;
		/** How often a client was dropped or answered and came back. */
		int Reconnections() const { return ReconnectCount; }
	private:
		void Run();
		const int Port;
		const FPiece Opening;
		const FPiece Trickle;
		std::vector<std::unique_ptr<FRawConnection>> Connections;
		std::vector<int> Steps;
		std::atomic<bool> bStop{ false };
		std::atomic<int> ReconnectCount{ 0 };
		std::thread Thread;
	};

	/** Raises this process's open-file limit to its hard limit (room for many sockets). */
	void RaiseOpenFileLimit();

	/** The status line of an HTTP answer ("HTTP/1.1 200 OK"), "" when there is none. */
	std::string StatusLineOf(const std::string& Answer);
	/** Copies a project folder as the repository holds it (without Saved/, Intermediate/, Plugins/) to Dest and
	 *  links the staged plugin into Dest/Plugins, where the editor host finds it. */
	void CopyProjectWithPlugin(const std::string& SourceProject, const std::string& Dest, const std::string& PluginStageDir);
}
