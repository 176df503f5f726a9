// Format Graph on graphs the property tests met late: user comments framing rows, a comment whose frame comes to cover
// a node between its members, knots beside wide and tall nodes, one large part with long data wires, and positions at
// the ends of the int32 range. One table: each row builds a graph, lays it out as a user would, and names what went
// wrong.
#include "BlueprintShapes.h"
#include "LayoutTestSupport.h"

#include "EdGraphNode_Comment.h"
#include "EdGraphUtilities.h"
#include "K2Node_CallFunction.h"
#include "K2Node_CustomEvent.h"

#include <functional>

using namespace OrvaneLayoutTest;

namespace
{
	// Runs a table of layout cases in which each row builds its own graph and returns a
	// description of what went wrong, an empty string meaning success. Most rows end in
	// FormatTwice, which joins the rule violations after one format with any change a second
	// format makes. Two rows go around FormatNodes: one drives the layout stages by hand to count
	// the solver's vertices, the other calls PlaceNewNodes. The loop at the end compares each
	// result with the empty string.
	class FFormatFaultTest : public FLayoutTest
	{
	protected:
		/** Formats twice: what the first run leaves wrong, and what the second run still changes. */
		static std::string FormatTwice(UEdGraph* Graph, bool bReroutes)
		{
			FOrvaneAILayout::FormatNodes(Graph, {}, bReroutes, false);
			// Checked before the second run, which could otherwise repair, and so hide, what the
			// first run left wrong.
			std::string Found = FormatViolations(Graph);
			const FGraphState First = StateOf(Graph);
			FOrvaneAILayout::FormatNodes(Graph, {}, bReroutes, false);
			if (!(StateOf(Graph) == First)) { Found += "a second run changed " + FirstDifference(First, StateOf(Graph)) + "\n"; }
			return Found;
		}

		ULayoutTestNode* AddWide(UEdGraph* Graph, const TCHAR* Name, const FPins& Pins)
		{
			ULayoutTestNode* Node = AddNode(Graph, Name, 0, 0, Pins);
			// Must be set before the format, because the width follows from the length of the
			// title.
			Node->Title = FString::ChrN(60, TEXT('w')); // 400 wide
			return Node;
		}
	};

	// One row of the table. Run returns text instead of asserting, so a failure is reported once,
	// next to the row's name.
	struct FFaultCase
	{
		const char* Name;
		std::function<std::string()> Run;
	};
}

