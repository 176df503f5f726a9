// Wires round nodes. A wire that crosses 8 columns or more leaves its source column into a lane above or below the rows
// it crosses and comes back before its target, with a knot at each turn; lanes are found in log time per wire. A wire
// that runs through the columns it crosses turns level where a slanted run would pass under a node of a column.
#include "Layout/OrvaneAILayout.h"
#include "Layout/OrvaneAILayoutShared.h"

#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"

using namespace OrvaneAILayoutInternal;

namespace
{
	constexpr int64 KnotSize = 16;
	// Between the knots of neighbouring lanes: one knot and a gap as tall as it.
	constexpr int64 LaneSpacing = 2 * KnotSize;
	// A lane passes the rows it crosses clear of the frames drawn round them, and of the gap the layout keeps between
	// frames.
	constexpr int64 ClearAbove = FrameTop + int64(FrameGap);
	constexpr int64 ClearBelow = FrameBottom + int64(FrameGap);
	constexpr int64 Unbounded = MAX_int64;

	int64 FloorToGrid(int64 Value)
	{
		return -CeilToGrid(-Value);
	}

	/**
	 * One value per column, lowered as lanes are taken: the smallest value over a range of columns and the
	 * assignment of one value to a range, each in log time (a segment tree with pending assignments).
	 */
	class FSkyline
	{
	public:
		explicit FSkyline(const TArray<int64>& Values)
			: Num(Values.Num())
		{
			Lowest.Init(Unbounded, 4 * FMath::Max(1, Num));
			Pending.Init(Unbounded, 4 * FMath::Max(1, Num));
			bPending.Init(false, 4 * FMath::Max(1, Num));
			if (Num > 0) { Build(1, 0, Num - 1, Values); }
		}

		int64 Min(int32 First, int32 Last) { return Query(1, 0, Num - 1, First, Last); }
		void Assign(int32 First, int32 Last, int64 Value) { Set(1, 0, Num - 1, First, Last, Value); }

	private:
		void Build(int32 Node, int32 Low, int32 High, const TArray<int64>& Values)
		{
			if (Low == High)
			{
				Lowest[Node] = Values[Low];
				return;
			}
			const int32 Mid = (Low + High) / 2;
			Build(2 * Node, Low, Mid, Values);
			Build(2 * Node + 1, Mid + 1, High, Values);
			Lowest[Node] = FMath::Min(Lowest[2 * Node], Lowest[2 * Node + 1]);
		}

		void Apply(int32 Node, int64 Value)
		{
			Lowest[Node] = Value;
			Pending[Node] = Value;
			bPending[Node] = true;
		}

		void PushDown(int32 Node)
		{
			if (!bPending[Node]) { return; }
			Apply(2 * Node, Pending[Node]);
			Apply(2 * Node + 1, Pending[Node]);
			bPending[Node] = false;
		}

		int64 Query(int32 Node, int32 Low, int32 High, int32 First, int32 Last)
		{
			if (Last < Low || High < First) { return Unbounded; }
			if (First <= Low && High <= Last) { return Lowest[Node]; }
			PushDown(Node);
			const int32 Mid = (Low + High) / 2;
			return FMath::Min(Query(2 * Node, Low, Mid, First, Last), Query(2 * Node + 1, Mid + 1, High, First, Last));
		}

		void Set(int32 Node, int32 Low, int32 High, int32 First, int32 Last, int64 Value)
		{
			if (Last < Low || High < First) { return; }
			if (First <= Low && High <= Last)
			{
				Apply(Node, Value);
				return;
			}
			PushDown(Node);
			const int32 Mid = (Low + High) / 2;
			Set(2 * Node, Low, Mid, First, Last, Value);
			Set(2 * Node + 1, Mid + 1, High, First, Last, Value);
			Lowest[Node] = FMath::Min(Lowest[2 * Node], Lowest[2 * Node + 1]);
		}

		int32 Num = 0;
		TArray<int64> Lowest;
		TArray<int64> Pending;
		TArray<bool> bPending;
	};

