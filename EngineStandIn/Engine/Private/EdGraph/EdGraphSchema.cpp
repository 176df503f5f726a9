#include "EdGraph/EdGraphSchema.h"

#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"

const FPinConnectionResponse UEdGraphSchema::CanCreateConnection(const UEdGraphPin* A, const UEdGraphPin* B) const
{
	return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("Not implemented by this schema"));
}

void UEdGraphSchema::ApplyConnectionResponse(UEdGraphPin* A, UEdGraphPin* B, const FPinConnectionResponse& Response) const
{
	const bool bBreakA = Response.Response == CONNECT_RESPONSE_BREAK_OTHERS_A || Response.Response == CONNECT_RESPONSE_BREAK_OTHERS_AB;
	const bool bBreakB = Response.Response == CONNECT_RESPONSE_BREAK_OTHERS_B || Response.Response == CONNECT_RESPONSE_BREAK_OTHERS_AB;
	auto BreakOthers = [](UEdGraphPin* Pin) {
		for (UEdGraphPin* Other : Pin->LinkedTo)
		{
			if (Other) { Other->Modify(); }
		}
		Pin->BreakAllPinLinks(true);
	};
	if (bBreakA) { BreakOthers(A); }
	if (bBreakB) { BreakOthers(B); }
	A->MakeLinkTo(B);
}

bool UEdGraphSchema::TryCreateConnection(UEdGraphPin* A, UEdGraphPin* B) const
{
	const FPinConnectionResponse Response = CanCreateConnection(A, B);
	switch (Response.Response)
	{
	case CONNECT_RESPONSE_DISALLOW:
		return false;
	case CONNECT_RESPONSE_MAKE_WITH_CONVERSION_NODE:
		return CreateAutomaticConversionNodeAndConnections(A, B);
	case CONNECT_RESPONSE_MAKE_WITH_PROMOTION:
		return CreatePromotedConnection(A, B);
	default:
		break;
	}
	A->Modify();
	B->Modify();
	ApplyConnectionResponse(A, B, Response);
	A->GetOwningNode()->PinConnectionListChanged(A);
	B->GetOwningNode()->PinConnectionListChanged(B);
	A->GetOwningNode()->NodeConnectionListChanged();
	B->GetOwningNode()->NodeConnectionListChanged();
	if (UEdGraph* Graph = A->GetOwningNode()->GetGraph())
	{
		Graph->NotifyGraphChanged();
	}
	return true;
}

void UEdGraphSchema::BreakNodeLinks(UEdGraphNode& TargetNode) const
{
	TargetNode.Modify();
	for (UEdGraphPin* Pin : TargetNode.Pins)
	{
		if (Pin)
		{
			BreakPinLinks(*Pin, false);
		}
	}
	TargetNode.NodeConnectionListChanged();
	if (UEdGraph* Graph = TargetNode.GetGraph())
	{
		Graph->NotifyGraphChanged();
	}
}

void UEdGraphSchema::BreakPinLinks(UEdGraphPin& TargetPin, bool bSendsNodeNotification) const
{
	TargetPin.Modify();
	for (UEdGraphPin* Other : TargetPin.LinkedTo)
	{
		if (Other) { Other->Modify(); }
	}
	TargetPin.BreakAllPinLinks(bSendsNodeNotification);
	if (bSendsNodeNotification)
	{
		TargetPin.GetOwningNode()->NodeConnectionListChanged();
		if (UEdGraph* Graph = TargetPin.GetOwningNode()->GetGraph())
		{
			Graph->NotifyGraphChanged();
		}
	}
}

void UEdGraphSchema::BreakSinglePinLink(UEdGraphPin* SourcePin, UEdGraphPin* TargetPin) const
{
	if (!SourcePin || !TargetPin)
	{
		return;
	}
	SourcePin->Modify();
	TargetPin->Modify();
	SourcePin->BreakLinkTo(TargetPin);
	SourcePin->GetOwningNode()->PinConnectionListChanged(SourcePin);
	TargetPin->GetOwningNode()->PinConnectionListChanged(TargetPin);
}

void UEdGraphSchema::TrySetDefaultValue(UEdGraphPin& Pin, const FString& NewDefaultValue, bool bMarkAsModified) const
{
	if (!IsPinDefaultValid(&Pin, NewDefaultValue, nullptr, FText()).IsEmpty())
	{
		return;
	}
	if (bMarkAsModified) { Pin.Modify(); }
	Pin.DefaultValue = NewDefaultValue;
	Pin.GetOwningNode()->PinDefaultValueChanged(&Pin);
}

void UEdGraphSchema::TrySetDefaultObject(UEdGraphPin& Pin, UObject* NewDefaultObject, bool bMarkAsModified) const
{
	if (!IsPinDefaultValid(&Pin, FString(), NewDefaultObject, FText()).IsEmpty())
	{
		return;
	}
	if (bMarkAsModified) { Pin.Modify(); }
	Pin.DefaultObject = NewDefaultObject;
	Pin.StandInUnresolvedDefaultObject.Reset();
	Pin.GetOwningNode()->PinDefaultValueChanged(&Pin);
}

void UEdGraphSchema::TrySetDefaultText(UEdGraphPin& InPin, const FText& InNewDefaultText, bool bMarkAsModified) const
{
	if (!IsPinDefaultValid(&InPin, FString(), nullptr, InNewDefaultText).IsEmpty())
	{
		return;
	}
	if (bMarkAsModified) { InPin.Modify(); }
	InPin.DefaultTextValue = InNewDefaultText;
	InPin.GetOwningNode()->PinDefaultValueChanged(&InPin);
}

FText UEdGraphSchema::GetPinDisplayName(const UEdGraphPin* Pin) const
{
	if (!Pin->PinFriendlyName.IsEmpty() && Pin->bAllowFriendlyName)
	{
		return Pin->PinFriendlyName;
	}
	return FText::FromName(Pin->PinName);
}

void UEdGraphSchema::SetNodePosition(UEdGraphNode* Node, const FVector2D& Position) const
{
	Node->Modify();
	Node->NodePosX = (int32)Position.X;
	Node->NodePosY = (int32)Position.Y;
}

void UEdGraphSchema::GetGraphDisplayInformation(const UEdGraph& Graph, FGraphDisplayInfo& DisplayInfo) const
{
	DisplayInfo.PlainName = FText::FromString(Graph.GetName());
	DisplayInfo.DisplayName = DisplayInfo.PlainName;
}
