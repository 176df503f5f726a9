// edit_blueprint: a batch of wiring, default, property, pin-visibility and delete operations on one graph, compiled once.
#include "GraphEdit/OrvaneAIGraphEditToolsShared.h"
#include "Common/OrvaneAIRedirectors.h"

#include "AnimGraphNode_Base.h"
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
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Logging/TokenizedMessage.h"
#include "BlueprintStructure/OrvaneAIBlueprintStructureTools.h"
#include "BlueprintText/OrvaneAIBlueprintTools.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIRequestValues.h"
#include "Common/OrvaneAIUtils.h"
#include "ScopedTransaction.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"

// Runs a JSON list of edits against one graph of a Blueprint and answers with the outcome of each
// edit and of a single compile. HandleEditGraph resolves the graph, snapshots its nodes by
// lower-cased name into a shared FEditBatch and opens one undo transaction. RunEditOperation then
// picks a Run function by action name, and that function fills its own result object and returns
// whether it succeeded. Later operations see what earlier ones did, so their order matters. Unless
// an atomic batch had failures, the Blueprint is then compiled, passed to AutoSaveBlueprint and
// scanned for loose nodes.
#define LOCTEXT_NAMESPACE "OrvaneAI"

using GraphEditHelpers::NodesByLowerName;
using GraphEditHelpers::ReadBool;
using GraphEditHelpers::ReadText;
using GraphEditHelpers::ResolveTargetGraph;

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
		// Filled once before the first operation and afterwards changed only by delete_node, which
		// removes its entry. A conversion node that the schema inserts while wiring is therefore
		// not addressable until the next request. The map does not own the nodes.
		TMap<FString, UEdGraphNode*> Nodes; // lower-cased object name -> node
	};

	// Adds the failure fields to the result and keeps what is already there, such as the echoed
	// action. It does not end the operation or the batch: the caller must still return false for
	// the failure to be counted. Without suggestions the field is left out instead of being sent
	// as an empty array.
	void FailOperation(const TSharedPtr<FJsonObject>& Result, const TCHAR* Code, const FString& Message, const TArray<FString>& Suggestions = TArray<FString>())
	{
		Result->SetBoolField(TEXT("success"), false);
		Result->SetStringField(TEXT("error_code"), Code);
		Result->SetStringField(TEXT("error"), Message);
		if (Suggestions.IsEmpty()) { return; }
		Result->SetArrayField(TEXT("suggestions"), OrvaneAIUtils::StringValues(Suggestions));
	}

	// Compares the pin's internal PinName, not its display label, without regard to case. The side
	// is part of the lookup because a node can have an input and an output of the same name. Null
	// entries in Pins are skipped, and null means no match.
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
		// The source is searched among outputs and the target among inputs, so a link described
		// backwards fails with PIN_NOT_FOUND instead of being swapped. When both pins are missing,
		// only the source is reported.
		UEdGraphPin* SourcePin = FindPinOnSide(*Source, SourcePinText, EGPD_Output);
		UEdGraphPin* TargetPin = FindPinOnSide(*Target, TargetPinText, EGPD_Input);
		if (!SourcePin || !TargetPin)
		{
			const FString Message = !SourcePin ? FString::Printf(TEXT("Source pin not found: %s.%s (output)"), *SourceNodeText, *SourcePinText)
				: FString::Printf(TEXT("Target pin not found: %s.%s (input)"), *TargetNodeText, *TargetPinText);
			FailOperation(Result, TEXT("PIN_NOT_FOUND"), Message, { ExactPinsHint });
			return false;
		}
		if (!bConnect)
		{
			// Both ends store the link, so both are recorded for undo before it is broken. Pins
			// that were not linked to each other still count as a success, since the requested
			// state already holds.
			SourcePin->Modify();
			TargetPin->Modify();
			SourcePin->BreakLinkTo(TargetPin);
			Result->SetBoolField(TEXT("success"), true);
			return true;
		}
		const UEdGraphSchema* Schema = Batch.Graph->GetSchema();
		// Asking first yields the schema's own reason for a refusal, which TryCreateConnection
		// cannot give because it returns just a bool. A missing schema becomes a DISALLOW answer,
		// and the && below then stops before the null Schema is dereferenced.
		const FPinConnectionResponse Answer = Schema ? Schema->CanCreateConnection(SourcePin, TargetPin)
			: FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, LOCTEXT("EditGraphNoSchema", "Graph has no schema"));
		if (Answer.Response != CONNECT_RESPONSE_DISALLOW && Schema->TryCreateConnection(SourcePin, TargetPin))
		{
			// Called once for each end with the roles swapped, so either node can be the one
			// considered for moving. Both calls come after the link exists.
			Batch.Module->MaybeRepositionOnFirstWire(Batch.Graph, Batch.BlueprintText, SourcePin->GetOwningNode(), TargetPin->GetOwningNode());
			Batch.Module->MaybeRepositionOnFirstWire(Batch.Graph, Batch.BlueprintText, TargetPin->GetOwningNode(), SourcePin->GetOwningNode());
			Result->SetBoolField(TEXT("success"), true);
			return true;
		}
		const FString Why = Answer.Message.ToString();
		FailOperation(Result, TEXT("CONNECTION_FAILED"), FString::Printf(TEXT("Connection failed: %s"), Why.IsEmpty() ? TEXT("pins may be incompatible") : *Why),
			{ TEXT("Check pin types/direction. A conversion node may be needed (e.g. Conv_DoubleToString).") });
		return false;
	}

	const TCHAR* const PinTypeHintFormat = TEXT("Pin type is '%s' \u2014 format the value to match. Struct pins use parenthesized literals, e.g. LinearColor: (R=1.000000,G=0.000000,B=0.000000,A=1.000000)");
	const TCHAR* const SerializedNameHint = TEXT("Use read_blueprint(mode=\"t3d\") to see the node's serialized property names. The runtime struct is usually named 'Node' (or 'BlendNode' on TwoWayBlend); address fields inside it as 'Node.FieldName'.");

	UEdGraphNode* FindBatchNode(const FEditBatch& Batch, const FString& NodeText)
	{
		UEdGraphNode* const* Node = Batch.Nodes.Find(NodeText.ToLower());
		return Node ? *Node : nullptr;
	}

	// Tells which pins keep their default as an object pointer and so need the value loaded first.
	// Soft references are not in this set and go through the plain string route of
	// RunSetPinDefault.
	bool IsObjectLikePin(const UEdGraphPin* Pin)
	{
		const FName Category = Pin->PinType.PinCategory;
		return Category == UEdGraphSchema_K2::PC_Object || Category == UEdGraphSchema_K2::PC_Class || Category == UEdGraphSchema_K2::PC_Interface;
	}

	// Validates completely before it touches the pin, so a refused value leaves the old default in
	// place. The value travels as text, object or string depending on the pin category, and the
	// same choice is made again for the check and for the write; a new category has to be added to
	// both.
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
		// Null when the graph's schema is not derived from the K2 schema. Validation is then
		// skipped and the raw string is written to DefaultValue.
		const UEdGraphSchema_K2* Schema = Cast<UEdGraphSchema_K2>(Batch.Graph->GetSchema());
		const bool bTextPin = Pin->PinType.PinCategory == UEdGraphSchema_K2::PC_Text;
		const bool bObjectPin = IsObjectLikePin(Pin);
		UObject* Object = nullptr;
		FString Error;
		// An empty value or "None" in any case leaves Object null, which clears the pin. Anything
		// else must load, otherwise Error is set and the schema check below is skipped, keeping
		// the more precise message.
		if (bObjectPin && !Value.IsEmpty() && !Value.Equals(TEXT("None"), ESearchCase::IgnoreCase))
		{
			// An old path of a moved asset sets the asset itself, never the redirector left there.
			Object = OrvaneAIRedirectors::Resolve(StaticLoadObject(UObject::StaticClass(), nullptr, *Value, nullptr, LOAD_NoWarn | LOAD_Quiet));
			if (!Object) { Error = FString::Printf(TEXT("Object not found: '%s' (expected a full object path, or 'None' to clear)"), *Value); }
		}
		if (Error.IsEmpty() && Schema)
		{
			// IsPinDefaultValid returns an empty string for an acceptable value and the reason
			// otherwise. Each branch fills just the argument that matches the pin's kind and
			// leaves the other two empty.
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
		// Read before the write, because the setters below replace it. The new value is read back
		// from the pin afterwards, so the answer shows what the schema stored, which may be
		// formatted differently from the request.
		const FString Previous = Pin->GetDefaultAsString();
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
		// Empty parts are dropped, so "Node..Alpha" reads like "Node.Alpha", and a path of dots
		// alone ends up with no parts and is refused.
		PathText.ParseIntoArray(Parts, TEXT("."), /*InCullEmpty=*/true);
		if (Parts.IsEmpty())
		{
			OutError = FString::Printf(TEXT("Property path '%s' did not resolve"), *PathText);
			return nullptr;
		}
		// Struct and Container move together: Struct says which fields exist and Container is the
		// memory they live in. For "Node.Alpha" the first pass finds Node on the node's class and
		// steps into that struct's memory; the second finds Alpha there and returns it with the
		// struct, not the graph node, as its container.
		const UStruct* Struct = Node->GetClass();
		void* Container = Node;
		for (int32 Index = 0; Index < Parts.Num(); ++Index)
		{
			FProperty* Property = Struct ? Struct->FindPropertyByName(FName(*Parts[Index])) : nullptr;
			if (!Property)
			{
				OutError = FString::Printf(TEXT("Property '%s' not found on %s"), *Parts[Index], Index == 0 ? *Node->GetClass()->GetName() : *Parts[Index - 1]);
				return nullptr;
			}
			OutPath.Add(Property);
			if (Index == Parts.Num() - 1)
			{
				OutContainer = Container;
				return Property;
			}
			const FStructProperty* StructProperty = CastField<FStructProperty>(Property);
			if (!StructProperty)
			{
				OutError = FString::Printf(TEXT("Property '%s' is not a struct; cannot descend into '%s'"), *Parts[Index], *Parts[Index + 1]);
				return nullptr;
			}
			Container = StructProperty->ContainerPtrToValuePtr<void>(Container);
			Struct = StructProperty->Struct;
		}
		return nullptr;
	}

	/** The property holds a reference to a graph, itself or inside a struct or container. */
	bool ReferencesGraph(const FProperty* Property)
	{
		// The class the property is declared with decides, not the object it currently holds, so a
		// null reference to a graph is still recognised. The referenced object itself is not
		// searched.
		if (const FObjectPropertyBase* Object = CastField<FObjectPropertyBase>(Property)) { return Object->PropertyClass && Object->PropertyClass->IsChildOf(UEdGraph::StaticClass()); }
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
		// Needs a path with at least one property, which a successful ResolvePropertyPath
		// guarantees. Testing the first element also refuses paths that go into the GUID, such as
		// "NodeGuid.A".
		if (Path[0] == UEdGraphNode::StaticClass()->FindPropertyByName(FName(TEXT("NodeGuid"))))
		{
			return FString::Printf(TEXT("Property '%s' cannot be set: a node's GUID identifies it"), *PathText);
		}
		// Each property along the path is tested, and a struct counts as soon as one of its fields
		// refers to a graph. A harmless number inside such a struct is therefore refused as well.
		if (Path.ContainsByPredicate([](const FProperty* Property) { return ReferencesGraph(Property); }))
		{
			return FString::Printf(TEXT("Property '%s' cannot be set: it refers to a graph, which belongs to its node"), *PathText);
		}
		return FString();
	}

	// Takes the container, not the address of the value: the _InContainer call adds the property's
	// offset itself. ImportWholeText below is given the value address instead, so the two must not
	// be mixed up.
	FString ExportPropertyText(const FProperty* Property, const void* Container, UEdGraphNode* Node)
	{
		FString Text;
		Property->ExportTextItem_InContainer(Text, Container, nullptr, Node, PPF_None);
		return Text;
	}

	// Resolves the path, asks WhyNotSettable, and only then changes the node. The value is written
	// straight into the node's memory by reflection, past any setter, which is why the node has to
	// be reconstructed afterwards.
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
		const FString Previous = ExportPropertyText(Property, Container, Node);
		// Text left after the value is refused ("12abc" must not quietly become 12), and so is a number no field holds.
		FString Problem;
		if (!OrvaneAIRequestValues::ImportWholeText(Property, Value, Property->ContainerPtrToValuePtr<void>(Container), Node, Problem))
		{
			const FString Why = Problem.IsEmpty() ? FString(TEXT("value did not parse for this property type")) : Problem;
			FailOperation(Result, TEXT("INVALID_PROPERTY_VALUE"), FString::Printf(TEXT("Could not set %s.%s = '%s': %s"), *NodeText, *PropertyText, *Value, *Why));
			return false;
		}
		// Rebuilds the pins so that they match the new property value. The node object stays the
		// same, so Container still points at valid memory and the export below reports the value
		// as it stands after the rebuild.
		Node->ReconstructNode();
		Result->SetBoolField(TEXT("success"), true);
		Result->SetStringField(TEXT("property"), PropertyText);
		Result->SetStringField(TEXT("previous_value"), Previous);
		Result->SetStringField(TEXT("new_value"), ExportPropertyText(Property, Container, Node));
		return true;
	}

	bool RunSetPinVisibility(FEditBatch& Batch, const TSharedPtr<FJsonObject>& Operation, const TSharedPtr<FJsonObject>& Result)
	{
		const FString NodeText = ReadText(Operation, TEXT("node"));
		const FString PropertyText = ReadText(Operation, TEXT("property"));
		// A missing "visible" field keeps this default, so the operation shows the pin unless told
		// to hide it.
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
		// Names collects what has been passed so far. The loop stops at a match, so the list is
		// complete exactly when it is needed, in the error that lists the available properties.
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
		// A fixed pin is an error only if its state would have to change. Asking for the state it
		// already has goes through as a success.
		if (!Entry->bCanToggleVisibility && Entry->bShowPin != bVisible)
		{
			FailOperation(Result, TEXT("PIN_NOT_TOGGLEABLE"), FString::Printf(TEXT("Pin '%s' on '%s' cannot toggle visibility"), *PropertyText, *NodeText));
			return false;
		}
		AnimNode->Modify();
		// Entry points into the node's ShowPinForProperties array. It is written before
		// ReconstructNode, which builds the pins from these flags, and is not used afterwards,
		// since the rebuild may renew the array.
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
		// Keeps later operations of the batch from finding the removed node. Deleting a node and
		// then wiring it yields NODE_NOT_FOUND instead of an edit on a node that has left the
		// graph.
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
		// Echoes the caller's own spelling, while the comparisons below ignore case. It is set
		// before dispatch so that failures carry it too.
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

	// Reports nodes without a link on any visible pin. A node that has no pins at all is reported
	// too, since the search over an empty list finds nothing.
	TArray<FString> DetectOrphanedNodes(const UEdGraph* Graph)
	{
		TArray<FString> Warnings;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			// Comment boxes have no wires by nature and would be reported each time; they are
			// recognised by "Comment" in the class name.
			if (!Node || Node->GetClass()->GetName().Contains(TEXT("Comment"), ESearchCase::IgnoreCase)) { continue; }
			const bool bWired = Node->Pins.ContainsByPredicate([](const UEdGraphPin* Pin) { return Pin && !Pin->bHidden && Pin->LinkedTo.Num() > 0; });
			if (bWired) { continue; }
			Warnings.Add(FString::Printf(TEXT("ORPHANED NODE: '%s' (%s) has no connections \u2014 consider deleting it with edit_blueprint delete_node"),
				*Node->GetName(), *Node->GetNodeTitle(ENodeTitleType::FullTitle).ToString()));
		}
		return Warnings;
	}

	// Severities without a case of their own, such as performance warnings, come out as "note".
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

	void SetStringsIfAny(const TSharedPtr<FJsonObject>& Data, const TCHAR* Field, const TArray<FString>& Texts)
	{
		if (Texts.IsEmpty()) { return; }
		Data->SetArrayField(Field, OrvaneAIUtils::StringValues(Texts));
	}
}

