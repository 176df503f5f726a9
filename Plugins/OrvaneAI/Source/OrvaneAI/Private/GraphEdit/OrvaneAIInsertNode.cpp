// insert_node: spawns the node a menu name, standard macro or property getter names, and wires it when asked.
#include "GraphEdit/OrvaneAIGraphEditTools.h"
#include "GraphEdit/OrvaneAIGraphEditToolsShared.h"

#include "AnimationGraphSchema.h"
#include "AssetRegistry/AssetData.h"
#include "BlueprintActionDatabase.h"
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
#include "Layout/OrvaneAILayout.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIUtils.h"
#include "ScopedTransaction.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"

// Spawns one node chosen by text and can link it to nodes already in the graph. HandleInsertNode
// fills an FInsertMatcher, ChooseNodeToInsert turns its search results into an FInsertChoice, and
// CreateChosenNode builds the node from that. Failures to read the request, find the graph or
// match a node are answered before the transaction opens, so the graph stays untouched. A link
// that cannot be made is no error: the connect functions return a sentence that travels inside the
// success answer. Layout runs after wiring, and compiling and saving come after layout.
#define LOCTEXT_NAMESPACE "OrvaneAI"

using GraphEditHelpers::IsAnimNodeClass;
using GraphEditHelpers::PassesClassFilter;
using GraphEditHelpers::ReadBool;
using GraphEditHelpers::ReadText;
using GraphEditHelpers::SetIfNotEmpty;

namespace
{
	// Searched in this order. SearchStandardMacros replaces its best macro only for a higher
	// score, so on equal scores the earlier library wins.
	const TCHAR* const MacroLibPaths[] = {
		TEXT("/Engine/EditorBlueprintResources/StandardMacros.StandardMacros"),
		TEXT("/Engine/EditorBlueprintResources/ActorMacros.ActorMacros"),
		TEXT("/Engine/EditorBlueprintResources/ActorComponentMacros.ActorComponentMacros"),
	};
	// Ending for connect_to messages, telling the caller that the failed link did not remove the
	// new node and a second insert is not needed.
	const TCHAR* const LeaveItInserted = TEXT(" \u2014 node still inserted, wire it with edit_blueprint");

	// Removes spaces so that menu names and code-style names compare equal: "for each loop" and
	// "foreachloop" both become "foreachloop". Case is left as it is, so callers lower it first.
	FString Compact(const FString& Text)
	{
		return Text.Replace(TEXT(" "), TEXT(""));
	}

	/** What a request matched: at most one of spawner, macro and getter is set. */
	struct FInsertChoice
	{
		// Points into the action database and is not owned here; it is used up within the same
		// request.
		const UBlueprintNodeSpawner* Spawner = nullptr;
		// Graph inside a macro library; the new instance node refers to it and does not copy its
		// contents.
		UEdGraph* Macro = nullptr;
		// Exact property name as the class spells it. Empty means no getter was chosen, and
		// CreateChosenNode tests it first.
		FString GetterProperty;
		// Reported back as matched_menu_name, so the caller can see what its text was taken to
		// mean.
		FString MenuName;
	};

	/** The matching state of one request. */
	struct FInsertMatcher
	{
		// The name tests below compare case-sensitively against this in places, so the names
		// passed to them must be lower-cased too.
		FString LowerQuery;
		// LowerQuery without spaces; it has to be derived again whenever LowerQuery changes, or
		// the two halves of each name test disagree.
		FString CompactQuery;
		// Applied to spawners in SearchActionDatabase; the macro search and the getter lookup do
		// not consult it.
		FString ClassFilter;
		bool bAnimGraph = false;
		// Null unless bAnimGraph is set; PassesSkeletonRule reads it only in that case.
		const UBlueprint* AnimBlueprint = nullptr;

		const UBlueprintNodeSpawner* BestSpawner = nullptr;
		// Starting at 0 makes a score of 0 lose the comparison, so a spawner that does not match
		// can never be chosen.
		int32 BestSpawnerScore = 0;
		FString BestSpawnerName;
		UEdGraph* BestMacro = nullptr;
		int32 BestMacroScore = 0;
		// Reason of the first loosely matching animation asset that was refused. It is answered
		// only if nothing else matched.
		FString SkeletonMismatch;
		// Set when an animation graph refused an impure node whose name equals the query; it turns
		// the general not-found answer into SCHEMA_MISMATCH.
		bool bImpureNameMatched = false;

