// UEdGraphNode: a node of an editor graph with its ordered pins.
//
// - Pins: CreatePin appends (or inserts at an index), RemovePin takes the pin out and trashes it. FindPin compares
//   names without case and matches a direction unless EGPD_MAX.
// - AllocateDefaultPins makes the class's pins; ReconstructNode rebuilds them, moving links and defaults from
//   old to new pins by name and direction; an old pin with links and no match stays as an orphan
//   (bOrphanedPin) after the new pins.
// - Pins travel as text (undo records, package files) through ExportCustomProperties /
//   ImportCustomProperties: one `CustomProperties Pin (...)` line per pin in the editor's form. A link names
//   the other node and pin (`Node PinId`); links to nodes of the same graph resolve when the text is read, or
//   later (ResolvePendingPinLinks), when the other node is read after this one.
// - Titles are the stand-in's wording (see each node class); the default title is the class's display name.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "EdGraph/EdGraphPin.h"

class UEdGraph;
class UEdGraphSchema;
namespace UE::StandIn { struct FT3DBlock; }

namespace ENodeTitleType
{
	enum Type
	{
		FullTitle,
		MenuTitle,
		ListView,
		EditableTitle,
		MAX_TitleTypes,
	};
}

enum class ENodeEnabledState : uint8
{
	Enabled,
	Disabled,
	DevelopmentOnly,
};

namespace ENodeAdvancedPins
{
	enum Type
	{
		NoPins,
		Shown,
		Hidden,
	};
}

