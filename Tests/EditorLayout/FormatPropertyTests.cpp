// Format Graph as properties over generated Blueprint-like graphs (fixed seeds, with user comments, knots and large
// parts with long data wires) and the real samples: no two nodes overlap, no comment box overlaps a node or another
// box unless it holds it, no exec wire runs backwards, every knot sits in a column of its wire, and formatting a
// formatted graph changes nothing, bit for bit, comment sizes included.
#include "BlueprintShapes.h"
#include "LayoutPicture.h"
#include "LayoutTestSupport.h"

#include "EdGraphNode_Comment.h"
#include "EdGraphSchema_K2.h"
#include "EdGraphUtilities.h"
#include "K2Node_CustomEvent.h"
#include "Misc/FileHelper.h"

#include <filesystem>
#include <cstdio>
#include <random>

using namespace OrvaneLayoutTest;

namespace
{
	/** The user comments a generated graph gets, drawn around nodes where they lie before the format. */
	enum class ECommentKind : uint8
	{
		None,
		BranchPaths,     // one comment around each path of a branch (the nodes behind its first and second output)
		EverySecondNode, // one comment around each second node of a chain
		AlternateNodes,  // one comment around nodes 0, 2, 4 ... of a chain, framing the ones between
		AcrossTwoParts,  // one comment around the first nodes of two events' chains
	};

	class FFormatPropertyTest : public FLayoutTest
	{
	protected:
		/**
		 * Event chains with branches and sequences, pure data nodes feeding them and data wires that span several
		 * columns, a few lone nodes and some wide titles; every wire runs from an older node to a newer one. Each
		 * chain's exec nodes go to Sequences and each branch output's nodes to Paths.
		 */
		void Generate(UEdGraph* Graph, uint32 Seed, bool bAtOrigin)
		{
			std::mt19937 Random(Seed);
			auto Chance = [&Random](int32 Percent) { return int32(Random() % 100) < Percent; };
			auto Between = [&Random](int32 Low, int32 High) { return Low + int32(Random() % uint32(High - Low + 1)); };
			auto Position = [&]() { return bAtOrigin ? 0 : Between(-3000, 3000); };
			int32 Counter = 0;
			auto Name = [&Counter](const TCHAR* Kind) { return FString::Printf(TEXT("%s_%03d"), Kind, Counter++); };

			const int32 Chains = Between(1, 6);
			for (int32 Chain = 0; Chain < Chains; ++Chain)
			{
				UEdGraphNode* Event = AddCustomEvent(Graph, *Name(TEXT("Event")), Position(), Position());
				Sequences.Add({ Event });
				TArray<UEdGraphPin*> OpenExecOutputs { ExecOut(Event) };
				TMap<UEdGraphPin*, int32> PathOf; // the branch path an open exec output continues
				TArray<UEdGraphPin*> DataOutputs;
				const int32 Length = Between(2, 12);
				for (int32 Step = 0; Step < Length && OpenExecOutputs.Num() > 0; ++Step)
				{
					const int32 Kind = Between(0, 99);
					const FPins Pins = Kind < 70 ? FPins { .ExecIn = 1, .ExecOut = 1, .DataIn = Between(0, 2), .DataOut = Between(0, 1) }
						: Kind < 85 ? FPins { .ExecIn = 1, .ExecOut = 2, .DataIn = 1 } : FPins { .ExecIn = 1, .ExecOut = 3 };
					ULayoutTestNode* Node = AddNode(Graph, *Name(TEXT("Step")), Position(), Position(), Pins);
					if (Chance(10)) { Node->Title = FString::ChrN(Between(30, 70), TEXT('w')); }
					const int32 From = Between(0, OpenExecOutputs.Num() - 1);
					Link(OpenExecOutputs[From], ExecIn(Node));
					const int32* Path = PathOf.Find(OpenExecOutputs[From]);
					const int32 PathIndex = Path ? *Path : INDEX_NONE;
					if (PathIndex != INDEX_NONE) { Paths[PathIndex].Add(Node); }
					Sequences.Last().Add(Node);
					OpenExecOutputs.RemoveAt(From);
					for (int32 Out = 0; Out < Pins.ExecOut; ++Out)
					{
						UEdGraphPin* Output = ExecOut(Node, Out);
						OpenExecOutputs.Add(Output);
						if (Pins.ExecOut == 2) { PathOf.Add(Output, Paths.AddDefaulted()); }
						else if (PathIndex != INDEX_NONE) { PathOf.Add(Output, PathIndex); }
					}
					for (int32 In = 0; In < Pins.DataIn; ++In)
					{
						if (DataOutputs.Num() > 0 && Chance(40)) { Link(DataOutputs[Between(0, DataOutputs.Num() - 1)], DataIn(Node, In)); }
						else if (Chance(60))
						{
							ULayoutTestNode* Pure = AddNode(Graph, *Name(TEXT("Pure")), Position(), Position(), { .DataIn = Between(0, 1), .DataOut = 1 });
							Link(DataOut(Pure), DataIn(Node, In));
						}
					}
					for (int32 Out = 0; Out < Pins.DataOut; ++Out) { DataOutputs.Add(DataOut(Node, Out)); }
				}
			}
			for (int32 Lone = Between(0, 3); Lone > 0; --Lone) { AddNode(Graph, *Name(TEXT("Lone")), Position(), Position(), { .ExecIn = 1 }); }
		}

