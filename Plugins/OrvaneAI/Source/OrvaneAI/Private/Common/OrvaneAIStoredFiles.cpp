/*
 * Reads stored files under a size limit without following links, and puts damaged ones aside under
 * a timestamped name so that work can go on without losing them. A read hands back a record with
 * either bytes or a Problem phrase. The caller passes that phrase to SetAside or CopyAside, which
 * log it with the outcome and return the new path, or an empty string on failure. Causes from the
 * file layer arrive in errno, so it has to be taken before another call can change it.
 */
#include "Common/OrvaneAIStoredFiles.h"

#include "Common/OrvaneAIPrivateFiles.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/DateTime.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <cerrno>
#include <cstring>

DEFINE_LOG_CATEGORY(LogOrvaneAIFiles);

namespace
{
	using OrvaneAIPrivateFiles::EEntryKind;

	/** How many names a second may hand out before a set-aside gives up (two damaged reads in one second are rare). */
	constexpr int32 MaxNamesPerSecond = 100;

	// The phrases have no subject because the log puts them right after the path. Empty means the
	// file may be read; a size of exactly MaxBytes still passes.
	FString ProblemOf(const OrvaneAIPrivateFiles::FEntryStatus& Entry, int64 MaxBytes)
	{
		switch (Entry.Kind)
		{
		case EEntryKind::Folder: return TEXT("is a folder");
		case EEntryKind::Link: return TEXT("is a link, and files here are never read through a link");
		case EEntryKind::Other: return TEXT("is not a regular file");
		case EEntryKind::Unreachable: return FString::Printf(TEXT("cannot be reached (%s)"), *OrvaneAIStoredFiles::DescribeError(Entry.Errno));
		case EEntryKind::RegularFile:
			return Entry.Size > MaxBytes ? FString::Printf(TEXT("is larger than %s"), *OrvaneAIStoredFiles::DescribeSize(MaxBytes)) : FString();
		default: return FString();
		}
	}

	/** "<name>.bad-<time>" that nothing stands under yet ("-2", "-3"... after it when the second is taken). */
	FString FreeSetAsideName(const FString& Path)
	{
		const FString Base = FPaths::GetCleanFilename(Path) + TEXT(".bad-") + FDateTime::UtcNow().ToString(TEXT("%Y%m%d-%H%M%S"));
		const FString Folder = FPaths::GetPath(Path);
		for (int32 Number = 1; Number <= MaxNamesPerSecond; ++Number)
		{
			const FString Name = Number == 1 ? Base : FString::Printf(TEXT("%s-%d"), *Base, Number);
			// Only Missing counts as free: a folder, a link or an entry that cannot be reached
			// also takes the name.
			if (OrvaneAIPrivateFiles::LookAt(FPaths::Combine(Folder, Name)).Kind == EEntryKind::Missing) { return Name; }
		}
		return FString();
	}

	void WarnSetAside(const FString& Path, const FString& Problem, const FString& Copy, bool bMoved)
	{
		if (bMoved) { UE_LOG(LogOrvaneAIFiles, Warning, TEXT("%s %s; kept it as %s and went on without it"), *Path, *Problem, *Copy); }
		else { UE_LOG(LogOrvaneAIFiles, Warning, TEXT("%s %s; kept a copy as %s and went on with what could be read"), *Path, *Problem, *Copy); }
	}

	// The shared way out of both set-aside methods, which return its empty string as their own
	// result. The error number comes by value, so logging here cannot disturb it.
	FString FailToSetAside(const FString& Path, const FString& Problem, int32 ErrorNumber, FString* OutError)
	{
		const FString Cause = OrvaneAIStoredFiles::DescribeError(ErrorNumber);
		UE_LOG(LogOrvaneAIFiles, Warning, TEXT("%s %s and could not be set aside (%s); it is left as it is"), *Path, *Problem, *Cause);
		if (OutError) { *OutError = Cause; }
		return FString();
	}
}

OrvaneAIStoredFiles::FStoredFile OrvaneAIStoredFiles::Read(const FString& Path, int64 MaxBytes)
{
	FStoredFile Found;
	const OrvaneAIPrivateFiles::FEntryStatus Entry = OrvaneAIPrivateFiles::LookAt(Path);
	if (Entry.Kind == EEntryKind::Missing) { return Found; }
	Found.bExists = true;
	Found.Problem = ProblemOf(Entry, MaxBytes);
	if (!Found.Problem.IsEmpty()) { return Found; }
	// The limit and the link rule are given to the read as well, because the entry can change
	// after the look.
	if (!OrvaneAIPrivateFiles::ReadRegularFile(Path, Found.Bytes, MaxBytes, OrvaneAIPrivateFiles::ELinks::Refuse))
	{
		// Saved at once, since the second look may overwrite errno.
		const int32 ErrorNumber = errno;
		// Gone between the look and the read: as good as never there.
		if (OrvaneAIPrivateFiles::LookAt(Path).Kind == EEntryKind::Missing) { return FStoredFile(); }
		Found.Problem = FString::Printf(TEXT("cannot be read (%s)"), *DescribeError(ErrorNumber));
	}
	return Found;
}