	// The long wires of one output pin share their lane, and the knots of their way out.
	struct FBundle
	{
		TArray<const FLongWire*> Wires;
		int32 FirstColumn = 0; // the first and last skyline slot the lane passes (FSkyline's slots: columns and gaps)
		int32 LastColumn = 0;
	};

	double PinY(const UEdGraphPin* Pin)
	{
		const UEdGraphNode* Node = Pin->GetOwningNode();
		return double(Node->NodePosY) + FOrvaneAILayout::PinOffsetY(Node, Pin);
	}

	/** How far the bundle's wires run up and down to reach a lane whose knots' top is LaneTop. */
	double Detour(const FBundle& Bundle, int64 LaneTop)
	{
		const double Lane = double(LaneTop) + double(KnotSize) / 2.0;
		double Sum = FMath::Abs(PinY(Bundle.Wires[0]->Source) - Lane);
		for (const FLongWire* Wire : Bundle.Wires) { Sum += FMath::Abs(PinY(Wire->Target) - Lane); }
		return Sum;
	}

	/** The highest and lowest edge of what lies in each column: its nodes and the knots of the lanes in it. */
	void ColumnExtents(const FOrvaneAILayout::FLayoutGraph& LayoutGraph, const FSolvedWires& Wires, TArray<int64>& OutTop, TArray<int64>& OutBottom)
	{
		const int32 NumColumns = Wires.Columns.Left.Num();
		OutTop.Init(MAX_int64, NumColumns);
		OutBottom.Init(MIN_int64, NumColumns);
		auto Include = [&](int32 Column, int64 Top, int64 Bottom) {
			if (Column < 0 || Column >= NumColumns) { return; }
			OutTop[Column] = FMath::Min(OutTop[Column], Top);
			OutBottom[Column] = FMath::Max(OutBottom[Column], Bottom);
		};
		for (UEdGraphNode* Node : LayoutGraph.Nodes)
		{
			const FNodeSize Size = LayoutGraph.Sizes.FindRef(Node, FNodeSize { UnknownNodeWidth, UnknownNodeHeight });
			Include(FMath::Max(0, LayoutGraph.Layers.FindRef(Node)), Node->NodePosY, int64(Node->NodePosY) + Size.Height);
		}
		for (const FWireLane& Lane : Wires.Lanes)
		{
			if (Lane.bLong) { continue; }
			for (const FKnotPlace& Knot : Lane.Knots)
			{
				const FOrvaneAILayout::FRect Rect = KnotRect(Knot);
				const int32 Column = Algo::LowerBound(Wires.Columns.Left, Knot.X);
				if (Wires.Columns.Left.IsValidIndex(Column) && Wires.Columns.Left[Column] == Knot.X) { Include(Column, Rect.Top, Rect.Bottom); }
			}
		}
	}

	/**
	 * Which file of a gap each long wire turns in. Files out of a column are counted from the gap's left, files into a
	 * column from its right; in both, wires whose lanes lie farther out take the files farther from the column they
	 * leave or nearer the one they reach, so a lane never passes the file of another pin of its gap: above the rows the
	 * highest lane first, below them the lowest, lanes above before lanes below.
	 */
	struct FTurnFiles
	{
		TMap<const UEdGraphPin*, int32> Out; // by source pin
		TMap<const UEdGraphPin*, int32> In;  // by target pin
	};

