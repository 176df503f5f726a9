// The asset, reference, source and log tools: search_assets, get_references, create_asset, manage_asset, read_source
// and read_logs.
#include "Assets/OrvaneAIAssetTools.h"

#include "AssetRegistry/ARFilter.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Animation/AimOffsetBlendSpace.h"
#include "Animation/AimOffsetBlendSpace1D.h"
#include "Animation/AnimComposite.h"
#include "Animation/AnimInstance.h"
#include "Animation/AnimMontage.h"
#include "Animation/AnimSequence.h"
#include "Animation/BlendSpace.h"
#include "Animation/BlendSpace1D.h"
#include "Animation/Skeleton.h"
#include "AssetToolsModule.h"
#include "Blueprint/UserWidget.h"
#include "Blueprint/WidgetTree.h"
#include "Components/PanelWidget.h"
#include "Engine/Blueprint.h"
#include "Engine/UserDefinedEnum.h"
#include "Engine/UserDefinedStruct.h"
#include "Factories/AimOffsetBlendSpaceFactory1D.h"
#include "Factories/AimOffsetBlendSpaceFactoryNew.h"
#include "Factories/AnimBlueprintFactory.h"
#include "Factories/AnimCompositeFactory.h"
#include "Factories/AnimMontageFactory.h"
#include "Factories/AnimSequenceFactory.h"
#include "Factories/BlendSpaceFactory1D.h"
#include "Factories/BlendSpaceFactoryNew.h"
#include "Factories/BlueprintFactory.h"
#include "Factories/MaterialFactoryNew.h"
#include "Factories/MaterialFunctionFactoryNew.h"
#include "IAssetTools.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/EnumEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Kismet2/StructureEditorUtils.h"
#include "Materials/Material.h"
#include "Materials/MaterialFunction.h"
#include "Misc/PackageName.h"
#include "ObjectTools.h"
#include "Common/OrvaneAINames.h"
#include "BlueprintStructure/OrvaneAIBlueprintStructureTools.h"
#include "Assets/OrvaneAIBoundedRegex.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIPrivateFiles.h"
#include "Common/OrvaneAIUtils.h"
#include "Widget/OrvaneAIWidgetTools.h"
#include "ScopedTransaction.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "UObject/Interface.h"
#include "UObject/Package.h"
#include "WidgetBlueprint.h"
#include "WidgetBlueprintFactory.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "GenericPlatform/GenericPlatformOutputDevices.h"
#include "HAL/FileManager.h"
#include "Interfaces/IPluginManager.h"
#include "HttpServerRequest.h"
#include "HAL/PlatformTime.h"
#include "Misc/FileHelper.h"
#include "Misc/OutputDeviceRedirector.h"
#include "Misc/Paths.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
	/** A "limit"-style argument: truncated to an integer and clamped; absent (or 0 when ZeroIsDefault) gives Default. */
	int32 ReadClampedCount(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field, int32 Default, int32 Min, int32 Max, bool bZeroIsDefault)
	{
		double Value = 0.0;
		if (!Body->TryGetNumberField(Field, Value)) { return Default; }
		// Bound before converting: a huge or non-finite number must not reach the integer cast.
		if (!(Value == Value)) { return Default; }
		const double Truncated = static_cast<double>(static_cast<int64>(FMath::Clamp(Value, -1e9, 1e9)));
		if (Truncated == 0.0 && bZeroIsDefault) { return Default; }
		return static_cast<int32>(FMath::Clamp(Truncated, static_cast<double>(Min), static_cast<double>(Max)));
	}

	FString ReadString(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field, const FString& Default = FString())
	{
		FString Value;
		return Body->TryGetStringField(Field, Value) ? Value : Default;
	}

	std::string ToUtf8(const FString& Text)
	{
		const FTCHARToUTF8 Converted(*Text);
		return std::string(Converted.Get(), Converted.Length());
	}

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

	/** The path with every link and "." or ".." resolved, or empty when it does not exist. */
	FString CanonicalPath(const FString& Path)
	{
		char Resolved[PATH_MAX];
		if (!::realpath(ToUtf8(Path).c_str(), Resolved)) { return FString(); }
		return FString(UTF8_TO_TCHAR(Resolved));
	}
}

// ---------------------------------------------------------------------------------------------------------------
// search_assets
// ---------------------------------------------------------------------------------------------------------------

namespace OrvaneAIAssetTools
{
	const TMap<FString, FTopLevelAssetPath>& GetAssetClassMap()
	{
		// Keys are lower-cased so lookups ignore case; function-local statics are built once even under races.
		static const TMap<FString, FTopLevelAssetPath> Map = []()
		{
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

	void QueryAssets(const FString& Query, const FString& ClassFilter, int32 Cap, TArray<FAssetData>& OutAssets)
	{
		OutAssets.Reset();
		IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
		FARFilter Filter;
		Filter.bRecursivePaths = true;
		Filter.bRecursiveClasses = true;
		Filter.bIncludeOnlyOnDiskAssets = false;
		if (!ClassFilter.IsEmpty())
		{
			const FTopLevelAssetPath* ClassPath = GetAssetClassMap().Find(ClassFilter.ToLower());
			if (!ClassPath) { return; }
			Filter.ClassPaths.Add(*ClassPath);
		}
		else { Filter.PackagePaths.Add(FName(TEXT("/Game"))); }
		if (Registry.IsLoadingAssets()) { Registry.WaitForCompletion(); }

		TArray<FAssetData> Found;
		Registry.GetAssets(Filter, Found);
		for (FAssetData& Asset : Found)
		{
			if (!Asset.PackageName.ToString().StartsWith(TEXT("/Game"), ESearchCase::IgnoreCase)) { continue; }
			if (!Query.IsEmpty() && !Asset.AssetName.ToString().Contains(Query, ESearchCase::IgnoreCase)) { continue; }
			OutAssets.Add(MoveTemp(Asset));
		}
		OutAssets.Sort([](const FAssetData& A, const FAssetData& B) { return A.AssetName.Compare(B.AssetName) < 0; });
		if (OutAssets.Num() > Cap) { OutAssets.SetNum(FMath::Max(Cap, 0)); }
	}
}

namespace SearchAssetsHelpers
{
	/** The parent class tag's short name ("Class'/Script/Engine.Actor'" gives "Actor"); empty without the tag. */
	bool GetParentShortName(const FAssetData& Asset, FString& OutName)
	{
		FString Tag;
		if (!Asset.GetTagValue(FName(TEXT("ParentClass")), Tag)) { return false; }
		int32 Dot = INDEX_NONE;
		OutName = Tag.FindLastChar(TEXT('.'), Dot) ? Tag.Mid(Dot + 1) : Tag;
		OutName.RemoveFromEnd(TEXT("'"));
		return true;
	}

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
	int32 Limit = ReadClampedCount(Body, TEXT("limit"), 50, -1, 200, true);
	if (Limit < 1) { Limit = 50; }

	if (!ClassFilter.IsEmpty() && !OrvaneAIAssetTools::GetAssetClassMap().Contains(ClassFilter.ToLower()))
	{
		SendError(OnComplete, TEXT("INVALID_CLASS_FILTER"), FString::Printf(TEXT("Unknown class_filter: '%s'"), *ClassFilter),
			{ TEXT("Use: Blueprint, WidgetBlueprint, AnimBlueprint, UserDefinedStruct, UserDefinedEnum, DataTable, Material, Texture2D, StaticMesh, SkeletalMesh, SoundWave, World, AnimSequence, AnimMontage, AnimComposite, BlendSpace, BlendSpace1D, AimOffsetBlendSpace, AimOffsetBlendSpace1D, Skeleton") });
		return true;
	}

	TArray<FAssetData> Assets;
	OrvaneAIAssetTools::QueryAssets(Query, ClassFilter, 10000, Assets);
	if (!PathPrefix.IsEmpty())
	{
		Assets.RemoveAll([&PathPrefix](const FAssetData& Asset) { return !Asset.PackagePath.ToString().StartsWith(PathPrefix, ESearchCase::IgnoreCase); });
	}
	if (!ParentFilter.IsEmpty())
	{
		Assets.RemoveAll([&ParentFilter](const FAssetData& Asset)
		{
			FString Parent;
			return !SearchAssetsHelpers::GetParentShortName(Asset, Parent) || Parent.IsEmpty() || !Parent.Contains(ParentFilter, ESearchCase::IgnoreCase);
		});
	}
	const int32 Total = Assets.Num();
	const bool bTruncated = Total > Limit;
	if (bTruncated) { Assets.SetNum(Limit); }

	TArray<TSharedPtr<FJsonValue>> Entries;
	for (const FAssetData& Asset : Assets) { Entries.Add(MakeShared<FJsonValueObject>(SearchAssetsHelpers::MakeEntry(Asset))); }
	TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetNumberField(TEXT("count"), Entries.Num());
	Data->SetNumberField(TEXT("total"), Total);
	Data->SetArrayField(TEXT("assets"), Entries);
	if (bTruncated) { Data->SetBoolField(TEXT("truncated"), true); }
	SendSuccess(OnComplete, Data);
	return true;
}

// ---------------------------------------------------------------------------------------------------------------
// References block of @-mentions
// ---------------------------------------------------------------------------------------------------------------

namespace OrvaneAIAssetTools
{
	namespace
	{
		bool IsBlueprintClassName(const FString& Class)
		{
			return Class.Equals(TEXT("Blueprint"), ESearchCase::IgnoreCase) || Class.Equals(TEXT("AnimBlueprint"), ESearchCase::IgnoreCase)
				|| Class.Equals(TEXT("WidgetBlueprint"), ESearchCase::IgnoreCase);
		}

		FString AfterLastDot(const FString& Text)
		{
			int32 Dot = INDEX_NONE;
			return Text.FindLastChar(TEXT('.'), Dot) ? Text.Mid(Dot + 1) : Text;
		}

		FString SummaryOf(const FAssetData& Asset, const FString& Class)
		{
			FString Tag;
			if (IsBlueprintClassName(Class))
			{
				if (!Asset.GetTagValue(FName(TEXT("ParentClass")), Tag)) { return FString(); }
				FString Parent = AfterLastDot(Tag);
				Parent.RemoveFromEnd(TEXT("'"));
				return Parent.IsEmpty() ? FString() : TEXT("parent: ") + Parent;
			}
			if (Class.Equals(TEXT("DataTable"), ESearchCase::IgnoreCase))
			{
				if (!Asset.GetTagValue(FName(TEXT("RowStructure")), Tag)) { return FString(); }
				const FString Row = AfterLastDot(Tag);
				return Row.IsEmpty() ? FString() : TEXT("row: ") + Row;
			}
			if (Class.Equals(TEXT("Texture2D"), ESearchCase::IgnoreCase) && Asset.GetTagValue(FName(TEXT("Dimensions")), Tag)) { return Tag; }
			return FString();
		}
	}

	void ResolveRefs(const FString& RefsJson, TArray<FAssetRef>& OutRefs)
	{
		OutRefs.Reset();
		if (RefsJson.IsEmpty()) { return; }
		TArray<TSharedPtr<FJsonValue>> Elements;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(RefsJson), Elements))
		{
			UE_LOG(LogOrvaneAI, Warning, TEXT("ResolveRefs: failed to parse RefsJson \u2014 treating as empty refs"));
			return;
		}
		const IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
		for (const TSharedPtr<FJsonValue>& Element : Elements)
		{
			const TSharedPtr<FJsonObject>* Object = nullptr;
			if (!Element.IsValid() || !Element->TryGetObject(Object)) { continue; }
			FAssetRef Ref;
			Ref.Path = ReadString(*Object, TEXT("path"));
			Ref.Name = ReadString(*Object, TEXT("name"));
			Ref.Class = ReadString(*Object, TEXT("class"));
			(*Object)->TryGetBoolField(TEXT("focused"), Ref.bFocused);
			if (Ref.Path.IsEmpty()) { continue; }
			// A path no asset can have is shown as missing without asking the registry for it.
			if (!OrvaneAINames::IsUsableAssetPath(Ref.Path))
			{
				Ref.bMissing = true;
				OutRefs.Add(MoveTemp(Ref));
				continue;
			}

			FAssetData Found = Registry.GetAssetByObjectPath(FSoftObjectPath(Ref.Path));
			if (!Found.IsValid())
			{
				int32 Dot = INDEX_NONE;
				TArray<FAssetData> OnDisk;
				Registry.GetAssetsByPackageName(FName(*(Ref.Path.FindChar(TEXT('.'), Dot) ? Ref.Path.Left(Dot) : Ref.Path)), OnDisk, true);
				if (OnDisk.Num() > 0) { Found = OnDisk[0]; }
			}
			Ref.bMissing = !Found.IsValid();
			if (!Ref.bMissing) { Ref.Summary = SummaryOf(Found, Ref.Class); }
			OutRefs.Add(MoveTemp(Ref));
		}
	}

