// Comment groups: each event chain framed in a comment box titled after its event and coloured by keywords of the title.
#include "Layout/OrvaneAILayout.h"
#include "Layout/OrvaneAILayoutShared.h"

#include "Algo/AllOf.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraphNode_Comment.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_Event.h"

using namespace OrvaneAILayoutInternal;

namespace
{
	// The box drawn around a set of nodes.
	FOrvaneAILayout::FRect FrameAround(const TArray<UEdGraphNode*>& Nodes)
	{
		FOrvaneAILayout::FRect Box = EmptyBox;
		for (const UEdGraphNode* Node : Nodes)
		{
			Box = Union(Box, FOrvaneAILayout::NodeRect(Node));
		}
		return FrameOf(Box);
	}

	bool IsChainStart(const UEdGraphNode* Node)
	{
		if (Node->IsA(UK2Node_Event::StaticClass()) || Node->IsA(UK2Node_CustomEvent::StaticClass()))
		{
			return true;
		}
		bool bHasExecOutput = false;
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!IsExecPin(Pin)) { continue; }
			if (Pin->Direction == EGPD_Output) { bHasExecOutput = true; }
			else if (Pin->LinkedTo.Num() > 0) { return false; }
		}
		return bHasExecOutput;
	}

	// Everything downstream of the root inside the laid-out set, in breadth-first discovery order.
	TArray<UEdGraphNode*> DownstreamOf(UEdGraphNode* Root, const TSet<UEdGraphNode*>& Nodes)
	{
		TArray<UEdGraphNode*> Subtree { Root };
		TSet<UEdGraphNode*> Seen { Root };
		for (int32 Head = 0; Head < Subtree.Num(); ++Head)
		{
			for (const UEdGraphPin* Pin : Subtree[Head]->Pins)
			{
				if (!Pin || Pin->Direction != EGPD_Output) { continue; }
				for (const UEdGraphPin* Link : Pin->LinkedTo)
				{
					UEdGraphNode* Other = LinkedNode(Link);
					if (Other && Nodes.Contains(Other) && !Seen.Contains(Other))
					{
						Seen.Add(Other);
						Subtree.Add(Other);
					}
				}
			}
		}
		return Subtree;
	}

	/**
	 * Adds the pure nodes of the laid-out set that are wired to the members through pure nodes and whose values go
	 * only to members or to other such nodes, unused ones included. The layout puts them among the members, so the
	 * frame would take them anyway, but only one round of touching at a time, rounds a large part can run out of.
	 */
	void AddPureInputs(TArray<UEdGraphNode*>& Members, const TSet<UEdGraphNode*>& Nodes)
	{
		const TSet<UEdGraphNode*> Known(Members);
		auto IsPure = [&](UEdGraphNode* Node) { return Node && Nodes.Contains(Node) && !Known.Contains(Node) && !FOrvaneAILayout::HasExecPins(Node); };
		TArray<UEdGraphNode*> Pure;
		TSet<UEdGraphNode*> Taken;
		auto Reach = [&](const UEdGraphNode* From) {
			for (const UEdGraphPin* Pin : From->Pins)
			{
				if (!Pin) { continue; }
				for (const UEdGraphPin* Link : Pin->LinkedTo)
				{
					UEdGraphNode* Other = LinkedNode(Link);
					if (IsPure(Other) && !Taken.Contains(Other))
					{
						Taken.Add(Other);
						Pure.Add(Other);
					}
				}
			}
		};
		for (const UEdGraphNode* Member : Members) { Reach(Member); }
		for (int32 Head = 0; Head < Pure.Num(); ++Head) { Reach(Pure[Head]); }

		// A node whose value leaves for a node outside drops out, and so then may what feeds it.
		auto FeedsOutside = [&](const UEdGraphNode* Node) {
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Pin || Pin->Direction != EGPD_Output) { continue; }
				for (const UEdGraphPin* Link : Pin->LinkedTo)
				{
					UEdGraphNode* Reader = LinkedNode(Link);
					if (!Known.Contains(Reader) && !Taken.Contains(Reader)) { return true; }
				}
			}
			return false;
		};
		TArray<UEdGraphNode*> Pending = Pure;
		while (Pending.Num() > 0)
		{
			UEdGraphNode* Node = Pending.Pop(EAllowShrinking::No);
			if (!Taken.Contains(Node) || !FeedsOutside(Node)) { continue; }
			Taken.Remove(Node);
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Pin || Pin->Direction != EGPD_Input) { continue; }
				for (const UEdGraphPin* Link : Pin->LinkedTo)
				{
					if (Taken.Contains(LinkedNode(Link))) { Pending.Add(LinkedNode(Link)); }
				}
			}
		}
		for (UEdGraphNode* Node : Pure)
		{
			if (Taken.Contains(Node)) { Members.Add(Node); }
		}
	}

	struct FEventGroup
	{
		UEdGraphNode* Root = nullptr;
		TArray<UEdGraphNode*> Members;
		FOrvaneAILayout::FRect Frame;
	};

	/**
	 * Groups whose frames overlap become one group (under the first root), so no two new boxes overlap; a group whose
	 * frame cuts an existing comment's frame takes that comment's members too, so it holds that box instead.
	 */
	void MergeOverlappingGroups(TArray<FEventGroup>& Groups, const TSet<UEdGraphNode*>& Nodes, const FBoxIndex& Candidates,
		const TArray<FCommentMembers>& Existing)
	{
		auto Settle = [&Nodes, &Candidates, &Existing](FEventGroup& Group) {
			for (bool bTookComment = true; bTookComment;)
			{
				bTookComment = false;
				AddPureInputs(Group.Members, Nodes);
				AdoptTouchedNodes(Group.Members, Candidates);
				Group.Frame = Candidates.FrameAround(Group.Members);
				for (const FCommentMembers& Comment : Existing)
				{
					const FOrvaneAILayout::FRect Box = CommentRect(Comment.Comment);
					if (Comment.Members.Num() == 0 || !RectsOverlap(Group.Frame, Box) || Holds(Group.Frame, Box) || Holds(Box, Group.Frame)) { continue; }
					for (UEdGraphNode* Member : Comment.Members) { Group.Members.AddUnique(Member); }
					bTookComment = true;
				}
			}
		};
		for (FEventGroup& Group : Groups) { Settle(Group); }
		for (bool bMerged = true; bMerged;)
		{
			bMerged = false;
			for (int32 A = 0; A < Groups.Num() && !bMerged; ++A)
			{
				for (int32 B = A + 1; B < Groups.Num() && !bMerged; ++B)
				{
					if (!RectsOverlap(Groups[A].Frame, Groups[B].Frame)) { continue; }
					for (UEdGraphNode* Member : Groups[B].Members) { Groups[A].Members.AddUnique(Member); }
					Groups.RemoveAt(B);
					Settle(Groups[A]);
					bMerged = true;
				}
			}
		}
	}

	bool AlreadyGrouped(const TArray<UEdGraphNode_Comment*>& Comments, const TArray<UEdGraphNode*>& Subtree, const TMap<const UEdGraphNode*, FOffset>& Centres)
	{
		for (const UEdGraphNode_Comment* Comment : Comments)
		{
			const FOrvaneAILayout::FRect Box = CommentRect(Comment);
			const bool bAllInside = Algo::AllOf(Subtree, [&Box, &Centres](const UEdGraphNode* Node) {
				const FOffset Centre = Centres.FindRef(Node);
				return RectContainsPoint(Box, Centre.X, Centre.Y);
			});
			if (bAllInside) { return true; }
		}
		return false;
	}
}

