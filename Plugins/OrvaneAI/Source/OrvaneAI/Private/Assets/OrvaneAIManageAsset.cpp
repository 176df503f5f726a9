// manage_asset: duplicate, rename, move, delete and save of whole "/Game" assets.
#include "Assets/OrvaneAIAssetTools.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "AssetToolsModule.h"
#include "IAssetTools.h"
#include "Misc/PackageName.h"
#include "ObjectTools.h"
#include "Common/OrvaneAINames.h"
#include "Assets/OrvaneAIAssetToolsShared.h"
#include "Common/OrvaneAIRedirectors.h"
#include "Common/OrvaneAIUtils.h"
#include "Module/OrvaneAIModule.h"
#include "ScopedTransaction.h"
#include "UObject/Package.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HttpServerRequest.h"

using OrvaneAIAssetToolsShared::ReadString;

namespace
{
	/**
	 * A "/Game/..." text whose ".." segments climb out of the folder it names: the prefix test alone would let
	 * "/Game/../../Elsewhere" through, and saving such a package writes outside the project's content.
	 */
	bool ClimbsOutOfFolder(const FString& Text)
	{
		TArray<FString> Segments;
		Text.ParseIntoArray(Segments, TEXT("/"), true);
		return Segments.Contains(TEXT(".."));
	}
}

namespace ManageAssetHelpers
{
	struct FManageRequest
	{
		FString Action;
		FString AssetPath;
		FString NewName;
		FString NewPath;
		FString PackageName;
		UObject* Asset = nullptr;

		FString CurrentFolder() const
		{
			int32 Slash = INDEX_NONE;
			return PackageName.FindLastChar(TEXT('/'), Slash) ? PackageName.Left(Slash) : FString();
		}
		FString DestinationFolder() const
		{
			FString Folder = NewPath.IsEmpty() ? CurrentFolder() : NewPath;
			Folder.RemoveFromEnd(TEXT("/"));
			return Folder;
		}
	};

	/** Text after the asset's name (":Inner" or ".Inner"): the path names an object inside the asset. */
	bool NamesSubObject(const FString& AssetPath, const FString& PackageName)
	{
		const FString ObjectName = AssetPath.RightChop(PackageName.Len() + 1);
		int32 Unused = INDEX_NONE;
		return AssetPath.FindChar(SUBOBJECT_DELIMITER_CHAR, Unused) || ObjectName.FindChar(TEXT('.'), Unused);
	}

	/** The destination's folder (normalised in place) and, for the actions that make an asset there, its name and package. */
	OrvaneAINames::FCheck CheckTarget(FManageRequest& Request)
	{
		if (!Request.NewPath.IsEmpty())
		{
			FString Folder;
			OrvaneAINames::FCheck Check = OrvaneAINames::NormalizeAssetFolder(Request.NewPath, TEXT("new_path"), Folder);
			if (!Check.IsAccepted()) { return Check; }
			Request.NewPath = Folder;
		}
		// A rename or move without a new name keeps the current one; a copy needs its own.
		const bool bDuplicate = Request.Action.Equals(TEXT("duplicate"), ESearchCase::IgnoreCase);
		const bool bRenames = Request.Action.Equals(TEXT("rename"), ESearchCase::IgnoreCase) || Request.Action.Equals(TEXT("move"), ESearchCase::IgnoreCase);
		if (!bDuplicate && !bRenames) { return {}; }
		const FString Name = bRenames && Request.NewName.IsEmpty() ? FPackageName::GetShortName(Request.PackageName) : Request.NewName;
		FString Folder;
		return OrvaneAINames::CheckNewAssetLocation(Name, TEXT("new_name"), Request.DestinationFolder(), Request.NewPath.IsEmpty() ? TEXT("asset_path") : TEXT("new_path"), Folder);
	}

	/**
	 * What the path names when the registry lists no asset there: a Blueprint's generated class or default object, or
	 * another object of the package; empty when it names an asset.
	 */
	FString NonAssetKind(const UObject* Object)
	{
		if (FAssetRegistryModule::GetRegistry().GetAssetByObjectPath(FSoftObjectPath(Object->GetPathName())).IsValid()) { return FString(); }
		if (Object->HasAnyFlags(RF_ClassDefaultObject)) { return TEXT("the default object of a class"); }
		if (Object->IsA<UClass>()) { return TEXT("a generated class"); }
		return TEXT("an object that is not an asset");
	}

