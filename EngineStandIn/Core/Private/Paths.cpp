// FPaths, the project and engine folders behind it, FApp and FEngineVersion.
#include "Misc/Paths.h"
#include "Misc/App.h"
#include "Misc/EngineVersion.h"
#include "Misc/Guid.h"
#include "StandIn/Project.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Text.h"
#include "PlatformInternal.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace
{
	struct FProjectState
	{
		std::mutex Mutex;
		FString ProjectFilePath;
		FString EngineDirOverride;
		std::atomic<bool> bUnattended{ false };
	};

	FProjectState& Project()
	{
		static FProjectState State;
		return State;
	}

	bool IsSeparator(TCHAR C) { return C == '/' || C == '\\'; }

	int32 LastSeparator(const FString& Path)
	{
		return Path.FindLastCharByPredicate(IsSeparator);
	}

	FString CurrentWorkingFolder()
	{
		std::vector<char> Buffer(4096);
		while (!getcwd(Buffer.data(), Buffer.size()))
		{
			if (errno != ERANGE) { return TEXT("/"); }
			Buffer.resize(Buffer.size() * 2);
		}
		return UE::Core::Private::WithTrailingSlash(UE::Core::Private::FromNativePath(Buffer.data()));
	}

	// The folder the process was started in, taken when Core loads (before anyone can change it).
	const FString& LaunchFolder()
	{
		static const FString Folder = CurrentWorkingFolder();
		return Folder;
	}
	struct FRecordLaunchFolder { FRecordLaunchFolder() { LaunchFolder(); } } GRecordLaunchFolder;

	// The engine keeps its libraries in <Engine>/Binaries/Linux; the stand-in's build tree does the same.
	FString DefaultEngineFolder()
	{
		Dl_info Info;
		FString LibraryFolder;
		if (dladdr((const void*)&DefaultEngineFolder, &Info) && Info.dli_fname && Info.dli_fname[0] == '/')
		{
			LibraryFolder = FPaths::GetPath(UE::Core::Private::FromNativePath(Info.dli_fname));
		}
		else
		{
			LibraryFolder = FPlatformProcess::BaseDir();
		}
		return UE::Core::Private::WithTrailingSlash(FPaths::ConvertRelativePathToFull(LibraryFolder / TEXT("../..")));
	}

	// Splits at '/', keeping empty segments (so "a//b" gives "a", "", "b").
	TArray<FString> SplitSegments(const FString& Text)
	{
		TArray<FString> Segments;
		int32 Start = 0;
		for (int32 i = 0; i <= Text.Len(); ++i)
		{
			if (i == Text.Len() || Text[i] == '/')
			{
				Segments.Add(Text.Mid(Start, i - Start));
				Start = i + 1;
			}
		}
		return Segments;
	}

	TArray<FString> NonEmptySegments(const FString& Text)
	{
		TArray<FString> Segments;
		Text.ParseIntoArray(Segments, TEXT("/"), true);
		return Segments;
	}

	// "/" for rooted paths, "X:" for drive paths, "" for relative ones.
	FString RootOf(const FString& FullPath)
	{
		if (FullPath.StartsWith(TEXT("/"))) { return TEXT("/"); }
		if (FPaths::IsDrive(FullPath.Left(2))) { return FullPath.Left(2).ToUpper(); }
		return FString();
	}
}

namespace UE::Core::Private
{
	FString WithTrailingSlash(const FString& Folder)
	{
		if (Folder.IsEmpty() || Folder.EndsWith(TEXT("/"))) { return Folder; }
		return Folder + TEXT("/");
	}
}

namespace UE::StandIn
{
	void SetProjectFile(const FString& UProjectPath)
	{
		FPaths::SetProjectFilePath(UProjectPath);
	}

	void SetEngineDir(const FString& EngineDir)
	{
		const FString Folder = EngineDir.IsEmpty() ? FString() : UE::Core::Private::WithTrailingSlash(FPaths::ConvertRelativePathToFull(EngineDir));
		FProjectState& State = Project();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		State.EngineDirOverride = Folder;
	}

	void SetUnattended(bool bUnattended) { Project().bUnattended = bUnattended; }
}

// -------------------------------------------------------------------------------------------------
// Folders

const FString& FPaths::GetProjectFilePath()
{
	FProjectState& State = Project();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	return State.ProjectFilePath;
}

