/*
 * Serves the plugin's tools in three ways: it finds Blueprints and their graphs from names or
 * addresses, turns type text into pin types, and saves changed packages. FindGraph picks one of
 * three searches by the form of the text, and all of them rest on TopLevelGraphs and
 * GetChildGraphs; an ambiguous text gives null and may offer candidates. ParsePinTypeString peels
 * off one container level and calls itself for the element. The auto-save functions write through
 * WritePackage, which notes failures in a list that TakeFailedAutoSaves hands over and clears.
 */
#include "Common/OrvaneAIUtils.h"
#include "Common/OrvaneAIUnsavedReferences.h"
#include "Animation/OrvaneAIAnimationTools.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

#include "AnimGraphNode_StateMachineBase.h"
#include "AnimStateEntryNode.h"
#include "AnimStateNodeBase.h"
#include "AnimStateTransitionNode.h"
#include "AnimationGraph.h"
#include "AnimationStateMachineGraph.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraphSchema_K2.h"
#include "Engine/Blueprint.h"
#include "HAL/PlatformMisc.h"
#include "Misc/PackageName.h"
#include "Modules/ModuleManager.h"
#include "Module/OrvaneAIModule.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/TopLevelAssetPath.h"
#include "UObject/UObjectGlobals.h"

#include <mutex>

namespace
{
	// ------------------------------------------------------------------------------------------------------
	// Graph lookups

	/** The graph lists a name or address starts from, in search order. */
	TArray<UEdGraph*> TopLevelGraphs(const UBlueprint* Blueprint)
	{
		TArray<UEdGraph*> Graphs;
		auto AddAll = [&Graphs](const TArray<TObjectPtr<UEdGraph>>& List)
		{
			// Null entries are dropped here, so callers may use every graph without a check.
			for (UEdGraph* Graph : List) { if (Graph) { Graphs.Add(Graph); } }
		};
		// The order matters: where two top-level graphs match a name, the searches take the first
		// one in this list.
		AddAll(Blueprint->UbergraphPages);
		AddAll(Blueprint->FunctionGraphs);
		AddAll(Blueprint->MacroGraphs);
		AddAll(Blueprint->EventGraphs);
		for (const FBPInterfaceDescription& Interface : Blueprint->ImplementedInterfaces) { AddAll(Interface.Graphs); }
		return Graphs;
	}

	/** Graphs that animation nodes own: a state machine's graph, a transition's rule and blend graphs, a state's graph. */
	void AppendGraphsOwnedByNode(const UEdGraphNode* Node, TArray<UEdGraph*>& OutGraphs)
	{
		// A transition node is also a state node base, so it has to be tested before that base;
		// otherwise its custom blend graph would be missed. Graphs added here may be null, and
		// GetChildGraphs filters them out.
		if (const UAnimGraphNode_StateMachineBase* StateMachine = Cast<UAnimGraphNode_StateMachineBase>(Node))
		{
			OutGraphs.Add(StateMachine->EditorStateMachineGraph);
		}
		else if (const UAnimStateTransitionNode* Transition = Cast<UAnimStateTransitionNode>(Node))
		{
			OutGraphs.Add(Transition->BoundGraph);
			OutGraphs.Add(Transition->CustomTransitionGraph);
		}
		else if (const UAnimStateNodeBase* State = Cast<UAnimStateNodeBase>(Node))
		{
			OutGraphs.Add(State->GetBoundGraph());
		}
	}

