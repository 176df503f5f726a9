#include "UObject/SavePackage.h"
#include "AssetToolsModule.h"
#include "ObjectTools.h"
#include "Factories/Factory.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "UObject/UObjectHash.h"
#include "HAL/FileManager.h"
#include "Misc/FeedbackContext.h"

DEFINE_LOG_CATEGORY_STATIC(LogAssetTools, Log, All);

namespace
{
	IAssetRegistry* Registry() { return IAssetRegistry::Get(); }

	FString JoinPackageName(const FString& PackagePath, const FString& AssetName)
	{
		FString Path = PackagePath;
		while (Path.Len() > 1 && Path.EndsWith(TEXT("/"))) { Path.LeftChopInline(1); }
		return Path + TEXT("/") + AssetName;
	}

	/** True when an asset already sits at PackageName.AssetName, or the package exists in memory or on disk. */
	bool IsTaken(const FString& PackageName, const FString& AssetName, const UObject* Ignored = nullptr)
	{
		if (UObject* Existing = StaticFindObject(nullptr, nullptr, *(PackageName + TEXT(".") + AssetName)))
		{
			if (Existing != Ignored) { return true; }
		}
		if (UPackage* Package = FindPackage(nullptr, *PackageName))
		{
			TArray<UObject*> Inside;
			GetObjectsWithOuter(Package, Inside, false);
			for (UObject* Object : Inside) { if (Object != Ignored) { return true; } }
		}
		return FPackageName::DoesPackageExist(PackageName) && !(Ignored && Ignored->GetOutermost()->GetName().Equals(PackageName, ESearchCase::IgnoreCase));
	}

	bool CheckTarget(const FString& PackageName, const FString& AssetName, const TCHAR* What, const UObject* Ignored = nullptr)
	{
		FText Reason;
		if (AssetName.IsEmpty() || !FPackageName::IsValidLongPackageName(PackageName, false, &Reason))
		{
			UE_LOG(LogAssetTools, Warning, TEXT("%s: '%s' is not a valid asset path: %s"), What, *PackageName, *Reason.ToString());
			return false;
		}
		if (IsTaken(PackageName, AssetName, Ignored))
		{
			UE_LOG(LogAssetTools, Warning, TEXT("%s: an asset already exists at %s"), What, *PackageName);
			return false;
		}
		return true;
	}

	/** Rewrites soft references inside a value that name OldPath (or objects below it) to NewPath. */
	bool RewriteSoftReferences(const FProperty* Property, void* Value, const FString& OldPath, const FString& NewPath)
	{
		bool bChanged = false;
		if (CastField<FSoftObjectProperty>(Property))
		{
			FSoftObjectPtr& Soft = *(FSoftObjectPtr*)Value;
			const FString Path = Soft.ToSoftObjectPath().ToString();
			if (Path.Equals(OldPath, ESearchCase::IgnoreCase) || Path.StartsWith(OldPath + TEXT(":"), ESearchCase::IgnoreCase))
			{
				Soft = FSoftObjectPath(NewPath + Path.RightChop(OldPath.Len()));
				bChanged = true;
			}
		}
		else if (const FStructProperty* Struct = CastField<FStructProperty>(Property))
		{
			for (FProperty* Member : Struct->Struct->StandInAllProperties)
			{
				for (int32 Index = 0; Index < Member->ArrayDim; ++Index) { bChanged |= RewriteSoftReferences(Member, Member->ContainerPtrToValuePtr<void>(Value, Index), OldPath, NewPath); }
			}
		}
		else if (const FArrayProperty* Array = CastField<FArrayProperty>(Property))
		{
			FScriptArrayHelper Helper(Array, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index) { bChanged |= RewriteSoftReferences(Array->Inner, Helper.GetRawPtr(Index), OldPath, NewPath); }
		}
		else if (const FSetProperty* Set = CastField<FSetProperty>(Property))
		{
			FScriptSetHelper Helper(Set, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index) { bChanged |= RewriteSoftReferences(Set->ElementProp, Helper.GetElementPtr(Index), OldPath, NewPath); }
		}
		else if (const FMapProperty* Map = CastField<FMapProperty>(Property))
		{
			FScriptMapHelper Helper(Map, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index)
			{
				bChanged |= RewriteSoftReferences(Map->KeyProp, Helper.GetKeyPtr(Index), OldPath, NewPath);
				bChanged |= RewriteSoftReferences(Map->ValueProp, Helper.GetValuePtr(Index), OldPath, NewPath);
			}
		}
		return bChanged;
	}