// Returns true on every path because an answer has been sent by then, errors included. The checks
// on the body, graph and operations array come before the transaction, so a malformed request
// leaves no undo entry.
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
	Batch.Graph = ResolveTargetGraph(Body, OnComplete, Blueprint);
	if (!Batch.Graph) { return true; }
	const TArray<TSharedPtr<FJsonValue>>* Operations = nullptr;
	if (!Body->TryGetArrayField(TEXT("operations"), Operations))
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'operations' array is required"));
		return true;
	}
	const bool bAtomic = ReadBool(Body, TEXT("atomic"));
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
		// An entry that is not a JSON object is skipped without a result and without being
		// counted. For an operation, a bare number and another operation, the answer holds two
		// results. A failure does not stop the loop, so one answer can name all failing
		// operations.
		for (const TSharedPtr<FJsonValue>& Element : *Operations)
		{
			const TSharedPtr<FJsonObject>* Operation = nullptr;
			if (!Element.IsValid() || !Element->TryGetObject(Operation)) { continue; }
			const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
			if (RunEditOperation(Batch, *Operation, Result)) { ++Succeeded; } else { ++Failed; }
			Results.Add(MakeShared<FJsonValueObject>(Result));
		}
	}

	const TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
	// Decided after the whole list has run. This branch returns before the compile and the
	// autosave, and reports zero successes even if single results say otherwise.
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

	// Comes after the deferred skeleton scope has closed, so the compile works on the batch's
	// final state. In non-atomic mode it runs even when some or all operations failed.
	FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
	FCompilerResultsLog Log;
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
	AutoSaveBlueprint(Blueprint);
	Data->SetNumberField(TEXT("operations_succeeded"), Succeeded);
	Data->SetNumberField(TEXT("operations_failed"), Failed);
	Data->SetArrayField(TEXT("results"), Results);
	// Warnings leave this true; only an error status after the compile makes it false. The
	// messages below carry the details.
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
	SetStringsIfAny(Data, TEXT("orphaned_node_warnings"), DetectOrphanedNodes(Batch.Graph));
	SetStringsIfAny(Data, TEXT("unreachable_node_warnings"), DetectUnreachableExecNodes(Batch.Graph));
	SendSuccess(OnComplete, Data);
	return true;
}

#undef LOCTEXT_NAMESPACE
