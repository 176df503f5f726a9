/*
 * Keeps a graph node's pins: creates, finds, removes and rebuilds them, and carries them to and
 * from T3D text. Import runs in two steps, since a link may name a pin of a node that is not there
 * yet: StandInImportCustomBlock rebuilds the pins and notes their links by node name and pin id,
 * then ResolvePendingPinLinks turns those notes into pointers. PostLoad and PostEditUndo resolve
 * once more and drop the notes. The node's outer is its graph, which supplies the schema and is
 * where linked nodes are searched.
 */
#include "EdGraph/EdGraphNode.h"

#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphSchema.h"
#include "StandIn/EdGraphPinText.h"
#include "StandIn/T3DDocument.h"
#include "UObject/UObjectGlobals.h"

using namespace UE::StandIn;

// While this is not zero, StandInImportCustomBlock leaves its links pending, and
// ResolvePendingPinLinks has to be called later, once the linked nodes exist.
int32 UEdGraphNode::StandInDeferLinkResolution = 0;

namespace
{
	// Makes a pin with a fresh id but does not put it into the node's Pins; CreatePin picks the
	// position.
	UEdGraphPin* NewPin(UEdGraphNode* Node, EEdGraphPinDirection Dir, const FEdGraphPinType& Type, FName Name)
	{
		UEdGraphPin* Pin = UEdGraphPin::CreatePin(Node);
		Pin->PinId = FGuid::NewGuid();
		Pin->PinName = Name;
		Pin->Direction = Dir;
		Pin->PinType = Type;
		return Pin;
	}

	// EGPD_MAX stands for either direction, so a search by name alone passes it.
	bool SameDirection(const UEdGraphPin* Pin, EEdGraphPinDirection Direction)
	{
		return Direction == EGPD_MAX || Pin->Direction == Direction;
	}
}

UEdGraphPin* UEdGraphNode::CreatePin(EEdGraphPinDirection Dir, const FEdGraphPinType& InPinType, const FName PinName, int32 Index)
{
	UEdGraphPin* Pin = NewPin(this, Dir, InPinType, PinName);
	// With three pins, INDEX_NONE or 5 appends, 1 inserts after the first pin, and another
	// negative index such as -4 is raised to 0.
	if (Index == INDEX_NONE || Index > Pins.Num())
	{
		Pins.Add(Pin);
	}
	else
	{
		Pins.Insert(Pin, FMath::Max(0, Index));
	}
	return Pin;
}

UEdGraphPin* UEdGraphNode::CreatePin(EEdGraphPinDirection Dir, const FName PinCategory, const FName PinName, int32 Index)
{
	FEdGraphPinType Type;
	Type.PinCategory = PinCategory;
	return CreatePin(Dir, Type, PinName, Index);
}

UEdGraphPin* UEdGraphNode::CreatePin(EEdGraphPinDirection Dir, const FName PinCategory, const FName PinSubCategory, const FName PinName)
{
	FEdGraphPinType Type;
	Type.PinCategory = PinCategory;
	Type.PinSubCategory = PinSubCategory;
	return CreatePin(Dir, Type, PinName);
}

UEdGraphPin* UEdGraphNode::CreatePin(EEdGraphPinDirection Dir, const FName PinCategory, UObject* PinSubCategoryObject, const FName PinName)
{
	FEdGraphPinType Type;
	Type.PinCategory = PinCategory;
	Type.PinSubCategoryObject = PinSubCategoryObject;
	return CreatePin(Dir, Type, PinName);
}

UEdGraphPin* UEdGraphNode::CreatePin(EEdGraphPinDirection Dir, const FName PinCategory, const FName PinSubCategory, UObject* PinSubCategoryObject, const FName PinName)
{
	FEdGraphPinType Type;
	Type.PinCategory = PinCategory;
	Type.PinSubCategory = PinSubCategory;
	Type.PinSubCategoryObject = PinSubCategoryObject;
	return CreatePin(Dir, Type, PinName);
}

// Removes the pin together with its sub-pins, at any depth. False means that the pin was null or
// not in this node's Pins; such a pin is not marked as garbage.
bool UEdGraphNode::RemovePin(UEdGraphPin* Pin)
{
	if (!Pin || Pins.Remove(Pin) == 0)
	{
		return false;
	}
	// Walks a copy, so the loop does not depend on SubPins staying unchanged during the recursive
	// calls.
	for (UEdGraphPin* SubPin : TArray<UEdGraphPin*>(Pin->SubPins))
	{
		RemovePin(SubPin);
	}
	Pin->MarkAsGarbage();
	return true;
}

