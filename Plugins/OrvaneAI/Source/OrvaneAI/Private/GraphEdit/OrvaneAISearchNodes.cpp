// search_nodes: the node menu searched by name and keywords, ranked, with the pins of function calls on request.
#include "GraphEdit/OrvaneAIGraphEditTools.h"
#include "GraphEdit/OrvaneAIGraphEditToolsShared.h"

#include "AssetRegistry/AssetData.h"
#include "BlueprintActionDatabase.h"
#include "BlueprintNodeSpawner.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "Engine/Blueprint.h"
#include "HttpServerRequest.h"
#include "BlueprintStructure/OrvaneAIBlueprintStructureTools.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIUtils.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"

using GraphEditHelpers::FunctionOf;
using GraphEditHelpers::IsAnimNodeClass;
using GraphEditHelpers::PassesClassFilter;
using GraphEditHelpers::ReadBool;
using GraphEditHelpers::SetIfNotEmpty;

namespace
{
	// Searches the editor's Blueprint action database for a text and answers with ranked matches
	// as JSON. HandleSearchNodes works out whether the target is an animation graph, drops
	// spawners that the graph kind, category or class rules out, and scores the rest. Matches are
	// gathered and sorted in full before the limit cuts them, so the best ones survive wherever
	// the database holds them. No graph is edited, so no transaction is opened.
	const int32 MaxTooltipLength = 200;

	/** One action of the menu that matched a search. */
	struct FNodeMatch
	{
		int32 Score = 0;
		FString MenuName;
		FString NodeClassName;
		FString Category;
		FString Keywords;
		FString Tooltip;
		// Points into the action database; MakeSearchResult uses it later in the same request to
		// read the function and its pins.
		const UBlueprintNodeSpawner* Spawner = nullptr;
	};

	/** The search context: an animation graph restricts the menu to pose-flow nodes and pure data nodes. */
	struct FSearchContext
	{
		bool bAnimGraph = false;
		const UBlueprint* AnimBlueprint = nullptr;
	};

	FSearchContext ResolveSearchContext(const FString& BlueprintText, const FString& GraphText)
	{
		FSearchContext Context;
		// Without a Blueprint the default context applies, so the search runs under the rules for
		// ordinary graphs and leaves animation nodes out.
		if (BlueprintText.IsEmpty()) { return Context; }
		UBlueprint* Blueprint = OrvaneAIUtils::FindBlueprint(BlueprintText);
		// A Blueprint or graph that is not found is not answered as an error; the graph is simply
		// null from here on.
		const UEdGraph* Graph = Blueprint ? OrvaneAIUtils::FindGraph(Blueprint, GraphText) : nullptr;
		Context.bAnimGraph = AnimSpawnerHelpers::IsAnimNodeGraph(Graph);
		Context.AnimBlueprint = Context.bAnimGraph ? Cast<UAnimBlueprint>(Blueprint) : nullptr;
		return Context;
	}

	/** The context rule of the menu: which spawners a graph of this kind may hold at all. */
	bool PassesContextRule(const UBlueprintNodeSpawner* Spawner, const FSearchContext& Context)
	{
		const bool bAnimNode = IsAnimNodeClass(Spawner->NodeClass.Get());
		if (!Context.bAnimGraph) { return !bAnimNode; }
		if (!bAnimNode && !AnimSpawnerHelpers::IsPureK2Spawner(Spawner)) { return false; }
		bool bIsAnimAsset = false;
		const FAssetData Asset = AnimSpawnerHelpers::GetAnimAssetDataFromSpawner(Spawner, bIsAnimAsset);
		FString Reason;
		// The reason is discarded: a search just leaves out assets with an unsuitable skeleton,
		// whereas insert_node reports the mismatch.
		return !bIsAnimAsset || AnimSpawnerHelpers::CheckSkeletonCompatible(Context.AnimBlueprint, Asset, Reason);
	}

	// Scores by tiers, the first that fits deciding. For "print", the name "Print" gives 100,
	// "Print String" 50, a name with "print" further inside 30, and a keyword match 20. Unlike the
	// matcher of insert_node, parts of words count and spaces matter, so "foreachloop" does not
	// match the name "For Each Loop".
	int32 ScoreSearchMatch(const FString& LowerQuery, const FString& MenuName, const FString& Keywords)
	{
		const FString LowerName = MenuName.ToLower();
		if (LowerName == LowerQuery) { return 100; }
		if (LowerName.StartsWith(LowerQuery, ESearchCase::CaseSensitive)) { return 50; }
		if (LowerName.Contains(LowerQuery, ESearchCase::CaseSensitive)) { return 30; }
		if (Keywords.ToLower().Contains(LowerQuery, ESearchCase::CaseSensitive)) { return 20; }
		return 0;
	}