namespace OrvaneAILayoutInternal
{
	/** The event groups of GroupEventSubtrees, given the graph's comments with their members as they stand. */
	TArray<FCommentMembers> CreateEventGroups(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes, const TArray<FCommentMembers>& Existing)
	{
		TArray<FCommentMembers> Created;
		if (!Graph || Nodes.Num() == 0)
		{
			return Created;
		}
		const TArray<UEdGraphNode*> Sorted = FOrvaneAILayout::SortNodesByName(Nodes);
		TArray<UEdGraphNode_Comment*> KnownComments;
		Graph->GetNodesOfClass(KnownComments);
		TMap<const UEdGraphNode*, FOffset> Centres;
		for (const UEdGraphNode* Node : Sorted)
		{
			FOffset Centre;
			NodeCentre(Node, Centre.X, Centre.Y);
			Centres.Add(Node, Centre);
		}

		TArray<FEventGroup> Groups;
		for (UEdGraphNode* Root : Sorted)
		{
			if (!IsChainStart(Root)) { continue; }
			TArray<UEdGraphNode*> Subtree = DownstreamOf(Root, Nodes);
			if (Subtree.Num() < 2 || AlreadyGrouped(KnownComments, Subtree, Centres))
			{
				continue;
			}
			Groups.Add(FEventGroup { Root, MoveTemp(Subtree), FOrvaneAILayout::FRect() });
		}
		TArray<UEdGraphNode*> Candidates;
		for (UEdGraphNode* Node : Sorted)
		{
			if (!FOrvaneAILayout::IsCommentNode(Node)) { Candidates.Add(Node); }
		}
		MergeOverlappingGroups(Groups, Nodes, FBoxIndex(Candidates), Existing);

		for (const FEventGroup& Group : Groups)
		{
			const FString Title = Group.Root->GetNodeTitle(ENodeTitleType::MenuTitle).ToString();
			// The graph's node list changes: record it so that undo removes the box again.
			Graph->Modify();
			UEdGraphNode_Comment* Comment = NewObject<UEdGraphNode_Comment>(Graph, NAME_None, RF_Transactional);
			Comment->CreateNewGuid();
			Graph->AddNode(Comment, false, false);
			SetCommentBounds(Comment, FrameAround(Group.Members));
			Comment->NodeComment = Title;
			Comment->CommentColor = FOrvaneAILayout::KeywordColorForTitle(Title);
			Comment->bCommentBubbleVisible = false;
			SetCommentMembers(Comment, Group.Members);
			Created.Add(FCommentMembers { Comment, Group.Members });
		}
		return Created;
	}
}