	bool RewriteSoftReferencesIn(UObject* Object, const FString& OldPath, const FString& NewPath)
	{
		bool bChanged = false;
		for (FProperty* Property : Object->GetClass()->StandInAllProperties)
		{
			for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
			{
				bChanged |= RewriteSoftReferences(Property, Property->ContainerPtrToValuePtr<void>(Object, Index), OldPath, NewPath);
			}
		}
		return bChanged;
	}

	/** Marks the package garbage and forgets its file and records once nothing is left in it. */
	void RemovePackageIfEmpty(UPackage* Package)
	{
		if (!Package || Package == GetTransientPackage() || Package->IsGarbage()) { return; }
		TArray<UObject*> Left;
		GetObjectsWithOuter(Package, Left, false);
		if (Left.Num() > 0) { Package->MarkPackageDirty(); return; }
		FString Filename;
		if (FPackageName::DoesPackageExist(Package->GetName(), &Filename) && !IFileManager::Get().Delete(*Filename, false, false, true))
		{
			UE_LOG(LogAssetTools, Warning, TEXT("Could not delete %s"), *Filename);
		}
		if (IAssetRegistry* AssetRegistry = Registry()) { AssetRegistry->PackageDeleted(Package); }
		Package->MarkAsGarbage();
	}

	void MarkTreeAsGarbage(UObject* Object)
	{
		TArray<UObject*> Inside;
		GetObjectsWithOuter(Object, Inside, true);
		for (int32 Index = Inside.Num() - 1; Index >= 0; --Index) { Inside[Index]->MarkAsGarbage(); }
		Object->MarkAsGarbage();
	}

	/** What lives beside an asset in its package and goes with it: the classes it generated and their default objects. */
	TArray<UObject*> CompanionsOf(const UObject* Asset)
	{
		TArray<UObject*> TopLevel;
		GetObjectsWithOuter(Asset->GetOutermost(), TopLevel, false);
		TArray<UObject*> Companions;
		for (UObject* Object : TopLevel)
		{
			const UClass* Class = Cast<UClass>(Object);
			if (!Class || Class->ClassGeneratedBy != Asset) { continue; }
			Companions.Add(Object);
			UObject* Defaults = Class->GetDefaultObject(false);
			if (Defaults && Defaults->GetOuter() == Object->GetOuter()) { Companions.AddUnique(Defaults); }
		}
		return Companions;
	}

	/** True when nothing but the asset and its companions is in the package. */
	bool IsOnlyAssetInPackage(const UObject* Asset)
	{
		TArray<UObject*> TopLevel;
		GetObjectsWithOuter(Asset->GetOutermost(), TopLevel, false);
		const TArray<UObject*> Companions = CompanionsOf(Asset);
		for (UObject* Object : TopLevel)
		{
			if (Object != Asset && !Companions.Contains(Object)) { return false; }
		}
		return true;
	}

	/** Deleting the asset deletes its package file: false (and a warning) when that file cannot be deleted. */
	bool DeleteFileOfOnlyAsset(const UObject* Asset)
	{
		FString Filename;
		if (!IsOnlyAssetInPackage(Asset) || !FPackageName::DoesPackageExist(Asset->GetOutermost()->GetName(), &Filename)) { return true; }
		if (IFileManager::Get().Delete(*Filename, false, false, true)) { return true; }
		UE_LOG(LogAssetTools, Warning, TEXT("Cannot delete %s: its file %s cannot be deleted"), *Asset->GetPathName(), *Filename);
		return false;
	}