	/** The object path of the registry's asset in the package, for the suggestion; empty when there is none. */
	FString AssetPathInPackage(const FString& PackageName)
	{
		TArray<FAssetData> Assets;
		FAssetRegistryModule::GetRegistry().GetAssetsByPackageName(FName(*PackageName), Assets, false);
		return Assets.Num() > 0 ? Assets[0].GetObjectPathString() : FString();
	}

	/** The asset the path names; an old path of a moved asset names the asset its redirector leads to. */
	UObject* FindAsset(const FManageRequest& Request)
	{
		if (UObject* Loaded = LoadObject<UObject>(nullptr, *Request.AssetPath)) { return OrvaneAIRedirectors::Resolve(Loaded); }
		TArray<FAssetData> OnDisk;
		FAssetRegistryModule::GetRegistry().GetAssetsByPackageName(FName(*Request.PackageName), OnDisk, true);
		return OnDisk.Num() > 0 ? OrvaneAIRedirectors::Resolve(OnDisk[0].GetAsset()) : nullptr;
	}

	/**
	 * The project packages that refer to the package, besides itself. A redirector package that leads to it is not
	 * one of them but passes on those that still name the old path; it goes to OutRedirectors (when given).
	 */
	TArray<FString> ProjectReferencers(const IAssetRegistry& Registry, const FString& PackageName, TArray<FAssetData>* OutRedirectors = nullptr)
	{
		TArray<FName> Linked;
		Registry.GetReferencers(FName(*PackageName), Linked);
		TSet<FName> Seen = { FName(*PackageName) };
		TArray<FString> Referencers;
		for (int32 Index = 0; Index < Linked.Num(); ++Index)
		{
			const FName Referencer = Linked[Index];
			if (Seen.Contains(Referencer)) { continue; }
			Seen.Add(Referencer);
			const FString Name = Referencer.ToString();
			if (!Name.StartsWith(TEXT("/Game"), ESearchCase::IgnoreCase)) { continue; }
			const TArray<FAssetData> Redirectors = OrvaneAIRedirectors::RedirectorsIn(Registry, Referencer);
			if (Redirectors.Num() == 0)
			{
				Referencers.Add(Name);
				continue;
			}
			if (OutRedirectors) { OutRedirectors->Append(Redirectors); }
			Registry.GetReferencers(Referencer, Linked);
		}
		return Referencers;
	}

