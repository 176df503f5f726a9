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

	/** Whether every node of the subtree is a member of one comment: the chain is framed already. */
	bool AlreadyGrouped(const TArray<TSet<UEdGraphNode*>>& Comments, const TMap<UEdGraphNode*, TArray<int32>>& CommentsOf, const TArray<UEdGraphNode*>& Subtree)
	{
		const TArray<int32>* Holding = CommentsOf.Find(Subtree[0]);
		if (!Holding) { return false; }
		for (const int32 Comment : *Holding)
		{
			if (Algo::AllOf(Subtree, [&Comments, Comment](UEdGraphNode* Node) { return Comments[Comment].Contains(Node); })) { return true; }
		}
		return false;
	}

	int32 FindRoot(TArray<int32>& Parent, int32 Index)
	{
		while (Parent[Index] != Index) { Index = Parent[Index] = Parent[Parent[Index]]; }
		return Index;
	}
}

namespace OrvaneAILayoutInternal
{
	/**
	 * The event groups of a format, decided once from the graph and the comments the user drew, before anything
	 * moves: each chain start's downstream nodes with the pure nodes that feed only them. A group takes every comment
	 * that holds one of its nodes whole, so that its frame holds that comment's; groups that come to share a node
	 * become one, under the first root. Nothing is taken for what a frame comes to touch. A chain whose nodes all
	 * are members of one comment is framed already and gets no group.
	 */
	TArray<FCommentMembers> DecideEventGroups(const TSet<UEdGraphNode*>& Nodes, const TArray<FCommentMembers>& Existing)
	{
		TArray<FCommentMembers> Groups;
		TArray<TSet<UEdGraphNode*>> CommentSets;
		TMap<UEdGraphNode*, TArray<int32>> CommentsOf;
		for (const FCommentMembers& Comment : Existing)
		{
			for (UEdGraphNode* Member : Comment.Members) { CommentsOf.FindOrAdd(Member).Add(CommentSets.Num()); }
			CommentSets.Emplace(Comment.Members);
		}
		const TArray<UEdGraphNode*> Sorted = FOrvaneAILayout::SortNodesByName(Nodes);
		for (UEdGraphNode* Root : Sorted)
		{
			if (!IsChainStart(Root)) { continue; }
			TArray<UEdGraphNode*> Subtree = DownstreamOf(Root, Nodes);
			if (Subtree.Num() < 2 || AlreadyGrouped(CommentSets, CommentsOf, Subtree))
			{
				continue;
			}
			AddPureInputs(Subtree, Nodes);
			Groups.Add(FCommentMembers { nullptr, MoveTemp(Subtree), Root });
		}
		// Groups and comments joined by the nodes they share, each taking the others' members once.
		const int32 NumGroups = Groups.Num();
		TArray<int32> Parent;
		for (int32 Index = 0; Index < NumGroups + Existing.Num(); ++Index) { Parent.Add(Index); }
		TMap<const UEdGraphNode*, int32> FirstHolder;
		auto Join = [&](int32 Holder, const TArray<UEdGraphNode*>& Members) {
			for (const UEdGraphNode* Member : Members)
			{
				const int32* Other = FirstHolder.Find(Member);
				if (!Other) { FirstHolder.Add(Member, Holder); continue; }
				const int32 A = FindRoot(Parent, Holder);
				const int32 B = FindRoot(Parent, *Other);
				Parent[FMath::Max(A, B)] = FMath::Min(A, B);
			}
		};
		for (int32 Index = 0; Index < NumGroups; ++Index) { Join(Index, Groups[Index].Members); }
		for (int32 Index = 0; Index < Existing.Num(); ++Index) { Join(NumGroups + Index, Existing[Index].Members); }

		TArray<FCommentMembers> Merged;
		TMap<int32, int32> MergedOf;
		for (int32 Index = 0; Index < NumGroups; ++Index)
		{
			const int32 Root = FindRoot(Parent, Index);
			int32* Into = MergedOf.Find(Root);
			if (!Into)
			{
				MergedOf.Add(Root, Merged.Num());
				Merged.Add(FCommentMembers { nullptr, {}, Groups[Root].Root });
				Into = MergedOf.Find(Root);
			}
			for (UEdGraphNode* Member : Groups[Index].Members) { Merged[*Into].Members.AddUnique(Member); }
		}
		// The comments joined to a group, whole.
		for (int32 Index = 0; Index < Existing.Num(); ++Index)
		{
			if (const int32* Into = MergedOf.Find(FindRoot(Parent, NumGroups + Index)))
			{
				for (UEdGraphNode* Member : Existing[Index].Members) { Merged[*Into].Members.AddUnique(Member); }
			}
		}
		return Merged;
	}

	/** A new comment box in the graph for each decided group, framed round its members where they lie. */
	void CreateGroupComments(UEdGraph* Graph, TArray<FCommentMembers>& Groups, const TArray<FOrvaneAILayout::FRect>& Frames)
	{
		for (int32 Index = 0; Index < Groups.Num(); ++Index)
		{
			FCommentMembers& Group = Groups[Index];
			const FString Title = Group.Root->GetNodeTitle(ENodeTitleType::MenuTitle).ToString();
			// The graph's node list changes: record it so that undo removes the box again.
			Graph->Modify();
			UEdGraphNode_Comment* Comment = NewObject<UEdGraphNode_Comment>(Graph, NAME_None, RF_Transactional);
			Comment->CreateNewGuid();
			Graph->AddNode(Comment, false, false);
			SetCommentBounds(Comment, Frames[Index]);
			Comment->NodeComment = Title;
			Comment->CommentColor = FOrvaneAILayout::KeywordColorForTitle(Title);
			Comment->bCommentBubbleVisible = false;
			SetCommentMembers(Comment, Group.Members);
			Group.Comment = Comment;
		}
	}

	/** The event groups of GroupEventSubtrees, given the graph's comments with their members as they stand. */
	TArray<FCommentMembers> CreateEventGroups(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes, const TArray<FCommentMembers>& Existing)
	{
		if (!Graph || Nodes.Num() == 0)
		{
			return {};
		}
		TArray<FCommentMembers> Groups = DecideEventGroups(Nodes, Existing);
		TArray<FOrvaneAILayout::FRect> Frames;
		for (const FCommentMembers& Group : Groups) { Frames.Add(FrameAround(Group.Members)); }
		CreateGroupComments(Graph, Groups, Frames);
		return Groups;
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