void FPaths::SetProjectFilePath(const FString& NewGameProjectFilePath)
{
	FString Path = NewGameProjectFilePath.IsEmpty() ? FString() : ConvertRelativePathToFull(NewGameProjectFilePath);
	FProjectState& State = Project();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.ProjectFilePath = MoveTemp(Path);
}

bool FPaths::IsProjectFilePathSet() { return !GetProjectFilePath().IsEmpty(); }

FString FPaths::LaunchDir() { return LaunchFolder(); }

FString FPaths::EngineDir()
{
	{
		FProjectState& State = Project();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		if (!State.EngineDirOverride.IsEmpty()) { return State.EngineDirOverride; }
	}
	static const FString Default = DefaultEngineFolder();
	return Default;
}

FString FPaths::RootDir() { return UE::Core::Private::WithTrailingSlash(ConvertRelativePathToFull(EngineDir() + TEXT(".."))); }
FString FPaths::EngineContentDir() { return EngineDir() + TEXT("Content/"); }
FString FPaths::EngineConfigDir() { return EngineDir() + TEXT("Config/"); }
FString FPaths::EngineSavedDir() { return EngineDir() + TEXT("Saved/"); }
FString FPaths::EngineIntermediateDir() { return EngineDir() + TEXT("Intermediate/"); }
FString FPaths::EnginePluginsDir() { return EngineDir() + TEXT("Plugins/"); }
FString FPaths::EngineSourceDir() { return EngineDir() + TEXT("Source/"); }

FString FPaths::ProjectDir()
{
	FProjectState& State = Project();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	if (State.ProjectFilePath.IsEmpty()) { return LaunchFolder(); }
	return UE::Core::Private::WithTrailingSlash(GetPath(State.ProjectFilePath));
}

FString FPaths::ProjectContentDir() { return ProjectDir() + TEXT("Content/"); }
FString FPaths::ProjectConfigDir() { return ProjectDir() + TEXT("Config/"); }
FString FPaths::ProjectSavedDir() { return ProjectDir() + TEXT("Saved/"); }
FString FPaths::GeneratedConfigDir() { return ProjectSavedDir() + TEXT("Config/"); }
FString FPaths::ProjectIntermediateDir() { return ProjectDir() + TEXT("Intermediate/"); }
FString FPaths::ProjectLogDir() { return ProjectSavedDir() + TEXT("Logs/"); }
FString FPaths::ProjectPluginsDir() { return ProjectDir() + TEXT("Plugins/"); }
FString FPaths::ScreenShotDir() { return ProjectSavedDir() + TEXT("Screenshots/"); }
FString FPaths::DiffDir() { return ProjectSavedDir() + TEXT("Diff/"); }
FString FPaths::AutomationDir() { return ProjectSavedDir() + TEXT("Automation/"); }

// -------------------------------------------------------------------------------------------------
// Path text

FString FPaths::GetCleanFilename(const FString& InPath)
{
	return InPath.Mid(LastSeparator(InPath) + 1);
}

FString FPaths::GetBaseFilename(const FString& InPath, bool bRemovePath)
{
	FString Result = bRemovePath ? GetCleanFilename(InPath) : InPath;
	const int32 Dot = Result.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
	if (Dot != INDEX_NONE && Dot > LastSeparator(Result))
	{
		Result.LeftInline(Dot);
	}
	return Result;
}

FString FPaths::GetPath(const FString& InPath)
{
	const int32 Separator = LastSeparator(InPath);
	if (Separator == INDEX_NONE) { return FString(); }
	// A file directly in the root keeps its root, so the result is still an absolute folder.
	return Separator == 0 ? InPath.Left(1) : InPath.Left(Separator);
}

FString FPaths::GetPathLeaf(const FString& InPath)
{
	FString Trimmed = InPath;
	while (Trimmed.Len() > 1 && IsSeparator(Trimmed[Trimmed.Len() - 1])) { Trimmed.LeftChopInline(1); }
	return GetCleanFilename(Trimmed);
}

FString FPaths::GetExtension(const FString& InPath, bool bIncludeDot)
{
	const FString Filename = GetCleanFilename(InPath);
	const int32 Dot = Filename.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
	if (Dot == INDEX_NONE) { return FString(); }
	return Filename.Mid(bIncludeDot ? Dot : Dot + 1);
}

FString FPaths::ChangeExtension(const FString& InPath, const FString& InNewExtension)
{
	const int32 Dot = InPath.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
	if (Dot == INDEX_NONE || Dot < LastSeparator(InPath))
	{
		return InPath;
	}
	FString Result = InPath.Left(Dot);
	if (!InNewExtension.IsEmpty() && InNewExtension[0] != '.') { Result += TEXT('.'); }
	return Result + InNewExtension;
}

