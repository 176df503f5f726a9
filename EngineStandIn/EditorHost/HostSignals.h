// SIGINT/SIGTERM ask the host to stop: the handler only sets flags, the one the game-thread loop reads and the
// engine's exit request.
// A second stop signal exits at once with status 130.
#pragma once

void InstallStopSignalHandlers();
bool IsStopRequested();
