// Dummy chains: an edge whose ends lie two or more ranks apart (and no more than MaxChainSpan) becomes a chain of
// dummy vertices, one in each rank between its ends, joined by edges that each span one rank.

#include "LayeredLayoutInternal.h"

void FLayeredLayout::InsertDummies()
{
	const int32 NumVertices = Vertices.Num();
	if (EdgeChains.Num() < Edges.Num())
	{
		EdgeChains.SetNum(Edges.Num());
	}

	// An edge is expanded only when both ends carry a rank of this layout; anything else is kept as it is.
	auto SpanOf = [this, NumVertices](const FCoreEdge& Edge) -> int32
	{
		if (!HasValidEnds(Edge, NumVertices) || !IsValidRank(Vertices[Edge.From].Rank, NumRanks)
			|| !IsValidRank(Vertices[Edge.To].Rank, NumRanks))
		{
			return 0;
		}
		return FMath::Abs(Vertices[Edge.To].Rank - Vertices[Edge.From].Rank);
	};
	auto GetsChain = [this](int32 Span) { return Span >= 2 && (Config.MaxChainSpan <= 0 || Span <= Config.MaxChainSpan); };

	int64 NumSegments = 0;
	int64 NumDummies = 0;
	for (const FCoreEdge& Edge : Edges)
	{
		const int32 Span = SpanOf(Edge);
		NumSegments += GetsChain(Span) ? Span : 1;
		NumDummies += GetsChain(Span) ? Span - 1 : 0;
	}
	TArray<FCoreEdge> NewEdges;
	constexpr int64 MaxReserve = 0x7fffffff;
	NewEdges.Reserve((int32)FMath::Min<int64>(NumSegments, MaxReserve));
	Vertices.Reserve((int32)FMath::Min<int64>(NumVertices + NumDummies, MaxReserve));

	FCoreVertex DummyTemplate;
	DummyTemplate.Width = SanitizeSize(Config.DummyWidth);
	DummyTemplate.Height = SanitizeSize(Config.DummyHeight);
	DummyTemplate.bDummy = true;

	for (int32 EdgeIndex = 0; EdgeIndex < Edges.Num(); ++EdgeIndex)
	{
		const FCoreEdge Edge = Edges[EdgeIndex];
		const int32 Span = SpanOf(Edge);
		if (!GetsChain(Span))
		{
			NewEdges.Add(Edge);
			continue;
		}
		const int32 RankFrom = Vertices[Edge.From].Rank;
		const int32 RankTo = Vertices[Edge.To].Rank;
		const int32 Step = RankFrom < RankTo ? 1 : -1;
		TArray<int32>& Chain = EdgeChains[EdgeIndex];
		Chain.Reset();
		Chain.Reserve(Span - 1);

		int32 Previous = Edge.From;
		float Port = ResolvePort(Edge.PortFromY, Vertices[Edge.From].Height);
		for (int32 Rank = RankFrom + Step; Rank != RankTo; Rank += Step)
		{
			FCoreVertex Dummy = DummyTemplate;
			Dummy.Rank = Rank;
			const int32 DummyIndex = Vertices.Add(Dummy);
			Chain.Add(DummyIndex);
			NewEdges.Add(FCoreEdge{Previous, DummyIndex, Port, -1.0f, Edge.bPriority});
			Previous = DummyIndex;
			Port = -1.0f;
		}
		NewEdges.Add(FCoreEdge{Previous, Edge.To, -1.0f, ResolvePort(Edge.PortToY, Vertices[Edge.To].Height), Edge.bPriority});
	}
	Edges = MoveTemp(NewEdges);
}