	class FAssetTools final : public IAssetTools
	{
	public:
		UObject* CreateAsset(const FString& AssetName, const FString& PackagePath, UClass* AssetClass, UFactory* Factory, FName CallingContext) override
		{
			check(IsInGameThread());
			const FString PackageName = JoinPackageName(PackagePath, AssetName);
			UClass* Class = AssetClass ? AssetClass : (Factory ? Factory->GetSupportedClass() : nullptr);
			if (!Class)
			{
				UE_LOG(LogAssetTools, Warning, TEXT("CreateAsset: no class for %s"), *PackageName);
				return nullptr;
			}
			if (!CheckTarget(PackageName, AssetName, TEXT("CreateAsset"))) { return nullptr; }
			UPackage* Package = CreatePackage(*PackageName);
			const EObjectFlags Flags = RF_Public | RF_Standalone | RF_Transactional;
			UObject* Asset = Factory ? Factory->FactoryCreateNew(Class, Package, FName(*AssetName), Flags, nullptr, GWarn, CallingContext)
				: (Class->HasAnyClassFlags(CLASS_Abstract) ? nullptr : NewObject<UObject>(Package, Class, FName(*AssetName), Flags));
			if (!Asset)
			{
				UE_LOG(LogAssetTools, Warning, TEXT("CreateAsset: the factory made nothing for %s"), *PackageName);
				RemovePackageIfEmpty(Package);
				return nullptr;
			}
			Asset->SetFlags(Flags);
			if (IAssetRegistry* AssetRegistry = Registry()) { AssetRegistry->AssetCreated(Asset); }
			Asset->MarkPackageDirty();
			Asset->PostEditChange();
			return Asset;
		}

		UObject* DuplicateAsset(const FString& AssetName, const FString& PackagePath, UObject* OriginalObject) override
		{
			check(IsInGameThread());
			if (!OriginalObject) { return nullptr; }
			const FString PackageName = JoinPackageName(PackagePath, AssetName);
			if (!CheckTarget(PackageName, AssetName, TEXT("DuplicateAsset"))) { return nullptr; }
			UPackage* Package = CreatePackage(*PackageName);
			UObject* Copy = StaticDuplicateObject(OriginalObject, Package, FName(*AssetName));
			if (!Copy)
			{
				RemovePackageIfEmpty(Package);
				return nullptr;
			}
			Copy->SetFlags(RF_Public | RF_Standalone | RF_Transactional);
			if (IAssetRegistry* AssetRegistry = Registry()) { AssetRegistry->AssetCreated(Copy); }
			Copy->MarkPackageDirty();
			return Copy;
		}

		bool RenameAssets(const TArray<FAssetRenameData>& AssetsAndNames) override
		{
			check(IsInGameThread());
			struct FPlan { UObject* Asset; FString PackageName; FString Name; };
			TArray<FPlan> Plans;
			for (const FAssetRenameData& Data : AssetsAndNames)
			{
				UObject* Asset = Data.Asset.Get();
				if (!Asset && !Data.OldObjectPath.IsNull()) { Asset = Data.OldObjectPath.TryLoad(); }
				if (!Asset || !Asset->GetOuter() || Asset->GetOuter() != (UObject*)Asset->GetOutermost())
				{
					UE_LOG(LogAssetTools, Warning, TEXT("RenameAssets: not an asset"));
					return false;
				}
				FString Name = Data.NewName.IsEmpty() ? Asset->GetName() : Data.NewName;
				FString Path = Data.NewPackagePath.IsEmpty() ? FPackageName::GetLongPackagePath(Asset->GetOutermost()->GetName()) : Data.NewPackagePath;
				if (!Data.NewObjectPath.IsNull())
				{
					Name = Data.NewObjectPath.GetAssetName();
					Path = FPackageName::GetLongPackagePath(Data.NewObjectPath.GetLongPackageName());
				}
				const FString PackageName = JoinPackageName(Path, Name);
				const bool bSamePlace = PackageName.Equals(Asset->GetOutermost()->GetName(), ESearchCase::CaseSensitive) && Name.Equals(Asset->GetName(), ESearchCase::CaseSensitive);
				if (bSamePlace) { continue; }
				const bool bOnlyCase = PackageName.Equals(Asset->GetOutermost()->GetName(), ESearchCase::IgnoreCase);
				if (!CheckTarget(PackageName, Name, TEXT("RenameAssets"), bOnlyCase ? Asset : nullptr)) { return false; }
				if (Plans.ContainsByPredicate([&PackageName](const FPlan& Plan) { return Plan.PackageName.Equals(PackageName, ESearchCase::IgnoreCase); }))
				{
					UE_LOG(LogAssetTools, Warning, TEXT("RenameAssets: two assets would move to %s"), *PackageName);
					return false;
				}
				Plans.Add({ Asset, PackageName, Name });
			}
			bool bAllMoved = true;
			for (const FPlan& Plan : Plans) { bAllMoved &= Move(Plan.Asset, Plan.PackageName, Plan.Name); }
			return bAllMoved;
		}

