#include "Persistence/OrvaneAISessionStorage.h"

#include "Algo/Sort.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/CriticalSection.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/DateTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"
#include "Common/OrvaneAIToolUseIds.h"
#include "Common/OrvaneAIPrivateFiles.h"
#include "Common/OrvaneAIStoredFiles.h"
#include "Common/OrvaneAIText.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DEFINE_LOG_CATEGORY(LogOrvaneAISession);

namespace
{
	using OrvaneAIPrivateFiles::ToUtf8;

	constexpr int32 TitleMaxChars = 200;
	constexpr double TicksPerDay = 864000000000.0;
	constexpr int32 MaxRememberedFailures = 1024;

	/** Appends from two runs of one process must never interleave inside a line. */
	FCriticalSection& AppendLock()
	{
		static FCriticalSection Lock;
		return Lock;
	}

	/** Session/cause pairs already reported, so a failing disk does not flood the log (guarded by AppendLock). */
	TSet<FString>& ReportedAppendFailures()
	{
		static TSet<FString> Reported;
		return Reported;
	}

	bool IsControlChar(TCHAR C)
	{
		return C < 0x20 || C == 0x7F || (C >= 0x80 && C <= 0x9F);
	}

	/** An id as it may appear in a log line: control characters would let a caller forge lines. */
	FString DescribeForLog(const FString& Text)
	{
		FString Safe = Text.Left(FOrvaneAISessionStorage::MaxSessionIdLength);
		for (int32 Index = 0; Index < Safe.Len(); ++Index)
		{
			if (IsControlChar(Safe[Index])) { Safe[Index] = TEXT('?'); }
		}
		return Text.Len() > Safe.Len() ? Safe + TEXT("...") : Safe;
	}

	void WarnAppendFailureOnce(const FString& SessionId, const TCHAR* Cause, int32 ErrorNumber)
	{
		// Ids can come from outside; bound what is remembered (a full set starts over).
		TSet<FString>& Reported = ReportedAppendFailures();
		if (Reported.Num() >= MaxRememberedFailures) { Reported.Reset(); }
		bool bAlreadyReported = false;
		Reported.Add(SessionId + TEXT("\n") + Cause, &bAlreadyReported);
		if (!bAlreadyReported)
		{
			UE_LOG(LogOrvaneAISession, Warning, TEXT("Failed to append to session %s: %s (errno=%d)"), *DescribeForLog(SessionId), Cause, ErrorNumber);
		}
	}

	FString FromUtf8(const uint8* Bytes, int64 Count)
	{
		if (Count <= 0) { return FString(); }
		const FUTF8ToTCHAR Converted(reinterpret_cast<const ANSICHAR*>(Bytes), (int32)Count);
		return FString(Converted.Length(), Converted.Get());
	}

	/** True when the file is empty or ends with a line feed; a line cut by a crash must not swallow the next. */
	bool EndsAtLineStart(int FileDescriptor, off_t Size)
	{
		char Last = '\n';
		return Size <= 0 || ::pread(FileDescriptor, &Last, 1, Size - 1) != 1 || Last == '\n';
	}

	/**
	 * Appends one line with a single write. The file is created 0600 so it is never readable by others, even
	 * for a moment. A write that fails part-way is cut back off, so the next line starts clean. A session is a
	 * regular file of its own: a link or a FIFO planted under its name is never written through.
	 */
	bool AppendLine(const FString& Path, std::string Line, int32& OutErrno)
	{
		const int FileDescriptor = OrvaneAIPrivateFiles::OpenNoFollow(Path, O_RDWR | O_APPEND | O_CREAT, 0600);
		struct stat Status {};
		if (FileDescriptor < 0 || ::fstat(FileDescriptor, &Status) != 0)
		{
			OutErrno = errno;
			if (FileDescriptor >= 0) { ::close(FileDescriptor); }
			return false;
		}
		const off_t SizeBefore = Status.st_size;
		if (SizeBefore > 0 && !EndsAtLineStart(FileDescriptor, SizeBefore)) { Line.insert(Line.begin(), '\n'); }
		const bool bWritten = OrvaneAIPrivateFiles::WriteAll(FileDescriptor, Line.data(), Line.size());
		OutErrno = bWritten ? 0 : errno;
		if (!bWritten && SizeBefore >= 0) { (void)::ftruncate(FileDescriptor, SizeBefore); }
		const bool bClosed = ::close(FileDescriptor) == 0;
		if (bWritten && !bClosed) { OutErrno = errno; }
		return bWritten && bClosed;
	}

