// SIGINT/SIGTERM ask the host to stop: the handler only sets a flag that the game-thread loop reads.
// A second stop signal exits at once with status 130.
#pragma once

void InstallStopSignalHandlers();
bool IsStopRequested();