	FTurnFiles AssignTurnFiles(const TArray<FLongWire>& Wires, const TMap<const UEdGraphPin*, int64>& LaneOf, const TMap<const UEdGraphPin*, bool>& AboveOf)
	{
		// How far out a lane lies, smaller farther out: lanes above first, highest first, then lanes below, lowest
		// first (lanes lie within 2^34 of the origin).
		auto Outwardness = [&](const UEdGraphPin* Source) {
			const int64 Lane = LaneOf.FindRef(Source);
			return AboveOf.FindRef(Source) ? Lane : (int64(1) << 40) - Lane;
		};
		struct FEntry
		{
			const UEdGraphPin* Pin;
			int32 Gap;
			int64 Key;
			int32 First; // the first wire through it, for a stable order
		};
		TArray<FEntry> Outs;
		TArray<FEntry> Ins;
		TMap<const UEdGraphPin*, int32> SeenOut;
		TMap<const UEdGraphPin*, int32> SeenIn;
		for (int32 Index = 0; Index < Wires.Num(); ++Index)
		{
			const FLongWire& Wire = Wires[Index];
			if (!SeenOut.Contains(Wire.Source))
			{
				SeenOut.Add(Wire.Source, Outs.Num());
				Outs.Add(FEntry { Wire.Source, Wire.FromColumn, Outwardness(Wire.Source), Index });
			}
			const int64 Key = Outwardness(Wire.Source);
			if (const int32* Seen = SeenIn.Find(Wire.Target))
			{
				if (Key < Ins[*Seen].Key) { Ins[*Seen].Key = Key; }
				continue;
			}
			SeenIn.Add(Wire.Target, Ins.Num());
			Ins.Add(FEntry { Wire.Target, Wire.ToColumn - 1, Key, Index });
		}
		auto Order = [](const FEntry& A, const FEntry& B) {
			if (A.Gap != B.Gap) { return A.Gap < B.Gap; }
			if (A.Key != B.Key) { return A.Key < B.Key; }
			return A.First < B.First;
		};
		Outs.Sort(Order);
		Ins.Sort(Order);
		FTurnFiles Files;
		for (int32 Index = 0; Index < Outs.Num(); ++Index) { Files.Out.Add(Outs[Index].Pin, Index > 0 && Outs[Index - 1].Gap == Outs[Index].Gap ? Files.Out[Outs[Index - 1].Pin] + 1 : 0); }
		for (int32 Index = 0; Index < Ins.Num(); ++Index) { Files.In.Add(Ins[Index].Pin, Index > 0 && Ins[Index - 1].Gap == Ins[Index].Gap ? Files.In[Ins[Index - 1].Pin] + 1 : 0); }
		return Files;
	}

	/** The knots of one long wire: out of the source column to the lane, along it, back to the target's pin. */
	/** The boxes of each column's nodes, top to bottom. */
	struct FColumnBoxes
	{
		TArray<TArray<FOrvaneAILayout::FRect>> Boxes;
		TArray<TArray<int64>> Tops;
		TArray<int64> Tallest;

		FColumnBoxes(const FOrvaneAILayout::FLayoutGraph& LayoutGraph, int32 NumColumns)
		{
			Boxes.SetNum(NumColumns);
			Tops.SetNum(NumColumns);
			Tallest.Init(0, NumColumns);
			for (UEdGraphNode* Node : LayoutGraph.Nodes)
			{
				const int32 Column = FMath::Max(0, LayoutGraph.Layers.FindRef(Node));
				if (Column >= NumColumns) { continue; }
				const FNodeSize Size = LayoutGraph.Sizes.FindRef(Node, FNodeSize { UnknownNodeWidth, UnknownNodeHeight });
				Boxes[Column].Add({ Node->NodePosX, Node->NodePosY, int64(Node->NodePosX) + Size.Width, int64(Node->NodePosY) + Size.Height });
				Tallest[Column] = FMath::Max<int64>(Tallest[Column], Size.Height);
			}
			for (int32 Column = 0; Column < NumColumns; ++Column)
			{
				Boxes[Column].Sort([](const FOrvaneAILayout::FRect& A, const FOrvaneAILayout::FRect& B) { return A.Top < B.Top; });
				for (const FOrvaneAILayout::FRect& Box : Boxes[Column]) { Tops[Column].Add(Box.Top); }
			}
		}

