// Moves by drawn wires (bMoveBoxesByDrawnWires): wires drawn as straight lines from port to port, their crossings
// counted, and single boxes moved up or down within their rank wherever the drawing then crosses less.

#include "LayeredLayoutInternal.h"

#include "Algo/BinarySearch.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <limits>

// A hot vector loop compiled twice on x86-64, for processors with and without AVX2, the one to run chosen at load.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LAYOUT_WIDER_VECTORS_WHERE_AVAILABLE __attribute__((target_clones("avx2", "default")))
#else
#define LAYOUT_WIDER_VECTORS_WHERE_AVAILABLE
#endif

namespace
{
	// ---------------------------------------------------------------------------------------------------
	// Wires as drawn: straight lines from port to port

	struct FWireLine
	{
		float X1 = 0.0f;
		float Y1 = 0.0f;
		float X2 = 0.0f;
		float Y2 = 0.0f;
	};

	// One line compared with many (CountMetCrossingsIn), its ends and direction converted to double once.
	struct FLineQuery
	{
		explicit FLineQuery(const FWireLine& Line)
			: X1(Line.X1), Y1(Line.Y1), X2(Line.X2), Y2(Line.Y2), DX((double)Line.X2 - Line.X1), DY((double)Line.Y2 - Line.Y1)
		{
		}

		double X1;
		double Y1;
		double X2;
		double Y2;
		double DX;
		double DY;
	};

	// A wire as the moves see it drawn: from the right edge of its source box, at the port, to the left edge of its
	// target's column, at the port; columns RankSpacing apart.
	FWireLine DrawnLine(const FLayeredLayout& Layout, const FLayeredLayout::FCoreEdge& Wire, float RankSpacing)
	{
		const FLayeredLayout::FCoreVertex& From = Layout.Vertices[Wire.From];
		const FLayeredLayout::FCoreVertex& To = Layout.Vertices[Wire.To];
		return FWireLine{RankSpacing * (float)From.Rank + From.Width, From.Y + Layout.PortFromYOf(Wire), RankSpacing * (float)To.Rank,
			To.Y + Layout.PortToYOf(Wire)};
	}

	// Lines kept as one array per coordinate, so that one line is compared with a run of them by the vector unit; with
	// each line's direction (X2 - X1, Y2 - Y1) where they are scanned, worked out when a line is set rather than at
	// every comparison.
	struct FWireColumns
	{
		TArray<float> X1;
		TArray<float> Y1;
		TArray<float> X2;
		TArray<float> Y2;
		TArray<float> DX;
		TArray<float> DY;
		bool bDirections = true;

		void SetNum(int32 Num)
		{
			ForEachColumn([Num](TArray<float>& Column) { Column.SetNumZeroed(Num); });
		}

		// For columns whose every line is set next.
		void SetNumUninitialized(int32 Num)
		{
			ForEachColumn([Num](TArray<float>& Column) { Column.SetNumUninitialized(Num); });
		}

		// The four ends, and the directions where they are kept.
		template <typename FVisit>
		void ForEachColumn(FVisit&& Visit)
		{
			for (TArray<float>* Column : {&X1, &Y1, &X2, &Y2})
			{
				Visit(*Column);
			}
			if (bDirections)
			{
				Visit(DX);
				Visit(DY);
			}
		}

		void Set(int32 Index, const FWireLine& Line)
		{
			X1.GetData()[Index] = Line.X1;
			Y1.GetData()[Index] = Line.Y1;
			X2.GetData()[Index] = Line.X2;
			Y2.GetData()[Index] = Line.Y2;
			if (bDirections)
			{
				DX.GetData()[Index] = Line.X2 - Line.X1;
				DY.GetData()[Index] = Line.Y2 - Line.Y1;
			}
		}

		// Directions for columns filled without them, from then on kept with every line set.
		void AddDirections()
		{
			const int32 Num = X1.Num();
			DX.SetNumUninitialized(Num);
			DY.SetNumUninitialized(Num);
			for (int32 Index = 0; Index < Num; ++Index)
			{
				DX[Index] = X2[Index] - X1[Index];
				DY[Index] = Y2[Index] - Y1[Index];
			}
			bDirections = true;
		}
	};

