// read_logs: the session log's last window of lines, filtered by level, category and a bounded pattern.
#include "Assets/OrvaneAIAssetTools.h"

#include "Assets/OrvaneAIBoundedRegex.h"
#include "Assets/OrvaneAIAssetToolsShared.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIPrivateFiles.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "GenericPlatform/GenericPlatformOutputDevices.h"
#include "HAL/FileManager.h"
#include "HttpServerRequest.h"
#include "HAL/PlatformTime.h"
#include "Misc/OutputDeviceRedirector.h"
#include "Misc/Paths.h"

#include <memory>

using OrvaneAIAssetToolsShared::ReadClampedCount;
using OrvaneAIAssetToolsShared::ReadString;

namespace ReadLogsHelpers
{
	// Caps how much of the log is read: 4 * 1024 * 1024 is 4194304 bytes. ReadLogWindow relies on
	// it being small, since it casts the window's length to int32. HandleReadLogs divides it back
	// by 1024 * 1024 for its note, so keep it a whole number of megabytes.
	constexpr int64 ScanWindowBytes = 4 * 1024 * 1024;

	/** The window's lines (empty lines kept); bCutAtStart when the window does not reach the file's start. */
	bool ReadLogWindow(const FString& LogPath, TArray<FString>& OutLines, bool& bCutAtStart)
	{
		// The log lies in Saved/, which a cloned project may ship with a link in place of the file.
		if (!OrvaneAIPrivateFiles::IsRegularFileNoFollow(LogPath)) { return false; }
		// The running session still has this log open for writing, so the open must tolerate a
		// writer. FILEREAD_Silent leaves a failed open to the null check below.
		std::unique_ptr<FArchive> Reader(IFileManager::Get().CreateFileReader(*LogPath, FILEREAD_Silent | FILEREAD_AllowWrite));
		if (!Reader) { return false; }
		// TotalSize can report a negative value on failure. Clamping it to 0 makes that case an
		// empty window instead of a negative array size.
		const int64 Size = FMath::Max<int64>(Reader->TotalSize(), 0);
		// A 10 MB log is read from 6 MB on and counts as cut. One of exactly 4 MB starts at 0 and
		// does not.
		const int64 Start = Size > ScanWindowBytes ? Size - ScanWindowBytes : 0;
		bCutAtStart = Start > 0;
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized(static_cast<int32>(Size - Start));
		if (Bytes.Num() > 0)
		{
			Reader->Seek(Start);
			Reader->Serialize(Bytes.GetData(), Bytes.Num());
		}
		Reader->Close();

		// The bytes carry no terminator, so the length must be passed. A cut inside a multi-byte
		// character can only garble the start of the first line, which is dropped below.
		const FUTF8ToTCHAR Decoded(reinterpret_cast<const ANSICHAR*>(Bytes.GetData()), Bytes.Num());
		const FString Text(Decoded.Length(), Decoded.Get());
		// Passing false keeps empty entries. If a cut window starts right on a newline, the first
		// entry is the empty rest of that line, and culling it would make RemoveAt drop a whole
		// line instead.
		Text.ParseIntoArray(OutLines, TEXT("\n"), false);
		for (FString& Line : OutLines) { Line.RemoveFromEnd(TEXT("\r")); }
		// The window may begin in the middle of a line.
		if (bCutAtStart && OutLines.Num() > 0) { OutLines.RemoveAt(0); }
		return true;
	}

	// Each match is bounded by the matcher itself; this bounds many moderately slow matches over a long log.
	constexpr double PatternSearchSeconds = 2.0;

	// The second hint works because HandleReadLogs applies level and category before the matcher,
	// so a narrower choice means fewer lines to match.
	void AnswerPatternTooComplex(const FHttpResultCallback& OnComplete, const FString& Pattern)
	{
		FOrvaneAIModule::SendError(OnComplete, TEXT("PATTERN_TOO_COMPLEX"),
			FString::Printf(TEXT("The pattern '%s' needed too much matching work on the log and was stopped"), *Pattern),
			{ TEXT("Simplify the pattern: nested repetition such as (a+)+ grows exponentially with the line length"), TEXT("Narrow the search with 'level' or 'category' first") });
	}