UEdGraphPin* UEdGraphNode::FindPin(const FName PinName, const EEdGraphPinDirection Direction) const
{
	for (UEdGraphPin* Pin : Pins)
	{
		if (Pin && Pin->PinName == PinName && SameDirection(Pin, Direction))
		{
			return Pin;
		}
	}
	return nullptr;
}

UEdGraphPin* UEdGraphNode::FindPinChecked(const FName PinName, const EEdGraphPinDirection Direction) const
{
	UEdGraphPin* Pin = FindPin(PinName, Direction);
	checkf(Pin, TEXT("Pin %s not found on %s"), *PinName.ToString(), *GetName());
	return Pin;
}

UEdGraphPin* UEdGraphNode::FindPinById(const FGuid PinId) const
{
	for (UEdGraphPin* Pin : Pins)
	{
		if (Pin && Pin->PinId == PinId)
		{
			return Pin;
		}
	}
	return nullptr;
}

void UEdGraphNode::BreakAllNodeLinks()
{
	for (UEdGraphPin* Pin : Pins)
	{
		if (Pin)
		{
			Pin->BreakAllPinLinks(true);
		}
	}
}

// Rebuilds the pins from AllocateDefaultPins and carries over what the old ones held, matched by
// name and direction. Say the old pins are A, B and C, and only A is allocated again: the new A
// takes over the old A's data, B stays as an orphan if it has links, and an unlinked C becomes
// garbage.
void UEdGraphNode::ReconstructNode()
{
	// The old pins are moved out first, so that AllocateDefaultPins fills an empty list.
	TArray<UEdGraphPin*> OldPins = MoveTemp(Pins);
	Pins.Reset();
	AllocateDefaultPins();

	TArray<UEdGraphPin*> Matched;
	for (UEdGraphPin* NewPin : TArray<UEdGraphPin*>(Pins))
	{
		for (UEdGraphPin* OldPin : OldPins)
		{
			// An old pin gives its data to one new pin at most: of two new pins with equal name
			// and direction, the second takes the next old pin that fits, if there is one.
			if (OldPin && !Matched.Contains(OldPin) && OldPin->PinName == NewPin->PinName && OldPin->Direction == NewPin->Direction)
			{
				NewPin->MovePersistentDataFromOldPin(*OldPin);
				Matched.Add(OldPin);
				break;
			}
		}
	}
	for (UEdGraphPin* OldPin : OldPins)
	{
		if (!OldPin || Matched.Contains(OldPin))
		{
			// A matched pin has handed its data to the new one and is no longer needed.
			if (OldPin) { OldPin->MarkAsGarbage(); }
			continue;
		}
		if (OldPin->LinkedTo.Num() > 0)
		{
			// Links would be lost: the pin stays, flagged, so the user (or the compiler) sees it.
			OldPin->bOrphanedPin = true;
			Pins.Add(OldPin);
		}
		else
		{
			OldPin->MarkAsGarbage();
		}
	}
}

// Links go first, while the node is still in its graph, which is why RemoveNode is told not to
// break them again.
void UEdGraphNode::DestroyNode()
{
	BreakAllNodeLinks();
	if (UEdGraph* Graph = GetGraph())
	{
		Graph->RemoveNode(this, false);
	}
	MarkAsGarbage();
}

void UEdGraphNode::MakeAutomaticallyPlacedGhostNode()
{
	EnabledState = ENodeEnabledState::Disabled;
	NodeComment = TEXT("This node is disabled and will not be called.\nDrag off pins to build functionality.");
	// The disabled state is marked as not chosen by the user.
	bUserSetEnabledState = false;
	bCommentBubbleVisible = true;
}

void UEdGraphNode::CreateNewGuid()
{
	NodeGuid = FGuid::NewGuid();
}

// Drops everything up to the first underscore: K2Node_CallFunction gives CallFunction, and A_B_C
// gives B_C. A name without an underscore is returned whole.
FString UEdGraphNode::GetDefaultTitleFromClass() const
{
	FString Name = GetClass()->GetName();
	int32 Underscore = INDEX_NONE;
	if (Name.FindChar('_', Underscore))
	{
		Name = Name.Mid(Underscore + 1);
	}
	return Name;
}

