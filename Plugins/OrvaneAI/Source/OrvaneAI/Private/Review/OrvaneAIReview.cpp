// Review of agent changes: baselines of the graph a run works on, the comparison at the end of the run, the marks
// and highlights of what the agent added or changed, accept / reject / re-apply, the saved review state, and the
// move of a parked agent node at its first wire. Game thread only.
#include "Module/OrvaneAIModule.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraphUtilities.h"
#include "Engine/Blueprint.h"
#include "Animation/AnimBlueprint.h"
#include "Async/Async.h"
#include "K2Node_Composite.h"
#include "K2Node_Event.h"
#include "K2Node_Tunnel.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "AssetRegistry/AssetData.h"
#include "EditorUI/OrvaneAIBridge.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Review/OrvaneAIDiffNodeFactory.h"
#include "Layout/OrvaneAILayout.h"
#include "Common/OrvaneAIPrivateFiles.h"
#include "Common/OrvaneAIStoredFiles.h"
#include "Common/OrvaneAIRequestValues.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "Common/OrvaneAIUtils.h"
#include "EditorUI/SOrvaneAIPanel.h"
#include "ScopedTransaction.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectIterator.h"
#include "Widgets/Docking/SDockTab.h"

#define LOCTEXT_NAMESPACE "OrvaneAI"

namespace
{
	const TCHAR* const AddedComment = TEXT("Added by Orvane");

	using FNodeSnapshot = FOrvaneAIModule::FNodeSnapshot;
	using FPinSnapshot = FOrvaneAIModule::FPinSnapshot;
	using FPinModification = FOrvaneAIModule::FPinModification;
	using FLinkSnapshot = FOrvaneAIModule::FLinkSnapshot;
	using FLinkModification = FOrvaneAIModule::FLinkModification;

	/** The nodes the highlight does not draw: the review marks them with a comment instead. */
	bool IsCommentMarkedKind(const UEdGraphNode* Node)
	{
		return Node->IsA<UK2Node_Event>() || Node->IsA<UK2Node_Tunnel>() || Node->IsA<UK2Node_Composite>();
	}

	UEdGraph* FindReviewGraph(const FString& BlueprintPath, const FString& GraphName, UBlueprint** OutBlueprint = nullptr)
	{
		UBlueprint* Blueprint = BlueprintPath.IsEmpty() ? nullptr : OrvaneAIUtils::FindBlueprint(BlueprintPath);
		if (OutBlueprint) { *OutBlueprint = Blueprint; }
		return Blueprint ? OrvaneAIUtils::FindGraph(Blueprint, GraphName) : nullptr;
	}