	// How many of the lines [Begin, End) of Columns the line crosses: the test of CountMetCrossingsIn below, in float
	// and without branches so that the loop runs on vectors, wider ones where the processor has them (the versions
	// differ in width only, not in arithmetic, so every processor counts alike). D3 is taken negated, from the
	// differences of D1 (exactly its negation, as there), so that D3 * D4 < 0 reads MinusD3 * D4 > 0.
	LAYOUT_WIDER_VECTORS_WHERE_AVAILABLE
	int32 CountCrossingsIn(const FWireLine& Line, const FWireColumns& Columns, int32 Begin, int32 End)
	{
		const float QX1 = Line.X1;
		const float QY1 = Line.Y1;
		const float QX2 = Line.X2;
		const float QY2 = Line.Y2;
		const float QDX = QX2 - QX1;
		const float QDY = QY2 - QY1;
		const float* __restrict X1 = Columns.X1.GetData();
		const float* __restrict Y1 = Columns.Y1.GetData();
		const float* __restrict X2 = Columns.X2.GetData();
		const float* __restrict Y2 = Columns.Y2.GetData();
		const float* __restrict LineDX = Columns.DX.GetData();
		const float* __restrict LineDY = Columns.DY.GetData();
		int32 Count = 0;
		for (int32 Index = Begin; Index < End; ++Index)
		{
			const float StartDY = Y1[Index] - QY1;
			const float StartDX = X1[Index] - QX1;
			const float D1 = QDX * StartDY - QDY * StartDX;
			const float D2 = QDX * (Y2[Index] - QY1) - QDY * (X2[Index] - QX1);
			const float DX = LineDX[Index];
			const float DY = LineDY[Index];
			const float MinusD3 = DX * StartDY - DY * StartDX;
			const float D4 = DX * (QY2 - Y1[Index]) - DY * (QX2 - X1[Index]);
			Count += ((D1 * D2 < 0.0f) & (MinusD3 * D4 > 0.0f)) ? 1 : 0;
		}
		return Count;
	}

	// Partner lists are laid out in blocks of this many, as many lines as the widest vectors hold.
	constexpr int32 PartnerBlock = 8;

	int32 RoundUpToPartnerBlock(int32 Count)
	{
		return (Count + PartnerBlock - 1) / PartnerBlock * PartnerBlock;
	}

	// The X of both ends of every partner's line, slot by slot beside the partner lists: moves change only Y, so these
	// are read in order instead of line by line from wherever the partners' lines lie.
	struct FPartnerEnds
	{
		TArray<float> X1;
		TArray<float> X2;
	};

	// How many of the lines Lines[Partners[Begin .. End)] the query line crosses where their vertical extents meet,
	// leaving out those whose Seen is Evaluation (their X read from Ends at the same slots). Two lines cross at a point
	// inside both when each end of one lies strictly on either side of the other (lines that share an end never do:
	// one orientation is then 0), the orientations D1, D2 of the other's ends to the query and D3, D4 of the query's
	// ends to the other taken in double precision. Two steps are written in forms that give the same outcome as the plain ones:
	//  - D3 and D4 are taken negated, from differences the other way round (a - b is exactly -(b - a) when rounding
	//    to nearest), which leaves "of opposite signs" as it is and reuses the differences of D1.
	//  - "of opposite signs" is a product below 0: orientations of lines between float points are 0 or lie between
	//    1e-106 and 1e78 in size, so the product neither underflows nor overflows (and what is not a number compares
	//    false either way).
	// Every test is made, without branches, so that the loop runs on vectors: a branch on the outcomes would be
	// mispredicted half the time. A line whose Y are not numbers never meets: the lists are padded with one.
	// End - Begin is a multiple of PartnerBlock: the loop has no scalar tail.
	LAYOUT_WIDER_VECTORS_WHERE_AVAILABLE
	int32 CountMetCrossingsIn(const FLineQuery& Query, float Top, float Bottom, const FWireColumns& Lines, const FPartnerEnds& Ends,
		const int32* __restrict Seen, int32 Evaluation, const int32* __restrict Partners, int32 Begin, int32 End)
	{
		const double QX1 = Query.X1;
		const double QY1 = Query.Y1;
		const double QX2 = Query.X2;
		const double QY2 = Query.Y2;
		const double QDX = Query.DX;
		const double QDY = Query.DY;
		const float* __restrict X1 = Ends.X1.GetData();
		const float* __restrict Y1 = Lines.Y1.GetData();
		const float* __restrict X2 = Ends.X2.GetData();
		const float* __restrict Y2 = Lines.Y2.GetData();
		int32 Count = 0;
		for (int32 Block = Begin; Block < End; Block += PartnerBlock)
		{
			for (int32 Index = Block; Index < Block + PartnerBlock; ++Index)
			{
				const int32 Other = Partners[Index];
				const float OtherX1 = X1[Index];
				const float OtherY1 = Y1[Other];
				const float OtherX2 = X2[Index];
				const float OtherY2 = Y2[Other];
				// FMath::Min and FMath::Max, spelled out so that the vectoriser sees them.
				const float OtherTop = OtherY1 <= OtherY2 ? OtherY1 : OtherY2;
				const float OtherBottom = OtherY1 >= OtherY2 ? OtherY1 : OtherY2;
				const bool bMet = (OtherBottom >= Top) & (OtherTop <= Bottom) & (Seen[Other] != Evaluation);
				const double StartDY = (double)OtherY1 - QY1;
				const double StartDX = (double)OtherX1 - QX1;
				const double D1 = QDX * StartDY - QDY * StartDX;
				const double D2 = QDX * ((double)OtherY2 - QY1) - QDY * ((double)OtherX2 - QX1);
				const double DX = (double)OtherX2 - OtherX1;
				const double DY = (double)OtherY2 - OtherY1;
				const double MinusD3 = DX * StartDY - DY * StartDX;
				const double MinusD4 = DX * ((double)OtherY1 - QY2) - DY * ((double)OtherX1 - QX2);
				Count += (bMet & (D1 * D2 < 0.0) & (MinusD3 * MinusD4 < 0.0)) ? 1 : 0;
			}
		}
		return Count;
	}

