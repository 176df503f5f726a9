// Graph editing tools. Nodes are addressed by object name (case-insensitive) inside the one graph a request
// selects; every change is one undo transaction, opened only after every check has passed.
#include "GraphEdit/OrvaneAIGraphEditTools.h"

#include "AnimGraphNode_Base.h"
#include "AnimationGraphSchema.h"
#include "Animation/AnimationAsset.h"
#include "Animation/Skeleton.h"
#include "AssetRegistry/AssetData.h"
#include "BlueprintActionDatabase.h"
#include "BlueprintAssetNodeSpawner.h"
#include "BlueprintFunctionNodeSpawner.h"
#include "BlueprintNodeSpawner.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraph/EdGraphSchema.h"
#include "EdGraphSchema_K2.h"
#include "Engine/Blueprint.h"
#include "HttpServerRequest.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "K2Node_MacroInstance.h"
#include "K2Node_VariableGet.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Logging/TokenizedMessage.h"
#include "BlueprintStructure/OrvaneAIBlueprintStructureTools.h"
#include "BlueprintText/OrvaneAIBlueprintTools.h"
#include "Layout/OrvaneAILayout.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIRequestValues.h"
#include "Common/OrvaneAIUtils.h"
#include "ScopedTransaction.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"

// Serves four editor requests: arrange a graph, search the node menu, insert a node by menu name,
// and apply a batch of edits. The changing handlers parse the body, resolve Blueprint and graph,
// validate, open a transaction, change the graph, call AutoSaveBlueprint and answer; search only
// reads. Search and insertion share the rules on which node spawners an animation graph accepts,
// but rank matches with different scores. Insertion uses macros and spawners first and falls back
// to variable getters, then tries the optional links before placing the node. Batch edits share
// one name table and one compile.
#define LOCTEXT_NAMESPACE "OrvaneAI"

namespace AnimSpawnerHelpers
{
	// Looks at the graph's schema class, so graphs whose schema derives from the animation graph
	// schema count too. A null graph or one without a schema is treated as an ordinary graph.
	bool IsAnimNodeGraph(const UEdGraph* Graph)
	{
		const UClass* SchemaClass = Graph ? Graph->Schema.Get() : nullptr;
		return SchemaClass && SchemaClass->IsChildOf(UAnimationGraphSchema::StaticClass());
	}

	// Decides what besides animation nodes may go into an animation graph: calls of pure
	// functions, and variable getters. The function test comes first because a function spawner's
	// purity depends on the function it calls, not on its node class. A function spawner whose
	// function is gone counts as impure.
	bool IsPureK2Spawner(const UBlueprintNodeSpawner* Spawner)
	{
		if (const UBlueprintFunctionNodeSpawner* FunctionSpawner = Cast<UBlueprintFunctionNodeSpawner>(Spawner))
		{
			const UFunction* Function = FunctionSpawner->GetFunction();
			return Function && Function->HasAnyFunctionFlags(FUNC_BlueprintPure);
		}
		const UClass* NodeClass = Spawner ? Spawner->NodeClass.Get() : nullptr;
		return NodeClass && NodeClass->IsChildOf(UK2Node_VariableGet::StaticClass());
	}

	// Tells through the flag whether the spawner stands for an animation asset, such as a sequence
	// player. The flag is needed because an empty FAssetData is returned for all other spawners.
	// An asset whose class cannot be resolved counts as no animation asset.
	FAssetData GetAnimAssetDataFromSpawner(const UBlueprintNodeSpawner* Spawner, bool& bOutIsAnimAsset)
	{
		bOutIsAnimAsset = false;
		const UBlueprintAssetNodeSpawner* AssetSpawner = Cast<UBlueprintAssetNodeSpawner>(Spawner);
		if (!AssetSpawner || !AssetSpawner->GetAssetData().IsValid()) { return FAssetData(); }
		const UClass* AssetClass = AssetSpawner->GetAssetData().GetClass();
		if (!AssetClass || !AssetClass->IsChildOf(UAnimationAsset::StaticClass())) { return FAssetData(); }
		bOutIsAnimAsset = true;
		return AssetSpawner->GetAssetData();
	}

	// The first match in pin order is taken, so on a node with several pose outputs the later ones
	// have to be named explicitly by the request.
	UEdGraphPin* GetFirstPoseOutputPin(const UEdGraphNode* Node)
	{
		if (!Node) { return nullptr; }
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (Pin && Pin->Direction == EGPD_Output && UAnimationGraphSchema::IsPosePin(Pin->PinType)) { return Pin; }
		}
		return nullptr;
	}

	// Counterpart for inputs. On a blend node this picks the first pose input and leaves the
	// others for edit_blueprint. Null means the node takes no pose, as with pure data nodes.
	UEdGraphPin* GetFirstPoseInputPin(const UEdGraphNode* Node)
	{
		if (!Node) { return nullptr; }
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (Pin && Pin->Direction == EGPD_Input && UAnimationGraphSchema::IsPosePin(Pin->PinType)) { return Pin; }
		}
		return nullptr;
	}

	bool CheckSkeletonCompatible(const UBlueprint* AnimBlueprint, const FAssetData& Asset, FString& OutReason)
	{
		const UAnimBlueprint* Anim = Cast<UAnimBlueprint>(AnimBlueprint);
		// Without a valid asset, an Animation Blueprint or a target skeleton there is nothing to
		// compare, so the asset is let through. Only a proven mismatch returns false and fills
		// OutReason.
		if (!Asset.IsValid() || !Anim || !Anim->TargetSkeleton) { return true; }
		// The comparison reads the "Skeleton" tag of the asset data, so the animation does not
		// have to be loaded for the check.
		if (Anim->TargetSkeleton->IsCompatibleForEditor(Asset, TEXT("Skeleton"))) { return true; }
		FString AssetSkeleton = Asset.GetTagValueRef(FName(TEXT("Skeleton")));
		if (AssetSkeleton.IsEmpty()) { AssetSkeleton = TEXT("(unknown)"); }
		OutReason = FString::Printf(TEXT("Skeleton mismatch: asset '%s' uses skeleton '%s' but this Animation Blueprint targets '%s'. Pick an asset built for the compatible skeleton."),
			*Asset.AssetName.ToString(), *AssetSkeleton, *Anim->TargetSkeleton->GetName());
		return false;
	}
}

namespace
{
	const TCHAR* const NodeNamesHint = TEXT("Use read_blueprint(mode=\"describe\") to see available node names");

	/** The graph's nodes by object name, lower-cased (object names are unique within a graph). */
	TMap<FString, UEdGraphNode*> NodesByLowerName(const UEdGraph* Graph)
	{
		// Keys are lower-cased here, so every lookup has to lower-case its text as well. The table
		// is a snapshot: nodes added to the graph later are not in it, and removed ones stay until
		// the caller takes them out.
		TMap<FString, UEdGraphNode*> Table;
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node) { Table.Add(Node->GetName().ToLower(), Node); }
		}
		return Table;
	}

	/** Resolves "blueprint" and "graph" of a request, answering the failure itself; null when it failed. */
	UEdGraph* ResolveTargetGraph(const TSharedPtr<FJsonObject>& Body, const FHttpResultCallback& OnComplete, UBlueprint*& OutBlueprint)
	{
		FString BlueprintText;
		if (!Body->TryGetStringField(TEXT("blueprint"), BlueprintText) || BlueprintText.IsEmpty())
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'blueprint' field is required and must be a non-empty string"));
			return nullptr;
		}
		FString GraphText;
		Body->TryGetStringField(TEXT("graph"), GraphText);
		// Set as soon as the Blueprint is found, so it can be non-null although the function
		// returns null for a missing graph. Callers test the returned graph; once that is
		// non-null, OutBlueprint is valid too.
		OutBlueprint = OrvaneAIUtils::FindBlueprint(BlueprintText);
		if (!OutBlueprint)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("BLUEPRINT_NOT_FOUND"), FString::Printf(TEXT("Blueprint not found: %s"), *BlueprintText));
			return nullptr;
		}
		UEdGraph* Graph = OrvaneAIUtils::FindGraph(OutBlueprint, GraphText);
		if (!Graph)
		{
			// The answer goes out here, and the null Graph below tells the caller to stop without
			// sending a second one.
			FOrvaneAIModule::SendError(OnComplete, TEXT("GRAPH_NOT_FOUND"), FString::Printf(TEXT("Graph not found: %s"), *GraphText));
		}
		return Graph;
	}

	// A missing field, or one that cannot be read as a boolean, counts as false. Options that
	// should default to true, such as "visible", are therefore not read through this helper.
	bool ReadBool(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field)
	{
		bool bValue = false;
		Body->TryGetBoolField(Field, bValue);
		return bValue;
	}
}

// Runs the formatter and counts what it moved by comparing positions taken before and after. It
// changes layout but not logic, so the Blueprint is marked as modified, not structurally modified,
// and no compile follows.
bool FOrvaneAIModule::HandleLayoutGraph(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid())
	{
		SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON"));
		return true;
	}
	UBlueprint* Blueprint = nullptr;
	UEdGraph* Graph = ResolveTargetGraph(Body, OnComplete, Blueprint);
	if (!Graph) { return true; }

	// Stays empty when the request has no "nodes" field. FormatNodes receives the empty set as it
	// is.
	TSet<UEdGraphNode*> Selection;
	const TArray<TSharedPtr<FJsonValue>>* Names = nullptr;
	if (Body->TryGetArrayField(TEXT("nodes"), Names))
	{
		const TMap<FString, UEdGraphNode*> Table = NodesByLowerName(Graph);
		for (const TSharedPtr<FJsonValue>& Value : *Names)
		{
			const FString Name = Value.IsValid() ? Value->AsString() : FString();
			UEdGraphNode* const* Found = Table.Find(Name.ToLower());
			// One unknown name refuses the whole request. The loop ends before the transaction
			// opens, so nothing has been moved by then.
			if (!Found)
			{
				SendError(OnComplete, TEXT("NODE_NOT_FOUND"), FString::Printf(TEXT("Node not found: %s"), *Name), { NodeNamesHint });
				return true;
			}
			Selection.Add(*Found);
		}
	}
	const bool bReroute = ReadBool(Body, TEXT("reroute"));
	const bool bGroup = ReadBool(Body, TEXT("group"));

	const FScopedTransaction Transaction(LOCTEXT("LayoutGraph", "Orvane: Layout Graph"));
	Graph->Modify();
	// Holds the nodes that existed before formatting with their old positions. Nodes the formatter
	// may add are not in it, so they count neither as moved nor in nodes_total.
	TArray<TPair<UEdGraphNode*, FIntPoint>> Before;
	for (UEdGraphNode* Node : Graph->Nodes)
	{
		if (!Node) { continue; }
		// Each node is recorded for undo as well as the graph, because positions are stored on the
		// nodes and the graph's own record would not restore them.
		Node->Modify();
		Before.Emplace(Node, FIntPoint(Node->NodePosX, Node->NodePosY));
	}

	FOrvaneAILayout::FormatNodes(Graph, Selection, bReroute, bGroup);

	int32 Moved = 0;
	for (const TPair<UEdGraphNode*, FIntPoint>& Record : Before)
	{
		// Compares end positions, so a node that was shifted and came back to its old place does
		// not count.
		if (Record.Key->NodePosX != Record.Value.X || Record.Key->NodePosY != Record.Value.Y) { ++Moved; }
	}
	FBlueprintEditorUtils::MarkBlueprintAsModified(Blueprint);
	AutoSaveBlueprint(Blueprint);

	const TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetStringField(TEXT("graph"), Graph->GetName());
	Data->SetNumberField(TEXT("nodes_moved"), Moved);
	Data->SetNumberField(TEXT("nodes_total"), Before.Num());
	SendSuccess(OnComplete, Data);
	return true;
}