	/** Every node with its GUID and the input pins that carry a default (value text or text value). */
	void SnapshotGraph(const FString& BlueprintPath, const FString& GraphName, TArray<FNodeSnapshot>& OutSnapshot)
	{
		OutSnapshot.Reset();
		const UEdGraph* Graph = FindReviewGraph(BlueprintPath, GraphName);
		if (!Graph) { return; }
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node) { continue; }
			FNodeSnapshot& Entry = OutSnapshot.AddDefaulted_GetRef();
			Entry.NodeName = Node->GetName();
			Entry.NodeGuid = Node->NodeGuid;
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Pin) { continue; }
				for (const UEdGraphPin* Linked : Pin->LinkedTo)
				{
					const UEdGraphNode* Other = Linked ? Linked->GetOwningNodeUnchecked() : nullptr;
					if (Other) { Entry.Links.Add({ Pin->PinName.ToString(), Pin->Direction == EGPD_Output, Other->NodeGuid, Linked->PinName.ToString() }); }
				}
				if (Pin->Direction != EGPD_Input) { continue; }
				if (Pin->DefaultValue.IsEmpty() && Pin->DefaultTextValue.IsEmpty()) { continue; }
				Entry.Pins.Add({ Pin->PinName.ToString(), Pin->DefaultValue });
			}
		}
	}

	// Links between nodes of the baseline ----------------------------------------------------------------------

	/** One end of a link as the review names it: the node's GUID and the pin's name. */
	struct FLinkEnd
	{
		FGuid NodeGuid;
		FString PinName;
		bool operator==(const FLinkEnd& Other) const { return NodeGuid == Other.NodeGuid && PinName.Equals(Other.PinName, ESearchCase::IgnoreCase); }
	};

	/** The ends a pin of a baseline node was linked to, in link order. */
	TArray<FLinkEnd> BaselineLinksOf(const FNodeSnapshot& Node, const FString& PinName, bool bOutput)
	{
		TArray<FLinkEnd> Ends;
		for (const FLinkSnapshot& Link : Node.Links)
		{
			if (Link.bOutput == bOutput && Link.PinName.Equals(PinName, ESearchCase::IgnoreCase)) { Ends.Add({ Link.LinkedNodeGuid, Link.LinkedPinName }); }
		}
		return Ends;
	}

	/**
	 * The links between nodes of the baseline that the run changed: a baseline link whose two nodes are still there
	 * but which is gone (cut), and a link between two baseline nodes that the baseline did not have (made). Links
	 * to nodes the run added or deleted are not among them: those nodes are the review's, or not part of it.
	 */
	TArray<FLinkModification> CompareLinks(const UEdGraph& Graph, const TMap<FGuid, const FNodeSnapshot*>& Baseline)
	{
		TMap<FGuid, const UEdGraphNode*> Live;
		for (const UEdGraphNode* Node : Graph.Nodes)
		{
			if (Node && Baseline.Contains(Node->NodeGuid)) { Live.Add(Node->NodeGuid, Node); }
		}
		TArray<FLinkModification> Changes;
		for (const TPair<FGuid, const UEdGraphNode*>& Pair : Live)
		{
			const UEdGraphNode* Node = Pair.Value;
			const FNodeSnapshot& Before = *Baseline.FindChecked(Pair.Key);
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Pin || Pin->Direction != EGPD_Output) { continue; }
				const FString PinName = Pin->PinName.ToString();
				const TArray<FLinkEnd> Was = BaselineLinksOf(Before, PinName, true);
				TArray<FLinkEnd> Now;
				for (const UEdGraphPin* Linked : Pin->LinkedTo)
				{
					const UEdGraphNode* Other = Linked ? Linked->GetOwningNodeUnchecked() : nullptr;
					if (Other && Live.Contains(Other->NodeGuid)) { Now.Add({ Other->NodeGuid, Linked->PinName.ToString() }); }
				}
				for (int32 Index = 0; Index < Was.Num(); ++Index)
				{
					const FLinkEnd& End = Was[Index];
					const UEdGraphNode* const* Other = Live.Find(End.NodeGuid);
					if (!Other || Now.Contains(End)) { continue; }
					const TArray<FLinkEnd> OtherWas = BaselineLinksOf(*Baseline.FindChecked(End.NodeGuid), End.PinName, false);
					const int32 ToIndex = OtherWas.IndexOfByKey(FLinkEnd{ Node->NodeGuid, PinName });
					Changes.Add({ Node->GetName(), Node->NodeGuid, PinName, (*Other)->GetName(), End.NodeGuid, End.PinName, /*bCut=*/true, Index, FMath::Max(ToIndex, 0) });
				}
				for (const FLinkEnd& End : Now)
				{
					if (Was.Contains(End)) { continue; }
					Changes.Add({ Node->GetName(), Node->NodeGuid, PinName, Live.FindChecked(End.NodeGuid)->GetName(), End.NodeGuid, End.PinName, /*bCut=*/false, 0, 0 });
				}
			}
		}
		return Changes;
	}


	/**
	 * The node of a review: name and GUID must both agree, so a newer node that took a recorded name is never touched.
	 * A change saved before GUIDs were recorded has only its node's name to go by.
	 */
	UEdGraphNode* FindRecordedNode(const UEdGraph* Graph, const FString& Name, const FGuid& Guid)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node && Node->GetName().Equals(Name, ESearchCase::IgnoreCase) && (!Guid.IsValid() || Node->NodeGuid == Guid)) { return Node; }
		}
		return nullptr;
	}

	/** Assigns a recorded pin's default text directly (no schema, no undo record); a missing node or pin is skipped. */
	void SetRecordedPin(const UEdGraph* Graph, const FPinModification& Modification, const FString& Value)
	{
		UEdGraphNode* Node = FindRecordedNode(Graph, Modification.Node, Modification.NodeGuid);
		if (!Node) { return; }
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (Pin && Pin->PinName.ToString().Equals(Modification.Pin, ESearchCase::IgnoreCase))
			{
				Pin->DefaultValue = Value;
				return;
			}
		}
	}

	/**
	 * Deletes the recorded added nodes as the editor deletes a node, so that no copy of them stays in the package
	 * to be saved; returns how many were removed.
	 */
	int32 RemoveAddedNodes(UBlueprint* Blueprint, UEdGraph* Graph, const TArray<FString>& Names, const TArray<FGuid>& Guids)
	{
		const TSet<FGuid> GuidSet(Guids);
		TArray<UEdGraphNode*> Doomed;
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node || !GuidSet.Contains(Node->NodeGuid)) { continue; }
			if (Names.ContainsByPredicate([Node](const FString& Name) { return Node->GetName().Equals(Name, ESearchCase::IgnoreCase); })) { Doomed.Add(Node); }
		}
		for (UEdGraphNode* Node : Doomed) { FBlueprintEditorUtils::RemoveNode(Blueprint, Node, /*bDontRecompile=*/true); }
		return Doomed.Num();
	}

	void RestorePins(const UEdGraph* Graph, const TArray<FPinModification>& Modifications)
	{
		for (const FPinModification& Modification : Modifications) { SetRecordedPin(Graph, Modification, Modification.Old); }
	}

	/** The two pins of a recorded link, or false when a node or pin of it is gone. */
	bool FindLinkPins(const UEdGraph* Graph, const FLinkModification& Link, UEdGraphPin*& OutFrom, UEdGraphPin*& OutTo)
	{
		UEdGraphNode* From = FindRecordedNode(Graph, Link.FromNode, Link.FromGuid);
		UEdGraphNode* To = FindRecordedNode(Graph, Link.ToNode, Link.ToGuid);
		OutFrom = From ? From->FindPin(Link.FromPin, EGPD_Output) : nullptr;
		OutTo = To ? To->FindPin(Link.ToPin, EGPD_Input) : nullptr;
		return OutFrom && OutTo;
	}

	/**
	 * Puts links back as they were before the changes (bUndo) or does the changes again; set directly on the pins,
	 * as pin defaults are, with a restored link at its old place in both pins' lists. A missing node or pin is skipped.
	 */
	void ApplyLinkModifications(const UEdGraph* Graph, const TArray<FLinkModification>& Links, bool bUndo)
	{
		for (const FLinkModification& Link : Links)
		{
			UEdGraphPin* From = nullptr;
			UEdGraphPin* To = nullptr;
			if (!FindLinkPins(Graph, Link, From, To)) { continue; }
			const bool bLink = Link.bCut == bUndo;
			const bool bLinked = From->LinkedTo.Contains(To);
			if (!bLink)
			{
				if (bLinked) { From->BreakLinkTo(To); }
				continue;
			}
			if (bLinked) { continue; }
			From->LinkedTo.Insert(To, FMath::Clamp(Link.FromIndex, 0, From->LinkedTo.Num()));
			To->LinkedTo.Insert(From, FMath::Clamp(Link.ToIndex, 0, To->LinkedTo.Num()));
		}
	}

	/** Compiled and saved as the tools leave a Blueprint, so that the disk holds what the review shows. */
	void CompileAndSaveAfterReview(UBlueprint* Blueprint)
	{
		FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
		FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, nullptr);
		AutoSaveBlueprint(Blueprint);
	}

	void SetMark(UEdGraphNode* Node)
	{
		// Set directly: the mark is not an edit of the user's and must not dirty the Blueprint.
		Node->NodeComment = AddedComment;
		Node->bCommentBubbleVisible = true;
		Node->bCommentBubblePinned = true;
	}

	/** Takes the review's mark off the node; a comment of the user's own stays. True when there was a mark. */
	bool ClearMark(UEdGraphNode* Node)
	{
		if (!Node->NodeComment.Equals(AddedComment, ESearchCase::CaseSensitive)) { return false; }
		Node->NodeComment.Reset();
		Node->bCommentBubbleVisible = false;
		Node->bCommentBubblePinned = false;
		return true;
	}

	/** A mark as the review sets it: our exact comment in a pinned bubble on a node of the kinds it marks. */
	bool CarriesReviewMark(const UEdGraphNode* Node)
	{
		return Node && IsCommentMarkedKind(Node) && Node->bCommentBubblePinned && Node->NodeComment.Equals(AddedComment, ESearchCase::CaseSensitive);
	}

	/**
	 * A mark is set directly on its node and dirties nothing, so a save during the review (the user's, or a tool's
	 * auto-save) may have written it into the package. When the package has no unsaved change, the disk holds what
	 * memory held, mark included: it is saved again without the mark. A package with unsaved changes needs nothing
	 * here; its next save leaves the mark out.
	 */
	void SaveWithoutMarks(UBlueprint* Blueprint, bool bWasSaved)
	{
		if (!Blueprint || !bWasSaved) { return; }
		Blueprint->MarkPackageDirty();
		AutoSaveBlueprint(Blueprint);
	}

	/**
	 * Clears the marks of the review's added nodes in its primary graph and keeps the package free of them; that
	 * graph, or null when it is gone.
	 */
	UEdGraph* ClearReviewMarks(const FOrvaneAIModule::FDiffState& State)
	{
		UBlueprint* Blueprint = nullptr;
		UEdGraph* Graph = FindReviewGraph(State.BlueprintPath, State.GraphName, &Blueprint);
		if (!Graph) { return nullptr; }
		const bool bWasSaved = !Blueprint->GetOutermost()->IsDirty();
		const TSet<FGuid> Marked(State.AddedNodeGuids);
		int32 Cleared = 0;
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node && Marked.Contains(Node->NodeGuid)) { Cleared += ClearMark(Node) ? 1 : 0; }
		}
		if (Cleared > 0) { SaveWithoutMarks(Blueprint, bWasSaved); }
		return Graph;
	}

	/** The stored node text split by whether the graph already holds each node (by its GUID). */
	struct FStoredNodes
	{
		/** The text of the nodes the graph lacks (the stored text unchanged when it lacks all of them). */
		FString Missing;
		/** GUIDs of the stored nodes that the graph holds. */
		TSet<FGuid> Present;
	};

	FStoredNodes SplitStoredNodes(const FString& Text, const UEdGraph* Graph)
	{
		TSet<FGuid> Live;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node) { Live.Add(Node->NodeGuid); }
		}
		TArray<FString> Lines;
		Text.ParseIntoArrayLines(Lines, /*InCullEmpty=*/false);
		FStoredNodes Split;
		FString Block;
		FGuid BlockGuid;
		int32 Depth = 0;
		for (const FString& Line : Lines)
		{
			const FString Record = Line.TrimStartAndEnd();
			if (Record.StartsWith(TEXT("Begin Object"), ESearchCase::IgnoreCase)) { ++Depth; }
			if (Depth == 0)
			{
				Split.Missing += Line + TEXT("\n");
				continue;
			}
			Block += Line + TEXT("\n");
			if (Depth == 1 && Record.StartsWith(TEXT("NodeGuid="), ESearchCase::IgnoreCase)) { FGuid::Parse(Record.Mid(9), BlockGuid); }
			if (!Record.StartsWith(TEXT("End Object"), ESearchCase::IgnoreCase) || --Depth > 0) { continue; }
			if (BlockGuid.IsValid() && Live.Contains(BlockGuid)) { Split.Present.Add(BlockGuid); }
			else { Split.Missing += Block; }
			Block.Reset();
			BlockGuid.Invalidate();
		}
		Split.Missing += Block; // an unfinished block is left for the import's own checks
		if (Split.Present.IsEmpty()) { Split.Missing = Text; }
		return Split;
	}

	void NotifyReviewGraph(const FString& BlueprintPath, const FString& GraphName)
	{
		if (UEdGraph* Graph = FindReviewGraph(BlueprintPath, GraphName)) { Graph->NotifyGraphChanged(); }
	}

	// Saved review file ----------------------------------------------------------------------------------------

	TSharedRef<FJsonObject> SessionToJson(const FOrvaneAIModule::FDiffState& State)
	{
		const TSharedRef<FJsonObject> Session = MakeShared<FJsonObject>();
		Session->SetStringField(TEXT("blueprint"), State.BlueprintPath);
		Session->SetStringField(TEXT("graph"), State.GraphName);
		Session->SetBoolField(TEXT("has_pending_diff"), State.bHasPendingDiff);
		Session->SetBoolField(TEXT("can_reapply"), State.bCanReapply);
		if (!State.AddedNodesT3D.IsEmpty()) { Session->SetStringField(TEXT("added_nodes_t3d"), State.AddedNodesT3D); }
		TArray<FString> Guids;
		for (const FGuid& Guid : State.AddedNodeGuids) { Guids.Add(Guid.ToString(EGuidFormats::Digits)); }
		Session->SetArrayField(TEXT("added_node_guids"), OrvaneAIUtils::StringValues(Guids));
		Session->SetArrayField(TEXT("added_node_names"), OrvaneAIUtils::StringValues(State.AddedNodeNames));
		if (!State.ChangesOutsideReview.IsEmpty()) { Session->SetArrayField(TEXT("changes_outside_review"), OrvaneAIUtils::StringValues(State.ChangesOutsideReview)); }
		if (!State.PinModifications.IsEmpty())
		{
			TArray<TSharedPtr<FJsonValue>> Modifications;
			for (const FPinModification& Modification : State.PinModifications)
			{
				const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
				Entry->SetStringField(TEXT("node"), Modification.Node);
				Entry->SetStringField(TEXT("pin"), Modification.Pin);
				Entry->SetStringField(TEXT("old"), Modification.Old);
				Entry->SetStringField(TEXT("new"), Modification.New);
				if (Modification.NodeGuid.IsValid()) { Entry->SetStringField(TEXT("node_guid"), Modification.NodeGuid.ToString(EGuidFormats::Digits)); }
				Modifications.Add(MakeShared<FJsonValueObject>(Entry));
			}
			Session->SetArrayField(TEXT("pin_modifications"), Modifications);
		}
		if (!State.LinkModifications.IsEmpty())
		{
			TArray<TSharedPtr<FJsonValue>> Links;
			for (const FLinkModification& Link : State.LinkModifications)
			{
				const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
				Entry->SetStringField(TEXT("from_node"), Link.FromNode);
				Entry->SetStringField(TEXT("from_node_guid"), Link.FromGuid.ToString(EGuidFormats::Digits));
				Entry->SetStringField(TEXT("from_pin"), Link.FromPin);
				Entry->SetStringField(TEXT("to_node"), Link.ToNode);
				Entry->SetStringField(TEXT("to_node_guid"), Link.ToGuid.ToString(EGuidFormats::Digits));
				Entry->SetStringField(TEXT("to_pin"), Link.ToPin);
				Entry->SetStringField(TEXT("change"), Link.bCut ? TEXT("cut") : TEXT("made"));
				Entry->SetNumberField(TEXT("from_index"), Link.FromIndex);
				Entry->SetNumberField(TEXT("to_index"), Link.ToIndex);
				Links.Add(MakeShared<FJsonValueObject>(Entry));
			}
			Session->SetArrayField(TEXT("link_modifications"), Links);
		}
		return Session;
	}

	/** Largest review-state file read or written, the added nodes' text included. */
	constexpr int64 MaxReviewStateBytes = 64 * 1024 * 1024;

	bool ArrayHolds(const TSharedPtr<FJsonValue>& Value, EJson ElementType)
	{
		if (Value->Type != EJson::Array) { return false; }
		for (const TSharedPtr<FJsonValue>& Element : Value->AsArray())
		{
			if (!Element.IsValid() || Element->Type != ElementType) { return false; }
		}
		return true;
	}

	/**
	 * Each value of a stored review that SessionFromJson reads has the type SessionToJson gives it: a value of
	 * another type was not written here, and the next save would lose it. Keys it does not read are not judged.
	 */
	bool HasWrittenTypes(const FJsonObject& Session)
	{
		const auto Holds = [&Session](const TCHAR* Key, TFunctionRef<bool(const TSharedPtr<FJsonValue>&)> Check)
		{
			const TSharedPtr<FJsonValue>* Value = Session.Values.Find(Key);
			return !Value || (Value->IsValid() && Check(*Value));
		};
		const auto IsString = [](const TSharedPtr<FJsonValue>& Value) { return Value->Type == EJson::String; };
		const auto IsBool = [](const TSharedPtr<FJsonValue>& Value) { return Value->Type == EJson::Boolean; };
		const auto Strings = [](const TSharedPtr<FJsonValue>& Value) { return ArrayHolds(Value, EJson::String); };
		const auto Modifications = [](const TSharedPtr<FJsonValue>& Value)
		{
			if (!ArrayHolds(Value, EJson::Object)) { return false; }
			for (const TSharedPtr<FJsonValue>& Modification : Value->AsArray())
			{
				for (const TCHAR* Key : { TEXT("node"), TEXT("pin"), TEXT("old"), TEXT("new"), TEXT("node_guid") })
				{
					const TSharedPtr<FJsonValue>* Field = Modification->AsObject()->Values.Find(Key);
					if (Field && (!Field->IsValid() || (*Field)->Type != EJson::String)) { return false; }
				}
			}
			return true;
		};
		return Holds(TEXT("blueprint"), IsString) && Holds(TEXT("graph"), IsString) && Holds(TEXT("added_nodes_t3d"), IsString)
			&& Holds(TEXT("has_pending_diff"), IsBool) && Holds(TEXT("can_reapply"), IsBool) && Holds(TEXT("added_node_guids"), Strings)
			&& Holds(TEXT("added_node_names"), Strings) && Holds(TEXT("pin_modifications"), Modifications);
	}

	/**
	 * The review-state file with its "sessions" object; a file there that is not one gets its problem (a read cap
	 * and a form check, never a silent "missing").
	 */
	OrvaneAIStoredFiles::FStoredFile ReadReviewState(const FString& Path, const TSharedPtr<FJsonObject>*& OutSessions, TSharedPtr<FJsonObject>& OutRoot)
	{
		OutSessions = nullptr;
		OrvaneAIStoredFiles::FStoredFile Found = OrvaneAIStoredFiles::ReadJsonObject(Path, MaxReviewStateBytes, OutRoot);
		if (OutRoot.IsValid() && !OutRoot->TryGetObjectField(TEXT("sessions"), OutSessions)) { Found.Problem = TEXT("does not hold a \"sessions\" object"); }
		return Found;
	}

	FOrvaneAIModule::FDiffState SessionFromJson(const FJsonObject& Session)
	{
		FOrvaneAIModule::FDiffState State;
		State.BlueprintPath = OrvaneAIUtils::ReadString(Session, TEXT("blueprint"));
		State.GraphName = OrvaneAIUtils::ReadString(Session, TEXT("graph"));
		State.AddedNodesT3D = OrvaneAIUtils::ReadString(Session, TEXT("added_nodes_t3d"));
		State.bHasPendingDiff = OrvaneAIUtils::ReadTrue(Session, TEXT("has_pending_diff"));
		State.bCanReapply = OrvaneAIUtils::ReadTrue(Session, TEXT("can_reapply"));
		const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
		if (Session.TryGetArrayField(TEXT("added_node_guids"), Values))
		{
			for (const TSharedPtr<FJsonValue>& Value : *Values)
			{
				FGuid Guid;
				FString Text;
				if (Value.IsValid() && Value->TryGetString(Text) && FGuid::Parse(Text, Guid)) { State.AddedNodeGuids.Add(Guid); }
			}
		}
		if (Session.TryGetArrayField(TEXT("changes_outside_review"), Values))
		{
			for (const TSharedPtr<FJsonValue>& Value : *Values)
			{
				FString Text;
				if (Value.IsValid() && Value->TryGetString(Text) && !Text.IsEmpty()) { State.ChangesOutsideReview.AddUnique(Text); }
			}
		}
		if (Session.TryGetArrayField(TEXT("added_node_names"), Values))
		{
			for (const TSharedPtr<FJsonValue>& Value : *Values)
			{
				FString Text;
				if (Value.IsValid() && Value->TryGetString(Text)) { State.AddedNodeNames.Add(Text); }
			}
		}
		if (Session.TryGetArrayField(TEXT("pin_modifications"), Values))
		{
			for (const TSharedPtr<FJsonValue>& Value : *Values)
			{
				const TSharedPtr<FJsonObject>* Entry = nullptr;
				if (!Value.IsValid() || !Value->TryGetObject(Entry)) { continue; }
				FPinModification& Modification = State.PinModifications.AddDefaulted_GetRef();
				Modification.Node = OrvaneAIUtils::ReadString(**Entry, TEXT("node"));
				Modification.Pin = OrvaneAIUtils::ReadString(**Entry, TEXT("pin"));
				Modification.Old = OrvaneAIUtils::ReadString(**Entry, TEXT("old"));
				Modification.New = OrvaneAIUtils::ReadString(**Entry, TEXT("new"));
				FGuid::Parse(OrvaneAIUtils::ReadString(**Entry, TEXT("node_guid")), Modification.NodeGuid);
			}
		}
		if (Session.TryGetArrayField(TEXT("link_modifications"), Values))
		{
			for (const TSharedPtr<FJsonValue>& Value : *Values)
			{
				const TSharedPtr<FJsonObject>* Entry = nullptr;
				if (!Value.IsValid() || !Value->TryGetObject(Entry)) { continue; }
				FLinkModification Link;
				Link.FromNode = OrvaneAIUtils::ReadString(**Entry, TEXT("from_node"));
				Link.FromPin = OrvaneAIUtils::ReadString(**Entry, TEXT("from_pin"));
				Link.ToNode = OrvaneAIUtils::ReadString(**Entry, TEXT("to_node"));
				Link.ToPin = OrvaneAIUtils::ReadString(**Entry, TEXT("to_pin"));
				// Both GUIDs are required: a link is never put back between nodes found by name alone.
				if (!FGuid::Parse(OrvaneAIUtils::ReadString(**Entry, TEXT("from_node_guid")), Link.FromGuid)
					|| !FGuid::Parse(OrvaneAIUtils::ReadString(**Entry, TEXT("to_node_guid")), Link.ToGuid)) { continue; }
				Link.bCut = !OrvaneAIUtils::ReadString(**Entry, TEXT("change")).Equals(TEXT("made"), ESearchCase::IgnoreCase);
				// A place that does not read as a whole number puts the link first; the link itself still comes back.
				FString IndexError;
				if (OrvaneAIRequestValues::ReadInt32Field(**Entry, TEXT("from_index"), 0, MAX_int32, Link.FromIndex, IndexError) != OrvaneAIRequestValues::EWholeNumber::Read) { Link.FromIndex = 0; }
				if (OrvaneAIRequestValues::ReadInt32Field(**Entry, TEXT("to_index"), 0, MAX_int32, Link.ToIndex, IndexError) != OrvaneAIRequestValues::EWholeNumber::Read) { Link.ToIndex = 0; }
				State.LinkModifications.Add(MoveTemp(Link));
			}
		}
		return State;
	}

	/** The Blueprint of a review as the page names it: its asset name, without folder or object part. */
	FString ReviewedAssetName(const FString& BlueprintPath)
	{
		FString Name = FPackageName::ObjectPathToPackageName(BlueprintPath);
		int32 Slash = INDEX_NONE;
		if (Name.FindLastChar(TEXT('/'), Slash)) { Name.RightChopInline(Slash + 1); }
		return Name;
	}

	/** The page's statement for a pending review: how many changes, and in which Blueprint. */
	FString DiffReadyScript(const FOrvaneAIModule::FDiffState& State)
	{
		return FString::Printf(TEXT("window.onDiffReady && window.onDiffReady(%d, false, %s)"), State.AddedNodeGuids.Num() + State.ModifiedNodeGuids.Num(),
			*UOrvaneAIBridge::ToJsString(ReviewedAssetName(State.BlueprintPath)));
	}

	/** The page's statement after a reject: the Blueprint, whether Re-apply can bring the changes back, and what the
	 *  reject left as the run made it. */
	FString RejectedScript(const FOrvaneAIModule::FDiffState& State)
	{
		FString Kept;
		for (const FString& Change : State.ChangesOutsideReview) { Kept += (Kept.IsEmpty() ? TEXT("") : TEXT(",")) + UOrvaneAIBridge::ToJsString(Change); }
		return FString::Printf(TEXT("window.onDiffResolved && window.onDiffResolved('rejected', %s, %s, [%s])"), State.bCanReapply ? TEXT("true") : TEXT("false"),
			*UOrvaneAIBridge::ToJsString(ReviewedAssetName(State.BlueprintPath)), *Kept);
	}

	/** The long package name of a Blueprint path given as package or object path; compared without regard to case. */
	bool IsSamePackage(const FString& Path, const FString& PackageName)
	{
		return !Path.IsEmpty() && FPackageName::ObjectPathToPackageName(Path).Equals(PackageName, ESearchCase::IgnoreCase);
	}

	/** A pending review keeps only the added nodes the graph still holds; none left means no pending review. */
	void CheckAgainstLiveGraph(FOrvaneAIModule::FDiffState& State)
	{
		if (!State.bHasPendingDiff) { return; }
		const UEdGraph* Graph = FindReviewGraph(State.BlueprintPath, State.GraphName);
		if (!Graph) { return; }
		TSet<FGuid> Live;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node) { Live.Add(Node->NodeGuid); }
		}
		State.AddedNodeGuids.RemoveAll([&Live](const FGuid& Guid) { return !Live.Contains(Guid); });
		if (State.AddedNodeGuids.IsEmpty()) { State.bHasPendingDiff = false; }
	}
}