	TSharedPtr<FJsonObject> ParseObjectLine(const FString& Line)
	{
		TSharedPtr<FJsonObject> Object;
		const TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(Line);
		if (!FJsonSerializer::Deserialize(Reader, Object)) { return nullptr; }
		return Object;
	}

	bool HasType(const FJsonObject& Object, const TCHAR* Type)
	{
		FString Value;
		return Object.TryGetStringField(TEXT("type"), Value) && Value.Equals(Type, ESearchCase::IgnoreCase);
	}

	/** A number of a damaged line may be far outside int32: truncate towards zero, then clamp. */
	int32 ClampToInt32(double Value)
	{
		if (!(Value == Value)) { return 0; }
		if (Value >= (double)MAX_int32) { return MAX_int32; }
		if (Value <= (double)MIN_int32) { return MIN_int32; }
		return (int32)Value;
	}

	int32 ReadCount(const FJsonObject& Object, const TCHAR* Field)
	{
		double Value = 0.0;
		Object.TryGetNumberField(Field, Value);
		return ClampToInt32(Value);
	}

	/** Cuts at TitleMaxChars code units, one less where the cut would split a surrogate pair. */
	void CutTitle(FString& Prompt)
	{
		if (Prompt.Len() <= TitleMaxChars) { return; }
		Prompt = OrvaneAIText::LeftOnCodePoints(Prompt, TitleMaxChars) + TEXT("...");
	}

	/** 3 when the bytes begin with the UTF-8 byte-order mark, else 0. */
	int32 ByteOrderMarkLength(const uint8* Bytes, int64 Count)
	{
		return Count >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF ? 3 : 0;
	}

	/**
	 * Calls Visit with each line of a session file, each decoded as UTF-8 on its own, so a damaged line costs that
	 * line only; a byte-order mark that an editor put in front of the file is not part of the first line. The file
	 * is read in blocks and one line is decoded at a time: a long session is never held whole beside what is made of
	 * it. False for a refused id or a file that is not a regular file of its own.
	 */
	bool ForEachSessionLine(const FString& SessionId, TFunctionRef<void(const FString& Line)> Visit)
	{
		constexpr int64 BlockBytes = 1024 * 1024;
		if (!FOrvaneAISessionStorage::IsValidSessionId(SessionId)) { return false; }
		TArray<uint8> Line;
		bool bFileStart = true;
		const bool bRead = OrvaneAIPrivateFiles::ReadRegularFileInBlocks(FOrvaneAISessionStorage::GetSessionFilePath(SessionId), OrvaneAIPrivateFiles::ELinks::Refuse, BlockBytes,
			[&](const uint8* Bytes, int64 Count)
			{
				int64 From = bFileStart ? ByteOrderMarkLength(Bytes, Count) : 0;
				bFileStart = false;
				// Line ends as the text reader takes them: LF, CR LF or a lone CR.
				for (int64 Index = From; Index < Count; ++Index)
				{
					if (Bytes[Index] != '\n' && Bytes[Index] != '\r') { continue; }
					Line.Append(Bytes + From, (int32)(Index - From));
					if (Line.Num() > 0) { Visit(FromUtf8(Line.GetData(), Line.Num())); }
					Line.Reset();
					From = Index + 1;
				}
				Line.Append(Bytes + From, (int32)(Count - From));
			});
		if (bRead && Line.Num() > 0) { Visit(FromUtf8(Line.GetData(), Line.Num())); }
		return bRead;
	}

