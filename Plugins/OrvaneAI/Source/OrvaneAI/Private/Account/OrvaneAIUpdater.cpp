/*
 * Checks a release manifest over HTTP and installs the package it offers by swapping files into
 * the running plugin's folder. A check stores its offer in GOffered, and an install accepts only
 * that address, so a check has to complete before an install can start. The downloaded body goes
 * through HandleDownload, UnpackPackage and ApplyStagedTree in turn, the last two on a pool
 * thread. GInstallInProgress admits one install at a time and must be released on each way out.
 * Replaced files stay beside the new ones as ".old" until CleanupStaleFiles removes them.
 */
#include "Account/OrvaneAIUpdater.h"

#include "Common/OrvaneAIEndpointUrl.h"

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
#include "Misc/SecureHash.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "UnrealEdMisc.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <zip.h>

DEFINE_LOG_CATEGORY(LogOrvaneAIUpdater);

const TCHAR* const FOrvaneAIUpdater::ManifestUrl = TEXT("https://releases.orvane.ai/functions/v1/releases-latest");

namespace
{
	/** The package that the most recent completed check offered; installation accepts only that package. */
	struct FOfferedPackage
	{
		// Empty means no package is on offer; IsSameAddress then matches nothing, so no install
		// can begin.
		FString Url;
		// Stays 0 when the manifest gives no size. HandleDownload refuses an empty body first and
		// then requires equal sizes, so such a package can be offered but not installed.
		int64 Size = 0;
		FString Sha256;
	};
	// Guards GOffered, which a completing check replaces as a whole while an install may be
	// reading it. Take a copy under the lock rather than keeping a reference.
	FCriticalSection GOfferedLock;
	FOfferedPackage GOffered;

	// Guards GInstallInProgress. InstallAsync sets the flag; its Refuse lambda clears it before
	// the download has started, and FinishInstall clears it afterwards.
	FCriticalSection GInstallLock;
	bool GInstallInProgress = false;

	// One file that ApplyPart has changed in the plugin folder, with what RollBack needs to undo
	// it.
	struct FAppliedSwap
	{
		FString LivePath;
		// True when the replaced file was renamed to LivePath plus ".old". False means the update
		// added the file, so undoing it is a plain delete.
		bool bHadOriginal = false;
	};