namespace
{
	const int32 MaxTooltipLength = 200;

	/** One action of the menu that matched a search. */
	struct FNodeMatch
	{
		// Set from ScoreSearchMatch; matches with a score of 0 are not stored.
		int32 Score = 0;
		FString MenuName;
		FString NodeClassName;
		FString Category;
		FString Keywords;
		FString Tooltip;
		// Not owned: it belongs to the action database. MakeSearchResult uses it to read the
		// function, but only for the matches that make it into the answer.
		const UBlueprintNodeSpawner* Spawner = nullptr;
	};

	/** The search context: an animation graph restricts the menu to pose-flow nodes and pure data nodes. */
	struct FSearchContext
	{
		bool bAnimGraph = false;
		const UBlueprint* AnimBlueprint = nullptr;
	};

	// An empty or unknown Blueprint or graph gives the default context, not an error, so the
	// search then behaves as for an ordinary graph and leaves animation nodes out.
	FSearchContext ResolveSearchContext(const FString& BlueprintText, const FString& GraphText)
	{
		FSearchContext Context;
		if (BlueprintText.IsEmpty()) { return Context; }
		UBlueprint* Blueprint = OrvaneAIUtils::FindBlueprint(BlueprintText);
		const UEdGraph* Graph = Blueprint ? OrvaneAIUtils::FindGraph(Blueprint, GraphText) : nullptr;
		Context.bAnimGraph = AnimSpawnerHelpers::IsAnimNodeGraph(Graph);
		// Filled for animation graphs only, the one case in which skeleton compatibility is
		// checked.
		Context.AnimBlueprint = Context.bAnimGraph ? Cast<UAnimBlueprint>(Blueprint) : nullptr;
		return Context;
	}

	bool IsAnimNodeClass(const UClass* NodeClass)
	{
		return NodeClass && NodeClass->IsChildOf(UAnimGraphNode_Base::StaticClass());
	}

	/** The context rule of the menu: which spawners a graph of this kind may hold at all. */
	bool PassesContextRule(const UBlueprintNodeSpawner* Spawner, const FSearchContext& Context)
	{
		// The rule works in both directions: ordinary graphs refuse animation nodes, and animation
		// graphs refuse everything that is neither an animation node nor pure. Asset players must
		// also fit the Blueprint's skeleton. The reason for a mismatch is dropped here, because a
		// search simply hides such entries.
		const bool bAnimNode = IsAnimNodeClass(Spawner->NodeClass.Get());
		if (!Context.bAnimGraph) { return !bAnimNode; }
		if (!bAnimNode && !AnimSpawnerHelpers::IsPureK2Spawner(Spawner)) { return false; }
		bool bIsAnimAsset = false;
		const FAssetData Asset = AnimSpawnerHelpers::GetAnimAssetDataFromSpawner(Spawner, bIsAnimAsset);
		FString Reason;
		return !bIsAnimAsset || AnimSpawnerHelpers::CheckSkeletonCompatible(Context.AnimBlueprint, Asset, Reason);
	}

	// Null for spawners that do not create a function call, and for function spawners without a
	// function. Callers use that to tell whether a function reference, tooltip and pins can be
	// given.
	const UFunction* FunctionOf(const UBlueprintNodeSpawner* Spawner)
	{
		const UBlueprintFunctionNodeSpawner* FunctionSpawner = Cast<UBlueprintFunctionNodeSpawner>(Spawner);
		return FunctionSpawner ? FunctionSpawner->GetFunction() : nullptr;
	}

	/** Function spawners only, of a class whose name contains the filter (an empty filter passes everything). */
	bool PassesClassFilter(const UBlueprintNodeSpawner* Spawner, const FString& ClassFilter)
	{
		if (ClassFilter.IsEmpty()) { return true; }
		const UFunction* Function = FunctionOf(Spawner);
		// The owner is the class that declares the function, so an inherited function is found
		// under its parent's name, not under the child class. With a filter set, spawners without
		// a function are refused.
		const UClass* Owner = Function ? Function->GetOwnerClass() : nullptr;
		return Owner && Owner->GetName().Contains(ClassFilter, ESearchCase::IgnoreCase);
	}

	// Ranks from best to worst: whole name, start of name, anywhere in the name, keywords. For the
	// query "string", the menu name "String" scores 100, "String Table" 50 and "Print String" 30;
	// a node that has the word only in its keywords gets 20. The query must already be
	// lower-cased, since the comparisons are case-sensitive.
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
		// A tooltip of 250 characters loses its last 50 and gains three dots, giving 203
		// characters. One of exactly 200 stays as it is.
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
		// A missing or non-numeric limit gives the default. The range clamp comes before the
		// integer cast because casting a double that does not fit into int32 is undefined.
		if (!Body->TryGetNumberField(TEXT("limit"), Requested)) { return DefaultLimit; }
		// The cast cuts toward zero, so 0.5 reads as 0 (the default) and -3 as a negative count.
		const int32 Whole = static_cast<int32>(FMath::Clamp(Requested, -1.0e6, 1.0e6));
		const int32 Limit = Whole == 0 ? DefaultLimit : Whole;
		// Zero has already become 20 at this point, so the lower bound of 1 catches negative
		// requests: -3 gives 1, while 500 gives 100.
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
		// Exec pins are not parameters of the UFunction, so the loop over its properties cannot
		// find them. They are added by hand under the names a K2 call node uses, and only for
		// impure functions, because pure calls have none.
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
			// The return value is always an output and is listed as "ReturnValue" whatever its
			// property is called, which is the name its pin has on the call node.
			const bool bOutput = bReturn || Property->HasAnyPropertyFlags(CPF_OutParm);
			const TSharedPtr<FJsonObject> Pin = MakePinEntry(bReturn ? FString(TEXT("ReturnValue")) : Property->GetName(), bOutput ? TEXT("output") : TEXT("input"));
			Pin->SetStringField(TEXT("type"), InspectClassHelpers::PropertyToPinType(Property));
			// The header tool stores a C++ default argument as metadata under this key plus the
			// parameter name. The field is left out when there is none.
			const FString Default = Function->GetMetaData(*FString::Printf(TEXT("CPP_Default_%s"), *Property->GetName()));
			if (!Default.IsEmpty()) { Pin->SetStringField(TEXT("default"), Default); }
			Pins.Add(MakeShared<FJsonValueObject>(Pin));
		}
		return Pins;
	}

	// Keeps empty values out of the answer, so a caller must treat a missing field as empty.
	void SetIfNotEmpty(const TSharedPtr<FJsonObject>& Object, const TCHAR* Field, const FString& Value)
	{
		if (!Value.IsEmpty()) { Object->SetStringField(Field, Value); }
	}

	TSharedPtr<FJsonObject> MakeSearchResult(const FNodeMatch& Match, bool bIncludePins)
	{
		const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("name"), Match.MenuName);
		SetIfNotEmpty(Entry, TEXT("node_class"), Match.NodeClassName);
		SetIfNotEmpty(Entry, TEXT("category"), Match.Category);
		SetIfNotEmpty(Entry, TEXT("keywords"), Match.Keywords);
		// Function calls get a reference of class path and function name, which identifies the
		// function more precisely than the menu name. Pins are listed for these entries alone,
		// because other nodes have no signature to read without spawning them.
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