	TSharedPtr<FJsonValue> MakeUserMessage(const FJsonObject& Line)
	{
		const TSharedPtr<FJsonObject> Message = MakeShared<FJsonObject>();
		Message->SetStringField(TEXT("role"), TEXT("user"));
		FString Content;
		Line.TryGetStringField(TEXT("content"), Content);
		const TArray<TSharedPtr<FJsonValue>>* Images = nullptr;
		if (!Line.TryGetArrayField(TEXT("images"), Images) || Images->Num() == 0)
		{
			Message->SetStringField(TEXT("content"), Content);
			return MakeShared<FJsonValueObject>(Message);
		}
		TArray<TSharedPtr<FJsonValue>> Blocks;
		for (const TSharedPtr<FJsonValue>& Image : *Images)
		{
			const TSharedPtr<FJsonObject>* ImageObject = nullptr;
			if (!Image || !Image->TryGetObject(ImageObject) || !(*ImageObject)) { continue; }
			FString MediaType, Data;
			(*ImageObject)->TryGetStringField(TEXT("media_type"), MediaType);
			(*ImageObject)->TryGetStringField(TEXT("data"), Data);
			const TSharedPtr<FJsonObject> Source = MakeShared<FJsonObject>();
			Source->SetStringField(TEXT("type"), TEXT("base64"));
			Source->SetStringField(TEXT("media_type"), MediaType);
			Source->SetStringField(TEXT("data"), Data);
			const TSharedPtr<FJsonObject> Block = MakeShared<FJsonObject>();
			Block->SetStringField(TEXT("type"), TEXT("image"));
			Block->SetObjectField(TEXT("source"), Source);
			Blocks.Add(MakeShared<FJsonValueObject>(Block));
		}
		const TSharedPtr<FJsonObject> Text = MakeShared<FJsonObject>();
		Text->SetStringField(TEXT("type"), TEXT("text"));
		Text->SetStringField(TEXT("text"), Content);
		Blocks.Add(MakeShared<FJsonValueObject>(Text));
		Message->SetArrayField(TEXT("content"), Blocks);
		return MakeShared<FJsonValueObject>(Message);
	}

	/** The assistant turn without its thinking blocks (their signatures belong to the call that made them). */
	TSharedPtr<FJsonValue> MakeAssistantMessage(const FJsonObject& Line)
	{
		const TSharedPtr<FJsonObject> Message = MakeShared<FJsonObject>();
		Message->SetStringField(TEXT("role"), TEXT("assistant"));
		const TArray<TSharedPtr<FJsonValue>>* Blocks = nullptr;
		if (!Line.TryGetArrayField(TEXT("content"), Blocks))
		{
			return MakeShared<FJsonValueObject>(Message);
		}
		TArray<TSharedPtr<FJsonValue>> Kept;
		for (const TSharedPtr<FJsonValue>& Block : *Blocks)
		{
			const TSharedPtr<FJsonObject>* Object = nullptr;
			if (!Block || !Block->TryGetObject(Object) || !(*Object)) { continue; }
			if (HasType(**Object, TEXT("thinking")) || HasType(**Object, TEXT("redacted_thinking"))) { continue; }
			Kept.Add(Block);
		}
		Message->SetArrayField(TEXT("content"), Kept);
		return MakeShared<FJsonValueObject>(Message);
	}

	/** The user message of a tool turn's results; none when the line holds an empty "results" array. */
	TSharedPtr<FJsonValue> MakeToolResultMessage(const FJsonObject& Line)
	{
		const TSharedPtr<FJsonObject> Message = MakeShared<FJsonObject>();
		Message->SetStringField(TEXT("role"), TEXT("user"));
		const TArray<TSharedPtr<FJsonValue>>* Results = nullptr;
		if (Line.TryGetArrayField(TEXT("results"), Results))
		{
			if (Results->Num() == 0) { return nullptr; }
			Message->SetArrayField(TEXT("content"), *Results);
		}
		return MakeShared<FJsonValueObject>(Message);
	}