FString FPaths::SetExtension(const FString& InPath, const FString& InNewExtension)
{
	const int32 Dot = InPath.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
	FString Result = (Dot != INDEX_NONE && Dot > LastSeparator(InPath)) ? InPath.Left(Dot) : InPath;
	if (!InNewExtension.IsEmpty() && InNewExtension[0] != '.') { Result += TEXT('.'); }
	return Result + InNewExtension;
}

bool FPaths::HasExtension(const FString& InPath, const TCHAR* InExtension)
{
	FString Wanted(InExtension);
	Wanted.RemoveFromStart(TEXT("."), ESearchCase::CaseSensitive);
	return !Wanted.IsEmpty() && GetExtension(InPath).Equals(Wanted, ESearchCase::IgnoreCase);
}

void FPaths::Split(const FString& InPath, FString& PathPart, FString& FilenamePart, FString& ExtensionPart)
{
	PathPart = GetPath(InPath);
	FilenamePart = GetBaseFilename(InPath);
	ExtensionPart = GetExtension(InPath);
}

bool FPaths::IsDrive(const FString& InPath)
{
	const int32 Len = InPath.Len();
	if (Len < 2 || Len > 3 || InPath[1] != ':' || !((InPath[0] >= 'A' && InPath[0] <= 'Z') || (InPath[0] >= 'a' && InPath[0] <= 'z')))
	{
		return false;
	}
	return Len == 2 || IsSeparator(InPath[2]);
}

bool FPaths::IsRelative(const FString& InPath)
{
	const bool bRooted = !InPath.IsEmpty() && IsSeparator(InPath[0]);
	const bool bDrive = InPath.Len() >= 2 && InPath[1] == ':' && IsDrive(InPath.Left(2));
	return !bRooted && !bDrive;
}

bool FPaths::FileExists(const FString& InPath) { return IFileManager::Get().FileExists(*InPath); }
bool FPaths::DirectoryExists(const FString& InPath) { return IFileManager::Get().DirectoryExists(*InPath); }

bool FPaths::IsSamePath(const FString& PathA, const FString& PathB)
{
	FString FullA = ConvertRelativePathToFull(PathA);
	FString FullB = ConvertRelativePathToFull(PathB);
	NormalizeDirectoryName(FullA);
	NormalizeDirectoryName(FullB);
	return FullA.Equals(FullB, ESearchCase::CaseSensitive);
}

bool FPaths::IsUnderDirectory(const FString& InPath, const FString& InDirectory)
{
	FString Path = ConvertRelativePathToFull(InPath);
	FString Directory = ConvertRelativePathToFull(InDirectory);
	NormalizeDirectoryName(Path);
	NormalizeDirectoryName(Directory);
	if (Path.Equals(Directory, ESearchCase::CaseSensitive)) { return true; }
	return Path.StartsWith(UE::Core::Private::WithTrailingSlash(Directory), ESearchCase::CaseSensitive);
}

void FPaths::NormalizeFilename(FString& InPath)
{
	InPath.ReplaceCharInline('\\', '/', ESearchCase::CaseSensitive);
}

void FPaths::NormalizeDirectoryName(FString& InPath)
{
	NormalizeFilename(InPath);
	while (InPath.Len() > 1 && InPath.EndsWith(TEXT("/")) && !InPath.EndsWith(TEXT(":/")))
	{
		InPath.LeftChopInline(1);
	}
}

void FPaths::RemoveDuplicateSlashes(FString& InPath)
{
	while (InPath.Contains(TEXT("//"), ESearchCase::CaseSensitive))
	{
		InPath.ReplaceInline(TEXT("//"), TEXT("/"), ESearchCase::CaseSensitive);
	}
}

bool FPaths::CollapseRelativeDirectories(FString& InPath)
{
	if (InPath.IsEmpty()) { return true; }
	const bool bRooted = InPath.StartsWith(TEXT("/"));
	const bool bTrailing = InPath.Len() > 1 && InPath.EndsWith(TEXT("/"));
	const FString Inner = InPath.Mid(bRooted ? 1 : 0, InPath.Len() - (bRooted ? 1 : 0) - (bTrailing ? 1 : 0));

	TArray<FString> Kept;
	for (const FString& Segment : SplitSegments(Inner))
	{
		if (Segment.Equals(TEXT("."), ESearchCase::CaseSensitive))
		{
			continue;
		}
		if (Segment.Equals(TEXT(".."), ESearchCase::CaseSensitive))
		{
			// Climbing above the start (the root, or the front of a relative path) cannot be expressed.
			if (Kept.Num() == 0) { return false; }
			Kept.Pop();
			continue;
		}
		Kept.Add(Segment);
	}
	FString Result = bRooted ? FString(TEXT("/")) : FString();
	Result += FString::Join(Kept, TEXT("/"));
	if (bTrailing && Kept.Num() > 0) { Result += TEXT("/"); }
	InPath = MoveTemp(Result);
	return true;
}