// Goes through the whole action database, filters and scores each spawner, then sorts and cuts the
// list. It opens no transaction and changes no graph. The matches are collected in full before the
// cut, so total_matches tells the caller how many were left out.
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
			// The context rule comes first because it needs only the spawner, while the lines
			// after it build the menu texts.
			if (!Spawner || !PassesContextRule(Spawner, Context)) { continue; }
			const FBlueprintActionUiSpec& Spec = Spawner->PrimeDefaultUiSpec(nullptr);
			FNodeMatch Match;
			Match.MenuName = Spec.MenuName.ToString();
			Match.Category = Spec.Category.ToString();
			Match.Keywords = Spec.Keywords.ToString();
			// A spawner without a menu name could not be requested by name afterwards, so it is
			// not offered.
			if (Match.MenuName.IsEmpty()) { continue; }
			if (!CategoryFilter.IsEmpty() && !Match.Category.Contains(CategoryFilter, ESearchCase::IgnoreCase)) { continue; }
			if (!PassesClassFilter(Spawner, ClassFilter)) { continue; }
			Match.Score = ScoreSearchMatch(LowerQuery, Match.MenuName, Match.Keywords);
			if (Match.Score == 0) { continue; }
			// Class name and tooltip are read only for spawners that passed all filters, since the
			// loop covers the complete database.
			Match.NodeClassName = Spawner->NodeClass.Get() ? Spawner->NodeClass.Get()->GetName() : FString();
			Match.Tooltip = ShortTooltip(FunctionOf(Spawner));
			Match.Spawner = Spawner;
			Matches.Add(MoveTemp(Match));
		}
	}
	Matches.Sort([](const FNodeMatch& A, const FNodeMatch& B)
	{
		// Higher scores come first and equal scores are ordered by name, so the cut at the limit
		// does not depend on the order of the action database, except between entries of the same
		// score and name.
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
	Data->SetNumberField(TEXT("total_matches"), Matches.Num());
	Data->SetArrayField(TEXT("results"), Results);
	SendSuccess(OnComplete, Data);
	return true;
}

namespace
{
	const TCHAR* const MacroLibPaths[] = {
		TEXT("/Engine/EditorBlueprintResources/StandardMacros.StandardMacros"),
		TEXT("/Engine/EditorBlueprintResources/ActorMacros.ActorMacros"),
		TEXT("/Engine/EditorBlueprintResources/ActorComponentMacros.ActorComponentMacros"),
	};
	// Added to connect_to messages that report a link that was not made, so the caller does not
	// insert the node a second time.
	const TCHAR* const LeaveItInserted = TEXT(" \u2014 node still inserted, wire it with edit_blueprint");

	// Removes spaces so that "For Each Loop" and "ForEachLoop" compare as equal. It does not
	// change case; callers lower-case first.
	FString Compact(const FString& Text)
	{
		return Text.Replace(TEXT(" "), TEXT(""));
	}

	/** What a request matched: at most one of spawner, macro and getter is set. */
	struct FInsertChoice
	{
		// CreateChosenNode tests the getter first, then the macro, and uses the spawner without a
		// null check. A choice must therefore have exactly one of the three set before it gets
		// there.
		const UBlueprintNodeSpawner* Spawner = nullptr;
		UEdGraph* Macro = nullptr;
		FString GetterProperty;
		FString MenuName;
	};

	/** The matching state of one request. */
	struct FInsertMatcher
	{
		// The lower-cased request text, with CompactQuery as the same text without spaces. Both
		// must be set before a search starts, since the name tests compare against them directly.
		FString LowerQuery;
		FString CompactQuery;
		FString ClassFilter;
		bool bAnimGraph = false;
		const UBlueprint* AnimBlueprint = nullptr;

		const UBlueprintNodeSpawner* BestSpawner = nullptr;
		// Starts at 0 and is only replaced by a higher score, so a spawner that scores 0 cannot
		// become the best one.
		int32 BestSpawnerScore = 0;
		FString BestSpawnerName;
		UEdGraph* BestMacro = nullptr;
		int32 BestMacroScore = 0;
		// The first skeleton refusal whose name resembled the request. It is reported only if
		// nothing else matched, to explain why a node that does exist was not accepted.
		FString SkeletonMismatch;
		// Set when an exec node in an animation graph had exactly the requested name. Like the
		// skeleton reason, it only shapes the error message.
		bool bImpureNameMatched = false;

		bool NameEquals(const FString& LowerName) const
		{
			return LowerName == LowerQuery || Compact(LowerName) == CompactQuery;
		}

		bool NameStartsWith(const FString& LowerName) const
		{
			return LowerName.StartsWith(LowerQuery, ESearchCase::CaseSensitive) || Compact(LowerName).StartsWith(CompactQuery, ESearchCase::CaseSensitive);
		}

		// Looks for a complete word, so "add" matches "add item" but not "address". Text is split
		// at spaces, which means that a query containing a space cannot match here; such queries
		// depend on the name comparisons.
		static bool HasWord(const FString& LowerText, const FString& Word)
		{
			TArray<FString> Words;
			LowerText.ParseIntoArray(Words, TEXT(" "), true);
			return Words.Contains(Word);
		}

		// Stricter than the search score, because the winner is inserted without asking. For the
		// query "print", a node named "Print" gets 100, "Print String" 60, "Debug Print" 40 and a
		// keyword match 25. A piece from inside a word, such as "rint", gets 0 here although a
		// search would list it.
		int32 ScoreSpawner(const FString& MenuName, const FString& Keywords) const
		{
			const FString LowerName = MenuName.ToLower();
			if (NameEquals(LowerName)) { return 100; }
			if (NameStartsWith(LowerName)) { return 60; }
			if (HasWord(LowerName, LowerQuery)) { return 40; }
			if (HasWord(Keywords.ToLower(), LowerQuery)) { return 25; }
			return 0;
		}

		/** Animation-graph rules; false when the spawner is no candidate here. */
		bool PassesAnimRules(const UBlueprintNodeSpawner* Spawner, const FString& MenuName)
		{
			const bool bAnimNode = IsAnimNodeClass(Spawner->NodeClass.Get());
			if (!bAnimGraph) { return !bAnimNode; }
			if (!bAnimNode && !AnimSpawnerHelpers::IsPureK2Spawner(Spawner))
			{
				// Remembers exact name matches only. A partial match would blame the exec rule for
				// a node that the caller may not have meant.
				bImpureNameMatched |= !MenuName.IsEmpty() && NameEquals(MenuName.ToLower());
				return false;
			}
			return true;
		}

		bool PassesSkeletonRule(const UBlueprintNodeSpawner* Spawner, const FString& MenuName)
		{
			bool bIsAnimAsset = false;
			const FAssetData Asset = AnimSpawnerHelpers::GetAnimAssetDataFromSpawner(Spawner, bIsAnimAsset);
			if (!bAnimGraph || !bIsAnimAsset) { return true; }
			const FString LowerName = MenuName.ToLower();
			// Looser than the scoring, since it only decides whether the mismatch is worth
			// reporting: "idle" is enough to explain the refusal of an asset player named "Play
			// 'Idle_Rifle'".
			const bool bLooseMatch = NameEquals(LowerName) || LowerName.StartsWith(LowerQuery, ESearchCase::CaseSensitive) || LowerName.Contains(LowerQuery, ESearchCase::CaseSensitive);
			FString Reason;
			if (AnimSpawnerHelpers::CheckSkeletonCompatible(AnimBlueprint, Asset, Reason)) { return true; }
			// The first reason is kept. Later mismatches would replace it with another asset that
			// merely has a similar name.
			if (bLooseMatch && SkeletonMismatch.IsEmpty()) { SkeletonMismatch = Reason; }
			return false;
		}

		// Finds the highest-scoring spawner that the graph accepts. Filters run before scoring, so
		// a perfectly named but forbidden node cannot push out a weaker legal one; it can only
		// leave a trace in the two fields for the error message.
		void SearchActionDatabase()
		{
			for (const TPair<const UObject*, FBlueprintActionDatabase::FActionList>& Group : FBlueprintActionDatabase::Get().GetAllActions())
			{
				for (const UBlueprintNodeSpawner* Spawner : Group.Value)
				{
					if (!Spawner) { continue; }
					const FBlueprintActionUiSpec& Spec = Spawner->PrimeDefaultUiSpec(nullptr);
					const FString MenuName = Spec.MenuName.ToString();
					// The animation rule is tested before the empty name because it may note an
					// impure match, and it ignores empty names itself.
					if (!PassesAnimRules(Spawner, MenuName) || MenuName.IsEmpty()) { continue; }
					if (!PassesSkeletonRule(Spawner, MenuName) || !PassesClassFilter(Spawner, ClassFilter)) { continue; }
					const int32 Score = ScoreSpawner(MenuName, Spec.Keywords.ToString());
					// Only a strictly better score wins, so among equals the first spawner in the
					// database's order is kept.
					if (Score <= BestSpawnerScore) { continue; }
					BestSpawner = Spawner;
					BestSpawnerScore = Score;
					BestSpawnerName = MenuName;
					// Nothing can beat 100, so the rest of the database is skipped. The error
					// hints may be incomplete then, but they are not used once a spawner is found.
					if (Score == 100) { return; }
				}
			}
		}

		// Macros such as loops live in the engine's macro libraries, not in a function or node
		// class. The libraries are loaded on demand and one that cannot be loaded is skipped. The
		// class filter does not apply here, because a macro has no owning function class.
		void SearchStandardMacros()
		{
			for (const TCHAR* Path : MacroLibPaths)
			{
				const UBlueprint* Library = LoadObject<UBlueprint>(nullptr, Path);
				if (!Library) { continue; }
				for (UEdGraph* Macro : Library->MacroGraphs)
				{
					if (!Macro) { continue; }
					const FString LowerName = Macro->GetName().ToLower();
					// Uses the same 100 and 60 as the spawner score, so that the two can be
					// compared directly. Macros have no keyword or single-word stage: "foreach"
					// gives "ForEachLoop" 60, while "loop" gives it 0.
					const int32 Score = NameEquals(LowerName) ? 100 : (NameStartsWith(LowerName) ? 60 : 0);
					// On equal scores the macro found first stays, so the order of MacroLibPaths
					// gives earlier libraries priority.
					if (Score > BestMacroScore)
					{
						BestMacro = Macro;
						BestMacroScore = Score;
					}
				}
			}
		}
	};

	/** The Blueprint's class for getter lookups: the skeleton class, else the generated class. */
	const UClass* GetterSearchClass(const UBlueprint* Blueprint)
	{
		if (!Blueprint) { return nullptr; }
		// The skeleton class comes first because it is refreshed on structural changes and so
		// already knows variables added since the last full compile.
		return Blueprint->SkeletonGeneratedClass ? Blueprint->SkeletonGeneratedClass.Get() : Blueprint->GeneratedClass.Get();
	}

	// Brings a request and a property name to the same form. " Get Max Health " becomes
	// "maxhealth" and so matches the property MaxHealth. Only "get" followed by a space is cut
	// off: "GetHealth" stays "gethealth", because it may be the real name of a variable.
	FString GetterKey(const FString& Name)
	{
		FString Key = Name.TrimStartAndEnd();
		if (Key.StartsWith(TEXT("get "), ESearchCase::IgnoreCase)) { Key.RemoveAt(0, 4); }
		return Compact(Key.ToLower());
	}

	// Only the declared class of the property counts, not the object it holds. The base class is
	// looked up by its path at run time and tested for null before use.
	bool IsComponentProperty(const FProperty* Property)
	{
		const FObjectPropertyBase* ObjectProperty = CastField<FObjectPropertyBase>(Property);
		const UClass* ActorComponent = FindObject<UClass>(nullptr, TEXT("/Script/Engine.ActorComponent"));
		return ObjectProperty && ObjectProperty->PropertyClass && ActorComponent && ObjectProperty->PropertyClass->IsChildOf(ActorComponent);
	}

	// Returns the property's real name, which the variable node needs, not the text of the
	// request. The iteration covers parent classes too, so inherited variables and components are
	// found. bComponents selects one of two separate groups, letting the caller decide which is
	// tried first.
	FString FindGetterProperty(const UBlueprint* Blueprint, const FString& Name, bool bComponents)
	{
		const FString Key = GetterKey(Name);
		const UClass* Class = GetterSearchClass(Blueprint);
		if (Key.IsEmpty() || !Class) { return FString(); }
		for (TFieldIterator<FProperty> It(Class); It; ++It)
		{
			if (IsComponentProperty(*It) == bComponents && Compact(It->GetName().ToLower()) == Key) { return It->GetName(); }
		}
		return FString();
	}
}

FString ResolveComponentGetterVariable(const UBlueprint* Blueprint, const FString& Name)
{
	return FindGetterProperty(Blueprint, Name, true);
}

FString ResolveMemberVariableGetter(const UBlueprint* Blueprint, const FString& Name)
{
	return FindGetterProperty(Blueprint, Name, false);
}

namespace
{
	/** The request's "node" text as a choice; false (with the failure answered) when nothing matches. */
	bool ChooseNodeToInsert(FInsertMatcher& Matcher, const UBlueprint* Blueprint, const FString& NodeText, const FHttpResultCallback& OnComplete, FInsertChoice& OutChoice)
	{
		// The order sets the priority: macros and spawners by score, then component getters, then
		// other variables. Getters come last, so a variable with the same name as a menu node is
		// reached only when no spawner or macro matched.
		Matcher.SearchActionDatabase();
		if (!Matcher.bAnimGraph) { Matcher.SearchStandardMacros(); }
		// A tie goes to the macro: if both score 100, the macro is inserted. A macro with 60 also
		// beats a spawner with 40, while a spawner with 100 beats a macro with 60.
		if (Matcher.BestMacro && Matcher.BestMacroScore >= Matcher.BestSpawnerScore)
		{
			OutChoice.Macro = Matcher.BestMacro;
			OutChoice.MenuName = Matcher.BestMacro->GetName();
			return true;
		}
		if (Matcher.BestSpawner)
		{
			OutChoice.Spawner = Matcher.BestSpawner;
			OutChoice.MenuName = Matcher.BestSpawnerName;
			return true;
		}
		OutChoice.GetterProperty = ResolveComponentGetterVariable(Blueprint, NodeText);
		// Plain variables are tried only if no component has that name, which keeps components
		// ahead of them.
		if (OutChoice.GetterProperty.IsEmpty()) { OutChoice.GetterProperty = ResolveMemberVariableGetter(Blueprint, NodeText); }
		if (!OutChoice.GetterProperty.IsEmpty())
		{
			OutChoice.MenuName = FString::Printf(TEXT("Get %s"), *OutChoice.GetterProperty);
			return true;
		}
		// From here on nothing matched, and the most specific explanation is chosen: wrong
		// skeleton, then an exec node in an animation graph, then a general message with hints
		// suited to the kind of graph.
		if (!Matcher.SkeletonMismatch.IsEmpty())
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("SKELETON_MISMATCH"), Matcher.SkeletonMismatch,
				{ TEXT("Use search_assets to find an animation asset built for the compatible skeleton."),
				  TEXT("Check the Animation Blueprint's target skeleton in read_blueprint(mode=\"overview\").") });
		}
		else if (Matcher.bAnimGraph && Matcher.bImpureNameMatched)
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("SCHEMA_MISMATCH"),
				FString::Printf(TEXT("'%s' is an impure (exec) node, which is not legal in an animation graph \u2014 pure getters/functions are."), *NodeText),
				{ TEXT("Anim graphs are pose-flow data graphs: they accept pure data nodes (variable getters, pure functions, struct breaks) and anim pose nodes, but not exec nodes."),
				  TEXT("If you need a value here, use a pure node (e.g. a variable Get, or a pure KismetMathLibrary function like \"NOT Boolean\").") });
		}
		else
		{
			const FString ClassPart = Matcher.ClassFilter.IsEmpty() ? FString() : FString::Printf(TEXT(" (class filter '%s')"), *Matcher.ClassFilter);
			const FString Message = FString::Printf(TEXT("No spawnable node matches '%s'%s%s."), *NodeText, *ClassPart, Matcher.bAnimGraph ? TEXT(" in this animation graph") : TEXT(""));
			const TArray<FString> Suggestions = Matcher.bAnimGraph
				? TArray<FString>{ TEXT("This is an animation graph. Use anim node menu names like \"Blend\", \"Two Way Blend\", \"Layered blend per bone\", \"State Machine\", \"Slot 'DefaultSlot'\", or \"Play 'AssetName'\" for an asset player."),
					TEXT("Pure data nodes are also legal here (a variable Get, a pure function like \"NOT Boolean\"); impure (exec) nodes are not."),
					TEXT("Run search_nodes with this blueprint+graph to list the nodes available here.") }
				: TArray<FString>{ TEXT("Try search_nodes to find the exact menu name first."),
					TEXT("For a class member, pass the class filter, e.g. {\"node\":\"GetActorLocation\",\"class\":\"Actor\"}.") };
			FOrvaneAIModule::SendError(OnComplete, TEXT("NODE_NOT_FOUND"), Message, Suggestions);
		}
		return false;
	}

	/** Adds a node made by hand the way the editor places one: GUID, placement notice, then its pins. */
	void PlaceHandMadeNode(UEdGraph* Graph, UEdGraphNode* Node)
	{
		// The node must be in the graph before the following calls, and its variable or macro
		// reference must already be set, since AllocateDefaultPins derives the pins from that
		// reference. The two false arguments mean no user action and no selection of the new node.
		Graph->AddNode(Node, false, false);
		Node->CreateNewGuid();
		Node->PostPlacedNewNode();
		Node->AllocateDefaultPins();
	}

	// Getters and macro instances are built by hand because they come from a property name or a
	// macro graph, not from a spawner. All three routes return a node that is already in the
	// graph, or null if the spawner made none.
	UEdGraphNode* CreateChosenNode(UEdGraph* Graph, const FInsertChoice& Choice)
	{
		if (!Choice.GetterProperty.IsEmpty())
		{
			UK2Node_VariableGet* Getter = NewObject<UK2Node_VariableGet>(Graph);
			Getter->VariableReference.SetSelfMember(FName(*Choice.GetterProperty));
			PlaceHandMadeNode(Graph, Getter);
			return Getter;
		}
		if (Choice.Macro)
		{
			UK2Node_MacroInstance* Instance = NewObject<UK2Node_MacroInstance>(Graph);
			Instance->SetMacroGraph(Choice.Macro);
			PlaceHandMadeNode(Graph, Instance);
			return Instance;
		}
		// The position is only provisional, because HandleInsertNode has the layout code place the
		// node after wiring.
		return Choice.Spawner->Invoke(Graph, IBlueprintNodeBinder::FBindingSet(), FVector2D(0.0, 0.0));
	}

	// Searches the graph directly, not through a name table, so the freshly inserted node can be
	// found as well.
	UEdGraphNode* FindFirstNodeNamed(const UEdGraph* Graph, const FString& Name)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node && Node->GetName().Equals(Name, ESearchCase::IgnoreCase)) { return Node; }
		}
		return nullptr;
	}

	bool IsExec(const UEdGraphPin* Pin)
	{
		return Pin && Pin->PinType.PinCategory == UEdGraphSchema_K2::PC_Exec;
	}

	// Returns the first pin on that side in the node's pin order, limited to exec pins on request.
	// Null if there is none.
	UEdGraphPin* FirstPin(const UEdGraphNode* Node, EEdGraphPinDirection Direction, bool bExec)
	{
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (Pin && Pin->Direction == Direction && (!bExec || IsExec(Pin))) { return Pin; }
		}
		return nullptr;
	}

	FString PinOwnerName(const UEdGraphPin* Pin)
	{
		return Pin->GetOwningNode() ? Pin->GetOwningNode()->GetName() : FString();
	}

	// Default applies only when the field is missing or cannot be read as text. A field that is
	// present but empty stays empty, so "pin": "" does not turn into "then" in ConnectFromExec.
	FString ReadText(const TSharedPtr<FJsonObject>& Object, const TCHAR* Field, const TCHAR* Default = TEXT(""))
	{
		FString Value;
		return Object->TryGetStringField(Field, Value) ? Value : FString(Default);
	}

	/** Re-routes the source's previous link through the new node, or explains why the earlier target is loose. */
	FString SpliceOutcome(const UEdGraphSchema* Schema, UEdGraphNode* NewNode, UEdGraphPin* PreviousTarget, bool bSplice, const FString& NodeText, const FString& PinText)
	{
		// Without splice the old link is not restored; the returned note names the pin that lost
		// it. The new link has already been made, and an exec output holds just one, so the
		// previous target is loose by now.
		if (!bSplice)
		{
			return PreviousTarget ? FString::Printf(TEXT("; note: %s.%s previously linked to %s.%s and is now disconnected (pass splice=true to re-route it through the new node)"),
				*NodeText, *PinText, *PinOwnerName(PreviousTarget), *PreviousTarget->PinName.ToString()) : FString();
		}
		if (!PreviousTarget) { return TEXT("; splice: source pin had no existing link (plain append)"); }
		// "then" is the normal way onward for an impure call. Nodes that name their exec outputs
		// differently, such as many macros, use their first one instead.
		UEdGraphPin* ExecOut = NewNode->FindPin(TEXT("then"), EGPD_Output);
		if (!IsExec(ExecOut)) { ExecOut = FirstPin(NewNode, EGPD_Output, true); }
		const FString TargetNode = PinOwnerName(PreviousTarget);
		const FString TargetPin = PreviousTarget->PinName.ToString();
		if (!ExecOut)
		{
			return FString::Printf(TEXT("; splice skipped: inserted node has no exec output \u2014 %s.%s is now disconnected, rewire it with edit_blueprint"), *TargetNode, *TargetPin);
		}
		// The previous target gains a link again, so its node is recorded for undo as well.
		if (PreviousTarget->GetOwningNode()) { PreviousTarget->GetOwningNode()->Modify(); }
		const FString Names = FString::Printf(TEXT("%s.%s -> %s.%s"), *NewNode->GetName(), *ExecOut->PinName.ToString(), *TargetNode, *TargetPin);
		return Schema->TryCreateConnection(ExecOut, PreviousTarget)
			? FString::Printf(TEXT("; spliced: %s (previous link re-routed through the new node)"), *Names)
			: FString::Printf(TEXT("; splice failed: schema rejected %s \u2014 rewire it with edit_blueprint"), *Names);
	}

	// Links an existing exec output to the new node's first exec input. The outcome is returned as
	// text for the answer, not raised as an error, because the node is already in the graph and
	// stays there. The output pin defaults to "then".
	FString ConnectFromExec(UEdGraph* Graph, UEdGraphNode* NewNode, const TSharedPtr<FJsonObject>& Spec)
	{
		const FString NodeText = ReadText(Spec, TEXT("node"));
		const FString PinText = ReadText(Spec, TEXT("pin"), TEXT("then"));
		UEdGraphNode* Source = FindFirstNodeNamed(Graph, NodeText);
		if (!Source) { return FString::Printf(TEXT("connect_from skipped: node '%s' not found in graph"), *NodeText); }
		UEdGraphPin* SourcePin = Source->FindPin(PinText, EGPD_Output);
		UEdGraphPin* ExecInput = FirstPin(NewNode, EGPD_Input, true);
		if (!SourcePin) { return FString::Printf(TEXT("connect_from skipped: output pin '%s' not found on '%s'"), *PinText, *NodeText); }
		if (!ExecInput) { return TEXT("connect_from skipped: inserted node has no exec input (it may be a pure node)"); }
		const bool bSplice = ReadBool(Spec, TEXT("splice"));
		// Has to be read before the new link is made: the schema breaks the existing link of an
		// exec output when it connects another, and splice could no longer tell where the flow
		// went.
		UEdGraphPin* PreviousTarget = SourcePin->LinkedTo.Num() > 0 ? SourcePin->LinkedTo[0] : nullptr;
		const UEdGraphSchema* Schema = Graph->GetSchema();
		Source->Modify();
		if (!Schema || !Schema->TryCreateConnection(SourcePin, ExecInput))
		{
			return FString::Printf(TEXT("connect_from failed: schema rejected %s.%s -> exec input"), *NodeText, *PinText);
		}
		return FString::Printf(TEXT("wired %s.%s -> %s.execute"), *NodeText, *PinText, *NewNode->GetName())
			+ SpliceOutcome(Schema, NewNode, PreviousTarget, bSplice, NodeText, PinText);
	}

	// Animation-graph variant of connect_from. Without a pin name it takes the source's first pose
	// output. There is no splice here, since pose links carry data and have no execution order to
	// re-route.
	FString ConnectFromPose(UEdGraph* Graph, UEdGraphNode* NewNode, const TSharedPtr<FJsonObject>& Spec)
	{
		const FString NodeText = ReadText(Spec, TEXT("node"));
		const FString PinText = ReadText(Spec, TEXT("pin"));
		UEdGraphNode* Source = FindFirstNodeNamed(Graph, NodeText);
		if (!Source) { return FString::Printf(TEXT("connect_from skipped: node '%s' not found in graph"), *NodeText); }
		UEdGraphPin* SourcePin = PinText.IsEmpty() ? AnimSpawnerHelpers::GetFirstPoseOutputPin(Source) : Source->FindPin(PinText, EGPD_Output);
		UEdGraphPin* PoseInput = AnimSpawnerHelpers::GetFirstPoseInputPin(NewNode);
		if (!SourcePin)
		{
			const FString PinPart = PinText.IsEmpty() ? FString() : FString::Printf(TEXT(" '%s'"), *PinText);
			return FString::Printf(TEXT("connect_from skipped: no pose output%s found on '%s'"), *PinPart, *NodeText);
		}
		// A named pin can be any output, so it is checked here. Pins found by
		// GetFirstPoseOutputPin pass in any case.
		if (!UAnimationGraphSchema::IsPosePin(SourcePin->PinType))
		{
			return FString::Printf(TEXT("connect_from skipped: pin '%s' on '%s' is not a pose pin"), *SourcePin->PinName.ToString(), *NodeText);
		}
		if (!PoseInput)
		{
			return FString::Printf(TEXT("connect_from skipped: inserted node '%s' has no pose input (it is a pure data node) \u2014 wire its value output with edit_blueprint"), *NewNode->GetName());
		}
		const UEdGraphSchema* Schema = Graph->GetSchema();
		Source->Modify();
		// The schema is asked first to obtain its reason, for example when a local-space pose
		// meets a component-space input. Without a schema the answer is DISALLOW, which keeps the
		// next line from using the null pointer.
		const FPinConnectionResponse Answer = Schema ? Schema->CanCreateConnection(SourcePin, PoseInput) : FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT(""));
		if (Answer.Response != CONNECT_RESPONSE_DISALLOW && Schema->TryCreateConnection(SourcePin, PoseInput))
		{
			return FString::Printf(TEXT("wired pose %s.%s -> %s.%s"), *NodeText, *SourcePin->PinName.ToString(), *NewNode->GetName(), *PoseInput->PinName.ToString());
		}
		const FString Why = Answer.Message.ToString();
		return FString::Printf(TEXT("connect_from failed: %s"), Why.IsEmpty() ? TEXT("schema rejected the pose connection (check local vs component space)") : *Why);
	}

	// Links the new node to a target by trying pin pairs until the schema allows one. With a pin
	// name only that input is tried; otherwise all inputs are, in pin order. An exec input that
	// comes first is therefore tried before the data inputs.
	FString ConnectTo(UEdGraph* Graph, UEdGraphNode* NewNode, const TSharedPtr<FJsonObject>& Spec)
	{
		const FString NodeText = ReadText(Spec, TEXT("node"));
		const FString PinText = ReadText(Spec, TEXT("pin"));
		if (NodeText.IsEmpty()) { return TEXT("connect_to skipped: 'node' (target) is required"); }
		UEdGraphNode* Target = FindFirstNodeNamed(Graph, NodeText);
		if (!Target) { return FString::Printf(TEXT("connect_to skipped: node '%s' not found in graph%s"), *NodeText, LeaveItInserted); }
		const UEdGraphSchema* Schema = Graph->GetSchema();
		if (!Schema) { return TEXT("connect_to skipped: graph has no schema"); }

		TArray<UEdGraphPin*> Inputs;
		if (!PinText.IsEmpty())
		{
			if (UEdGraphPin* Named = Target->FindPin(PinText, EGPD_Input)) { Inputs.Add(Named); }
		}
		else
		{
			for (UEdGraphPin* Pin : Target->Pins) { if (Pin && Pin->Direction == EGPD_Input) { Inputs.Add(Pin); } }
		}
		if (Inputs.IsEmpty())
		{
			return PinText.IsEmpty() ? FString::Printf(TEXT("connect_to skipped: '%s' has no input pins%s"), *NodeText, LeaveItInserted)
				: FString::Printf(TEXT("connect_to skipped: input pin '%s' not found on '%s'%s"), *PinText, *NodeText, LeaveItInserted);
		}
		// The target's inputs form the outer loop, so an early input with a late output wins over
		// a later input with an early output.
		for (UEdGraphPin* Input : Inputs)
		{
			for (UEdGraphPin* Output : NewNode->Pins)
			{
				if (!Output || Output->Direction != EGPD_Output) { continue; }
				if (Schema->CanCreateConnection(Output, Input).Response == CONNECT_RESPONSE_DISALLOW) { continue; }
				Target->Modify();
				const FString Names = FString::Printf(TEXT("%s.%s -> %s.%s"), *NewNode->GetName(), *Output->PinName.ToString(), *NodeText, *Input->PinName.ToString());
				// The first pair the schema allows decides. If the connection fails all the same,
				// that is reported and no further pair is tried.
				return Schema->TryCreateConnection(Output, Input) ? FString::Printf(TEXT("wired %s"), *Names)
					: FString::Printf(TEXT("connect_to failed: schema rejected %s%s"), *Names, LeaveItInserted);
			}
		}
		return PinText.IsEmpty() ? FString::Printf(TEXT("connect_to skipped: no compatible output on the inserted node fits any input of '%s'%s"), *NodeText, LeaveItInserted)
			: FString::Printf(TEXT("connect_to skipped: no compatible output on the inserted node fits '%s.%s'%s"), *NodeText, *PinText, LeaveItInserted);
	}

	TSharedPtr<FJsonObject> InsertedPinJson(const UEdGraphPin* Pin)
	{
		const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("name"), Pin->PinName.ToString());
		Entry->SetStringField(TEXT("direction"), Pin->Direction == EGPD_Input ? TEXT("input") : TEXT("output"));
		Entry->SetStringField(TEXT("category"), Pin->PinType.PinCategory.ToString());
		if (!Pin->PinType.PinSubCategory.IsNone()) { Entry->SetStringField(TEXT("subcategory"), Pin->PinType.PinSubCategory.ToString()); }
		if (const UObject* SubObject = Pin->PinType.PinSubCategoryObject.Get()) { Entry->SetStringField(TEXT("subcategory_object"), SubObject->GetName()); }
		if (UAnimationGraphSchema::IsPosePin(Pin->PinType))
		{
			Entry->SetBoolField(TEXT("pose"), true);
			// Written for pose pins only. Local and component space cannot be linked directly, so
			// a caller needs this to choose the right pins or a conversion node.
			Entry->SetStringField(TEXT("pose_space"), UAnimationGraphSchema::IsComponentSpacePosePin(Pin->PinType) ? TEXT("component") : TEXT("local"));
		}
		SetIfNotEmpty(Entry, TEXT("default"), Pin->DefaultValue);
		if (Pin->bHidden) { Entry->SetBoolField(TEXT("hidden"), true); }
		return Entry;
	}

	// Lists the pins as they stand after the compile, so names and defaults are those a following
	// edit has to use. Hidden pins are included and marked as such.
	TSharedPtr<FJsonObject> InsertAnswer(const UEdGraphNode* Node, const FString& MenuName, const UBlueprint* Blueprint, const FCompilerResultsLog& Log,
		const FString& FromResult, const FString& ToResult)
	{
		const TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("node_name"), Node->GetName());
		Data->SetStringField(TEXT("node_class"), Node->GetClass()->GetName());
		Data->SetStringField(TEXT("matched_menu_name"), MenuName);
		TArray<TSharedPtr<FJsonValue>> Pins;
		for (const UEdGraphPin* Pin : Node->Pins) { if (Pin) { Pins.Add(MakeShared<FJsonValueObject>(InsertedPinJson(Pin))); } }
		Data->SetArrayField(TEXT("pins"), Pins);
		Data->SetBoolField(TEXT("compile_success"), Blueprint->Status != BS_Error);
		TArray<TSharedPtr<FJsonValue>> Errors;
		for (const TSharedRef<FTokenizedMessage>& Message : Log.Messages)
		{
			// Warnings and notes are left out, and the "errors" field is missing when there are
			// none. compile_success comes from the Blueprint's status, not from this list.
			if (Message->GetSeverity() != EMessageSeverity::Error) { continue; }
			const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("severity"), TEXT("error"));
			Entry->SetStringField(TEXT("message"), Message->ToText().ToString());
			Errors.Add(MakeShared<FJsonValueObject>(Entry));
		}
		if (!Errors.IsEmpty()) { Data->SetArrayField(TEXT("errors"), Errors); }
		SetIfNotEmpty(Data, TEXT("connect_from_result"), FromResult);
		SetIfNotEmpty(Data, TEXT("connect_to_result"), ToResult);
		Data->SetStringField(TEXT("note"), TEXT("Node spawned with real pins. Wire it to other nodes with edit_blueprint using the pin NAMES above. Do not re-create it with write_blueprint."));
		return Data;
	}
}