		/** A comment box drawn around the nodes where they lie, 20 units clear of them. */
		void CommentAround(UEdGraph* Graph, const TArray<UEdGraphNode*>& Nodes)
		{
			if (Nodes.Num() == 0) { return; }
			FOrvaneAILayout::FRect Box { MAX_int64, MAX_int64, MIN_int64, MIN_int64 };
			for (const UEdGraphNode* Node : Nodes)
			{
				const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
				Box = { FMath::Min(Box.Left, Rect.Left), FMath::Min(Box.Top, Rect.Top), FMath::Max(Box.Right, Rect.Right), FMath::Max(Box.Bottom, Rect.Bottom) };
			}
			AddComment(Graph, int32(Box.Left - 20), int32(Box.Top - 20), int32(Box.Right - Box.Left + 40), int32(Box.Bottom - Box.Top + 40));
		}

		void AddUserComments(UEdGraph* Graph, ECommentKind Kind)
		{
			switch (Kind)
			{
			case ECommentKind::None: break;
			case ECommentKind::BranchPaths:
				for (const TArray<UEdGraphNode*>& Path : Paths) { CommentAround(Graph, Path); }
				break;
			case ECommentKind::EverySecondNode:
				for (const TArray<UEdGraphNode*>& Sequence : Sequences)
				{
					for (int32 Index = 1; Index < Sequence.Num(); Index += 2) { CommentAround(Graph, { Sequence[Index] }); }
				}
				break;
			case ECommentKind::AlternateNodes:
				for (const TArray<UEdGraphNode*>& Sequence : Sequences)
				{
					TArray<UEdGraphNode*> Alternate;
					for (int32 Index = 0; Index < Sequence.Num(); Index += 2) { Alternate.Add(Sequence[Index]); }
					if (Alternate.Num() > 1) { CommentAround(Graph, Alternate); }
				}
				break;
			case ECommentKind::AcrossTwoParts:
				if (Sequences.Num() > 1) { CommentAround(Graph, { Sequences[0].Last(), Sequences[1][0] }); }
				break;
			}
		}

		/** Format, check the properties, format again: nothing may change, comment sizes and knots included. */
		void FormatTwiceAndCheck(UEdGraph* Graph, bool bReroutes, bool bGroupEvents, const std::string& Label)
		{
			FOrvaneAILayout::FormatNodes(Graph, {}, bReroutes, bGroupEvents);
			EXPECT_EQ(FormatViolations(Graph), "") << Label;
			if (bReroutes) { EXPECT_EQ(SegmentsUnderNodes(Graph), "") << Label; }
			const FGraphState Formatted = StateOf(Graph);
			FOrvaneAILayout::FormatNodes(Graph, {}, bReroutes, bGroupEvents);
			EXPECT_TRUE(StateOf(Graph) == Formatted) << Label << ": a second format changed " << FirstDifference(Formatted, StateOf(Graph));
		}

		/** A large generated part (one part, or deep branching on every third seed), formatted twice. */
		void FormatLargePartTwice(uint32 Seed, bool bGroupEvents, const std::string& Label)
		{
			UEdGraph* Graph = OrvaneLayoutShapes::NewEventGraph(FString::Printf(TEXT("BP_Large%u"), Seed));
			const OrvaneLayoutShapes::EShape Shape = Seed % 3 == 0 ? OrvaneLayoutShapes::EShape::DeepBranching : OrvaneLayoutShapes::EShape::OnePart;
			OrvaneLayoutShapes::Generate(Graph, Shape, 200 + 50 * int32(Seed), Seed);
			FormatTwiceAndCheck(Graph, /*bReroutes=*/Seed % 2 == 1, bGroupEvents, Label + std::to_string(Seed));
		}