	FString FormatReferencesBlock(const TArray<FAssetRef>& Refs)
	{
		if (Refs.Num() == 0) { return FString(); }
		TSet<FString> Seen;
		FString Lines;
		for (const FAssetRef& Ref : Refs)
		{
			const FString Key = Ref.Path.ToLower();
			if (Seen.Contains(Key)) { continue; }
			Seen.Add(Key);
			if (Ref.bMissing)
			{
				Lines += FString::Printf(TEXT("- (missing) %s\n"), *Ref.Path);
				continue;
			}
			Lines += FString::Printf(TEXT("- %s %s"), *Ref.Class.ToLower(), *Ref.Path);
			if (Ref.bFocused) { Lines += TEXT(" (focused)"); }
			if (!Ref.Summary.IsEmpty()) { Lines += FString::Printf(TEXT(" (%s)"), *Ref.Summary); }
			Lines += TEXT("\n");
		}
		return FString::Printf(TEXT("<references>\n%s</references>\n\n"), *Lines);
	}

	FString BuildReferencesBlock(const FString& RefsJson, TArray<FString>& OutBlueprintPaths)
	{
		OutBlueprintPaths.Reset();
		TArray<FAssetRef> Refs;
		ResolveRefs(RefsJson, Refs);
		for (const FAssetRef& Ref : Refs)
		{
			if (Ref.bMissing || !IsBlueprintClassName(Ref.Class)) { continue; }
			const bool bListed = OutBlueprintPaths.ContainsByPredicate([&Ref](const FString& Path) { return Path.Equals(Ref.Path, ESearchCase::IgnoreCase); });
			if (!bListed) { OutBlueprintPaths.Add(Ref.Path); }
		}
		return FormatReferencesBlock(Refs);
	}
}

// ---------------------------------------------------------------------------------------------------------------
// get_references
// ---------------------------------------------------------------------------------------------------------------

namespace GetReferencesHelpers
{
	constexpr int32 MaxLevels = 10;

	struct FWalkOptions
	{
		bool bDependencies = false;
		bool bRecursive = false;
		bool bFilterEngine = true;
		int32 Limit = 50;
	};

	bool IsListable(const FString& Name, bool bFilterEngine)
	{
		if (bFilterEngine && !Name.StartsWith(TEXT("/Game"), ESearchCase::IgnoreCase)) { return false; }
		return !Name.StartsWith(TEXT("/Script/"), ESearchCase::IgnoreCase) && !Name.StartsWith(TEXT("/Memory/"), ESearchCase::IgnoreCase);
	}

	/** Breadth-first over the package graph; a skipped package is never walked through. */
	TArray<TSharedPtr<FJsonValue>> Walk(const IAssetRegistry& Registry, FName Package, const FWalkOptions& Options)
	{
		TArray<FName> Level = { Package };
		TSet<FName> Seen = { Package };
		TArray<FName> Found;
		for (int32 Depth = 0; Level.Num() > 0 && Depth < MaxLevels; ++Depth)
		{
			TArray<FName> NextLevel;
			for (const FName Current : Level)
			{
				TArray<FName> Linked;
				if (Options.bDependencies) { Registry.GetDependencies(Current, Linked); }
				else { Registry.GetReferencers(Current, Linked); }
				for (const FName Name : Linked)
				{
					if (Seen.Contains(Name)) { continue; }
					Seen.Add(Name);
					if (!IsListable(Name.ToString(), Options.bFilterEngine)) { continue; }
					Found.Add(Name);
					if (Options.bRecursive) { NextLevel.Add(Name); }
				}
			}
			if (!Options.bRecursive) { break; }
			Level = MoveTemp(NextLevel);
		}

		TArray<TSharedPtr<FJsonValue>> Entries;
		for (int32 Index = 0; Index < FMath::Min(Found.Num(), Options.Limit); ++Index)
		{
			TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("path"), Found[Index].ToString());
			TArray<FAssetData> OnDisk;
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
	const FString PackageText = AssetPath.FindChar(TEXT('.'), Dot) ? AssetPath.Left(Dot) : AssetPath;
	const FName Package(*PackageText);
	const IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();

	bool bExists = !AssetPath.IsEmpty() && Registry.GetAssetByObjectPath(FSoftObjectPath(AssetPath)).IsValid();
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
		Data->SetNumberField(TEXT("dependencies_count"), Entries.Num());
	}
	if (bBoth || Direction.Equals(TEXT("referencers"), ESearchCase::IgnoreCase))
	{
		Options.bDependencies = false;
		const TArray<TSharedPtr<FJsonValue>> Entries = GetReferencesHelpers::Walk(Registry, Package, Options);
		Data->SetArrayField(TEXT("referencers"), Entries);
		Data->SetNumberField(TEXT("referencers_count"), Entries.Num());
	}
	if (Options.bRecursive) { Data->SetBoolField(TEXT("recursive"), true); }
	SendSuccess(OnComplete, Data);
	return true;
}

// ---------------------------------------------------------------------------------------------------------------
// create_asset
// ---------------------------------------------------------------------------------------------------------------

namespace CreateAssetHelpers
{
	const TCHAR* const CheckLogSuggestion = TEXT("Check the output log for details");

	struct FCreateRequest
	{
		TSharedPtr<FJsonObject> Body;
		FString Name;
		FString Folder;
		FString PackageName;
		FString ObjectPath() const { return PackageName + TEXT(".") + Name; }
	};

	FText TransactionText(const TCHAR* Text) { return FText::FromString(Text); }

	UObject* CreateWithFactory(const FCreateRequest& Request, UClass* AssetClass, UFactory* Factory)
	{
		return FAssetToolsModule::GetModule().Get().CreateAsset(Request.Name, Request.Folder, AssetClass, Factory);
	}

