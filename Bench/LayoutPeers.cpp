// The Format Graph pipeline against general layered-layout programs, on the same Blueprint-like graphs of several
// shapes generated from a seed.
//
//   LayoutPeers generate DIR [SEED]     writes DIR/<shape>.json for every shape of the table (see Shapes)
//   LayoutPeers ours GRAPH OUT          lays the graph out with Format Graph, writes OUT (positions and time)
//   LayoutPeers score GRAPH LAYOUT      one line of measures of a layout: every program is scored by this code
//   LayoutPeers table SCORES            the table, shape by shape under the goal line, from a file of
//                                       "shape<TAB>program<TAB>settings<TAB>measures" lines
//
// A graph file lists nodes (id, kind, estimated width and height, input and output pins with their vertical offset
// and whether they are exec pins) and wires (node and pin at each end, and whether it is an exec wire). A layout file
// holds "time_ms" and, per node id, the top-left corner [x, y]. Wires are scored as straight lines from an output pin
// on the right edge of its node to an input pin on the left edge of its node.
#include "BlueprintShapes.h"
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "EdGraphSchema_K2.h"
#include "Misc/FileHelper.h"
#include "Layout/OrvaneAILayout.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "StandIn/ObjectSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
	using K2 = UEdGraphSchema_K2;
	using OrvaneLayoutShapes::EShape;

	/** The shapes of the table: many small parts, one part of 500 and of 2,000 nodes, deep branching. */
	struct FShapeRow
	{
		// Doubles as the file stem in DIR and, with its dashes turned to underscores, as part of
		// the graph's name, so it must stay valid in a path.
		const TCHAR* Name;
		EShape Shape;
		int32 Nodes;
	};
	// The position of a row is part of its graph's seed, so inserting or moving a row changes the
	// graphs generated for the rows behind it. Appending a row at the end leaves the others as
	// they were.
	const FShapeRow Shapes[] = {
		{ TEXT("small-parts-2000"), EShape::ManySmallParts, 2000 },
		{ TEXT("one-part-500"), EShape::OnePart, 500 },
		{ TEXT("one-part-2000"), EShape::OnePart, 2000 },
		{ TEXT("deep-branching-1000"), EShape::DeepBranching, 1000 },
	};

	// The offset is measured from the node's top, and Score adds the box's top to it. The name is
	// the key by which Rebuild and Score find the pin again, within the inputs or the outputs of
	// its node.
	TSharedRef<FJsonObject> PinJson(const UEdGraphNode* Node, const UEdGraphPin* Pin)
	{
		const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("name"), Pin->PinName.ToString());
		Entry->SetBoolField(TEXT("exec"), Pin->PinType.PinCategory == K2::PC_Exec);
		Entry->SetNumberField(TEXT("y"), FOrvaneAILayout::PinOffsetY(Node, Pin));
		return Entry;
	}

	// Wires name their nodes by position in the "nodes" array, not by id, so that array must keep
	// the order of Graph->Nodes. Rebuild and Score both index into it with these numbers.
	TSharedRef<FJsonObject> GraphJson(const UEdGraph* Graph)
	{
		TArray<TSharedPtr<FJsonValue>> Nodes;
		TArray<TSharedPtr<FJsonValue>> Edges;
		TMap<const UEdGraphNode*, int32> Index;
		// Numbered in a pass of its own, because a wire may lead to a node that comes later in the
		// list. Num() is read before the entry goes in, so the first node gets 0.
		for (const UEdGraphNode* Node : Graph->Nodes) { Index.Add(Node, Index.Num()); }
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			const FNodeSize Size = FOrvaneAILayout::EstimateNodeSize(Node);
			const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("id"), Node->GetName());
			Entry->SetStringField(TEXT("kind"), OrvaneLayoutShapes::KindOf(Node));
			Entry->SetNumberField(TEXT("width"), Size.Width);
			Entry->SetNumberField(TEXT("height"), Size.Height);
			TArray<TSharedPtr<FJsonValue>> Inputs;
			TArray<TSharedPtr<FJsonValue>> Outputs;
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				// A hidden pin is not listed, and the wires leaving a hidden output are skipped
				// with it.
				if (!Pin || Pin->bHidden) { continue; }
				(Pin->Direction == EGPD_Input ? Inputs : Outputs).Add(MakeShared<FJsonValueObject>(PinJson(Node, Pin)));
				// A link is held by the pins at both its ends. Writing it from the output side
				// alone puts each wire into the file once and fixes its direction.
				if (Pin->Direction != EGPD_Output) { continue; }
				for (const UEdGraphPin* Linked : Pin->LinkedTo)
				{
					const TSharedRef<FJsonObject> Edge = MakeShared<FJsonObject>();
					Edge->SetNumberField(TEXT("from"), Index[Node]);
					Edge->SetStringField(TEXT("fromPin"), Pin->PinName.ToString());
					Edge->SetNumberField(TEXT("to"), Index[Linked->GetOwningNode()]);
					Edge->SetStringField(TEXT("toPin"), Linked->PinName.ToString());
					Edge->SetBoolField(TEXT("exec"), Pin->PinType.PinCategory == K2::PC_Exec);
					Edges.Add(MakeShared<FJsonValueObject>(Edge));
				}
			}
			Entry->SetArrayField(TEXT("inputs"), Inputs);
			Entry->SetArrayField(TEXT("outputs"), Outputs);
			Nodes.Add(MakeShared<FJsonValueObject>(Entry));
		}
		const TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
		Root->SetArrayField(TEXT("nodes"), Nodes);
		Root->SetArrayField(TEXT("edges"), Edges);
		return Root;
	}

	bool WriteJson(const TSharedRef<FJsonObject>& Object, const FString& Path)
	{
		FString Text;
		FJsonSerializer::Serialize(Object, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return FFileHelper::SaveStringToFile(Text, *Path);
	}

	// Null when the file cannot be loaded or holds no JSON object. Callers test the pointer alone,
	// so they do not tell the two cases apart.
	TSharedPtr<FJsonObject> ReadJson(const FString& Path)
	{
		FString Text;
		TSharedPtr<FJsonObject> Object;
		if (!FFileHelper::LoadFileToString(Text, *Path)) { return nullptr; }
		FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object);
		return Object;
	}

	/** Every shape of the table from one seed, and DIR/shapes.txt naming them in table order. */
	int Generate(const FString& Folder, uint32 Seed)
	{
		FString Names;
		for (int32 Index = 0; Index < int32(UE_ARRAY_COUNT(Shapes)); ++Index)
		{
			const FShapeRow& Row = Shapes[Index];
			UEdGraph* Graph = OrvaneLayoutShapes::NewEventGraph(FString::Printf(TEXT("BP_%s"), Row.Name).Replace(TEXT("-"), TEXT("_")));
			// The factor keeps the rows of different seeds apart: seed 1 gives 7919 to 7922 for
			// the four rows and seed 2 starts at 15838. The same DIR and seed therefore ask for
			// the same graphs again.
			OrvaneLayoutShapes::Generate(Graph, Row.Shape, Row.Nodes, Seed * 7919u + uint32(Index));
			const FString Path = FString::Printf(TEXT("%s/%s.json"), *Folder, Row.Name);
			if (!WriteJson(GraphJson(Graph), Path)) { std::fprintf(stderr, "cannot write %s\n", TCHAR_TO_UTF8(*Path)); return 1; }
			Names += FString(Row.Name) + TEXT("\n");
		}
		// Written last, after every graph was saved. A failed graph returns earlier and leaves the
		// files before it in place, without a new list.
		return FFileHelper::SaveStringToFile(Names, *(Folder / TEXT("shapes.txt"))) ? 0 : 1;
	}

	/** The graph of the file rebuilt from its node kinds and wires, every node at (0, 0) as a model writes them. */
	TArray<UEdGraphNode*> Rebuild(UEdGraph* Graph, const FJsonObject& File)
	{
		// Filled in file order with one entry per listed node, since the wires below address nodes
		// by that position.
		TArray<UEdGraphNode*> Nodes;
		for (const TSharedPtr<FJsonValue>& Value : File.GetArrayField(TEXT("nodes")))
		{
			const TSharedPtr<FJsonObject> Entry = Value->AsObject();
			// The id is handed on because LayOutOurs writes positions under GetName() and Score
			// looks them up by the file's id. The two must agree, or the layout is scored as
			// missing.
			Nodes.Add(OrvaneLayoutShapes::AddNodeOfKind(Graph, Entry->GetStringField(TEXT("kind")), Entry->GetStringField(TEXT("id"))));
		}
		for (const TSharedPtr<FJsonValue>& Value : File.GetArrayField(TEXT("edges")))
		{
			const TSharedPtr<FJsonObject> Edge = Value->AsObject();
			// The direction is part of the search, so an input and an output of the same name on
			// one node are not mixed up.
			UEdGraphPin* From = Nodes[Edge->GetIntegerField(TEXT("from"))]->FindPin(Edge->GetStringField(TEXT("fromPin")), EGPD_Output);
			UEdGraphPin* To = Nodes[Edge->GetIntegerField(TEXT("to"))]->FindPin(Edge->GetStringField(TEXT("toPin")), EGPD_Input);
			// A wire with an end that is not found is left out of the rebuilt graph, while Score
			// still counts it, as it reads the wires from the file.
			if (From && To) { From->MakeLinkTo(To); }
		}
		return Nodes;
	}

	// Reading and rebuilding stay outside the clock, which covers FormatNodes alone. The fastest
	// of three runs is reported, and the result is the process exit code: 1 when the graph cannot
	// be read or the layout cannot be written.
	int LayOutOurs(const FString& GraphPath, const FString& OutPath)
	{
		const TSharedPtr<FJsonObject> File = ReadJson(GraphPath);
		if (!File) { return 1; }
		UEdGraph* Graph = OrvaneLayoutShapes::NewEventGraph(TEXT("BP_Ours"));
		const TArray<UEdGraphNode*> Nodes = Rebuild(Graph, *File);
		double Best = 1e300;
		for (int32 Run = 0; Run < 3; ++Run)
		{
			// Each run has to start from the same input. Without the reset, the second and third
			// run would be handed the positions left by the run before.
			for (UEdGraphNode* Node : Nodes) { Node->NodePosX = 0; Node->NodePosY = 0; }
			const auto Start = std::chrono::steady_clock::now();
			FOrvaneAILayout::FormatNodes(Graph, {}, false, false);
			Best = std::min(Best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
		}
		const TSharedRef<FJsonObject> Out = MakeShared<FJsonObject>();
		Out->SetNumberField(TEXT("time_ms"), Best);
		const TSharedRef<FJsonObject> Positions = MakeShared<FJsonObject>();
		// These are the positions of the last run, while the time may come from any of the three.
		for (const UEdGraphNode* Node : Nodes)
		{
			Positions->SetArrayField(Node->GetName(), { MakeShared<FJsonValueNumber>(Node->NodePosX), MakeShared<FJsonValueNumber>(Node->NodePosY) });
		}
		Out->SetObjectField(TEXT("positions"), Positions);
		return WriteJson(Out, OutPath) ? 0 : 1;
	}

	// Y grows downwards, so Top is the smaller value and Bottom is Top plus the height.
	struct FBox
	{
		double Left, Top, Right, Bottom;
	};

	// The first point is the output end and the second the input end. That order carries meaning:
	// X2 below X1 marks a backward wire.
	struct FWire
	{
		double X1, Y1, X2, Y2;
		bool bExec;
	};

	// The sign tells on which side of the line from A to B the point C lies, and zero means on the
	// line. With A (0, 0) and B (10, 0), C (5, 5) gives 50 and C (5, -5) gives -50.
	double Cross(double AX, double AY, double BX, double BY, double CX, double CY)
	{
		return (BX - AX) * (CY - AY) - (BY - AY) * (CX - AX);
	}

	/** Whether two wires cross at a point inside both (wires that share an end never count). */
	bool WiresCross(const FWire& A, const FWire& B)
	{
		// Wires fanning out from one pin start at the same computed point. The small tolerance
		// keeps rounding from telling such ends apart, and all four pairings of ends are tried.
		auto Same = [](double X1, double Y1, double X2, double Y2) { return std::fabs(X1 - X2) < 1e-6 && std::fabs(Y1 - Y2) < 1e-6; };
		if (Same(A.X1, A.Y1, B.X1, B.Y1) || Same(A.X1, A.Y1, B.X2, B.Y2) || Same(A.X2, A.Y2, B.X1, B.Y1) || Same(A.X2, A.Y2, B.X2, B.Y2)) { return false; }
		// Each wire must have the other's ends strictly on opposite sides. For (0, 0)-(10, 10) and
		// (0, 10)-(10, 0) the values are 100, -100, -100 and 100, so they cross. An end that just
		// touches the other wire, or two wires on one line, gives zeros and does not count.
		const double D1 = Cross(A.X1, A.Y1, A.X2, A.Y2, B.X1, B.Y1);
		const double D2 = Cross(A.X1, A.Y1, A.X2, A.Y2, B.X2, B.Y2);
		const double D3 = Cross(B.X1, B.Y1, B.X2, B.Y2, A.X1, A.Y1);
		const double D4 = Cross(B.X1, B.Y1, B.X2, B.Y2, A.X2, A.Y2);
		return ((D1 > 0 && D2 < 0) || (D1 < 0 && D2 > 0)) && ((D3 > 0 && D4 < 0) || (D3 < 0 && D4 > 0));
	}

	/** Pairs of items whose x ranges meet, found by a sweep over their left ends, passed to Visit. */
	template <typename FItem, typename FLeft, typename FRight, typename FVisit>
	void SweepPairs(std::vector<FItem>& Items, FLeft Left, FRight Right, FVisit Visit)
	{
		// Sorts the caller's own vector, so positions held into it from before the call no longer
		// fit afterwards.
		std::sort(Items.begin(), Items.end(), [&Left](const FItem& A, const FItem& B) { return Left(A) < Left(B); });
		for (size_t A = 0; A < Items.size(); ++A)
		{
			// The sort allows stopping at the first item that starts at or beyond A's right end,
			// as all later ones start no earlier. For ranges 0-10, 5-8 and 10-20 only the first
			// two are paired. Each pair is visited once, but many long ranges still bring the work
			// close to quadratic.
			for (size_t B = A + 1; B < Items.size() && Left(Items[B]) < Right(Items[A]); ++B) { Visit(Items[A], Items[B]); }
		}
	}

	// Prints a single JSON object on one line, whose field names PrintTable and PrintVerdict read
	// back from the measures column. Boxes and wires are built in file order first and swept
	// afterwards.
	int Score(const FString& GraphPath, const FString& LayoutPath)
	{
		const TSharedPtr<FJsonObject> File = ReadJson(GraphPath);
		const TSharedPtr<FJsonObject> Layout = ReadJson(LayoutPath);
		if (!File || !Layout) { return 1; }
		const TSharedPtr<FJsonObject> Positions = Layout->GetObjectField(TEXT("positions"));
		std::vector<FBox> Boxes;
		TArray<TSharedPtr<FJsonObject>> Nodes;
		for (const TSharedPtr<FJsonValue>& Value : File->GetArrayField(TEXT("nodes")))
		{
			const TSharedPtr<FJsonObject> Node = Value->AsObject();
			const TArray<TSharedPtr<FJsonValue>>* At = nullptr;
			// A layout that leaves out even one node gets no measures, since its counts would not
			// compare with those of a full layout. The word is not JSON, so in a scores file
			// PrintTable shows it as the program's failure.
			if (!Positions->TryGetArrayField(Node->GetStringField(TEXT("id")), At) || At->Num() != 2) { std::printf("missing\n"); return 1; }
			const double X = (*At)[0]->AsNumber();
			const double Y = (*At)[1]->AsNumber();
			// Sizes come from the graph file, not from the layout, so every program is judged with
			// the same boxes.
			Boxes.push_back({ X, Y, X + Node->GetNumberField(TEXT("width")), Y + Node->GetNumberField(TEXT("height")) });
			Nodes.Add(Node);
		}
		// A pin with top 100 and offset 40 lies at 140. A name that is not listed on that side
		// falls back to the top of the box.
		auto PinY = [&Nodes, &Boxes](int32 Node, const TCHAR* Side, const FString& Pin) {
			for (const TSharedPtr<FJsonValue>& Value : Nodes[Node]->GetArrayField(Side))
			{
				if (Value->AsObject()->GetStringField(TEXT("name")) == Pin) { return Boxes[Node].Top + Value->AsObject()->GetNumberField(TEXT("y")); }
			}
			return Boxes[Node].Top;
		};
		std::vector<FWire> Wires;
		for (const TSharedPtr<FJsonValue>& Value : File->GetArrayField(TEXT("edges")))
		{
			const TSharedPtr<FJsonObject> Edge = Value->AsObject();
			const int32 From = Edge->GetIntegerField(TEXT("from"));
			const int32 To = Edge->GetIntegerField(TEXT("to"));
			// Taken from the output pin the wire leaves, and false when that pin is not listed.
			// GraphJson sets the wire's own flag by the same test.
			bool bExec = false;
			for (const TSharedPtr<FJsonValue>& Pin : Nodes[From]->GetArrayField(TEXT("outputs")))
			{
				if (Pin->AsObject()->GetStringField(TEXT("name")) == Edge->GetStringField(TEXT("fromPin"))) { bExec = Pin->AsObject()->GetBoolField(TEXT("exec")); }
			}
			Wires.push_back({ Boxes[From].Right, PinY(From, TEXT("outputs"), Edge->GetStringField(TEXT("fromPin"))),
				Boxes[To].Left, PinY(To, TEXT("inputs"), Edge->GetStringField(TEXT("toPin"))), bExec });
		}

		// This sweep reorders Boxes, after which a node's number no longer finds its box. It has
		// to stay behind the wires, which look up their ends by that number. The comparisons are
		// strict: a box ending at 100 and one starting at 100 do not overlap.
		int64 Overlaps = 0;
		SweepPairs(Boxes, [](const FBox& Box) { return Box.Left; }, [](const FBox& Box) { return Box.Right; },
			[&Overlaps](const FBox& A, const FBox& B) { Overlaps += (A.Bottom > B.Top && A.Top < B.Bottom && A.Right > B.Left && A.Left < B.Right) ? 1 : 0; });
		int64 ExecWires = 0;
		int64 Straight = 0;
		int64 Backward = 0;
		double Length = 0.0;
		for (const FWire& Wire : Wires)
		{
			ExecWires += Wire.bExec ? 1 : 0;
			// Straight means an exec wire that runs forward and whose ends differ by less than
			// half a unit in height. A wire with X2 equal to X1 is neither straight nor backward.
			Straight += (Wire.bExec && Wire.X2 > Wire.X1 && std::fabs(Wire.Y2 - Wire.Y1) < 0.5) ? 1 : 0;
			Backward += Wire.X2 < Wire.X1 ? 1 : 0;
			Length += std::hypot(Wire.X2 - Wire.X1, Wire.Y2 - Wire.Y1);
		}
		int64 Crossings = 0;
		// A backward wire has its input end further left, so the range is taken from the smaller
		// and larger x instead of from first and second point.
		SweepPairs(Wires, [](const FWire& W) { return std::min(W.X1, W.X2); }, [](const FWire& W) { return std::max(W.X1, W.X2); },
			[&Crossings](const FWire& A, const FWire& B) { Crossings += WiresCross(A, B) ? 1 : 0; });
		// The straight share is a fraction from 0 to 1: 3 straight of 4 exec wires print as
		// 0.7500. A graph without exec wires gets 1, which avoids dividing by zero.
		std::printf("{\"time_ms\": %.3f, \"nodes\": %d, \"wires\": %d, \"exec_wires\": %lld, \"overlaps\": %lld, \"crossings\": %lld, "
			"\"straight_exec\": %.4f, \"backward\": %lld, \"length\": %.0f}\n",
			Layout->GetNumberField(TEXT("time_ms")), int32(Boxes.size()), int32(Wires.size()), (long long)ExecWires, (long long)Overlaps, (long long)Crossings,
			ExecWires ? double(Straight) / double(ExecWires) : 1.0, (long long)Backward, Length);
		return 0;
	}

	struct FScoreRow
	{
		FString Program;
		FString Settings;
		TSharedPtr<FJsonObject> Measures; // null when the program gave no layout
		// The raw text of the measures column when it did not parse, printed in place of the
		// numbers.
		FString Failure;

		// Valid only on a row with Measures; callers filter out the failed rows first.
		double Get(const TCHAR* Field) const { return Measures->GetNumberField(Field); }
	};

	const char* Met(bool bMet) { return bMet ? "met" : "NOT met"; }

	/** The verdict lines of one shape: where ours stands against the best peer on each measure of the goal. */
	void PrintVerdict(const TArray<FScoreRow>& Rows, int32& OutGoalsMet, int32& OutDoneMet, int32& OutFewerMet)
	{
		// The peers' best is picked measure by measure, so ours may be held against three
		// different programs at once. On a tie the earlier row is kept, which affects only the
		// name printed.
		const FScoreRow* Ours = Rows.FindByPredicate([](const FScoreRow& Row) { return Row.Program == TEXT("ours") && Row.Measures; });
		const FScoreRow* FewestCrossings = nullptr;
		const FScoreRow* MostStraight = nullptr;
		const FScoreRow* Fastest = nullptr;
		for (const FScoreRow& Row : Rows)
		{
			if (!Row.Measures || Row.Program == TEXT("ours")) { continue; }
			if (!FewestCrossings || Row.Get(TEXT("crossings")) < FewestCrossings->Get(TEXT("crossings"))) { FewestCrossings = &Row; }
			if (!MostStraight || Row.Get(TEXT("straight_exec")) > MostStraight->Get(TEXT("straight_exec"))) { MostStraight = &Row; }
			if (!Fastest || Row.Get(TEXT("time_ms")) < Fastest->Get(TEXT("time_ms"))) { Fastest = &Row; }
		}
		// Testing one of the three peer pointers is enough, as the first peer with a layout sets
		// them all. The counters stay untouched here, yet the shape still counts in the totals
		// PrintTable prints.
		if (!Ours || !FewestCrossings)
		{
			std::printf("  no verdict: %s\n", Ours ? "no peer gave a layout" : "ours gave no layout");
			return;
		}
		const double Crossings = Ours->Get(TEXT("crossings"));
		const double BestCrossings = FewestCrossings->Get(TEXT("crossings"));
		const double Straight = Ours->Get(TEXT("straight_exec"));
		const double BestStraight = MostStraight->Get(TEXT("straight_exec"));
		// The floor of a thousandth of a millisecond avoids dividing by zero. A peer at 900 ms
		// against ours at 20 ms gives 45, which clears the bar of 30.
		const double Speedup = Fastest->Get(TEXT("time_ms")) / FMath::Max(Ours->Get(TEXT("time_ms")), 1e-3);
		const bool bFewer = Crossings < BestCrossings;
		// With a best peer at 200 crossings, 220 still passes and 221 does not. With a best peer
		// at 0, ours must be 0 as well, and fewer is then out of reach.
		const bool bWithinTenPercent = Crossings <= BestCrossings * 1.1;
		const bool bStraighter = Straight > BestStraight;
		const bool bMostStraight = Straight >= BestStraight;
		const bool bFaster = Speedup >= 30.0;
		std::printf("  crossings: ours %.0f, best peer %.0f (%s): %+.1f%% -> goal %s; within 10%%: %s\n", Crossings, BestCrossings,
			TCHAR_TO_UTF8(*FewestCrossings->Program), BestCrossings > 0 ? 100.0 * (Crossings - BestCrossings) / BestCrossings : 0.0, Met(bFewer),
			Met(bWithinTenPercent));
		std::printf("  straight exec wires: ours %.1f%%, best peer %.1f%% (%s) -> goal %s; most: %s\n", 100.0 * Straight, 100.0 * BestStraight,
			TCHAR_TO_UTF8(*MostStraight->Program), Met(bStraighter), Met(bMostStraight));
		std::printf("  time: ours %.1f ms, fastest peer %.1f ms (%s): %.0fx faster -> goal (30x) %s\n", Ours->Get(TEXT("time_ms")),
			Fastest->Get(TEXT("time_ms")), TCHAR_TO_UTF8(*Fastest->Program), Speedup, Met(bFaster));
		// Added to, not set: the caller zeroes the counters once and collects them over all
		// shapes.
		OutGoalsMet += (bFewer && bStraighter && bFaster) ? 1 : 0;
		OutFewerMet += bFewer ? 1 : 0;
		OutDoneMet += (bWithinTenPercent && bMostStraight) ? 1 : 0;
	}

	/** Shape by shape, in the order of the file, under the goal line; every program's row, then the verdict. */
	int PrintTable(const FString& ScoresPath)
	{
		TArray<FString> Lines;
		if (!FFileHelper::LoadFileToStringArray(Lines, *ScoresPath)) { return 1; }
		TArray<FString> ShapeOrder;
		TMap<FString, TArray<FScoreRow>> ByShape;
		for (const FString& Line : Lines)
		{
			TArray<FString> Parts;
			// The last argument keeps empty cells, so a line with an empty settings column still
			// has its four parts. Lines with another number of parts, such as blank ones, are
			// skipped.
			Line.ParseIntoArray(Parts, TEXT("\t"), false);
			if (Parts.Num() != 4) { continue; }
			FScoreRow Row { Parts[1], Parts[2], nullptr, FString() };
			// Anything but a JSON object in the last column is kept as the reason for failure, so
			// the program still gets a row in the table.
			if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Parts[3]), Row.Measures) || !Row.Measures.IsValid())
			{
				Row.Measures.Reset();
				Row.Failure = Parts[3];
			}
			// The order of first appearance is kept in a list of its own, since a map is not the
			// place to rely on for it. The test must come before FindOrAdd, which creates the key.
			if (!ByShape.Contains(Parts[0])) { ShapeOrder.Add(Parts[0]); }
			ByShape.FindOrAdd(Parts[0]).Add(MoveTemp(Row));
		}

		std::printf("Goal: fewer crossings than every peer on every shape and seed; also more straight exec wires than every peer, and at least 30x faster than the fastest peer.\n");
		std::printf("Done when: on every shape, ours has the most straight exec wires and no more than 10%% more crossings than the best peer.\n");
		std::printf("Each peer's row names the setting it reached (its strongest that finished in time); the programs ran one after another.\n");
		int32 GoalsMet = 0;
		int32 DoneMet = 0;
		int32 FewerMet = 0;
		for (const FString& Shape : ShapeOrder)
		{
			const TArray<FScoreRow>& Rows = ByShape[Shape];
			// Any row with measures will do for the heading, because Score takes these counts from
			// the graph and not from the layout.
			const FScoreRow* Any = Rows.FindByPredicate([](const FScoreRow& Row) { return Row.Measures.IsValid(); });
			std::printf("\n%s", TCHAR_TO_UTF8(*Shape));
			if (Any) { std::printf(": %.0f nodes, %.0f wires (%.0f exec)", Any->Get(TEXT("nodes")), Any->Get(TEXT("wires")), Any->Get(TEXT("exec_wires"))); }
			std::printf("\n  %-9s %10s %9s %10s %9s %9s %12s   %s\n", "program", "time ms", "overlaps", "crossings", "straight", "backward", "wire length",
				"settings");
			for (const FScoreRow& Row : Rows)
			{
				if (!Row.Measures)
				{
					std::printf("  %-9s %s   %s\n", TCHAR_TO_UTF8(*Row.Program), TCHAR_TO_UTF8(*Row.Failure), TCHAR_TO_UTF8(*Row.Settings));
					continue;
				}
				std::printf("  %-9s %10.1f %9.0f %10.0f %8.1f%% %9.0f %12.0f   %s\n", TCHAR_TO_UTF8(*Row.Program), Row.Get(TEXT("time_ms")), Row.Get(TEXT("overlaps")),
					Row.Get(TEXT("crossings")), 100.0 * Row.Get(TEXT("straight_exec")), Row.Get(TEXT("backward")), Row.Get(TEXT("length")),
					TCHAR_TO_UTF8(*Row.Settings));
			}
			PrintVerdict(Rows, GoalsMet, DoneMet, FewerMet);
		}
		std::printf("\nfewer crossings than every peer on %d of %d shape-seeds (goal: all)\n", FewerMet, ShapeOrder.Num());
		std::printf("goal met on %d of %d shape-seeds; done criterion met on %d of %d shape-seeds\n", GoalsMet, ShapeOrder.Num(), DoneMet, ShapeOrder.Num());
		return 0;
	}
}