	// Tests for the marker text anywhere in the line, ignoring case. "LogTemp: Error: x" passes
	// both "error" and "warning", while "LogTemp: Display: x" passes neither. Any other level,
	// such as "all", lets each line through.
	bool PassesLevel(const FString& Line, const FString& Level)
	{
		if (Level == TEXT("error")) { return Line.Contains(TEXT("Error:"), ESearchCase::IgnoreCase); }
		if (Level == TEXT("warning"))
		{
			return Line.Contains(TEXT("Warning:"), ESearchCase::IgnoreCase) || Line.Contains(TEXT("Error:"), ESearchCase::IgnoreCase);
		}
		return true;
	}
}

// Reads the window, filters it line by line, then cuts the matches down to the requested number.
// Each path answers through OnComplete exactly once and returns true, errors included.
bool FOrvaneAIModule::HandleReadLogs(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	// A body that is missing or does not parse is no error here: an empty object stands in, so the
	// defaults apply.
	if (!Body.IsValid()) { Body = MakeShared<FJsonObject>(); }

	const FString Pattern = ReadString(Body, TEXT("pattern"));
	const FString Level = ReadString(Body, TEXT("level"), TEXT("warning")).ToLower();
	const FString Category = ReadString(Body, TEXT("category"));
	const int32 Limit = ReadClampedCount(Body, TEXT("lines"), 100, 1, 500, false);
	// TryGetBoolField leaves its output alone when the field is absent, so this initial value is
	// the default.
	bool bTail = true;
	Body->TryGetBoolField(TEXT("tail"), bTail);

	// Writes out what the log devices still buffer, so the newest lines are in the file before it
	// is read.
	if (GLog) { GLog->Flush(); }
	const FString LogPath = FPaths::ConvertRelativePathToFull(FGenericPlatformOutputDevices::GetAbsoluteLogFilename());
	TArray<FString> Lines;
	bool bCutAtStart = false;
	if (!ReadLogsHelpers::ReadLogWindow(LogPath, Lines, bCutAtStart))
	{
		SendError(OnComplete, TEXT("LOG_NOT_FOUND"), FString::Printf(TEXT("Could not open the session log: %s"), *LogPath));
		return true;
	}

	FOrvaneAIBoundedRegex Expression(Pattern);
	// One deadline covers the whole loop, not each line.
	const double Deadline = FPlatformTime::Seconds() + ReadLogsHelpers::PatternSearchSeconds;
	// Points into Lines to avoid copying, so Lines must not change until Picked is filled.
	TArray<const FString*> Matches;
	for (const FString& Line : Lines)
	{
		if (Line.IsEmpty() || !ReadLogsHelpers::PassesLevel(Line, Level)) { continue; }
		if (!Category.IsEmpty() && !Line.Contains(Category, ESearchCase::IgnoreCase)) { continue; }
		if (!Pattern.IsEmpty())
		{
			const FOrvaneAIBoundedRegex::EMatch Match = Expression.FindIn(Line);
			// The clock is checked after each match, so a single match can overrun the deadline.
			// Either stop gives up the whole request, and matches found so far are not sent.
			if (Match == FOrvaneAIBoundedRegex::EMatch::LimitReached || FPlatformTime::Seconds() > Deadline)
			{
				ReadLogsHelpers::AnswerPatternTooComplex(OnComplete, Pattern);
				return true;
			}
			if (Match == FOrvaneAIBoundedRegex::EMatch::NotFound) { continue; }
		}
		Matches.Add(&Line);
	}

	const int32 Returned = FMath::Min(Limit, Matches.Num());
	// With 250 matches and a limit of 100, tail takes indexes 150 to 249 and head takes 0 to 99.
	// Both keep the log's order.
	const int32 First = bTail ? Matches.Num() - Returned : 0;
	TArray<TSharedPtr<FJsonValue>> Picked;
	for (int32 Index = First; Index < First + Returned; ++Index) { Picked.Add(MakeShared<FJsonValueString>(*Matches[Index])); }

	TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetArrayField(TEXT("lines"), Picked);
	Data->SetNumberField(TEXT("matched"), Matches.Num());
	Data->SetNumberField(TEXT("returned"), Returned);
	// True for either loss: history before the window, or matches beyond the limit.
	Data->SetBoolField(TEXT("truncated"), bCutAtStart || Returned < Matches.Num());
	Data->SetStringField(TEXT("log_path"), LogPath);
	Data->SetStringField(TEXT("level"), Level);
	if (bCutAtStart)
	{
		Data->SetStringField(TEXT("note"), FString::Printf(TEXT("Scanned the last %lldMB of the log (it is larger); pre-that history not included."),
			static_cast<long long>(ReadLogsHelpers::ScanWindowBytes / (1024 * 1024))));
	}
	SendSuccess(OnComplete, Data);
	return true;
}