	void CreateBlueprint(const FCreateRequest& Request, const FHttpResultCallback& OnComplete)
	{
		const FString BlueprintType = ReadString(Request.Body, TEXT("blueprint_type"), TEXT("normal"));
		const FString ParentText = ReadString(Request.Body, TEXT("parent_class"), TEXT("Actor"));
		const bool bInterface = BlueprintType.Equals(TEXT("interface"), ESearchCase::IgnoreCase);
		UClass* Parent = nullptr;
		if (BlueprintType.Equals(TEXT("function_library"), ESearchCase::IgnoreCase))
		{
			Parent = FindObject<UClass>(nullptr, TEXT("/Script/Engine.BlueprintFunctionLibrary"));
		}
		else if (!bInterface)
		{
			Parent = InspectClassHelpers::ResolveClass(ParentText);
			if (!Parent)
			{
				FOrvaneAIModule::SendError(OnComplete, TEXT("PARENT_CLASS_NOT_FOUND"), FString::Printf(TEXT("Could not resolve parent class: '%s'"), *ParentText),
					{ TEXT("Use inspect_class to verify the class exists"), TEXT("Common classes: Actor, Character, Pawn, ActorComponent, PlayerController, GameModeBase") });
				return;
			}
		}

		const FScopedTransaction Transaction(TransactionText(TEXT("Orvane: Create Blueprint")));
		UBlueprintFactory* Factory = NewObject<UBlueprintFactory>(GetTransientPackage());
		Factory->ParentClass = Parent ? Parent : FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor"));
		if (bInterface)
		{
			Factory->BlueprintType = BPTYPE_Interface;
			Factory->ParentClass = UInterface::StaticClass();
		}
		else if (BlueprintType.Equals(TEXT("macro_library"), ESearchCase::IgnoreCase)) { Factory->BlueprintType = BPTYPE_MacroLibrary; }
		if (!CreateWithFactory(Request, UBlueprint::StaticClass(), Factory))
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create Blueprint asset"), { CheckLogSuggestion });
			return;
		}
		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("asset_path"), Request.ObjectPath());
		Data->SetStringField(TEXT("asset_type"), TEXT("Blueprint"));
		Data->SetStringField(TEXT("blueprint_type"), BlueprintType);
		if (!bInterface) { Data->SetStringField(TEXT("parent_class"), Factory->ParentClass->GetName()); }
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("Created Blueprint '%s'. Use read_blueprint to inspect it, then write_blueprint to add nodes."), *Request.Name));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	void AddRootWidget(UWidgetBlueprint* Blueprint, UClass* RootClass)
	{
		if (!RootClass || !Blueprint->WidgetTree || Blueprint->WidgetTree->RootWidget) { return; }
		Blueprint->WidgetTree->Modify();
		UWidget* Root = Blueprint->WidgetTree->ConstructWidgetOfClass(RootClass, NAME_None);
		Blueprint->WidgetTree->RootWidget = Root;
		Blueprint->OnVariableAdded(Root->GetFName());
		FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
		FKismetEditorUtilities::CompileBlueprint(Blueprint);
	}

	void CreateWidgetBlueprint(const FCreateRequest& Request, const FHttpResultCallback& OnComplete)
	{
		const FString ParentText = ReadString(Request.Body, TEXT("parent_class"), TEXT("UserWidget"));
		UClass* Parent = InspectClassHelpers::ResolveClass(ParentText);
		if (!Parent || !Parent->IsChildOf(UUserWidget::StaticClass()))
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("PARENT_CLASS_NOT_FOUND"), FString::Printf(TEXT("Could not resolve '%s' as a UserWidget subclass"), *ParentText),
				{ TEXT("Widget Blueprint parents must derive from UserWidget"), TEXT("Omit parent_class to use UserWidget") });
			return;
		}
		const FString RootText = ReadString(Request.Body, TEXT("root_widget"), TEXT("CanvasPanel"));
		UClass* RootClass = nullptr;
		if (!RootText.Equals(TEXT("none"), ESearchCase::IgnoreCase))
		{
			TArray<FString> Candidates;
			RootClass = OrvaneAIUtils::ResolveWidgetClass(RootText, &Candidates);
			if (!RootClass || !RootClass->IsChildOf(UPanelWidget::StaticClass()))
			{
				TArray<FString> Suggestions = { TEXT("root_widget must be a panel widget class (CanvasPanel, VerticalBox, HorizontalBox, Overlay, GridPanel...) or \"none\"") };
				for (const FString& Candidate : Candidates) { Suggestions.Add(FString::Printf(TEXT("Did you mean '%s'?"), *Candidate)); }
				FOrvaneAIModule::SendError(OnComplete, TEXT("INVALID_ROOT_WIDGET"), FString::Printf(TEXT("Could not resolve '%s' as a panel widget class"), *RootText), Suggestions);
				return;
			}
		}

		const FScopedTransaction Transaction(TransactionText(TEXT("Orvane: Create Widget Blueprint")));
		UWidgetBlueprintFactory* Factory = NewObject<UWidgetBlueprintFactory>(GetTransientPackage());
		Factory->ParentClass = Parent;
		UWidgetBlueprint* Blueprint = Cast<UWidgetBlueprint>(CreateWithFactory(Request, UWidgetBlueprint::StaticClass(), Factory));
		if (!Blueprint)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create Widget Blueprint asset"), { CheckLogSuggestion });
			return;
		}
		AddRootWidget(Blueprint, RootClass);
		const UWidget* Root = Blueprint->WidgetTree ? Blueprint->WidgetTree->RootWidget : nullptr;

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("asset_path"), Request.ObjectPath());
		Data->SetStringField(TEXT("asset_type"), TEXT("WidgetBlueprint"));
		Data->SetStringField(TEXT("parent_class"), Parent->GetName());
		Data->SetStringField(TEXT("root_widget"), Root ? Root->GetClass()->GetName() : FString(TEXT("none")));
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("Created Widget Blueprint '%s'. Use read_widget to inspect the tree, edit_widget to add widgets, and the standard graph tools for its event graph."), *Request.Name));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	TSharedPtr<FJsonObject> AddStructField(UUserDefinedStruct* Struct, const TSharedPtr<FJsonObject>& Field)
	{
		const FString Name = ReadString(Field, TEXT("name"));
		const FString Type = ReadString(Field, TEXT("type"));
		TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("name"), Name);
		FString Error;
		const FEdGraphPinType PinType = OrvaneAIUtils::ParsePinTypeString(Type, &Error);
		if (!Error.IsEmpty())
		{
			Entry->SetStringField(TEXT("error"), FString::Printf(TEXT("Invalid type '%s': %s"), *Type, *Error));
			return Entry;
		}
		if (!FStructureEditorUtils::AddVariable(Struct, PinType)) { return nullptr; }
		const FGuid Added = FStructureEditorUtils::GetVarDesc(Struct).Last().VarGuid;
		FStructureEditorUtils::RenameVariable(Struct, Added, Name);
		FString DefaultValue;
		if (Field->TryGetStringField(TEXT("default_value"), DefaultValue)) { FStructureEditorUtils::ChangeVariableDefaultValue(Struct, Added, DefaultValue); }
		Entry->SetStringField(TEXT("type"), Type);
		return Entry;
	}

	/** Every field's name passes the name rule; otherwise the refusal of the first that does not. */
	OrvaneAINames::FCheck CheckStructFieldNames(const TArray<TSharedPtr<FJsonValue>>& FieldValues)
	{
		for (int32 Index = 0; Index < FieldValues.Num(); ++Index)
		{
			const TSharedPtr<FJsonObject>* Field = nullptr;
			if (!FieldValues[Index].IsValid() || !FieldValues[Index]->TryGetObject(Field)) { continue; }
			const OrvaneAINames::FCheck Check = OrvaneAINames::CheckName(ReadString(*Field, TEXT("name")), *FString::Printf(TEXT("fields[%d].name"), Index), OrvaneAINames::ENameKind::StructField);
			if (!Check.IsAccepted()) { return Check; }
		}
		return {};
	}

	void CreateStruct(const FCreateRequest& Request, const FHttpResultCallback& OnComplete)
	{
		const TArray<TSharedPtr<FJsonValue>>* FieldValues = nullptr;
		const bool bHasFields = Request.Body->TryGetArrayField(TEXT("fields"), FieldValues);
		if (const OrvaneAINames::FCheck Names = bHasFields ? CheckStructFieldNames(*FieldValues) : OrvaneAINames::FCheck(); !Names.IsAccepted())
		{
			FOrvaneAIModule::SendError(OnComplete, Names.ErrorCode, Names.Message, { Names.Suggestion });
			return;
		}
		const FScopedTransaction Transaction(TransactionText(TEXT("Orvane: Create Struct")));
		UPackage* Package = CreatePackage(*Request.PackageName);
		if (!Package)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create package for struct"));
			return;
		}
		UUserDefinedStruct* Struct = FStructureEditorUtils::CreateUserDefinedStruct(Package, FName(*Request.Name), RF_Public | RF_Standalone);
		if (!Struct)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create User Defined Struct"));
			return;
		}
		TArray<TSharedPtr<FJsonValue>> Fields;
		if (bHasFields)
		{
			for (const TSharedPtr<FJsonValue>& Value : *FieldValues)
			{
				const TSharedPtr<FJsonObject>* Field = nullptr;
				if (!Value.IsValid() || !Value->TryGetObject(Field)) { continue; }
				if (TSharedPtr<FJsonObject> Entry = AddStructField(Struct, *Field)) { Fields.Add(MakeShared<FJsonValueObject>(Entry)); }
			}
			FStructureEditorUtils::CompileStructure(Struct);
		}
		FAssetRegistryModule::GetRegistry().AssetCreated(Struct);
		Package->MarkPackageDirty();

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("asset_path"), Request.ObjectPath());
		Data->SetStringField(TEXT("asset_type"), TEXT("UserDefinedStruct"));
		Data->SetArrayField(TEXT("fields"), Fields);
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("Created struct '%s' with %d fields. Compiled successfully."), *Request.Name, Fields.Num()));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	/** An entry the enum could not show as given: a repeat of an earlier one (display names ignore case and blanks at the ends) or None. */
	FString FindEnumEntriesProblem(const TArray<TSharedPtr<FJsonValue>>& EntryValues)
	{
		TMap<FString, int32> Seen;
		for (int32 Index = 0; Index < EntryValues.Num(); ++Index)
		{
			const FString Text = EntryValues[Index].IsValid() ? EntryValues[Index]->AsString().TrimStartAndEnd() : FString();
			if (Text.IsEmpty()) { continue; }
			if (Text.Equals(TEXT("None"), ESearchCase::IgnoreCase)) { return FString::Printf(TEXT("'entries[%d]' may not be None, the engine's empty name"), Index); }
			if (const int32* Earlier = Seen.Find(Text.ToLower())) { return FString::Printf(TEXT("'entries[%d]' '%s' repeats 'entries[%d]'"), Index, *Text, *Earlier); }
			Seen.Add(Text.ToLower(), Index);
		}
		return FString();
	}

	void CreateEnum(const FCreateRequest& Request, const FHttpResultCallback& OnComplete)
	{
		const TArray<TSharedPtr<FJsonValue>>* EntryValues = nullptr;
		const bool bHasEntries = Request.Body->TryGetArrayField(TEXT("entries"), EntryValues);
		if (const FString Problem = bHasEntries ? FindEnumEntriesProblem(*EntryValues) : FString(); !Problem.IsEmpty())
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("INVALID_VALUE"), Problem, { TEXT("Give each entry its own name") });
			return;
		}
		const FScopedTransaction Transaction(TransactionText(TEXT("Orvane: Create Enum")));
		UPackage* Package = CreatePackage(*Request.PackageName);
		if (!Package)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create package for enum"));
			return;
		}
		UUserDefinedEnum* Enum = Cast<UUserDefinedEnum>(FEnumEditorUtils::CreateUserDefinedEnum(Package, FName(*Request.Name), RF_Public | RF_Standalone));
		if (!Enum)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create User Defined Enum"));
			return;
		}
		TArray<TSharedPtr<FJsonValue>> Entries;
		if (bHasEntries)
		{
			for (const TSharedPtr<FJsonValue>& Value : *EntryValues)
			{
				const FString Text = Value.IsValid() ? Value->AsString().TrimStartAndEnd() : FString();
				if (Text.IsEmpty()) { continue; }
				const int32 Index = Entries.Num();
				// A new enum already holds one enumerator: the first name goes to it.
				if (Index > 0) { FEnumEditorUtils::AddNewEnumeratorForUserDefinedEnum(Enum); }
				FEnumEditorUtils::SetEnumeratorDisplayName(Enum, Index, FText::FromString(Text));
				TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
				Entry->SetStringField(TEXT("name"), Text);
				Entry->SetNumberField(TEXT("index"), Index);
				Entries.Add(MakeShared<FJsonValueObject>(Entry));
			}
		}
		bool bBitflags = false;
		Request.Body->TryGetBoolField(TEXT("is_bitflags"), bBitflags);
		if (bBitflags) { FEnumEditorUtils::SetEnumeratorBitflagsTypeState(Enum, true); }
		FAssetRegistryModule::GetRegistry().AssetCreated(Enum);
		Package->MarkPackageDirty();

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("asset_path"), Request.ObjectPath());
		Data->SetStringField(TEXT("asset_type"), TEXT("UserDefinedEnum"));
		Data->SetArrayField(TEXT("entries"), Entries);
		if (bBitflags) { Data->SetBoolField(TEXT("is_bitflags"), true); }
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("Created enum '%s' with %d entries."), *Request.Name, Entries.Num()));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	void CreateMaterialAsset(const FCreateRequest& Request, const FHttpResultCallback& OnComplete, bool bFunction)
	{
		const FScopedTransaction Transaction(TransactionText(bFunction ? TEXT("Orvane: Create Material Function") : TEXT("Orvane: Create Material")));
		UObject* Asset = bFunction
			? CreateWithFactory(Request, UMaterialFunction::StaticClass(), NewObject<UMaterialFunctionFactoryNew>(GetTransientPackage()))
			: CreateWithFactory(Request, UMaterial::StaticClass(), NewObject<UMaterialFactoryNew>(GetTransientPackage()));
		if (!Asset)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), bFunction ? TEXT("Failed to create Material Function asset") : TEXT("Failed to create Material asset"),
				{ CheckLogSuggestion });
			return;
		}
		Asset->MarkPackageDirty();
		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("asset_path"), Request.ObjectPath());
		Data->SetStringField(TEXT("asset_type"), bFunction ? TEXT("MaterialFunction") : TEXT("Material"));
		Data->SetStringField(TEXT("message"), bFunction
			? TEXT("Created Material Function. Add FunctionInput/FunctionOutput + logic via create_material_expression (in-material-function authoring), then call it from a material.")
			: TEXT("Created Material. Build the graph with create_material_expression + edit_material (connect to BaseColor/Roughness/Normal/\u2026), then compile_material. Use manage_material to set shading model (e.g. Unlit) or blend mode."));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	bool Is(const FString& Type, const TCHAR* Kind) { return Type.Equals(Kind, ESearchCase::IgnoreCase); }

	const TArray<FString> AssetKinds = { TEXT("Blueprint"), TEXT("WidgetBlueprint"), TEXT("UserDefinedStruct"), TEXT("UserDefinedEnum"), TEXT("Material"),
		TEXT("MaterialFunction"), TEXT("AnimBlueprint"), TEXT("AnimMontage"), TEXT("AnimComposite"), TEXT("BlendSpace"), TEXT("BlendSpace1D"),
		TEXT("AimOffsetBlendSpace"), TEXT("AimOffsetBlendSpace1D"), TEXT("AnimSequence") };

	bool IsKnownKind(const FString& Type)
	{
		return AssetKinds.ContainsByPredicate([&Type](const FString& Kind) { return Is(Type, *Kind); });
	}

	/** Montage and composite sources: false when an error was answered. */
	bool LoadSourceAnimation(const FCreateRequest& Request, USkeleton* Skeleton, const FHttpResultCallback& OnComplete, UAnimSequence*& OutSource)
	{
		const FString SourceText = ReadString(Request.Body, TEXT("source_animation"));
		if (SourceText.IsEmpty()) { return true; }
		OutSource = LoadObject<UAnimSequence>(nullptr, *SourceText);
		if (!OutSource)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("SOURCE_ANIM_NOT_FOUND"), FString::Printf(TEXT("Could not load source_animation: '%s'"), *SourceText));
			return false;
		}
		if (OutSource->GetSkeleton() && !Skeleton->IsCompatibleForEditor(OutSource->GetSkeleton()))
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("SKELETON_MISMATCH"), FString::Printf(TEXT("source_animation '%s' uses an incompatible skeleton"), *SourceText));
			return false;
		}
		return true;
	}

	/** The kind's factory and asset class, with its settings; null after an answered error. */
	UFactory* MakeAnimationFactory(const FCreateRequest& Request, const FString& Type, USkeleton* Skeleton, bool bTemplate, const FHttpResultCallback& OnComplete,
		UClass*& OutClass, const TCHAR*& OutNextStep)
	{
		static const TCHAR* const BlendSpaceStep = TEXT("Configure axes (set_axis) then place samples (add_sample) with manage_animation.");
		UObject* const Transient = GetTransientPackage();
		if (Is(Type, TEXT("AnimBlueprint")))
		{
			const FString ParentText = ReadString(Request.Body, TEXT("parent_class"), TEXT("AnimInstance"));
			UClass* Parent = InspectClassHelpers::ResolveClass(ParentText);
			if (!Parent) { Parent = UAnimInstance::StaticClass(); }
			if (!Parent->IsChildOf(UAnimInstance::StaticClass()))
			{
				FOrvaneAIModule::SendError(OnComplete, TEXT("PARENT_CLASS_INVALID"), FString::Printf(TEXT("Anim Blueprint parent '%s' must derive from AnimInstance"), *ParentText),
					{ TEXT("Omit parent_class to use AnimInstance") });
				return nullptr;
			}
			UAnimBlueprintFactory* Factory = NewObject<UAnimBlueprintFactory>(Transient);
			Factory->BlueprintType = BPTYPE_Normal;
			Factory->ParentClass = Parent;
			Factory->TargetSkeleton = Skeleton;
			Factory->bTemplate = bTemplate;
			OutClass = UAnimBlueprint::StaticClass();
			OutNextStep = TEXT("Author its AnimGraph with read_blueprint/write_blueprint/insert_node and manage_state_machine (discover_tools \"blueprint_tools\").");
			return Factory;
		}
		if (Is(Type, TEXT("AnimMontage")) || Is(Type, TEXT("AnimComposite")))
		{
			UAnimSequence* Source = nullptr;
			if (!LoadSourceAnimation(Request, Skeleton, OnComplete, Source)) { return nullptr; }
			if (Is(Type, TEXT("AnimMontage")))
			{
				UAnimMontageFactory* Factory = NewObject<UAnimMontageFactory>(Transient);
				Factory->TargetSkeleton = Skeleton;
				Factory->SourceAnimation = Source;
				OutClass = UAnimMontage::StaticClass();
				OutNextStep = TEXT("Edit with manage_animation: add_slot_track, add_segment, add_section, set_sync_group, add_notify.");
				return Factory;
			}
			UAnimCompositeFactory* Factory = NewObject<UAnimCompositeFactory>(Transient);
			Factory->TargetSkeleton = Skeleton;
			Factory->SourceAnimation = Source;
			OutClass = UAnimComposite::StaticClass();
			OutNextStep = TEXT("Edit with manage_animation: add_segment, add_notify.");
			return Factory;
		}
		if (Is(Type, TEXT("AnimSequence")))
		{
			UAnimSequenceFactory* Factory = NewObject<UAnimSequenceFactory>(Transient);
			Factory->TargetSkeleton = Skeleton;
			OutClass = UAnimSequence::StaticClass();
			OutNextStep = TEXT("Empty 1-frame sequence. Add notifies with manage_animation (add_notify).");
			return Factory;
		}
		UBlendSpaceFactoryNew* Factory = nullptr;
		if (Is(Type, TEXT("BlendSpace"))) { Factory = NewObject<UBlendSpaceFactoryNew>(Transient); OutClass = UBlendSpace::StaticClass(); }
		else if (Is(Type, TEXT("BlendSpace1D"))) { Factory = NewObject<UBlendSpaceFactory1D>(Transient); OutClass = UBlendSpace1D::StaticClass(); }
		else if (Is(Type, TEXT("AimOffsetBlendSpace"))) { Factory = NewObject<UAimOffsetBlendSpaceFactoryNew>(Transient); OutClass = UAimOffsetBlendSpace::StaticClass(); }
		else { Factory = NewObject<UAimOffsetBlendSpaceFactory1D>(Transient); OutClass = UAimOffsetBlendSpace1D::StaticClass(); }
		Factory->TargetSkeleton = Skeleton;
		OutNextStep = BlendSpaceStep;
		return Factory;
	}

	void CreateAnimationAsset(const FCreateRequest& Request, const FString& Type, const FHttpResultCallback& OnComplete)
	{
		bool bTemplateRequested = false;
		Request.Body->TryGetBoolField(TEXT("template"), bTemplateRequested);
		const bool bTemplate = Is(Type, TEXT("AnimBlueprint")) && bTemplateRequested;
		const FString SkeletonText = ReadString(Request.Body, TEXT("skeleton"));
		USkeleton* Skeleton = nullptr;
		if (!SkeletonText.IsEmpty())
		{
			Skeleton = LoadObject<USkeleton>(nullptr, *SkeletonText);
			if (!Skeleton)
			{
				FOrvaneAIModule::SendError(OnComplete, TEXT("SKELETON_NOT_FOUND"), FString::Printf(TEXT("Could not load skeleton: '%s'"), *SkeletonText),
					{ TEXT("Pass 'skeleton' as the full path to a USkeleton asset, e.g. /Game/Anim/SK_Hero_Skeleton"), TEXT("Use search_assets with class_filter=\"Skeleton\" to find one") });
				return;
			}
		}
		else if (!bTemplate)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("SKELETON_REQUIRED"), FString::Printf(TEXT("'skeleton' is required for %s"), *Type),
				{ TEXT("Pass 'skeleton' as the path to a USkeleton asset"),
					Is(Type, TEXT("AnimBlueprint")) ? TEXT("Or set template:true for a skeleton-agnostic Anim Blueprint") : TEXT("All animation assets bind to a skeleton") });
			return;
		}

		const FScopedTransaction Transaction(FText::FromString(TEXT("Orvane: Create Animation Asset")));
		UClass* AssetClass = nullptr;
		const TCHAR* NextStep = TEXT("");
		UFactory* Factory = MakeAnimationFactory(Request, Type, Skeleton, bTemplate, OnComplete, AssetClass, NextStep);
		if (!Factory) { return; }
		UObject* Asset = CreateWithFactory(Request, AssetClass, Factory);
		if (!Asset)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("CREATE_FAILED"), FString::Printf(TEXT("Failed to create %s asset"), *Type), { CheckLogSuggestion });
			return;
		}
		Asset->MarkPackageDirty();
		AutoSaveAsset(Asset);

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("asset_path"), Request.ObjectPath());
		Data->SetStringField(TEXT("asset_type"), Type);
		if (Skeleton) { Data->SetStringField(TEXT("skeleton"), Skeleton->GetPathName()); }
		if (bTemplate) { Data->SetBoolField(TEXT("template"), true); }
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("Created %s '%s'. %s"), *Type, *Request.Name, NextStep));
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}
}

