#include "HostSignals.h"

#include "CoreGlobals.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace
{
	std::atomic<bool> GStopRequested{ false };
	static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

	void OnStopSignal(int)
	{
		if (GStopRequested.exchange(true)) { _exit(130); }
		// As in the editor: code running inside a long game-thread task (a route that runs a whole agent task)
		// sees the request through IsEngineExitRequested and can stop early.
		UE::StandIn::RequestEngineExitFromSignal();
	}
}

void InstallStopSignalHandlers()
{
	struct sigaction Action = {};
	Action.sa_handler = &OnStopSignal;
	sigemptyset(&Action.sa_mask);
	sigaction(SIGINT, &Action, nullptr);
	sigaction(SIGTERM, &Action, nullptr);
	// A closed pipe (stdout reader gone, client hung up) must not kill the host; writes just fail.
	signal(SIGPIPE, SIG_IGN);
}

bool IsStopRequested() { return GStopRequested.load(); }