// Panels -----------------------------------------------------------------------------------------------------

void FOrvaneAIModule::RegisterPanel(SOrvaneAIPanel* Panel)
{
	if (!Panel) { return; }
	Panels.AddUnique(Panel);
	UE_LOG(LogOrvaneAI, Log, TEXT("Panel registered (%d total)"), Panels.Num());
	SyncFactoryWithDiffState();
}

void FOrvaneAIModule::UnregisterPanel(SOrvaneAIPanel* Panel)
{
	Panels.Remove(Panel);
	UE_LOG(LogOrvaneAI, Log, TEXT("Panel unregistered (%d remaining)"), Panels.Num());
}

void FOrvaneAIModule::BroadcastJS(const FString& Script)
{
	// A copy: a statement may close a panel, which unregisters it while we iterate.
	const TArray<SOrvaneAIPanel*> Targets = Panels;
	for (SOrvaneAIPanel* Panel : Targets)
	{
		if (Panel) { Panel->ExecuteJavascriptSafe(Script); }
	}
}

void FOrvaneAIModule::SetCurrentSessionId(const FString& SessionId)
{
	// Ids from the page name session files: one the session store would refuse never becomes current.
	if (!SessionId.IsEmpty() && !FOrvaneAISessionStorage::IsValidSessionId(SessionId))
	{
		UE_LOG(LogOrvaneAI, Warning, TEXT("Ignoring invalid session id from the page"));
		return;
	}
	const bool bChanged = !CurrentSessionId.Equals(SessionId, ESearchCase::IgnoreCase);
	CurrentSessionId = SessionId;
	if (!bChanged) { return; }
	SyncFactoryWithDiffState();
	// A review belongs to its conversation: another conversation shows its own review, or none.
	BroadcastJS(CurrentReviewScript());
}

