// Nodes whose pins the user defines (events, function entry and result, tunnels). User pins travel as text
// after the pin lines: `CustomProperties UserDefinedPin (PinName="X",PinType=(PinCategory="int"),DesiredPinDirection=EGPD_Output)`.
// CreateUserDefinedPin makes the name unique (`Name`, then `Name_0`, `Name_1`, ...).
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

/** A pin the user defined on the node. */
struct FUserPinInfo
{
	FName PinName;
	FEdGraphPinType PinType;
	TEnumAsByte<EEdGraphPinDirection> DesiredPinDirection = EGPD_MAX;
	FString PinDefaultValue;
};

class BLUEPRINTGRAPH_API UK2Node_EditablePinBase : public UK2Node
{
	DECLARE_CLASS(UK2Node_EditablePinBase, UK2Node, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_EditablePinBase() = default;

	bool bIsEditable = true;

	TArray<TSharedPtr<FUserPinInfo>> UserDefinedPins;

	void AllocateDefaultPins() override;
	UEdGraphPin* CreateUserDefinedPin(const FName InPinName, const FEdGraphPinType& InPinType, EEdGraphPinDirection InDesiredDirection, bool bUseUniquePinName = true);
	void RemoveUserDefinedPin(TSharedPtr<FUserPinInfo> PinToRemove);
	void RemoveUserDefinedPinByName(const FName PinName);
	bool UserDefinedPinExists(const FName PinName) const;
	virtual bool CanCreateUserDefinedPin(const FEdGraphPinType& InPinType, EEdGraphPinDirection InDesiredDirection, FText& OutErrorMessage) { return true; }
	/** The pin of a user definition (direction as desired, or the node's own rule). */
	virtual UEdGraphPin* CreatePinFromUserDefinition(const TSharedPtr<FUserPinInfo> NewPinInfo);
	void StandInExportCustomBlock(UE::StandIn::FT3DBlock& Block) const override;
	void StandInImportCustomBlock(const UE::StandIn::FT3DBlock& Block) override;

protected:
	/** Pins the node always has, made before the user pins. */
	virtual void CreateFixedPins() {}
	/** The direction of user pins when the definition does not say. */
	virtual EEdGraphPinDirection GetUserPinDirection() const { return EGPD_Output; }
};