		// The second test ignores spaces on both sides, so the query "foreachloop" equals the name
		// "for each loop".
		bool NameEquals(const FString& LowerName) const
		{
			return LowerName == LowerQuery || Compact(LowerName) == CompactQuery;
		}

		// Prefix test with and without spaces: "foreach" fails against "for each loop" as written
		// but fits its compact form "foreachloop".
		bool NameStartsWith(const FString& LowerName) const
		{
			return LowerName.StartsWith(LowerQuery, ESearchCase::CaseSensitive) || Compact(LowerName).StartsWith(CompactQuery, ESearchCase::CaseSensitive);
		}

		// Whole words count here, not parts of words: "print" is a word of "quick print" but not
		// of "blueprint".
		static bool HasWord(const FString& LowerText, const FString& Word)
		{
			// Splitting happens at spaces alone, so punctuation stays attached to its word, and a
			// query that itself contains a space cannot match in this tier.
			TArray<FString> Words;
			LowerText.ParseIntoArray(Words, TEXT(" "), true);
			return Words.Contains(Word);
		}

		// Ranks a match in tiers, the first that fits deciding. For the query "delay", the name
		// "Delay" gives 100, "Delay Until Next Tick" 60, "Retriggerable Delay" 40, and a name that
		// merely has "delay" among its keywords 25. 0 means no match.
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
			// Outside an animation graph the rule is simply reversed: animation nodes are refused
			// and everything else passes.
			if (!bAnimGraph) { return !bAnimNode; }
			if (!bAnimNode && !AnimSpawnerHelpers::IsPureK2Spawner(Spawner))
			{
				// The or-assignment keeps the flag once it is set, so spawners looked at later
				// cannot clear it.
				bImpureNameMatched |= !MenuName.IsEmpty() && NameEquals(MenuName.ToLower());
				return false;
			}
			return true;
		}

		// Refuses animation assets whose skeleton does not fit the Animation Blueprint. Other
		// spawners pass, and so does every spawner when the graph is not an animation graph.
		bool PassesSkeletonRule(const UBlueprintNodeSpawner* Spawner, const FString& MenuName)
		{
			bool bIsAnimAsset = false;
			const FAssetData Asset = AnimSpawnerHelpers::GetAnimAssetDataFromSpawner(Spawner, bIsAnimAsset);
			if (!bAnimGraph || !bIsAnimAsset) { return true; }
			const FString LowerName = MenuName.ToLower();
			// Wider than the scoring on purpose of reporting: a query found anywhere in the name
			// is enough for the refusal to be worth explaining. It does not make the spawner a
			// match.
			const bool bLooseMatch = NameEquals(LowerName) || LowerName.StartsWith(LowerQuery, ESearchCase::CaseSensitive) || LowerName.Contains(LowerQuery, ESearchCase::CaseSensitive);
			FString Reason;
			if (AnimSpawnerHelpers::CheckSkeletonCompatible(AnimBlueprint, Asset, Reason)) { return true; }
			// Keeps the first reason, so the answer describes one asset and is not overwritten by
			// later refusals.
			if (bLooseMatch && SkeletonMismatch.IsEmpty()) { SkeletonMismatch = Reason; }
			return false;
		}

