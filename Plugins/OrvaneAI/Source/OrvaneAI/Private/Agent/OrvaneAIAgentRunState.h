// State of one call of FOrvaneAIAgent::RunTask, shared by the turn loop and the tool dispatch. Private to the agent.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/DateTime.h"
#include "Agent/OrvaneAIAgent.h"

struct FOrvaneAIAgent::FRunState
{
	FString ClientRunId;
	FDateTime RunStartTime;
	TArray<TSharedPtr<FJsonValue>> Messages;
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
	TSet<FString> FailedEditSignatures;
	TSet<FString> SeenReadSignatures;
	/** What could not be written to the session file, from its first failure on; empty while it is whole. */
	FString SessionWriteFailure;
	bool bTelemetryEnded = false;

	/** What RunTask returns, set by the ending. */
	FString ReturnText;
};

namespace OrvaneAIAgentJson
{
	/** Condensed JSON (no white space) of an object. */
	FString Condense(const TSharedPtr<FJsonObject>& Object);
	FString Condense(const TArray<TSharedPtr<FJsonValue>>& Array);
	TSharedPtr<FJsonObject> ParseObject(const FString& Text);
	TSharedPtr<FJsonValue> ObjectValue(const TSharedPtr<FJsonObject>& Object);
	/** A text block {"type":"text","text":Text}. */
	TSharedPtr<FJsonValue> TextBlock(const FString& Text);
	/** {"role":Role,"content":Content}. */
	TSharedPtr<FJsonValue> Message(const FString& Role, const TArray<TSharedPtr<FJsonValue>>& Content);
	/** 36 lower-case hexadecimal digits with hyphens. */
	FString NewUuid();
	/** A session entry begun with "type", "uuid" and "timestamp". */
	TSharedPtr<FJsonObject> NewEntry(const FString& Type, bool bWithUuid = true);
}