	// Lists the direct children: first the graph's own subgraphs, then those its animation nodes
	// own. AddUnique is needed because one graph can be reachable both ways.
	void GetChildGraphs(const UEdGraph* Graph, TArray<UEdGraph*>& OutChildren)
	{
		for (UEdGraph* SubGraph : Graph->SubGraphs)
		{
			if (SubGraph) { OutChildren.AddUnique(SubGraph); }
		}
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node) { continue; }
			TArray<UEdGraph*> Owned;
			AppendGraphsOwnedByNode(Node, Owned);
			for (UEdGraph* Child : Owned) { if (Child) { OutChildren.AddUnique(Child); } }
		}
	}

	/** Blanks become underscores before trimming, so only other whitespace at the ends is dropped. */
	FString NormalizeGraphSegment(const FString& Segment)
	{
		// "Walk Run" and "walk_run" both become "walk_run", so callers can write either form.
		FString Normalized = Segment.Replace(TEXT(" "), TEXT("_"));
		Normalized.TrimStartAndEndInline();
		return Normalized.ToLower();
	}

	// The second argument must already have gone through NormalizeGraphSegment; only the graph's
	// name is normalized here.
	bool SegmentMatches(const UEdGraph* Graph, const FString& NormalizedSegment)
	{
		return NormalizeGraphSegment(Graph->GetName()).Equals(NormalizedSegment, ESearchCase::IgnoreCase);
	}

	FString StateNameOf(const UAnimStateNodeBase* State)
	{
		// A transition end without a state gives an empty name, which matches no endpoint because
		// empty endpoints are refused.
		return State ? State->GetStateName() : FString();
	}

	/**
	 * A transition endpoint "From->To[#N][@blend]" inside one state machine graph. An ambiguous endpoint offers the
	 * full address of each transition it could mean, below the machine's address (MachineAddress).
	 */
	UEdGraph* ResolveEndpointInSM(UEdGraph* Graph, const FString& Segment, const FString& MachineAddress, TArray<FString>* Candidates)
	{
		// Example: "Idle->Walk#2@blend" splits into From "Idle" and Rest "Walk#2@blend". The blend
		// suffix comes off first, then the number 2, which leaves "Walk" as the target.
		const int32 Arrow = Segment.Find(TEXT("->"), ESearchCase::CaseSensitive);
		if (Arrow == INDEX_NONE) { return nullptr; }
		const FString From = Segment.Left(Arrow).TrimStartAndEnd();
		FString Rest = Segment.Mid(Arrow + 2).TrimStartAndEnd();

		bool bBlend = false;
		int32 At = INDEX_NONE;
		// An "@" followed by anything but "blend" stays part of the state name.
		if (Rest.FindLastChar(TEXT('@'), At) && Rest.Mid(At + 1).TrimStartAndEnd().ToLower() == TEXT("blend"))
		{
			bBlend = true;
			Rest = Rest.Left(At).TrimStartAndEnd();
		}
		int32 Number = 1;
		bool bNumbered = false;
		int32 Hash = INDEX_NONE;
		if (Rest.FindLastChar(TEXT('#'), Hash))
		{
			const FString NumberText = Rest.Mid(Hash + 1).TrimStartAndEnd();
			// A "#" without a number after it likewise stays part of the state name.
			if (!NumberText.IsEmpty() && NumberText.IsNumeric())
			{
				Number = FCString::Atoi(*NumberText);
				bNumbered = true;
				Rest = Rest.Left(Hash).TrimStartAndEnd();
			}
		}
		const FString& To = Rest;
		if (From.IsEmpty() || To.IsEmpty()) { return nullptr; }

		TArray<UAnimStateTransitionNode*> Matches;
		// In a graph that is not a state machine there are no matches, and the result is null.
		if (Cast<UAnimationStateMachineGraph>(Graph))
		{
			const FString WantedFrom = NormalizeGraphSegment(From);
			const FString WantedTo = NormalizeGraphSegment(To);
			// Matches are gathered in the order of the graph's nodes, and "#N" counts in that
			// order from 1. Adding or removing a transition between the same two states can
			// therefore change what a number means.
			for (UEdGraphNode* Node : Graph->Nodes)
			{
				UAnimStateTransitionNode* Transition = Cast<UAnimStateTransitionNode>(Node);
				if (!Transition) { continue; }
				if (NormalizeGraphSegment(StateNameOf(Transition->GetPreviousState())).Equals(WantedFrom, ESearchCase::IgnoreCase)
					&& NormalizeGraphSegment(StateNameOf(Transition->GetNextState())).Equals(WantedTo, ESearchCase::IgnoreCase))
				{
					Matches.Add(Transition);
				}
			}
		}

		const UAnimStateTransitionNode* Chosen = nullptr;
		if (Matches.Num() == 0) { return nullptr; }
		if (bNumbered)
		{
			// With two matches, "#0" and "#3" both give null; a wrong number does not fall back to
			// another transition.
			if (Number < 1 || Number > Matches.Num()) { return nullptr; }
			Chosen = Matches[Number - 1];
		}
		else if (Matches.Num() == 1) { Chosen = Matches[0]; }
		else
		{
			// Without a number, several matches are an ambiguity. Each candidate carries its
			// number, so passing it back selects exactly one transition.
			if (Candidates)
			{
				for (int32 Index = 1; Index <= Matches.Num(); ++Index)
				{
					const UAnimStateTransitionNode* Match = Matches[Index - 1];
					if (!(bBlend ? Match->CustomTransitionGraph.Get() : Match->BoundGraph.Get())) { continue; } // offered only when it names a graph
					Candidates->Add(FString::Printf(TEXT("%s/%s->%s#%d%s"), *MachineAddress, *StateNameOf(Match->GetPreviousState()),
						*StateNameOf(Match->GetNextState()), Index, bBlend ? TEXT("@blend") : TEXT("")));
				}
			}
			return nullptr;
		}
		// Null when the chosen transition has no graph of the wanted kind, for example no custom
		// blend graph.
		return bBlend ? Chosen->CustomTransitionGraph.Get() : Chosen->BoundGraph.Get();
	}

	// Walks down from a top-level graph, one segment per level. Any segment that finds nothing
	// sets Current to null, which ends the loop and becomes the result.
	UEdGraph* ResolveGraphPath(UBlueprint* Blueprint, const TArray<FString>& Segments, TArray<FString>* Candidates)
	{
		if (Segments.Num() == 0) { return nullptr; }
		const FString First = NormalizeGraphSegment(Segments[0]);
		UEdGraph* Current = nullptr;
		for (UEdGraph* Graph : TopLevelGraphs(Blueprint))
		{
			if (SegmentMatches(Graph, First)) { Current = Graph; break; }
		}
		// Address is built from the graphs' real names and not from the caller's spelling, so that
		// candidates show the names as they are in the Blueprint.
		FString Address = Current ? Current->GetName() : FString();
		for (int32 Index = 1; Current && Index < Segments.Num(); ++Index)
		{
			const FString& Segment = Segments[Index];
			// The arrow marks a transition endpoint, so such a segment is not compared with the
			// names of child graphs.
			if (Segment.Contains(TEXT("->")))
			{
				Current = ResolveEndpointInSM(Current, Segment, Address, Candidates);
				continue;
			}
			const FString Wanted = NormalizeGraphSegment(Segment);
			TArray<UEdGraph*> Children;
			GetChildGraphs(Current, Children);
			UEdGraph* Next = nullptr;
			for (UEdGraph* Child : Children)
			{
				// Among children whose names match alike, the first one wins; no candidates are
				// offered at this step.
				if (SegmentMatches(Child, Wanted)) { Next = Child; break; }
			}
			Current = Next;
			if (Current) { Address += TEXT("/") + Current->GetName(); }
		}
		return Current;
	}

	void SortCaseInsensitive(TArray<FString>& Texts)
	{
		Texts.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
	}

	/** A bare endpoint is searched in every state machine below the animation graph; there is none without one. */
	UEdGraph* FindEndpointInAnyStateMachine(UBlueprint* Blueprint, const FString& Text, TArray<FString>* Candidates)
	{
		UEdGraph* AnimGraph = OrvaneAIUtils::FindAnimGraph(Blueprint);
		if (!AnimGraph) { return nullptr; }
		TMap<UEdGraph*, FString> Table;
		// The table maps each graph below the animation graph to its path, which serves as the
		// machine address in candidates.
		OrvaneAIUtils::CollectGraphsRecursive(AnimGraph, FString(), Table);
		TArray<UEdGraph*> Hits;
		TArray<FString> Combined;
		for (const TPair<UEdGraph*, FString>& Entry : Table)
		{
			if (!Cast<UAnimationStateMachineGraph>(Entry.Key)) { continue; }
			TArray<FString> Local;
			// Local receives the candidates of one machine. They are kept apart because they
			// matter only if no machine gives a clear hit.
			if (UEdGraph* Hit = ResolveEndpointInSM(Entry.Key, Text, Entry.Value, &Local)) { Hits.AddUnique(Hit); }
			Combined.Append(Local);
		}
		// One clear hit wins even if the same endpoint is ambiguous in another machine. Hits in
		// two machines give null.
		if (Hits.Num() == 1) { return Hits[0]; }
		if (Hits.Num() == 0 && Candidates && Combined.Num() > 0)
		{
			SortCaseInsensitive(Combined);
			Candidates->Append(Combined);
		}
		return nullptr;
	}

	/**
	 * The address that names the graph again: a transition's rule graph (and its custom blend graph) by its endpoint
	 * address below its state machine, since the graphs of all transitions may share one object name; any other graph
	 * by its path of graph names.
	 */
	FString UsableAddress(UEdGraph* Graph, const TMap<UEdGraph*, FString>& Paths)
	{
		// A transition's graphs have the transition node as their outer, which leads from the
		// graph back to its machine.
		UAnimStateTransitionNode* Transition = Cast<UAnimStateTransitionNode>(Graph->GetOuter());
		UEdGraph* Machine = Transition ? Transition->GetGraph() : nullptr;
		const FString* MachinePath = Machine ? Paths.Find(Machine) : nullptr;
		const bool bRule = Transition && Transition->BoundGraph == Graph;
		const bool bBlend = Transition && Transition->CustomTransitionGraph == Graph;
		// Anything but a rule or blend graph of a listed machine keeps its plain path. Graph
		// itself must be in Paths, since FindChecked asserts on a missing key.
		if (!MachinePath || (!bRule && !bBlend)) { return Paths.FindChecked(Graph); }
		TArray<UAnimStateTransitionNode*> AllTransitions;
		for (UEdGraphNode* Node : Machine->Nodes)
		{
			if (UAnimStateTransitionNode* Other = Cast<UAnimStateTransitionNode>(Node)) { AllTransitions.Add(Other); }
		}
		const FString Address = AnimReadHelpers::TransitionEndpointAddress(*MachinePath, Transition, AllTransitions);
		return bBlend ? Address + TEXT("@blend") : Address;
	}

	UEdGraph* FindGraphByName(UBlueprint* Blueprint, const FString& Name, TArray<FString>* Candidates)
	{
		const TArray<UEdGraph*> TopLevel = TopLevelGraphs(Blueprint);
		// An exact top-level name is tried first, so a nested graph of the same name does not make
		// it ambiguous.
		for (UEdGraph* Graph : TopLevel)
		{
			if (Graph->GetName().Equals(Name, ESearchCase::IgnoreCase)) { return Graph; }
		}

		TMap<UEdGraph*, FString> Table;
		// One table is shared by all top-level graphs, so a graph reachable from two of them is
		// listed once, under the path found first.
		for (UEdGraph* Graph : TopLevel) { OrvaneAIUtils::CollectGraphsRecursive(Graph, FString(), Table); }
		const FString Wanted = NormalizeGraphSegment(Name);
		TArray<UEdGraph*> Matches;
		TArray<FString> MatchPaths;
		for (const TPair<UEdGraph*, FString>& Entry : Table)
		{
			if (!SegmentMatches(Entry.Key, Wanted)) { continue; }
			Matches.Add(Entry.Key);
			MatchPaths.AddUnique(UsableAddress(Entry.Key, Table));
		}
		// A looser, normalized match must be unique in the whole Blueprint; otherwise the caller
		// gets the sorted addresses to choose from.
		if (Matches.Num() == 1) { return Matches[0]; }
		if (Matches.Num() > 1 && Candidates)
		{
			SortCaseInsensitive(MatchPaths);
			Candidates->Append(MatchPaths);
		}
		return nullptr;
	}

	// ------------------------------------------------------------------------------------------------------
	// Pin-type text

	/** Whether the lower-cased text opens the container word and the text closes with ">"; Inner gets the element text. */
	bool MatchContainer(const FString& Text, const FString& Lower, const TCHAR* Word, FString& OutInner)
	{
		// For "array<int>" the opening has 6 characters and the text 10, so Count is 3 and the
		// inner text is "int". It is cut from Text and not from Lower, so a path keeps its letter
		// case.
		const FString Opening = FString(Word) + TEXT("<");
		if (!Lower.StartsWith(Opening, ESearchCase::CaseSensitive) || !Text.EndsWith(TEXT(">"))) { return false; }
		const int32 Start = Opening.Len();
		const int32 Count = Text.Len() - 1 - Start;
		// "array<>" still counts as a container, with an empty element; parsing that element then
		// reports the error.
		OutInner = Count > 0 ? Text.Mid(Start, Count) : FString();
		OutInner.TrimStartAndEndInline();
		return true;
	}

	// Finds the comma between a map's key and value while ignoring commas inside angle brackets:
	// in "map<int,int>,string" it is the one at index 12, not at 7.
	int32 FindTopLevelComma(const FString& Text)
	{
		int32 Depth = 0;
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Character = Text[Index];
			if (Character == TEXT('<')) { ++Depth; }
			else if (Character == TEXT('>')) { --Depth; }
			else if (Character == TEXT(',') && Depth == 0) { return Index; }
		}
		return INDEX_NONE;
	}

	void SetError(FString* OutError, const FString& Message)
	{
		if (OutError) { *OutError = Message; }
	}

	template <typename ObjectType>
	ObjectType* FindObjectByPathOrShortName(const FString& PathOrName, const TArray<FString>& Packages, FString* OutError, const FString& KindWord)
	{
		// A slash marks a full object path, which is looked up as it stands, with no retry as a
		// short name.
		if (PathOrName.Contains(TEXT("/")))
		{
			// StaticFindObject sees objects already in memory and loads nothing, so an asset type
			// that is not loaded is reported as not found. The class argument makes the cast
			// valid.
			if (UObject* Found = StaticFindObject(ObjectType::StaticClass(), nullptr, *PathOrName)) { return static_cast<ObjectType*>(Found); }
			SetError(OutError, FString::Printf(TEXT("%s not found: %s"), *KindWord, *PathOrName));
			return nullptr;
		}
		// Packages are tried in list order: "Actor" is looked up first as /Script/Engine.Actor.
		for (const FString& Package : Packages)
		{
			const FString Path = Package + TEXT(".") + PathOrName;
			if (UObject* Found = StaticFindObject(ObjectType::StaticClass(), nullptr, *Path)) { return static_cast<ObjectType*>(Found); }
		}
		SetError(OutError, FString::Printf(TEXT("%s not found by short name: %s"), *KindWord, *PathOrName));
		return nullptr;
	}

	// One row of the table of types that need no object, just a category and sometimes a
	// subcategory.
	struct FPlainKind
	{
		// Must be lower case, like the text it is compared with.
		const TCHAR* Keyword;
		// A pointer, so that the schema's name is read when a type is parsed and not while static
		// data is still being set up.
		const FName* Category;
		const TCHAR* SubCategory;
	};

	// "float" and "double" share the real category and differ in the subcategory alone; the other
	// rows leave it empty.
	const FPlainKind PlainKinds[] = {
		{ TEXT("bool"), &UEdGraphSchema_K2::PC_Boolean, TEXT("") },
		{ TEXT("byte"), &UEdGraphSchema_K2::PC_Byte, TEXT("") },
		{ TEXT("int"), &UEdGraphSchema_K2::PC_Int, TEXT("") },
		{ TEXT("int64"), &UEdGraphSchema_K2::PC_Int64, TEXT("") },
		{ TEXT("float"), &UEdGraphSchema_K2::PC_Real, TEXT("float") },
		{ TEXT("double"), &UEdGraphSchema_K2::PC_Real, TEXT("double") },
		{ TEXT("string"), &UEdGraphSchema_K2::PC_String, TEXT("") },
		{ TEXT("name"), &UEdGraphSchema_K2::PC_Name, TEXT("") },
		{ TEXT("text"), &UEdGraphSchema_K2::PC_Text, TEXT("") },
	};

	// The script packages searched for a short name, separately for classes, structs and enums.
	struct FTypedPackageLists
	{
		TArray<FString> Classes;
		TArray<FString> Structs;
		TArray<FString> Enums;
	};

	const FTypedPackageLists& TypedPackageLists()
	{
		// The order decides which package wins: classes are sought in Engine first, structs in
		// CoreUObject first.
		static const FTypedPackageLists Lists{
			{ TEXT("/Script/Engine"), TEXT("/Script/CoreUObject") },
			{ TEXT("/Script/CoreUObject"), TEXT("/Script/Engine") },
			{ TEXT("/Script/Engine") },
		};
		return Lists;
	}

	FEdGraphPinType ParseTypedKind(const FString& Trimmed, FString* OutError)
	{
		FString Prefix;
		FString Name;
		// Splits at the first colon, so a later colon within an object path stays in Name.
		if (!Trimmed.Split(TEXT(":"), &Prefix, &Name))
		{
			SetError(OutError, FString::Printf(TEXT("Unrecognized type string: %s"), *Trimmed));
			return FEdGraphPinType();
		}
		// The prefix is accepted in any letter case; the name keeps its own.
		Prefix = Prefix.ToLower();
		Prefix.TrimStartAndEndInline();
		Name.TrimStartAndEndInline();
		if (Name.IsEmpty())
		{
			SetError(OutError, FString::Printf(TEXT("Missing path after '%s:'"), *Prefix));
			return FEdGraphPinType();
		}

		const FTypedPackageLists& Lists = TypedPackageLists();
		FEdGraphPinType Result;
		UObject* Found = nullptr;
		if (Prefix == TEXT("object") || Prefix == TEXT("softobject") || Prefix == TEXT("class"))
		{
			Found = FindObjectByPathOrShortName<UClass>(Name, Lists.Classes, OutError, TEXT("Class"));
			Result.PinCategory = Prefix == TEXT("object") ? UEdGraphSchema_K2::PC_Object
				: Prefix == TEXT("softobject") ? UEdGraphSchema_K2::PC_SoftObject : UEdGraphSchema_K2::PC_Class;
		}
		else if (Prefix == TEXT("struct"))
		{
			Found = FindObjectByPathOrShortName<UScriptStruct>(Name, Lists.Structs, OutError, TEXT("Struct"));
			Result.PinCategory = UEdGraphSchema_K2::PC_Struct;
		}
		else if (Prefix == TEXT("enum"))
		{
			Found = FindObjectByPathOrShortName<UEnum>(Name, Lists.Enums, OutError, TEXT("Enum"));
			// An enum pin is a byte pin whose subcategory object is the enum.
			Result.PinCategory = UEdGraphSchema_K2::PC_Byte;
		}
		else
		{
			SetError(OutError, FString::Printf(TEXT("Unrecognized type string: %s"), *Trimmed));
			return FEdGraphPinType();
		}
		// The lookup has already set the error. A pin type without a category is the sign of
		// failure throughout this parser.
		if (!Found) { return FEdGraphPinType(); }
		Result.PinSubCategoryObject = Found;
		return Result;
	}

	// ------------------------------------------------------------------------------------------------------
	// Auto-save

	bool IsSavingSwitchedOff()
	{
		// "1" or "true" in any case turns saving off; an unset variable or any other value leaves
		// it on.
		const FString Value = FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANEAI_EVAL_ALLOW"));
		return Value == TEXT("1") || Value.Equals(TEXT("true"), ESearchCase::IgnoreCase);
	}

	/** Packages whose auto-save failed and that no answer has reported yet (game thread only). */
	TArray<FString>& UnreportedFailedSaves()
	{
		// Built on first use and shared by WritePackage and TakeFailedAutoSaves. It has no lock,
		// so both sides belong on the game thread.
		static TArray<FString> PackageNames;
		return PackageNames;
	}

	/** Writes the package's file; a failure is logged and kept for the answer. */
	void WritePackage(UPackage* Package, UObject* Asset)
	{
		const FString PackageName = Package->GetName();
		const FString FileName = FPackageName::LongPackageNameToFilename(PackageName, FPackageName::GetAssetPackageExtension());
		FSavePackageArgs SaveArgs;
		if (!UPackage::SavePackage(Package, Asset, *FileName, SaveArgs))
		{
			UE_LOG(LogOrvaneAI, Warning, TEXT("AutoSave: failed to save %s (read-only or locked by source control?)"), *PackageName);
			// AddUnique reports a package once, even if several saves of it fail before the list
			// is taken.
			UnreportedFailedSaves().AddUnique(PackageName);
		}
	}

	void SaveChangedPackage(UObject* Asset, bool bSavingSwitchedOff)
	{
		if (!Asset || bSavingSwitchedOff) { return; }
		UPackage* Package = Asset->GetOutermost();
		// Nothing is written for a package without changes, so calling auto-save after a step that
		// changed nothing is cheap.
		if (!Package || !Package->IsDirty()) { return; }
		const FString PackageName = Package->GetName();
		// Read-only roots and malformed names are turned away before a file name is derived from
		// the package name.
		if (!FPackageName::IsValidLongPackageName(PackageName, /*bIncludeReadOnlyRoots=*/false)) { return; }
		if (PackageName.StartsWith(TEXT("/Temp/"), ESearchCase::IgnoreCase)) { return; }

		// References go first, so that their files exist by the time this package is written. A
		// failure among them is recorded and does not stop this save.
		OrvaneAIUtils::SaveNeverSavedReferences(Package);
		WritePackage(Package, Asset);
	}
}