	FString ShortTooltip(const UFunction* Function)
	{
		if (!Function) { return FString(); }
		FString Tooltip = Function->GetMetaData(TEXT("ToolTip"));
		// A cut tooltip ends up longer than the limit by the three dots: 250 characters become 200
		// plus "...", 203 in all.
		if (Tooltip.Len() > MaxTooltipLength)
		{
			Tooltip.RemoveAt(MaxTooltipLength, Tooltip.Len() - MaxTooltipLength);
			Tooltip.Append(TEXT("..."));
		}
		return Tooltip;
	}

	int32 ReadLimit(const TSharedPtr<FJsonObject>& Body)
	{
		const int32 DefaultLimit = 20;
		double Requested = 0.0;
		if (!Body->TryGetNumberField(TEXT("limit"), Requested)) { return DefaultLimit; }
		// The cast cuts toward zero, so 0.5 reads as 0 (the default) and -3 as a negative count.
		const int32 Whole = static_cast<int32>(FMath::Clamp(Requested, -1.0e6, 1.0e6));
		// Zero stands for the default, and other values are then held between 1 and 100: 500 gives
		// 100 and -3 gives 1.
		const int32 Limit = Whole == 0 ? DefaultLimit : Whole;
		return FMath::Clamp(Limit, 1, 100);
	}

	TSharedPtr<FJsonObject> MakePinEntry(const FString& Name, const TCHAR* Direction)
	{
		const TSharedPtr<FJsonObject> Pin = MakeShared<FJsonObject>();
		Pin->SetStringField(TEXT("name"), Name);
		Pin->SetStringField(TEXT("direction"), Direction);
		return Pin;
	}

	/** The pins a call of the function shows, in the engine's field order, exec pins first for impure calls. */
	TArray<TSharedPtr<FJsonValue>> FunctionPins(const UFunction* Function)
	{
		TArray<TSharedPtr<FJsonValue>> Pins;
		// Exec pins are not parameters of the function, so the property loop below cannot find
		// them and they are added by hand.
		if (!Function->HasAnyFunctionFlags(FUNC_BlueprintPure))
		{
			for (const TPair<const TCHAR*, const TCHAR*>& Exec : { TPair<const TCHAR*, const TCHAR*>(TEXT("execute"), TEXT("input")), TPair<const TCHAR*, const TCHAR*>(TEXT("then"), TEXT("output")) })
			{
				const TSharedPtr<FJsonObject> Pin = MakePinEntry(Exec.Key, Exec.Value);
				Pin->SetStringField(TEXT("category"), TEXT("exec"));
				Pins.Add(MakeShared<FJsonValueObject>(Pin));
			}
		}
		for (TFieldIterator<FProperty> It(Function); It; ++It)
		{
			const FProperty* Property = *It;
			const bool bReturn = Property->HasAnyPropertyFlags(CPF_ReturnParm);
			const bool bOutput = bReturn || Property->HasAnyPropertyFlags(CPF_OutParm);
			// The return value is listed under the fixed name "ReturnValue", whatever the property
			// is called.
			const TSharedPtr<FJsonObject> Pin = MakePinEntry(bReturn ? FString(TEXT("ReturnValue")) : Property->GetName(), bOutput ? TEXT("output") : TEXT("input"));
			Pin->SetStringField(TEXT("type"), InspectClassHelpers::PropertyToPinType(Property));
			// Default values of C++ parameters are kept as function metadata under the parameter's
			// name, for example CPP_Default_InString for InString.
			const FString Default = Function->GetMetaData(*FString::Printf(TEXT("CPP_Default_%s"), *Property->GetName()));
			if (!Default.IsEmpty()) { Pin->SetStringField(TEXT("default"), Default); }
			Pins.Add(MakeShared<FJsonValueObject>(Pin));
		}
		return Pins;
	}

