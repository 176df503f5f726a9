// UEdGraphSchema: the rules of a graph kind (which links are allowed, default values, default nodes).
//
// The base schema allows nothing to connect (answers DISALLOW); graph kinds override CanCreateConnection.
// TryCreateConnection applies the answer: break-others answers break the named side's links first, a
// conversion answer asks CreateAutomaticConversionNodeAndConnections. It records both nodes (and the
// nodes whose links break) and notifies the graph once.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "EdGraph/EdGraphPin.h"

class UEdGraph;
class UEdGraphNode;

enum ECanCreateConnectionResponse
{
	CONNECT_RESPONSE_MAKE,
	CONNECT_RESPONSE_DISALLOW,
	CONNECT_RESPONSE_BREAK_OTHERS_A,
	CONNECT_RESPONSE_BREAK_OTHERS_B,
	CONNECT_RESPONSE_BREAK_OTHERS_AB,
	CONNECT_RESPONSE_MAKE_WITH_CONVERSION_NODE,
	CONNECT_RESPONSE_MAKE_WITH_PROMOTION,
	CONNECT_RESPONSE_MAX,
};

struct FPinConnectionResponse
{
	FText Message;
	TEnumAsByte<ECanCreateConnectionResponse> Response = CONNECT_RESPONSE_MAKE;
	bool bIsFatal = false;

	FPinConnectionResponse() = default;
	FPinConnectionResponse(ECanCreateConnectionResponse InResponse, const FText& InMessage) : Message(InMessage), Response(InResponse) {}
	FPinConnectionResponse(ECanCreateConnectionResponse InResponse, const FString& InMessage) : Message(FText::FromString(InMessage)), Response(InResponse) {}
	FPinConnectionResponse(ECanCreateConnectionResponse InResponse, const TCHAR* InMessage) : Message(FText::FromString(InMessage)), Response(InResponse) {}

	bool CanSafeConnect() const { return !bIsFatal && (Response == CONNECT_RESPONSE_MAKE); }
	bool IsFatal() const { return bIsFatal; }
	void SetFatal() { bIsFatal = true; }
	friend bool operator==(const FPinConnectionResponse& A, const FPinConnectionResponse& B) { return A.Response == B.Response && A.Message.ToString() == B.Message.ToString(); }
};

class ENGINE_API UEdGraphSchema : public UObject
{
	DECLARE_CLASS(UEdGraphSchema, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UEdGraphSchema() = default;

	virtual const FPinConnectionResponse CanCreateConnection(const UEdGraphPin* A, const UEdGraphPin* B) const;
	virtual bool TryCreateConnection(UEdGraphPin* A, UEdGraphPin* B) const;
	virtual bool CreateAutomaticConversionNodeAndConnections(UEdGraphPin* A, UEdGraphPin* B) const { return false; }
	virtual bool CreatePromotedConnection(UEdGraphPin* A, UEdGraphPin* B) const { return false; }
	virtual void BreakNodeLinks(UEdGraphNode& TargetNode) const;
	virtual void BreakPinLinks(UEdGraphPin& TargetPin, bool bSendsNodeNotification) const;
	virtual void BreakSinglePinLink(UEdGraphPin* SourcePin, UEdGraphPin* TargetPin) const;
	virtual void CreateDefaultNodesForGraph(UEdGraph& Graph) const {}
	virtual FString IsPinDefaultValid(const UEdGraphPin* Pin, const FString& NewDefaultValue, UObject* NewDefaultObject, const FText& InNewDefaultText) const { return FString(); }
	virtual void TrySetDefaultValue(UEdGraphPin& Pin, const FString& NewDefaultValue, bool bMarkAsModified = true) const;
	virtual void TrySetDefaultObject(UEdGraphPin& Pin, UObject* NewDefaultObject, bool bMarkAsModified = true) const;
	virtual void TrySetDefaultText(UEdGraphPin& InPin, const FText& InNewDefaultText, bool bMarkAsModified = true) const;
	virtual bool ShouldHidePinDefaultValue(UEdGraphPin* Pin) const { return false; }
	virtual FLinearColor GetPinTypeColor(const FEdGraphPinType& PinType) const { return FLinearColor(1.0f, 1.0f, 1.0f); }
	virtual FText GetPinDisplayName(const UEdGraphPin* Pin) const;
	virtual bool ArePinsCompatible(const UEdGraphPin* PinA, const UEdGraphPin* PinB, const UClass* CallingContext = nullptr, bool bIgnoreArray = false) const { return false; }
	virtual void SetNodePosition(UEdGraphNode* Node, const FVector2D& Position) const;
	virtual void GetGraphDisplayInformation(const UEdGraph& Graph, struct FGraphDisplayInfo& DisplayInfo) const;

protected:
	/** Breaks the links a response asks for, then links A and B. */
	void ApplyConnectionResponse(UEdGraphPin* A, UEdGraphPin* B, const FPinConnectionResponse& Response) const;
};

struct FGraphDisplayInfo
{
	FText PlainName;
	FText DisplayName;
	FText Tooltip;
	TArray<FString> DocExcerptName;
};
