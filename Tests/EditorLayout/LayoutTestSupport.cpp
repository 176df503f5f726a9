/*
 * Builds small graphs for the layout tests and checks them after formatting. A test takes an empty
 * Blueprint or material graph, adds nodes at chosen places, joins their pins through the pin
 * lookups and Link, and hands the graph to the layout code. FormatViolations and
 * SegmentsUnderNodes then read the same graph back and return text that is empty when they have
 * nothing to report, while StateOf takes a snapshot that FirstDifference compares with a later
 * one. The geometric checks measure boxes through FOrvaneAILayout::NodeRect, not through the raw
 * stored sizes. SetUp has to run before a graph is built.
 */
#include "LayoutTestSupport.h"

#include "EdGraphNode_Comment.h"
#include "EdGraphSchema_K2.h"
#include "Engine/Blueprint.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "K2Node_CallFunction.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_Knot.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "MaterialGraph/MaterialGraph.h"
#include "MaterialGraph/MaterialGraphSchema.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/Package.h"
#include "Algo/BinarySearch.h"

// Supplies the class registration that DECLARE_CLASS in the header only declares;
// NewObject<ULayoutTestNode> in AddNode depends on it.
IMPLEMENT_CLASS(ULayoutTestNode)

namespace OrvaneLayoutTest
{
	using K2 = UEdGraphSchema_K2;

	std::string Utf8(const FString& Text)
	{
		// The converter behind TCHAR_TO_UTF8 is a temporary that dies with this statement, so its
		// text is copied into the returned std::string; a raw pointer to it would dangle.
		return TCHAR_TO_UTF8(*Text);
	}

	void FLayoutTest::SetUp()
	{
		UE::StandIn::InitializeObjectSystem();
	}

	void FLayoutTest::TearDown()
	{
		// The graphs live in the object system, not in the fixture, and tests reuse the same
		// package and node names, so the reset follows each test.
		UE::StandIn::ResetObjectsForTest();
	}

	UEdGraph* FLayoutTest::MakeBlueprintGraph(const TCHAR* Name)
	{
		// Package and Blueprint are both named from Name, so a test that wants two Blueprint
		// graphs at once has to pass two different names.
		UPackage* Package = CreatePackage(*(FString(TEXT("/Game/LayoutTests/")) + Name));
		UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor")), Package,
			FName(Name), BPTYPE_Normal, UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
		EXPECT_NE(Blueprint, nullptr);
		UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
		EXPECT_NE(Graph, nullptr);
		// Tests place their own nodes: the editor's starter events would only get in the way.
		Graph->Nodes.Reset();
		return Graph;
	}

	UEdGraph* FLayoutTest::MakeMaterialGraph()
	{
		UPackage* Package = CreatePackage(TEXT("/Game/LayoutTests/M_Layout"));
		UEdGraph* Graph = NewObject<UMaterialGraph>(Package, FName(TEXT("MaterialGraph")), RF_Transactional);
		// The graph is made with a plain NewObject, so its schema is set by hand. SelectProfile is
		// expected to answer MaterialData for this graph, but K2Exec for a graph without a schema.
		Graph->Schema = UMaterialGraphSchema::StaticClass();
		return Graph;
	}