// Review state -------------------------------------------------------------------------------------------------

FOrvaneAIModule::FDiffState* FOrvaneAIModule::CurrentDiffState()
{
	return CurrentSessionId.IsEmpty() ? nullptr : DiffStates.Find(CurrentSessionId);
}

const FOrvaneAIModule::FDiffState* FOrvaneAIModule::CurrentDiffState() const
{
	return CurrentSessionId.IsEmpty() ? nullptr : DiffStates.Find(CurrentSessionId);
}

void FOrvaneAIModule::TakeGraphSnapshot(const FString& SessionId, const FString& BlueprintPath, const FString& GraphName)
{
	FDiffState& State = DiffStates.FindOrAdd(SessionId);
	if (State.BlueprintPath.IsEmpty() || State.BlueprintPath.Equals(BlueprintPath, ESearchCase::IgnoreCase))
	{
		State.AddedNodeNames.Reset();
		State.AddedNodeGuids.Reset();
		State.bHasPendingDiff = false;
		State.bCanReapply = false;
		State.BlueprintPath = BlueprintPath;
		State.GraphName = GraphName;
		SnapshotGraph(BlueprintPath, GraphName, State.Snapshot);
		UE_LOG(LogOrvaneAI, Log, TEXT("Snapshot [%s]: %d nodes in %s/%s"), *SessionId, State.Snapshot.Num(), *BlueprintPath, *GraphName);
		return;
	}
	if (State.AdditionalBlueprints.Contains(BlueprintPath)) { return; }
	FBlueprintDiffEntry& Entry = State.AdditionalBlueprints.Add(BlueprintPath);
	Entry.BlueprintPath = BlueprintPath;
	Entry.GraphName = GraphName;
	SnapshotGraph(BlueprintPath, GraphName, Entry.Snapshot);
	UE_LOG(LogOrvaneAI, Log, TEXT("Snapshot [%s] (additional): %d nodes in %s/%s"), *SessionId, Entry.Snapshot.Num(), *BlueprintPath, *GraphName);
}