		/** Whether the straight run from A to B passes under a node of the column. */
		bool RunPassesUnderANode(int32 Column, double AX, double AY, double BX, double BY) const
		{
			if (!Boxes.IsValidIndex(Column)) { return false; }
			const double Low = FMath::Min(AY, BY);
			const double High = FMath::Max(AY, BY);
			const TArray<int64>& ColumnTops = Tops[Column];
			for (int32 Index = Algo::LowerBound(ColumnTops, int64(Low) - Tallest[Column] - 1); Index < ColumnTops.Num() && double(ColumnTops[Index]) < High + 1.0; ++Index)
			{
				if (RunEntersRect(AX, AY, BX, BY, Boxes[Column][Index])) { return true; }
			}
			return false;
		}

		/** The segment crosses the inside of the rectangle (Liang-Barsky clipping against a slightly smaller one). */
		static bool RunEntersRect(double AX, double AY, double BX, double BY, const FOrvaneAILayout::FRect& Rect)
		{
			const double Left = double(Rect.Left) + 0.5, Right = double(Rect.Right) - 0.5, Top = double(Rect.Top) + 0.5, Bottom = double(Rect.Bottom) - 0.5;
			double Enter = 0.0;
			double Leave = 1.0;
			auto Clip = [&Enter, &Leave](double Direction, double Distance) {
				if (FMath::Abs(Direction) < 1e-12) { return Distance >= 0.0; }
				const double T = Distance / Direction;
				if (Direction < 0.0) { Enter = FMath::Max(Enter, T); }
				else { Leave = FMath::Min(Leave, T); }
				return Enter <= Leave;
			};
			const double DX = BX - AX;
			const double DY = BY - AY;
			return Clip(-DX, AX - Left) && Clip(DX, Right - AX) && Clip(-DY, AY - Top) && Clip(DY, Bottom - AY) && Enter < Leave;
		}
	};

	// Where a wire turns level before leaving a column: just right of the column's widest node.
	constexpr int64 LevelTurnOffset = 8;

	/**
	 * A wire through the columns it crosses runs from its source pin to a knot at the left edge of each column, in
	 * the lane the solve left there, and on to its target pin. Where the slanted run between two of these would pass
	 * under a node of the column it leaves (a wider node beside the source, or a node beside the lane of a crossed
	 * column), it first runs level to that column's right side, through a knot there; where it would pass under a
	 * node of the column it reaches, it comes level just before that column, through a knot there.
	 */
	void TurnLevelBesideNodes(const FOrvaneAILayout::FLayoutGraph& LayoutGraph, FSolvedWires& Wires)
	{
		const int32 NumColumns = Wires.Columns.Left.Num();
		if (NumColumns == 0) { return; }
		const FColumnBoxes Columns(LayoutGraph, NumColumns);
		auto ColumnAt = [&Wires](int64 X) {
			const int32 Index = Algo::LowerBound(Wires.Columns.Left, X);
			return Wires.Columns.Left.IsValidIndex(Index) && Wires.Columns.Left[Index] == X ? Index : INDEX_NONE;
		};
		auto Middle = [](const FKnotPlace& Place) {
			const FOrvaneAILayout::FRect Rect = KnotRect(Place);
			return FVector2D(double(Rect.Left) + 8.0, double(Rect.Top) + 8.0);
		};
		for (FWireLane& Lane : Wires.Lanes)
		{
			if (Lane.bLong || Lane.Knots.Num() == 0) { continue; }
			UEdGraphNode* Source = Lane.Source->GetOwningNode();
			const int32 SourceColumn = FMath::Min(FMath::Max(0, LayoutGraph.Layers.FindRef(Source)), NumColumns - 1);
			const FNodeSize SourceSize = LayoutGraph.Sizes.FindRef(Source, FNodeSize { UnknownNodeWidth, UnknownNodeHeight });
			const UEdGraphNode* Target = Lane.Target->GetOwningNode();
			const FVector2D TargetPin(double(Target->NodePosX), PinY(Lane.Target));

			TArray<FKnotPlace> Knots;
			// Where the run starts: a point, and the column it leaves.
			FVector2D From(double(Source->NodePosX) + SourceSize.Width, PinY(Lane.Source));
			int32 FromColumn = SourceColumn;
			for (int32 Index = 0; Index <= Lane.Knots.Num(); ++Index)
			{
				const bool bAtTarget = Index == Lane.Knots.Num();
				const FVector2D To = bAtTarget ? TargetPin : Middle(Lane.Knots[Index]);
				const int32 ToColumn = bAtTarget ? INDEX_NONE : ColumnAt(Lane.Knots[Index].X);
				// Level just before the column reached, if need be; then level out of the column left, if the run there
				// (to the knot before the column, or straight on) still needs it.
				const FKnotPlace Entry { bAtTarget ? 0 : Wires.Columns.Left[FMath::Max(0, ToColumn)] - LevelTurnOffset - KnotSize, bAtTarget ? 0 : Lane.Knots[Index].CentreY };
				bool bEntry = ToColumn != INDEX_NONE && Columns.RunPassesUnderANode(ToColumn, From.X, From.Y, To.X, To.Y);
				const FVector2D Next = bEntry ? Middle(Entry) : To;
				if (FromColumn != INDEX_NONE && Columns.RunPassesUnderANode(FromColumn, From.X, From.Y, Next.X, Next.Y))
				{
					const FKnotPlace Level { Wires.Columns.Right[FromColumn] + LevelTurnOffset, int64(FMath::RoundToDouble(From.Y)) };
					Knots.Add(Level);
					Lane.bTurnsAtSource |= Index == 0;
					From = Middle(Level);
					bEntry = bEntry || (ToColumn != INDEX_NONE && Columns.RunPassesUnderANode(ToColumn, From.X, From.Y, To.X, To.Y));
				}
				if (bEntry) { Knots.Add(Entry); }
				if (bAtTarget) { break; }
				Knots.Add(Lane.Knots[Index]);
				From = To;
				FromColumn = ToColumn;
			}
			Lane.Knots = MoveTemp(Knots);
		}
	}

