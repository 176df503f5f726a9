// The layout profile of a graph (which wires form its spine) and the estimated sizes and pin offsets of its nodes.
#include "Layout/OrvaneAILayout.h"
#include "Layout/OrvaneAILayoutShared.h"

#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraph/EdGraphSchema.h"

#include "AnimationGraphSchema.h"

using namespace OrvaneAILayoutInternal;

namespace
{
	// Animation graphs are recognised by their schema class.
	bool IsAnimationSchema(const UEdGraphSchema* Schema)
	{
		return Schema->GetClass()->IsChildOf(UAnimationGraphSchema::StaticClass());
	}
}

EGraphLayoutProfile FOrvaneAILayout::SelectProfile(const UEdGraph* Graph)
{
	const UEdGraphSchema* Schema = Graph ? Graph->GetSchema() : nullptr;
	if (!Schema)
	{
		return EGraphLayoutProfile::K2Exec;
	}
	if (IsAnimationSchema(Schema))
	{
		return EGraphLayoutProfile::AnimPose;
	}
	if (ClassNameContains(Schema, TEXT("Material")))
	{
		return EGraphLayoutProfile::MaterialData;
	}
	return EGraphLayoutProfile::K2Exec;
}

EGraphLayoutProfile FOrvaneAILayout::SelectProfile(const FLayoutGraph& LayoutGraph)
{
	for (const UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		if (Node)
		{
			return SelectProfile(Node->GetGraph());
		}
	}
	return EGraphLayoutProfile::K2Exec;
}

bool FOrvaneAILayout::ProfileHasSpine(EGraphLayoutProfile Profile)
{
	return Profile != EGraphLayoutProfile::MaterialData;
}

bool FOrvaneAILayout::IsSpinePin(const UEdGraphPin* Pin, EGraphLayoutProfile Profile)
{
	if (!Pin)
	{
		return false;
	}
	switch (Profile)
	{
	case EGraphLayoutProfile::K2Exec:
		return IsExecPin(Pin);
	case EGraphLayoutProfile::AnimPose:
		return IsPosePinType(Pin->PinType);
	default:
		return false;
	}
}

bool FOrvaneAILayout::IsSpineNode(const UEdGraphNode* Node, EGraphLayoutProfile Profile)
{
	if (!Node || !ProfileHasSpine(Profile))
	{
		return false;
	}
	for (const UEdGraphPin* Pin : Node->Pins)
	{
		if (IsSpinePin(Pin, Profile))
		{
			return true;
		}
	}
	return false;
}

bool FOrvaneAILayout::HasExecPins(const UEdGraphNode* Node)
{
	for (const UEdGraphPin* Pin : Node->Pins)
	{
		if (IsExecPin(Pin))
		{
			return true;
		}
	}
	return false;
}

bool FOrvaneAILayout::IsCommentNode(const UEdGraphNode* Node)
{
	// Asked for every node and every wire end of a layout: the answer is kept per class name, which decides it
	// (the layout runs on the game thread only).
	// Nodes come in runs of one class: the last class asked is answered first.
	static TMap<FName, bool> CommentClasses;
	static const UClass* LastClass = nullptr;
	static FName LastClassName;
	static bool bLastIsComment = false;
	if (!Node || !Node->GetClass()) { return false; }
	const UClass* Class = Node->GetClass();
	const FName ClassName = Class->GetFName();
	if (Class == LastClass && ClassName == LastClassName) { return bLastIsComment; }
	const bool* Known = CommentClasses.Find(ClassName);
	const bool bComment = Known ? *Known : CommentClasses.Add(ClassName, ClassNameContains(Node, TEXT("Comment")));
	LastClass = Class;
	LastClassName = ClassName;
	bLastIsComment = bComment;
	return bComment;
}

int32 FOrvaneAILayout::CountVisiblePins(const UEdGraphNode* Node, EEdGraphPinDirection Direction)
{
	int32 Count = 0;
	for (const UEdGraphPin* Pin : Node->Pins)
	{
		if (Pin && !Pin->bHidden && Pin->Direction == Direction)
		{
			++Count;
		}
	}
	return Count;
}

namespace
{
	// What BaseWidthOfClass gives for a knot's class.
	constexpr int32 KnotClass = -1;

	/**
	 * The width a node of the class starts from (before its title widens it), or KnotClass. Sizes are estimated for
	 * every node several times a format: the answer is kept per class name, which decides it (game thread only).
	 */
	int32 BaseWidthOfClass(const UClass* Class)
	{
		static TMap<FName, int32> Widths;
		const FName Key = Class->GetFName();
		if (const int32* Known = Widths.Find(Key)) { return *Known; }
		const FString ClassName = Class->GetName();
		int32 Width = 220;
		if (ClassName.Contains(TEXT("Knot"), ESearchCase::IgnoreCase)) { Width = KnotClass; }
		else if (ClassName.Contains(TEXT("Event"), ESearchCase::IgnoreCase)) { Width = 250; }
		else if (ClassName.Contains(TEXT("IfThenElse"), ESearchCase::IgnoreCase)) { Width = 200; }
		else if (ClassName.Contains(TEXT("MacroInstance"), ESearchCase::IgnoreCase)) { Width = 240; }
		else if (ClassName.Contains(TEXT("DynamicCast"), ESearchCase::IgnoreCase)) { Width = 260; }
		return Widths.Add(Key, Width);
	}
}

FNodeSize FOrvaneAILayout::EstimateNodeSize(const UEdGraphNode* Node)
{
	if (!Node)
	{
		return { UnknownNodeWidth, UnknownNodeHeight };
	}
	if (IsCommentNode(Node))
	{
		return { FMath::Max(Node->NodeWidth, 100), FMath::Max(Node->NodeHeight, 40) };
	}
	const int32 BaseWidth = BaseWidthOfClass(Node->GetClass());
	if (BaseWidth == KnotClass)
	{
		return { 16, 16 };
	}

	int32 Width = BaseWidth;

	// Long titles widen the node; short ones fit the base width.
	const int32 TitleLength = Node->GetNodeTitle(ENodeTitleType::FullTitle).ToString().Len();
	if (TitleLength >= 11)
	{
		Width = FMath::Max(Width, 8 * TitleLength + 80);
	}
	Width = FMath::Min(Width, 400);

	const int32 Rows = FMath::Max(1, FMath::Max(CountVisiblePins(Node, EGPD_Input), CountVisiblePins(Node, EGPD_Output)));
	return { Width, 36 + 24 * Rows };
}

FOrvaneAILayout::FRect FOrvaneAILayout::NodeRect(const UEdGraphNode* Node)
{
	const FNodeSize Size = EstimateNodeSize(Node);
	return { Node->NodePosX, Node->NodePosY, int64(Node->NodePosX) + Size.Width, int64(Node->NodePosY) + Size.Height };
}

float FOrvaneAILayout::PinOffsetY(const UEdGraphNode* Node, const UEdGraphPin* Pin)
{
	if (Node->Pins.Num() == 0 || !Pin)
	{
		return 38.0f;
	}
	int32 Before = 0;
	for (const UEdGraphPin* Other : Node->Pins)
	{
		if (Other == Pin)
		{
			break;
		}
		if (Other && !Other->bHidden && Other->Direction == Pin->Direction)
		{
			++Before;
		}
	}
	return 26.0f + 24.0f * (float(Before) + 0.5f);
}