// ----------------------------------------------------------------------------------------------------------
// Lookups

UBlueprint* OrvaneAIUtils::FindBlueprint(const FString& PathOrName)
{
	if (PathOrName.IsEmpty()) { return nullptr; }
	// Three attempts, from strict to loose: the text as a path, the path without its class suffix,
	// then the bare asset name.
	if (UBlueprint* Direct = Cast<UBlueprint>(StaticLoadObject(UBlueprint::StaticClass(), nullptr, *PathOrName))) { return Direct; }

	FString WithoutClassSuffix = PathOrName;
	// A class path such as "/Game/BP_Door.BP_Door_C" names the generated class; without "_C" it
	// names the Blueprint asset.
	if (WithoutClassSuffix.EndsWith(TEXT("_C"), ESearchCase::IgnoreCase)) { WithoutClassSuffix.LeftChopInline(2); }
	if (!WithoutClassSuffix.IsEmpty())
	{
		if (UBlueprint* FromClassPath = Cast<UBlueprint>(StaticLoadObject(UBlueprint::StaticClass(), nullptr, *WithoutClassSuffix))) { return FromClassPath; }
	}

	// "/Game/Props/BP_Door.BP_Door" is cut after the last slash and before the first dot, leaving
	// "BP_Door". A path with an outdated folder can thus still be found by its name.
	FString ShortName = WithoutClassSuffix;
	int32 SlashIndex = INDEX_NONE;
	if (ShortName.FindLastChar(TEXT('/'), SlashIndex)) { ShortName.RightChopInline(SlashIndex + 1); }
	int32 DotIndex = INDEX_NONE;
	if (ShortName.FindChar(TEXT('.'), DotIndex)) { ShortName.LeftInline(DotIndex); }
	ShortName.TrimStartAndEndInline();
	if (ShortName.IsEmpty()) { return nullptr; }

	// A short name never loads the registry itself: without it there is nothing to search.
	FAssetRegistryModule* RegistryModule = FModuleManager::GetModulePtr<FAssetRegistryModule>(TEXT("AssetRegistry"));
	if (!RegistryModule) { return nullptr; }
	TArray<FAssetData> Assets;
	RegistryModule->Get().GetAssetsByClass(FTopLevelAssetPath(TEXT("/Script/Engine.Blueprint")), Assets, /*bSearchSubClasses=*/true);

	UBlueprint* Found = nullptr;
	bool bMatched = false;
	for (const FAssetData& Asset : Assets)
	{
		if (!Asset.AssetName.ToString().Equals(ShortName, ESearchCase::IgnoreCase)) { continue; }
		if (bMatched) { return nullptr; } // a short name must name exactly one Blueprint
		// Kept apart from Found, since a matching asset that fails to load leaves Found null but
		// must still count towards ambiguity.
		bMatched = true;
		Found = Cast<UBlueprint>(Asset.GetAsset());
	}
	return Found;
}