		EAssetRenameResult RenameAssetsWithDialog(const TArray<FAssetRenameData>& AssetsAndNames, bool bAutoCheckout) override
		{
			return RenameAssets(AssetsAndNames) ? EAssetRenameResult::Success : EAssetRenameResult::Failure;
		}

		void CreateUniqueAssetName(const FString& InBasePackageName, const FString& InSuffix, FString& OutPackageName, FString& OutAssetName) override
		{
			const FString Base = InBasePackageName + InSuffix;
			FString Candidate = Base;
			for (int32 Number = 1; IsTaken(Candidate, FPackageName::GetShortName(Candidate)); ++Number)
			{
				Candidate = FString::Printf(TEXT("%s_%d"), *Base, Number);
			}
			OutPackageName = Candidate;
			OutAssetName = FPackageName::GetShortName(Candidate);
		}

		void FindSoftReferencesToObject(FSoftObjectPath TargetObject, TArray<UObject*>& ReferencingObjects) override
		{
			const FString Path = TargetObject.ToString();
			for (FObjectIterator It; It; ++It)
			{
				UObject* Object = *It;
				for (FProperty* Property : Object->GetClass()->StandInAllProperties)
				{
					if (const FSoftObjectProperty* Soft = CastField<FSoftObjectProperty>(Property))
					{
						if (((const FSoftObjectPtr*)Soft->ContainerPtrToValuePtr<void>(Object))->ToSoftObjectPath().ToString().Equals(Path, ESearchCase::IgnoreCase))
						{
							ReferencingObjects.AddUnique(Object);
						}
					}
				}
			}
		}

	private:
		static bool SaveMovedAsset(UPackage* Package, UObject* Asset)
		{
			FSavePackageArgs Args;
			Args.TopLevelFlags = RF_Public | RF_Standalone;
			const FString Filename = FPackageName::LongPackageNameToFilename(Package->GetName(), FPackageName::GetAssetPackageExtension());
			return UPackage::SavePackage(Package, Asset, *Filename, Args);
		}

		/** Moves the asset, or leaves it where it is (false) when its new file cannot be written. */
		bool Move(UObject* Asset, const FString& NewPackageName, const FString& NewName)
		{
			UPackage* OldPackage = Asset->GetOutermost();
			const FString OldObjectPath = Asset->GetPathName();
			const FString OldName = Asset->GetName();
			const FName OldPackageName = OldPackage->GetFName();
			TArray<FName> Referencers;
			if (IAssetRegistry* AssetRegistry = Registry()) { AssetRegistry->GetReferencers(OldPackageName, Referencers); }

			const bool bOldOnDisk = FPackageName::DoesPackageExist(OldPackageName.ToString());
			const bool bOldWasDirty = OldPackage->IsDirty();
			UPackage* NewPackage = CreatePackage(*NewPackageName);
			verify(Asset->Rename(*NewName, NewPackage, REN_DontCreateRedirectors));
			NewPackage->MarkPackageDirty();
			if (IAssetRegistry* AssetRegistry = Registry()) { AssetRegistry->AssetRenamed(Asset, OldObjectPath); }
			// The old file goes only once the asset is on disk under its new name. When that save fails the asset
			// goes back to its old name and file, so the editor never shows a name that the next start would undo.
			if (bOldOnDisk && !SaveMovedAsset(NewPackage, Asset))
			{
				UE_LOG(LogAssetTools, Warning, TEXT("Could not save %s; %s stays where it is"), *NewPackageName, *OldObjectPath);
				const FString NewObjectPath = Asset->GetPathName();
				verify(Asset->Rename(*OldName, OldPackage, REN_DontCreateRedirectors | REN_DoNotDirty));
				OldPackage->SetDirtyFlag(bOldWasDirty);
				if (IAssetRegistry* AssetRegistry = Registry()) { AssetRegistry->AssetRenamed(Asset, NewObjectPath); }
				RemovePackageIfEmpty(NewPackage);
				return false;
			}
			RemovePackageIfEmpty(OldPackage);

			// No redirector: loaded referencers keep their pointers; soft references by path are rewritten.
			const FString NewObjectPath = Asset->GetPathName();
			for (const FName& Referencer : Referencers)
			{
				if (Referencer == OldPackageName || FPackageName::IsScriptPackage(Referencer.ToString())) { continue; }
				UPackage* Package = LoadPackage(nullptr, *Referencer.ToString(), LOAD_NoWarn);
				if (!Package) { continue; }
				TArray<UObject*> Objects;
				GetObjectsWithOuter(Package, Objects, true);
				for (UObject* Object : Objects) { RewriteSoftReferencesIn(Object, OldObjectPath, NewObjectPath); }
				// Its file names the old path until it is saved again.
				Package->MarkPackageDirty();
			}
			return true;
		}
	};