class ENGINE_API UEdGraphNode : public UObject
{
	DECLARE_CLASS(UEdGraphNode, UObject, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UEdGraphNode() = default;

	TArray<UEdGraphPin*> Pins;
	int32 NodePosX = 0;
	int32 NodePosY = 0;
	int32 NodeWidth = 0;
	int32 NodeHeight = 0;
	TEnumAsByte<ENodeAdvancedPins::Type> AdvancedPinDisplay = ENodeAdvancedPins::NoPins;
	ENodeEnabledState EnabledState = ENodeEnabledState::Enabled;
	bool bUserSetEnabledState = false;
	bool bCommentBubblePinned = false;
	bool bCommentBubbleVisible = false;
	bool bCommentBubbleMakeVisible = false;
	bool bCanRenameNode = false;
	bool bHasCompilerMessage = false;
	int32 ErrorType = 0;
	FString ErrorMsg;
	FString NodeComment;
	FGuid NodeGuid;

	// Pins
	UEdGraphPin* CreatePin(EEdGraphPinDirection Dir, const FEdGraphPinType& InPinType, const FName PinName, int32 Index = INDEX_NONE);
	UEdGraphPin* CreatePin(EEdGraphPinDirection Dir, const FName PinCategory, const FName PinName, int32 Index = INDEX_NONE);
	UEdGraphPin* CreatePin(EEdGraphPinDirection Dir, const FName PinCategory, const FName PinSubCategory, const FName PinName);
	UEdGraphPin* CreatePin(EEdGraphPinDirection Dir, const FName PinCategory, UObject* PinSubCategoryObject, const FName PinName);
	UEdGraphPin* CreatePin(EEdGraphPinDirection Dir, const FName PinCategory, const FName PinSubCategory, UObject* PinSubCategoryObject, const FName PinName);
	bool RemovePin(UEdGraphPin* Pin);
	UEdGraphPin* FindPin(const FName PinName, const EEdGraphPinDirection Direction = EGPD_MAX) const;
	UEdGraphPin* FindPin(const FString& PinName, const EEdGraphPinDirection Direction = EGPD_MAX) const { return FindPin(FName(*PinName), Direction); }
	UEdGraphPin* FindPin(const TCHAR* PinName, const EEdGraphPinDirection Direction = EGPD_MAX) const { return FindPin(FName(PinName), Direction); }
	UEdGraphPin* FindPinChecked(const FName PinName, const EEdGraphPinDirection Direction = EGPD_MAX) const;
	UEdGraphPin* FindPinById(const FGuid PinId) const;
	const TArray<UEdGraphPin*>& GetAllPins() const { return Pins; }
	void BreakAllNodeLinks();

	// Life cycle
	virtual void AllocateDefaultPins() {}
	/** Rebuilds the pins (see the file comment). */
	virtual void ReconstructNode();
	/** Called once when the node is placed by the user (after its GUID is made, before its pins). */
	virtual void PostPlacedNewNode() {}
	virtual void PostPasteNode() {}
	virtual void PinConnectionListChanged(UEdGraphPin* Pin) {}
	virtual void NodeConnectionListChanged() {}
	virtual void PinDefaultValueChanged(UEdGraphPin* Pin) {}
	virtual void OnRenameNode(const FString& NewName) {}
	virtual bool CanUserDeleteNode() const { return true; }
	virtual bool CanDuplicateNode() const { return true; }
	virtual bool CanCreateUnderSpecifiedSchema(const UEdGraphSchema* Schema) const { return true; }
	/** Removes the node from its graph and marks it as garbage. */
	virtual void DestroyNode();
	void CreateNewGuid();

	// Titles and text
	virtual FText GetNodeTitle(ENodeTitleType::Type TitleType) const;
	virtual FText GetTooltipText() const;
	virtual FLinearColor GetNodeTitleColor() const { return FLinearColor(0.4f, 0.62f, 1.0f); }
	virtual FText GetPinDisplayName(const UEdGraphPin* Pin) const;
	virtual FString GetDocumentationLink() const { return FString(); }
	virtual bool ShouldOverridePinNames() const { return false; }

	// Enabled state
	ENodeEnabledState GetDesiredEnabledState() const { return EnabledState; }
	void SetEnabledState(ENodeEnabledState NewState, bool bUserAction = true) { EnabledState = NewState; bUserSetEnabledState = bUserAction; }
	bool IsNodeEnabled() const { return EnabledState == ENodeEnabledState::Enabled || EnabledState == ENodeEnabledState::DevelopmentOnly; }
	/** A node the editor placed for the user (a new Blueprint's BeginPlay and Tick): disabled, with a comment
	 *  saying so, until a connection through the schema enables it. */
	bool IsAutomaticallyPlacedGhostNode() const { return !bUserSetEnabledState && EnabledState == ENodeEnabledState::Disabled; }
	void MakeAutomaticallyPlacedGhostNode();

	// Comment bubble
	void SetMakeCommentBubbleVisible(bool bVisible) { bCommentBubbleMakeVisible = bVisible; }

	UEdGraph* GetGraph() const;
	const UEdGraphSchema* GetSchema() const;

	// Pins as text
	void ExportCustomProperties(FOutputDevice& Out, uint32 Indent) override;
	void ImportCustomProperties(const TCHAR* SourceText, FFeedbackContext* Warn) override;
	/** Stand-in: the custom lines as a block (pins first, then the lines subclasses add), without going through text. */
	virtual void StandInExportCustomBlock(UE::StandIn::FT3DBlock& Block) const;
	/** Stand-in: rebuilds the pins (and what subclasses keep in custom lines) from a block's lines. */
	virtual void StandInImportCustomBlock(const UE::StandIn::FT3DBlock& Block);
	/** Resolves the links of pins read from text whose other node was not there yet; entries still unresolved stay. */
	void ResolvePendingPinLinks();
	/** The pins' types and default objects. */
	void StandInAddReferencedObjects(FReferenceCollector& Collector) override;
	void PostEditUndo() override;
	void PostLoad() override;

	/** Stand-in: pins read from text keep the links they could not resolve yet (`Node PinId`). */
	struct FPendingPinLink
	{
		UEdGraphPin* Pin = nullptr;
		FString NodeName;
		FGuid PinId;
	};
	TArray<FPendingPinLink> StandInPendingLinks;
	/** Stand-in: while above zero, pins read from text leave every link pending (copy and paste resolves them itself). */
	static int32 StandInDeferLinkResolution;

protected:
	/** The node's short class name without the "K2Node_" style prefix, for default titles. */
	FString GetDefaultTitleFromClass() const;
};