	/**
	 * The conversation a compaction left, as its entry stores it: a run that resumes the session starts from it
	 * instead of sending the turns it replaced. Assistant turns lose their thinking blocks as stored turns do.
	 */
	void StartFromCompaction(const FJsonObject& Line, TArray<TSharedPtr<FJsonValue>>& Messages)
	{
		const TArray<TSharedPtr<FJsonValue>>* Stored = nullptr;
		if (!Line.TryGetArrayField(TEXT("messages"), Stored)) { return; }
		Messages.Reset();
		for (const TSharedPtr<FJsonValue>& Value : *Stored)
		{
			const TSharedPtr<FJsonObject>* Message = nullptr;
			FString Role;
			if (!Value || !Value->TryGetObject(Message) || !(*Message)) { continue; }
			if ((*Message)->TryGetStringField(TEXT("role"), Role) && Role.Equals(TEXT("assistant"), ESearchCase::IgnoreCase) && (*Message)->HasTypedField<EJson::Array>(TEXT("content")))
			{
				Messages.Add(MakeAssistantMessage(**Message));
				continue;
			}
			Messages.Add(Value);
		}
	}
}

FString FOrvaneAISessionStorage::GetSessionsDirectory()
{
	return FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("OrvaneAI"), TEXT("sessions"));
}

FString FOrvaneAISessionStorage::GetSessionFilePath(const FString& SessionId)
{
	return FPaths::Combine(GetSessionsDirectory(), SessionId + TEXT(".jsonl"));
}

FString FOrvaneAISessionStorage::CreateSessionId()
{
	return FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphensLower);
}

bool FOrvaneAISessionStorage::IsValidSessionId(const FString& SessionId)
{
	if (SessionId.IsEmpty() || SessionId.Len() > MaxSessionIdLength || SessionId.Contains(TEXT(".."))) { return false; }
	for (const TCHAR C : SessionId.View())
	{
		if (C == TEXT('/') || C == TEXT('\\') || IsControlChar(C)) { return false; }
	}
	return true;
}

FString FOrvaneAISessionStorage::JsonToString(TSharedPtr<FJsonObject> Object)
{
	FString Out;
	if (!Object) { return Out; }
	const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out);
	FJsonSerializer::Serialize(Object.ToSharedRef(), Writer);
	return Out;
}

bool FOrvaneAISessionStorage::AppendEntry(const FString& SessionId, TSharedPtr<FJsonObject> Entry, FString* OutFailure)
{
	if (!Entry) { return false; }
	const bool bValidId = IsValidSessionId(SessionId);
	const std::string Line = bValidId ? ToUtf8(JsonToString(Entry)) + "\n" : std::string();
	FScopeLock Lock(&AppendLock());
	const auto Fail = [&SessionId, OutFailure](const FString& What, const TCHAR* Cause, int32 ErrorNumber)
	{
		WarnAppendFailureOnce(SessionId, Cause, ErrorNumber);
		if (OutFailure) { *OutFailure = ErrorNumber ? FString::Printf(TEXT("%s (%s)"), *What, *OrvaneAIStoredFiles::DescribeError(ErrorNumber)) : What; }
		return false;
	};
	if (!bValidId) { return Fail(TEXT("the session id is not a plain file name"), TEXT("the session id is not a plain file name"), 0); }
	int32 ErrorNumber = 0;
	// The folder is private to the user, like every session file in it.
	if (!OrvaneAIPrivateFiles::MakePrivateDirectory(GetSessionsDirectory(), &ErrorNumber))
	{
		return Fail(FString::Printf(TEXT("the sessions folder %s cannot be created"), *GetSessionsDirectory()), TEXT("the sessions folder cannot be created"), ErrorNumber);
	}
	const FString Path = GetSessionFilePath(SessionId);
	if (!AppendLine(Path, Line, ErrorNumber))
	{
		return Fail(FString::Printf(TEXT("the session file %s cannot be written"), *Path), TEXT("the session file cannot be written"), ErrorNumber);
	}
	EnsurePrivateMode(Path);
	return true;
}

