// get_references: the packages an asset depends on or that refer to it, one level or walked breadth-first.
#include "Assets/OrvaneAIAssetTools.h"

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

namespace GetReferencesHelpers
{
	// Depth 0 holds the direct links, so a recursive walk goes at most ten levels out, even where
	// the graph goes deeper.
	constexpr int32 MaxLevels = 10;

	// One instance serves both directions of a request, with only bDependencies changed between
	// the walks. The flags' defaults stand when the request leaves the fields out.
	struct FWalkOptions
	{
		bool bDependencies = false;
		bool bRecursive = false;
		bool bFilterEngine = true;
		int32 Limit = 50;
	};

	// With the filter on, only names starting with "/Game" pass, so plugin content drops out along
	// with engine content. With it off, script and in-memory packages are still left out.
	bool IsListable(const FString& Name, bool bFilterEngine)
	{
		if (bFilterEngine && !Name.StartsWith(TEXT("/Game"), ESearchCase::IgnoreCase)) { return false; }
		return !Name.StartsWith(TEXT("/Script/"), ESearchCase::IgnoreCase) && !Name.StartsWith(TEXT("/Memory/"), ESearchCase::IgnoreCase);
	}

	// Walk passes the very array it is looping over, so new links must land behind those already
	// in OutLinked.
	void AddLinks(const IAssetRegistry& Registry, FName Package, const FWalkOptions& Options, TArray<FName>& OutLinked)
	{
		if (Options.bDependencies) { Registry.GetDependencies(Package, OutLinked); }
		else { Registry.GetReferencers(Package, OutLinked); }
	}

	/** Breadth-first over the package graph; a skipped package is never walked through. */
	TArray<TSharedPtr<FJsonValue>> Walk(const IAssetRegistry& Registry, FName Package, const FWalkOptions& Options)
	{
		TArray<FName> Level = { Package };
		// Starting with the asked-for package keeps a reference cycle from listing it as its own
		// link.
		TSet<FName> Seen = { Package };
		TArray<FName> Found;
		for (int32 Depth = 0; Level.Num() > 0 && Depth < MaxLevels; ++Depth)
		{
			TArray<FName> NextLevel;
			for (const FName Current : Level)
			{
				TArray<FName> Linked;
				AddLinks(Registry, Current, Options, Linked);
				// An index loop, because a redirector appends to Linked while it is being read. If
				// R is a redirector to A and B still names R, the referencers of A start as [R],
				// grow to [R, B], and both are listed even without recursion.
				for (int32 Index = 0; Index < Linked.Num(); ++Index)
				{
					// A copy, not a reference: appending further down may reallocate the array.
					const FName Name = Linked[Index];
					if (Seen.Contains(Name)) { continue; }
					Seen.Add(Name);
					if (!IsListable(Name.ToString(), Options.bFilterEngine)) { continue; }
					Found.Add(Name);
					if (Options.bRecursive) { NextLevel.Add(Name); }
					// A redirector stands between a file that names an old path and the asset it leads to: what it
					// links to is linked at the same level.
					if (OrvaneAIRedirectors::RedirectorsIn(Registry, Name).Num() > 0) { AddLinks(Registry, Name, Options, Linked); }
				}
			}
			if (!Options.bRecursive) { break; }
			Level = MoveTemp(NextLevel);
		}

		TArray<TSharedPtr<FJsonValue>> Entries;
		// The limit cuts the result, not the walk. Found is in breadth-first order, so the nearest
		// packages are kept: 120 found with a limit of 50 gives the first 50.
		for (int32 Index = 0; Index < FMath::Min(Found.Num(), Options.Limit); ++Index)
		{
			TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("path"), Found[Index].ToString());
			TArray<FAssetData> OnDisk;
			// Asks only for what is on disk. A package with no asset there is still listed, with
			// its path alone.
			Registry.GetAssetsByPackageName(Found[Index], OnDisk, true);
			if (OnDisk.Num() > 0)
			{
				Entry->SetStringField(TEXT("class"), OnDisk[0].AssetClassPath.GetAssetName().ToString());
				Entry->SetStringField(TEXT("name"), OnDisk[0].AssetName.ToString());
			}
			Entries.Add(MakeShared<FJsonValueObject>(Entry));
		}
		return Entries;
	}
}

bool FOrvaneAIModule::HandleGetReferences(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid())
	{
		SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Could not parse request body"));
		return true;
	}
	const FString AssetPath = ReadString(Body, TEXT("asset_path"));
	const FString Direction = ReadString(Body, TEXT("direction"), TEXT("referencers"));
	GetReferencesHelpers::FWalkOptions Options;
	Body->TryGetBoolField(TEXT("recursive"), Options.bRecursive);
	Body->TryGetBoolField(TEXT("filter_engine"), Options.bFilterEngine);
	Options.Limit = ReadClampedCount(Body, TEXT("limit"), 50, 1, 200, true);

	int32 Dot = INDEX_NONE;
	// The registry links packages, not objects, so "/Game/UI/WBP_Menu.WBP_Menu" is cut to
	// "/Game/UI/WBP_Menu". A path without a dot is used whole.
	const FString PackageText = AssetPath.FindChar(TEXT('.'), Dot) ? AssetPath.Left(Dot) : AssetPath;
	const FName Package(*PackageText);
	const IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();

	bool bExists = !AssetPath.IsEmpty() && Registry.GetAssetByObjectPath(FSoftObjectPath(AssetPath)).IsValid();
	// A bare package path matches no object path, so any asset on disk in that package also counts
	// as existing.
	if (!bExists && !PackageText.IsEmpty())
	{
		TArray<FAssetData> OnDisk;
		Registry.GetAssetsByPackageName(Package, OnDisk, true);
		bExists = OnDisk.Num() > 0;
	}
	if (!bExists)
	{
		SendError(OnComplete, TEXT("ASSET_NOT_FOUND"), FString::Printf(TEXT("Asset not found: '%s'"), *AssetPath), { TEXT("Use search_assets to find the correct asset path") });
		return true;
	}

	TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetStringField(TEXT("asset_path"), AssetPath);
	const bool bBoth = Direction.Equals(TEXT("both"), ESearchCase::IgnoreCase);
	if (bBoth || Direction.Equals(TEXT("dependencies"), ESearchCase::IgnoreCase))
	{
		Options.bDependencies = true;
		const TArray<TSharedPtr<FJsonValue>> Entries = GetReferencesHelpers::Walk(Registry, Package, Options);
		Data->SetArrayField(TEXT("dependencies"), Entries);
		// Counts the entries returned after the limit, not all the packages found.
		Data->SetNumberField(TEXT("dependencies_count"), Entries.Num());
	}
	if (bBoth || Direction.Equals(TEXT("referencers"), ESearchCase::IgnoreCase))
	{
		// For "both" the branch above has left this true. Each direction is walked separately,
		// with its own limit.
		Options.bDependencies = false;
		const TArray<TSharedPtr<FJsonValue>> Entries = GetReferencesHelpers::Walk(Registry, Package, Options);
		Data->SetArrayField(TEXT("referencers"), Entries);
		Data->SetNumberField(TEXT("referencers_count"), Entries.Num());
	}
	if (Options.bRecursive) { Data->SetBoolField(TEXT("recursive"), true); }
	SendSuccess(OnComplete, Data);
	return true;
}