FText UEdGraphNode::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return GetClass()->GetDisplayNameText();
}

FText UEdGraphNode::GetTooltipText() const
{
	return GetClass()->GetToolTipText();
}

// The schema decides if there is one. Without it the friendly name is used when set and allowed,
// else the pin's name; Pin must not be null on that path.
FText UEdGraphNode::GetPinDisplayName(const UEdGraphPin* Pin) const
{
	if (const UEdGraphSchema* Schema = GetSchema())
	{
		return Schema->GetPinDisplayName(Pin);
	}
	return (!Pin->PinFriendlyName.IsEmpty() && Pin->bAllowFriendlyName) ? Pin->PinFriendlyName : FText::FromName(Pin->PinName);
}

UEdGraph* UEdGraphNode::GetGraph() const
{
	return Cast<UEdGraph>(GetOuter());
}

const UEdGraphSchema* UEdGraphNode::GetSchema() const
{
	const UEdGraph* Graph = GetGraph();
	return Graph ? Graph->GetSchema() : nullptr;
}

void UEdGraphNode::ExportCustomProperties(FOutputDevice& Out, uint32 Indent)
{
	// The block is written here, before anything can change the pins: they go in as they are, without records.
	FT3DBlock Block;
	Block.bWriteLivePins = true;
	StandInExportCustomBlock(Block);
	const FString Blanks = FString::ChrN((int32)Indent, TEXT(' '));
	FString Text;
	Text.Reserve(Block.Entries.Num() * 768);
	for (const FT3DEntry& Entry : Block.Entries)
	{
		// Other kinds of entry, which a block may also hold, are not custom properties and are
		// left out.
		if (Entry.Kind != ET3DEntryKind::Pin && Entry.Kind != ET3DEntryKind::LivePin && Entry.Kind != ET3DEntryKind::Custom) { continue; }
		Text.AppendChars(*Blanks, Blanks.Len());
		AppendT3DEntryLine(Block, Entry, Text);
		Text += LINE_TERMINATOR;
	}
	if (!Text.IsEmpty()) { Out.Log(Text); }
}

// Reports the objects that the pins name in their types and defaults, so that the collector knows
// of these references.
void UEdGraphNode::StandInAddReferencedObjects(FReferenceCollector& Collector)
{
	for (const UEdGraphPin* Pin : Pins)
	{
		if (!Pin) { continue; }
		Collector.AddReferencedObject(Pin->PinType.PinSubCategoryObject.Get(true));
		Collector.AddReferencedObject(Pin->PinType.PinValueType.TerminalSubCategoryObject.Get(true));
		Collector.AddReferencedObject(Pin->PinType.PinSubCategoryMemberReference.MemberParent.Get());
		Collector.AddReferencedObject(Pin->DefaultObject.Get());
	}
}

void UEdGraphNode::StandInExportCustomBlock(FT3DBlock& Block) const
{
	for (const UEdGraphPin* Pin : Pins)
	{
		if (Pin)
		{
			// A live entry refers to the pin itself, so the pin must stay unchanged until the line
			// is written; a record is a copy taken now.
			if (Block.bWriteLivePins) { Block.AddLivePin(*Pin); }
			else { Block.AddPin(MakeT3DPinRecord(*Pin)); }
		}
	}
}

void UEdGraphNode::ImportCustomProperties(const TCHAR* SourceText, FFeedbackContext* Warn)
{
	// Read as the body of a block so that the lines go through the same reader as pasted text.
	const TArray<FT3DBlock> Blocks = ReadT3DDocument(FString(TEXT("Begin Object\n")) + SourceText + TEXT("\nEnd Object\n"));
	StandInImportCustomBlock(Blocks.Num() > 0 ? Blocks[0] : FT3DBlock());
}