bool FOrvaneAIModule::HandleCreateAsset(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	using namespace CreateAssetHelpers;
	FCreateRequest Create;
	Create.Body = ParseRequestBody(Request);
	if (!Create.Body.IsValid())
	{
		SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Could not parse request body"));
		return true;
	}
	const FString AssetType = ReadString(Create.Body, TEXT("asset_type"));
	if (!IsKnownKind(AssetType))
	{
		SendError(OnComplete, TEXT("INVALID_ASSET_TYPE"), FString::Printf(TEXT("Unknown asset_type '%s'. asset_type must be one of: %s"), *AssetType, *FString::Join(AssetKinds, TEXT(", "))));
		return true;
	}
	Create.Name = ReadString(Create.Body, TEXT("name"));
	const OrvaneAINames::FCheck Location = OrvaneAINames::CheckNewAssetLocation(Create.Name, TEXT("name"), ReadString(Create.Body, TEXT("path")), TEXT("path"), Create.Folder);
	if (!Location.IsAccepted())
	{
		SendError(OnComplete, Location.ErrorCode, Location.Message, { Location.Suggestion });
		return true;
	}
	Create.PackageName = Create.Folder + TEXT("/") + Create.Name;

	// Also an asset made earlier in this session and never saved: a second one of the same name cannot be made.
	if (OrvaneAINames::AssetExists(Create.PackageName, Create.Name))
	{
		SendError(OnComplete, TEXT("ASSET_ALREADY_EXISTS"), FString::Printf(TEXT("Asset already exists at '%s'"), *Create.PackageName),
			{ TEXT("Use a different name or path"), TEXT("Use search_assets to check what exists at this location") });
		return true;
	}

	if (AssetType.Equals(TEXT("Blueprint"), ESearchCase::IgnoreCase)) { CreateBlueprint(Create, OnComplete); }
	else if (AssetType.Equals(TEXT("WidgetBlueprint"), ESearchCase::IgnoreCase)) { CreateWidgetBlueprint(Create, OnComplete); }
	else if (AssetType.Equals(TEXT("UserDefinedStruct"), ESearchCase::IgnoreCase)) { CreateStruct(Create, OnComplete); }
	else if (AssetType.Equals(TEXT("UserDefinedEnum"), ESearchCase::IgnoreCase)) { CreateEnum(Create, OnComplete); }
	else if (AssetType.Equals(TEXT("Material"), ESearchCase::IgnoreCase)) { CreateMaterialAsset(Create, OnComplete, false); }
	else if (AssetType.Equals(TEXT("MaterialFunction"), ESearchCase::IgnoreCase)) { CreateMaterialAsset(Create, OnComplete, true); }
	else { CreateAnimationAsset(Create, AssetType, OnComplete); }
	return true;
}