	void Duplicate(const FManageRequest& Request, const FHttpResultCallback& OnComplete)
	{
		const FScopedTransaction Transaction(FText::FromString(TEXT("Orvane: Duplicate Asset")));
		UObject* Copy = FAssetToolsModule::GetModule().Get().DuplicateAsset(Request.NewName, Request.DestinationFolder(), Request.Asset);
		if (!Copy)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("DUPLICATE_FAILED"), TEXT("Failed to duplicate asset"), { TEXT("Check the output log for details") });
			return;
		}
		const FString CopyPath = Copy->GetPathName();
		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("action"), TEXT("duplicate"));
		Data->SetStringField(TEXT("source"), Request.AssetPath);
		Data->SetStringField(TEXT("result_path"), CopyPath);
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("Duplicated '%s' to '%s'"), *Request.AssetPath, *CopyPath));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	/**
	 * Saves the referencers a rename changed in memory (the asset tools load them, point them at the new path and mark
	 * them dirty), as the auto-save saves what a tool changed: a headless editor has no one to ask. Returns their names.
	 */
	TArray<FString> SaveUpdatedReferencers(const TArray<FString>& Referencers)
	{
		TArray<FString> Updated;
		for (const FString& Name : Referencers)
		{
			UPackage* Package = FindPackage(nullptr, *Name);
			if (!Package || !Package->IsDirty()) { continue; }
			AutoSaveAsset(Package->FindAssetInPackage());
			Updated.Add(Name);
		}
		return Updated;
	}

	void RenameOrMove(const FManageRequest& Request, const FHttpResultCallback& OnComplete, bool bRename)
	{
		const FString NewName = Request.NewName.IsEmpty() ? Request.Asset->GetName() : Request.NewName;
		const FString Folder = Request.DestinationFolder();
		const FScopedTransaction Transaction(FText::FromString(bRename ? TEXT("Orvane: Rename Asset") : TEXT("Orvane: Move Asset")));
		const FString ResultPath = Folder + TEXT("/") + NewName;
		const bool bTargetWasFree = !FPackageName::DoesPackageExist(ResultPath) && !FindPackage(nullptr, *ResultPath);
		// Its redirectors from earlier moves refer to it too: they are saved leading to the new place.
		TArray<FAssetData> Redirectors;
		TArray<FString> Referencers = ProjectReferencers(FAssetRegistryModule::GetRegistry(), Request.PackageName, &Redirectors);
		for (const FAssetData& Redirector : Redirectors) { Referencers.AddUnique(Redirector.PackageName.ToString()); }
		Referencers.Remove(ResultPath); // a redirector at the destination gives its place back to the asset
		if (!FAssetToolsModule::GetModule().Get().RenameAssets({ FAssetRenameData(Request.Asset, Folder, NewName) }))
		{
			// The asset tools leave an asset whose new file could not be written where it was.
			TArray<FString> Suggestions = { TEXT("A name collision may exist at the target path"), TEXT("Use search_assets to check what exists there") };
			if (bTargetWasFree) { Suggestions.Insert(FString::Printf(TEXT("The asset could not be saved under its new name (disk full, read-only or locked by source control); it is still at '%s'"), *Request.PackageName), 0); }
			FOrvaneAIModule::SendError(OnComplete, TEXT("RENAME_FAILED"), FString::Printf(TEXT("Failed to %s asset"), *Request.Action), Suggestions);
			return;
		}
		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("action"), Request.Action);
		Data->SetStringField(TEXT("source"), Request.AssetPath);
		Data->SetStringField(TEXT("result_path"), ResultPath);
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("%s '%s' to '%s'"), bRename ? TEXT("Renamed") : TEXT("Moved"), *Request.AssetPath, *ResultPath));
		Data->SetArrayField(TEXT("updated"), OrvaneAIUtils::StringValues(SaveUpdatedReferencers(Referencers)));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	void Delete(const FManageRequest& Request, const FHttpResultCallback& OnComplete)
	{
		IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
		// The asset's own redirectors do not keep it; what still names it through them does.
		TArray<FAssetData> Redirectors;
		const TArray<FString> Blocking = ProjectReferencers(Registry, Request.PackageName, &Redirectors);
		if (Blocking.Num() > 0)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("HAS_REFERENCERS"),
				FString::Printf(TEXT("Cannot delete '%s': %d asset(s) reference it. Referencers: %s"), *Request.AssetPath, Blocking.Num(), *FString::Join(Blocking, TEXT(", "))),
				{ TEXT("Use get_references to understand the full dependency graph"), TEXT("Remove references before deleting") });
			return;
		}

		const FScopedTransaction Transaction(FText::FromString(TEXT("Orvane: Delete Asset")));
		TArray<FAssetData> ToDelete;
		const FAssetData Own = Registry.GetAssetByObjectPath(FSoftObjectPath(Request.Asset->GetPathName()));
		if (Own.IsValid()) { ToDelete.Add(Own); }
		else { Registry.GetAssetsByPackageName(FName(*Request.PackageName), ToDelete, true); }
		const int32 Deleted = ObjectTools::DeleteAssets(ToDelete, false);
		if (Deleted == 0)
		{
			// Nothing went (its file could not be removed): the asset is still there, in memory and on disk.
			FOrvaneAIModule::SendError(OnComplete, TEXT("DELETE_FAILED"), FString::Printf(TEXT("Failed to delete '%s'"), *Request.AssetPath),
				{ TEXT("The file may be read-only or locked by source control"), TEXT("Check the output log for details") });
			return;
		}
		// Its redirectors would lead nowhere now.
		if (Redirectors.Num() > 0 && ObjectTools::DeleteAssets(Redirectors, false) < Redirectors.Num())
		{
			UE_LOG(LogOrvaneAI, Warning, TEXT("Deleted %s, but not every redirector that led to it"), *Request.AssetPath);
		}

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("action"), TEXT("delete"));
		Data->SetStringField(TEXT("asset_path"), Request.AssetPath);
		Data->SetNumberField(TEXT("deleted_count"), Deleted);
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("Deleted '%s'"), *Request.AssetPath));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	void Save(const FManageRequest& Request, const FHttpResultCallback& OnComplete)
	{
		UPackage* Package = Request.Asset->GetOutermost();
		if (!Package)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("SAVE_FAILED"), TEXT("Could not get package for asset"));
			return;
		}
		const FString FileName = FPackageName::LongPackageNameToFilename(Package->GetName(), FPackageName::GetAssetPackageExtension());
		OrvaneAIUtils::SaveNeverSavedReferences(Package);
		if (!UPackage::SavePackage(Package, Request.Asset, *FileName, FSavePackageArgs()))
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("SAVE_FAILED"), FString::Printf(TEXT("Failed to save '%s'"), *Request.AssetPath),
				{ TEXT("The file may be read-only or locked by source control") });
			return;
		}
		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("action"), TEXT("save"));
		Data->SetStringField(TEXT("asset_path"), Request.AssetPath);
		Data->SetStringField(TEXT("file_path"), FileName);
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("Saved '%s' to disk"), *Request.AssetPath));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}
}