FString FPaths::ConvertRelativePathToFull(const FString& InPath)
{
	return ConvertRelativePathToFull(FPlatformProcess::BaseDir(), InPath);
}

FString FPaths::ConvertRelativePathToFull(const FString& BasePath, const FString& InPath)
{
	FString FullPath = IsRelative(InPath) ? Combine(BasePath, InPath) : InPath;
	NormalizeFilename(FullPath);
	RemoveDuplicateSlashes(FullPath);
	CollapseRelativeDirectories(FullPath); // leaves the text as it is when a ".." climbs above the root
	return FullPath;
}

bool FPaths::MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo)
{
	const FString Target = ConvertRelativePathToFull(InPath);
	const FString Source = ConvertRelativePathToFull(FString(InRelativeTo));
	if (RootOf(Target) != RootOf(Source))
	{
		return false;
	}
	// The last segment of the reference is a file name unless the reference ends in '/'.
	const FString SourceFolder = Source.EndsWith(TEXT("/")) ? Source : GetPath(Source);
	const TArray<FString> TargetSegments = NonEmptySegments(Target);
	const TArray<FString> SourceSegments = NonEmptySegments(SourceFolder);

	int32 Common = 0;
	while (Common < TargetSegments.Num() && Common < SourceSegments.Num()
		&& TargetSegments[Common].Equals(SourceSegments[Common], ESearchCase::CaseSensitive))
	{
		++Common;
	}
	FString Result;
	for (int32 i = Common; i < SourceSegments.Num(); ++i) { Result += TEXT("../"); }
	for (int32 i = Common; i < TargetSegments.Num(); ++i)
	{
		Result += TargetSegments[i];
		if (i + 1 < TargetSegments.Num()) { Result += TEXT("/"); }
	}
	if (Target.EndsWith(TEXT("/")) && !Result.IsEmpty() && !Result.EndsWith(TEXT("/"))) { Result += TEXT("/"); }
	InPath = MoveTemp(Result);
	return true;
}

void FPaths::MakeStandardFilename(FString& InPath)
{
	if (InPath.IsEmpty()) { return; }
	InPath = ConvertRelativePathToFull(InPath);
}

const TCHAR* FPaths::GetInvalidFileSystemChars()
{
	return TEXT("\\/:*?\"<>|");
}

FString FPaths::MakeValidFileName(const FString& InString, TCHAR InReplacementChar)
{
	const FString Invalid(GetInvalidFileSystemChars());
	FString Result;
	for (const TCHAR C : InString)
	{
		int32 Ignored;
		const bool bBad = C < 0x20 || Invalid.FindChar(C, Ignored);
		if (!bBad) { Result += C; }
		else if (InReplacementChar != 0) { Result += InReplacementChar; }
	}
	return Result;
}

bool FPaths::ValidatePath(const FString& InPath, FText* OutReason)
{
	auto Fail = [OutReason](const FString& Reason)
	{
		if (OutReason) { *OutReason = FText::FromString(Reason); }
		return false;
	};
	if (InPath.IsEmpty())
	{
		return Fail(TEXT("The path is empty."));
	}
	// A drive's colon ("C:") is the one place a colon may appear.
	const int32 DriveColon = IsDrive(InPath.Left(2)) ? 1 : INDEX_NONE;
	FString Bad;
	for (int32 i = 0; i < InPath.Len(); ++i)
	{
		const TCHAR C = InPath[i];
		const bool bControl = C < 0x20;
		const bool bReserved = C == ':' || C == '*' || C == '?' || C == '"' || C == '<' || C == '>' || C == '|';
		if ((bControl || bReserved) && i != DriveColon)
		{
			int32 Ignored;
			if (!Bad.FindChar(C, Ignored)) { Bad += C; }
		}
	}
	if (!Bad.IsEmpty())
	{
		return Fail(FString::Printf(TEXT("The path may not contain the following characters: %s"), *Bad));
	}
	return true;
}