// ---------------------------------------------------------------------------------------------------------------
// manage_asset
// ---------------------------------------------------------------------------------------------------------------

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

	UObject* FindAsset(const FManageRequest& Request)
	{
		if (UObject* Loaded = LoadObject<UObject>(nullptr, *Request.AssetPath)) { return Loaded; }
		TArray<FAssetData> OnDisk;
		FAssetRegistryModule::GetRegistry().GetAssetsByPackageName(FName(*Request.PackageName), OnDisk, true);
		return OnDisk.Num() > 0 ? OnDisk[0].GetAsset() : nullptr;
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

	void RenameOrMove(const FManageRequest& Request, const FHttpResultCallback& OnComplete, bool bRename)
	{
		const FString NewName = Request.NewName.IsEmpty() ? Request.Asset->GetName() : Request.NewName;
		const FString Folder = Request.DestinationFolder();
		const FScopedTransaction Transaction(FText::FromString(bRename ? TEXT("Orvane: Rename Asset") : TEXT("Orvane: Move Asset")));
		const FString ResultPath = Folder + TEXT("/") + NewName;
		const bool bTargetWasFree = !FPackageName::DoesPackageExist(ResultPath) && !FindPackage(nullptr, *ResultPath);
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
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	void Delete(const FManageRequest& Request, const FHttpResultCallback& OnComplete)
	{
		IAssetRegistry& Registry = FAssetRegistryModule::GetRegistry();
		TArray<FName> Referencers;
		Registry.GetReferencers(FName(*Request.PackageName), Referencers);
		TArray<FString> Blocking;
		for (const FName Referencer : Referencers)
		{
			const FString Name = Referencer.ToString();
			if (Name.StartsWith(TEXT("/Game"), ESearchCase::IgnoreCase) && !Name.Equals(Request.PackageName, ESearchCase::IgnoreCase)) { Blocking.Add(Name); }
		}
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

// ---------------------------------------------------------------------------------------------------------------
// read_logs
// ---------------------------------------------------------------------------------------------------------------

namespace ReadLogsHelpers
{
	constexpr int64 ScanWindowBytes = 4 * 1024 * 1024;

	/** The window's lines (empty lines kept); bCutAtStart when the window does not reach the file's start. */
	bool ReadLogWindow(const FString& LogPath, TArray<FString>& OutLines, bool& bCutAtStart)
	{
		// The log lies in Saved/, which a cloned project may ship with a link in place of the file.
		if (!OrvaneAIPrivateFiles::IsRegularFileNoFollow(LogPath)) { return false; }
		std::unique_ptr<FArchive> Reader(IFileManager::Get().CreateFileReader(*LogPath, FILEREAD_Silent | FILEREAD_AllowWrite));
		if (!Reader) { return false; }
		const int64 Size = FMath::Max<int64>(Reader->TotalSize(), 0);
		const int64 Start = Size > ScanWindowBytes ? Size - ScanWindowBytes : 0;
		bCutAtStart = Start > 0;
		TArray<uint8> Bytes;
		Bytes.SetNumUninitialized(static_cast<int32>(Size - Start));
		if (Bytes.Num() > 0)
		{
			Reader->Seek(Start);
			Reader->Serialize(Bytes.GetData(), Bytes.Num());
		}
		Reader->Close();

		const FUTF8ToTCHAR Decoded(reinterpret_cast<const ANSICHAR*>(Bytes.GetData()), Bytes.Num());
		const FString Text(Decoded.Length(), Decoded.Get());
		Text.ParseIntoArray(OutLines, TEXT("\n"), false);
		for (FString& Line : OutLines) { Line.RemoveFromEnd(TEXT("\r")); }
		// The window may begin in the middle of a line.
		if (bCutAtStart && OutLines.Num() > 0) { OutLines.RemoveAt(0); }
		return true;
	}

	// Each match is bounded by the matcher itself; this bounds many moderately slow matches over a long log.
	constexpr double PatternSearchSeconds = 2.0;

	void AnswerPatternTooComplex(const FHttpResultCallback& OnComplete, const FString& Pattern)
	{
		FOrvaneAIModule::SendError(OnComplete, TEXT("PATTERN_TOO_COMPLEX"),
			FString::Printf(TEXT("The pattern '%s' needed too much matching work on the log and was stopped"), *Pattern),
			{ TEXT("Simplify the pattern: nested repetition such as (a+)+ grows exponentially with the line length"), TEXT("Narrow the search with 'level' or 'category' first") });
	}

	bool PassesLevel(const FString& Line, const FString& Level)
	{
		if (Level == TEXT("error")) { return Line.Contains(TEXT("Error:"), ESearchCase::IgnoreCase); }
		if (Level == TEXT("warning"))
		{
			return Line.Contains(TEXT("Warning:"), ESearchCase::IgnoreCase) || Line.Contains(TEXT("Error:"), ESearchCase::IgnoreCase);
		}
		return true;
	}
}

bool FOrvaneAIModule::HandleReadLogs(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid()) { Body = MakeShared<FJsonObject>(); }

	const FString Pattern = ReadString(Body, TEXT("pattern"));
	const FString Level = ReadString(Body, TEXT("level"), TEXT("warning")).ToLower();
	const FString Category = ReadString(Body, TEXT("category"));
	const int32 Limit = ReadClampedCount(Body, TEXT("lines"), 100, 1, 500, false);
	bool bTail = true;
	Body->TryGetBoolField(TEXT("tail"), bTail);

	if (GLog) { GLog->Flush(); }
	const FString LogPath = FPaths::ConvertRelativePathToFull(FGenericPlatformOutputDevices::GetAbsoluteLogFilename());
	TArray<FString> Lines;
	bool bCutAtStart = false;
	if (!ReadLogsHelpers::ReadLogWindow(LogPath, Lines, bCutAtStart))
	{
		SendError(OnComplete, TEXT("LOG_NOT_FOUND"), FString::Printf(TEXT("Could not open the session log: %s"), *LogPath));
		return true;
	}

	FOrvaneAIBoundedRegex Expression(Pattern);
	const double Deadline = FPlatformTime::Seconds() + ReadLogsHelpers::PatternSearchSeconds;
	TArray<const FString*> Matches;
	for (const FString& Line : Lines)
	{
		if (Line.IsEmpty() || !ReadLogsHelpers::PassesLevel(Line, Level)) { continue; }
		if (!Category.IsEmpty() && !Line.Contains(Category, ESearchCase::IgnoreCase)) { continue; }
		if (!Pattern.IsEmpty())
		{
			const FOrvaneAIBoundedRegex::EMatch Match = Expression.FindIn(Line);
			if (Match == FOrvaneAIBoundedRegex::EMatch::LimitReached || FPlatformTime::Seconds() > Deadline)
			{
				ReadLogsHelpers::AnswerPatternTooComplex(OnComplete, Pattern);
				return true;
			}
			if (Match == FOrvaneAIBoundedRegex::EMatch::NotFound) { continue; }
		}
		Matches.Add(&Line);
	}

	const int32 Returned = FMath::Min(Limit, Matches.Num());
	const int32 First = bTail ? Matches.Num() - Returned : 0;
	TArray<TSharedPtr<FJsonValue>> Picked;
	for (int32 Index = First; Index < First + Returned; ++Index) { Picked.Add(MakeShared<FJsonValueString>(*Matches[Index])); }

	TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetArrayField(TEXT("lines"), Picked);
	Data->SetNumberField(TEXT("matched"), Matches.Num());
	Data->SetNumberField(TEXT("returned"), Returned);
	Data->SetBoolField(TEXT("truncated"), bCutAtStart || Returned < Matches.Num());
	Data->SetStringField(TEXT("log_path"), LogPath);
	Data->SetStringField(TEXT("level"), Level);
	if (bCutAtStart)
	{
		Data->SetStringField(TEXT("note"), FString::Printf(TEXT("Scanned the last %lldMB of the log (it is larger); pre-that history not included."),
			static_cast<long long>(ReadLogsHelpers::ScanWindowBytes / (1024 * 1024))));
	}
	SendSuccess(OnComplete, Data);
	return true;
}

// ---------------------------------------------------------------------------------------------------------------
// read_source
// ---------------------------------------------------------------------------------------------------------------

namespace ReadSourceHelpers
{
	struct FOutlineEntry
	{
		int32 Line = 0;
		FString DocComment;
		FString Macro;
		FString Declaration;
		FString Kind;
	};

	FString GetProjectSourceDir() { return FPaths::Combine(FPaths::ProjectDir(), TEXT("Source")); }
	FString GetEngineSourceDir() { return FPaths::Combine(FPaths::EngineDir(), TEXT("Source")); }
	FString GetEnginePluginsDir() { return FPaths::Combine(FPaths::EngineDir(), TEXT("Plugins")); }
	FString GetProjectPluginsDir() { return FPaths::Combine(FPaths::ProjectDir(), TEXT("Plugins")); }

	bool HasAllowedExtension(const FString& Path)
	{
		static const TArray<FString> Extensions = { TEXT(".h"), TEXT(".cpp"), TEXT(".inl"), TEXT(".cs") };
		for (const FString& Extension : Extensions)
		{
			if (Path.EndsWith(Extension, ESearchCase::IgnoreCase)) { return true; }
		}
		return false;
	}

	/**
	 * The path with "." and ".." collapsed, then every link resolved as far as the path exists, the rest appended
	 * as written: the same whether the file exists or not, so scope is judged before existence is looked at.
	 */
	FString RealPathOf(const FString& Path)
	{
		FString Existing = FPaths::ConvertRelativePathToFull(Path);
		if (!FPaths::CollapseRelativeDirectories(Existing)) { return FString(); }
		FString Rest;
		while (!Existing.IsEmpty())
		{
			const FString Real = CanonicalPath(Existing);
			if (!Real.IsEmpty()) { return Rest.IsEmpty() ? Real : FPaths::Combine(Real, Rest); }
			const FString Leaf = FPaths::GetCleanFilename(Existing);
			Rest = Rest.IsEmpty() ? Leaf : FPaths::Combine(Leaf, Rest);
			const FString Parent = FPaths::GetPath(Existing);
			if (Parent == Existing) { break; }
			Existing = Parent;
		}
		return FString();
	}

	/**
	 * The source roots with their links resolved. This plugin's own sources are a root of their own: where the
	 * project's plugin folder is a link (the plugin served from its build), they lie outside the project's Plugins.
	 */
	TArray<FString> RealRoots()
	{
		TArray<FString> Roots = { GetProjectSourceDir(), GetEngineSourceDir(), GetEnginePluginsDir(), GetProjectPluginsDir() };
		if (const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("OrvaneAI"))) { Roots.Add(FPaths::Combine(Plugin->GetBaseDir(), TEXT("Source"))); }
		TArray<FString> Real;
		for (const FString& Root : Roots)
		{
			const FString RealRoot = CanonicalPath(FPaths::ConvertRelativePathToFull(Root));
			if (!RealRoot.IsEmpty()) { Real.Add(RealRoot.EndsWith(TEXT("/")) ? RealRoot : RealRoot + TEXT("/")); }
		}
		return Real;
	}

	/**
	 * Both the path and the roots are compared with their links resolved, so a link inside a root that points
	 * elsewhere (or a root reached through a link) cannot widen what is readable. The comparison keeps case:
	 * on a case-sensitive file system "source/" next to "Source/" is a different folder.
	 */
	bool IsRealPathInScope(const FString& RealPath, const TArray<FString>& Roots)
	{
		return !RealPath.IsEmpty() && Roots.ContainsByPredicate([&RealPath](const FString& Root) { return RealPath.StartsWith(Root, ESearchCase::CaseSensitive); });
	}

	bool IsReadableSource(const FString& RealPath) { return HasAllowedExtension(RealPath) && FPaths::FileExists(RealPath); }

	enum class EResolve { Found, OutOfScope, NotFound };

	/** A path is judged by scope first: whether a file exists is looked at only inside the source roots. */
	struct FResolvedSource
	{
		EResolve Outcome = EResolve::NotFound;
		FString FullPath; // as asked, for the answer
		FString RealPath; // what was checked, and what is read
	};

	FResolvedSource ResolvePath(const FString& File, const FString& Scope)
	{
		FResolvedSource Resolved;
		if (File.IsEmpty()) { return Resolved; }
		TArray<FString> Candidates;
		if (!FPaths::IsRelative(File)) { Candidates.Add(File); }
		else
		{
			const bool bAll = Scope.IsEmpty();
			TArray<FString> Folders;
			if (bAll || Scope.Equals(TEXT("project"), ESearchCase::IgnoreCase)) { Folders.Append({ GetProjectSourceDir(), FPaths::ProjectDir() }); }
			if (bAll || Scope.Equals(TEXT("engine"), ESearchCase::IgnoreCase)) { Folders.Append({ GetEngineSourceDir(), FPaths::EngineDir() }); }
			if (bAll || Scope.Equals(TEXT("plugins"), ESearchCase::IgnoreCase)) { Folders.Append({ GetEnginePluginsDir(), GetProjectPluginsDir() }); }
			for (const FString& Folder : Folders) { Candidates.Add(FPaths::Combine(Folder, File)); }
		}
		const TArray<FString> Roots = RealRoots();
		Resolved.Outcome = EResolve::OutOfScope;
		for (const FString& Candidate : Candidates)
		{
			const FString Real = RealPathOf(Candidate);
			if (!IsRealPathInScope(Real, Roots)) { continue; }
			Resolved.Outcome = EResolve::NotFound;
			if (IsReadableSource(Real))
			{
				Resolved = { EResolve::Found, FPaths::ConvertRelativePathToFull(Candidate), Real };
				return Resolved;
			}
		}
		return Resolved;
	}

	FString Trimmed(const FString& Line) { return Line.TrimStartAndEnd(); }

	bool BeginsWith(const FString& Line, const TCHAR* Prefix) { return Line.StartsWith(Prefix, ESearchCase::IgnoreCase); }

	/** Lines from Start joined by spaces, up to MaxLines, stopping at a ';' line end or an opened brace. */
	FString CollectSignature(const TArray<FString>& Lines, int32 Start, int32 MaxLines)
	{
		FString Result;
		int32 Braces = 0;
		for (int32 Index = Start; Index < Lines.Num() && Index < Start + MaxLines; ++Index)
		{
			const FString Line = Trimmed(Lines[Index]);
			if (!Result.IsEmpty()) { Result += TEXT(" "); }
			Result += Line;
			for (const TCHAR Character : Line)
			{
				if (Character == TEXT('{')) { ++Braces; }
				else if (Character == TEXT('}')) { --Braces; }
			}
			if (Line.EndsWith(TEXT(";")) || Braces > 0) { break; }
		}
		if (Braces > 0)
		{
			int32 BraceIndex = INDEX_NONE;
			if (Result.FindChar(TEXT('{'), BraceIndex)) { Result = Result.Left(BraceIndex).TrimEnd(); }
		}
		return Result;
	}

	FString FindDocComment(const TArray<FString>& Lines, int32 MacroLine)
	{
		int32 Closing = MacroLine - 1;
		while (Closing >= 0 && Trimmed(Lines[Closing]).IsEmpty()) { --Closing; }
		if (Closing < 0 || !Trimmed(Lines[Closing]).EndsWith(TEXT("*/"))) { return FString(); }
		int32 Opening = Closing;
		while (Opening > 0 && !Trimmed(Lines[Opening]).StartsWith(TEXT("/*"))) { --Opening; }
		FString Comment;
		for (int32 Index = Opening; Index <= Closing; ++Index)
		{
			if (Index > Opening) { Comment += TEXT("\n"); }
			Comment += Lines[Index];
		}
		return Comment;
	}

	bool IsTypeMacroLine(const FString& Line)
	{
		return BeginsWith(Line, TEXT("UCLASS(")) || BeginsWith(Line, TEXT("USTRUCT(")) || BeginsWith(Line, TEXT("UENUM("));
	}

	/** A second reflection line of the same type (a macro spread over lines), not yet the declaration. */
	bool IsFurtherTypeMacroLine(const FString& Line)
	{
		const bool bNamesType = Line.Contains(TEXT("class "), ESearchCase::IgnoreCase) || Line.Contains(TEXT("struct "), ESearchCase::IgnoreCase)
			|| Line.Contains(TEXT("enum "), ESearchCase::IgnoreCase);
		return !bNamesType && (BeginsWith(Line, TEXT("UCLASS")) || BeginsWith(Line, TEXT("USTRUCT")) || BeginsWith(Line, TEXT("UENUM")));
	}

	void FillTypeEntry(const TArray<FString>& Lines, int32 MacroLine, const FString& Line, FOutlineEntry& Entry)
	{
		Entry.Macro = CollectSignature(Lines, MacroLine, 3);
		int32 DeclarationLine = MacroLine + 1;
		while (DeclarationLine < Lines.Num() && IsFurtherTypeMacroLine(Trimmed(Lines[DeclarationLine]))) { ++DeclarationLine; }
		if (DeclarationLine < Lines.Num())
		{
			Entry.Declaration = Trimmed(Lines[DeclarationLine]);
			if (Entry.Declaration.RemoveFromEnd(TEXT("{"))) { Entry.Declaration.TrimEndInline(); }
		}
		Entry.Kind = BeginsWith(Line, TEXT("UCLASS")) ? TEXT("class") : BeginsWith(Line, TEXT("USTRUCT")) ? TEXT("struct") : TEXT("enum");
	}

	/** UFUNCTION / UPROPERTY: the macro (with its continuation lines) and the declaration below it. */
	void FillMemberEntry(const TArray<FString>& Lines, int32 MacroLine, const TCHAR* MacroName, int32 DeclarationLines, FOutlineEntry& Entry)
	{
		constexpr int32 LookAhead = 4;
		Entry.Macro = Trimmed(Lines[MacroLine]);
		if (!Entry.Macro.Contains(TEXT(")")))
		{
			for (int32 Index = MacroLine + 1; Index < Lines.Num() && Index <= MacroLine + LookAhead; ++Index)
			{
				const FString Continuation = Trimmed(Lines[Index]);
				Entry.Macro += TEXT(" ") + Continuation;
				if (Continuation.Contains(TEXT(")"))) { break; }
			}
		}
		int32 DeclarationLine = MacroLine + 1;
		while (DeclarationLine < Lines.Num() && DeclarationLine <= MacroLine + LookAhead)
		{
			const FString Candidate = Trimmed(Lines[DeclarationLine]);
			if (!Candidate.IsEmpty() && !BeginsWith(Candidate, MacroName) && Candidate != TEXT(")")) { break; }
			++DeclarationLine;
		}
		if (DeclarationLine < Lines.Num()) { Entry.Declaration = CollectSignature(Lines, DeclarationLine, DeclarationLines); }
	}

	void ExtractOutline(const TArray<FString>& Lines, TArray<FOutlineEntry>& OutEntries, const FString& Query)
	{
		const FString LowerQuery = Query.ToLower();
		for (int32 Index = 0; Index < Lines.Num(); ++Index)
		{
			const FString Line = Trimmed(Lines[Index]);
			FOutlineEntry Entry;
			if (IsTypeMacroLine(Line)) { FillTypeEntry(Lines, Index, Line, Entry); }
			else if (BeginsWith(Line, TEXT("UFUNCTION(")))
			{
				FillMemberEntry(Lines, Index, TEXT("UFUNCTION"), 5, Entry);
				Entry.Kind = TEXT("function");
			}
			else if (BeginsWith(Line, TEXT("UPROPERTY(")))
			{
				FillMemberEntry(Lines, Index, TEXT("UPROPERTY"), 3, Entry);
				Entry.Kind = TEXT("property");
			}
			else if (BeginsWith(Line, TEXT("DECLARE_")) && Line.Contains(TEXT("DELEGATE"), ESearchCase::IgnoreCase))
			{
				Entry.Macro = CollectSignature(Lines, Index, 5);
				Entry.Declaration = Entry.Macro;
				Entry.Kind = TEXT("delegate");
			}
			else { continue; }
			Entry.Line = Index + 1;
			Entry.DocComment = FindDocComment(Lines, Index);
			if (!LowerQuery.IsEmpty() && !(Entry.DocComment + Entry.Macro + Entry.Declaration).ToLower().Contains(LowerQuery)) { continue; }
			OutEntries.Add(MoveTemp(Entry));
		}
	}

	bool IsTypeKind(const FString& Kind)
	{
		return Kind.Equals(TEXT("class"), ESearchCase::IgnoreCase) || Kind.Equals(TEXT("struct"), ESearchCase::IgnoreCase)
			|| Kind.Equals(TEXT("enum"), ESearchCase::IgnoreCase);
	}

	FString FormatOutline(const TArray<FOutlineEntry>& Entries, const FString& FilePath, int32 LineCount, const FString& Query)
	{
		FString Text = FString::Printf(TEXT("// %s (%d lines)\n"), *FPaths::GetCleanFilename(FilePath), LineCount);
		if (const FOutlineEntry* FirstType = Entries.FindByPredicate([](const FOutlineEntry& Entry) { return IsTypeKind(Entry.Kind); }))
		{
			Text += FString::Printf(TEXT("// %s\n"), *FirstType->Declaration);
		}
		if (!Query.IsEmpty())
		{
			const int32 Members = Entries.FilterByPredicate([](const FOutlineEntry& Entry) { return !IsTypeKind(Entry.Kind); }).Num();
			Text += FString::Printf(TEXT("// Filtered by \"%s\" (%d matches)\n"), *Query, Members);
		}
		const TPair<const TCHAR*, const TCHAR*> Sections[] = {
			{ TEXT("PROPERTIES"), TEXT("property") }, { TEXT("FUNCTIONS"), TEXT("function") }, { TEXT("DELEGATES"), TEXT("delegate") }, { TEXT("ENUMS"), TEXT("enum") } };
		for (const TPair<const TCHAR*, const TCHAR*>& Section : Sections)
		{
			const TArray<FOutlineEntry> Members = Entries.FilterByPredicate([&Section](const FOutlineEntry& Entry)
			{
				return Entry.Kind.Equals(Section.Value, ESearchCase::IgnoreCase);
			});
			if (Members.Num() == 0) { continue; }
			Text += FString::Printf(TEXT("\n=== %s (%d) ===\n\n"), Section.Key, Members.Num());
			for (const FOutlineEntry& Entry : Members)
			{
				if (!Entry.DocComment.IsEmpty()) { Text += Entry.DocComment + TEXT("\n"); }
				Text += FString::Printf(TEXT("[L%d] %s\n"), Entry.Line, *Entry.Macro);
				if (!Entry.Declaration.IsEmpty() && !Entry.Declaration.Equals(Entry.Macro, ESearchCase::IgnoreCase)) { Text += Entry.Declaration + TEXT("\n"); }
				Text += TEXT("\n");
			}
		}
		return Text;
	}

	void AnswerOutline(const FHttpResultCallback& OnComplete, const TSharedPtr<FJsonObject>& Body, const TArray<FString>& Lines, const FString& FilePath)
	{
		const FString Query = ReadString(Body, TEXT("query"));
		const int32 Limit = ReadClampedCount(Body, TEXT("limit"), 200, 1, 500, true);
		TArray<FOutlineEntry> Entries;
		ExtractOutline(Lines, Entries, Query);
		const int32 Total = Entries.Num();
		if (Total > Limit) { Entries.SetNum(Limit); }
		FString Text = FormatOutline(Entries, FilePath, Lines.Num(), Query);
		if (Total > Limit) { Text += FString::Printf(TEXT("\n... truncated (%d of %d declarations shown). Use 'query' to filter.\n"), Limit, Total); }

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("result"), Text);
		Data->SetNumberField(TEXT("total_declarations"), Total);
		Data->SetNumberField(TEXT("total_lines"), Lines.Num());
		Data->SetStringField(TEXT("file_path"), FilePath);
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	void AnswerRaw(const FHttpResultCallback& OnComplete, const TSharedPtr<FJsonObject>& Body, const TArray<FString>& Lines, const FString& FilePath)
	{
		const int32 Limit = ReadClampedCount(Body, TEXT("limit"), 200, 1, 500, true);
		const int32 First = ReadClampedCount(Body, TEXT("offset"), 0, 0, FMath::Max(Lines.Num(), 1) - 1, false);
		const int32 End = FMath::Min(First + Limit, Lines.Num());
		FString Text = FString::Printf(TEXT("// %s (%d lines) \u2014 showing lines %d-%d\n\n"), *FPaths::GetCleanFilename(FilePath), Lines.Num(), First + 1, End);
		for (int32 Index = First; Index < End; ++Index) { Text += FString::Printf(TEXT("%d: %s\n"), Index + 1, *Lines[Index]); }

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("result"), Text);
		Data->SetNumberField(TEXT("total_lines"), Lines.Num());
		Data->SetNumberField(TEXT("offset"), First);
		Data->SetNumberField(TEXT("limit"), Limit);
		Data->SetBoolField(TEXT("truncated"), First + Limit < Lines.Num());
		Data->SetStringField(TEXT("file_path"), FilePath);
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	TArray<FString> FindRoots(const FString& Scope)
	{
		if (Scope.Equals(TEXT("project"), ESearchCase::IgnoreCase)) { return { GetProjectSourceDir() }; }
		if (Scope.Equals(TEXT("engine"), ESearchCase::IgnoreCase))
		{
			return { FPaths::Combine(GetEngineSourceDir(), TEXT("Runtime")), FPaths::Combine(GetEngineSourceDir(), TEXT("Editor")) };
		}
		if (Scope.Equals(TEXT("plugins"), ESearchCase::IgnoreCase)) { return { GetEnginePluginsDir(), GetProjectPluginsDir() }; }
		return {};
	}

	void AnswerFind(const FHttpResultCallback& OnComplete, const TSharedPtr<FJsonObject>& Body, const FString& Scope)
	{
		const FString Pattern = ReadString(Body, TEXT("pattern"));
		const FString TrimmedPattern = Pattern.TrimStartAndEnd();
		if (TrimmedPattern.IsEmpty() || TrimmedPattern == TEXT("*") || TrimmedPattern == TEXT("*.*") || TrimmedPattern == TEXT("**"))
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("PATTERN_TOO_BROAD"), TEXT("Pattern matches everything; narrow it to a specific name fragment or extension."),
				{ TEXT("Try patterns like '*Component.h' or 'BP_*.cpp'") });
			return;
		}
		const bool bEngine = Scope.Equals(TEXT("engine"), ESearchCase::IgnoreCase);
		const int32 Cap = bEngine ? 20 : 50;
		const int32 Limit = ReadClampedCount(Body, TEXT("limit"), Cap, 1, Cap, true);

		const TArray<FString> RealRootFolders = RealRoots();
		TArray<FString> Found;
		for (const FString& Root : FindRoots(Scope))
		{
			if (!IFileManager::Get().DirectoryExists(*Root)) { continue; }
			TArray<FString> Files;
			IFileManager::Get().FindFilesRecursive(Files, *Root, *Pattern, true, false);
			for (const FString& File : Files)
			{
				// A linked file or folder inside a root that leads outside is as unreadable as it is unlisted.
				if (HasAllowedExtension(File) && !File.Contains(TEXT(".generated."), ESearchCase::IgnoreCase) && IsRealPathInScope(RealPathOf(File), RealRootFolders)) { Found.Add(File); }
			}
		}
		Found.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
		const int32 Total = Found.Num();
		if (Total > Limit) { Found.SetNum(Limit); }

		FString Text;
		if (Total == 0) { Text = FString::Printf(TEXT("No files matching \"%s\" found in %s scope."), *Pattern, *Scope); }
		else if (Total > Limit) { Text = FString::Printf(TEXT("Found %d files matching \"%s\" in %s (showing first %d):\n\n"), Total, *Pattern, *Scope, Limit); }
		else { Text = FString::Printf(TEXT("Found %d files matching \"%s\" in %s:\n\n"), Total, *Pattern, *Scope); }
		const FString RelativeTo = Scope.Equals(TEXT("project"), ESearchCase::IgnoreCase) ? FPaths::ProjectDir() : FPaths::EngineDir();
		for (const FString& File : Found)
		{
			FString Shown = File;
			FPaths::MakePathRelativeTo(Shown, *RelativeTo);
			const int64 Size = IFileManager::Get().FileSize(*File);
			Text += Size >= 0 ? FString::Printf(TEXT("%s (%lld bytes)\n"), *Shown, static_cast<long long>(Size)) : Shown + TEXT("\n");
		}

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("result"), Text);
		Data->SetNumberField(TEXT("count"), Found.Num());
		Data->SetNumberField(TEXT("total"), Total);
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}
}