void FOrvaneAIModule::StartFreshReview(const FString& SessionId)
{
	// A replaced review's marks would otherwise stay on its nodes and go into the package at the next save.
	if (const FDiffState* Replaced = DiffStates.Find(SessionId))
	{
		if (UEdGraph* Graph = ClearReviewMarks(*Replaced)) { Graph->NotifyGraphChanged(); }
	}
	DiffStates.Add(SessionId, FDiffState());
	SyncFactoryWithDiffState();
}

FString FOrvaneAIModule::ArmDiffSessionForRun(const FString& SessionId, const FString& BlueprintPath)
{
	const FString RunSessionId = SessionId.IsEmpty() ? FOrvaneAISessionStorage::CreateSessionId() : SessionId;
	CurrentSessionId = RunSessionId;
	if (BlueprintPath.IsEmpty()) { return RunSessionId; }

	StartFreshReview(RunSessionId);
	FString GraphName = TEXT("EventGraph");
	if (UBlueprint* Blueprint = OrvaneAIUtils::FindBlueprint(BlueprintPath); Blueprint && Blueprint->IsA<UAnimBlueprint>())
	{
		if (const UEdGraph* AnimGraph = OrvaneAIUtils::FindAnimGraph(Blueprint)) { GraphName = AnimGraph->GetName(); }
	}
	TakeGraphSnapshot(RunSessionId, BlueprintPath, GraphName);
	return RunSessionId;
}

void FOrvaneAIModule::ComputeDiffAndMarkNodes()
{
	FDiffState* State = CurrentDiffState();
	if (!State || State->BlueprintPath.IsEmpty() || State->Snapshot.IsEmpty()) { return; }
	const bool bHadSomethingToShow = State->bHasPendingDiff || State->bCanReapply || !State->AddedNodeGuids.IsEmpty()
		|| !State->ModifiedNodeGuids.IsEmpty() || !State->PinModifications.IsEmpty() || !State->LinkModifications.IsEmpty() || !State->AddedNodesT3D.IsEmpty();
	UEdGraph* Graph = FindReviewGraph(State->BlueprintPath, State->GraphName);
	if (!Graph) { return; }

	TMap<FGuid, const FNodeSnapshot*> Baseline;
	for (const FNodeSnapshot& Entry : State->Snapshot) { Baseline.Add(Entry.NodeGuid, &Entry); }
	State->AddedNodeNames.Reset();
	State->AddedNodeGuids.Reset();
	State->ModifiedNodeGuids.Reset();
	State->PinModifications.Reset();
	// A node whose links to other nodes of the baseline changed is a changed node of the review, as one with a changed default.
	State->LinkModifications = CompareLinks(*Graph, Baseline);
	TSet<FGuid> Rewired;
	for (const FLinkModification& Link : State->LinkModifications)
	{
		Rewired.Add(Link.FromGuid);
		Rewired.Add(Link.ToGuid);
	}

	TSet<UObject*> ToExport;
	TArray<UEdGraphNode*> ToMark;
	for (UEdGraphNode* Node : Graph->Nodes)
	{
		if (!Node) { continue; }
		const FNodeSnapshot* const* Before = Baseline.Find(Node->NodeGuid);
		if (!Before)
		{
			State->AddedNodeNames.Add(Node->GetName());
			State->AddedNodeGuids.Add(Node->NodeGuid);
			ToExport.Add(Node);
			if (IsCommentMarkedKind(Node)) { ToMark.Add(Node); }
			continue;
		}
		bool bModified = Rewired.Contains(Node->NodeGuid);
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin || Pin->Direction != EGPD_Input) { continue; }
			const FString PinName = Pin->PinName.ToString();
			const FPinSnapshot* OldPin = (*Before)->Pins.FindByPredicate([&PinName](const FPinSnapshot& Entry) { return Entry.PinName.Equals(PinName, ESearchCase::IgnoreCase); });
			const FString Old = OldPin ? OldPin->DefaultValue : FString();
			if (Pin->DefaultValue.Equals(Old, ESearchCase::IgnoreCase)) { continue; }
			State->PinModifications.Add({ Node->GetName(), PinName, Old, Pin->DefaultValue, Node->NodeGuid });
			bModified = true;
		}
		if (bModified) { State->ModifiedNodeGuids.Add(Node->NodeGuid); }
	}

	const int32 Added = State->AddedNodeGuids.Num();
	const int32 Modified = State->ModifiedNodeGuids.Num();
	const FString BlueprintPath = State->BlueprintPath;
	const FString GraphName = State->GraphName;
	if (Added + Modified > 0)
	{
		State->bHasPendingDiff = true;
		State->bCanReapply = false;
		if (Added > 0)
		{
			// Exported before the marks are set: re-applied nodes must not bring the mark into the package.
			State->AddedNodesT3D.Reset();
			FEdGraphUtilities::ExportNodesToText(ToExport, State->AddedNodesT3D);
		}
		for (UEdGraphNode* Node : ToMark) { SetMark(Node); }
		SyncFactoryWithDiffState();
		NotifyReviewGraph(BlueprintPath, GraphName);
		SaveDiffStates();
		UE_LOG(LogOrvaneAI, Log, TEXT("Diff: %d added, %d modified"), Added, Modified);
		BroadcastJS(DiffReadyScript(*State));
		return;
	}
	State->bHasPendingDiff = false;
	State->bCanReapply = false;
	State->AddedNodesT3D.Reset();
	State->AdditionalBlueprints.Reset();
	SyncFactoryWithDiffState();
	NotifyReviewGraph(BlueprintPath, GraphName);
	SaveDiffStates();
	if (bHadSomethingToShow) { BroadcastJS(TEXT("window.onDiffResolved && window.onDiffResolved('unchanged')")); }
	UE_LOG(LogOrvaneAI, Log, TEXT("Diff: no graph changes"));
}