void FOrvaneAISessionStorage::EnsurePrivateMode(const FString& Path)
{
	// Through a no-follow descriptor: a link in the sessions folder must not carry the mode to its target.
	const int FileDescriptor = OrvaneAIPrivateFiles::OpenNoFollow(Path, O_RDONLY);
	const bool bChanged = FileDescriptor >= 0 && ::fchmod(FileDescriptor, 0600) == 0;
	const int32 ErrorNumber = errno;
	if (FileDescriptor >= 0) { ::close(FileDescriptor); }
	if (!bChanged)
	{
		UE_LOG(LogOrvaneAISession, Warning, TEXT("chmod 0600 failed for %s (errno=%d)"), *Path, ErrorNumber);
	}
}

bool FOrvaneAISessionStorage::ReAppendMetadata(const FString& SessionId, const FOrvaneAISessionInfo& Info, FString* OutFailure)
{
	const TSharedPtr<FJsonObject> Meta = MakeShared<FJsonObject>();
	Meta->SetStringField(TEXT("type"), TEXT("session_meta"));
	Meta->SetStringField(TEXT("session_id"), Info.SessionId);
	Meta->SetStringField(TEXT("title"), Info.Title);
	Meta->SetStringField(TEXT("model"), Info.Model);
	Meta->SetStringField(TEXT("blueprint"), Info.Blueprint);
	Meta->SetStringField(TEXT("status"), Info.Status);
	Meta->SetStringField(TEXT("stop_reason"), Info.StopReason);
	Meta->SetNumberField(TEXT("cost_usd"), Info.CostUsd);
	Meta->SetNumberField(TEXT("turn_count"), Info.TurnCount);
	Meta->SetNumberField(TEXT("total_input_tokens"), Info.TotalInputTokens);
	Meta->SetNumberField(TEXT("total_output_tokens"), Info.TotalOutputTokens);
	return AppendEntry(SessionId, Meta, OutFailure);
}

FString FOrvaneAISessionStorage::ReadHead(const FString& Path, int32 MaxBytes)
{
	const TUniquePtr<IFileHandle> Handle(OrvaneAIPrivateFiles::IsRegularFileNoFollow(Path) ? FPlatformFileManager::Get().GetPlatformFile().OpenRead(*Path) : nullptr);
	if (!Handle) { return FString(); }
	const int64 Count = FMath::Min<int64>(Handle->Size(), MaxBytes);
	if (Count <= 0) { return FString(); }
	TArray<uint8> Bytes;
	Bytes.SetNumUninitialized((int32)Count);
	if (!Handle->Read(Bytes.GetData(), Count)) { return FString(); }
	const int32 Skipped = ByteOrderMarkLength(Bytes.GetData(), Count);
	return FromUtf8(Bytes.GetData() + Skipped, Count - Skipped);
}

FString FOrvaneAISessionStorage::ReadTail(const FString& Path, int32 MaxBytes)
{
	// One byte before the window tells whether the window starts a line: only a line that the window cuts
	// is dropped, so a summary line that begins exactly at the window's start is still seen.
	TArray<uint8> Bytes;
	if (MaxBytes < 1 || !OrvaneAIPrivateFiles::ReadRegularFileTail(Path, Bytes, (int64)MaxBytes + 1, OrvaneAIPrivateFiles::ELinks::Refuse)) { return FString(); }
	if (Bytes.Num() <= MaxBytes) { return FromUtf8(Bytes.GetData(), Bytes.Num()); }
	const uint8* Window = Bytes.GetData() + 1;
	if (Bytes[0] == (uint8)'\n') { return FromUtf8(Window, MaxBytes); }
	const uint8* LineFeed = static_cast<const uint8*>(std::memchr(Window, '\n', (size_t)MaxBytes));
	if (!LineFeed) { return FromUtf8(Window, MaxBytes); }
	return FromUtf8(LineFeed + 1, Window + MaxBytes - (LineFeed + 1));
}