	// Builds one result. The function reference, and the pins when asked for, exist only for
	// function-call spawners; for other nodes bIncludePins has no effect.
	TSharedPtr<FJsonObject> MakeSearchResult(const FNodeMatch& Match, bool bIncludePins)
	{
		const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("name"), Match.MenuName);
		SetIfNotEmpty(Entry, TEXT("node_class"), Match.NodeClassName);
		SetIfNotEmpty(Entry, TEXT("category"), Match.Category);
		SetIfNotEmpty(Entry, TEXT("keywords"), Match.Keywords);
		if (const UFunction* Function = FunctionOf(Match.Spawner))
		{
			const TSharedPtr<FJsonObject> Reference = MakeShared<FJsonObject>();
			if (const UClass* Owner = Function->GetOwnerClass()) { Reference->SetStringField(TEXT("member_parent"), Owner->GetPathName()); }
			Reference->SetStringField(TEXT("member_name"), Function->GetName());
			Entry->SetObjectField(TEXT("function_reference"), Reference);
			if (bIncludePins) { Entry->SetArrayField(TEXT("pins"), FunctionPins(Function)); }
		}
		SetIfNotEmpty(Entry, TEXT("tooltip"), Match.Tooltip);
		return Entry;
	}
}

// No field of the request is required. Text fields that are missing stay empty, and an empty
// category or class filter lets everything through.
bool FOrvaneAIModule::HandleSearchNodes(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid())
	{
		SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Could not parse request body"));
		return true;
	}
	FString Query, CategoryFilter, ClassFilter, BlueprintText, GraphText;
	Body->TryGetStringField(TEXT("query"), Query);
	Body->TryGetStringField(TEXT("category"), CategoryFilter);
	Body->TryGetStringField(TEXT("class"), ClassFilter);
	Body->TryGetStringField(TEXT("blueprint"), BlueprintText);
	Body->TryGetStringField(TEXT("graph"), GraphText);
	const bool bIncludePins = ReadBool(Body, TEXT("include_pins"));
	const int32 Limit = ReadLimit(Body);
	const FSearchContext Context = ResolveSearchContext(BlueprintText, GraphText);
	const FString LowerQuery = Query.ToLower();

	TArray<FNodeMatch> Matches;
	for (const TPair<const UObject*, FBlueprintActionDatabase::FActionList>& Group : FBlueprintActionDatabase::Get().GetAllActions())
	{
		for (const UBlueprintNodeSpawner* Spawner : Group.Value)
		{
			// The null test has to come first, because PassesContextRule dereferences the spawner.
			if (!Spawner || !PassesContextRule(Spawner, Context)) { continue; }
			const FBlueprintActionUiSpec& Spec = Spawner->PrimeDefaultUiSpec(nullptr);
			FNodeMatch Match;
			Match.MenuName = Spec.MenuName.ToString();
			Match.Category = Spec.Category.ToString();
			Match.Keywords = Spec.Keywords.ToString();
			if (Match.MenuName.IsEmpty()) { continue; }
			// Matches any part of the category text, so a filter can name a parent or a nested
			// category.
			if (!CategoryFilter.IsEmpty() && !Match.Category.Contains(CategoryFilter, ESearchCase::IgnoreCase)) { continue; }
			if (!PassesClassFilter(Spawner, ClassFilter)) { continue; }
			Match.Score = ScoreSearchMatch(LowerQuery, Match.MenuName, Match.Keywords);
			// The class name and tooltip are fetched after this test, so that work is spent on
			// real matches alone.
			if (Match.Score == 0) { continue; }
			Match.NodeClassName = Spawner->NodeClass.Get() ? Spawner->NodeClass.Get()->GetName() : FString();
			Match.Tooltip = ShortTooltip(FunctionOf(Spawner));
			Match.Spawner = Spawner;
			Matches.Add(MoveTemp(Match));
		}
	}
	// Higher scores come first, and equal scores are ordered by name without regard to case. The
	// sort is not stable, so entries equal in both may come out in either order.
	Matches.Sort([](const FNodeMatch& A, const FNodeMatch& B)
	{
		if (A.Score != B.Score) { return A.Score > B.Score; }
		return A.MenuName.Compare(B.MenuName, ESearchCase::IgnoreCase) < 0;
	});

	TArray<TSharedPtr<FJsonValue>> Results;
	for (int32 Index = 0; Index < Matches.Num() && Index < Limit; ++Index)
	{
		Results.Add(MakeShared<FJsonValueObject>(MakeSearchResult(Matches[Index], bIncludePins)));
	}
	const TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetNumberField(TEXT("count"), Results.Num());
	// Counted before the limit: 35 matches with a limit of 20 give count 20 and total_matches 35,
	// which tells the caller that results were cut.
	Data->SetNumberField(TEXT("total_matches"), Matches.Num());
	Data->SetArrayField(TEXT("results"), Results);
	SendSuccess(OnComplete, Data);
	return true;
}