	FAssetTools* GAssetTools = nullptr;
}

IAssetTools& IAssetTools::Get() { return FAssetToolsModule::GetModule().Get(); }

void FAssetToolsModule::StartupModule()
{
	FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry"));
	if (!GAssetTools) { GAssetTools = new FAssetTools(); }
}

void FAssetToolsModule::ShutdownModule()
{
	delete GAssetTools;
	GAssetTools = nullptr;
}

IAssetTools& FAssetToolsModule::Get() const
{
	check(GAssetTools);
	return *GAssetTools;
}

IMPLEMENT_MODULE(FAssetToolsModule, AssetTools)

// ---------------------------------------------------------------------------------------------
// ObjectTools

namespace ObjectTools
{
	int32 ForceDeleteObjects(const TArray<UObject*>& ObjectsToDelete, bool bShowConfirmation)
	{
		check(IsInGameThread());
		int32 Deleted = 0;
		TArray<UPackage*> Touched;
		for (UObject* Object : ObjectsToDelete)
		{
			if (!IsValid(Object) || !DeleteFileOfOnlyAsset(Object)) { continue; }
			if (IAssetRegistry* AssetRegistry = Registry()) { AssetRegistry->AssetDeleted(Object); }
			Touched.AddUnique(Object->GetOutermost());
			for (UObject* Companion : CompanionsOf(Object)) { MarkTreeAsGarbage(Companion); }
			Object->ClearFlags(RF_Public | RF_Standalone);
			MarkTreeAsGarbage(Object);
			++Deleted;
		}
		for (UPackage* Package : Touched) { RemovePackageIfEmpty(Package); }
		return Deleted;
	}

	int32 DeleteObjects(const TArray<UObject*>& ObjectsToDelete, bool bShowConfirmation, bool bAllowCancelDuringDelete)
	{
		return ForceDeleteObjects(ObjectsToDelete, false);
	}

	int32 DeleteAssets(const TArray<FAssetData>& AssetsToDelete, bool bShowConfirmation)
	{
		check(IsInGameThread());
		TArray<UObject*> Objects;
		int32 Unloadable = 0;
		for (const FAssetData& Asset : AssetsToDelete)
		{
			if (UObject* Object = Asset.GetAsset()) { Objects.AddUnique(Object); continue; }
			// A record whose package no longer loads: its file and record go all the same.
			FString Filename;
			if (FPackageName::DoesPackageExist(Asset.PackageName.ToString(), &Filename) && IFileManager::Get().Delete(*Filename, false, false, true))
			{
				if (IAssetRegistry* AssetRegistry = Registry())
				{
					AssetRegistry->ScanFilesSynchronous({ Filename }, true);
				}
				++Unloadable;
			}
		}
		return DeleteObjects(Objects, bShowConfirmation) + Unloadable;
	}
}
