// Usage telemetry: every record is appended to a local log in the project's Saved/Logs folder, and uploaded to
// the vendor backend for a signed-in user who consented, when the environment and the account's send switches
// allow it. Until the account has answered, records are held in memory (bounded), never sent.
// Records: plugin load and unload, agent runs (start, each message, end), tool calls, the plugin's own warnings
// and errors (through a log forwarder) and crash folders found at start-up. Free texts, crash logs and crash
// contexts included, are stripped of the project folder, the home folder and user names before they leave the
// machine.
#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"

class FJsonObject;
class FJsonValue;

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAITelemetry, Log, All);

namespace OrvaneAITelemetry
{
	struct FRunStartPayload
	{
		FString ClientRunId;
		FDateTime StartedAt;
		FString Model;
		FString SessionId;
		FString InitialPrompt;
		FString ProjectName;
		FString BlueprintPath;
	};

	struct FRunMessagePayload
	{
		FString ClientRunId;
		int32 Idx = 0;
		FString Role;
		TSharedPtr<FJsonValue> Content;
		FString Model;
		int32 InputTokens = 0;
		int32 OutputTokens = 0;
		int32 CacheReadTokens = 0;
		int32 CacheCreationTokens = 0;
		int32 DurationMs = 0;
	};

	struct FRunEndPayload
	{
		FString ClientRunId;
		FDateTime EndedAt;
		FString Status;
		FString StopReason;
		int32 NumSteps = 0;
		int32 NumToolCalls = 0;
		int32 InputTokens = 0;
		int32 OutputTokens = 0;
		int32 CacheReadTokens = 0;
		int32 CacheCreationTokens = 0;
		double CostUsd = 0.0;
		FString ErrorMessage;
	};

	/** Starts telemetry (game thread, once per module start): log forwarder, crash scan, "plugin_loaded". */
	void Initialize();
	/** Reports "plugin_unloaded" and removes the log forwarder (game thread). */
	void Shutdown();
	bool IsEnabled();

	/** The account's send switches per category; all on until the first account answer. */
	void UpdatePrefs(bool Runs, bool ToolCalls, bool Errors, bool Crashes);
	/**
	 * The account's consent state. Until a first state is known, records are held (a bounded number) rather
	 * than uploaded; they then go out when the user consented and are dropped when not.
	 */
	void UpdateConsent(bool Consented);
	bool IsConsentKnown();
	bool HasConsented();

	/** Saved/Logs/OrvaneAI-telemetry.jsonl of the project. */
	FString GetLocalLogPath();

	// Reports: callable from any thread; they do nothing before Initialize and after Shutdown.
	void ReportEvent(const FString& EventType, TSharedPtr<FJsonObject> Payload);
	void ReportRunStarted(const FRunStartPayload& Payload);
	void ReportRunMessage(const FRunMessagePayload& Payload);
	void ReportRunEnded(const FRunEndPayload& Payload);
	void ReportToolCall(const FString& ClientRunId, const FString& Tool, bool bSuccess, int32 ResultBytes, int32 DurationMs, const FString& Error);
	void ReportCrash(TSharedPtr<FJsonObject> Record);
}

namespace OrvaneAITelemetryInternal
{
	enum ECategory : int32
	{
		Always = 0,
		Runs = 1,
		ToolCalls = 2,
		Errors = 3,
		Crashes = 4,
	};

	ECategory CategoryForEventType(const FString& EventType);

	/** Back to the start-up state: consent unknown and nothing held for upload. */
	void ResetConsentForTest();

	/** Replaces the project root, the home root and user-name path segments with markers. */
	FString SanitizeForTelemetryWithRoots(FString Text, const FString& ProjectRoot, const FString& HomeRoot);

	/** The crash scan, run by Initialize as a background task; exposed so it can be run and awaited directly. */
	void ScanCrashFolders();
	/** Saved/Logs/.orvane_telemetry_crashes_seen of the project. */
	FString CrashSeenMarkerPath();
}
