#include "OrvaneAIUpdater.h"

#include "Async/Async.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "FileUtilities/ZipArchiveReader.h"
#include "HAL/CriticalSection.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "UnrealEdMisc.h"

DEFINE_LOG_CATEGORY(LogOrvaneAIUpdater);

const TCHAR* const FOrvaneAIUpdater::ManifestUrl = TEXT("https://releases.orvane.ai/functions/v1/releases-latest");

namespace
{
	/** The package that the most recent completed check offered; installation accepts only that package. */
	struct FOfferedPackage
	{
		FString Url;
		int64 Size = 0;
	};
	FCriticalSection GOfferedLock;
	FOfferedPackage GOffered;

	FCriticalSection GInstallLock;
	bool GInstallInProgress = false;

	struct FAppliedSwap
	{
		FString LivePath;
		bool bHadOriginal = false;
	};

	FString GetInstalledVersion()
	{
		const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("OrvaneAI"));
		return Plugin.IsValid() ? Plugin->GetDescriptor().VersionName : FString();
	}

	FString NormalizeVersion(const FString& Version)
	{
		FString Text = Version.TrimStartAndEnd();
		if (Text.StartsWith(TEXT("v"), ESearchCase::IgnoreCase)) { Text.RightChopInline(1); }
		return Text;
	}

	TArray<int32> VersionParts(const FString& Normalized)
	{
		FString Core = Normalized;
		int32 Dash = INDEX_NONE;
		if (Core.FindChar(TEXT('-'), Dash)) { Core.LeftInline(Dash); }
		TArray<FString> Pieces;
		Core.ParseIntoArray(Pieces, TEXT("."), true);
		TArray<int32> Parts;
		for (const FString& Piece : Pieces) { Parts.Add(FCString::Atoi(*Piece)); }
		while (Parts.Num() < 3) { Parts.Add(0); }
		return Parts;
	}

	int32 CompareSemver(const FString& A, const FString& B)
	{
		const TArray<int32> Left = VersionParts(NormalizeVersion(A));
		const TArray<int32> Right = VersionParts(NormalizeVersion(B));
		for (int32 Index = 0; Index < 3; ++Index)
		{
			if (Left[Index] != Right[Index]) { return Left[Index] < Right[Index] ? -1 : 1; }
		}
		return 0;
	}

	FString WorkDir(const FString& PluginDir) { return FPaths::Combine(PluginDir, TEXT("Intermediate"), TEXT("Update")); }
	FString StagedDir(const FString& PluginDir) { return FPaths::Combine(WorkDir(PluginDir), TEXT("staged")); }
	FString PendingZip(const FString& PluginDir) { return FPaths::Combine(WorkDir(PluginDir), TEXT("pending.zip")); }

	void RemoveWorkFiles(const FString& PluginDir)
	{
		IFileManager::Get().DeleteDirectory(*StagedDir(PluginDir), false, true);
		IFileManager::Get().Delete(*PendingZip(PluginDir), false, true, true);
	}

	bool ListRecursive(const FString& Folder, TArray<FString>& OutFiles)
	{
		OutFiles.Reset();
		if (!IFileManager::Get().DirectoryExists(*Folder)) { return false; }
		IFileManager::Get().FindFilesRecursive(OutFiles, *Folder, TEXT("*"), true, false);
		return true;
	}

	/** A name that could leave the folder it is placed in: a parent step, an absolute path or a drive prefix. */
	bool IsUnsafeRelativePath(const FString& Path)
	{
		return Path.Contains(TEXT("..")) || Path.StartsWith(TEXT("/")) || Path.Contains(TEXT(":"));
	}

	bool IsInsideFolder(const FString& Path, const FString& Folder)
	{
		return FPaths::ConvertRelativePathToFull(Path).StartsWith(FPaths::ConvertRelativePathToFull(Folder) + TEXT("/"), ESearchCase::IgnoreCase);
	}

	bool ApplyPart(const TArray<FString>& Files, const FString& Staged, const FString& PluginDir, TArray<FAppliedSwap>& Swaps, FString& OutError)
	{
		IFileManager& FileManager = IFileManager::Get();
		const FString StagedPrefix = Staged + TEXT("/");
		const FString PluginFull = FPaths::ConvertRelativePathToFull(PluginDir);
		for (const FString& StagedFile : Files)
		{
			FString Relative = StagedFile.StartsWith(StagedPrefix, ESearchCase::CaseSensitive) ? StagedFile.RightChop(StagedPrefix.Len()) : FString();
			Relative.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
			if (Relative.StartsWith(TEXT("OrvaneAI/"), ESearchCase::IgnoreCase)) { Relative.RightChopInline(9); }
			if (Relative.IsEmpty() || IsUnsafeRelativePath(Relative))
			{
				OutError = FString::Printf(TEXT("Refusing unsafe staged path: %s"), *Relative);
				return false;
			}
			const FString Destination = FPaths::ConvertRelativePathToFull(FPaths::Combine(PluginFull, Relative));
			if (!Destination.StartsWith(PluginFull + TEXT("/"), ESearchCase::IgnoreCase))
			{
				OutError = FString::Printf(TEXT("Refusing to write outside plugin dir: %s"), *Destination);
				return false;
			}
			const bool bHadOriginal = FileManager.FileExists(*Destination);
			FileManager.MakeDirectory(*FPaths::GetPath(Destination), true);
			if (bHadOriginal && !FileManager.Move(*(Destination + TEXT(".old")), *Destination, true, true))
			{
				OutError = FString::Printf(TEXT("Could not rename live file aside: %s"), *Destination);
				return false;
			}
			if (!FileManager.Move(*Destination, *StagedFile, true, true))
			{
				if (bHadOriginal) { Swaps.Add({ Destination, true }); }
				OutError = FString::Printf(TEXT("Could not move staged file into place: %s -> %s"), *StagedFile, *Destination);
				return false;
			}
			Swaps.Add({ Destination, bHadOriginal });
		}
		return true;
	}

	void RollBack(const TArray<FAppliedSwap>& Swaps)
	{
		IFileManager& FileManager = IFileManager::Get();
		for (int32 Index = Swaps.Num() - 1; Index >= 0; --Index)
		{
			const FAppliedSwap& Swap = Swaps[Index];
			FileManager.Delete(*Swap.LivePath, false, true, true);
			const FString OldPath = Swap.LivePath + TEXT(".old");
			if (Swap.bHadOriginal && FileManager.FileExists(*OldPath)) { FileManager.Move(*Swap.LivePath, *OldPath, true, true); }
		}
	}

	bool ApplyStagedTree(const FString& Staged, const FString& PluginDir, FString& OutError)
	{
		TArray<FString> Files;
		if (!ListRecursive(Staged, Files))
		{
			OutError = TEXT("Could not enumerate staged files.");
			return false;
		}
		// Libraries go last, so a failure in the data files never leaves new binaries beside old data.
		TArray<FString> DataFiles;
		TArray<FString> Binaries;
		for (const FString& File : Files) { (File.Contains(TEXT("/Binaries/")) ? Binaries : DataFiles).Add(File); }

		TArray<FAppliedSwap> Swaps;
		const bool bApplied = ApplyPart(DataFiles, Staged, PluginDir, Swaps, OutError) && ApplyPart(Binaries, Staged, PluginDir, Swaps, OutError);
		if (!bApplied)
		{
			UE_LOG(LogOrvaneAIUpdater, Warning, TEXT("Apply failed mid-stream — rolling back %d swap(s)."), Swaps.Num());
			RollBack(Swaps);
			return false;
		}
		return true;
	}

	bool UnpackPackage(const FString& ZipPath, const FString& Staged, FString& OutError)
	{
		IFileHandle* Handle = FPlatformFileManager::Get().GetPlatformFile().OpenRead(*ZipPath);
		if (!Handle)
		{
			OutError = FString::Printf(TEXT("Cannot open downloaded zip: %s"), *ZipPath);
			return false;
		}
		FZipArchiveReader Reader(Handle);
		if (!Reader.IsValid())
		{
			OutError = TEXT("Downloaded zip is invalid or corrupt.");
			return false;
		}
		IFileManager::Get().MakeDirectory(*Staged, true);
		for (const FString& Name : Reader.GetFileNames())
		{
			if (Name.IsEmpty() || Name.EndsWith(TEXT("/"))) { continue; }
			const FString Destination = FPaths::Combine(Staged, Name);
			// Backslashes count as separators too: the staged tree is read back with them turned into slashes.
			if (IsUnsafeRelativePath(Name) || Name.StartsWith(TEXT("\\")) || !IsInsideFolder(Destination.Replace(TEXT("\\"), TEXT("/")), Staged))
			{
				OutError = FString::Printf(TEXT("Refusing unsafe path in zip: %s"), *Name);
				return false;
			}
			TArray<uint8> Bytes;
			if (!Reader.TryReadFile(Name, Bytes))
			{
				OutError = FString::Printf(TEXT("Read failed for entry: %s"), *Name);
				return false;
			}
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(Destination), true);
			if (!FFileHelper::SaveArrayToFile(Bytes, *Destination))
			{
				OutError = FString::Printf(TEXT("Write failed: %s"), *Destination);
				return false;
			}
		}
		return true;
	}

	void FinishInstall(bool bOk, const FString& Error, TFunction<void(bool, FString)> OnDone)
	{
		{
			FScopeLock Lock(&GInstallLock);
			GInstallInProgress = false;
		}
		AsyncTask(ENamedThreads::GameThread, [OnDone = MoveTemp(OnDone), bOk, Error]() { OnDone(bOk, Error); });
	}

	void UnpackAndApply(const FString& PluginDir, TFunction<void(bool, FString)> OnDone)
	{
		FString Error;
		if (!UnpackPackage(PendingZip(PluginDir), StagedDir(PluginDir), Error) || !ApplyStagedTree(StagedDir(PluginDir), PluginDir, Error))
		{
			FinishInstall(false, Error, MoveTemp(OnDone));
			return;
		}
		RemoveWorkFiles(PluginDir);
		UE_LOG(LogOrvaneAIUpdater, Log, TEXT("Update installed. Restart required."));
		FinishInstall(true, FString(), MoveTemp(OnDone));
	}

	void HandleDownload(const FString& AssetUrl, const FString& PluginDir, FHttpResponsePtr Response, bool bConnected, TFunction<void(bool, FString)> OnDone)
	{
		if (!bConnected || !Response.IsValid())
		{
			FinishInstall(false, TEXT("Network error downloading update."), MoveTemp(OnDone));
			return;
		}
		if (!EHttpResponseCodes::IsOk(Response->GetResponseCode()))
		{
			FinishInstall(false, FString::Printf(TEXT("Download HTTP %d."), Response->GetResponseCode()), MoveTemp(OnDone));
			return;
		}
		const TArray<uint8>& Body = Response->GetContent();
		if (Body.Num() == 0)
		{
			FinishInstall(false, TEXT("Empty download response."), MoveTemp(OnDone));
			return;
		}
		FOfferedPackage Offered;
		{
			FScopeLock Lock(&GOfferedLock);
			Offered = GOffered;
		}
		if (Offered.Url.IsEmpty() || Offered.Url != AssetUrl || (int64)Body.Num() != Offered.Size)
		{
			FinishInstall(false, TEXT("Downloaded package does not match the release manifest (unknown package or wrong size)."), MoveTemp(OnDone));
			return;
		}
		const FString ZipPath = PendingZip(PluginDir);
		if (!FFileHelper::SaveArrayToFile(Body, *ZipPath))
		{
			FinishInstall(false, FString::Printf(TEXT("Could not write %s"), *ZipPath), MoveTemp(OnDone));
			return;
		}
		Async(EAsyncExecution::ThreadPool, [PluginDir, OnDone = MoveTemp(OnDone)]() mutable { UnpackAndApply(PluginDir, MoveTemp(OnDone)); });
	}

	/** Reads the manifest answer into Info; false with Info.Error set when it cannot be used. */
	bool ReadManifest(FHttpResponsePtr Response, bool bConnected, FOrvaneAIUpdateInfo& Info)
	{
		if (!bConnected || !Response.IsValid())
		{
			Info.Error = TEXT("Network error fetching update manifest.");
			return false;
		}
		if (!EHttpResponseCodes::IsOk(Response->GetResponseCode()))
		{
			Info.Error = FString::Printf(TEXT("Manifest HTTP %d."), Response->GetResponseCode());
			return false;
		}
		TSharedPtr<FJsonObject> Manifest;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Response->GetContentAsString()), Manifest) || !Manifest.IsValid())
		{
			Info.Error = TEXT("Manifest JSON parse failed.");
			return false;
		}
		const TSharedPtr<FJsonObject>* Latest = nullptr;
		if (!Manifest->TryGetObjectField(TEXT("latest"), Latest) || !Latest || !Latest->IsValid())
		{
			Info.Error = TEXT("Manifest missing 'latest' field.");
			return false;
		}
		(*Latest)->TryGetStringField(TEXT("version"), Info.LatestVersion);
		(*Latest)->TryGetStringField(TEXT("notes"), Info.Notes);
		if (Info.LatestVersion.IsEmpty())
		{
			Info.Error = TEXT("Manifest 'latest.version' missing.");
			return false;
		}
		Info.bHasUpdate = CompareSemver(Info.LatestVersion, Info.CurrentVersion) > 0;
		const TArray<TSharedPtr<FJsonValue>>* Assets = nullptr;
		if (!Info.bHasUpdate || !(*Latest)->TryGetArrayField(TEXT("assets"), Assets) || !Assets) { return true; }

		const FString EngineVersion = FOrvaneAIUpdater::GetCurrentEngineVersion();
		for (const TSharedPtr<FJsonValue>& Value : *Assets)
		{
			const TSharedPtr<FJsonObject>* Package = nullptr;
			if (!Value.IsValid() || !Value->TryGetObject(Package) || !Package || !Package->IsValid()) { continue; }
			FString Engine, Platform, Url;
			(*Package)->TryGetStringField(TEXT("engine"), Engine);
			(*Package)->TryGetStringField(TEXT("platform"), Platform);
			(*Package)->TryGetStringField(TEXT("url"), Url);
			if (!Engine.Equals(EngineVersion, ESearchCase::IgnoreCase) || !Platform.Equals(TEXT("Mac"), ESearchCase::IgnoreCase) || Url.IsEmpty()) { continue; }
			Info.Url = Url;
			(*Package)->TryGetNumberField(TEXT("size"), Info.Size);
			Info.bHasMatchingAsset = true;
			break;
		}
		return true;
	}
}