// Answers of the review ----------------------------------------------------------------------------------------

void FOrvaneAIModule::AcceptChanges()
{
	FDiffState* State = CurrentDiffState();
	if (!State || !State->bHasPendingDiff) { return; }
	// Only the marks the review itself set: a node the run added that still carries exactly our comment.
	ClearReviewMarks(*State);
	State->bHasPendingDiff = false;
	State->bCanReapply = false;
	State->AddedNodeNames.Reset();
	State->AddedNodeGuids.Reset();
	State->ModifiedNodeGuids.Reset();
	State->PinModifications.Reset();
	State->LinkModifications.Reset();
	State->AddedNodesT3D.Reset();
	State->Snapshot.Reset();
	State->AdditionalBlueprints.Reset();
	State->ChangesOutsideReview.Reset();
	const FString BlueprintPath = State->BlueprintPath;
	const FString GraphName = State->GraphName;

	SyncFactoryWithDiffState();
	NotifyReviewGraph(BlueprintPath, GraphName);
	SaveDiffStates();
	BroadcastJS(TEXT("window.onDiffResolved && window.onDiffResolved('accepted')"));
	UE_LOG(LogOrvaneAI, Log, TEXT("Changes accepted"));
}

bool FOrvaneAIModule::RejectChanges()
{
	FDiffState* State = CurrentDiffState();
	if (!State || !State->bHasPendingDiff) { return true; }
	UBlueprint* Blueprint = nullptr;
	UEdGraph* Graph = FindReviewGraph(State->BlueprintPath, State->GraphName, &Blueprint);
	if (!Graph)
	{
		// Nothing can be restored; the page must not keep offering a review that no longer has a graph.
		State->bHasPendingDiff = false;
		SaveDiffStates();
		UE_LOG(LogOrvaneAI, Warning, TEXT("Reject: %s/%s is gone; nothing was restored"), *State->BlueprintPath, *State->GraphName);
		BroadcastJS(TEXT("window.onDiffResolved && window.onDiffResolved('blueprint_missing')"));
		return false;
	}

	RestorePins(Graph, State->PinModifications);
	const int32 Removed = RemoveAddedNodes(Blueprint, Graph, State->AddedNodeNames, State->AddedNodeGuids);
	ApplyLinkModifications(Graph, State->LinkModifications, /*bUndo=*/true);
	const TSharedPtr<SDockTab> ChatTab = BlueprintEditorChatTab.Pin();
	const bool bChatTabInFront = ChatTab.IsValid() && ChatTab->IsForeground();
	CompileAndSaveAfterReview(Blueprint);
	if (bChatTabInFront) { ChatTab->ActivateInParent(ETabActivationCause::SetDirectly); }

	for (const TPair<FString, FBlueprintDiffEntry>& Pair : State->AdditionalBlueprints)
	{
		const FBlueprintDiffEntry& Entry = Pair.Value;
		UBlueprint* Other = nullptr;
		UEdGraph* OtherGraph = FindReviewGraph(Entry.BlueprintPath, Entry.GraphName, &Other);
		if (!OtherGraph) { continue; }
		RestorePins(OtherGraph, Entry.PinModifications);
		const int32 OtherRemoved = RemoveAddedNodes(Other, OtherGraph, Entry.AddedNodeNames, Entry.AddedNodeGuids);
		ApplyLinkModifications(OtherGraph, Entry.LinkModifications, /*bUndo=*/true);
		CompileAndSaveAfterReview(Other);
		OtherGraph->NotifyGraphChanged();
		UE_LOG(LogOrvaneAI, Log, TEXT("Rejected additional blueprint: %s (%d nodes removed)"), *Entry.BlueprintPath, OtherRemoved);
	}

	State->AdditionalBlueprints.Reset();
	State->bHasPendingDiff = false;
	State->bCanReapply = !State->AddedNodesT3D.IsEmpty() || !State->PinModifications.IsEmpty() || !State->LinkModifications.IsEmpty();
	State->AddedNodeNames.Reset();
	State->AddedNodeGuids.Reset();
	State->ModifiedNodeGuids.Reset();
	State->Snapshot.Reset();
	const bool bCanReapply = State->bCanReapply;

	SyncFactoryWithDiffState();
	Graph->NotifyGraphChanged();
	SaveDiffStates();
	BroadcastJS(RejectedScript(*State));
	UE_LOG(LogOrvaneAI, Log, TEXT("Changes rejected: %d nodes removed (reapply=%s)"), Removed, bCanReapply ? TEXT("yes") : TEXT("no"));
	return true;
}

void FOrvaneAIModule::ReapplyChanges()
{
	FDiffState* State = CurrentDiffState();
	if (!State || !State->bCanReapply) { return; }
	UBlueprint* Blueprint = nullptr;
	UEdGraph* Graph = FindReviewGraph(State->BlueprintPath, State->GraphName, &Blueprint);
	if (!Graph)
	{
		// Nothing can be brought back: the page says so and stops offering it, as a reject of a missing Blueprint does.
		State->bCanReapply = false;
		SaveDiffStates();
		UE_LOG(LogOrvaneAI, Warning, TEXT("Reapply: %s/%s is gone; nothing was re-applied"), *State->BlueprintPath, *State->GraphName);
		BroadcastJS(TEXT("window.onDiffResolved && window.onDiffResolved('blueprint_missing')"));
		return;
	}

	const TArray<FPinModification> Modifications = State->PinModifications;
	const TArray<FLinkModification> Links = State->LinkModifications;
	const FString StoredText = State->AddedNodesT3D;
	TakeGraphSnapshot(CurrentSessionId, State->BlueprintPath, State->GraphName);

	if (!StoredText.IsEmpty())
	{
		FString Text = ResolvePlaceholders(StoredText);
		CompleteMacroReferences(Text);
		const FStoredNodes Stored = SplitStoredNodes(Text, Graph);
		FString Why;
		if (!ValidateT3DForImport(Stored.Missing, Graph, Why))
		{
			UE_LOG(LogOrvaneAI, Warning, TEXT("Reapply skipped: T3D failed validation (%s)"), *Why);
			return;
		}
		if (!Stored.Present.IsEmpty())
		{
			// Nodes of the review that the graph still holds are the agent's: reviewed again, never imported twice.
			State->Snapshot.RemoveAll([&Stored](const FNodeSnapshot& Entry) { return Stored.Present.Contains(Entry.NodeGuid); });
			UE_LOG(LogOrvaneAI, Log, TEXT("Reapply: %d nodes are still in the graph and were not imported again"), Stored.Present.Num());
		}
		TSet<UEdGraphNode*> Imported;
		{
			const FScopedTransaction Transaction(LOCTEXT("Reapply", "Orvane Reapply"));
			Graph->Modify();
			Blueprint->Modify();
			FEdGraphUtilities::ImportNodesFromText(Graph, Stored.Missing, Imported);
		}
		if (!Imported.IsEmpty())
		{
			SanitizeImportedNodes(Imported);
			WireExistingNodeConnections(Graph, Imported, Stored.Missing);
			RenewDuplicateImportIds(Graph, Imported);
		}
		// Texts stored before marks were kept out of them carry the mark; the comparison sets it again after the save.
		for (UEdGraphNode* Node : Imported) { ClearMark(Node); }
		UE_LOG(LogOrvaneAI, Log, TEXT("Reapplied %d nodes"), Imported.Num());
	}
	for (const FPinModification& Modification : Modifications) { SetRecordedPin(Graph, Modification, Modification.New); }
	if (!Modifications.IsEmpty()) { UE_LOG(LogOrvaneAI, Log, TEXT("Reapplied %d pin modifications"), Modifications.Num()); }
	ApplyLinkModifications(Graph, Links, /*bUndo=*/false);
	if (!Links.IsEmpty()) { UE_LOG(LogOrvaneAI, Log, TEXT("Reapplied %d link changes"), Links.Num()); }
	CompileAndSaveAfterReview(Blueprint);
	ComputeDiffAndMarkNodes();
}

