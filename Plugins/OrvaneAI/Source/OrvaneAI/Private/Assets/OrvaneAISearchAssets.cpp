// search_assets: the "/Game" assets by name, class, folder and parent class, and the asset query it shares with the
// page's asset picker.
#include "Assets/OrvaneAIAssetTools.h"

#include "AssetRegistry/ARFilter.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Assets/OrvaneAIAssetToolsShared.h"
#include "Common/OrvaneAIRedirectors.h"
#include "Module/OrvaneAIModule.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HttpServerRequest.h"

using OrvaneAIAssetToolsShared::ReadClampedCount;
using OrvaneAIAssetToolsShared::ReadString;

namespace OrvaneAIAssetTools
{
	// Maps the short class names a caller may send to registry class paths. QueryAssets and
	// HandleSearchAssets both look names up here, so they accept the same set. Lookups must
	// lower-case the name first, as the keys are. The map lives until the program ends, so the
	// returned reference and pointers into it stay valid.
	const TMap<FString, FTopLevelAssetPath>& GetAssetClassMap()
	{
		// Keys are lower-cased so lookups ignore case; function-local statics are built once even under races.
		static const TMap<FString, FTopLevelAssetPath> Map = []()
		{
			// Two names may share a class, as MaterialInstance and MaterialInstanceConstant do.
			// The hint sent with INVALID_CLASS_FILTER is a separate, handwritten list, so a new
			// row does not show up there by itself.
			const TPair<const TCHAR*, const TCHAR*> Rows[] = {
				{ TEXT("Blueprint"), TEXT("/Script/Engine.Blueprint") },
				{ TEXT("WidgetBlueprint"), TEXT("/Script/UMGEditor.WidgetBlueprint") },
				{ TEXT("AnimBlueprint"), TEXT("/Script/Engine.AnimBlueprint") },
				{ TEXT("UserDefinedStruct"), TEXT("/Script/Engine.UserDefinedStruct") },
				{ TEXT("UserDefinedEnum"), TEXT("/Script/Engine.UserDefinedEnum") },
				{ TEXT("DataTable"), TEXT("/Script/Engine.DataTable") },
				{ TEXT("Material"), TEXT("/Script/Engine.Material") },
				{ TEXT("MaterialInstance"), TEXT("/Script/Engine.MaterialInstanceConstant") },
				{ TEXT("MaterialInstanceConstant"), TEXT("/Script/Engine.MaterialInstanceConstant") },
				{ TEXT("Texture2D"), TEXT("/Script/Engine.Texture2D") },
				{ TEXT("StaticMesh"), TEXT("/Script/Engine.StaticMesh") },
				{ TEXT("SkeletalMesh"), TEXT("/Script/Engine.SkeletalMesh") },
				{ TEXT("SoundWave"), TEXT("/Script/Engine.SoundWave") },
				{ TEXT("World"), TEXT("/Script/Engine.World") },
				{ TEXT("ParticleSystem"), TEXT("/Script/Engine.ParticleSystem") },
				{ TEXT("NiagaraSystem"), TEXT("/Script/Niagara.NiagaraSystem") },
				{ TEXT("NiagaraEmitter"), TEXT("/Script/Niagara.NiagaraEmitter") },
				{ TEXT("AnimSequence"), TEXT("/Script/Engine.AnimSequence") },
				{ TEXT("AnimMontage"), TEXT("/Script/Engine.AnimMontage") },
				{ TEXT("AnimComposite"), TEXT("/Script/Engine.AnimComposite") },
				{ TEXT("BlendSpace"), TEXT("/Script/Engine.BlendSpace") },
				{ TEXT("BlendSpace1D"), TEXT("/Script/Engine.BlendSpace1D") },
				{ TEXT("AimOffsetBlendSpace"), TEXT("/Script/Engine.AimOffsetBlendSpace") },
				{ TEXT("AimOffsetBlendSpace1D"), TEXT("/Script/Engine.AimOffsetBlendSpace1D") },
				{ TEXT("Skeleton"), TEXT("/Script/Engine.Skeleton") },
			};
			TMap<FString, FTopLevelAssetPath> Built;
			for (const TPair<const TCHAR*, const TCHAR*>& Row : Rows) { Built.Add(FString(Row.Key).ToLower(), FTopLevelAssetPath(Row.Value)); }
			return Built;
		}();
		return Map;
	}