FString FPaths::CreateTempFilename(const TCHAR* Path, const TCHAR* Prefix, const TCHAR* Extension)
{
	FString Candidate;
	do
	{
		Candidate = Combine(FString(Path), FString(Prefix) + FGuid::NewGuid().ToString() + FString(Extension));
	} while (IFileManager::Get().FileExists(*Candidate));
	return Candidate;
}

// -------------------------------------------------------------------------------------------------
// FApp

namespace
{
	std::atomic<double> GCurrentTime{ 0.0 };
	std::atomic<double> GDeltaTime{ 1.0 / 30.0 };
}

FString FApp::GetProjectName()
{
	const FString ProjectFile = FPaths::GetProjectFilePath();
	return ProjectFile.IsEmpty() ? FString() : FPaths::GetBaseFilename(ProjectFile);
}

FString FApp::GetBranchName() { return FEngineVersion::Current().GetBranch(); }

FString FApp::GetBuildVersion()
{
	return FString::Printf(TEXT("%s-CL-%u"), *GetBranchName(), FEngineVersion::Current().GetChangelist());
}

FGuid FApp::GetInstanceId()
{
	static const FGuid Id = FGuid::NewGuid();
	return Id;
}

FGuid FApp::GetSessionId()
{
	static const FGuid Id = FGuid::NewGuid();
	return Id;
}

bool FApp::IsUnattended() { return Project().bUnattended.load(); }
double FApp::GetCurrentTime() { return GCurrentTime.load(); }
void FApp::SetCurrentTime(double Seconds) { GCurrentTime = Seconds; }
double FApp::GetDeltaTime() { return GDeltaTime.load(); }
void FApp::SetDeltaTime(double Seconds) { GDeltaTime = Seconds; }

// -------------------------------------------------------------------------------------------------
// FEngineVersion

const FEngineVersion& FEngineVersion::Current()
{
	static const FEngineVersion Version(5, 8, 0, 0, TEXT("++UE5+Release-5.8"));
	return Version;
}

FString FEngineVersion::ToString(EVersionComponent LastComponent) const
{
	FString Result = FString::Printf(TEXT("%u"), GetMajor());
	if (LastComponent >= EVersionComponent::Minor) { Result += FString::Printf(TEXT(".%u"), GetMinor()); }
	if (LastComponent >= EVersionComponent::Patch) { Result += FString::Printf(TEXT(".%u"), GetPatch()); }
	if (LastComponent >= EVersionComponent::Changelist) { Result += FString::Printf(TEXT("-%u"), GetChangelist()); }
	if (LastComponent >= EVersionComponent::Branch && !Branch.IsEmpty()) { Result += TEXT("+") + Branch; }
	return Result;
}

bool FEngineVersion::Parse(const FString& Text, FEngineVersion& OutVersion)
{
	FString Numbers = Text;
	FString BranchPart;
	const int32 Plus = Text.Find(TEXT("+"), ESearchCase::CaseSensitive);
	if (Plus != INDEX_NONE)
	{
		Numbers = Text.Left(Plus);
		BranchPart = Text.Mid(Plus + 1);
	}
	FString ChangelistPart;
	const int32 Dash = Numbers.Find(TEXT("-"), ESearchCase::CaseSensitive);
	if (Dash != INDEX_NONE)
	{
		ChangelistPart = Numbers.Mid(Dash + 1);
		Numbers.LeftInline(Dash);
	}
	TArray<FString> Parts;
	Numbers.ParseIntoArray(Parts, TEXT("."), false);
	if (Parts.Num() < 2 || Parts.Num() > 3) { return false; }
	auto IsWhole = [](const FString& S)
	{
		if (S.IsEmpty() || S.Len() > 9) { return false; }
		for (const TCHAR C : S) { if (C < '0' || C > '9') { return false; } }
		return true;
	};
	for (const FString& Part : Parts) { if (!IsWhole(Part)) { return false; } }
	if (Dash != INDEX_NONE && !IsWhole(ChangelistPart)) { return false; }
	OutVersion = FEngineVersion((uint16)FCString::Atoi(*Parts[0]), (uint16)FCString::Atoi(*Parts[1]),
		Parts.Num() > 2 ? (uint16)FCString::Atoi(*Parts[2]) : 0,
		Dash != INDEX_NONE ? (uint32)FCString::Atoi(*ChangelistPart) : 0, BranchPart);
	return true;
}