	// Rounds of moving single boxes to fewer crossings; the most pairs of wires overlapping in X (per wire, plus a
	// floor) that a graph may have listed for them; and the most wire pairs the moves may look at (per wire, but at
	// least the floor), after which the remaining boxes stay. Small and middle-sized graphs get every round; the
	// limits keep the moves linear in time and memory on large ones.
	constexpr int32 MoveRounds = 3;
	constexpr int64 MovePairsPerWire = 64;
	constexpr int64 MovePairsFloor = 65536;
	constexpr int64 MoveLooksPerWire = 256;
	constexpr int64 MoveLooksFloor = 3000000;
	// A graph with more pairs than that has its crossings counted by scanning runs of lines instead (every line for
	// a wire without a chain; for the others, the lines without one and the nearby lines with one): the most lines
	// the moves may scan then, per wire but at least the floor. A vector loop scans a line in a fraction of a look.
	constexpr int64 MoveScansPerWire = 4096;
	constexpr int64 MoveScansFloor = 40000000;
	constexpr int32 ScansPerLimitCheck = 512;
	// The moves' count of crossings checks its limit after this many partners of a wire.
	constexpr int32 PartnersPerLimitCheck = 32;
	// What a preferred wire that the moves bend costs, in crossings.
	constexpr int64 BentPreferredWireCost = 2;
}

int64 FLayeredLayout::DrawnWireCost() const
{
	const float RankSpacing = EffectiveRankSpacing(Config);
	const int32 NumWires = InputWires.Num();
	FWireColumns Columns;
	Columns.SetNum(NumWires);
	int64 Cost = 0;
	for (int32 Wire = 0; Wire < NumWires; ++Wire)
	{
		const FWireLine Line = DrawnLine(*this, InputWires[Wire], RankSpacing);
		Columns.Set(Wire, Line);
		Cost += (InputWires[Wire].bPriority && FMath::Abs(Line.Y1 - Line.Y2) >= 0.5f) ? BentPreferredWireCost : 0;
	}
	for (int32 Wire = 0; Wire + 1 < NumWires; ++Wire)
	{
		const FWireLine Line{Columns.X1[Wire], Columns.Y1[Wire], Columns.X2[Wire], Columns.Y2[Wire]};
		Cost += CountCrossingsIn(Line, Columns, Wire + 1, NumWires);
	}
	return Cost;
}