void FOrvaneAIUpdater::CheckAsync(TFunction<void(FOrvaneAIUpdateInfo)> OnDone)
{
	FOrvaneAIUpdateInfo Info;
	Info.CurrentVersion = GetInstalledVersion();

	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb(TEXT("GET"));
	Request->SetURL(ManifestUrl);
	Request->SetHeader(TEXT("Accept"), TEXT("application/json"));
	Request->SetHeader(TEXT("Cache-Control"), TEXT("no-cache"));
	Request->OnProcessRequestComplete().BindLambda([Info, OnDone](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) mutable
	{
		ReadManifest(Response, bConnected, Info);
		{
			FScopeLock Lock(&GOfferedLock);
			GOffered = Info.bHasMatchingAsset ? FOfferedPackage{ Info.Url, Info.Size } : FOfferedPackage();
		}
		AsyncTask(ENamedThreads::GameThread, [OnDone, Info]() { OnDone(Info); });
	});
	if (!Request->ProcessRequest())
	{
		Request->OnProcessRequestComplete().Unbind();
		Info.Error = TEXT("Failed to start update check request.");
		OnDone(Info);
	}
}

FString FOrvaneAIUpdater::GetCurrentEngineVersion()
{
	const FEngineVersion& Version = FEngineVersion::Current();
	return FString::Printf(TEXT("%u.%u"), Version.GetMajor(), Version.GetMinor());
}