// Finds, creates, links and places one node, then compiles. Failures up to the creation of the
// node are answered as errors. After that, a link that could not be made is only reported in
// connect_from_result or connect_to_result, because the node exists and the request counts as
// successful.
bool FOrvaneAIModule::HandleInsertNode(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid())
	{
		SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Could not parse request body"));
		return true;
	}
	const FString BlueprintText = ReadText(Body, TEXT("blueprint"));
	if (BlueprintText.IsEmpty())
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'blueprint' field is required"));
		return true;
	}
	const FString NodeText = ReadText(Body, TEXT("node"));
	if (NodeText.IsEmpty())
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'node' field is required (the node's menu name, e.g. \"ForEachLoop\", \"Branch\", \"Print String\")"));
		return true;
	}
	const FString GraphText = ReadText(Body, TEXT("graph"));
	const bool bAutoLayout = ReadBool(Body, TEXT("auto_layout"));
	UBlueprint* Blueprint = OrvaneAIUtils::FindBlueprint(BlueprintText);
	if (!Blueprint)
	{
		SendError(OnComplete, TEXT("BLUEPRINT_NOT_FOUND"), FString::Printf(TEXT("Blueprint not found: %s"), *BlueprintText), { TEXT("Use search_assets to find the correct asset path") });
		return true;
	}
	UEdGraph* Graph = OrvaneAIUtils::FindGraph(Blueprint, GraphText);
	if (!Graph)
	{
		SendError(OnComplete, TEXT("GRAPH_NOT_FOUND"), FString::Printf(TEXT("Graph not found: %s"), *GraphText));
		return true;
	}

	FInsertMatcher Matcher;
	// The matcher needs these fields before ChooseNodeToInsert. CompactQuery is derived from the
	// lower-cased text, because the names it is compared with are lower-cased too.
	Matcher.LowerQuery = NodeText.ToLower();
	Matcher.CompactQuery = Compact(Matcher.LowerQuery);
	Matcher.ClassFilter = ReadText(Body, TEXT("class"));
	Matcher.bAnimGraph = AnimSpawnerHelpers::IsAnimNodeGraph(Graph);
	Matcher.AnimBlueprint = Matcher.bAnimGraph ? Cast<UAnimBlueprint>(Blueprint) : nullptr;
	FInsertChoice Choice;
	// On false the error has already been sent, so this must return without sending anything. No
	// transaction is open yet.
	if (!ChooseNodeToInsert(Matcher, Blueprint, NodeText, OnComplete, Choice)) { return true; }

	const FScopedTransaction Transaction(LOCTEXT("InsertNode", "Orvane: Insert Node"));
	Graph->Modify();
	Blueprint->Modify();
	UEdGraphNode* NewNode = CreateChosenNode(Graph, Choice);
	if (!NewNode)
	{
		SendError(OnComplete, TEXT("SPAWN_FAILED"), FString::Printf(TEXT("Matched '%s' but the node spawner produced no node."), *Choice.MenuName),
			{ TEXT("This node may require a context that isn't available in this graph.") });
		return true;
	}

	FString FromResult, ToResult;
	const TSharedPtr<FJsonObject>* FromSpec = nullptr;
	if (Body->TryGetObjectField(TEXT("connect_from"), FromSpec))
	{
		// Animation graphs have no exec flow, so there connect_from means a pose link.
		FromResult = Matcher.bAnimGraph ? ConnectFromPose(Graph, NewNode, *FromSpec) : ConnectFromExec(Graph, NewNode, *FromSpec);
	}
	const TSharedPtr<FJsonObject>* ToSpec = nullptr;
	if (Body->TryGetObjectField(TEXT("connect_to"), ToSpec)) { ToResult = ConnectTo(Graph, NewNode, *ToSpec); }

	TSet<UEdGraphNode*> Unanchored;
	// Comes after the wiring so that the node's links already exist when its place is chosen.
	// Nodes the layout reports as unanchored are recorded under the request's Blueprint text, so
	// later requests should use the same spelling.
	FOrvaneAILayout::PlaceNewNodes(Graph, { NewNode }, &Unanchored, false);
	RecordUnanchoredSpawns(BlueprintText, Unanchored);
	if (bAutoLayout) { FOrvaneAILayout::FormatNodes(Graph, { NewNode }, false, false); }

	// A new node changes the structure, so the Blueprint is marked accordingly before the compile.
	// The pins, status and messages in the answer are all read afterwards.
	FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
	FCompilerResultsLog Log;
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
	AutoSaveBlueprint(Blueprint);
	SendSuccess(OnComplete, InsertAnswer(NewNode, Choice.MenuName, Blueprint, Log, FromResult, ToResult));
	return true;
}

