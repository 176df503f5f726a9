/*
 * Writes packages to disk as text and reads them back, with load and save counts kept in the
 * object registry. A save runs its checks, lets the objects prepare themselves, builds the text in
 * memory and goes through a temporary file; the dirty flag, the count and the listeners follow
 * once the file is in place. A load answers from memory when the package is already there and
 * reads the disk otherwise. Both must run on the game thread. The rest clears temporary files of
 * unfinished saves and lets tests read counters, force save failures, hide objects and reset the
 * object world.
 */
#include "ObjectRegistry.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/PackageFile.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"
#include "Templates/UniquePtr.h"

using namespace UE::CoreUObject::Private;

UPackage::FOnPackageSavedWithContext UPackage::PackageSavedWithContextEvent;
UPackage::FOnPackageMarkedDirty UPackage::PackageMarkedDirtyEvent;
UPackage::FOnPackageDirtyStateChanged UPackage::PackageDirtyStateChangedEvent;

// Listeners hear about transitions alone: setting the value the flag already has returns early.
// The flag is stored before the broadcast, so a listener that reads it sees the new state.
void UPackage::SetDirtyFlag(bool bIsDirty)
{
	if (bDirty == bIsDirty) { return; }
	bDirty = bIsDirty;
	PackageDirtyStateChangedEvent.Broadcast(this);
}

// Considers direct children of the package, not nested objects. An asset named like the package
// wins wherever it stands in the list, so "/Game/Foo" yields "foo" even after another asset;
// failing that, the first match is returned, or null when nothing qualifies.
UObject* UPackage::FindAssetInPackage(EObjectFlags RequiredTopLevelFlags) const
{
	TArray<UObject*> TopLevel;
	GetObjectsWithOuter(this, TopLevel, false);
	UObject* FirstPublic = nullptr;
	const FString ShortName = FPackageName::GetShortName(GetName());
	for (UObject* Object : TopLevel)
	{
		if (!Object->HasAllFlags(RequiredTopLevelFlags) || !Object->IsAsset()) { continue; }
		if (Object->GetName().Equals(ShortName, ESearchCase::IgnoreCase)) { return Object; }
		if (!FirstPublic) { FirstPublic = Object; }
	}
	return FirstPublic;
}

namespace
{
	/** The nearest folder of Path that exists (Path itself when it is one). */
	FString NearestExistingFolder(FString Path)
	{
		IFileManager& Files = IFileManager::Get();
		while (!Path.IsEmpty() && !Files.DirectoryExists(*Path))
		{
			const FString Parent = FPaths::GetPath(Path);
			// GetPath may be unable to shorten a path any further; without this check the loop
			// would then spin forever.
			if (Parent == Path) { break; }
			Path = Parent;
		}
		return Path;
	}

	// Always returns false, so a check can log, inform the caller's device (which may be null) and
	// fail in one statement.
	bool Refuse(const UPackage* Package, const FString& Reason, FOutputDevice* Error)
	{
		const FString Message = FString::Printf(TEXT("Cannot save package %s: %s"), *Package->GetName(), *Reason);
		UE_LOG(LogSavePackage, Error, TEXT("%s"), *Message);
		if (Error) { Error->Serialize(*Message, ELogVerbosity::Error, FName(TEXT("LogSavePackage"))); }
		return false;
	}

	// Header and body are written back to back and together form the file. Success is taken from
	// Close, which also reports errors of the earlier writes. The const_cast is needed because
	// Serialize serves reading and writing through one non-const pointer; a writer leaves the
	// bytes alone.
	bool WritePackageFile(const FPackageTextParts& Text, const FString& Filename)
	{
		TUniquePtr<FArchive> Writer(IFileManager::Get().CreateFileWriter(*Filename));
		if (!Writer) { return false; }
		for (const TArray<uint8>* Part : { &Text.Header, &Text.Body }) { Writer->Serialize(const_cast<uint8*>(Part->GetData()), Part->Num()); }
		return Writer->Close();
	}

	/** Room for the bytes of a package about to be written over File: what its last save needed, and a little more. */
	int32 ExpectedFileSize(const FString& File)
	{
		const int64 Bytes = IFileManager::Get().FileSize(*File);
		// A file of 8000 bytes gives room for 9000. A missing or empty file gives 0, and the limit
		// of half MAX_int32 keeps the enlarged sum within int32.
		return Bytes > 0 && Bytes < MAX_int32 / 2 ? (int32)(Bytes + Bytes / 8) : 0;
	}