UEdGraph* OrvaneAIUtils::FindAnimGraph(UBlueprint* Blueprint)
{
	// The cast also turns a null Blueprint away.
	if (!Cast<UAnimBlueprint>(Blueprint)) { return nullptr; }
	UEdGraph* FirstAnimationGraph = nullptr;
	for (UEdGraph* Graph : Blueprint->FunctionGraphs)
	{
		if (!Cast<UAnimationGraph>(Graph)) { continue; }
		if (Graph->GetName().Equals(TEXT("AnimGraph"), ESearchCase::IgnoreCase)) { return Graph; }
		// Used when no animation graph bears the standard name.
		if (!FirstAnimationGraph) { FirstAnimationGraph = Graph; }
	}
	return FirstAnimationGraph;
}

UEdGraphPin* OrvaneAIUtils::GetStateEntryOutputPin(const UAnimStateEntryNode* EntryNode)
{
	// Null for a null node and for one that has no pins yet.
	return EntryNode && EntryNode->Pins.Num() > 0 ? EntryNode->Pins[0] : nullptr;
}

void OrvaneAIUtils::CollectGraphsRecursive(UEdGraph* Graph, const FString& Prefix, TMap<UEdGraph*, FString>& OutGraphPaths)
{
	// The first path found for a graph is kept. The graph is added before its children are
	// visited, so a cycle ends here.
	if (!Graph || OutGraphPaths.Contains(Graph)) { return; }
	const FString Path = Prefix.IsEmpty() ? Graph->GetName() : Prefix + TEXT("/") + Graph->GetName();
	OutGraphPaths.Add(Graph, Path);
	TArray<UEdGraph*> Children;
	GetChildGraphs(Graph, Children);
	for (UEdGraph* Child : Children) { CollectGraphsRecursive(Child, Path, OutGraphPaths); }
}