void FOrvaneAISessionStorage::StripLeadingReferencesBlock(FString& Text)
{
	static const FString ClosingTag = TEXT("</references>");
	if (!Text.StartsWith(TEXT("<references>"), ESearchCase::IgnoreCase)) { return; }
	const int32 Close = Text.Find(ClosingTag, ESearchCase::CaseSensitive);
	if (Close == INDEX_NONE) { return; }
	Text = Text.RightChop(Close + ClosingTag.Len()).TrimStart();
}

FString FOrvaneAISessionStorage::ExtractFirstPrompt(const FString& HeadText)
{
	TArray<FString> Lines;
	HeadText.ParseIntoArrayLines(Lines);
	for (const FString& Line : Lines)
	{
		const TSharedPtr<FJsonObject> Object = ParseObjectLine(Line);
		FString Prompt;
		if (!Object || !HasType(*Object, TEXT("user_message")) || !Object->TryGetStringField(TEXT("content"), Prompt)) { continue; }
		StripLeadingReferencesBlock(Prompt);
		CutTitle(Prompt);
		return Prompt;
	}
	return FString();
}

bool FOrvaneAISessionStorage::ExtractTailMetadata(const FString& TailText, FOrvaneAISessionInfo& Info)
{
	TArray<FString> Lines;
	TailText.ParseIntoArrayLines(Lines);
	bool bFound = false;
	for (const FString& Line : Lines)
	{
		const TSharedPtr<FJsonObject> Object = ParseObjectLine(Line);
		if (!Object || !HasType(*Object, TEXT("session_meta"))) { continue; }
		Object->TryGetStringField(TEXT("model"), Info.Model);
		Object->TryGetStringField(TEXT("blueprint"), Info.Blueprint);
		Object->TryGetStringField(TEXT("status"), Info.Status);
		Object->TryGetStringField(TEXT("stop_reason"), Info.StopReason);
		Object->TryGetNumberField(TEXT("cost_usd"), Info.CostUsd);
		Info.TurnCount = ReadCount(*Object, TEXT("turn_count"));
		Info.TotalInputTokens = ReadCount(*Object, TEXT("total_input_tokens"));
		Info.TotalOutputTokens = ReadCount(*Object, TEXT("total_output_tokens"));
		bFound = true;
	}
	return bFound;
}

TArray<FOrvaneAISessionInfo> FOrvaneAISessionStorage::ListSessions(int32 MaxCount)
{
	TArray<FOrvaneAISessionInfo> Sessions;
	if (MaxCount < 1) { return Sessions; }

	struct FSessionFile
	{
		FString Name;
		FDateTime Modified;
	};
	IFileManager& FileManager = IFileManager::Get();
	const FString Directory = GetSessionsDirectory();
	TArray<FString> Names;
	FileManager.FindFiles(Names, *FPaths::Combine(Directory, TEXT("*.jsonl")), true, false);
	TArray<FSessionFile> Files;
	for (const FString& Name : OrvaneAIPrivateFiles::RegularFilesIn(Directory, Names))
	{
		const FFileStatData Stat = FileManager.GetStatData(*FPaths::Combine(Directory, Name));
		if (Stat.bIsValid) { Files.Add({ Name, Stat.ModificationTime }); }
	}
	Algo::Sort(Files, [](const FSessionFile& A, const FSessionFile& B) { return A.Modified > B.Modified; });

	const int32 Count = FMath::Min(Files.Num(), MaxCount);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const FString Path = FPaths::Combine(Directory, Files[Index].Name);
		FOrvaneAISessionInfo Info;
		Info.SessionId = FPaths::GetBaseFilename(Files[Index].Name);
		const FFileStatData Stat = FileManager.GetStatData(*Path);
		if (Stat.bIsValid)
		{
			Info.Created = Stat.CreationTime;
			Info.Modified = Stat.ModificationTime;
		}
		Info.Title = ExtractFirstPrompt(ReadHead(Path, ListWindowBytes));
		if (Info.Title.IsEmpty()) { Info.Title = TEXT("(empty session)"); }
		ExtractTailMetadata(ReadTail(Path, ListWindowBytes), Info);
		Sessions.Add(MoveTemp(Info));
	}
	return Sessions;
}