	bool CheckWritable(const UPackage* Package, const FString& Filename, FOutputDevice* Error)
	{
		IFileManager& Files = IFileManager::Get();
		// Permission bits decide, even for a privileged user that could write anyway.
		if (Files.FileExists(*Filename) && Files.IsReadOnly(*Filename)) { return Refuse(Package, FString::Printf(TEXT("%s is read-only"), *Filename), Error); }
		// The target's folder may not exist yet, since Save creates it later. What must be
		// writable then is the closest ancestor that does exist.
		const FString Folder = NearestExistingFolder(FPaths::GetPath(Filename));
		const FFileStatData Folderstat = Files.GetStatData(*Folder);
		if (!Folderstat.bIsValid || !Folderstat.bIsDirectory) { return Refuse(Package, FString::Printf(TEXT("no folder for %s"), *Filename), Error); }
		if (Folderstat.bIsReadOnly) { return Refuse(Package, FString::Printf(TEXT("folder %s is read-only"), *Folder), Error); }
		return true;
	}
}

// Every check up to CheckWritable comes before PreSave, so a save refused there has not touched
// the package's objects. A text or file error comes after PreSave, but still leaves the dirty flag
// and the save count as they were.
FSavePackageResultStruct UPackage::Save(UPackage* InOuter, UObject* InAsset, const TCHAR* Filename, const FSavePackageArgs& SaveArgs)
{
	check(IsInGameThread());
	FObjectRegistry& Registry = FObjectRegistry::Get();
	// Refuse reads the package's name, so a null package fails without a message.
	if (!InOuter) { return FSavePackageResultStruct(ESavePackageResult::Error); }
	if (InOuter->HasAnyPackageFlags(PKG_CompiledIn) || InOuter == GetTransientPackage())
	{
		Refuse(InOuter, TEXT("script and transient packages have no file"), SaveArgs.Error);
		return FSavePackageResultStruct(ESavePackageResult::Error);
	}
	// A null or empty file name is derived from the package name, with the asset extension. A name
	// under no mounted root gives an empty string, which is refused next.
	FString Target = Filename && *Filename ? FString(Filename) : FPackageName::LongPackageNameToFilename(InOuter->GetName(), FPackageName::GetAssetPackageExtension());
	if (Target.IsEmpty())
	{
		Refuse(InOuter, TEXT("no file name"), SaveArgs.Error);
		return FSavePackageResultStruct(ESavePackageResult::Error);
	}
	Target = FPaths::ConvertRelativePathToFull(Target);
	if (Registry.bSaveFailure)
	{
		Refuse(InOuter, TEXT("saving is made to fail"), SaveArgs.Error);
		return FSavePackageResultStruct(ESavePackageResult::Error);
	}
	if (!CheckWritable(InOuter, Target, SaveArgs.Error)) { return FSavePackageResultStruct(ESavePackageResult::Error); }

	FObjectSaveContextData Context;
	Context.TargetFilename = Target;
	Context.SaveFlags = SaveArgs.SaveFlags;
	TArray<UObject*> Objects;
	// Nested objects are included and transient ones left out. The list is complete before the
	// first PreSave runs, so objects created during PreSave do not disturb the loop and get no
	// PreSave call of their own.
	GetObjectsWithOuter(InOuter, Objects, true, RF_Transient);
	for (UObject* Object : Objects) { Object->PreSave(FObjectPreSaveContext(Context)); }

	FPackageTextParts Text;
	Text.Body.Reserve(ExpectedFileSize(Target));
	FString Error;
	if (!WritePackageText(InOuter, Text, Error))
	{
		Refuse(InOuter, Error, SaveArgs.Error);
		return FSavePackageResultStruct(ESavePackageResult::Error);
	}
	// Write beside the target and move it over, so a failure never leaves a half-written file.
	IFileManager& Files = IFileManager::Get();
	const FString Temporary = UE::StandIn::GetTemporarySaveFilename(Target);
	// The steps short-circuit: nothing is written without the folder, and the target is not
	// replaced unless the temporary file was written and closed without error.
	if (!Files.MakeDirectory(*FPaths::GetPath(Target), true)
		|| !WritePackageFile(Text, Temporary)
		|| !Files.Move(*Target, *Temporary, true, true))
	{
		// The file need not exist here, because making the folder may be the step that failed.
		Files.Delete(*Temporary, false, true, true);
		Refuse(InOuter, FString::Printf(TEXT("cannot write %s"), *Target), SaveArgs.Error);
		return FSavePackageResultStruct(ESavePackageResult::Error);
	}

	if ((SaveArgs.SaveFlags & SAVE_KeepDirty) == 0) { InOuter->SetDirtyFlag(false); }
	Registry.SaveCounts.FindOrAdd(InOuter->GetFName())++;
	// Must be set before the two post-save contexts below are built from this data.
	Context.bSaveSucceeded = true;
	if (InAsset) { InAsset->PostSaveRoot(FObjectPostSaveContext(Context)); }
	PackageSavedWithContextEvent.Broadcast(Target, InOuter, FObjectPostSaveContext(Context));
	return FSavePackageResultStruct(ESavePackageResult::Success, Text.Header.Num() + Text.Body.Num());
}