namespace
{
	const TCHAR* const DescribeNodesHint = TEXT("Use read_blueprint(mode=\"describe\") to see available node names");
	const TCHAR* const ExactPinsHint = TEXT("Use read_blueprint(mode=\"t3d\") to see exact pin names");

	/** The state one edit batch shares between its operations. */
	struct FEditBatch
	{
		FOrvaneAIModule* Module = nullptr;
		UEdGraph* Graph = nullptr;
		FString BlueprintText;
		// Built once at the start of a request; delete_node alone takes entries out. Operations
		// look up pins anew through these nodes, because reconstructing a node may replace its pin
		// objects.
		TMap<FString, UEdGraphNode*> Nodes; // lower-cased object name -> node
	};

	// Marks a single operation as failed, with a code for programs and a text for readers. Unlike
	// SendError it sends nothing: the result becomes one entry of the batch's answer, and the
	// other operations go on.
	void FailOperation(const TSharedPtr<FJsonObject>& Result, const TCHAR* Code, const FString& Message, const TArray<FString>& Suggestions = TArray<FString>())
	{
		Result->SetBoolField(TEXT("success"), false);
		Result->SetStringField(TEXT("error_code"), Code);
		Result->SetStringField(TEXT("error"), Message);
		if (Suggestions.IsEmpty()) { return; }
		Result->SetArrayField(TEXT("suggestions"), OrvaneAIUtils::StringValues(Suggestions));
	}

