// Chat sessions on disk: one JSON Lines file per session in the project's Saved/OrvaneAI/sessions folder,
// appended line by line by the agent, listed for the history sidebar, replayed into a conversation when a
// session continues, and swept by age at start-up.
#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"

class FJsonObject;
class FJsonValue;

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAISession, Log, All);

/** Summary of one session: written by the agent as a session_meta line, filled by the history list per file. */
struct FOrvaneAISessionInfo
{
	FString SessionId;
	FString Title;
	FString Blueprint;
	FString Model;
	FString Status;
	FString StopReason;
	FDateTime Created;
	FDateTime Modified;
	double CostUsd = 0.0;
	int32 TurnCount = 0;
	int32 TotalInputTokens = 0;
	int32 TotalOutputTokens = 0;
};

/**
 * Static functions only; every call goes to the disk. Session ids that come from outside the agent (the page,
 * the tool server) are checked by IsValidSessionId: an id that is empty, longer than 128 characters, holds a
 * control character, a folder separator or ".." names no session, so nothing is read, written or deleted for it.
 * Appends to one file are serialised within the process, so two runs never interleave inside a line.
 */
class FOrvaneAISessionStorage
{
public:
	struct FSweepResult
	{
		int32 Deleted = 0;
		int32 Kept = 0;
		int32 Rechmodded = 0;
	};

	/** Longest session id that names a file; ids made here are 36 characters. */
	static constexpr int32 MaxSessionIdLength = 128;
	/** Bytes read at the head and at the tail of each listed file. */
	static constexpr int32 ListWindowBytes = 65536;

	static FString GetSessionsDirectory();
	static FString GetSessionFilePath(const FString& SessionId);
	static FString CreateSessionId();
	static bool IsValidSessionId(const FString& SessionId);
	static FString JsonToString(TSharedPtr<FJsonObject> Object);

	/**
	 * Appends one entry line; false (with a warning once per session and cause) when nothing was stored, and then
	 * OutFailure, when given, names what could not be written and the system's cause.
	 */
	static bool AppendEntry(const FString& SessionId, TSharedPtr<FJsonObject> Entry, FString* OutFailure = nullptr);
	static void EnsurePrivateMode(const FString& Path);
	static bool ReAppendMetadata(const FString& SessionId, const FOrvaneAISessionInfo& Info, FString* OutFailure = nullptr);

	/** The first min(size, MaxBytes) bytes as UTF-8 text; empty when the file cannot be read. */
	static FString ReadHead(const FString& Path, int32 MaxBytes);
	/**
	 * The last MaxBytes bytes as UTF-8 text without a first line that the window cuts (the byte before the
	 * window tells); the whole file when it is not longer than MaxBytes; empty on failure.
	 */
	static FString ReadTail(const FString& Path, int32 MaxBytes);
	static void StripLeadingReferencesBlock(FString& Text);
	static FString ExtractFirstPrompt(const FString& HeadText);
	static bool ExtractTailMetadata(const FString& TailText, FOrvaneAISessionInfo& Info);
	/** The newest MaxCount sessions, newest first; only a head and a tail window of each listed file is read. */
	static TArray<FOrvaneAISessionInfo> ListSessions(int32 MaxCount);
	static bool DeleteSession(const FString& SessionId);
	/** Deletes "*.jsonl" files older than RetentionDays (none when below 1) and sets the others to 0600. */
	static FSweepResult SweepExpiredSessions(const FString& Directory, int32 RetentionDays);

	/**
	 * Type of the entry that holds the conversation as a compaction left it ("messages", with its "summary"): a
	 * replay starts from the last one, while the entries before it stay for the history the page shows.
	 */
	static constexpr const TCHAR* CompactionEntryType = TEXT("compaction");

	/**
	 * The session as a conversation of "role"/"content" messages, for a run that continues it: from the last
	 * compaction entry on when there is one, else from the start; tool_use ids used twice get fresh ones.
	 */
	static TArray<TSharedPtr<FJsonValue>> LoadMessages(const FString& SessionId);
	/** Every stored line that parses as an object, unchanged, in file order. */
	static TArray<TSharedPtr<FJsonObject>> LoadAllEntries(const FString& SessionId);
	/** The text of every stored line that parses as an object, in file order, one at a time: what LoadAllEntries
	 *  gives, without holding the whole session parsed. False when the file cannot be read. */
	static bool ForEachEntryLine(const FString& SessionId, TFunctionRef<void(const FString& Line)> Visit);
	/** The text of the last MaxLines stored lines that parse as objects and begin before byte Before (the file's end
	 *  when negative), in file order, one at a time; OutFrom is where the first of them begins, 0 when nothing is
	 *  left before them. Only the blocks that hold them are read, from the end: a slice of a long session costs what
	 *  the slice holds. False when the file cannot be read. */
	static bool ForEachEntryLineBefore(const FString& SessionId, int64 Before, int32 MaxLines, TFunctionRef<void(const FString& Line)> Visit, int64& OutFrom);
};