		// Keeps the best-scoring spawner that passes every rule. On equal scores the one met first
		// stays, so the order of the database decides between them.
		void SearchActionDatabase()
		{
			for (const TPair<const UObject*, FBlueprintActionDatabase::FActionList>& Group : FBlueprintActionDatabase::Get().GetAllActions())
			{
				for (const UBlueprintNodeSpawner* Spawner : Group.Value)
				{
					if (!Spawner) { continue; }
					// The menu texts are filled in on demand, so the spec is primed before its
					// name and keywords are read. No target graph is given, which yields the
					// default texts.
					const FBlueprintActionUiSpec& Spec = Spawner->PrimeDefaultUiSpec(nullptr);
					const FString MenuName = Spec.MenuName.ToString();
					if (!PassesAnimRules(Spawner, MenuName) || MenuName.IsEmpty()) { continue; }
					// The animation and skeleton rules also record why a name was refused. They
					// must run before the score check, which would skip a name that merely
					// contains the query.
					if (!PassesSkeletonRule(Spawner, MenuName) || !PassesClassFilter(Spawner, ClassFilter)) { continue; }
					const int32 Score = ScoreSpawner(MenuName, Spec.Keywords.ToString());
					if (Score <= BestSpawnerScore) { continue; }
					BestSpawner = Spawner;
					BestSpawnerScore = Score;
					BestSpawnerName = MenuName;
					// 100 is the highest score and replacement needs a higher one, so searching on
					// could not change the result.
					if (Score == 100) { return; }
				}
			}
		}

		// Loads each library if needed and scores its macros by graph name. A library that cannot
		// be loaded is skipped, and the others are still searched.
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
					// Macros are scored by name alone with the two upper tiers of ScoreSpawner,
					// which keeps both scores comparable in ChooseNodeToInsert.
					const int32 Score = NameEquals(LowerName) ? 100 : (NameStartsWith(LowerName) ? 60 : 0);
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
		// The skeleton class comes first because it already carries variables added since the last
		// full compile.
		return Blueprint->SkeletonGeneratedClass ? Blueprint->SkeletonGeneratedClass.Get() : Blueprint->GeneratedClass.Get();
	}

	// Reduces a request text or menu name to a comparable key: " Get Health Bar " is trimmed,
	// loses "Get " and becomes "healthbar". "GetHealth" has no space after the prefix and stays
	// "gethealth".
	FString GetterKey(const FString& Name)
	{
		FString Key = Name.TrimStartAndEnd();
		if (Key.StartsWith(TEXT("get "), ESearchCase::IgnoreCase)) { Key.RemoveAt(0, 4); }
		return Compact(Key.ToLower());
	}

	// True for object properties whose class derives from ActorComponent. An array of components
	// is not an object property and counts as an ordinary member.
	bool IsComponentProperty(const FProperty* Property)
	{
		const FObjectPropertyBase* ObjectProperty = CastField<FObjectPropertyBase>(Property);
		// Looks the class up among loaded objects without loading it; if it is not found, the
		// result is false for every property.
		const UClass* ActorComponent = FindObject<UClass>(nullptr, TEXT("/Script/Engine.ActorComponent"));
		return ObjectProperty && ObjectProperty->PropertyClass && ActorComponent && ObjectProperty->PropertyClass->IsChildOf(ActorComponent);
	}

	// Returns the property's own spelling, not the caller's, because the getter node refers to the
	// variable by that name. Inherited properties are searched too, and an empty string means
	// nothing matched.
	FString FindGetterProperty(const UBlueprint* Blueprint, const FString& Name, bool bComponents)
	{
		const FString Key = GetterKey(Name);
		const UClass* Class = GetterSearchClass(Blueprint);
		if (Key.IsEmpty() || !Class) { return FString(); }
		for (TFieldIterator<FProperty> It(Class); It; ++It)
		{
			// bComponents splits the properties into two groups without overlap, so a name found
			// by one of the two lookups below belongs to that group alone.
			if (IsComponentProperty(*It) == bComponents && Compact(It->GetName().ToLower()) == Key) { return It->GetName(); }
		}
		return FString();
	}
}

// Considers component properties only, and returns an empty string when the Blueprint has no class
// or no such component.
FString ResolveComponentGetterVariable(const UBlueprint* Blueprint, const FString& Name)
{
	return FindGetterProperty(Blueprint, Name, true);
}

// Covers the properties that the component lookup leaves out; callers that want either kind have
// to ask both.
FString ResolveMemberVariableGetter(const UBlueprint* Blueprint, const FString& Name)
{
	return FindGetterProperty(Blueprint, Name, false);
}