		/** The nodes whose centres a comment box holds where they lie now: what a format takes as its members. */
		static TArray<UEdGraphNode*> HeldBy(const UEdGraph* Graph, const UEdGraphNode* Comment)
		{
			const FOrvaneAILayout::FRect Box = FOrvaneAILayout::NodeRect(Comment);
			TArray<UEdGraphNode*> Held;
			for (UEdGraphNode* Node : Graph->Nodes)
			{
				if (!Node || FOrvaneAILayout::IsCommentNode(Node)) { continue; }
				const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
				const int64 X = (Rect.Left + Rect.Right) / 2;
				const int64 Y = (Rect.Top + Rect.Bottom) / 2;
				if (X >= Box.Left && X <= Box.Right && Y >= Box.Top && Y <= Box.Bottom) { Held.Add(Node); }
			}
			return Held;
		}

		/**
		 * Comments as a user draws them on a formatted part: around 26-40 runs of 3-6 exec-linked nodes, and around
		 * 4-8 rows of 2-4 nodes side by side at one height across columns (wide comments). No node is framed twice.
		 */
		TArray<UEdGraphNode*> DrawUserComments(UEdGraph* Graph, std::mt19937& Random)
		{
			// A user draws a comment where it crosses no comment drawn before.
			TArray<FOrvaneAILayout::FRect> DrawnBoxes;
			auto Draw = [&](const TArray<UEdGraphNode*>& Framed) {
				FOrvaneAILayout::FRect Box { MAX_int64, MAX_int64, MIN_int64, MIN_int64 };
				for (const UEdGraphNode* Node : Framed)
				{
					const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
					Box = { FMath::Min(Box.Left, Rect.Left - 20), FMath::Min(Box.Top, Rect.Top - 20), FMath::Max(Box.Right, Rect.Right + 20), FMath::Max(Box.Bottom, Rect.Bottom + 20) };
				}
				if (DrawnBoxes.ContainsByPredicate([&Box](const FOrvaneAILayout::FRect& Other) { return OrvaneLayoutTest::RectsOverlap(Box, Other); })) { return false; }
				DrawnBoxes.Add(Box);
				CommentAround(Graph, Framed);
				return true;
			};
			auto Between = [&Random](int32 Low, int32 High) { return Low + int32(Random() % uint32(High - Low + 1)); };
			TArray<UEdGraphNode*> Nodes;
			for (UEdGraphNode* Node : Graph->Nodes) { if (Node) { Nodes.Add(Node); } }
			for (int32 Index = Nodes.Num() - 1; Index > 0; --Index) { Nodes.Swap(Index, Between(0, Index)); }
			TSet<UEdGraphNode*> Used;
			TArray<UEdGraphNode*> Comments;
			const int32 Runs = Between(26, 40);
			for (UEdGraphNode* Start : Nodes)
			{
				if (Comments.Num() >= Runs) { break; }
				TArray<UEdGraphNode*> Run;
				const int32 Length = Between(3, 6);
				for (UEdGraphNode* Node = Start; Node && !Used.Contains(Node) && Run.Num() < Length;)
				{
					Run.Add(Node);
					UEdGraphNode* Next = nullptr;
					for (UEdGraphPin* Pin : Node->Pins)
					{
						if (Pin && Pin->Direction == EGPD_Output && Pin->PinType.PinCategory == UEdGraphSchema_K2::PC_Exec && Pin->LinkedTo.Num() > 0)
						{
							Next = Pin->LinkedTo[0]->GetOwningNode();
							break;
						}
					}
					Node = Next;
				}
				if (Run.Num() < 3 || !Draw(Run)) { continue; }
				Used.Append(Run);
				Comments.Add(Graph->Nodes.Last());
			}
			TMap<int32, TArray<UEdGraphNode*>> Rows;
			for (UEdGraphNode* Node : Nodes) { if (!Used.Contains(Node)) { Rows.FindOrAdd(Node->NodePosY).Add(Node); } }
			TArray<int32> Heights;
			for (const auto& Row : Rows) { if (Row.Value.Num() >= 2) { Heights.Add(Row.Key); } }
			Heights.Sort();
			const int32 Wide = Between(4, 8);
			for (int32 Index = 0; Index < Heights.Num() && Wide > 0; Index += FMath::Max(1, Heights.Num() / Wide))
			{
				TArray<UEdGraphNode*>& Row = Rows[Heights[Index]];
				Row.Sort([](const UEdGraphNode& A, const UEdGraphNode& B) { return A.NodePosX < B.NodePosX; });
				// Side by side: each within two columns of the one before it.
				const int32 First = Between(0, Row.Num() - 2);
				TArray<UEdGraphNode*> Side { Row[First] };
				for (int32 Next = First + 1, Count = Between(2, 4); Next < Row.Num() && Side.Num() < Count && Row[Next]->NodePosX - Side.Last()->NodePosX <= 700; ++Next)
				{
					Side.Add(Row[Next]);
				}
				if (Side.Num() < 2 || !Draw(Side)) { continue; }
				Used.Append(Side);
				Comments.Add(Graph->Nodes.Last());
			}
			return Comments;
		}