bool UPackage::SavePackage(UPackage* InOuter, UObject* InAsset, const TCHAR* Filename, const FSavePackageArgs& SaveArgs)
{
	return Save(InOuter, InAsset, Filename, SaveArgs).IsSuccessful();
}

// Takes a long package name or a file name and returns null on failure. A package already in
// memory is returned as it is, without rereading its file or raising LoadCount.
UPackage* LoadPackage(UPackage* InOuter, const TCHAR* InLongPackageName, uint32 LoadFlags, FArchive* InReaderOverride, const FLinkerInstancingContext* InstancingContext)
{
	check(IsInGameThread());
	EnsureObjectSystem();
	if (!InLongPackageName || !*InLongPackageName) { return nullptr; }
	FString PackageName(InLongPackageName);
	// A full file name can also start with a slash, so the extension is tested too. If the
	// conversion fails, the text is used as given.
	if (!PackageName.StartsWith(TEXT("/")) || PackageName.Contains(TEXT(".uasset")))
	{
		FString Converted;
		if (FPackageName::TryConvertFilenameToLongPackageName(PackageName, Converted)) { PackageName = Converted; }
	}
	if (UPackage* Existing = FindPackage(nullptr, *PackageName)) { return Existing; }
	// The quiet flags silence the warnings for a missing or unreadable file; a file whose text
	// cannot be parsed is still reported.
	const bool bQuiet = (LoadFlags & (LOAD_NoWarn | LOAD_Quiet)) != 0;
	FString Filename;
	if (!FPackageName::DoesPackageExist(PackageName, &Filename))
	{
		if (!bQuiet) { UE_LOG(LogLinker, Warning, TEXT("LoadPackage: package %s does not exist"), *PackageName); }
		return nullptr;
	}
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *Filename))
	{
		if (!bQuiet) { UE_LOG(LogLinker, Warning, TEXT("LoadPackage: cannot read %s"), *Filename); }
		return nullptr;
	}
	// Counted once the file is read and before it is parsed, so a load that fails in parsing
	// counts as well.
	++FObjectRegistry::Get().LoadCount;
	FString Error;
	UPackage* Package = ReadPackageText(PackageName, Text, Filename, Error);
	if (!Package && Error.StartsWith(TEXT("name too long"))) { UE_LOG(LogLinker, Warning, TEXT("LoadPackage: cannot read %s: %s"), *Filename, *Error); }
	else if (!Package) { UE_LOG(LogLinker, Warning, TEXT("LoadPackage: failed to load %s from %s: %s"), *PackageName, *Filename, *Error); }
	return Package;
}

// ---------------------------------------------------------------------------------------------
// Temporary save files

namespace
{
	const TCHAR* const TemporarySaveSuffix = TEXT(".saving");
}

namespace UE::StandIn
{
	// "A.uasset" becomes "A.uasset.saving" in the same folder, so the final move stays within that
	// folder and a search for "*.uasset" does not pick up the temporary file.
	FString GetTemporarySaveFilename(const FString& Target) { return Target + TemporarySaveSuffix; }

	bool IsTemporarySaveFilename(const FString& File) { return File.EndsWith(TemporarySaveSuffix, ESearchCase::CaseSensitive); }

