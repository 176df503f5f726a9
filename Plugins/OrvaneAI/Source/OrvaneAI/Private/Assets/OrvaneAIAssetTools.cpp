// The references block that the user's @-mentions put before a run's task, each mention resolved against the asset
// registry.
#include "Assets/OrvaneAIAssetTools.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Assets/OrvaneAIAssetToolsShared.h"
#include "Common/OrvaneAINames.h"
#include "Module/OrvaneAIModule.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

using OrvaneAIAssetToolsShared::ReadString;

namespace OrvaneAIAssetTools
{
	namespace
	{
		// An exact name match in any letter case, so a Blueprint-like class under another name
		// does not count. SummaryOf uses it to choose the tag to read and BuildReferencesBlock to
		// choose the paths to hand back, so a name added here changes both.
		bool IsBlueprintClassName(const FString& Class)
		{
			return Class.Equals(TEXT("Blueprint"), ESearchCase::IgnoreCase) || Class.Equals(TEXT("AnimBlueprint"), ESearchCase::IgnoreCase)
				|| Class.Equals(TEXT("WidgetBlueprint"), ESearchCase::IgnoreCase);
		}

		// Shortens an object path to its last part: "/Script/Engine.Actor" gives "Actor". Text
		// without a dot comes back whole, and text that ends in a dot gives an empty string.
		FString AfterLastDot(const FString& Text)
		{
			int32 Dot = INDEX_NONE;
			return Text.FindLastChar(TEXT('.'), Dot) ? Text.Mid(Dot + 1) : Text;
		}

		// Works from the tags the registry keeps with the asset data, so the asset itself is not
		// loaded. Class decides which tag is read; a class with no case here, or an asset without
		// the tag, gives an empty summary, which FormatReferencesBlock leaves out.
		FString SummaryOf(const FAssetData& Asset, const FString& Class)
		{
			FString Tag;
			if (IsBlueprintClassName(Class))
			{
				if (!Asset.GetTagValue(FName(TEXT("ParentClass")), Tag)) { return FString(); }
				FString Parent = AfterLastDot(Tag);
				// The tag can hold a quoted class reference: from "Class'/Script/Engine.Actor'"
				// the cut at the last dot leaves "Actor'", so the closing quote has to go too.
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
		// Cleared before any early return, so empty or unreadable JSON leaves no references from
		// an earlier call.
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
			// An element that is not an object is skipped alone; the mentions around it are still
			// resolved.
			if (!Element.IsValid() || !Element->TryGetObject(Object)) { continue; }
			FAssetRef Ref;
			Ref.Path = ReadString(*Object, TEXT("path"));
			Ref.Name = ReadString(*Object, TEXT("name"));
			Ref.Class = ReadString(*Object, TEXT("class"));
			(*Object)->TryGetBoolField(TEXT("focused"), Ref.bFocused);
			if (Ref.Path.IsEmpty()) { continue; }
			// The block is text the model reads line by line: a path no asset can have (a line break, a control
			// character, past the engine's limits) never reaches it, as no tool takes such a path either.
			if (!OrvaneAINames::IsUsableAssetPath(Ref.Path))
			{
				UE_LOG(LogOrvaneAI, Warning, TEXT("ResolveRefs: left out a reference whose path no asset can have (%d characters)"), Ref.Path.Len());
				continue;
			}

			// Matches a full object path such as "/Game/A/BP_X.BP_X". A bare package path such as
			// "/Game/A/BP_X" is left to the package lookup below.
			FAssetData Found = Registry.GetAssetByObjectPath(FSoftObjectPath(Ref.Path));
			if (!Found.IsValid())
			{
				int32 Dot = INDEX_NONE;
				TArray<FAssetData> OnDisk;
				// Cuts at the first dot, so "/Game/A/BP_X.Old" is looked up as "/Game/A/BP_X" and
				// its first asset is taken. The last argument limits this lookup to assets on
				// disk. Ref.Path keeps the text of the mention either way.
				Registry.GetAssetsByPackageName(FName(*(Ref.Path.FindChar(TEXT('.'), Dot) ? Ref.Path.Left(Dot) : Ref.Path)), OnDisk, true);
				if (OnDisk.Num() > 0) { Found = OnDisk[0]; }
			}
			Ref.bMissing = !Found.IsValid();
			// The class is written into the block too: text the name rule refuses (a line break) is replaced by the registry's.
			if (!OrvaneAINames::CheckName(Ref.Class, TEXT("class"), OrvaneAINames::ENameKind::Label).IsAccepted())
			{
				Ref.Class = Ref.bMissing ? FString() : Found.AssetClassPath.GetAssetName().ToString();
			}
			// Runs after the class has been settled above, because the class name selects the tag.
			if (!Ref.bMissing) { Ref.Summary = SummaryOf(Found, Ref.Class); }
			OutRefs.Add(MoveTemp(Ref));
		}
	}

	// A found asset gives a line like "- blueprint /Game/BP_A.BP_A (focused) (parent: Actor)".
	// When a path repeats, the first mention wins, along with its focused flag and summary.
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

	// Resolves the mentions once and uses the result twice: for the path list and for the block. A
	// missing Blueprint still gets its "(missing)" line in the block but does not enter
	// OutBlueprintPaths.
	FString BuildReferencesBlock(const FString& RefsJson, TArray<FString>& OutBlueprintPaths)
	{
		OutBlueprintPaths.Reset();
		TArray<FAssetRef> Refs;
		ResolveRefs(RefsJson, Refs);
		for (const FAssetRef& Ref : Refs)
		{
			if (Ref.bMissing || !IsBlueprintClassName(Ref.Class)) { continue; }
			// Compares without regard to case, as FormatReferencesBlock does with its lowercased
			// keys, so list and block agree on what counts as the same path.
			const bool bListed = OutBlueprintPaths.ContainsByPredicate([&Ref](const FString& Path) { return Path.Equals(Ref.Path, ESearchCase::IgnoreCase); });
			if (!bListed) { OutBlueprintPaths.Add(Ref.Path); }
		}
		return FormatReferencesBlock(Refs);
	}
}
