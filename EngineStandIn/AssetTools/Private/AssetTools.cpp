#include "UObject/SavePackage.h"
#include "UObject/ObjectRedirector.h"
#include "AssetToolsModule.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "Engine/Blueprint.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "ObjectTools.h"
#include "Factories/Factory.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "UObject/UObjectHash.h"
#include "HAL/FileManager.h"
#include "Misc/FeedbackContext.h"
#include "StandIn/PackageFile.h"
#include "StandIn/Redirectors.h"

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

	/** A redirector that leads to Asset or to a class Asset generated (what a move of Asset left behind). */
	bool IsRedirectorTo(UObject* Object, const UObject* Asset)
	{
		if (!Asset || !Cast<UObjectRedirector>(Object)) { return false; }
		const UObject* Destination = UE::StandIn::FollowRedirectors(Object);
		return Destination && (Destination == Asset || Destination->GetOutermost() == Asset->GetOutermost());
	}

	/**
	 * True when an asset already sits at PackageName.AssetName, or the package exists in memory or on disk. Ignored
	 * (the asset being moved) does not take its own place, nor do the redirectors it left there: an asset may move
	 * back to where it was.
	 */
	bool IsTaken(const FString& PackageName, const FString& AssetName, const UObject* Ignored = nullptr)
	{
		UObject* Existing = StaticFindObject(nullptr, nullptr, *(PackageName + TEXT(".") + AssetName));
		if (Existing && Existing != Ignored && !IsRedirectorTo(Existing, Ignored)) { return true; }
		if (UPackage* Package = FindPackage(nullptr, *PackageName))
		{
			TArray<UObject*> Inside;
			GetObjectsWithOuter(Package, Inside, false);
			bool bOnlyItsRedirectors = Inside.Num() > 0;
			for (UObject* Object : Inside)
			{
				if (Object == Ignored) { bOnlyItsRedirectors = false; continue; }
				if (!IsRedirectorTo(Object, Ignored)) { return true; }
			}
			if (bOnlyItsRedirectors) { return false; }
		}
		return FPackageName::DoesPackageExist(PackageName) && !(Ignored && Ignored->GetOutermost()->GetName().Equals(PackageName, ESearchCase::IgnoreCase));
	}

	/** Loads a package on disk that holds nothing but redirectors, so that IsTaken can see where they lead. */
	void LoadIfOnlyRedirectors(const FString& PackageName)
	{
		FString Filename;
		if (FindPackage(nullptr, *PackageName) || !FPackageName::DoesPackageExist(PackageName, &Filename)) { return; }
		UE::StandIn::FPackageFileHeader Header;
		if (!UE::StandIn::ReadPackageFileHeader(Filename, Header) || Header.Assets.Num() == 0) { return; }
		const FString RedirectorClass = UObjectRedirector::StaticClass()->GetPathName();
		for (const UE::StandIn::FPackageFileAsset& Asset : Header.Assets) { if (Asset.ClassPath != RedirectorClass) { return; } }
		LoadPackage(nullptr, *PackageName, LOAD_NoWarn | LOAD_Quiet);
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

	/** An object path before and after a move. */
	struct FMovedPath
	{
		FString Old;
		FString New;
	};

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

	bool RewriteSoftReferencesIn(UObject* Object, const TArray<FMovedPath>& Moves)
	{
		bool bChanged = false;
		for (FProperty* Property : Object->GetClass()->StandInAllProperties)
		{
			for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
			{
				for (const FMovedPath& Move : Moves) { bChanged |= RewriteSoftReferences(Property, Property->ContainerPtrToValuePtr<void>(Object, Index), Move.Old, Move.New); }
			}
		}
		return bChanged;
	}

	/** Rewrites the soft references in the package's objects; true when one changed. */
	bool RewriteSoftReferencesInPackage(UPackage* Package, const TArray<FMovedPath>& Moves)
	{
		TArray<UObject*> Objects;
		GetObjectsWithOuter(Package, Objects, true);
		bool bChanged = false;
		for (UObject* Object : Objects) { bChanged |= RewriteSoftReferencesIn(Object, Moves); }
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

	/**
	 * What lives beside an asset in its package and goes with it: the classes it generated and their default objects;
	 * beside a redirector, the redirectors left for those classes.
	 */
	TArray<UObject*> CompanionsOf(const UObject* Asset)
	{
		TArray<UObject*> TopLevel;
		GetObjectsWithOuter(Asset->GetOutermost(), TopLevel, false);
		TArray<UObject*> Companions;
		for (UObject* Object : TopLevel)
		{
			if (Asset->IsA<UObjectRedirector>() && Object != Asset && Object->IsA<UObjectRedirector>() && !Object->HasAnyFlags(RF_Public))
			{
				Companions.Add(Object);
				continue;
			}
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

	/**
	 * The copy's counterpart of an object of the source's package: the object at the same path in the copy's package,
	 * where the top-level name has the copy's name for the source's (a Blueprint's classes are named after it).
	 */
	UObject* CounterpartInCopy(const UObject* Object, const UObject* Source, const UObject* Copy)
	{
		TArray<const UObject*> Chain;
		for (const UObject* Link = Object; Link && Link != (const UObject*)Source->GetOutermost(); Link = Link->GetOuter()) { Chain.Insert(Link, 0); }
		if (Chain.Num() == 0) { return nullptr; }
		const FString TopName = Chain[0]->GetName().Replace(*Source->GetName(), *Copy->GetName(), ESearchCase::CaseSensitive);
		UObject* Found = StaticFindObjectFast(nullptr, Copy->GetOutermost(), FName(*TopName));
		for (int32 Index = 1; Found && Index < Chain.Num(); ++Index) { Found = StaticFindObjectFast(nullptr, Found, Chain[Index]->GetFName()); }
		return Found && Found->GetClass() == Object->GetClass() ? Found : nullptr;
	}

	/**
	 * Points what the copy's objects refer to in the source's package at the copy's own objects: a Blueprint copy's
	 * variables of its own class, its calls of its own functions and its graphs' pin types lead into the copy, never
	 * back to the source (whose classes its first compile did not replace). True when one was pointed.
	 */
	bool PointCopyIntoItself(const UObject* Source, UObject* Copy)
	{
		const UPackage* SourcePackage = Source->GetOutermost();
		TMap<UObject*, UObject*> Counterparts;
		bool bChanged = false;
		auto Redirect = [&](UObject*& Reference)
		{
			if (!Reference || Reference->GetOutermost() != SourcePackage) { return; }
			UObject** Known = Counterparts.Find(Reference);
			UObject* Counterpart = Known ? *Known : Counterparts.Add(Reference, CounterpartInCopy(Reference, Source, Copy));
			if (Counterpart) { Reference = Counterpart; bChanged = true; }
		};
		TArray<UObject*> Objects = { Copy };
		GetObjectsWithOuter(Copy, Objects, true);
		for (UObject* Object : Objects)
		{
			for (FProperty* Property : Object->GetClass()->StandInAllProperties)
			{
				if (!Property->ContainsObjectReference()) { continue; }
				for (int32 Index = 0; Index < Property->ArrayDim; ++Index) { Property->VisitObjectReferences(Property->ContainerPtrToValuePtr<void>(Object, Index), Redirect); }
			}
			// Pins are not properties of their node: their types are saved with it all the same.
			if (UEdGraphNode* Node = Cast<UEdGraphNode>(Object))
			{
				for (UEdGraphPin* Pin : Node->Pins)
				{
					if (!Pin) { continue; }
					for (TWeakObjectPtr<UObject>* Weak : { &Pin->PinType.PinSubCategoryObject, &Pin->PinType.PinValueType.TerminalSubCategoryObject })
					{
						UObject* Reference = Weak->Get();
						Redirect(Reference);
						*Weak = Reference;
					}
					for (TObjectPtr<UObject>* Strong : { &Pin->PinType.PinSubCategoryMemberReference.MemberParent, &Pin->DefaultObject })
					{
						UObject* Reference = Strong->Get();
						Redirect(Reference);
						*Strong = Reference;
					}
				}
			}
		}
		return bChanged;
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
			if (PointCopyIntoItself(OriginalObject, Copy))
			{
				// Its class is made again from what it now refers to.
				if (UBlueprint* Blueprint = Cast<UBlueprint>(Copy))
				{
					FCompilerResultsLog Log;
					Log.bSilentMode = true;
					FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
				}
			}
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
				// The asset's own package (a change of case) and the redirectors it left behind do not take the place.
				LoadIfOnlyRedirectors(PackageName);
				if (!CheckTarget(PackageName, Name, TEXT("RenameAssets"), Asset)) { return false; }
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
			const FString OldName = Asset->GetName();
			const FName OldPackageName = OldPackage->GetFName();
			const bool bOldOnDisk = FPackageName::DoesPackageExist(OldPackageName.ToString());
			const bool bOldWasDirty = OldPackage->IsDirty();
			// The packages that name the asset are loaded first: what they hold then points at the asset wherever it goes.
			bool bFilesNameIt = false;
			const TArray<UPackage*> Referencers = LoadReferencers(OldPackageName, FName(*NewPackageName), bFilesNameIt);
			TArray<FMovedPath> Moves = { { Asset->GetPathName(), FString() } };
			const TArray<UObject*> Companions = MovingCompanionsOf(Asset);
			for (UObject* Companion : Companions) { Moves.Add({ Companion->GetPathName(), FString() }); }

			RemoveRedirectorsTo(Asset, NewPackageName);
			UPackage* NewPackage = CreatePackage(*NewPackageName);
			verify(Asset->Rename(*NewName, NewPackage, REN_DontCreateRedirectors));
			NewPackage->MarkPackageDirty();
			if (IAssetRegistry* AssetRegistry = Registry()) { AssetRegistry->AssetRenamed(Asset, Moves[0].Old); }
			// The old file goes only once the asset is on disk under its new name. When that save fails the asset
			// goes back to its old name and file, so the editor never shows a name that the next start would undo.
			if (bOldOnDisk && !SaveMovedAsset(NewPackage, Asset))
			{
				UE_LOG(LogAssetTools, Warning, TEXT("Could not save %s; %s stays where it is"), *NewPackageName, *Moves[0].Old);
				const FString NewObjectPath = Asset->GetPathName();
				verify(Asset->Rename(*OldName, OldPackage, REN_DontCreateRedirectors | REN_DoNotDirty));
				OldPackage->SetDirtyFlag(bOldWasDirty);
				if (IAssetRegistry* AssetRegistry = Registry()) { AssetRegistry->AssetRenamed(Asset, NewObjectPath); }
				RemovePackageIfEmpty(NewPackage);
				return false;
			}
			Moves[0].New = Asset->GetPathName();
			for (int32 Index = 0; Index < Companions.Num(); ++Index) { Moves[Index + 1].New = Companions[Index]->GetPathName(); }

			// Files that still name the old path (a referencer not saved again, one that would not load, another copy
			// of the project) reach the asset through the redirectors left there.
			if (!(bOldOnDisk && bFilesNameIt) || !LeaveRedirectors(OldPackage, Asset, OldName, Companions, Moves)) { RemovePackageIfEmpty(OldPackage); }
			FixUpReferencers(Referencers, Moves);
			return true;
		}

		/** The packages whose files name the package, loaded; bOutNamed tells whether there are any, loaded or not.
		 *  Its own package does not count, nor the place it moves to (a redirector it left there earlier). */
		static TArray<UPackage*> LoadReferencers(FName PackageName, FName Destination, bool& bOutNamed)
		{
			TArray<FName> Names;
			if (IAssetRegistry* AssetRegistry = Registry()) { AssetRegistry->GetReferencers(PackageName, Names); }
			TArray<UPackage*> Loaded;
			bOutNamed = false;
			for (const FName& Name : Names)
			{
				if (Name == PackageName || Name == Destination || FPackageName::IsScriptPackage(Name.ToString())) { continue; }
				bOutNamed = true;
				if (UPackage* Package = LoadPackage(nullptr, *Name.ToString(), LOAD_NoWarn)) { Loaded.Add(Package); }
				else { UE_LOG(LogAssetTools, Warning, TEXT("RenameAssets: could not load %s, which names %s; it keeps the old path"), *Name.ToString(), *PackageName.ToString()); }
			}
			return Loaded;
		}

		/** The objects beside the asset that files name and that move with it: a Blueprint's generated class. */
		static TArray<UObject*> MovingCompanionsOf(const UObject* Asset)
		{
			TArray<UObject*> Classes;
			const UBlueprint* Blueprint = Cast<UBlueprint>(Asset);
			if (UClass* Generated = Blueprint ? Blueprint->GeneratedClass.Get() : nullptr; Generated && Generated->GetOuter() == Asset->GetOuter()) { Classes.Add(Generated); }
			return Classes;
		}

		/** Clears a place the asset left earlier: the redirectors there that lead back to it. */
		static void RemoveRedirectorsTo(UObject* Asset, const FString& PackageName)
		{
			UPackage* Package = FindPackage(nullptr, *PackageName);
			if (!Package) { return; }
			TArray<UObject*> Inside;
			GetObjectsWithOuter(Package, Inside, false);
			for (UObject* Object : Inside)
			{
				if (!IsRedirectorTo(Object, Asset)) { continue; }
				if (IAssetRegistry* AssetRegistry = Registry()) { AssetRegistry->AssetDeleted(Object); }
				Object->ClearFlags(RF_Public | RF_Standalone);
				Object->MarkAsGarbage();
			}
		}

		/**
		 * Leaves a redirector under each moved object's old name in the old package (the asset's is its public asset)
		 * and saves that package; false, with nothing left, when the save fails.
		 */
		static bool LeaveRedirectors(UPackage* OldPackage, UObject* Asset, const FString& OldName, const TArray<UObject*>& Companions, const TArray<FMovedPath>& Moves)
		{
			UObjectRedirector* Redirector = NewObject<UObjectRedirector>(OldPackage, UObjectRedirector::StaticClass(), FName(*OldName), RF_Public | RF_Standalone);
			Redirector->DestinationObject = Asset;
			TArray<UObject*> Left = { Redirector };
			for (int32 Index = 0; Index < Companions.Num(); ++Index)
			{
				const FString CompanionOldName = FPackageName::ObjectPathToObjectName(Moves[Index + 1].Old);
				if (CompanionOldName.IsEmpty() || StaticFindObjectFast(nullptr, OldPackage, FName(*CompanionOldName))) { continue; }
				UObjectRedirector* ForCompanion = NewObject<UObjectRedirector>(OldPackage, UObjectRedirector::StaticClass(), FName(*CompanionOldName), RF_Standalone);
				ForCompanion->DestinationObject = Companions[Index];
				Left.Add(ForCompanion);
			}
			if (IAssetRegistry* AssetRegistry = Registry()) { AssetRegistry->AssetCreated(Redirector); }
			if (SaveMovedAsset(OldPackage, Redirector)) { return true; }
			UE_LOG(LogAssetTools, Warning, TEXT("Could not save the redirector at %s; files that name it keep the old path"), *OldPackage->GetName());
			if (IAssetRegistry* AssetRegistry = Registry()) { AssetRegistry->AssetDeleted(Redirector); }
			for (UObject* Object : Left)
			{
				Object->ClearFlags(RF_Public | RF_Standalone);
				Object->MarkAsGarbage();
			}
			return false;
		}

		/**
		 * The referencers now hold the asset where it is: their hard references point at it, their soft references
		 * (paths) are rewritten; each is marked dirty, since its file still names the old path. Packages never saved
		 * are not in the registry's index: their soft references are rewritten too.
		 */
		static void FixUpReferencers(const TArray<UPackage*>& Referencers, const TArray<FMovedPath>& Moves)
		{
			for (UPackage* Package : Referencers)
			{
				RewriteSoftReferencesInPackage(Package, Moves);
				Package->MarkPackageDirty();
			}
			TArray<UObject*> Packages;
			GetObjectsOfClass(UPackage::StaticClass(), Packages, false);
			for (UObject* Object : Packages)
			{
				UPackage* Package = (UPackage*)Object;
				if (!Package->IsDirty() || Referencers.Contains(Package) || FPackageName::IsScriptPackage(Package->GetName()) || FPackageName::DoesPackageExist(Package->GetName())) { continue; }
				RewriteSoftReferencesInPackage(Package, Moves);
			}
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