void FOrvaneAIModule::PushDiffStateToPanel(SOrvaneAIPanel* Panel)
{
	if (!Panel) { return; }
	SyncFactoryWithDiffState();
	const FDiffState* State = CurrentDiffState();
	if (State && (State->bHasPendingDiff || State->bCanReapply)) { Panel->ExecuteJavascriptSafe(CurrentReviewScript()); }
}

FString FOrvaneAIModule::CurrentReviewScript() const
{
	const FDiffState* State = CurrentDiffState();
	if (State && State->bHasPendingDiff) { return DiffReadyScript(*State); }
	if (State && State->bCanReapply) { return RejectedScript(*State); }
	return TEXT("window.onDiffResolved && window.onDiffResolved('none')");
}

void FOrvaneAIModule::NoteChangesOutsideReview(const TArray<FString>& Changes)
{
	FDiffState* State = CurrentDiffState();
	if (!State || State->BlueprintPath.IsEmpty() || Changes.IsEmpty()) { return; }
	for (const FString& Change : Changes) { State->ChangesOutsideReview.AddUnique(Change); }
}

void FOrvaneAIModule::HandleAssetRenamed(const FAssetData& Asset, const FString& OldObjectPath)
{
	CarryReviewsAlong(FPackageName::ObjectPathToPackageName(OldObjectPath), Asset.PackageName.ToString());
}

void FOrvaneAIModule::CarryReviewsAlong(const FString& OldPackagePath, const FString& NewPackagePath)
{
	if (OldPackagePath.IsEmpty() || NewPackagePath.IsEmpty() || OldPackagePath.Equals(NewPackagePath, ESearchCase::IgnoreCase)) { return; }
	bool bCarried = false;
	for (TPair<FString, FDiffState>& Pair : DiffStates)
	{
		FDiffState& State = Pair.Value;
		if (IsSamePackage(State.BlueprintPath, OldPackagePath))
		{
			State.BlueprintPath = NewPackagePath;
			bCarried = true;
		}
		TArray<FString> Renamed;
		for (const TPair<FString, FBlueprintDiffEntry>& Entry : State.AdditionalBlueprints)
		{
			if (IsSamePackage(Entry.Key, OldPackagePath)) { Renamed.Add(Entry.Key); }
		}
		for (const FString& Key : Renamed)
		{
			FBlueprintDiffEntry Entry = State.AdditionalBlueprints.FindAndRemoveChecked(Key);
			Entry.BlueprintPath = NewPackagePath;
			State.AdditionalBlueprints.Add(NewPackagePath, MoveTemp(Entry));
			bCarried = true;
		}
	}
	if (!bCarried) { return; }
	SaveDiffStates();
	UE_LOG(LogOrvaneAI, Log, TEXT("Reviews of %s now name it %s"), *OldPackagePath, *NewPackagePath);
}

void FOrvaneAIModule::SyncFactoryWithDiffState()
{
	if (!DiffNodeFactory.IsValid()) { return; }
	DiffNodeFactory->AddedGuids.Reset();
	DiffNodeFactory->ModifiedGuids.Reset();
	const FDiffState* State = CurrentDiffState();
	if (!State || !State->bHasPendingDiff) { return; }
	DiffNodeFactory->AddedGuids.Append(State->AddedNodeGuids);
	DiffNodeFactory->ModifiedGuids.Append(State->ModifiedNodeGuids);
}

void FOrvaneAIModule::CreateDiffNodeFactory()
{
	DiffNodeFactory = MakeShared<FOrvaneAIDiffNodeFactory>();
	FEdGraphUtilities::RegisterVisualNodeFactory(DiffNodeFactory);
}

void FOrvaneAIModule::ReleaseDiffNodeFactory()
{
	if (!DiffNodeFactory.IsValid()) { return; }
	FEdGraphUtilities::UnregisterVisualNodeFactory(DiffNodeFactory);
	DiffNodeFactory.Reset();
}

// Saved review state -------------------------------------------------------------------------------------------

FString FOrvaneAIModule::GetDiffStatePath()
{
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("OrvaneAI"), TEXT("diff_state.json")));
}

void FOrvaneAIModule::SaveDiffStates()
{
	const TSharedRef<FJsonObject> Sessions = MakeShared<FJsonObject>();
	for (const TPair<FString, FDiffState>& Pair : DiffStates)
	{
		if (Pair.Value.bHasPendingDiff || Pair.Value.bCanReapply) { Sessions->SetObjectField(Pair.Key, SessionToJson(Pair.Value)); }
	}
	const TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetObjectField(TEXT("sessions"), Sessions);
	FString Text;
	FJsonSerializer::Serialize(Root, TJsonWriterFactory<>::Create(&Text));

	const FString Path = GetDiffStatePath();
	const std::string Bytes = OrvaneAIPrivateFiles::ToUtf8(Text);
	if ((int64)Bytes.size() > MaxReviewStateBytes)
	{
		UE_LOG(LogOrvaneAI, Warning, TEXT("Could not save the review state to %s: it would be larger than %s"), *Path, *OrvaneAIStoredFiles::DescribeSize(MaxReviewStateBytes));
		return;
	}
	// A file that another hand left unreadable since the start is kept before it is replaced.
	const TSharedPtr<FJsonObject>* OldSessions = nullptr;
	TSharedPtr<FJsonObject> OldRoot;
	const OrvaneAIStoredFiles::FStoredFile Old = ReadReviewState(Path, OldSessions, OldRoot);
	// Through a temporary file and a rename: a crash mid-write leaves the previous state, never a cut file.
	if (!OrvaneAIPrivateFiles::MakePrivateDirectory(FPaths::GetPath(Path)) || !OrvaneAIStoredFiles::SetAsideIfUnreadable(Path, Old)
		|| !OrvaneAIPrivateFiles::ReplaceFile(OrvaneAIPrivateFiles::ToUtf8(Path), Bytes.data(), Bytes.size(), OrvaneAIPrivateFiles::UserDefaultMode))
	{
		UE_LOG(LogOrvaneAI, Warning, TEXT("Could not save the review state to %s"), *Path);
	}
}