int main(int Argc, char** Argv)
{
	// Runs before the mode is looked at, ahead of the modes that create graphs and nodes.
	UE::StandIn::InitializeObjectSystem();
	const std::string Mode = Argc > 1 ? Argv[1] : "";
	// The argument count is tested together with the mode, so Argv is read only where it has
	// entries; a wrong count falls through to the usage text. The seed is 1 when not given, and
	// text that is not a number reads as 0.
	if (Mode == "generate" && (Argc == 3 || Argc == 4)) { return Generate(UTF8_TO_TCHAR(Argv[2]), Argc == 4 ? uint32(std::strtoul(Argv[3], nullptr, 10)) : 1u); }
	if (Mode == "ours" && (Argc == 4 || Argc == 5)) { return LayOutOurs(UTF8_TO_TCHAR(Argv[2]), UTF8_TO_TCHAR(Argv[3])); }
	if (Mode == "score" && Argc == 4) { return Score(UTF8_TO_TCHAR(Argv[2]), UTF8_TO_TCHAR(Argv[3])); }
	if (Mode == "table" && Argc == 3) { return PrintTable(UTF8_TO_TCHAR(Argv[2])); }
	std::fprintf(stderr, "usage: LayoutPeers generate DIR [SEED] | ours GRAPH OUT [SETTINGS] | score GRAPH LAYOUT | table SCORES\n");
	// Wrong usage ends with 2, while a mode that ran and failed returns 1, so a calling script can
	// tell them apart.
	return 2;
}