	FString GetInstalledVersion()
	{
		const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("OrvaneAI"));
		return Plugin.IsValid() ? Plugin->GetDescriptor().VersionName : FString();
	}

	// Trims the text and drops one leading "v" of either case, so " v1.4.0 " becomes "1.4.0".
	FString NormalizeVersion(const FString& Version)
	{
		FString Text = Version.TrimStartAndEnd();
		if (Text.StartsWith(TEXT("v"), ESearchCase::IgnoreCase)) { Text.RightChopInline(1); }
		return Text;
	}

	// Cuts the text at the first dash and reads the dotted pieces as numbers, padding with zeros
	// to at least three, which lets CompareSemver index 0 to 2 without a check. "1.4-beta2" gives
	// 1, 4, 0, and an empty text gives 0, 0, 0.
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

	// Compares as numbers from major to patch; the first difference decides. "1.10.0" is newer
	// than "1.9.3" because 10 > 9, where a text comparison would say the opposite. Pre-release
	// suffixes are cut off, so "1.4.0-beta" equals "1.4.0", and a fourth number is ignored.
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

	// Copies into a std::string because the buffer behind TCHAR_TO_UTF8 lives only until the end
	// of the full expression.
	std::string ToUtf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }

	/**
	 * The real path a write to Path would reach: Path with every link resolved, or, when Path does not exist,
	 * its deepest existing folder resolved followed by the rest. Empty for a dangling link, which a write would
	 * follow to a place that cannot be checked.
	 */
	FString ResolveAsWritten(const FString& Path)
	{
		FString Existing = Path;
		FString Rest;
		// Drops one trailing name per round until realpath succeeds. For /P/Intermediate/Update
		// with only /P existing, Rest grows to "/Update" and then "/Intermediate/Update", and is
		// appended to the real path of /P.
		while (!Existing.IsEmpty())
		{
			char Resolved[PATH_MAX];
			if (::realpath(ToUtf8(Existing).c_str(), Resolved)) { return FString(UTF8_TO_TCHAR(Resolved)) + Rest; }
			struct stat Status {};
			// realpath failed although the entry itself exists, as with a dangling link. Walking
			// further up would treat the link as a name still to be created, so the answer is
			// empty and callers refuse the path.
			if (::lstat(ToUtf8(Existing).c_str(), &Status) == 0) { return FString(); }
			int32 Slash = INDEX_NONE;
			// Without a slash, or with only the leading one left, there is no parent folder to
			// try; the path counts as unresolvable.
			if (!Existing.FindLastChar(TEXT('/'), Slash) || Slash == 0) { break; }
			Rest = Existing.Mid(Slash) + Rest;
			Existing.LeftInline(Slash);
		}
		return FString();
	}

	/** True when a write to Path stays in the plugin folder once links are followed (containment is not lexical). */
	bool StaysInsidePlugin(const FString& Path, const FString& PluginDir)
	{
		const FString PluginReal = ResolveAsWritten(PluginDir);
		const FString Real = ResolveAsWritten(Path);
		// The added slash keeps a sibling such as /P/OrvaneAI2 from passing as part of
		// /P/OrvaneAI. It also means the plugin folder itself does not count as inside. An
		// unresolvable path on either side gives false.
		return !PluginReal.IsEmpty() && !Real.IsEmpty() && Real.StartsWith(PluginReal + TEXT("/"), ESearchCase::CaseSensitive);
	}

	FString WorkDir(const FString& PluginDir) { return FPaths::Combine(PluginDir, TEXT("Intermediate"), TEXT("Update")); }
	FString StagedDir(const FString& PluginDir) { return FPaths::Combine(WorkDir(PluginDir), TEXT("staged")); }
	FString PendingZip(const FString& PluginDir) { return FPaths::Combine(WorkDir(PluginDir), TEXT("pending.zip")); }

	// Clears the staged tree and the downloaded zip. The containment check comes first because the
	// recursive delete would otherwise follow an Intermediate or Update link to a folder
	// elsewhere.
	void RemoveWorkFiles(const FString& PluginDir)
	{
		if (!StaysInsidePlugin(WorkDir(PluginDir), PluginDir))
		{
			UE_LOG(LogOrvaneAIUpdater, Warning, TEXT("Refusing to delete outside plugin dir: %s"), *WorkDir(PluginDir));
			return;
		}
		IFileManager::Get().DeleteDirectory(*StagedDir(PluginDir), false, true);
		IFileManager::Get().Delete(*PendingZip(PluginDir), false, true, true);
	}

	// Lists files but not folders. False means that the folder does not exist; an existing empty
	// folder gives true with an empty list.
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

	// Compares full paths as text, so links are not followed here; StaysInsidePlugin does that for
	// writes into the plugin folder.
	bool IsInsideFolder(const FString& Path, const FString& Folder)
	{
		return FPaths::ConvertRelativePathToFull(Path).StartsWith(FPaths::ConvertRelativePathToFull(Folder) + TEXT("/"), ESearchCase::IgnoreCase);
	}

	// Swaps the files in one by one, appending each change to Swaps as it happens. It stops at the
	// first failure and undoes nothing itself: the caller passes the same Swaps through both parts
	// and rolls back everything at once.
	bool ApplyPart(const TArray<FString>& Files, const FString& Staged, const FString& PluginDir, TArray<FAppliedSwap>& Swaps, FString& OutError)
	{
		IFileManager& FileManager = IFileManager::Get();
		const FString StagedPrefix = Staged + TEXT("/");
		const FString PluginFull = FPaths::ConvertRelativePathToFull(PluginDir);
		for (const FString& StagedFile : Files)
		{
			// A file that does not lie under the staging prefix becomes an empty name, which is
			// refused below.
			FString Relative = StagedFile.StartsWith(StagedPrefix, ESearchCase::CaseSensitive) ? StagedFile.RightChop(StagedPrefix.Len()) : FString();
			Relative.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);
			// A package may hold the plugin's files directly or inside an OrvaneAI folder. The 9
			// is the length of "OrvaneAI/", so "OrvaneAI/Resources/a.png" and "Resources/a.png"
			// reach the same destination.
			if (Relative.StartsWith(TEXT("OrvaneAI/"), ESearchCase::IgnoreCase)) { Relative.RightChopInline(9); }
			if (Relative.IsEmpty() || IsUnsafeRelativePath(Relative))
			{
				OutError = FString::Printf(TEXT("Refusing unsafe staged path: %s"), *Relative);
				return false;
			}
			const FString Destination = FPaths::ConvertRelativePathToFull(FPaths::Combine(PluginFull, Relative));
			// The text check covers the composed path, and the second check covers links already
			// present in the plugin folder, which could lead a textually correct path elsewhere.
			if (!Destination.StartsWith(PluginFull + TEXT("/"), ESearchCase::IgnoreCase) || !StaysInsidePlugin(Destination, PluginFull))
			{
				OutError = FString::Printf(TEXT("Refusing to write outside plugin dir: %s"), *Destination);
				return false;
			}
			// Must be read before the moves, since afterwards a file exists at this path in either
			// case.
			const bool bHadOriginal = FileManager.FileExists(*Destination);
			FileManager.MakeDirectory(*FPaths::GetPath(Destination), true);
			// Move takes the destination first. The live file is renamed rather than overwritten
			// so that RollBack can restore it; a ".old" left by an earlier update is replaced.
			if (bHadOriginal && !FileManager.Move(*(Destination + TEXT(".old")), *Destination, true, true))
			{
				OutError = FString::Printf(TEXT("Could not rename live file aside: %s"), *Destination);
				return false;
			}
			if (!FileManager.Move(*Destination, *StagedFile, true, true))
			{
				// The original is already renamed aside at this point, so the swap is recorded
				// although the new file never arrived. Without this entry RollBack would leave the
				// live path empty.
				if (bHadOriginal) { Swaps.Add({ Destination, true }); }
				OutError = FString::Printf(TEXT("Could not move staged file into place: %s -> %s"), *StagedFile, *Destination);
				return false;
			}
			Swaps.Add({ Destination, bHadOriginal });
		}
		return true;
	}

	// Undoes the swaps from last to first. The new files are deleted, not put back into staging,
	// so another attempt starts with a fresh download.
	void RollBack(const TArray<FAppliedSwap>& Swaps)
	{
		IFileManager& FileManager = IFileManager::Get();
		for (int32 Index = Swaps.Num() - 1; Index >= 0; --Index)
		{
			const FAppliedSwap& Swap = Swaps[Index];
			// A missing file is no error here: a swap whose second move failed has nothing at
			// LivePath yet.
			FileManager.Delete(*Swap.LivePath, false, true, true);
			const FString OldPath = Swap.LivePath + TEXT(".old");
			if (Swap.bHadOriginal && FileManager.FileExists(*OldPath)) { FileManager.Move(*Swap.LivePath, *OldPath, true, true); }
		}
	}

	// Applies the whole tree or, when a step fails, restores what was replaced. Swaps is shared by
	// both parts, so a failure among the binaries also takes back the data files already in place.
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

	/** Entry count and unpacked sizes from the archive's central directory, checked before anything is unpacked. */
	bool CheckPackageBounds(const FString& ZipPath, FString& OutError)
	{
		int ErrorCode = 0;
		zip_t* Archive = zip_open(ToUtf8(ZipPath).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &ErrorCode);
		if (!Archive)
		{
			OutError = TEXT("Downloaded zip is invalid or corrupt.");
			return false;
		}
		const zip_int64_t Count = zip_get_num_entries(Archive, 0);
		int64 Total = 0;
		// When the count is out of range the loop below does not run, and the error set here is
		// the one reported.
		bool bWithinBounds = Count >= 0 && Count <= FOrvaneAIUpdater::MaxPackageEntries;
		if (!bWithinBounds)
		{
			OutError = FString::Printf(TEXT("Refusing package: %lld entries (at most %d)."), (long long)Count, FOrvaneAIUpdater::MaxPackageEntries);
		}
		for (zip_int64_t Index = 0; bWithinBounds && Index < Count; ++Index)
		{
			zip_stat_t Stat;
			zip_stat_init(&Stat);
			// An entry whose record states no size is refused, because the limits could not be
			// applied to it.
			if (zip_stat_index(Archive, (zip_uint64_t)Index, 0, &Stat) != 0 || !(Stat.valid & ZIP_STAT_SIZE))
			{
				OutError = TEXT("Downloaded zip is invalid or corrupt.");
				bWithinBounds = false;
				break;
			}
			const FString Name = (Stat.valid & ZIP_STAT_NAME) && Stat.name ? FString(UTF8_TO_TCHAR(Stat.name)) : FString();
			if (Stat.size > (zip_uint64_t)FOrvaneAIUpdater::MaxPackageEntryBytes)
			{
				OutError = FString::Printf(TEXT("Refusing package: %s unpacks to %llu bytes (at most %lld)."), *Name, (unsigned long long)Stat.size, FOrvaneAIUpdater::MaxPackageEntryBytes);
				bWithinBounds = false;
				break;
			}
			// Cannot overflow: the entry was just limited to 64 MiB and the running total is at
			// most 256 MiB before the addition. Four entries of 64 MiB are accepted exactly at the
			// limit; one more byte is refused.
			Total += (int64)Stat.size;
			if (Total > FOrvaneAIUpdater::MaxPackageTotalBytes)
			{
				OutError = FString::Printf(TEXT("Refusing package: it unpacks to more than %lld bytes."), FOrvaneAIUpdater::MaxPackageTotalBytes);
				bWithinBounds = false;
			}
		}
		// Closes the archive without writing to it. The loop leaves by break rather than return so
		// that each path after a successful open gets here.
		zip_discard(Archive);
		return bWithinBounds;
	}

	// Writes the entries below Staged, after the size records have passed. On failure the files
	// already written stay there; the next install or CleanupStaleFiles removes them.
	bool UnpackPackage(const FString& ZipPath, const FString& Staged, FString& OutError)
	{
		if (!CheckPackageBounds(ZipPath, OutError)) { return false; }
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
		const TArray<FString> Names = Reader.GetFileNames();
		if (Names.Num() > FOrvaneAIUpdater::MaxPackageEntries)
		{
			OutError = FString::Printf(TEXT("Refusing package: %d entries (at most %d)."), Names.Num(), FOrvaneAIUpdater::MaxPackageEntries);
			return false;
		}
		int64 Unpacked = 0;
		for (const FString& Name : Names)
		{
			// Folder entries are skipped, since each file's parent folders are created when it is
			// written. A folder without files in the package is therefore not created.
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
			// The records were checked; what was actually read is checked again.
			Unpacked += Bytes.Num();
			if (Bytes.Num() > FOrvaneAIUpdater::MaxPackageEntryBytes || Unpacked > FOrvaneAIUpdater::MaxPackageTotalBytes)
			{
				OutError = FString::Printf(TEXT("Refusing package: it unpacks to more than %lld bytes."), FOrvaneAIUpdater::MaxPackageTotalBytes);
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

	// The common end of an install whose download has started. The flag is cleared before the
	// callback is queued, so OnDone may itself start another install.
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
		// Applying runs only after the entire package has been unpacked, so a damaged entry is
		// found before any live file is touched.
		if (!UnpackPackage(PendingZip(PluginDir), StagedDir(PluginDir), Error) || !ApplyStagedTree(StagedDir(PluginDir), PluginDir, Error))
		{
			FinishInstall(false, Error, MoveTemp(OnDone));
			return;
		}
		RemoveWorkFiles(PluginDir);
		UE_LOG(LogOrvaneAIUpdater, Log, TEXT("Update installed. Restart required."));
		FinishInstall(true, FString(), MoveTemp(OnDone));
	}

	FString Sha256Hex(const TArray<uint8>& Bytes)
	{
		uint8 Digest[FSHA256::DigestSize];
		FSHA256::HashBuffer(Bytes.GetData(), (uint64)Bytes.Num(), Digest);
		return BytesToHex(Digest, FSHA256::DigestSize);
	}

	/** Addresses differ in the path even by letter case alone, so only the very same text is the same package. */
	bool IsSameAddress(const FString& Offered, const FString& Requested)
	{
		return !Offered.IsEmpty() && Offered.Equals(Requested, ESearchCase::CaseSensitive);
	}

	/** True when the last completed release check offered exactly this package. */
	bool IsOfferedPackage(const FString& AssetUrl)
	{
		FScopeLock Lock(&GOfferedLock);
		return IsSameAddress(GOffered.Url, AssetUrl);
	}

	// Runs when the download completes and checks in order: transport, HTTP status, body, address
	// with size, hash. Each refusal goes through FinishInstall, without which later installs would
	// be turned away as already in progress.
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
		// Copied afresh although InstallAsync checked the address: another check may have
		// completed during the download and replaced or withdrawn the offer.
		FOfferedPackage Offered;
		{
			FScopeLock Lock(&GOfferedLock);
			Offered = GOffered;
		}
		if (!IsSameAddress(Offered.Url, AssetUrl) || (int64)Body.Num() != Offered.Size)
		{
			FinishInstall(false, TEXT("Downloaded package does not match the release manifest (unknown package or wrong size)."), MoveTemp(OnDone));
			return;
		}
		if (Offered.Sha256.IsEmpty())
		{
			UE_LOG(LogOrvaneAIUpdater, Warning, TEXT("Release manifest gives no SHA-256 for %s; the package was checked by its size only."), *AssetUrl);
		}
		else if (!Offered.Sha256.Equals(Sha256Hex(Body), ESearchCase::IgnoreCase))
		{
			FinishInstall(false, TEXT("Downloaded package does not match the release manifest (SHA-256 mismatch)."), MoveTemp(OnDone));
			return;
		}
		const FString ZipPath = PendingZip(PluginDir);
		if (!FFileHelper::SaveArrayToFile(Body, *ZipPath))
		{
			FinishInstall(false, FString::Printf(TEXT("Could not write %s"), *ZipPath), MoveTemp(OnDone));
			return;
		}
		// Unpacking and swapping move to a pool thread, so the thread delivering the HTTP
		// completion is not held up by the disk work.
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
		// An unknown installed version is empty and counts as 0.0.0, so any release above that is
		// an update. An equal or older release is not.
		Info.bHasUpdate = CompareSemver(Info.LatestVersion, Info.CurrentVersion) > 0;
		const TArray<TSharedPtr<FJsonValue>>* Assets = nullptr;
		// Still a successful check: no newer release, or a release without a package list, leaves
		// bHasMatchingAsset false and Error empty.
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
			// The engine must match as "Major.Minor" text, so a package for "5.4" serves 5.4.3 but
			// not 5.5. The first entry that fits is taken and the rest are ignored.
			if (!Engine.Equals(EngineVersion, ESearchCase::IgnoreCase) || !Platform.Equals(TEXT("Mac"), ESearchCase::IgnoreCase) || Url.IsEmpty()) { continue; }
			Info.Url = Url;
			(*Package)->TryGetNumberField(TEXT("size"), Info.Size);
			(*Package)->TryGetStringField(TEXT("sha256"), Info.Sha256);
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
	// Info and OnDone are captured by copy because the code after ProcessRequest still uses both
	// when the request cannot start.
	Request->OnProcessRequestComplete().BindLambda([Info, OnDone](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) mutable
	{
		ReadManifest(Response, bConnected, Info);
		{
			FScopeLock Lock(&GOfferedLock);
			// A check that fails or finds no fitting package clears the offer, so an address from
			// an earlier check can no longer be installed.
			GOffered = Info.bHasMatchingAsset ? FOfferedPackage{ Info.Url, Info.Size, Info.Sha256 } : FOfferedPackage();
		}
		AsyncTask(ENamedThreads::GameThread, [OnDone, Info]() { OnDone(Info); });
	});
	if (!Request->ProcessRequest())
	{
		// Unbound so that a late completion cannot call OnDone a second time.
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

// Claims the install flag, validates the request, then starts the download. Refusals call OnDone
// inside this call; once the request is running, HandleDownload takes over both OnDone and the
// flag.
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
	// Holds OnDone by reference, so it may be used only within this call and must not be captured
	// by the HTTP callback.
	auto Refuse = [&OnDone](const FString& Error)
	{
		{
			FScopeLock Lock(&GInstallLock);
			GInstallInProgress = false;
		}
		OnDone(false, Error);
	};
	if (!OrvaneAIEndpointUrl::IsAllowed(AssetUrl, OrvaneAIEndpointUrl::EReach::SecureOnly))
	{
		Refuse(TEXT("Refusing to download the update: the package URL must use https and carry no user name or password."));
		return;
	}
	// Checked before the download: a page must not make the editor fetch (and hold) any other https address.
	if (!IsOfferedPackage(AssetUrl))
	{
		Refuse(TEXT("Refusing to download the update: it is not the package the last release check offered."));
		return;
	}
	const FString PluginDir = GetPluginDir();
	if (PluginDir.IsEmpty())
	{
		Refuse(TEXT("Plugin install dir not found."));
		return;
	}
	if (!StaysInsidePlugin(WorkDir(PluginDir), PluginDir))
	{
		Refuse(FString::Printf(TEXT("Refusing to write outside plugin dir: %s"), *WorkDir(PluginDir)));
		return;
	}
	// Must precede the new download: ApplyStagedTree installs everything it finds in the staging
	// folder, so files left from an earlier attempt would be mixed into this package.
	RemoveWorkFiles(PluginDir);
	IFileManager::Get().MakeDirectory(*WorkDir(PluginDir), true);
	UE_LOG(LogOrvaneAIUpdater, Log, TEXT("Installing update from %s"), *AssetUrl);

	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb(TEXT("GET"));
	Request->SetURL(AssetUrl);
	Request->SetTimeout(300.0f);
	// OnDone is copied, not moved, because Refuse still needs it if the request fails to start.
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

// Meant to run while no install is active, since it deletes the staging folder and zip that an
// install works from, and the ".old" files that its rollback depends on.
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
		if (!File.EndsWith(TEXT(".old"), ESearchCase::IgnoreCase) || !StaysInsidePlugin(File, PluginDir)) { continue; }
		// Removes the four characters of ".old", so "Config/a.ini.old" is judged by whether
		// "Config/a.ini" exists.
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