UEdGraph* OrvaneAIUtils::FindGraph(UBlueprint* Blueprint, const FString& NameOrAddress, TArray<FString>* OutCandidates)
{
	if (!Blueprint) { return nullptr; }
	// An empty name means the default graph: the animation graph if there is one, otherwise the
	// first event graph page.
	if (NameOrAddress.IsEmpty())
	{
		if (UEdGraph* AnimGraph = FindAnimGraph(Blueprint)) { return AnimGraph; }
		for (UEdGraph* Page : Blueprint->UbergraphPages) { return Page; }
		return nullptr;
	}
	// Tested before the arrow, because a full address such as "AnimGraph/Locomotion/Idle->Walk"
	// contains both.
	if (NameOrAddress.Contains(TEXT("/")))
	{
		TArray<FString> Segments;
		// Empty segments are dropped, so leading or doubled slashes make no difference.
		NameOrAddress.ParseIntoArray(Segments, TEXT("/"), /*InCullEmpty=*/true);
		return ResolveGraphPath(Blueprint, Segments, OutCandidates);
	}
	if (NameOrAddress.Contains(TEXT("->"))) { return FindEndpointInAnyStateMachine(Blueprint, NameOrAddress, OutCandidates); }
	return FindGraphByName(Blueprint, NameOrAddress, OutCandidates);
}