	// Returns how many files were deleted; one that cannot be deleted is logged and not counted.
	// The suffix is the sole criterion, so a save still in progress below Folder would lose its
	// temporary file too.
	int32 RemoveTemporarySaveFiles(const FString& Folder)
	{
		IFileManager& Files = IFileManager::Get();
		if (Folder.IsEmpty() || !Files.DirectoryExists(*Folder)) { return 0; }
		TArray<FString> Found;
		Files.FindFilesRecursive(Found, *Folder, *(FString(TEXT("*")) + TemporarySaveSuffix), /*Files=*/true, /*Directories=*/false);
		int32 Removed = 0;
		for (const FString& File : Found)
		{
			// Repeats the test with exact case, so a file ending in ".SAVING" stays whatever case
			// rule the search applies.
			if (!IsTemporarySaveFilename(File)) { continue; }
			if (Files.Delete(*File, false, true, true)) { ++Removed; }
			else { UE_LOG(LogSavePackage, Warning, TEXT("Cannot remove %s, left by a save that did not finish"), *File); }
		}
		if (Removed > 0) { UE_LOG(LogSavePackage, Log, TEXT("Removed %d temporary save file(s) left by a save that did not finish"), Removed); }
		return Removed;
	}
}

// ---------------------------------------------------------------------------------------------
// Seams

namespace UE::StandIn
{
	int32 GetPackageLoadCount() { return FObjectRegistry::Get().LoadCount; }
	void ResetPackageLoadCount() { FObjectRegistry::Get().LoadCount = 0; }
	// FindRef gives 0 for a package without a successful save since the last reset.
	int32 GetPackageSaveCount(FName PackageName) { return FObjectRegistry::Get().SaveCounts.FindRef(PackageName); }
	// Stays in force until switched off here or by ResetObjectsForTest.
	void SetSavePackageFailure(bool bFail) { FObjectRegistry::Get().bSaveFailure = bFail; }

	void HideObjectForTest(UObject* Object) { if (Object) { FObjectRegistry::Get().Hide(Object); } }
	void RestoreObjectForTest(UObject* Object) { if (Object) { FObjectRegistry::Get().Unhide(Object); } }

	// Works in two passes, collecting first and marking afterwards, so the object iteration is not
	// disturbed by the marking. Objects are marked as garbage here, not freed.
	void ResetObjectsForTest()
	{
		check(IsInGameThread());
		FObjectRegistry& Registry = FObjectRegistry::Get();
		UPackage* Transient = GetTransientPackage();
		TArray<UObject*> Doomed;
		// RF_NoFlags replaces the iterator's default exclusion of class default objects, which the
		// last test in this loop needs to see.
		for (FObjectIterator It(UObject::StaticClass(), false, RF_NoFlags); It; ++It)
		{
			UObject* Object = *It;
			if (Object == Transient) { continue; }
			bool bRooted = false;
			// A rooted object protects everything below it. The transient package does not count,
			// or its whole content would survive the reset.
			for (UObject* Outer = Object; Outer && !bRooted; Outer = Outer->GetOuter()) { bRooted = Outer->IsRooted() && Outer != Transient; }
			if (bRooted) { continue; }
			UPackage* Package = Object->GetOutermost();
			// A package is its own outermost, so script packages themselves are recognised
			// separately on the next line.
			const bool bScript = Package && Package != (UObject*)Object && FPackageName::IsScriptPackage(Package->GetName());
			const bool bScriptPackage = Object->IsA(UPackage::StaticClass()) && FPackageName::IsScriptPackage(Object->GetName());
			if (bScriptPackage) { continue; }
			if (!bScript) { Doomed.Add(Object); continue; }
			// Default objects of classes outside the catalogue's packages are remade on next use.
			if (Object->HasAnyFlags(RF_ClassDefaultObject) && !Object->GetClass()->IsNative()) { Doomed.Add(Object); }
		}
		for (UObject* Object : Doomed) { if (!Object->IsGarbage()) { Object->MarkAsGarbage(); } }
		for (FObjectIterator It(UClass::StaticClass(), false, RF_NoFlags); It; ++It)
		{
			UClass* Class = (UClass*)*It;
			Class->ClassUnique = 0;
			// A surviving class must not keep pointing at a default object that was just marked.
			if (Class->ClassDefaultObject && Class->ClassDefaultObject->IsGarbage()) { Class->StandInResetDefaultObject(); }
		}
		Registry.LoadCount = 0;
		Registry.SaveCounts.Reset();
		Registry.bSaveFailure = false;
	}
}