bool FOrvaneAISessionStorage::DeleteSession(const FString& SessionId)
{
	const bool bDeleted = IsValidSessionId(SessionId) && IFileManager::Get().Delete(*GetSessionFilePath(SessionId), false, false, true);
	if (bDeleted)
	{
		UE_LOG(LogOrvaneAISession, Log, TEXT("Deleted session: %s"), *SessionId);
	}
	else
	{
		UE_LOG(LogOrvaneAISession, Warning, TEXT("Failed to delete session: %s"), *DescribeForLog(SessionId));
	}
	return bDeleted;
}

FOrvaneAISessionStorage::FSweepResult FOrvaneAISessionStorage::SweepExpiredSessions(const FString& Directory, int32 RetentionDays)
{
	FSweepResult Result;
	IFileManager& FileManager = IFileManager::Get();
	TArray<FString> Names;
	FileManager.FindFiles(Names, *FPaths::Combine(Directory, TEXT("*.jsonl")), true, false);
	const FDateTime Now = FDateTime::UtcNow();
	// Only the sessions' own files: a link or a FIFO under a session name is neither swept nor chmodded.
	for (const FString& Name : OrvaneAIPrivateFiles::RegularFilesIn(Directory, Names))
	{
		const FString Path = FPaths::Combine(Directory, Name);
		const FFileStatData Stat = FileManager.GetStatData(*Path);
		if (!Stat.bIsValid) { continue; }
		const double AgeDays = (double)(Now.GetTicks() - Stat.ModificationTime.GetTicks()) / TicksPerDay;
		if (RetentionDays >= 1 && AgeDays > (double)RetentionDays)
		{
			if (FileManager.Delete(*Path, false, false, true))
			{
				++Result.Deleted;
				continue;
			}
			UE_LOG(LogOrvaneAISession, Warning, TEXT("SweepExpiredSessions: failed to delete %s"), *Path);
			++Result.Kept;
			continue;
		}
		EnsurePrivateMode(Path);
		++Result.Kept;
		++Result.Rechmodded;
	}
	return Result;
}

TArray<TSharedPtr<FJsonValue>> FOrvaneAISessionStorage::LoadMessages(const FString& SessionId)
{
	TArray<TSharedPtr<FJsonValue>> Messages;
	const bool bRead = ForEachSessionLine(SessionId, [&Messages](const FString& Line)
	{
		const TSharedPtr<FJsonObject> Object = ParseObjectLine(Line);
		FString Type;
		if (!Object || !Object->TryGetStringField(TEXT("type"), Type)) { return; }
		if (Type.Equals(TEXT("user_message"), ESearchCase::IgnoreCase)) { Messages.Add(MakeUserMessage(*Object)); }
		else if (Type.Equals(TEXT("assistant_message"), ESearchCase::IgnoreCase)) { Messages.Add(MakeAssistantMessage(*Object)); }
		else if (Type.Equals(TEXT("tool_result_message"), ESearchCase::IgnoreCase))
		{
			if (TSharedPtr<FJsonValue> Results = MakeToolResultMessage(*Object)) { Messages.Add(MoveTemp(Results)); }
		}
		else if (Type.Equals(FOrvaneAISessionStorage::CompactionEntryType, ESearchCase::IgnoreCase)) { StartFromCompaction(*Object, Messages); }
	});
	if (!bRead)
	{
		UE_LOG(LogOrvaneAISession, Warning, TEXT("Failed to load session file: %s"), *DescribeForLog(FPaths::GetCleanFilename(GetSessionFilePath(SessionId))));
		return {};
	}
	// Stored before every turn got an id of its own: a reused id is renewed here, and nothing that ran is dropped.
	if (const int32 Renewed = OrvaneAIToolUseIds::RenewReusedIds(Messages))
	{
		UE_LOG(LogOrvaneAISession, Log, TEXT("LoadMessages: gave %d reused tool_use id(s) of session %s fresh ids"), Renewed, *SessionId);
	}
	UE_LOG(LogOrvaneAISession, Log, TEXT("Loaded %d messages from session %s"), Messages.Num(), *SessionId);
	return Messages;
}