// ----------------------------------------------------------------------------------------------------------
// Pin-type text

FEdGraphPinType OrvaneAIUtils::ParsePinTypeString(const FString& TypeText, FString* OutError)
{
	const FString Trimmed = TypeText.TrimStartAndEnd();
	if (Trimmed.IsEmpty())
	{
		SetError(OutError, TEXT("Type string is empty"));
		return FEdGraphPinType();
	}
	const FString Lower = Trimmed.ToLower();

	FString Inner;
	// The engine's pin types hold one container level; an inner container would silently lose its own.
	auto ParseElement = [OutError, &Trimmed](const FString& ElementText)
	{
		// The element goes through the whole parser, which is how an inner container shows up in
		// its ContainerType.
		const FEdGraphPinType Element = ParsePinTypeString(ElementText, OutError);
		// A failed element is passed on as it is, with its more exact error already set.
		if (Element.PinCategory.IsNone() || Element.ContainerType == EPinContainerType::None) { return Element; }
		SetError(OutError, FString::Printf(TEXT("Containers cannot be nested (a pin type has one array, set or map level): %s"), *Trimmed));
		return FEdGraphPinType();
	};
	auto AsContainer = [&ParseElement](const FString& ElementText, EPinContainerType Container)
	{
		FEdGraphPinType Element = ParseElement(ElementText);
		// Stops before the container type is set, so that a failure stays an empty pin type.
		if (Element.PinCategory.IsNone()) { return FEdGraphPinType(); }
		Element.ContainerType = Container;
		return Element;
	};
	if (MatchContainer(Trimmed, Lower, TEXT("array"), Inner) || MatchContainer(Trimmed, Lower, TEXT("tarray"), Inner))
	{
		return AsContainer(Inner, EPinContainerType::Array);
	}
	// "int[]" loses its last two characters and becomes an array of int. "int[][]" leaves "int[]"
	// as the element and is refused as nested.
	if (Trimmed.EndsWith(TEXT("[]")))
	{
		return AsContainer(Trimmed.LeftChop(2).TrimStartAndEnd(), EPinContainerType::Array);
	}
	if (MatchContainer(Trimmed, Lower, TEXT("set"), Inner) || MatchContainer(Trimmed, Lower, TEXT("tset"), Inner))
	{
		return AsContainer(Inner, EPinContainerType::Set);
	}
	if (MatchContainer(Trimmed, Lower, TEXT("map"), Inner) || MatchContainer(Trimmed, Lower, TEXT("tmap"), Inner))
	{
		const int32 Comma = FindTopLevelComma(Inner);
		if (Comma == INDEX_NONE)
		{
			SetError(OutError, FString::Printf(TEXT("map needs 'key,value' (e.g. map<int,string>): %s"), *Trimmed));
			return FEdGraphPinType();
		}
		// The key's pin type becomes the result and the value is stored inside it. For
		// "map<int,string>" the category is int, the container is Map and PinValueType describes
		// the string.
		FEdGraphPinType Key = ParseElement(Inner.Left(Comma).TrimStartAndEnd());
		if (Key.PinCategory.IsNone()) { return FEdGraphPinType(); }
		const FEdGraphPinType Value = ParseElement(Inner.Mid(Comma + 1).TrimStartAndEnd());
		if (Value.PinCategory.IsNone()) { return FEdGraphPinType(); }
		Key.ContainerType = EPinContainerType::Map;
		Key.PinValueType = FEdGraphPinType::GetTerminalTypeForPinType(Value);
		return Key;
	}
	for (const FPlainKind& Kind : PlainKinds)
	{
		if (Lower != Kind.Keyword) { continue; }
		FEdGraphPinType Result;
		Result.PinCategory = *Kind.Category;
		Result.PinSubCategory = FName(Kind.SubCategory);
		return Result;
	}
	// Trimmed and not Lower is passed on, so object names and paths keep their letter case in the
	// lookup and in messages.
	return ParseTypedKind(Trimmed, OutError);
}