	// Lets the registry narrow by class or by folder, then applies the remaining tests to each
	// asset, sorts by name and cuts to Cap. An unknown class gives an empty result and no error,
	// which is why HandleSearchAssets checks the name beforehand.
	void QueryAssets(const FString& Query, const FString& ClassFilter, int32 Cap, TArray<FAssetData>& OutAssets)
	{
		// Comes before the early return, so a caller's old contents do not survive an unknown
		// class.
		OutAssets.Reset();
		IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
		FARFilter Filter;
		Filter.bRecursivePaths = true;
		// Includes derived classes: "Blueprint" also finds widget and animation blueprints.
		Filter.bRecursiveClasses = true;
		// Assets that exist only in memory, such as newly created ones not yet saved, are included
		// as well.
		Filter.bIncludeOnlyOnDiskAssets = false;
		if (!ClassFilter.IsEmpty())
		{
			const FTopLevelAssetPath* ClassPath = GetAssetClassMap().Find(ClassFilter.ToLower());
			if (!ClassPath) { return; }
			Filter.ClassPaths.Add(*ClassPath);
		}
		else { Filter.PackagePaths.Add(FName(TEXT("/Game"))); }
		// While the registry is still scanning, GetAssets would give only what it has found so
		// far, so the query waits for the scan to end.
		if (Registry.IsLoadingAssets()) { Registry.WaitForCompletion(); }

		TArray<FAssetData> Found;
		Registry.GetAssets(Filter, Found);
		for (FAssetData& Asset : Found)
		{
			// Needed for queries by class: they set no package path, so the registry also returns
			// engine and plugin assets.
			if (!Asset.PackageName.ToString().StartsWith(TEXT("/Game"), ESearchCase::IgnoreCase)) { continue; }
			// What a move left at an old path is not an asset to offer (the content browser hides it too).
			if (OrvaneAIRedirectors::IsRedirector(Asset)) { continue; }
			if (!Query.IsEmpty() && !Asset.AssetName.ToString().Contains(Query, ESearchCase::IgnoreCase)) { continue; }
			OutAssets.Add(MoveTemp(Asset));
		}
		// Sorting comes before the cut, so a capped result holds the first names in order and not
		// an arbitrary selection.
		OutAssets.Sort([](const FAssetData& A, const FAssetData& B) { return A.AssetName.Compare(B.AssetName) < 0; });
		// The inner Max turns a negative cap into an empty result, since an array cannot have a
		// negative size.
		if (OutAssets.Num() > Cap) { OutAssets.SetNum(FMath::Max(Cap, 0)); }
	}
}

namespace SearchAssetsHelpers
{
	/** The parent class tag's short name ("Class'/Script/Engine.Actor'" gives "Actor"); empty without the tag. */
	bool GetParentShortName(const FAssetData& Asset, FString& OutName)
	{
		FString Tag;
		// Assets whose class records no parent lack this tag. False lets callers tell that from a
		// parent with an empty name.
		if (!Asset.GetTagValue(FName(TEXT("ParentClass")), Tag)) { return false; }
		int32 Dot = INDEX_NONE;
		// Takes what follows the last dot, or the whole tag if there is none. A tag ending in
		// "/Game/BP_Base.BP_Base_C'" gives "BP_Base_C'", and the next line removes the quote.
		OutName = Tag.FindLastChar(TEXT('.'), Dot) ? Tag.Mid(Dot + 1) : Tag;
		OutName.RemoveFromEnd(TEXT("'"));
		return true;
	}

	// The parent_class field is present only for assets that carry the tag, so readers of the
	// answer must allow for its absence.
	TSharedPtr<FJsonObject> MakeEntry(const FAssetData& Asset)
	{
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("asset_path"), Asset.GetObjectPathString());
		Entry->SetStringField(TEXT("asset_name"), Asset.AssetName.ToString());
		Entry->SetStringField(TEXT("asset_type"), Asset.AssetClassPath.GetAssetName().ToString());
		Entry->SetStringField(TEXT("package_path"), Asset.PackagePath.ToString());
		FString Parent;
		if (GetParentShortName(Asset, Parent)) { Entry->SetStringField(TEXT("parent_class"), Parent); }
		return Entry;
	}
}

