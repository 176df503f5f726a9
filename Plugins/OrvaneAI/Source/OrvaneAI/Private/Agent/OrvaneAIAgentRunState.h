// State of one call of FOrvaneAIAgent::RunTask, shared by the turn loop and the tool dispatch. Private to the agent.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/DateTime.h"
#include "Agent/OrvaneAIAgent.h"
#include "Agent/OrvaneAIAgentShared.h"

struct FOrvaneAIAgent::FRunState
{
	FString ClientRunId;
	FDateTime RunStartTime;
	TArray<TSharedPtr<FJsonValue>> Messages;
	/** The user's message that started this run: no trim of the conversation ever drops it. */
	TSharedPtr<FJsonValue> RequestMessage;
	int32 StepCount = 0;
	int32 ToolCallCount = 0;
	int64 RunTokens = 0;
	FString FinalText;
	int32 MessageIndex = 0;

	int32 TurnIndex = 0;
	int32 ContinuationsUsed = 0;
	int32 NoProgressTurns = 0;
	bool bNudgeUsed = false;
	bool bMutationAttempted = false;
	bool bOutputFloor = false;
	bool bTurnProgress = false;
	/** No call of the turn so far but ask_user and update_todos: such a turn leaves the count of turns without progress. */
	bool bTurnNeutral = true;
	TSet<FString> FailedEditSignatures;
	TSet<FString> SeenReadSignatures;
	/** What could not be written to the session file, from its first failure on; empty while it is whole. */
	FString SessionWriteFailure;
	bool bTelemetryEnded = false;

	/** What RunTask returns, set by the ending. */
	FString ReturnText;
};