OrvaneAIStoredFiles::FStoredFile OrvaneAIStoredFiles::ReadJsonObject(const FString& Path, int64 MaxBytes, TSharedPtr<FJsonObject>& OutObject)
{
	// Cleared first, so that every early or failed return leaves it null.
	OutObject.Reset();
	FStoredFile Found = Read(Path, MaxBytes);
	if (!Found.IsReadable()) { return Found; }
	FString Text;
	FFileHelper::BufferToString(Text, Found.Bytes.GetData(), Found.Bytes.Num());
	TSharedPtr<FJsonValue> Root;
	// Read as a general value, not as an object, so that valid JSON of another kind, such as
	// [1,2], gets its own message.
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(MoveTemp(Text)), Root) || !Root.IsValid())
	{
		Found.Problem = TEXT("is not valid JSON");
	}
	else if (Root->Type != EJson::Object || !Root->AsObject().IsValid())
	{
		Found.Problem = TEXT("does not hold a JSON object");
	}
	else
	{
		OutObject = Root->AsObject();
	}
	return Found;
}

FString OrvaneAIStoredFiles::SetAside(const FString& Path, const FString& Problem, FString* OutError)
{
	const FString Name = FreeSetAsideName(Path);
	// No system call has failed at this point, so errno would say nothing; EEXIST tells that all
	// the names tried were taken.
	if (Name.IsEmpty()) { return FailToSetAside(Path, Problem, EEXIST, OutError); }
	if (!OrvaneAIPrivateFiles::RenameBeside(Path, Name)) { return FailToSetAside(Path, Problem, errno, OutError); }
	const FString Copy = FPaths::Combine(FPaths::GetPath(Path), Name);
	WarnSetAside(Path, Problem, Copy, true);
	return Copy;
}

FString OrvaneAIStoredFiles::CopyAside(const FString& Path, const FString& Problem, FString* OutError)
{
	TArray<uint8> Bytes;
	// The limit is MAX_int32 and not the caller's own, so a file too large for a normal read can
	// still be copied. Reading comes before naming and writing, so a failed read leaves no copy
	// behind.
	if (!OrvaneAIPrivateFiles::ReadRegularFile(Path, Bytes, MAX_int32, OrvaneAIPrivateFiles::ELinks::Refuse)) { return FailToSetAside(Path, Problem, errno, OutError); }
	const FString Name = FreeSetAsideName(Path);
	if (Name.IsEmpty()) { return FailToSetAside(Path, Problem, EEXIST, OutError); }
	const FString Copy = FPaths::Combine(FPaths::GetPath(Path), Name);
	if (!OrvaneAIPrivateFiles::WriteNewPrivateFile(OrvaneAIPrivateFiles::ToUtf8(Copy), Bytes.GetData(), (size_t)Bytes.Num()))
	{
		return FailToSetAside(Path, Problem, errno, OutError);
	}
	WarnSetAside(Path, Problem, Copy, false);
	return Copy;
}

bool OrvaneAIStoredFiles::SetAsideIfUnreadable(const FString& Path, const FStoredFile& Found, FString* OutError)
{
	// True means the caller may go on: the file was not unreadable, or it has been moved out of
	// the way. SetAside runs only for an unreadable one.
	return !Found.IsUnreadable() || !SetAside(Path, Found.Problem, OutError).IsEmpty();
}

FString OrvaneAIStoredFiles::DescribeSize(int64 Bytes)
{
	constexpr int64 MiB = 1024 * 1024;
	// Only exact multiples are shown in MiB, so nothing is rounded: 2097152 gives "2 MiB" and
	// 2097153 gives "2097153 bytes".
	if (Bytes >= MiB && Bytes % MiB == 0) { return FString::Printf(TEXT("%lld MiB"), (long long)(Bytes / MiB)); }
	return FString::Printf(TEXT("%lld bytes"), (long long)Bytes);
}

FString OrvaneAIStoredFiles::DescribeError(int32 ErrorNumber)
{
	// strerror may reuse its buffer on the next call, so the text is copied into an FString at
	// once.
	return FString(UTF8_TO_TCHAR(std::strerror(ErrorNumber)));
}