	FWireLane TurnsOf(const FLongWire& Wire, const FColumnSpans& Columns, int64 LaneTop, const FTurnFiles& Files)
	{
		const int64 OutX = Columns.Right[Wire.FromColumn] + FrameSide + 4 + int64(TurnFileWidth) * Files.Out.FindRef(Wire.Source);
		const int64 InX = Columns.Left[Wire.ToColumn] - FrameSide - 4 - KnotSize - int64(TurnFileWidth) * Files.In.FindRef(Wire.Target);
		const int64 LaneCentre = LaneTop + KnotSize / 2;
		FWireLane Lane;
		Lane.Edge = Wire.Edge;
		Lane.Source = Wire.Source;
		Lane.Target = Wire.Target;
		Lane.bLong = true;
		// A pin level with the lane needs no turn of its own: the wire runs straight into the lane.
		const FKnotPlace AtSource { OutX, int64(FMath::RoundToDouble(PinY(Wire.Source))) };
		const FKnotPlace AtTarget { InX, int64(FMath::RoundToDouble(PinY(Wire.Target))) };
		if (KnotRect(AtSource).Top != LaneTop) { Lane.Knots.Add(AtSource); }
		Lane.Knots.Add(FKnotPlace { OutX, LaneCentre });
		Lane.Knots.Add(FKnotPlace { InX, LaneCentre });
		if (KnotRect(AtTarget).Top != LaneTop) { Lane.Knots.Add(AtTarget); }
		return Lane;
	}
}