	// Pins are made in a fixed order: exec inputs, data inputs, exec outputs, data outputs. Tests
	// index Node->Pins by it: with one exec input, two exec outputs and two data inputs the array
	// is ExecIn0, DataIn0, DataIn1, ExecOut0, ExecOut1, so Pins[1] is the first data input.
	ULayoutTestNode* FLayoutTest::AddNode(UEdGraph* Graph, const TCHAR* Name, int32 X, int32 Y, const FPins& Pins)
	{
		ULayoutTestNode* Node = NewObject<ULayoutTestNode>(Graph, FName(Name), RF_Transactional);
		Node->CreateNewGuid();
		Node->NodePosX = X;
		Node->NodePosY = Y;
		for (int32 I = 0; I < Pins.ExecIn; ++I) { Node->CreatePin(EGPD_Input, K2::PC_Exec, FName(*FString::Printf(TEXT("ExecIn%d"), I))); }
		for (int32 I = 0; I < Pins.DataIn; ++I) { Node->CreatePin(EGPD_Input, K2::PC_Int, FName(*FString::Printf(TEXT("DataIn%d"), I))); }
		for (int32 I = 0; I < Pins.ExecOut; ++I) { Node->CreatePin(EGPD_Output, K2::PC_Exec, FName(*FString::Printf(TEXT("ExecOut%d"), I))); }
		for (int32 I = 0; I < Pins.DataOut; ++I) { Node->CreatePin(EGPD_Output, K2::PC_Int, FName(*FString::Printf(TEXT("DataOut%d"), I))); }
		// Having the graph as outer does not list the node in Graph->Nodes; this call does. The
		// two flags mean no user action and no selection.
		Graph->AddNode(Node, false, false);
		return Node;
	}

	UEdGraphNode_Comment* FLayoutTest::AddComment(UEdGraph* Graph, int32 X, int32 Y, int32 Width, int32 Height)
	{
		// NAME_None lets the object system choose a unique name, so one graph can hold several
		// comments.
		UEdGraphNode_Comment* Comment = NewObject<UEdGraphNode_Comment>(Graph, NAME_None, RF_Transactional);
		Comment->CreateNewGuid();
		Comment->NodePosX = X;
		Comment->NodePosY = Y;
		Comment->NodeWidth = Width;
		Comment->NodeHeight = Height;
		Graph->AddNode(Comment, false, false);
		return Comment;
	}

	UK2Node_CustomEvent* FLayoutTest::AddCustomEvent(UEdGraph* Graph, const TCHAR* EventName, int32 X, int32 Y)
	{
		FGraphNodeCreator<UK2Node_CustomEvent> Creator(*Graph);
		UK2Node_CustomEvent* Event = Creator.CreateNode(false);
		// Set between CreateNode and Finalize, because Finalize runs the placement steps and
		// allocates the default pins. The creator's destructor checks that Finalize was called.
		Event->CustomFunctionName = FName(EventName);
		Event->NodePosX = X;
		Event->NodePosY = Y;
		Creator.Finalize();
		return Event;
	}

	UK2Node_CallFunction* FLayoutTest::AddPrint(UEdGraph* Graph, int32 X, int32 Y)
	{
		const UClass* Library = FindObject<UClass>(nullptr, TEXT("/Script/Engine.KismetSystemLibrary"));
		EXPECT_NE(Library, nullptr);
		FGraphNodeCreator<UK2Node_CallFunction> Creator(*Graph);
		UK2Node_CallFunction* Print = Creator.CreateNode(false);
		// A call node derives its pins from its function, so the function must be known before
		// Finalize allocates them.
		Print->SetFromFunction(Library->FindFunctionByName(FName(TEXT("PrintString"))));
		Print->NodePosX = X;
		Print->NodePosY = Y;
		Creator.Finalize();
		return Print;
	}

	namespace
	{
		// Finds the pin by counting only those of the wanted side and kind, where a data pin is
		// one whose category is not exec. A missing pin records a failure and yields null, which
		// Link then refuses.
		UEdGraphPin* NthPin(UEdGraphNode* Node, EEdGraphPinDirection Direction, bool bExec, int32 Index)
		{
			for (UEdGraphPin* Pin : Node->Pins)
			{
				// Index-- stands last so that short-circuiting lowers it for matching pins only.
				// For index 1 among ExecIn0, DataIn0, DataIn1 with data inputs wanted, ExecIn0 is
				// passed over, DataIn0 takes the index from 1 to 0, and DataIn1 is returned.
				if (Pin && Pin->Direction == Direction && (Pin->PinType.PinCategory == K2::PC_Exec) == bExec && Index-- == 0) { return Pin; }
			}
			ADD_FAILURE() << "no such pin on " << Utf8(Node->GetName());
			return nullptr;
		}
	}