void FOrvaneAIModule::LoadDiffStates()
{
	const FString Path = GetDiffStatePath();
	const TSharedPtr<FJsonObject>* Sessions = nullptr;
	TSharedPtr<FJsonObject> Root;
	const OrvaneAIStoredFiles::FStoredFile Found = ReadReviewState(Path, Sessions, Root);
	if (Found.IsUnreadable())
	{
		// The next review would replace it: it goes aside now, and the reviews start empty.
		OrvaneAIStoredFiles::SetAside(Path, Found.Problem);
		return;
	}
	if (!Sessions) { return; }
	// Built aside and taken over whole, so a file that fails half-way applies nothing.
	TMap<FString, FDiffState> Loaded;
	int32 WrongForm = 0;
	for (const TPair<FString, TSharedPtr<FJsonValue>>& Member : (*Sessions)->Values)
	{
		const TSharedPtr<FJsonObject>* Session = nullptr;
		if (!Member.Value.IsValid() || !Member.Value->TryGetObject(Session))
		{
			++WrongForm;
			continue;
		}
		WrongForm += HasWrittenTypes(**Session) ? 0 : 1;
		FDiffState State = SessionFromJson(**Session);
		const int32 ByName = State.PinModifications.FilterByPredicate([](const FPinModification& Modification) { return !Modification.NodeGuid.IsValid(); }).Num();
		if (ByName > 0) { UE_LOG(LogOrvaneAI, Log, TEXT("Review of session %s: %d pin changes were saved without their node's GUID and are found by node name"), *Member.Key, ByName); }
		CheckAgainstLiveGraph(State);
		Loaded.Add(Member.Key, MoveTemp(State));
	}
	// What could not be taken would be lost at the next save: a copy keeps it.
	if (WrongForm > 0) { OrvaneAIStoredFiles::CopyAside(Path, FString::Printf(TEXT("holds %d saved reviews that are not of the form written here"), WrongForm)); }
	for (TPair<FString, FDiffState>& Pair : Loaded) { DiffStates.Add(Pair.Key, MoveTemp(Pair.Value)); }
	UE_LOG(LogOrvaneAI, Log, TEXT("Loaded diff states for %d sessions"), DiffStates.Num());
}

// Marks whose review is gone ----------------------------------------------------------------------------------

void FOrvaneAIModule::RemoveStaleReviewMarks(UBlueprint* Blueprint)
{
	if (!Blueprint) { return; }
	TSet<FGuid> Reviewed;
	for (const TPair<FString, FDiffState>& Pair : DiffStates)
	{
		if (Pair.Value.bHasPendingDiff) { Reviewed.Append(Pair.Value.AddedNodeGuids); }
	}
	TArray<UEdGraph*> Graphs;
	Blueprint->GetAllGraphs(Graphs);
	int32 Cleared = 0;
	for (const UEdGraph* Graph : Graphs)
	{
		if (!Graph) { continue; }
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (CarriesReviewMark(Node) && !Reviewed.Contains(Node->NodeGuid)) { Cleared += ClearMark(Node) ? 1 : 0; }
		}
	}
	if (Cleared == 0) { return; }
	UE_LOG(LogOrvaneAI, Log, TEXT("Removed %d review mark(s) of a review that is gone from %s"), Cleared, *Blueprint->GetPathName());
	// Saved on the next tick, outside the load that brought the package in; a package changed since saves itself.
	const TWeakObjectPtr<UBlueprint> Loaded(Blueprint);
	const TWeakPtr<uint8, ESPMode::ThreadSafe> Alive = GetAliveToken();
	AsyncTask(ENamedThreads::GameThread, [Loaded, Alive]
	{
		UBlueprint* Target = Loaded.Get();
		if (Alive.Pin().IsValid() && Target) { SaveWithoutMarks(Target, !Target->GetOutermost()->IsDirty()); }
	});
}

void FOrvaneAIModule::WatchForStaleReviewMarks()
{
	// The Blueprints that the saved reviews brought in were loaded before the reviews were known: they are looked at now.
	for (TObjectIterator<UBlueprint> It; It; ++It) { RemoveStaleReviewMarks(*It); }
	AssetLoadedHandle = FCoreUObjectDelegates::OnAssetLoaded.AddLambda([this](UObject* Asset) { RemoveStaleReviewMarks(Cast<UBlueprint>(Asset)); });
}

void FOrvaneAIModule::StopWatchingForStaleReviewMarks()
{
	FCoreUObjectDelegates::OnAssetLoaded.Remove(AssetLoadedHandle);
	AssetLoadedHandle.Reset();
}

// Reposition on first wire -------------------------------------------------------------------------------------

bool FOrvaneAIModule::IsAgentCreatedNode(const FString& BlueprintPath, const UEdGraphNode* Node) const
{
	const FDiffState* State = Node ? CurrentDiffState() : nullptr;
	if (!State) { return false; }
	const TArray<FNodeSnapshot>* Baseline = nullptr;
	if (State->BlueprintPath.Equals(BlueprintPath, ESearchCase::IgnoreCase)) { Baseline = &State->Snapshot; }
	else if (const FBlueprintDiffEntry* Entry = State->AdditionalBlueprints.Find(BlueprintPath)) { Baseline = &Entry->Snapshot; }
	if (!Baseline) { return false; }
	return !Baseline->ContainsByPredicate([Node](const FNodeSnapshot& Entry) { return Entry.NodeGuid == Node->NodeGuid; });
}

void FOrvaneAIModule::RecordUnanchoredSpawns(const FString& BlueprintPath, const TSet<UEdGraphNode*>& Nodes)
{
	FDiffState* State = Nodes.IsEmpty() ? nullptr : CurrentDiffState();
	if (!State) { return; }
	for (UEdGraphNode* Node : Nodes)
	{
		if (Node && IsAgentCreatedNode(BlueprintPath, Node)) { State->UnanchoredSpawns.Add(Node->NodeGuid, FIntPoint(Node->NodePosX, Node->NodePosY)); }
	}
}

void FOrvaneAIModule::MaybeRepositionOnFirstWire(UEdGraph* Graph, const FString& BlueprintPath, UEdGraphNode* Node, UEdGraphNode* OtherNode)
{
	FDiffState* State = (Graph && Node) ? CurrentDiffState() : nullptr;
	if (!State) { return; }
	const FIntPoint* Parked = State->UnanchoredSpawns.Find(Node->NodeGuid);
	if (!Parked) { return; }
	// A wire between two parked nodes moves nothing: the chain moves together at its first wire to the graph.
	if (OtherNode && State->UnanchoredSpawns.Contains(OtherNode->NodeGuid)) { return; }

	const bool bStillParked = Parked->X == Node->NodePosX && Parked->Y == Node->NodePosY;
	if (!bStillParked || !IsAgentCreatedNode(BlueprintPath, Node))
	{
		State->UnanchoredSpawns.Remove(Node->NodeGuid);
		return;
	}

	TArray<UEdGraphNode*> Group{ Node };
	TArray<UEdGraphNode*> Stack{ Node };
	while (!Stack.IsEmpty())
	{
		UEdGraphNode* Current = Stack.Pop();
		for (const UEdGraphPin* Pin : Current->Pins)
		{
			if (!Pin) { continue; }
			for (const UEdGraphPin* Linked : Pin->LinkedTo)
			{
				UEdGraphNode* Neighbour = Linked ? Linked->GetOwningNode() : nullptr;
				if (!Neighbour || Group.Contains(Neighbour)) { continue; }
				const FIntPoint* NeighbourParked = State->UnanchoredSpawns.Find(Neighbour->NodeGuid);
				if (!NeighbourParked || NeighbourParked->X != Neighbour->NodePosX || NeighbourParked->Y != Neighbour->NodePosY) { continue; }
				if (!IsAgentCreatedNode(BlueprintPath, Neighbour)) { continue; }
				Group.Add(Neighbour);
				Stack.Push(Neighbour);
			}
		}
	}
	TSet<UEdGraphNode*> GroupSet;
	for (UEdGraphNode* Member : Group)
	{
		State->UnanchoredSpawns.Remove(Member->NodeGuid);
		Member->Modify();
		GroupSet.Add(Member);
	}
	FOrvaneAILayout::PlaceNewNodes(Graph, GroupSet, nullptr, true);
}

#undef LOCTEXT_NAMESPACE