namespace OrvaneAILayoutInternal
{
	/**
	 * Each long wire's lane: the wires of one output pin form a bundle; bundles are taken shortest first, so that
	 * lanes of longer wires run outside those of shorter ones, and each takes the side (above or below the rows it
	 * crosses) that asks the shorter run up and down. A side's skyline holds, per column and per gap between columns,
	 * the next free lane; a bundle takes the outermost free lane from the gap it leaves to the gap it enters and moves
	 * that side's skyline one lane further out there, so lanes that meet in a gap never share a height.
	 */
	void RouteLongWires(const FOrvaneAILayout::FLayoutGraph& LayoutGraph, FSolvedWires& Wires)
	{
		TurnLevelBesideNodes(LayoutGraph, Wires);
		if (Wires.LongWires.Num() == 0)
		{
			return;
		}
		TArray<int64> Top;
		TArray<int64> Bottom;
		ColumnExtents(LayoutGraph, Wires, Top, Bottom);
		// Slot 2k is column k, slot 2k + 1 the gap after it. Above: the top of the highest knot a lane may have, lowered
		// as lanes are taken. Below: the top of the lowest free lane, raised as lanes are taken, kept negated so that
		// one kind of skyline serves both sides.
		TArray<int64> AboveLimit;
		TArray<int64> BelowLimit;
		for (int32 Column = 0; Column < Top.Num(); ++Column)
		{
			const bool bEmpty = Top[Column] == MAX_int64;
			AboveLimit.Add(bEmpty ? Unbounded : FloorToGrid(Top[Column] - ClearAbove - KnotSize));
			BelowLimit.Add(bEmpty ? Unbounded : -CeilToGrid(Bottom[Column] + ClearBelow));
			AboveLimit.Add(Unbounded);
			BelowLimit.Add(Unbounded);
		}
		FSkyline Above(AboveLimit);
		FSkyline Below(BelowLimit);

		TArray<FBundle> Bundles;
		TMap<const UEdGraphPin*, int32> BundleOf;
		for (const FLongWire& Wire : Wires.LongWires)
		{
			int32& Index = BundleOf.FindOrAdd(Wire.Source, Bundles.Num());
			if (Index == Bundles.Num()) { Bundles.Add(FBundle { {}, 2 * Wire.FromColumn + 1, 2 * Wire.ToColumn - 1 }); }
			FBundle& Bundle = Bundles[Index];
			Bundle.Wires.Add(&Wire);
			Bundle.LastColumn = FMath::Max(Bundle.LastColumn, 2 * Wire.ToColumn - 1);
		}
		Bundles.StableSort([](const FBundle& A, const FBundle& B) { return A.LastColumn - A.FirstColumn < B.LastColumn - B.FirstColumn; });

		TMap<const UEdGraphPin*, int64> LaneOf;
		TMap<const UEdGraphPin*, bool> AboveOf;
		for (const FBundle& Bundle : Bundles)
		{
			int64 AboveTop = Above.Min(Bundle.FirstColumn, Bundle.LastColumn);
			int64 BelowTop = Below.Min(Bundle.FirstColumn, Bundle.LastColumn);
			if (AboveTop == Unbounded || BelowTop == Unbounded)
			{
				// Nothing stands in the columns crossed: the lane runs level with the source pin.
				AboveTop = BelowTop = FloorToGrid(int64(PinY(Bundle.Wires[0]->Source)) - KnotSize / 2);
			}
			else
			{
				BelowTop = -BelowTop;
			}
			const bool bAbove = Detour(Bundle, AboveTop) <= Detour(Bundle, BelowTop);
			const int64 LaneTop = bAbove ? AboveTop : BelowTop;
			if (bAbove) { Above.Assign(Bundle.FirstColumn, Bundle.LastColumn, LaneTop - LaneSpacing); }
			else { Below.Assign(Bundle.FirstColumn, Bundle.LastColumn, -(LaneTop + LaneSpacing)); }
			LaneOf.Add(Bundle.Wires[0]->Source, LaneTop);
			AboveOf.Add(Bundle.Wires[0]->Source, bAbove);
		}
		const FTurnFiles Files = AssignTurnFiles(Wires.LongWires, LaneOf, AboveOf);
		for (const FLongWire& Wire : Wires.LongWires) { Wires.Lanes.Add(TurnsOf(Wire, Wires.Columns, LaneOf[Wire.Source], Files)); }
	}
}