bool FOrvaneAIModule::HandleReadSource(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid())
	{
		SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Could not parse request body"));
		return true;
	}
	const FString Mode = ReadString(Body, TEXT("mode"), TEXT("outline"));
	const FString Scope = ReadString(Body, TEXT("scope"), TEXT("project"));
	if (Mode.Equals(TEXT("find"), ESearchCase::IgnoreCase))
	{
		ReadSourceHelpers::AnswerFind(OnComplete, Body, Scope);
		return true;
	}

	const FString File = ReadString(Body, TEXT("file"));
	const ReadSourceHelpers::FResolvedSource Source = ReadSourceHelpers::ResolvePath(File, Scope);
	if (Source.Outcome == ReadSourceHelpers::EResolve::OutOfScope)
	{
		SendError(OnComplete, TEXT("ACCESS_DENIED"), TEXT("File is outside allowed source directories"));
		return true;
	}
	if (Source.Outcome == ReadSourceHelpers::EResolve::NotFound)
	{
		SendError(OnComplete, TEXT("FILE_NOT_FOUND"), FString::Printf(TEXT("Source file not found: %s"), *File),
			{ TEXT("Use read_source(mode=\"find\") to search for files first"), TEXT("Check the path is relative to Source/ (project) or Source/ (engine)") });
		return true;
	}
	// Read what was checked, not the name again: a link on the way could be swapped in between.
	const FString& FilePath = Source.FullPath;
	TArray<FString> Lines;
	if (Source.RealPath.IsEmpty() || !OrvaneAIPrivateFiles::IsRegularFileNoFollow(Source.RealPath) || !FFileHelper::LoadFileToStringArray(Lines, *Source.RealPath))
	{
		SendError(OnComplete, TEXT("READ_FAILED"), FString::Printf(TEXT("Failed to read file: %s"), *FilePath));
		return true;
	}
	if (Mode.Equals(TEXT("raw"), ESearchCase::IgnoreCase)) { ReadSourceHelpers::AnswerRaw(OnComplete, Body, Lines, FilePath); }
	else { ReadSourceHelpers::AnswerOutline(OnComplete, Body, Lines, FilePath); }
	return true;
}