	// Used for all pins that edit operations name. Matching on the direction keeps a request from
	// hitting the pin of the same name on the other side. The name is the internal one, which is
	// why the error hint points to the t3d output.
	UEdGraphPin* FindPinOnSide(const UEdGraphNode* Node, const FString& Name, EEdGraphPinDirection Direction)
	{
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (Pin && Pin->Direction == Direction && Pin->PinName.ToString().Equals(Name, ESearchCase::IgnoreCase)) { return Pin; }
		}
		return nullptr;
	}

	/** connect and disconnect; true when the operation succeeded (the result is filled either way). */
	bool RunWiring(FEditBatch& Batch, const TSharedPtr<FJsonObject>& Operation, bool bConnect, const TSharedPtr<FJsonObject>& Result)
	{
		const FString SourceNodeText = ReadText(Operation, TEXT("source_node"));
		const FString SourcePinText = ReadText(Operation, TEXT("source_pin"));
		const FString TargetNodeText = ReadText(Operation, TEXT("target_node"));
		const FString TargetPinText = ReadText(Operation, TEXT("target_pin"));
		// Nodes are checked before pins and the source before the target, so a request with
		// several wrong names reports the first in that order.
		UEdGraphNode* const* Source = Batch.Nodes.Find(SourceNodeText.ToLower());
		if (!Source)
		{
			FailOperation(Result, TEXT("NODE_NOT_FOUND"), FString::Printf(TEXT("Source node not found: %s"), *SourceNodeText), { DescribeNodesHint });
			return false;
		}
		UEdGraphNode* const* Target = Batch.Nodes.Find(TargetNodeText.ToLower());
		if (!Target)
		{
			FailOperation(Result, TEXT("NODE_NOT_FOUND"), FString::Printf(TEXT("Target node not found: %s"), *TargetNodeText), { DescribeNodesHint });
			return false;
		}
		UEdGraphPin* SourcePin = FindPinOnSide(*Source, SourcePinText, EGPD_Output);
		UEdGraphPin* TargetPin = FindPinOnSide(*Target, TargetPinText, EGPD_Input);
		if (!SourcePin || !TargetPin)
		{
			const FString Message = !SourcePin ? FString::Printf(TEXT("Source pin not found: %s.%s (output)"), *SourceNodeText, *SourcePinText)
				: FString::Printf(TEXT("Target pin not found: %s.%s (input)"), *TargetNodeText, *TargetPinText);
			FailOperation(Result, TEXT("PIN_NOT_FOUND"), Message, { ExactPinsHint });
			return false;
		}
		// Both operations share all lookups above, so disconnect refuses unknown nodes and pins
		// just as connect does. It needs no schema, since removing a link cannot break a type
		// rule.
		if (!bConnect)
		{
			SourcePin->Modify();
			TargetPin->Modify();
			SourcePin->BreakLinkTo(TargetPin);
			Result->SetBoolField(TEXT("success"), true);
			return true;
		}
		const UEdGraphSchema* Schema = Batch.Graph->GetSchema();
		const FPinConnectionResponse Answer = Schema ? Schema->CanCreateConnection(SourcePin, TargetPin)
			: FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, LOCTEXT("EditGraphNoSchema", "Graph has no schema"));
		// The schema may make room for the link, for instance by breaking the old link of an exec
		// output or by adding a conversion node. Success therefore means the two nodes are joined,
		// not that all earlier links remain.
		if (Answer.Response != CONNECT_RESPONSE_DISALLOW && Schema->TryCreateConnection(SourcePin, TargetPin))
		{
			Batch.Module->MaybeRepositionOnFirstWire(Batch.Graph, Batch.BlueprintText, SourcePin->GetOwningNode(), TargetPin->GetOwningNode());
			Batch.Module->MaybeRepositionOnFirstWire(Batch.Graph, Batch.BlueprintText, TargetPin->GetOwningNode(), SourcePin->GetOwningNode());
			Result->SetBoolField(TEXT("success"), true);
			return true;
		}
		const FString Why = Answer.Message.ToString();
		// The schema's message is used if there is one. It can be empty, hence the general text as
		// a substitute.
		FailOperation(Result, TEXT("CONNECTION_FAILED"), FString::Printf(TEXT("Connection failed: %s"), Why.IsEmpty() ? TEXT("pins may be incompatible") : *Why),
			{ TEXT("Check pin types/direction. A conversion node may be needed (e.g. Conv_DoubleToString).") });
		return false;
	}

	const TCHAR* const PinTypeHintFormat = TEXT("Pin type is '%s' \u2014 format the value to match. Struct pins use parenthesized literals, e.g. LinearColor: (R=1.000000,G=0.000000,B=0.000000,A=1.000000)");
	const TCHAR* const SerializedNameHint = TEXT("Use read_blueprint(mode=\"t3d\") to see the node's serialized property names. The runtime struct is usually named 'Node' (or 'BlendNode' on TwoWayBlend); address fields inside it as 'Node.FieldName'.");

	// Null covers both an unknown name and a node that this batch has already deleted.
	UEdGraphNode* FindBatchNode(const FEditBatch& Batch, const FString& NodeText)
	{
		UEdGraphNode* const* Node = Batch.Nodes.Find(NodeText.ToLower());
		return Node ? *Node : nullptr;
	}

	bool IsObjectLikePin(const UEdGraphPin* Pin)
	{
		const FName Category = Pin->PinType.PinCategory;
		return Category == UEdGraphSchema_K2::PC_Object || Category == UEdGraphSchema_K2::PC_Class || Category == UEdGraphSchema_K2::PC_Interface;
	}

	// Sets the value an input uses while it is not linked. Object pins take a full path, text pins
	// become FText, and the rest is given as the string form of their type, for example
	// "(X=1,Y=0,Z=0)" for a vector struct.
	bool RunSetPinDefault(FEditBatch& Batch, const TSharedPtr<FJsonObject>& Operation, const TSharedPtr<FJsonObject>& Result)
	{
		const FString NodeText = ReadText(Operation, TEXT("node"));
		const FString PinText = ReadText(Operation, TEXT("pin"));
		const FString Value = ReadText(Operation, TEXT("value"));
		UEdGraphNode* Node = FindBatchNode(Batch, NodeText);
		if (!Node)
		{
			FailOperation(Result, TEXT("NODE_NOT_FOUND"), FString::Printf(TEXT("Node not found: %s"), *NodeText), { DescribeNodesHint });
			return false;
		}
		UEdGraphPin* Pin = FindPinOnSide(Node, PinText, EGPD_Input);
		if (!Pin)
		{
			FailOperation(Result, TEXT("PIN_NOT_FOUND"), FString::Printf(TEXT("Pin not found: %s.%s (input)"), *NodeText, *PinText), { ExactPinsHint });
			return false;
		}
		const UEdGraphSchema_K2* Schema = Cast<UEdGraphSchema_K2>(Batch.Graph->GetSchema());
		const bool bTextPin = Pin->PinType.PinCategory == UEdGraphSchema_K2::PC_Text;
		const bool bObjectPin = IsObjectLikePin(Pin);
		UObject* Object = nullptr;
		FString Error;
		// "None" and an empty value skip the load and leave Object null, which is how an object
		// pin is cleared.
		if (bObjectPin && !Value.IsEmpty() && !Value.Equals(TEXT("None"), ESearchCase::IgnoreCase))
		{
			// The load flags silence the engine's own warnings, because a wrong path is reported
			// through the operation's error instead.
			Object = StaticLoadObject(UObject::StaticClass(), nullptr, *Value, nullptr, LOAD_NoWarn | LOAD_Quiet);
			if (!Object) { Error = FString::Printf(TEXT("Object not found: '%s' (expected a full object path, or 'None' to clear)"), *Value); }
		}
		// Runs only if the object was found, so that a path that failed to load is not judged as a
		// null object, which the schema could accept as a cleared pin.
		if (Error.IsEmpty() && Schema)
		{
			Error = bTextPin ? Schema->IsPinDefaultValid(Pin, FString(), nullptr, FText::FromString(Value))
				: bObjectPin ? Schema->IsPinDefaultValid(Pin, FString(), Object, FText::GetEmpty())
				: Schema->IsPinDefaultValid(Pin, Value, nullptr, FText::GetEmpty());
		}
		if (!Error.IsEmpty())
		{
			FailOperation(Result, TEXT("INVALID_DEFAULT"), FString::Printf(TEXT("Invalid default for %s.%s: %s"), *NodeText, *PinText, *Error),
				{ FString::Printf(PinTypeHintFormat, *Pin->PinType.PinCategory.ToString()) });
			return false;
		}
		Pin->Modify();
		const FString Previous = Pin->GetDefaultAsString();
		// Without a K2 schema there is no typed setter, so the raw string is stored. With one, the
		// setters also inform the node of the change, which some nodes use to update themselves.
		if (!Schema) { Pin->DefaultValue = Value; }
		else if (bTextPin) { Schema->TrySetDefaultText(*Pin, FText::FromString(Value), true); }
		else if (bObjectPin) { Schema->TrySetDefaultObject(*Pin, Object, true); }
		else { Schema->TrySetDefaultValue(*Pin, Value, true); }
		Result->SetBoolField(TEXT("success"), true);
		Result->SetStringField(TEXT("previous_value"), Previous);
		Result->SetStringField(TEXT("new_value"), Pin->GetDefaultAsString());
		return true;
	}

	/** Walks "A.B.C" from the node's class through struct properties; the property and the memory that holds it,
	 *  and every property of the path in order. */
	FProperty* ResolvePropertyPath(UEdGraphNode* Node, const FString& PathText, void*& OutContainer, TArray<const FProperty*>& OutPath, FString& OutError)
	{
		TArray<FString> Parts;
		PathText.ParseIntoArray(Parts, TEXT("."), /*InCullEmpty=*/true);
		if (Parts.IsEmpty())
		{
			OutError = FString::Printf(TEXT("Property path '%s' did not resolve"), *PathText);
			return nullptr;
		}
		const UStruct* Struct = Node->GetClass();
		void* Container = Node;
		for (int32 Index = 0; Index < Parts.Num(); ++Index)
		{
			FProperty* Property = Struct ? Struct->FindPropertyByName(FName(*Parts[Index])) : nullptr;
			if (!Property)
			{
				// Names the class for the first part and the preceding part for later ones: a bad
				// "Node.Foo" says that Foo was not found on Node.
				OutError = FString::Printf(TEXT("Property '%s' not found on %s"), *Parts[Index], Index == 0 ? *Node->GetClass()->GetName() : *Parts[Index - 1]);
				return nullptr;
			}
			OutPath.Add(Property);
			if (Index == Parts.Num() - 1)
			{
				// The memory directly around the last property, which is the node itself for a
				// path of one part. Export and import both start from this container.
				OutContainer = Container;
				return Property;
			}
			const FStructProperty* StructProperty = CastField<FStructProperty>(Property);
			if (!StructProperty)
			{
				OutError = FString::Printf(TEXT("Property '%s' is not a struct; cannot descend into '%s'"), *Parts[Index], *Parts[Index + 1]);
				return nullptr;
			}
			// Steps from the enclosing memory to the struct's own, so the next property's offset
			// is measured from the right start. Both lines must change together; a mismatch would
			// read foreign memory.
			Container = StructProperty->ContainerPtrToValuePtr<void>(Container);
			Struct = StructProperty->Struct;
		}
		return nullptr;
	}

	/** The property holds a reference to a graph, itself or inside a struct or container. */
	bool ReferencesGraph(const FProperty* Property)
	{
		if (const FObjectPropertyBase* Object = CastField<FObjectPropertyBase>(Property)) { return Object->PropertyClass && Object->PropertyClass->IsChildOf(UEdGraph::StaticClass()); }
		// Containers are judged by the properties of their elements, even when they are empty at
		// the moment, because the edit could fill them.
		if (const FArrayProperty* Array = CastField<FArrayProperty>(Property)) { return ReferencesGraph(Array->Inner); }
		if (const FSetProperty* Set = CastField<FSetProperty>(Property)) { return ReferencesGraph(Set->ElementProp); }
		if (const FMapProperty* Map = CastField<FMapProperty>(Property)) { return ReferencesGraph(Map->KeyProp) || ReferencesGraph(Map->ValueProp); }
		if (const FStructProperty* Struct = CastField<FStructProperty>(Property); Struct && Struct->Struct)
		{
			for (TFieldIterator<FProperty> It(Struct->Struct); It; ++It)
			{
				if (ReferencesGraph(*It)) { return true; }
			}
		}
		return false;
	}

	/**
	 * Why no edit may set the property a path names, or empty. The GUID is how the editor and the review of agent
	 * changes tell nodes apart; a graph reference set by hand would share a graph between nodes or cut it loose.
	 */
	FString WhyNotSettable(const TArray<const FProperty*>& Path, const FString& PathText)
	{
		if (Path[0] == UEdGraphNode::StaticClass()->FindPropertyByName(FName(TEXT("NodeGuid"))))
		{
			return FString::Printf(TEXT("Property '%s' cannot be set: a node's GUID identifies it"), *PathText);
		}
		// Looks at the entire path and not just its end, since writing a field inside a graph
		// reference would damage it as surely as replacing the whole.
		if (Path.ContainsByPredicate([](const FProperty* Property) { return ReferencesGraph(Property); }))
		{
			return FString::Printf(TEXT("Property '%s' cannot be set: it refers to a graph, which belongs to its node"), *PathText);
		}
		return FString();
	}

	FString ExportPropertyText(const FProperty* Property, const void* Container, UEdGraphNode* Node)
	{
		FString Text;
		Property->ExportTextItem_InContainer(Text, Container, nullptr, Node, PPF_None);
		return Text;
	}

	// Reaches properties that have no pin, including those of the runtime struct inside an
	// animation node. The checks run from cheap to specific, and the node is first recorded for
	// undo once the path is known to be settable.
	bool RunSetNodeProperty(FEditBatch& Batch, const TSharedPtr<FJsonObject>& Operation, const TSharedPtr<FJsonObject>& Result)
	{
		const FString NodeText = ReadText(Operation, TEXT("node"));
		const FString PropertyText = ReadText(Operation, TEXT("property"));
		const FString Value = ReadText(Operation, TEXT("value"));
		UEdGraphNode* Node = FindBatchNode(Batch, NodeText);
		if (!Node)
		{
			FailOperation(Result, TEXT("NODE_NOT_FOUND"), FString::Printf(TEXT("Node not found: %s"), *NodeText));
			return false;
		}
		if (PropertyText.IsEmpty())
		{
			FailOperation(Result, TEXT("MISSING_FIELD"), TEXT("'property' is required for set_node_property"));
			return false;
		}
		void* Container = nullptr;
		TArray<const FProperty*> Path;
		FString PathError;
		FProperty* Property = ResolvePropertyPath(Node, PropertyText, Container, Path, PathError);
		if (!Property)
		{
			FailOperation(Result, TEXT("PROPERTY_NOT_FOUND"), PathError, { SerializedNameHint });
			return false;
		}
		if (const FString Why = WhyNotSettable(Path, PropertyText); !Why.IsEmpty())
		{
			FailOperation(Result, TEXT("PROPERTY_NOT_SETTABLE"), Why, { TEXT("To get a node of another kind or graph, insert a new node with insert_node and delete this one with delete_node.") });
			return false;
		}
		Node->Modify();
		// Exported before the import overwrites the memory; afterwards the old value could not be
		// recovered for the answer.
		const FString Previous = ExportPropertyText(Property, Container, Node);
		// Text left after the value is refused ("12abc" must not quietly become 12), and so is a number no field holds.
		FString Problem;
		if (!OrvaneAIRequestValues::ImportWholeText(Property, Value, Property->ContainerPtrToValuePtr<void>(Container), Node, Problem))
		{
			const FString Why = Problem.IsEmpty() ? FString(TEXT("value did not parse for this property type")) : Problem;
			FailOperation(Result, TEXT("INVALID_PROPERTY_VALUE"), FString::Printf(TEXT("Could not set %s.%s = '%s': %s"), *NodeText, *PropertyText, *Value, *Why));
			return false;
		}
		// Pins can depend on properties, for instance on a count or an enum, so they are rebuilt
		// right away. Later operations of the same batch then find the new pins.
		Node->ReconstructNode();
		Result->SetBoolField(TEXT("success"), true);
		Result->SetStringField(TEXT("property"), PropertyText);
		Result->SetStringField(TEXT("previous_value"), Previous);
		Result->SetStringField(TEXT("new_value"), ExportPropertyText(Property, Container, Node));
		return true;
	}

	// Shows or hides the pin of an animation node's property by way of the node's list of optional
	// pins. Only properties in that list can be toggled; others have to be set with
	// set_node_property.
	bool RunSetPinVisibility(FEditBatch& Batch, const TSharedPtr<FJsonObject>& Operation, const TSharedPtr<FJsonObject>& Result)
	{
		const FString NodeText = ReadText(Operation, TEXT("node"));
		const FString PropertyText = ReadText(Operation, TEXT("property"));
		bool bVisible = true;
		Operation->TryGetBoolField(TEXT("visible"), bVisible);
		UEdGraphNode* Node = FindBatchNode(Batch, NodeText);
		if (!Node)
		{
			FailOperation(Result, TEXT("NODE_NOT_FOUND"), FString::Printf(TEXT("Node not found: %s"), *NodeText));
			return false;
		}
		UAnimGraphNode_Base* AnimNode = Cast<UAnimGraphNode_Base>(Node);
		if (!AnimNode)
		{
			FailOperation(Result, TEXT("NOT_AN_ANIM_NODE"), FString::Printf(TEXT("set_pin_visibility only applies to animation nodes; '%s' is a %s"), *NodeText, *Node->GetClass()->GetName()));
			return false;
		}
		if (PropertyText.IsEmpty())
		{
			FailOperation(Result, TEXT("MISSING_FIELD"), TEXT("'property' is required for set_pin_visibility"));
			return false;
		}
		TArray<FString> Names;
		FOptionalPinFromProperty* Entry = nullptr;
		for (FOptionalPinFromProperty& Candidate : AnimNode->ShowPinForProperties)
		{
			Names.Add(Candidate.PropertyName.ToString());
			if (Candidate.PropertyName.ToString().Equals(PropertyText, ESearchCase::IgnoreCase))
			{
				Entry = &Candidate;
				break;
			}
		}
		if (!Entry)
		{
			FailOperation(Result, TEXT("PROPERTY_NOT_FOUND"), FString::Printf(TEXT("No toggleable pin property '%s' on '%s'. Available: %s"), *PropertyText, *NodeText,
				Names.IsEmpty() ? TEXT("(none)") : *FString::Join(Names, TEXT(", "))));
			return false;
		}
		// The second condition makes a repeated request harmless: a fixed pin that is already
		// visible accepts visible=true and refuses only visible=false.
		if (!Entry->bCanToggleVisibility && Entry->bShowPin != bVisible)
		{
			FailOperation(Result, TEXT("PIN_NOT_TOGGLEABLE"), FString::Printf(TEXT("Pin '%s' on '%s' cannot toggle visibility"), *PropertyText, *NodeText));
			return false;
		}
		AnimNode->Modify();
		// The flag alone changes nothing on screen; ReconstructNode creates or removes the pin
		// according to it. Entry is not read after that call, because the list it points into may
		// be rebuilt.
		Entry->bShowPin = bVisible;
		AnimNode->ReconstructNode();
		Result->SetBoolField(TEXT("success"), true);
		Result->SetStringField(TEXT("property"), PropertyText);
		Result->SetBoolField(TEXT("visible"), bVisible);
		return true;
	}

	bool RunDeleteNode(FEditBatch& Batch, const TSharedPtr<FJsonObject>& Operation, const TSharedPtr<FJsonObject>& Result)
	{
		const FString NodeText = ReadText(Operation, TEXT("node"));
		UEdGraphNode* Node = FindBatchNode(Batch, NodeText);
		if (!Node)
		{
			FailOperation(Result, TEXT("NODE_NOT_FOUND"), FString::Printf(TEXT("Node not found: %s"), *NodeText), { DescribeNodesHint });
			return false;
		}
		// Nodes the editor never lets a user delete (the graph's entry and result nodes) would leave it broken.
		if (!Node->CanUserDeleteNode())
		{
			FailOperation(Result, TEXT("NODE_NOT_DELETABLE"), FString::Printf(TEXT("Node cannot be deleted: %s (%s)"), *NodeText, *Node->GetNodeTitle(ENodeTitleType::ListView).ToString()),
				{ TEXT("Entry, result and root nodes belong to their graph; delete the graph or edit around them instead.") });
			return false;
		}
		FBlueprintEditorUtils::RemoveNode(FBlueprintEditorUtils::FindBlueprintForNodeChecked(Node), Node, /*bDontRecompile=*/false);
		// The table holds bare pointers, so the entry has to go with the node. The key is
		// lower-cased as in NodesByLowerName, otherwise the removal would miss it.
		Batch.Nodes.Remove(NodeText.ToLower());
		Result->SetBoolField(TEXT("success"), true);
		return true;
	}

	/** One operation of the batch; true when it succeeded. */
	bool RunEditOperation(FEditBatch& Batch, const TSharedPtr<FJsonObject>& Operation, const TSharedPtr<FJsonObject>& Result)
	{
		FString Action;
		if (!Operation->TryGetStringField(TEXT("action"), Action) || Action.IsEmpty())
		{
			FailOperation(Result, TEXT("MISSING_FIELD"), TEXT("'action' field is required"));
			return false;
		}
		// Set before the action is recognised, so an unknown action is echoed in its error result
		// too. A missing action leaves the field out.
		Result->SetStringField(TEXT("action"), Action);
		if (Action.Equals(TEXT("connect"), ESearchCase::IgnoreCase)) { return RunWiring(Batch, Operation, true, Result); }
		if (Action.Equals(TEXT("disconnect"), ESearchCase::IgnoreCase)) { return RunWiring(Batch, Operation, false, Result); }
		if (Action.Equals(TEXT("set_pin_default"), ESearchCase::IgnoreCase)) { return RunSetPinDefault(Batch, Operation, Result); }
		if (Action.Equals(TEXT("set_node_property"), ESearchCase::IgnoreCase)) { return RunSetNodeProperty(Batch, Operation, Result); }
		if (Action.Equals(TEXT("set_pin_visibility"), ESearchCase::IgnoreCase)) { return RunSetPinVisibility(Batch, Operation, Result); }
		if (Action.Equals(TEXT("delete_node"), ESearchCase::IgnoreCase)) { return RunDeleteNode(Batch, Operation, Result); }
		FailOperation(Result, TEXT("UNKNOWN_ACTION"), FString::Printf(TEXT("Unknown action: %s"), *Action),
			{ TEXT("Valid actions: connect, disconnect, set_pin_default, set_node_property, set_pin_visibility, delete_node") });
		return false;
	}

	TArray<FString> DetectOrphanedNodes(const UEdGraph* Graph)
	{
		TArray<FString> Warnings;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node || Node->GetClass()->GetName().Contains(TEXT("Comment"), ESearchCase::IgnoreCase)) { continue; }
			// Links on hidden pins do not count, because a user looking at the graph would still
			// see the node standing alone.
			const bool bWired = Node->Pins.ContainsByPredicate([](const UEdGraphPin* Pin) { return Pin && !Pin->bHidden && Pin->LinkedTo.Num() > 0; });
			if (bWired) { continue; }
			Warnings.Add(FString::Printf(TEXT("ORPHANED NODE: '%s' (%s) has no connections \u2014 consider deleting it with edit_blueprint delete_node"),
				*Node->GetName(), *Node->GetNodeTitle(ENodeTitleType::FullTitle).ToString()));
		}
		return Warnings;
	}

	FString CompileSeverityWord(EMessageSeverity::Type Severity)
	{
		switch (Severity)
		{
		case EMessageSeverity::Error: return TEXT("error");
		case EMessageSeverity::Warning: return TEXT("warning");
		case EMessageSeverity::Info: return TEXT("info");
		default: return TEXT("note");
		}
	}

	// Leaves the field out if there is nothing to report, so its presence alone signals a warning.
	void SetStringsIfAny(const TSharedPtr<FJsonObject>& Data, const TCHAR* Field, const TArray<FString>& Texts)
	{
		if (Texts.IsEmpty()) { return; }
		Data->SetArrayField(Field, OrvaneAIUtils::StringValues(Texts));
	}
}