void FLayeredLayout::MoveBoxesToFewerCrossings()
{
	const float RankSpacing = EffectiveRankSpacing(Config);
	const int32 NumWires = InputWires.Num();
	const int32 NumVertices = Vertices.Num();
	if (NumWires == 0 || NumRanks <= 0)
	{
		return;
	}
	TArray<FWireLine> Lines;
	Lines.SetNumUninitialized(NumWires);
	// Moves change only Y: each line's X and its ports' offsets are worked out once.
	TArray<float> PortFrom;
	TArray<float> PortTo;
	PortFrom.SetNumUninitialized(NumWires);
	PortTo.SetNumUninitialized(NumWires);
	for (int32 Wire = 0; Wire < NumWires; ++Wire)
	{
		Lines[Wire] = DrawnLine(*this, InputWires[Wire], RankSpacing);
		PortFrom[Wire] = PortFromYOf(InputWires[Wire]);
		PortTo[Wire] = PortToYOf(InputWires[Wire]);
	}
	// The vertical extent of every line, kept next to each other for the quick test of a pair.
	TArray<float> LineTop;
	TArray<float> LineBottom;
	LineTop.SetNumUninitialized(NumWires);
	LineBottom.SetNumUninitialized(NumWires);
	// Every line by coordinate, and one more that meets nothing, which pads the partner lists; where crossings are
	// counted by scans, also the lines of the wires without a chain and the lines of the other wires by their left
	// ends, with the slot of each wire in the last two (-1 where it has none).
	const float LeftOut = std::numeric_limits<float>::quiet_NaN();
	FWireColumns AllColumns;
	// Its lines are compared one by one with the listed partners; only the scans need their directions.
	AllColumns.bDirections = false;
	AllColumns.SetNumUninitialized(NumWires + 1);
	AllColumns.Set(NumWires, FWireLine{LeftOut, LeftOut, LeftOut, LeftOut});
	FWireColumns ChainlessColumns;
	FWireColumns ChainedColumns;
	TArray<int32> ChainlessSlot;
	TArray<int32> ChainedSlot;
	bool bScanning = false;
	// Called for every wire of a box at every place it tries: the arrays, sized once above, are read by pointer.
	auto SetLine = [&, LineData = Lines.GetData(), Wires = InputWires.GetData(), Boxes = Vertices.GetData()](int32 Wire)
	{
		FWireLine& Line = LineData[Wire];
		Line.Y1 = Boxes[Wires[Wire].From].Y + PortFrom.GetData()[Wire];
		Line.Y2 = Boxes[Wires[Wire].To].Y + PortTo.GetData()[Wire];
		LineTop.GetData()[Wire] = FMath::Min(Line.Y1, Line.Y2);
		LineBottom.GetData()[Wire] = FMath::Max(Line.Y1, Line.Y2);
		AllColumns.Set(Wire, Line);
		if (bScanning)
		{
			if (ChainlessSlot[Wire] >= 0)
			{
				ChainlessColumns.Set(ChainlessSlot[Wire], Lines[Wire]);
			}
			if (ChainedSlot[Wire] >= 0)
			{
				ChainedColumns.Set(ChainedSlot[Wire], Lines[Wire]);
			}
		}
	};
	// The wires of each box (its ends of them) and the boxes of each rank.
	TArray<int32> Key;
	Key.SetNumUninitialized(NumWires * 2);
	for (int32 Wire = 0; Wire < NumWires; ++Wire)
	{
		SetLine(Wire);
		Key[Wire * 2] = InputWires[Wire].From;
		Key[Wire * 2 + 1] = InputWires[Wire].To;
	}
	FBuckets WireEnds;
	WireEnds.Build(Key, NumVertices);
	// Every box of a rank, dummies included: a moved box keeps its distance to the lanes of long wires too.
	const FBuckets BoxesOfRank = VerticesByRank(Vertices, NumRanks);
	// The top and bottom edge of every box in the order of BoxesOfRank, beside each other for the scan of a rank, and
	// each box's place there.
	TArray<float> SlotTop;
	TArray<float> SlotBottom;
	TArray<int32> SlotOfBox;
	SlotTop.SetNumUninitialized(BoxesOfRank.Items.Num());
	SlotBottom.SetNumUninitialized(BoxesOfRank.Items.Num());
	SlotOfBox.SetNumUninitialized(NumVertices);
	auto SetSlotEdges = [&](int32 Vertex)
	{
		SlotTop[SlotOfBox[Vertex]] = Vertices[Vertex].Y;
		SlotBottom[SlotOfBox[Vertex]] = Vertices[Vertex].Y + Vertices[Vertex].Height;
	};
	for (int32 Slot = 0; Slot < BoxesOfRank.Items.Num(); ++Slot)
	{
		SlotOfBox[BoxesOfRank.Items[Slot]] = Slot;
		SetSlotEdges(BoxesOfRank.Items[Slot]);
	}
	// Wires whose drawn lines overlap in X, found once: moves change only Y.
	TArray<int32> ByLeft;
	ByLeft.SetNumUninitialized(NumWires);
	for (int32 Wire = 0; Wire < NumWires; ++Wire)
	{
		ByLeft[Wire] = Wire;
	}
	auto Left = [&Lines](int32 Wire) { return FMath::Min(Lines[Wire].X1, Lines[Wire].X2); };
	auto Right = [&Lines](int32 Wire) { return FMath::Max(Lines[Wire].X1, Lines[Wire].X2); };
	ByLeft.Sort([&Left](int32 A, int32 B) { return Left(A) != Left(B) ? Left(A) < Left(B) : A < B; });
	const int64 MaxPairs = MovePairsPerWire * (int64)NumWires + MovePairsFloor;
	// A wire without a chain overlaps most others in X: where they make too many pairs to list, the moves scan.
	TArray<uint8> IsChainless;
	IsChainless.SetNumUninitialized(NumWires);
	for (int32 Wire = 0; Wire < NumWires; ++Wire)
	{
		const int64 Span = FMath::Abs((int64)Vertices[InputWires[Wire].To].Rank - Vertices[InputWires[Wire].From].Rank);
		IsChainless[Wire] = Config.MaxChainSpan > 0 && Span > Config.MaxChainSpan;
	}
	auto Chainless = [Flags = IsChainless.GetData()](int32 Wire) { return Flags[Wire] != 0; };
	// Visits the pairs until Visit returns false.
	auto ForEachPair = [&](auto&& Visit)
	{
		for (int32 A = 0; A < NumWires; ++A)
		{
			for (int32 B = A + 1; B < NumWires && Left(ByLeft[B]) < Right(ByLeft[A]); ++B)
			{
				if (!Visit(ByLeft[A], ByLeft[B]))
				{
					return;
				}
			}
		}
	};
	// Partners[PartnerStart[w] .. PartnerEnd[w]) are the wires that overlap wire w in X, in the order the pairs are
	// met; counted first, so that the lists are filled in place. Each list starts at a multiple of the vector block
	// and the slots after its end up to the next list are left empty.
	TArray<int32> PartnerStart;
	// How many pairs ForEachPair visits, found without visiting them: the partners after wire A in ByLeft are a run,
	// up to the first wire whose left end is not before A's right end. A graph with too many is known at once.
	auto NumPairsUpTo = [&](int64 Cap)
	{
		TArray<float> SortedLeft;
		SortedLeft.SetNumUninitialized(NumWires);
		for (int32 Index = 0; Index < NumWires; ++Index)
		{
			SortedLeft[Index] = Left(ByLeft[Index]);
		}
		int64 Count = 0;
		for (int32 A = 0; A < NumWires && Count <= Cap; ++A)
		{
			const float* After = SortedLeft.GetData() + A + 1;
			const float* Last = SortedLeft.GetData() + NumWires;
			Count += std::lower_bound(After, Last, Right(ByLeft[A])) - After;
		}
		return Count;
	};
	auto CountPartners = [&]()
	{
		if (NumPairsUpTo(MaxPairs) > MaxPairs)
		{
			return false;
		}
		PartnerStart.Reset();
		PartnerStart.SetNumZeroed(NumWires + 1);
		int32* Degree = PartnerStart.GetData() + 1;
		int64 Count = 0;
		ForEachPair([&Count, Degree, MaxPairs](int32 A, int32 B) {
			++Degree[A];
			++Degree[B];
			return ++Count <= MaxPairs;
		});
		return Count <= MaxPairs;
	};
	const bool bListed = CountPartners();
	// Left ends of the wires with a chain, in the order of ChainedColumns, and the widest of them in X: the wires
	// with a chain that can cross one are those whose left end lies less than that before its right end.
	TArray<float> ChainedLeft;
	float WidestChained = 0.0f;
	TArray<int32> ChainedRunBegin;
	TArray<int32> ChainedRunEnd;
	int32 NumChainless = 0;
	if (!bListed)
	{
		PartnerStart.Init(0, NumWires + 1);
		bScanning = true;
		AllColumns.AddDirections();
		ChainlessSlot.Init(-1, NumWires);
		ChainedSlot.Init(-1, NumWires);
		for (int32 Wire = 0; Wire < NumWires; ++Wire)
		{
			if (Chainless(Wire))
			{
				ChainlessSlot[Wire] = NumChainless++;
			}
		}
		ChainlessColumns.SetNum(NumChainless);
		ChainedColumns.SetNum(NumWires - NumChainless);
		ChainedLeft.Reserve(NumWires - NumChainless);
		for (const int32 Wire : ByLeft)
		{
			if (ChainlessSlot[Wire] >= 0)
			{
				ChainlessColumns.Set(ChainlessSlot[Wire], Lines[Wire]);
				continue;
			}
			ChainedSlot[Wire] = ChainedLeft.Num();
			ChainedColumns.Set(ChainedLeft.Num(), Lines[Wire]);
			ChainedLeft.Add(Left(Wire));
			WidestChained = FMath::Max(WidestChained, Right(Wire) - Left(Wire));
		}
		// The run of them that can cross a wire: X does not change, so it is found once for every wire.
		ChainedRunBegin.SetNumUninitialized(NumWires);
		ChainedRunEnd.SetNumUninitialized(NumWires);
		for (int32 Wire = 0; Wire < NumWires; ++Wire)
		{
			ChainedRunBegin[Wire] = Algo::LowerBound(ChainedLeft, Left(Wire) - WidestChained);
			ChainedRunEnd[Wire] = Algo::LowerBound(ChainedLeft, Right(Wire));
		}
	}
	TArray<int32> PartnerEnd;
	PartnerEnd.SetNumUninitialized(NumWires);
	int32* Start = PartnerStart.GetData();
	for (int32 Wire = 0; Wire < NumWires; ++Wire)
	{
		const int32 Degree = Start[Wire + 1];
		PartnerEnd[Wire] = Start[Wire] + Degree;
		Start[Wire + 1] = Start[Wire] + RoundUpToPartnerBlock(Degree);
	}
	const int32* ListEnd = PartnerEnd.GetData();
	TArray<int32> PartnerList;
	PartnerList.SetNumUninitialized(Start[NumWires]);
	TArray<int32> Fill(Start, NumWires);
	int32* Partners = PartnerList.GetData();
	FPartnerEnds PartnerEnds;
	int32* Next = Fill.GetData();
	if (!bScanning)
	{
		ForEachPair([Partners, Next](int32 A, int32 B) {
			Partners[Next[A]++] = B;
			Partners[Next[B]++] = A;
			return true;
		});
		for (int32 Wire = 0; Wire < NumWires; ++Wire)
		{
			for (int32 Slot = ListEnd[Wire]; Slot < Start[Wire + 1]; ++Slot)
			{
				Partners[Slot] = NumWires;
			}
		}
		PartnerEnds.X1.SetNumUninitialized(PartnerList.Num());
		PartnerEnds.X2.SetNumUninitialized(PartnerList.Num());
		for (int32 Slot = 0; Slot < PartnerList.Num(); ++Slot)
		{
			PartnerEnds.X1[Slot] = AllColumns.X1[Partners[Slot]];
			PartnerEnds.X2[Slot] = AllColumns.X2[Partners[Slot]];
		}
	}

	// The evaluation in which a wire of the box was last met, so that two wires of one box are compared once.
	TArray<int32> SeenIn;
	SeenIn.Init(-1, NumWires + 1);
	int32 Evaluation = 0;
	// Crossings of the box's wires with every other wire (two wires of the box compared once), plus its bent
	// preferred wires: the part of the drawing's cost that moving the box can change.
	int64 Looks = bScanning ? FMath::Max(MoveScansPerWire * (int64)NumWires, MoveScansFloor)
		: FMath::Max(MoveLooksPerWire * (int64)NumWires, MoveLooksFloor);
	// The crossings of a wire of the box, counted by scans, with the lines it can cross but those of the box's wires
	// met before it (whose crossings with it were counted with them).
	auto ScannedCrossings = [&](int32 Vertex, int32 End, int64 Limit) -> int64
	{
		const int32 Wire = WireEnds.Items[End] / 2;
		const FWireLine& Line = Lines[Wire];
		const bool bChainless = Chainless(Wire);
		int64 Count = 0;
		auto Scan = [&](const FWireColumns& Columns, int32 Begin, int32 Finish)
		{
			for (int32 RunStart = Begin; RunStart < Finish && Count < Limit; RunStart += ScansPerLimitCheck)
			{
				const int32 RunEnd = FMath::Min(RunStart + ScansPerLimitCheck, Finish);
				Count += CountCrossingsIn(Line, Columns, RunStart, RunEnd);
				Looks -= RunEnd - RunStart;
			}
		};
		if (bChainless)
		{
			Scan(AllColumns, 0, NumWires);
		}
		else
		{
			Scan(ChainlessColumns, 0, NumChainless);
			Scan(ChainedColumns, ChainedRunBegin[Wire], ChainedRunEnd[Wire]);
		}
		if (Count >= Limit)
		{
			return Count;
		}
		// By the same test as the scans, so that what is taken back is what they counted.
		for (int32 Earlier = WireEnds.Begin(Vertex); Earlier < End; ++Earlier)
		{
			const int32 Other = WireEnds.Items[Earlier] / 2;
			Count -= CountCrossingsIn(Line, AllColumns, Other, Other + 1);
		}
		return Count;
	};
	// Counting stops once the cost reaches Limit: a candidate place only has to beat the best so far.
	auto CostOf = [&](int32 Vertex, int64 Limit) -> int64
	{
		// The hot loop reads plain pointers: every array here is sized once above.
		const FWireLine* LineData = Lines.GetData();
		const float* TopData = LineTop.GetData();
		const float* BottomData = LineBottom.GetData();
		int32* Seen = SeenIn.GetData();
		int64 Cost = 0;
		for (int32 End = WireEnds.Begin(Vertex); End < WireEnds.End(Vertex) && Cost < Limit; ++End)
		{
			const int32 Key = WireEnds.Items[End];
			const int32 Wire = Key / 2;
			const FWireLine& Line = LineData[Wire];
			Cost += (InputWires[Wire].bPriority && FMath::Abs(Line.Y1 - Line.Y2) >= 0.5f) ? BentPreferredWireCost : 0;
			if (bScanning)
			{
				Cost += ScannedCrossings(Vertex, End, Limit - Cost);
				continue;
			}
			const float Top = TopData[Wire];
			const float Bottom = BottomData[Wire];
			++Evaluation;
			for (int32 Earlier = WireEnds.Begin(Vertex); Earlier <= End; ++Earlier)
			{
				Seen[WireEnds.Items[Earlier] / 2] = Evaluation;
			}
			const int32 SlotEnd = ListEnd[Wire];
			const FLineQuery Query(Line);
			// The limit is checked once per run of partners.
			for (int32 RunStart = Start[Wire]; RunStart < SlotEnd; RunStart += PartnersPerLimitCheck)
			{
				const int32 RunEnd = FMath::Min(RunStart + PartnersPerLimitCheck, SlotEnd);
				Cost += CountMetCrossingsIn(Query, Top, Bottom, AllColumns, PartnerEnds, Seen, Evaluation, Partners, RunStart,
					RunStart + RoundUpToPartnerBlock(RunEnd - RunStart));
				Looks -= RunEnd - RunStart;
				if (Cost >= Limit)
				{
					return Cost;
				}
			}
		}
		return Cost;
	};
	// No two boxes need more room between them than this: boxes farther apart are passed without working out their gap.
	float LargestGap = EffectiveNodeSpacing(Config);
	{
		float LargestAbove = 0.0f;
		float LargestBelow = 0.0f;
		for (const FVertexGroup& Group : Groups)
		{
			LargestAbove = FMath::Max(LargestAbove, Group.MarginAbove);
			LargestBelow = FMath::Max(LargestBelow, Group.MarginBelow);
		}
		LargestGap = FMath::Max(LargestGap, LargestAbove + LargestBelow + NonNegative(Config.GroupSpacing));
	}
	// The box of the rank that Vertex at Y would come too close to, or -1 when the place is free.
	auto Blocker = [&](int32 Vertex, float Y)
	{
		const float Height = Vertices[Vertex].Height;
		const int32 Rank = Vertices[Vertex].Rank;
		const float Reach = Y + Height + LargestGap;
		const float* Top = SlotTop.GetData();
		const float* Bottom = SlotBottom.GetData();
		for (int32 Slot = BoxesOfRank.Begin(Rank); Slot < BoxesOfRank.End(Rank); ++Slot)
		{
			if (Y >= Bottom[Slot] + LargestGap || Top[Slot] >= Reach)
			{
				continue;
			}
			const int32 OtherBox = BoxesOfRank.Items[Slot];
			const FCoreVertex& Other = Vertices[OtherBox];
			if (OtherBox != Vertex && Y < Other.Y + Other.Height + MinimumGap(OtherBox, Vertex) && Other.Y < Y + Height + MinimumGap(Vertex, OtherBox))
			{
				return OtherBox;
			}
		}
		return -1;
	};
	// Whether moving Vertex to Y carries it past a box or dummy of another group, where either is in a group: the
	// boxes of a group stay together in their rank.
	auto PassesAnotherGroup = [&](int32 Vertex, float Y)
	{
		if (Groups.Num() == 0)
		{
			return false;
		}
		const int32 Group = GroupOf(Vertex).Group;
		const float Low = FMath::Min(Vertices[Vertex].Y, Y);
		const float High = FMath::Max(Vertices[Vertex].Y, Y);
		const int32 Rank = Vertices[Vertex].Rank;
		for (int32 Slot = BoxesOfRank.Begin(Rank); Slot < BoxesOfRank.End(Rank); ++Slot)
		{
			const int32 Other = BoxesOfRank.Items[Slot];
			const int32 OtherGroup = GroupOf(Other).Group;
			if (Other != Vertex && OtherGroup != Group && (Group >= 0 || OtherGroup >= 0) && Vertices[Other].Y >= Low && Vertices[Other].Y <= High)
			{
				return true;
			}
		}
		return false;
	};
	auto MoveTo = [&](int32 Vertex, float Y)
	{
		Vertices[Vertex].Y = Y;
		SetSlotEdges(Vertex);
		for (int32 End = WireEnds.Begin(Vertex); End < WireEnds.End(Vertex); ++End)
		{
			SetLine(WireEnds.Items.GetData()[End] / 2);
		}
	};
	// Free places a box may go: level with the other end of one of its wires, or, where another box is in the
	// way, just above or just below that box.
	TArray<float> Candidates;
	auto CollectCandidates = [&](int32 Vertex)
	{
		Candidates.Reset();
		auto AddIfFree = [&](float Y, bool bKnownFree)
		{
			if (IsFinite(Y) && Y != Vertices[Vertex].Y && !Candidates.Contains(Y) && (bKnownFree || Blocker(Vertex, Y) < 0) && !PassesAnotherGroup(Vertex, Y))
			{
				Candidates.Add(Y);
			}
		};
		for (int32 End = WireEnds.Begin(Vertex); End < WireEnds.End(Vertex); ++End)
		{
			const FCoreEdge& Edge = InputWires[WireEnds.Items[End] / 2];
			const float Level = Edge.From == Vertex ? Vertices[Edge.To].Y + PortToYOf(Edge) - PortFromYOf(Edge)
				: Vertices[Edge.From].Y + PortFromYOf(Edge) - PortToYOf(Edge);
			const int32 InTheWay = IsFinite(Level) ? Blocker(Vertex, Level) : -1;
			if (InTheWay < 0)
			{
				AddIfFree(Level, true);
				continue;
			}
			AddIfFree(Vertices[InTheWay].Y - MinimumGap(Vertex, InTheWay) - Vertices[Vertex].Height, false);
			AddIfFree(Vertices[InTheWay].Y + Vertices[InTheWay].Height + MinimumGap(InTheWay, Vertex), false);
		}
	};
	// A box whose wires cross nothing is not looked at again in later rounds.
	TArray<uint8> Settled;
	Settled.SetNumZeroed(NumVertices);
	for (int32 Round = 0; Round < MoveRounds; ++Round)
	{
		for (int32 Vertex = 0; Vertex < NumVertices && Looks > 0; ++Vertex)
		{
			if (Vertices[Vertex].bDummy || Settled[Vertex] || WireEnds.Begin(Vertex) == WireEnds.End(Vertex))
			{
				continue;
			}
			int64 BestCost = CostOf(Vertex, MAX_int64);
			Settled[Vertex] = BestCost == 0 ? 1 : 0;
			if (BestCost == 0)
			{
				continue;
			}
			const float Start = Vertices[Vertex].Y;
			float BestY = Start;
			CollectCandidates(Vertex);
			for (const float Y : Candidates)
			{
				MoveTo(Vertex, Y);
				const int64 Cost = CostOf(Vertex, BestCost);
				if (Cost < BestCost)
				{
					BestCost = Cost;
					BestY = Y;
				}
			}
			MoveTo(Vertex, BestY);
		}
	}
	// Orders follow the boxes to their new places.
	OrderRanksBy(Vertices, NumRanks, [this](int32 Vertex) { return std::make_pair(Vertices[Vertex].Y, Vertices[Vertex].Order); });
}
