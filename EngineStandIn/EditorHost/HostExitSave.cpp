#include "HostExitSave.h"

#if WITH_STANDIN_OBJECTS
#include "Misc/PackageName.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectIterator.h"
#endif

DEFINE_LOG_CATEGORY_STATIC(LogFileHelpers, Log, All);

#if WITH_STANDIN_OBJECTS
namespace
{
	/** The packages the editor's exit prompt lists: changed assets of the project, in name order. */
	TArray<UPackage*> DirtyProjectPackages()
	{
		TArray<UPackage*> Packages;
		for (TObjectIterator<UPackage> It; It; ++It)
		{
			UPackage* Package = *It;
			if (!IsValid(Package) || !Package->IsDirty() || Package == GetTransientPackage()) { continue; }
			if (Package->HasAnyPackageFlags(PKG_CompiledIn | PKG_PlayInEditor)) { continue; }
			const FString Name = Package->GetName();
			// Only writable content roots; the engine's own content is not the project's to change.
			if (!FPackageName::IsValidLongPackageName(Name, /*bIncludeReadOnlyRoots=*/false)) { continue; }
			if (Name.StartsWith(TEXT("/Engine/"), ESearchCase::IgnoreCase) || Name.StartsWith(TEXT("/Temp/"), ESearchCase::IgnoreCase)) { continue; }
			// A package whose asset was deleted holds nothing to save; writing it would bring the file back.
			if (!Package->FindAssetInPackage()) { continue; }
			Packages.Add(Package);
		}
		Packages.Sort([](const UPackage& A, const UPackage& B) { return A.GetName() < B.GetName(); });
		return Packages;
	}
}
#endif

int32 SaveDirtyPackagesOnExit()
{
	int32 Saved = 0;
#if WITH_STANDIN_OBJECTS
	for (UPackage* Package : DirtyProjectPackages())
	{
		const FString Name = Package->GetName();
		const FString Filename = FPackageName::LongPackageNameToFilename(Name, FPackageName::GetAssetPackageExtension());
		FSavePackageArgs SaveArgs;
		if (UPackage::SavePackage(Package, Package->FindAssetInPackage(), *Filename, SaveArgs))
		{
			UE_LOG(LogFileHelpers, Display, TEXT("Saved changed package %s at exit (%s)"), *Name, *Filename);
			++Saved;
		}
		else
		{
			UE_LOG(LogFileHelpers, Error, TEXT("Could not save changed package %s at exit (%s is read-only or cannot be written); its changes are lost"), *Name, *Filename);
		}
	}
#endif
	return Saved;
}