// Applies the operations in the order given, all inside one undo step. The outcome of single
// operations is found in "results"; an error answer is sent only for requests that cannot be
// started at all.
bool FOrvaneAIModule::HandleEditGraph(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid())
	{
		SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON"));
		return true;
	}
	UBlueprint* Blueprint = nullptr;
	FEditBatch Batch;
	Batch.Module = this;
	// Also answers a missing Blueprint or graph, so the next line just leaves.
	Batch.Graph = ResolveTargetGraph(Body, OnComplete, Blueprint);
	if (!Batch.Graph) { return true; }
	const TArray<TSharedPtr<FJsonValue>>* Operations = nullptr;
	if (!Body->TryGetArrayField(TEXT("operations"), Operations))
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'operations' array is required"));
		return true;
	}
	const bool bAtomic = ReadBool(Body, TEXT("atomic"));
	// Kept as the caller wrote it, since MaybeRepositionOnFirstWire takes the Blueprint's text.
	// ResolveTargetGraph has already made sure that it is not empty.
	Batch.BlueprintText = ReadText(Body, TEXT("blueprint"));
	Batch.Nodes = NodesByLowerName(Batch.Graph);

	FScopedTransaction Transaction(LOCTEXT("EditGraph", "Orvane: Edit Graph"));
	Batch.Graph->Modify();
	Blueprint->Modify();
	int32 Succeeded = 0;
	int32 Failed = 0;
	TArray<TSharedPtr<FJsonValue>> Results;
	{
		// Deleted nodes would each rebuild the Blueprint's skeleton class; the compile after the batch does it once.
		const OrvaneAIStructureBatch::FDeferredSkeletonScope Deferred(Blueprint);
		for (const TSharedPtr<FJsonValue>& Element : *Operations)
		{
			const TSharedPtr<FJsonObject>* Operation = nullptr;
			// Such entries are neither run nor counted, so "results" can be shorter than the
			// request and positions after a skipped entry shift by one.
			if (!Element.IsValid() || !Element->TryGetObject(Operation)) { continue; }
			const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
			if (RunEditOperation(Batch, *Operation, Result)) { ++Succeeded; } else { ++Failed; }
			Results.Add(MakeShared<FJsonValueObject>(Result));
		}
	}

	const TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
	// Failed operations matter here only in atomic mode. Otherwise the successful ones stay, and
	// the compile and save below go ahead with them.
	if (bAtomic && Failed > 0)
	{
		Transaction.Cancel();
		Data->SetNumberField(TEXT("operations_succeeded"), 0);
		Data->SetNumberField(TEXT("operations_failed"), Failed);
		Data->SetBoolField(TEXT("rolled_back"), true);
		Data->SetArrayField(TEXT("results"), Results);
		Data->SetStringField(TEXT("message"), FString::Printf(TEXT("atomic mode: %d operation(s) failed; all changes rolled back, graph unchanged. Fix the failing operations and resend the full batch."), Failed));
		SendSuccess(OnComplete, Data);
		return true;
	}

	// The deferral of skeleton rebuilds ended with the block above, so this call and the compile
	// see the finished graph once, not after each deletion.
	FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
	FCompilerResultsLog Log;
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
	AutoSaveBlueprint(Blueprint);
	Data->SetNumberField(TEXT("operations_succeeded"), Succeeded);
	Data->SetNumberField(TEXT("operations_failed"), Failed);
	Data->SetArrayField(TEXT("results"), Results);
	Data->SetBoolField(TEXT("compile_success"), Blueprint->Status != BS_Error);
	TArray<TSharedPtr<FJsonValue>> Messages;
	for (const TSharedRef<FTokenizedMessage>& Message : Log.Messages)
	{
		const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("severity"), CompileSeverityWord(Message->GetSeverity()));
		Entry->SetStringField(TEXT("message"), Message->ToText().ToString());
		Messages.Add(MakeShared<FJsonValueObject>(Entry));
	}
	Data->SetArrayField(TEXT("compile_messages"), Messages);
	// Both scans run after the compile and look at the whole graph, so they can also name nodes
	// that were loose before this batch.
	SetStringsIfAny(Data, TEXT("orphaned_node_warnings"), DetectOrphanedNodes(Batch.Graph));
	SetStringsIfAny(Data, TEXT("unreachable_node_warnings"), DetectUnreachableExecNodes(Batch.Graph));
	SendSuccess(OnComplete, Data);
	return true;
}

#undef LOCTEXT_NAMESPACE