	UEdGraphPin* FLayoutTest::ExecIn(UEdGraphNode* Node, int32 Index) { return NthPin(Node, EGPD_Input, true, Index); }
	UEdGraphPin* FLayoutTest::ExecOut(UEdGraphNode* Node, int32 Index) { return NthPin(Node, EGPD_Output, true, Index); }
	UEdGraphPin* FLayoutTest::DataIn(UEdGraphNode* Node, int32 Index) { return NthPin(Node, EGPD_Input, false, Index); }
	UEdGraphPin* FLayoutTest::DataOut(UEdGraphNode* Node, int32 Index) { return NthPin(Node, EGPD_Output, false, Index); }

	void FLayoutTest::Link(UEdGraphPin* From, UEdGraphPin* To)
	{
		// A failed ASSERT leaves only this function: the test is marked as failed but its body
		// runs on without the link.
		ASSERT_TRUE(From && To);
		From->MakeLinkTo(To);
	}

	bool FLayoutTest::Overlap(const UEdGraphNode* A, const UEdGraphNode* B)
	{
		return RectsOverlap(FOrvaneAILayout::NodeRect(A), FOrvaneAILayout::NodeRect(B));
	}

	bool RectsOverlap(const FOrvaneAILayout::FRect& A, const FOrvaneAILayout::FRect& B)
	{
		// The strict comparisons let boxes share an edge: one ending at 220 and one starting at
		// 220 do not overlap.
		return A.Right > B.Left && A.Left < B.Right && A.Bottom > B.Top && A.Top < B.Bottom;
	}

	bool FLayoutTest::AnyOverlap(const TArray<UEdGraphNode*>& Nodes)
	{
		for (int32 A = 0; A < Nodes.Num(); ++A)
		{
			for (int32 B = A + 1; B < Nodes.Num(); ++B)
			{
				if (Overlap(Nodes[A], Nodes[B])) { return true; }
			}
		}
		return false;
	}