// Checks the request, fetches by name and class through QueryAssets, then filters by folder and
// parent here, because QueryAssets knows neither. The limit comes last, so it counts only assets
// that passed all the filters.
bool FOrvaneAIModule::HandleSearchAssets(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid())
	{
		SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Could not parse request body"));
		return true;
	}
	const FString Query = ReadString(Body, TEXT("query"));
	const FString ClassFilter = ReadString(Body, TEXT("class_filter"));
	const FString PathPrefix = ReadString(Body, TEXT("path"));
	const FString ParentFilter = ReadString(Body, TEXT("parent_class"));
	// The lower bound is -1 so that 0 or a negative limit reaches the next line and becomes 50.
	// With a bound of 1 it would be raised to a single result.
	int32 Limit = ReadClampedCount(Body, TEXT("limit"), 50, -1, 200, true);
	if (Limit < 1) { Limit = 50; }

	// QueryAssets would answer an unknown class with an empty list, which a caller could not tell
	// from a search without matches.
	if (!ClassFilter.IsEmpty() && !OrvaneAIAssetTools::GetAssetClassMap().Contains(ClassFilter.ToLower()))
	{
		SendError(OnComplete, TEXT("INVALID_CLASS_FILTER"), FString::Printf(TEXT("Unknown class_filter: '%s'"), *ClassFilter),
			{ TEXT("Use: Blueprint, WidgetBlueprint, AnimBlueprint, UserDefinedStruct, UserDefinedEnum, DataTable, Material, Texture2D, StaticMesh, SkeletalMesh, SoundWave, World, AnimSequence, AnimMontage, AnimComposite, BlendSpace, BlendSpace1D, AimOffsetBlendSpace, AimOffsetBlendSpace1D, Skeleton") });
		return true;
	}

	TArray<FAssetData> Assets;
	// The cap of 10000 applies before the folder and parent filters, so those see only the first
	// 10000 assets by name, and total cannot exceed that number.
	OrvaneAIAssetTools::QueryAssets(Query, ClassFilter, 10000, Assets);
	if (!PathPrefix.IsEmpty())
	{
		// PackagePath is the asset's folder, without its name. The test is a plain text prefix
		// ignoring case, so "/Game/Char" also keeps "/Game/Characters".
		Assets.RemoveAll([&PathPrefix](const FAssetData& Asset) { return !Asset.PackagePath.ToString().StartsWith(PathPrefix, ESearchCase::IgnoreCase); });
	}
	if (!ParentFilter.IsEmpty())
	{
		// Drops assets without a parent tag. A part of the name is enough, so "Actor" also keeps
		// children of "ActorComponent", but only the direct parent is compared, not classes
		// further up.
		Assets.RemoveAll([&ParentFilter](const FAssetData& Asset)
		{
			FString Parent;
			return !SearchAssetsHelpers::GetParentShortName(Asset, Parent) || Parent.IsEmpty() || !Parent.Contains(ParentFilter, ESearchCase::IgnoreCase);
		});
	}
	// Taken before the cut: with 120 assets left and a limit of 50, the answer has count 50, total
	// 120 and truncated set.
	const int32 Total = Assets.Num();
	const bool bTruncated = Total > Limit;
	if (bTruncated) { Assets.SetNum(Limit); }

	TArray<TSharedPtr<FJsonValue>> Entries;
	for (const FAssetData& Asset : Assets) { Entries.Add(MakeShared<FJsonValueObject>(SearchAssetsHelpers::MakeEntry(Asset))); }
	TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetNumberField(TEXT("count"), Entries.Num());
	Data->SetNumberField(TEXT("total"), Total);
	Data->SetArrayField(TEXT("assets"), Entries);
	// Sent only when something was cut, so a missing field means the list is not shortened by the
	// limit.
	if (bTruncated) { Data->SetBoolField(TEXT("truncated"), true); }
	SendSuccess(OnComplete, Data);
	return true;
}