		TArray<TArray<UEdGraphNode*>> Sequences; // per event: the event and its exec nodes in order of creation
		TArray<TArray<UEdGraphNode*>> Paths;     // per branch output: the nodes behind it, in order of creation
	};
}

TEST_F(FFormatPropertyTest, GeneratedGraphsEndWithoutOverlapsAndStayFormatted)
{
	const ECommentKind Kinds[] = { ECommentKind::None, ECommentKind::BranchPaths, ECommentKind::EverySecondNode, ECommentKind::AlternateNodes,
		ECommentKind::AcrossTwoParts };
	for (uint32 Seed = 1; Seed <= 300; ++Seed)
	{
		UEdGraph* Graph = MakeBlueprintGraph(*FString::Printf(TEXT("BP_Generated%u"), Seed));
		const ECommentKind Comments = Kinds[Seed % UE_ARRAY_COUNT(Kinds)];
		// As a model writes new nodes (all at the origin), or scattered; comments are drawn where the nodes lie, most on
		// a tidy graph as a user draws them, alternate nodes of a chain on a scattered one.
		const bool bAtOrigin = Comments == ECommentKind::None && Seed % 2 == 0;
		Sequences.Reset();
		Paths.Reset();
		Generate(Graph, Seed, bAtOrigin);
		if (Comments != ECommentKind::None && Comments != ECommentKind::AlternateNodes) { FOrvaneAILayout::FormatNodes(Graph, {}, false, false); }
		AddUserComments(Graph, Comments);
		FormatTwiceAndCheck(Graph, /*bReroutes=*/Seed % 4 == 1, /*bGroupEvents=*/Seed % 3 != 0, "seed " + std::to_string(Seed));
		if (HasFailure()) { break; }
	}
}

TEST_F(FFormatPropertyTest, LargePartsWithLongDataWiresEndWithoutOverlapsAndStayFormatted)
{
	for (uint32 Seed = 1; Seed <= 12; ++Seed)
	{
		FormatLargePartTwice(Seed, /*bGroupEvents=*/Seed % 4 == 0, "large seed ");
		if (HasFailure()) { break; }
	}
}

// Event groups on large parts: a group's frame takes the nodes it comes to touch, and on a large part every round
// can bring more of them, so the pure nodes that only feed a group must be its members from the start.
TEST_F(FFormatPropertyTest, LargePartsInEventGroupsEndWithoutOverlapsAndStayFormatted)
{
	for (uint32 Seed = 13; Seed <= 24; ++Seed)
	{
		FormatLargePartTwice(Seed, /*bGroupEvents=*/true, "large grouped seed ");
		if (HasFailure()) { break; }
	}
}

// Parts with so many long wires that the moves count crossings by scanning runs of lines instead of comparing every
// pair from lists: one part of 1,000 to 2,000 nodes, with reroutes on one and event groups on another.
TEST_F(FFormatPropertyTest, PartsTooLargeToCompareEveryWirePairEndWithoutOverlapsAndStayFormatted)
{
	for (uint32 Seed = 1; Seed <= 3; ++Seed)
	{
		UEdGraph* Graph = OrvaneLayoutShapes::NewEventGraph(FString::Printf(TEXT("BP_Huge%u"), Seed));
		OrvaneLayoutShapes::Generate(Graph, OrvaneLayoutShapes::EShape::OnePart, 500 + 500 * int32(Seed), Seed);
		FormatTwiceAndCheck(Graph, /*bReroutes=*/Seed == 2, /*bGroupEvents=*/Seed == 3, "huge seed " + std::to_string(Seed));
		if (HasFailure()) { break; }
	}
}