	int32 FLayoutTest::CountOfClass(const UEdGraph* Graph, const UClass* Class)
	{
		int32 Count = 0;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			// IsA also accepts subclasses, so these are counted along with Class itself.
			Count += (Node && Node->IsA(Class)) ? 1 : 0;
		}
		return Count;
	}

	namespace
	{
		bool Holds(const FOrvaneAILayout::FRect& Outer, const FOrvaneAILayout::FRect& Inner)
		{
			// Shared edges are allowed here, so two equal rectangles hold each other.
			return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
		}

		bool IsKnot(const UEdGraphNode* Node) { return Node->IsA<UK2Node_Knot>(); }

		/** The node at the far end of a chain of knots, leaving Pin's node in Pin's direction. */
		const UEdGraphNode* WireEnd(const UEdGraphNode* Knot, EEdGraphPinDirection Direction)
		{
			const UEdGraphNode* Node = Knot;
			// The step limit ends the walk on a ring of knots. In that case a knot is returned; a
			// knot with nothing linked on the wanted side gives null instead.
			for (int32 Steps = 0; Node && IsKnot(Node) && Steps < 100000; ++Steps)
			{
				const UEdGraphPin* Pin = nullptr;
				for (const UEdGraphPin* Candidate : Node->Pins)
				{
					if (Candidate && Candidate->Direction == Direction && Candidate->LinkedTo.Num() > 0) { Pin = Candidate; }
				}
				// Only the first link is followed, so a knot that fans out to several nodes is
				// judged by the first of them.
				Node = Pin && Pin->LinkedTo[0] ? Pin->LinkedTo[0]->GetOwningNodeUnchecked() : nullptr;
			}
			return Node;
		}

		// A knot lies between the columns of its wire's ends; that it lies in no node is the overlap check's.
		std::string KnotViolation(const UEdGraphNode* Knot)
		{
			const UEdGraphNode* Source = WireEnd(Knot, EGPD_Input);
			const UEdGraphNode* Target = WireEnd(Knot, EGPD_Output);
			if (!Source || !Target) { return "knot " + Utf8(Knot->GetName()) + " is not on a wire\n"; }
			// Taking the smaller and larger column makes the test work for wires that run right to
			// left too. The bounds themselves are excluded: between nodes at 0 and 300, a knot may
			// sit at 1 to 299.
			const int64 Low = FMath::Min(Source->NodePosX, Target->NodePosX);
			const int64 High = FMath::Max(Source->NodePosX, Target->NodePosX);
			if (Knot->NodePosX <= Low || Knot->NodePosX >= High) { return "knot " + Utf8(Knot->GetName()) + " lies outside its wire's columns\n"; }
			return "";
		}

		std::string NodeString(const UEdGraphNode* Node, bool bWithName)
		{
			const FString Text = FString::Printf(TEXT("%s(%d,%d %dx%d)"), bWithName ? *Node->GetName() : TEXT("knot"), Node->NodePosX, Node->NodePosY,
				Node->NodeWidth, Node->NodeHeight);
			return Utf8(Text);
		}
	}

	// Knots go into Nodes with the ordinary nodes, so a knot lying on a node is reported as an
	// overlap. Each pair is visited once, since B starts after A.
	std::string FormatViolations(const UEdGraph* Graph)
	{
		std::string Found;
		TArray<const UEdGraphNode*> Nodes;
		TArray<const UEdGraphNode*> Comments;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node) { continue; }
			(FOrvaneAILayout::IsCommentNode(Node) ? Comments : Nodes).Add(Node);
		}
		for (int32 A = 0; A < Nodes.Num(); ++A)
		{
			const FOrvaneAILayout::FRect RectA = FOrvaneAILayout::NodeRect(Nodes[A]);
			for (int32 B = A + 1; B < Nodes.Num(); ++B)
			{
				if (RectsOverlap(RectA, FOrvaneAILayout::NodeRect(Nodes[B]))) { Found += "overlap " + Utf8(Nodes[A]->GetName()) + " " + Utf8(Nodes[B]->GetName()) + "\n"; }
			}
			for (const UEdGraphNode* Comment : Comments)
			{
				const FOrvaneAILayout::FRect Box = FOrvaneAILayout::NodeRect(Comment);
				// A box may lie clear of a node or hold it whole; only a partial cut is reported.
				if (RectsOverlap(Box, RectA) && !Holds(Box, RectA)) { Found += "comment box cuts node " + Utf8(Nodes[A]->GetName()) + "\n"; }
			}
			if (IsKnot(Nodes[A])) { Found += KnotViolation(Nodes[A]); }
			for (const UEdGraphPin* Pin : Nodes[A]->Pins)
			{
				// Wires leaving a knot are skipped here; the columns of knots are judged by
				// KnotViolation.
				if (!Pin || Pin->Direction != EGPD_Output || Pin->PinType.PinCategory != K2::PC_Exec || IsKnot(Nodes[A])) { continue; }
				for (const UEdGraphPin* Linked : Pin->LinkedTo)
				{
					const UEdGraphNode* Target = Linked ? Linked->GetOwningNodeUnchecked() : nullptr;
					// The same column already counts as backward. The target may be a knot, so the
					// first run of a wire is checked as well.
					if (Target && Nodes.Contains(Target) && Target->NodePosX <= Nodes[A]->NodePosX) { Found += "backward exec wire from " + Utf8(Nodes[A]->GetName()) + "\n"; }
				}
			}
		}
		for (int32 A = 0; A < Comments.Num(); ++A)
		{
			for (int32 B = A + 1; B < Comments.Num(); ++B)
			{
				const FOrvaneAILayout::FRect RA = FOrvaneAILayout::NodeRect(Comments[A]);
				const FOrvaneAILayout::FRect RB = FOrvaneAILayout::NodeRect(Comments[B]);
				if (RectsOverlap(RA, RB) && !Holds(RA, RB) && !Holds(RB, RA))
				{
					Found += "comment boxes overlap without nesting: " + NodeString(Comments[A], true) + " " + NodeString(Comments[B], true) + "\n";
				}
			}
		}
		return Found;
	}

	namespace
	{
		/** Where a wire meets a pin: a knot's middle, else the pin's edge of its node at the pin's height. */
		FVector2D PinPoint(const UEdGraphNode* Node, const UEdGraphPin* Pin)
		{
			// Half of a knot's 16 by 16 size.
			if (IsKnot(Node)) { return FVector2D(Node->NodePosX + 8.0, Node->NodePosY + 8.0); }
			const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
			return FVector2D(double(Pin->Direction == EGPD_Output ? Rect.Right : Rect.Left), double(Node->NodePosY) + FOrvaneAILayout::PinOffsetY(Node, Pin));
		}

		/** Whether the segment from A to B crosses the inside of the rectangle (clipped by its four sides). */
		bool SegmentEntersRect(const FVector2D& A, const FVector2D& B, const FOrvaneAILayout::FRect& Rect)
		{
			// Shrinks the box by half a unit on each side, so that a segment running along an edge
			// does not count as entering it.
			const double Inset = 0.5;
			const double Left = double(Rect.Left) + Inset, Right = double(Rect.Right) - Inset, Top = double(Rect.Top) + Inset, Bottom = double(Rect.Bottom) - Inset;
			double Enter = 0.0;
			double Leave = 1.0;
			const double DX = B.X - A.X;
			const double DY = B.Y - A.Y;
			// Each call clips the range Enter..Leave, the part of the segment from 0 at A to 1 at
			// B that is still inside, against one side. A negative Direction means the segment is
			// coming in through that side, a positive one that it is going out.
			auto Clip = [&Enter, &Leave](double Direction, double Distance) {
				// A segment parallel to the side has no crossing point, so dividing would fail; it
				// lies wholly inside or outside that side.
				if (FMath::Abs(Direction) < 1e-12) { return Distance >= 0.0; }
				const double T = Distance / Direction;
				if (Direction < 0.0) { Enter = FMath::Max(Enter, T); }
				else { Leave = FMath::Min(Leave, T); }
				return Enter <= Leave;
			};
			// From (0,50) to (200,50) against a box of 80..120 by 0..100, the left side gives
			// Enter 80.5/200 = 0.4025 and the right side Leave 119.5/200 = 0.5975, and the level
			// line passes the other two: it enters. The final strict comparison drops a mere touch
			// at one point.
			return Clip(-DX, A.X - Left) && Clip(DX, Right - A.X) && Clip(-DY, A.Y - Top) && Clip(DY, Bottom - A.Y) && Enter < Leave;
		}
	}

	std::string SegmentsUnderNodes(const UEdGraph* Graph, int32* OutSegments)
	{
		TArray<const UEdGraphNode*> Boxes;
		int64 Widest = 0;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node || FOrvaneAILayout::IsCommentNode(Node) || IsKnot(Node)) { continue; }
			Boxes.Add(Node);
			Widest = FMath::Max(Widest, FOrvaneAILayout::NodeRect(Node).Right - FOrvaneAILayout::NodeRect(Node).Left);
		}
		// TArray::Sort dereferences pointer elements, hence the references in the predicate. The
		// order is what the binary search below relies on.
		Boxes.Sort([](const UEdGraphNode& A, const UEdGraphNode& B) { return A.NodePosX < B.NodePosX; });
		TArray<int64> Lefts;
		// Lefts runs parallel to Boxes, so one index serves both; it must be filled after the
		// sort.
		for (const UEdGraphNode* Node : Boxes) { Lefts.Add(Node->NodePosX); }
		std::string Found;
		int32 Segments = 0;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node || FOrvaneAILayout::IsCommentNode(Node)) { continue; }
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Pin || Pin->Direction != EGPD_Output) { continue; }
				for (const UEdGraphPin* Linked : Pin->LinkedTo)
				{
					const UEdGraphNode* Target = Linked ? Linked->GetOwningNodeUnchecked() : nullptr;
					if (!Target) { continue; }
					const FVector2D From = PinPoint(Node, Pin);
					const FVector2D To = PinPoint(Target, Linked);
					// Wires without knots are drawn by the editor as they are; only the runs a knot ends are the layout's.
					if (!IsKnot(Node) && !IsKnot(Target)) { continue; }
					++Segments;
					const double Low = FMath::Min(From.X, To.X);
					const double High = FMath::Max(From.X, To.X);
					// A box starting more than Widest left of the segment cannot reach it, so the
					// scan starts there and stops at the first box that begins at or beyond its
					// right end. With Widest 400 and Low 1000 it starts at 599; a box at 598 ends
					// at 998 at most. The extra 1 absorbs the truncation of Low.
					for (int32 Index = Algo::LowerBound(Lefts, int64(Low) - Widest - 1); Index < Boxes.Num() && double(Lefts[Index]) < High; ++Index)
					{
						const UEdGraphNode* Box = Boxes[Index];
						if (Box == Node || Box == Target || !SegmentEntersRect(From, To, FOrvaneAILayout::NodeRect(Box))) { continue; }
						Found += "wire " + Utf8(Node->GetName()) + "." + Utf8(Pin->PinName.ToString()) + " -> " + Utf8(Target->GetName())
							+ Utf8(FString::Printf(TEXT(" (%.0f,%.0f)-(%.0f,%.0f)"), From.X, From.Y, To.X, To.Y)) + " runs under " + Describe(Box) + "\n";
					}
				}
			}
		}
		// Lets a caller tell an empty report over many segments from one where no wire had a knot.
		if (OutSegments) { *OutSegments = Segments; }
		return Found;
	}

	std::string Describe(const UEdGraphNode* Node)
	{
		return NodeString(Node, true);
	}

	FGraphState StateOf(const UEdGraph* Graph)
	{
		FGraphState State;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node) { continue; }
			// Knots are written without their names, because a new run makes new knots whose names
			// may differ.
			if (IsKnot(Node)) { State.Knots.Add(UTF8_TO_TCHAR(NodeString(Node, false).c_str())); }
			else { State.Nodes.Add(UTF8_TO_TCHAR(NodeString(Node, true).c_str())); }
		}
		// Sorting removes the order in which knots were created. Nodes keep the graph's order, so
		// a reordered node list shows up as a difference.
		State.Knots.Sort();
		return State;
	}

	std::string FirstDifference(const FGraphState& Before, const FGraphState& After)
	{
		// Unequal counts must return here, since the loops below use Before's indices on After.
		if (Before.Nodes.Num() != After.Nodes.Num() || Before.Knots.Num() != After.Knots.Num())
		{
			return "node count " + std::to_string(Before.Nodes.Num()) + " -> " + std::to_string(After.Nodes.Num()) + ", knots " + std::to_string(Before.Knots.Num())
				+ " -> " + std::to_string(After.Knots.Num());
		}
		for (int32 Index = 0; Index < Before.Nodes.Num(); ++Index)
		{
			if (Before.Nodes[Index] != After.Nodes[Index]) { return Utf8(Before.Nodes[Index]) + " -> " + Utf8(After.Nodes[Index]); }
		}
		for (int32 Index = 0; Index < Before.Knots.Num(); ++Index)
		{
			if (Before.Knots[Index] != After.Knots[Index]) { return Utf8(Before.Knots[Index]) + " -> " + Utf8(After.Knots[Index]); }
		}
		return "";
	}
}