TArray<TSharedPtr<FJsonObject>> FOrvaneAISessionStorage::LoadAllEntries(const FString& SessionId)
{
	TArray<TSharedPtr<FJsonObject>> Entries;
	ForEachSessionLine(SessionId, [&Entries](const FString& Line)
	{
		if (TSharedPtr<FJsonObject> Object = ParseObjectLine(Line)) { Entries.Add(MoveTemp(Object)); }
	});
	return Entries;
}

bool FOrvaneAISessionStorage::ForEachEntryLine(const FString& SessionId, TFunctionRef<void(const FString& Line)> Visit)
{
	return ForEachSessionLine(SessionId, [&Visit](const FString& Line)
	{
		if (ParseObjectLine(Line)) { Visit(Line); }
	});
}

bool FOrvaneAISessionStorage::ForEachEntryLineBefore(const FString& SessionId, int64 Before, int32 MaxLines, TFunctionRef<void(const FString& Line)> Visit, int64& OutFrom)
{
	constexpr int64 BlockBytes = 1024 * 1024;
	OutFrom = 0;
	if (!IsValidSessionId(SessionId)) { return false; }
	const FString Path = GetSessionFilePath(SessionId);
	TArray<FString> Found; // newest first
	TArray<uint8> Cut;     // the front of the newest line not yet whole: its beginning lies in the block before
	for (int64 End = Before; Found.Num() < MaxLines;)
	{
		TArray<uint8> Bytes;
		int64 Start = 0;
		if (!OrvaneAIPrivateFiles::ReadRegularFileBefore(Path, End, BlockBytes, Bytes, Start, OrvaneAIPrivateFiles::ELinks::Refuse)) { return false; }
		Bytes.Append(Cut);
		// From the end back: a line begins after a line end (LF, CR LF or a lone CR) or at the file's start.
		int64 LineEnd = Bytes.Num();
		for (int64 Index = Bytes.Num() - 1; Index >= -1 && Found.Num() < MaxLines; --Index)
		{
			if (Index >= 0 ? (Bytes[Index] != '\n' && Bytes[Index] != '\r') : Start > 0) { continue; }
			const int64 LineStart = Index >= 0 ? Index + 1 : ByteOrderMarkLength(Bytes.GetData(), Bytes.Num());
			if (LineEnd > LineStart)
			{
				FString Line = FromUtf8(Bytes.GetData() + LineStart, LineEnd - LineStart);
				if (ParseObjectLine(Line))
				{
					Found.Add(MoveTemp(Line));
					OutFrom = Start + LineStart;
				}
			}
			LineEnd = Index;
		}
		if (Found.Num() < MaxLines && Start == 0) { OutFrom = 0; break; }
		Cut = TArray<uint8>(Bytes.GetData(), (int32)FMath::Max<int64>(LineEnd, 0));
		End = Start;
	}
	for (int32 Index = Found.Num() - 1; Index >= 0; --Index) { Visit(Found[Index]); }
	return true;
}