void FOrvaneAILayout::GroupEventSubtrees(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes)
{
	CreateEventGroups(Graph, Nodes, Graph ? CollectCommentMembers(Graph) : TArray<FCommentMembers>());
}

FLinearColor FOrvaneAILayout::KeywordColorForTitle(const FString& Title)
{
	struct FKeywordGroup
	{
		TArray<const TCHAR*> Keywords;
		FLinearColor Color;
	};
	static const TArray<FKeywordGroup> Groups = {
		{ { TEXT("destroy"), TEXT("death"), TEXT("die"), TEXT("dead"), TEXT("kill"), TEXT("remove") }, FLinearColor(0.40f, 0.16f, 0.18f, 1.0f) },
		{ { TEXT("damage"), TEXT("hit"), TEXT("hurt"), TEXT("health"), TEXT("attack") }, FLinearColor(0.55f, 0.20f, 0.22f, 1.0f) },
		{ { TEXT("spawn"), TEXT("create"), TEXT("add"), TEXT("build"), TEXT("construct") }, FLinearColor(0.22f, 0.46f, 0.30f, 1.0f) },
		{ { TEXT("begin"), TEXT("init"), TEXT("start"), TEXT("setup"), TEXT("ready"), TEXT("load") }, FLinearColor(0.18f, 0.32f, 0.55f, 1.0f) },
		{ { TEXT("tick"), TEXT("update"), TEXT("frame"), TEXT("loop") }, FLinearColor(0.16f, 0.42f, 0.45f, 1.0f) },
		{ { TEXT("move"), TEXT("look"), TEXT("jump"), TEXT("click"), TEXT("touch") }, FLinearColor(0.55f, 0.36f, 0.16f, 1.0f) },
		{ { TEXT("overlap"), TEXT("collision") }, FLinearColor(0.42f, 0.26f, 0.48f, 1.0f) },
		{ { TEXT("sound"), TEXT("audio"), TEXT("play"), TEXT("music"), TEXT("sfx") }, FLinearColor(0.30f, 0.30f, 0.52f, 1.0f) },
	};
	const FString Lower = Title.ToLower();
	for (const FKeywordGroup& Group : Groups)
	{
		for (const TCHAR* Keyword : Group.Keywords)
		{
			if (Lower.Contains(Keyword, ESearchCase::IgnoreCase)) { return Group.Color; }
		}
	}
	return FLinearColor(0.30f, 0.34f, 0.40f, 1.0f);
}