TEST_F(FFormatFaultTest, FormatGraphKeepsWhatTheUserDrew)
{
	const FFaultCase Cases[] = {
		{ "comments framing a branch's true row and false row stay apart",
			[this]() {
				UEdGraph* Graph = MakeBlueprintGraph(TEXT("BP_Rows"));
				UEdGraphNode* Entry = AddNode(Graph, TEXT("Entry"), 0, 0, { .ExecOut = 1 });
				UEdGraphNode* Branch = AddNode(Graph, TEXT("Branch"), 300, 0, { .ExecIn = 1, .ExecOut = 2 });
				UEdGraphNode* T1 = AddNode(Graph, TEXT("T1"), 600, 0, { .ExecIn = 1, .ExecOut = 1 });
				UEdGraphNode* T2 = AddNode(Graph, TEXT("T2"), 900, 0, { .ExecIn = 1 });
				UEdGraphNode* F1 = AddNode(Graph, TEXT("F1"), 600, 400, { .ExecIn = 1, .ExecOut = 1 });
				UEdGraphNode* F2 = AddNode(Graph, TEXT("F2"), 900, 400, { .ExecIn = 1 });
				Link(ExecOut(Entry), ExecIn(Branch));
				Link(ExecOut(Branch, 0), ExecIn(T1));
				Link(ExecOut(T1), ExecIn(T2));
				Link(ExecOut(Branch, 1), ExecIn(F1));
				Link(ExecOut(F1), ExecIn(F2));
				// This box spans x 560 to 1160 and y -60 to 140, around T1 and T2. The next one
				// spans y 340 to 540, around F1 and F2. They start 200 units apart and must not
				// meet once the rows are packed.
				AddComment(Graph, 560, -60, 600, 200);
				AddComment(Graph, 560, 340, 600, 200);
				return FormatTwice(Graph, false);
			} },
		{ "a comment around two nodes of a row that frames a tall node between them is the same after a second run",
			[this]() {
				UEdGraph* Graph = MakeBlueprintGraph(TEXT("BP_Between"));
				UEdGraphNode* E = AddNode(Graph, TEXT("E"), 0, 0, { .ExecOut = 1 });
				UEdGraphNode* A = AddNode(Graph, TEXT("A"), 300, 0, { .ExecIn = 1, .ExecOut = 1 });
				// Starts far outside the comment, which covers x 250 to 650 and y -60 to 340, so
				// only A and C are its members. The wires A to B to C then pull B between them,
				// where the frame comes to cover it.
				UEdGraphNode* B = AddPrint(Graph, 2000, 2000);
				UEdGraphNode* C = AddNode(Graph, TEXT("C"), 300, 200, { .ExecIn = 1 });
				Link(ExecOut(E), ExecIn(A));
				Link(ExecOut(A), ExecIn(B));
				Link(ExecOut(B), ExecIn(C));
				AddComment(Graph, 250, -60, 400, 400);
				return FormatTwice(Graph, false);
			} },
		{ "knots take the columns they cross beside wide nodes, lie inside no node, and a second run moves nothing",
			[this]() {
				UEdGraph* Graph = MakeBlueprintGraph(TEXT("BP_Knots"));
				UEdGraphNode* Start = AddWide(Graph, TEXT("Start"), { .ExecOut = 2, .DataOut = 1 });
				UEdGraphNode* Middle = AddWide(Graph, TEXT("Middle"), { .ExecIn = 1, .ExecOut = 1, .DataIn = 3 });
				UEdGraphNode* Next = AddNode(Graph, TEXT("Next"), 0, 0, { .ExecIn = 1, .ExecOut = 1 });
				UEdGraphNode* Last = AddNode(Graph, TEXT("Last"), 0, 0, { .ExecIn = 1, .DataIn = 1 });
				Link(ExecOut(Start, 0), ExecIn(Middle));
				Link(ExecOut(Middle), ExecIn(Next));
				Link(ExecOut(Next), ExecIn(Last));
				// This exec wire and the data wire below it both skip Middle and Next, so they are
				// the ones long enough to need knots, and they compete for room beside the wide
				// nodes.
				Link(ExecOut(Start, 1), ExecIn(Last));
				Link(DataOut(Start), DataIn(Last));
				return FormatTwice(Graph, true);
			} },
		{ "generated graphs with wide nodes keep their knots in their columns through a second reroute run",
			[this]() {
				std::string Found;
				for (const OrvaneLayoutShapes::EShape Shape : { OrvaneLayoutShapes::EShape::ManySmallParts, OrvaneLayoutShapes::EShape::DeepBranching })
				{
					// The shape's number keeps the two Blueprint names distinct: BP_Reroutes0 and
					// BP_Reroutes2.
					UEdGraph* Graph = OrvaneLayoutShapes::NewEventGraph(FString::Printf(TEXT("BP_Reroutes%d"), int32(Shape)));
					OrvaneLayoutShapes::Generate(Graph, Shape, 300, 35);
					Found += FormatTwice(Graph, true);
				}
				return Found;
			} },
		{ "one large part with long data wires gives the solver work linear in its wires",
			[]() {
				UEdGraph* Graph = OrvaneLayoutShapes::NewEventGraph(TEXT("BP_OnePart"));
				OrvaneLayoutShapes::Generate(Graph, OrvaneLayoutShapes::EShape::OnePart, 2000, 2035);
				TSet<UEdGraphNode*> Nodes;
				for (UEdGraphNode* Node : Graph->Nodes) { Nodes.Add(Node); }
				// The stages run one by one because the vertex count lives in the solver's own
				// data. Their order matters: each works on what the one before left in
				// LayoutGraph, and the solver's inputs are built from the finished layers and
				// order.
				FOrvaneAILayout::FLayoutGraph LayoutGraph = FOrvaneAILayout::BuildLayoutGraph(Nodes);
				FOrvaneAILayout::AssignLayers(LayoutGraph);
				FOrvaneAILayout::OrderWithinLayers(LayoutGraph);
				FOrvaneAILayout::FSolverInputs Inputs;
				FOrvaneAILayout::BuildSolverInputs(LayoutGraph, Inputs);
				Inputs.Layout.Solve();
				// Counted after Solve. Every graph node is taken as one vertex, so whatever
				// exceeds the node count is a dummy.
				const int32 Dummies = Inputs.Layout.Vertices.Num() - Nodes.Num();
				const int32 Wires = Inputs.EdgePins.Num();
				// The limit grows with the wires and not with wires times columns: 3,000 wires
				// would allow 48,000 dummies.
				return Dummies <= 16 * Wires ? std::string()
					: "the solver made " + std::to_string(Dummies) + " dummy vertices for " + std::to_string(Wires) + " wires\n";
			} },
		{ "a new node read at the ends of the int32 range lands beside its anchor and carries its new comment along",
			[this]() {
				UEdGraph* Graph = MakeBlueprintGraph(TEXT("BP_Far"));
				UEdGraphNode* Anchor = AddNode(Graph, TEXT("Anchor"), 100, -400, { .ExecOut = 1 });
				// The positions come in as text because an int32 field could not be given such
				// numbers in code. Reading clamps them, X to MIN_int32 and Y to MAX_int32.
				const FString Text = TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_IfThenElse Name=\"Far\"\n")
					TEXT("   NodePosX=-99999999999999999999\n   NodePosY=99999999999999999999\n")
					TEXT("   CustomProperties Pin (PinId=11111111111111111111111111111111,PinName=\"execute\",PinType.PinCategory=\"exec\")\n")
					TEXT("End Object\n");
				TSet<UEdGraphNode*> Imported;
				FEdGraphUtilities::ImportNodesFromText(Graph, Text, Imported);
				// Leaves before the iterator below is dereferenced, which an empty set would not
				// allow.
				if (Imported.Num() != 1) { return std::string("the far node was not imported\n"); }
				UEdGraphNode* Far = *Imported.CreateConstIterator();
				Link(ExecOut(Anchor), ExecIn(Far));
				// Placed over the clamped node. Its bottom edge, MAX_int32 - 100 + 400, already
				// lies beyond the int32 range.
				UEdGraphNode_Comment* Comment = AddComment(Graph, MIN_int32, MAX_int32 - 100, 400, 400);
				FOrvaneAILayout::PlaceNewNodes(Graph, { Far, Comment });
				// The offset is taken in 64 bits: the node lands right of its anchor, level with it, and its comment follows.
				const int64 DX = int64(Far->NodePosX) - MIN_int32;
				// If the node lands at (416, -400), DX is 2147484064 and DY is -2147484047,
				// neither of which fits in an int32. Added to the comment's old corner they give
				// (416, -500), which fits again.
				const int64 DY = int64(Far->NodePosY) - MAX_int32;
				const bool bBesideAnchor = Far->NodePosX == 416 && FMath::Abs(Far->NodePosY - Anchor->NodePosY) <= 8;
				const bool bFollowed = Comment->NodePosX == MIN_int32 + DX && Comment->NodePosY == MAX_int32 - 100 + DY;
				return bBesideAnchor && bFollowed ? std::string() : "the node went to " + Describe(Far) + " and its comment to " + Describe(Comment) + "\n";
			} },
	};
	for (const FFaultCase& Case : Cases)
	{
		// EXPECT rather than ASSERT, so one failing row doesn't keep the later rows from running.
		EXPECT_EQ(Case.Run(), "") << Case.Name;
	}
}