void FOrvaneAIUpdater::InstallAsync(const FString& AssetUrl, TFunction<void(bool, FString)> OnDone)
{
	{
		FScopeLock Lock(&GInstallLock);
		if (GInstallInProgress)
		{
			OnDone(false, TEXT("An install is already in progress."));
			return;
		}
		GInstallInProgress = true;
	}
	auto Refuse = [&OnDone](const FString& Error)
	{
		{
			FScopeLock Lock(&GInstallLock);
			GInstallInProgress = false;
		}
		OnDone(false, Error);
	};
	if (!AssetUrl.StartsWith(TEXT("https://"), ESearchCase::IgnoreCase))
	{
		Refuse(TEXT("Refusing to download the update: the package URL must use https."));
		return;
	}
	const FString PluginDir = GetPluginDir();
	if (PluginDir.IsEmpty())
	{
		Refuse(TEXT("Plugin install dir not found."));
		return;
	}
	RemoveWorkFiles(PluginDir);
	IFileManager::Get().MakeDirectory(*WorkDir(PluginDir), true);
	UE_LOG(LogOrvaneAIUpdater, Log, TEXT("Installing update from %s"), *AssetUrl);

	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb(TEXT("GET"));
	Request->SetURL(AssetUrl);
	Request->SetTimeout(300.0f);
	Request->OnProcessRequestComplete().BindLambda([AssetUrl, PluginDir, OnDone](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
	{
		HandleDownload(AssetUrl, PluginDir, Response, bConnected, OnDone);
	});
	if (!Request->ProcessRequest())
	{
		Request->OnProcessRequestComplete().Unbind();
		Refuse(TEXT("Failed to start download request."));
	}
}

void FOrvaneAIUpdater::RestartEditor()
{
	FUnrealEdMisc::Get().RestartEditor(true);
}

void FOrvaneAIUpdater::CleanupStaleFiles()
{
	const FString PluginDir = GetPluginDir();
	if (PluginDir.IsEmpty()) { return; }
	RemoveWorkFiles(PluginDir);

	TArray<FString> Files;
	ListRecursive(PluginDir, Files);
	int32 Removed = 0;
	int32 Preserved = 0;
	IFileManager& FileManager = IFileManager::Get();
	for (const FString& File : Files)
	{
		if (!File.EndsWith(TEXT(".old"), ESearchCase::IgnoreCase)) { continue; }
		const FString LivePath = File.LeftChop(4);
		if (FileManager.FileExists(*LivePath))
		{
			Removed += FileManager.Delete(*File, false, true, true) ? 1 : 0;
		}
		else
		{
			UE_LOG(LogOrvaneAIUpdater, Warning, TEXT("Preserving %s — live file missing, this .old may be the only copy."), *File);
			++Preserved;
		}
	}
	if (Removed > 0 || Preserved > 0)
	{
		UE_LOG(LogOrvaneAIUpdater, Log, TEXT("Cleanup: removed %d post-update .old files, preserved %d (live missing)."), Removed, Preserved);
	}
}

FString FOrvaneAIUpdater::GetPluginDir()
{
	const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("OrvaneAI"));
	return Plugin.IsValid() ? FPaths::ConvertRelativePathToFull(Plugin->GetBaseDir()) : FString();
}

bool FOrvaneAIUpdater::ApplyStagedTreeForTest(const FString& Staged, const FString& PluginDir, FString& OutError)
{
	return ApplyStagedTree(Staged, PluginDir, OutError);
}

int32 FOrvaneAIUpdater::CompareVersionsForTest(const FString& A, const FString& B)
{
	return CompareSemver(A, B);
}