// ----------------------------------------------------------------------------------------------------------
// Auto-save

void AutoSaveBlueprint(UBlueprint* Blueprint)
{
	static bool bSwitchedOff = false;
	static std::once_flag ReadSwitch;
	// The environment is read at the first call and kept for the rest of the process; changing the
	// variable later has no effect here.
	std::call_once(ReadSwitch, [] { bSwitchedOff = IsSavingSwitchedOff(); });
	SaveChangedPackage(Blueprint, bSwitchedOff);
}

void AutoSaveAsset(UObject* Asset)
{
	static bool bSwitchedOff = false;
	static std::once_flag ReadSwitch;
	// This function has its own switch, read at its own first call and independent of the one in
	// AutoSaveBlueprint.
	std::call_once(ReadSwitch, [] { bSwitchedOff = IsSavingSwitchedOff(); });
	SaveChangedPackage(Asset, bSwitchedOff);
}

bool OrvaneAIUtils::IsSameGraphName(const FString& A, const FString& B)
{
	// Uses the same normalization as the graph searches, so two names count as equal here exactly
	// when a path segment would match.
	return NormalizeGraphSegment(A).Equals(NormalizeGraphSegment(B), ESearchCase::IgnoreCase);
}

void OrvaneAIUtils::SaveNeverSavedReferences(UPackage* Package)
{
	// The list comes in save order, with each package after those it refers to. One failed write
	// does not stop the others.
	for (UPackage* Referenced : OrvaneAIUnsavedReferences::InSaveOrder(Package)) { WritePackage(Referenced, Referenced->FindAssetInPackage()); }
}