bool FOrvaneAIModule::HandleManageAsset(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	using namespace ManageAssetHelpers;
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid())
	{
		SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Could not parse request body"));
		return true;
	}
	FManageRequest Manage;
	Manage.Action = ReadString(Body, TEXT("action"));
	Manage.AssetPath = ReadString(Body, TEXT("asset_path"));
	Manage.NewName = ReadString(Body, TEXT("new_name"));
	Manage.NewPath = ReadString(Body, TEXT("new_path"));
	if (!Manage.AssetPath.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase) || ClimbsOutOfFolder(Manage.AssetPath))
	{
		SendError(OnComplete, TEXT("OUT_OF_SCOPE"), FString::Printf(TEXT("Only /Game/ assets can be managed (got '%s')"), *Manage.AssetPath),
			{ TEXT("Engine, plugin, and script content is read-only via this tool") });
		return true;
	}
	if (!Manage.NewPath.IsEmpty() && !Manage.NewPath.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase))
	{
		SendError(OnComplete, TEXT("OUT_OF_SCOPE"), FString::Printf(TEXT("new_path must stay inside /Game/ (got '%s')"), *Manage.NewPath), { TEXT("Pick a destination under /Game/") });
		return true;
	}
	int32 Dot = INDEX_NONE;
	Manage.PackageName = Manage.AssetPath.FindChar(TEXT('.'), Dot) ? Manage.AssetPath.Left(Dot) : Manage.AssetPath;
	if (NamesSubObject(Manage.AssetPath, Manage.PackageName))
	{
		SendError(OnComplete, TEXT("INVALID_ASSET_PATH"), FString::Printf(TEXT("'asset_path' names a sub-object, not an asset: '%s'"), *Manage.AssetPath),
			{ TEXT("manage_asset acts on whole assets: pass the asset's object path, e.g. /Game/UI/WBP_Menu.WBP_Menu") });
		return true;
	}
	const OrvaneAINames::FCheck Target = CheckTarget(Manage);
	if (!Target.IsAccepted())
	{
		SendError(OnComplete, Target.ErrorCode, Target.Message, { Target.Suggestion });
		return true;
	}
	Manage.Asset = FindAsset(Manage);
	if (!Manage.Asset)
	{
		SendError(OnComplete, TEXT("ASSET_NOT_FOUND"), FString::Printf(TEXT("Asset not found: '%s'"), *Manage.AssetPath), { TEXT("Use search_assets to find the correct asset path") });
		return true;
	}
	// An old path led to the moved asset: what follows acts on the package it is in now.
	Manage.PackageName = Manage.Asset->GetOutermost()->GetName();

	// Only the registry's asset is acted on: a generated class or default object shares its package, and renaming,
	// copying or deleting it would leave the Blueprint behind broken.
	if (const FString Kind = NonAssetKind(Manage.Asset); !Kind.IsEmpty())
	{
		const FString AssetPath = AssetPathInPackage(Manage.PackageName);
		SendError(OnComplete, TEXT("INVALID_ASSET_PATH"), FString::Printf(TEXT("'asset_path' '%s' names %s, not an asset"), *Manage.AssetPath, *Kind),
			{ AssetPath.IsEmpty() ? FString(TEXT("Pass the asset's own object path, e.g. /Game/Blueprints/BP_Door.BP_Door")) : FString::Printf(TEXT("Pass the asset's own object path: %s"), *AssetPath) });
		return true;
	}

	if (Manage.Action.Equals(TEXT("duplicate"), ESearchCase::IgnoreCase)) { Duplicate(Manage, OnComplete); }
	else if (Manage.Action.Equals(TEXT("rename"), ESearchCase::IgnoreCase)) { RenameOrMove(Manage, OnComplete, true); }
	else if (Manage.Action.Equals(TEXT("move"), ESearchCase::IgnoreCase)) { RenameOrMove(Manage, OnComplete, false); }
	else if (Manage.Action.Equals(TEXT("delete"), ESearchCase::IgnoreCase)) { Delete(Manage, OnComplete); }
	else if (Manage.Action.Equals(TEXT("save"), ESearchCase::IgnoreCase)) { Save(Manage, OnComplete); }
	else { SendSuccess(OnComplete, MakeShared<FJsonObject>()); }
	return true;
}