// A large part a user commented after a first format: comments around runs of exec-linked nodes and wide comments
// across columns, formatted with and without event groups (and knots on some). One run settles every frame: a second
// run changes nothing and no frame cuts a node or another frame, and no comment takes a node outside the frame of the
// nodes it held but those wired between its members (fed by one and feeding one), which its frame must hold.
TEST_F(FFormatPropertyTest, UserCommentsOnALargePartSettleInOneRunWithoutCuts)
{
	int64 TakenOutside = 0;
	int64 MostTakenByOne = 0;
	int64 Members = 0;
	for (uint32 Seed = 1; Seed <= 40; ++Seed)
	{
		std::mt19937 Random(Seed * 7919u + 17u);
		UEdGraph* Graph = OrvaneLayoutShapes::NewEventGraph(FString::Printf(TEXT("BP_Commented%u"), Seed));
		OrvaneLayoutShapes::Generate(Graph, OrvaneLayoutShapes::EShape::OnePart, 400 + int32(Random() % 201), Seed + 1000u);
		FOrvaneAILayout::FormatNodes(Graph, {}, false, false);
		const TArray<UEdGraphNode*> Comments = DrawUserComments(Graph, Random);
		TArray<TArray<UEdGraphNode*>> Drawn;
		for (const UEdGraphNode* Comment : Comments) { Drawn.Add(HeldBy(Graph, Comment)); }

		const std::string Label = "seed " + std::to_string(Seed);
		FormatTwiceAndCheck(Graph, /*bReroutes=*/Seed % 4 == 1, /*bGroupEvents=*/Seed % 2 == 0, Label);
		for (int32 Index = 0; Index < Comments.Num(); ++Index)
		{
			FOrvaneAILayout::FRect Box { MAX_int64, MAX_int64, MIN_int64, MIN_int64 };
			for (const UEdGraphNode* Node : Drawn[Index])
			{
				const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
				Box = { FMath::Min(Box.Left, Rect.Left), FMath::Min(Box.Top, Rect.Top), FMath::Max(Box.Right, Rect.Right), FMath::Max(Box.Bottom, Rect.Bottom) };
			}
			const FOrvaneAILayout::FRect Frame { Box.Left - 40, Box.Top - 60, Box.Right + 40, Box.Bottom + 40 };
			const int64 TakenBefore = TakenOutside;
			const TArray<UObject*>& Held = Cast<UEdGraphNode_Comment>(Comments[Index])->GetNodesUnderComment();
			auto WiredToMember = [&Held](const UEdGraphNode* Node, EEdGraphPinDirection Direction) {
				return Node->Pins.ContainsByPredicate([&](const UEdGraphPin* Pin) {
					return Pin && Pin->Direction == Direction && Pin->LinkedTo.ContainsByPredicate([&Held](const UEdGraphPin* Link) { return Held.Contains(Link->GetOwningNode()); });
				});
			};
			for (const UObject* Member : Held)
			{
				const UEdGraphNode* Node = Cast<UEdGraphNode>(Member);
				const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
				const int64 CentreX = (Rect.Left + Rect.Right) / 2;
				const int64 CentreY = (Rect.Top + Rect.Bottom) / 2;
				const bool bInside = Frame.Left <= CentreX && CentreX <= Frame.Right && Frame.Top <= CentreY && CentreY <= Frame.Bottom;
				const bool bBetween = WiredToMember(Node, EGPD_Input) && WiredToMember(Node, EGPD_Output);
				const bool bTaken = !Drawn[Index].Contains(Node) && !bInside && !bBetween;
				EXPECT_FALSE(bTaken) << Label << ": comment " << Index << " took " << TCHAR_TO_UTF8(*Node->GetName()) << " outside its frame";
				TakenOutside += bTaken ? 1 : 0;
			}
			MostTakenByOne = FMath::Max(MostTakenByOne, TakenOutside - TakenBefore);
			Members += Drawn[Index].Num();
		}
		if (HasFailure()) { break; }
	}
	std::printf("comments took %lld nodes outside the frames of the %lld nodes they held, at most %lld by one comment\n", (long long)TakenOutside,
		(long long)Members, (long long)MostTakenByOne);
}