TArray<FString> OrvaneAIUtils::TakeFailedAutoSaves()
{
	// Other threads get an empty list and leave the stored names untouched.
	if (!IsInGameThread()) { return TArray<FString>(); }
	TArray<FString> PackageNames = UnreportedFailedSaves();
	// Taking the names clears them, so a failure is reported once; if a later save of the same
	// package fails, it is listed again.
	UnreportedFailedSaves().Empty();
	return PackageNames;
}

TArray<TSharedPtr<FJsonValue>> OrvaneAIUtils::StringValues(const TArray<FString>& Texts)
{
	TArray<TSharedPtr<FJsonValue>> Values;
	Values.Reserve(Texts.Num());
	for (const FString& Text : Texts) { Values.Add(MakeShared<FJsonValueString>(Text)); }
	return Values;
}

FString OrvaneAIUtils::ReadString(const FJsonObject& Object, const TCHAR* Field)
{
	// A missing field reads as an empty string, so callers cannot tell it from a field that is
	// present but empty.
	FString Value;
	Object.TryGetStringField(Field, Value);
	return Value;
}

bool OrvaneAIUtils::ReadTrue(const FJsonObject& Object, const TCHAR* Field)
{
	bool bValue = false;
	// True needs a field that can be read as a boolean and is set; a missing or unsuitable field
	// counts as false.
	return Object.TryGetBoolField(Field, bValue) && bValue;
}