namespace
{
	/** The request's "node" text as a choice; false (with the failure answered) when nothing matches. */
	bool ChooseNodeToInsert(FInsertMatcher& Matcher, const UBlueprint* Blueprint, const FString& NodeText, const FHttpResultCallback& OnComplete, FInsertChoice& OutChoice)
	{
		Matcher.SearchActionDatabase();
		// Macros are left out for animation graphs, so BestMacro stays null there and the next
		// test falls through to the spawner.
		if (!Matcher.bAnimGraph) { Matcher.SearchStandardMacros(); }
		// A tie goes to the macro: with 60 on both sides the macro is taken, while a spawner at
		// 100 beats a macro at 60.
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
		// Getters are a fallback for texts that neither search scored. Even a keyword match of 25
		// returns before this point, so a variable is reached only when the menu offers nothing.
		OutChoice.GetterProperty = ResolveComponentGetterVariable(Blueprint, NodeText);
		if (OutChoice.GetterProperty.IsEmpty()) { OutChoice.GetterProperty = ResolveMemberVariableGetter(Blueprint, NodeText); }
		if (!OutChoice.GetterProperty.IsEmpty())
		{
			OutChoice.MenuName = FString::Printf(TEXT("Get %s"), *OutChoice.GetterProperty);
			return true;
		}
		// From here on the failure is answered, most specific cause first: a refused skeleton,
		// then an exact name that was impure, then a plain not-found with hints for the kind of
		// graph.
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
				? TArray<FString>{ TEXT("This is an animation graph. Use anim node menu names like \"Blend\", \"Layered blend per bone\", \"State Machine\", \"Slot 'DefaultSlot'\", or \"Play 'AssetName'\" for an asset player."),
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
		Graph->AddNode(Node, false, false);
		Node->CreateNewGuid();
		Node->PostPlacedNewNode();
		// Pins come last because they are built from what the node refers to. The caller must
		// therefore set the variable or macro before calling this function.
		Node->AllocateDefaultPins();
	}

	// Builds the node in the order getter, macro, spawner. The last line dereferences Spawner
	// without a test, so the choice must come from a ChooseNodeToInsert call that returned true.
	UEdGraphNode* CreateChosenNode(UEdGraph* Graph, const FInsertChoice& Choice)
	{
		if (!Choice.GetterProperty.IsEmpty())
		{
			UK2Node_VariableGet* Getter = NewObject<UK2Node_VariableGet>(Graph);
			// A self member is looked up on the Blueprint's own class, inherited members included,
			// which is where FindGetterProperty found the name.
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
		// The origin is a provisional position, since HandleInsertNode passes the node to the
		// layout later. The result can be null, which the caller has to check.
		return Choice.Spawner->Invoke(Graph, IBlueprintNodeBinder::FBindingSet(), FVector2D(0.0, 0.0));
	}

	UEdGraphNode* FindFirstNodeNamed(const UEdGraph* Graph, const FString& Name)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node && Node->GetName().Equals(Name, ESearchCase::IgnoreCase)) { return Node; }
		}
		return nullptr;
	}

	// Null counts as not exec, so the result of FindPin can be passed in without a test of its
	// own.
	bool IsExec(const UEdGraphPin* Pin)
	{
		return Pin && Pin->PinType.PinCategory == UEdGraphSchema_K2::PC_Exec;
	}

	// The node's pin order decides when several pins qualify; with bExec false, direction is the
	// sole condition.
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

	/** Re-routes the source's previous link through the new node, or explains why the earlier target is loose. */
	FString SpliceOutcome(const UEdGraphSchema* Schema, UEdGraphNode* NewNode, UEdGraphPin* PreviousTarget, bool bSplice, const FString& NodeText, const FString& PinText)
	{
		// Without splice the old link is not restored. The message names both ends of it so that
		// the caller can rewire it.
		if (!bSplice)
		{
			return PreviousTarget ? FString::Printf(TEXT("; note: %s.%s previously linked to %s.%s and is now disconnected (pass splice=true to re-route it through the new node)"),
				*NodeText, *PinText, *PinOwnerName(PreviousTarget), *PreviousTarget->PinName.ToString()) : FString();
		}
		if (!PreviousTarget) { return TEXT("; splice: source pin had no existing link (plain append)"); }
		UEdGraphPin* ExecOut = NewNode->FindPin(TEXT("then"), EGPD_Output);
		// Prefers an exec output called "then" and falls back to the first exec output. The test
		// also covers a missing pin and a pin of that name that is not exec.
		if (!IsExec(ExecOut)) { ExecOut = FirstPin(NewNode, EGPD_Output, true); }
		const FString TargetNode = PinOwnerName(PreviousTarget);
		const FString TargetPin = PreviousTarget->PinName.ToString();
		if (!ExecOut)
		{
			return FString::Printf(TEXT("; splice skipped: inserted node has no exec output \u2014 %s.%s is now disconnected, rewire it with edit_blueprint"), *TargetNode, *TargetPin);
		}
		// Records the earlier target for undo before its links change; the graph and the source
		// node were recorded by the callers.
		if (PreviousTarget->GetOwningNode()) { PreviousTarget->GetOwningNode()->Modify(); }
		const FString Names = FString::Printf(TEXT("%s.%s -> %s.%s"), *NewNode->GetName(), *ExecOut->PinName.ToString(), *TargetNode, *TargetPin);
		// Completes the splice. With A.then -> C.execute and a new node B, the caller has already
		// made A.then -> B.execute, and this adds B.then -> C.execute.
		return Schema->TryCreateConnection(ExecOut, PreviousTarget)
			? FString::Printf(TEXT("; spliced: %s (previous link re-routed through the new node)"), *Names)
			: FString::Printf(TEXT("; splice failed: schema rejected %s \u2014 rewire it with edit_blueprint"), *Names);
	}

	// Links an exec output of an existing node to the new node's first exec input. The pin name
	// defaults to "then", and each outcome, success or not, comes back as a sentence.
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
		// Must be read before connecting: an exec output holds a single link, so the schema breaks
		// the old one while making the new one, and the earlier target would be lost.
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

	// Counterpart of ConnectFromExec for animation graphs, where pose pins are linked and not exec
	// pins. There is no splice here, and an empty pin name selects the first pose output.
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
		// Needed for a pin given by name, which may be any output of the source, such as a plain
		// float.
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
		// Asked first because TryCreateConnection returns just true or false, while this response
		// carries the schema's reason. A missing schema is turned into a refusal, so the next line
		// stops before using the null pointer.
		const FPinConnectionResponse Answer = Schema ? Schema->CanCreateConnection(SourcePin, PoseInput) : FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT(""));
		if (Answer.Response != CONNECT_RESPONSE_DISALLOW && Schema->TryCreateConnection(SourcePin, PoseInput))
		{
			return FString::Printf(TEXT("wired pose %s.%s -> %s.%s"), *NodeText, *SourcePin->PinName.ToString(), *NewNode->GetName(), *PoseInput->PinName.ToString());
		}
		const FString Why = Answer.Message.ToString();
		return FString::Printf(TEXT("connect_from failed: %s"), Why.IsEmpty() ? TEXT("schema rejected the pose connection (check local vs component space)") : *Why);
	}

	// Links an output of the new node to an existing node. With a pin name, that input alone is
	// tried; without one, each input of the target is tried in pin order.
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
		// Target inputs form the outer loop, so the target's pin order has priority. For a target
		// starting with an exec input, a new exec node is linked there, while a pure node has no
		// output that fits and the search moves on to the data inputs.
		for (UEdGraphPin* Input : Inputs)
		{
			for (UEdGraphPin* Output : NewNode->Pins)
			{
				if (!Output || Output->Direction != EGPD_Output) { continue; }
				// Only an outright refusal is skipped. Responses that allow the link by breaking
				// an existing one or adding a conversion are accepted too.
				if (Schema->CanCreateConnection(Output, Input).Response == CONNECT_RESPONSE_DISALLOW) { continue; }
				Target->Modify();
				const FString Names = FString::Printf(TEXT("%s.%s -> %s.%s"), *NewNode->GetName(), *Output->PinName.ToString(), *NodeText, *Input->PinName.ToString());
				// The first allowed pair settles the result: if making the link still fails, no
				// further pair is tried.
				return Schema->TryCreateConnection(Output, Input) ? FString::Printf(TEXT("wired %s"), *Names)
					: FString::Printf(TEXT("connect_to failed: schema rejected %s%s"), *Names, LeaveItInserted);
			}
		}
		return PinText.IsEmpty() ? FString::Printf(TEXT("connect_to skipped: no compatible output on the inserted node fits any input of '%s'%s"), *NodeText, LeaveItInserted)
			: FString::Printf(TEXT("connect_to skipped: no compatible output on the inserted node fits '%s.%s'%s"), *NodeText, *PinText, LeaveItInserted);
	}

	// Describes one pin for the caller. Subcategory, pose, default and hidden fields are written
	// only when they apply, so an absent field means none, empty or false.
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
			Entry->SetStringField(TEXT("pose_space"), UAnimationGraphSchema::IsComponentSpacePosePin(Pin->PinType) ? TEXT("component") : TEXT("local"));
		}
		SetIfNotEmpty(Entry, TEXT("default"), Pin->DefaultValue);
		if (Pin->bHidden) { Entry->SetBoolField(TEXT("hidden"), true); }
		return Entry;
	}

	// Has to run after the compile, because it reads the Blueprint's status and the messages
	// gathered in the log.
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
		// Warnings do not count as failure; only the error status makes this false.
		Data->SetBoolField(TEXT("compile_success"), Blueprint->Status != BS_Error);
		TArray<TSharedPtr<FJsonValue>> Errors;
		for (const TSharedRef<FTokenizedMessage>& Message : Log.Messages)
		{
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

// Sends exactly one answer on every path and returns true even for failures, which tells the HTTP
// router that the request was handled.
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
	Matcher.LowerQuery = NodeText.ToLower();
	Matcher.CompactQuery = Compact(Matcher.LowerQuery);
	Matcher.ClassFilter = ReadText(Body, TEXT("class"));
	Matcher.bAnimGraph = AnimSpawnerHelpers::IsAnimNodeGraph(Graph);
	Matcher.AnimBlueprint = Matcher.bAnimGraph ? Cast<UAnimBlueprint>(Blueprint) : nullptr;
	FInsertChoice Choice;
	if (!ChooseNodeToInsert(Matcher, Blueprint, NodeText, OnComplete, Choice)) { return true; }

	// Stays open until the function returns, so spawning, wiring and layout undo together as one
	// step.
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
	// Set by TryGetObjectField to point into Body, so Body must outlive its use.
	const TSharedPtr<FJsonObject>* FromSpec = nullptr;
	if (Body->TryGetObjectField(TEXT("connect_from"), FromSpec))
	{
		FromResult = Matcher.bAnimGraph ? ConnectFromPose(Graph, NewNode, *FromSpec) : ConnectFromExec(Graph, NewNode, *FromSpec);
	}
	const TSharedPtr<FJsonObject>* ToSpec = nullptr;
	if (Body->TryGetObjectField(TEXT("connect_to"), ToSpec)) { ToResult = ConnectTo(Graph, NewNode, *ToSpec); }

	TSet<UEdGraphNode*> Unanchored;
	// Runs after wiring so that the new links already exist when the node is placed. The nodes
	// reported in Unanchored are handed on to RecordUnanchoredSpawns.
	FOrvaneAILayout::PlaceNewNodes(Graph, { NewNode }, &Unanchored, false);
	RecordUnanchoredSpawns(BlueprintText, Unanchored);
	if (bAutoLayout) { FOrvaneAILayout::FormatNodes(Graph, { NewNode }, false, false); }

	FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
	FCompilerResultsLog Log;
	// A failed compile does not remove the node; the Blueprint is still passed on for saving and
	// the errors go into the answer.
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
	AutoSaveBlueprint(Blueprint);
	SendSuccess(OnComplete, InsertAnswer(NewNode, Choice.MenuName, Blueprint, Log, FromResult, ToResult));
	return true;
}

#undef LOCTEXT_NAMESPACE