// Pictures for a person to look at (build/LayoutArtifacts): one part of 300 and one of 2,000 nodes, commented by a
// user after a first format, then formatted with knots; every wire runs straight or in a lane, and the checks above
// hold for both.
TEST_F(FFormatPropertyTest, PicturesOfCommentedPartsWithKnots)
{
	for (const int32 Size : { 300, 2000 })
	{
		std::mt19937 Random { uint32(Size) };
		UEdGraph* Graph = OrvaneLayoutShapes::NewEventGraph(FString::Printf(TEXT("BP_Picture%d"), Size));
		OrvaneLayoutShapes::Generate(Graph, OrvaneLayoutShapes::EShape::OnePart, Size, uint32(Size) + 7u);
		FOrvaneAILayout::FormatNodes(Graph, {}, false, false);
		DrawUserComments(Graph, Random);
		FormatTwiceAndCheck(Graph, /*bReroutes=*/true, /*bGroupEvents=*/false, "picture " + std::to_string(Size));
		const std::string Path = WriteLayoutPicture(Graph, "FormattedPart" + std::to_string(Size), Size > 1000 ? 8000 : 4000);
		EXPECT_FALSE(Path.empty()) << "no picture for " << Size;
	}
}

TEST_F(FFormatPropertyTest, RealSamplesEndWithoutOverlapsAndStayFormatted)
{
	const std::filesystem::path Folder = std::filesystem::path(ORVANE_SHARED_DIR) / "fixtures" / "t3d" / "blueprint";
	std::vector<std::filesystem::path> Files;
	for (const auto& Entry : std::filesystem::directory_iterator(Folder)) { Files.push_back(Entry.path()); }
	std::sort(Files.begin(), Files.end());
	int32 Formatted = 0;
	int32 Index = 0;
	for (const std::filesystem::path& File : Files)
	{
		FString Text;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *FString(UTF8_TO_TCHAR(File.string().c_str()))));
		UEdGraph* Graph = MakeBlueprintGraph(*FString::Printf(TEXT("BP_Sample%d"), Index++));
		TSet<UEdGraphNode*> Imported;
		FEdGraphUtilities::ImportNodesFromText(Graph, Text, Imported);
		if (Imported.Num() == 0) { continue; }
		FormatTwiceAndCheck(Graph, /*bReroutes=*/Index % 2 == 0, /*bGroupEvents=*/true, File.filename().string());
		++Formatted;
	}
	EXPECT_EQ(Formatted, 61);
}

TEST_F(FFormatPropertyTest, ExtremePositionsAreClampedWhenReadAndLaidOutWithoutWrapping)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	const FString Text =
		TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_Knot Name=\"Far\"\n   NodePosX=99999999999999999999\n   NodePosY=-2147483649\n")
		TEXT("   CustomProperties Pin (PinId=11111111111111111111111111111111,PinName=\"InputPin\",PinType.PinCategory=\"wildcard\")\n")
		TEXT("   CustomProperties Pin (PinId=22222222222222222222222222222222,PinName=\"OutputPin\",Direction=\"EGPD_Output\",PinType.PinCategory=\"wildcard\")\n")
		TEXT("End Object\n");
	TSet<UEdGraphNode*> Imported;
	FEdGraphUtilities::ImportNodesFromText(Graph, Text, Imported);
	ASSERT_EQ(Imported.Num(), 1);
	const UEdGraphNode* Far = *Imported.CreateConstIterator();
	EXPECT_EQ(Far->NodePosX, MAX_int32);
	EXPECT_EQ(Far->NodePosY, MIN_int32);

	// Chains at both ends of the range and one wide node there: laid out inside the range, clear and stable.
	TArray<UEdGraphNode*> Corners;
	const int32 Ends[][2] = { { MAX_int32, MAX_int32 }, { MIN_int32, MIN_int32 }, { MAX_int32, MIN_int32 }, { MAX_int32 - 100, MAX_int32 - 50 } };
	for (int32 Index = 0; Index < 4; ++Index)
	{
		ULayoutTestNode* Head = AddNode(Graph, *FString::Printf(TEXT("Head%d"), Index), Ends[Index][0], Ends[Index][1], { .ExecOut = 1 });
		Head->Title = FString::ChrN(80, TEXT('w'));
		ULayoutTestNode* Tail = AddNode(Graph, *FString::Printf(TEXT("Tail%d"), Index), Ends[Index][0], Ends[Index][1], { .ExecIn = 1 });
		Link(ExecOut(Head), ExecIn(Tail));
		Corners.Append({ Head, Tail });
	}
	FormatTwiceAndCheck(Graph, /*bReroutes=*/true, /*bGroupEvents=*/true, "extreme positions");
	for (const UEdGraphNode* Node : Corners)
	{
		const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
		EXPECT_LE(Rect.Right, int64(MAX_int32)) << Utf8(Node->GetName());
		EXPECT_LE(Rect.Bottom, int64(MAX_int32)) << Utf8(Node->GetName());
	}
}