// Replaces the node's pins with those of the block, in the block's order.
void UEdGraphNode::StandInImportCustomBlock(const FT3DBlock& Block)
{
	TArray<FT3DPinRecord> Records;
	CollectT3DPinRecords(Block, Records);

	// Pins keep their identity by PinId, so pointers held by other nodes stay valid (undo restores nodes one by one).
	TArray<UEdGraphPin*> OldPins = MoveTemp(Pins);
	Pins.Reset();
	StandInPendingLinks.Reset();
	for (const FT3DPinRecord& Record : Records)
	{
		UEdGraphPin* Pin = nullptr;
		for (int32 Index = 0; Index < OldPins.Num(); ++Index)
		{
			if (OldPins[Index] && OldPins[Index]->PinId == Record.PinId)
			{
				Pin = OldPins[Index];
				// A pin that was found leaves the old list, so a second record with the same id
				// gets a pin of its own, and what remains at the end are the pins without a
				// record.
				OldPins.RemoveAt(Index);
				break;
			}
		}
		if (!Pin)
		{
			Pin = UEdGraphPin::CreatePin(this);
		}
		ApplyT3DPinRecord(*Pin, Record);
		Pin->bWasTrashed = false;
		// Pointers from before the import are dropped; links come back through the pending list,
		// sub-pins and parents in the loop below.
		Pin->LinkedTo.Reset();
		Pin->SubPins.Reset();
		Pin->ParentPin = nullptr;
		Pins.Add(Pin);
		for (const FT3DPinReference& Link : Record.LinkedTo)
		{
			StandInPendingLinks.Add({ Pin, Link.NodeName, Link.PinId });
		}
	}
	for (UEdGraphPin* Old : OldPins)
	{
		if (Old)
		{
			Old->LinkedTo.Reset(); // the other nodes are restored from their own records
			Old->bWasTrashed = true;
		}
	}
	// Sub-pins and parents name pins of this node.
	for (int32 Index = 0; Index < Records.Num(); ++Index)
	{
		// Runs after all pins are in place, as a record may name a pin that comes later. Each
		// record added exactly one pin, so Pins and Records share their indices.
		for (const FT3DPinReference& Sub : Records[Index].SubPins)
		{
			if (UEdGraphPin* SubPin = FindPinById(Sub.PinId)) { Pins[Index]->SubPins.Add(SubPin); }
		}
		if (Records[Index].bHasParentPin)
		{
			Pins[Index]->ParentPin = FindPinById(Records[Index].ParentPin.PinId);
		}
	}
	if (StandInDeferLinkResolution == 0)
	{
		ResolvePendingPinLinks();
	}
}

void UEdGraphNode::ResolvePendingPinLinks()
{
	if (StandInPendingLinks.Num() == 0)
	{
		return;
	}
	// Every pin named in the list gets its links rebuilt from the list, so a link resolved earlier to a pin that
	// has since left its node is replaced by the pin that now carries that id.
	TArray<UEdGraphPin*> Touched;
	for (const FPendingPinLink& Link : StandInPendingLinks)
	{
		// Cleared once per pin and before any link is added: a pin with two entries would
		// otherwise lose its first link when the second is handled.
		if (!Touched.Contains(Link.Pin)) { Touched.Add(Link.Pin); Link.Pin->LinkedTo.Reset(); }
	}
	TArray<FPendingPinLink> StillPending;
	for (const FPendingPinLink& Link : StandInPendingLinks)
	{
		// A link within this node needs no search. Others are looked up by name under the same
		// outer, that is, in the same graph.
		const UEdGraphNode* Other = Link.NodeName.Equals(GetName(), ESearchCase::IgnoreCase)
			? this : Cast<UEdGraphNode>(StaticFindObjectFast(UEdGraphNode::StaticClass(), GetOuter(), FName(*Link.NodeName)));
		UEdGraphPin* Target = Other ? Other->FindPinById(Link.PinId) : nullptr;
		if (Target)
		{
			Link.Pin->LinkedTo.AddUnique(Target);
		}
		// Entries stay whether or not they resolved, so a later call can rebuild the full set, in
		// its order, when more nodes exist.
		StillPending.Add(Link);
	}
	StandInPendingLinks = MoveTemp(StillPending);
}

void UEdGraphNode::PostEditUndo()
{
	Super::PostEditUndo();
	ResolvePendingPinLinks();
	// The list must not outlive the restore: a later resolve would set the links back to the
	// recorded ones and undo edits made since.
	StandInPendingLinks.Reset();
}

void UEdGraphNode::PostLoad()
{
	Super::PostLoad();
	ResolvePendingPinLinks();
	// Dropped for the same reason as in PostEditUndo.
	StandInPendingLinks.Reset();
}
