// What the compiled code of a graph runs. The compile keeps the exec nodes that an exec wire reaches from an entry
// (an event, a function entry) and the pure nodes whose values they read; everything else is pruned. Two things
// follow that the engine reports: a kept node that reads the output of a pruned exec node gets the default value
// instead (a warning), and pure nodes whose values depend on themselves cannot be ordered at all (an error).
#include "BlueprintCompilerChecks.h"

#include "EdGraph/EdGraph.h"
#include "EdGraphSchema_K2.h"
#include "Engine/Blueprint.h"
#include "K2Node.h"
#include "Kismet2/CompilerResultsLog.h"

namespace
{
	using K2 = UEdGraphSchema_K2;

	bool IsExecNode(const UEdGraphNode* Node)
	{
		return Node->Pins.ContainsByPredicate([](const UEdGraphPin* Pin) { return Pin && !Pin->bOrphanedPin && K2::IsExecPin(*Pin); });
	}

	bool HasExecInput(const UEdGraphNode* Node)
	{
		return Node->Pins.ContainsByPredicate([](const UEdGraphPin* Pin) { return Pin && !Pin->bOrphanedPin && Pin->Direction == EGPD_Input && K2::IsExecPin(*Pin); });
	}

	/** The node on the other end of a link, when it is a usable node of the same graph. */
	const UEdGraphNode* LinkedNode(const UEdGraphPin* Other, const UEdGraph* Graph)
	{
		const UEdGraphNode* Node = Other ? Other->GetOwningNodeUnchecked() : nullptr;
		return Node && IsValid(Node) && Node->GetGraph() == Graph ? Node : nullptr;
	}

	/** The enabled exec nodes an exec wire reaches from the graph's entries (exec nodes without an exec input). */
	TSet<const UEdGraphNode*> ReachedExecNodes(const UEdGraph* Graph)
	{
		TSet<const UEdGraphNode*> Reached;
		TArray<const UEdGraphNode*> Work;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node && IsValid(Node) && Node->IsNodeEnabled() && IsExecNode(Node) && !HasExecInput(Node))
			{
				Reached.Add(Node);
				Work.Add(Node);
			}
		}
		while (Work.Num() > 0)
		{
			const UEdGraphNode* Node = Work.Pop(false);
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Pin || Pin->bOrphanedPin || Pin->Direction != EGPD_Output || !K2::IsExecPin(*Pin)) { continue; }
				for (const UEdGraphPin* Other : Pin->LinkedTo)
				{
					const UEdGraphNode* Next = LinkedNode(Other, Graph);
					if (Next && Next->IsNodeEnabled() && !Reached.Contains(Next))
					{
						Reached.Add(Next);
						Work.Add(Next);
					}
				}
			}
		}
		return Reached;
	}

	/** The data inputs of a node and what feeds each: the pins a value is read from. */
	template <typename VisitorType>
	void ForEachDataSource(const UEdGraphNode* Node, const UEdGraph* Graph, VisitorType&& Visit)
	{
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin || Pin->bOrphanedPin || Pin->Direction != EGPD_Input || K2::IsExecPin(*Pin)) { continue; }
			for (const UEdGraphPin* Other : Pin->LinkedTo)
			{
				if (const UEdGraphNode* Source = LinkedNode(Other, Graph)) { Visit(Pin, Source); }
			}
		}
	}

	/** Walks the values the reached nodes read, through pure nodes: a pure node met again while its own inputs are
	 *  being walked closes a cycle; an exec node that was not reached is a pruned source. */
	class FValueWalk
	{
	public:
		FValueWalk(FCompilerResultsLog& InLog, const UEdGraph* InGraph, const TSet<const UEdGraphNode*>& InReached) : Log(InLog), Graph(InGraph), Reached(InReached) {}

		void FromReader(const UEdGraphNode* Reader)
		{
			ForEachDataSource(Reader, Graph, [&](const UEdGraphPin* Input, const UEdGraphNode* Source) { Visit(Reader, Input, Source); });
		}

	private:
		enum class EState : uint8 { Open, Done };

		struct FFrame
		{
			const UEdGraphNode* Node;
			TArray<TPair<const UEdGraphPin*, const UEdGraphNode*>> Sources;
			int32 Next = 0;
		};

		void Visit(const UEdGraphNode* Reader, const UEdGraphPin* Input, const UEdGraphNode* Source)
		{
			if (IsExecNode(Source))
			{
				ReportPrunedSource(Reader, Input, Source);
				return;
			}
			// Depth first without recursion: a long chain of pure nodes must not exhaust the stack.
			TArray<FFrame> Stack;
			Enter(Source, Stack);
			while (Stack.Num() > 0)
			{
				FFrame& Top = Stack.Last();
				if (Top.Next == Top.Sources.Num())
				{
					States.Add(Top.Node, EState::Done);
					Stack.Pop(false);
					continue;
				}
				const TPair<const UEdGraphPin*, const UEdGraphNode*> Edge = Top.Sources[Top.Next++];
				const UEdGraphNode* Reading = Top.Node;
				if (IsExecNode(Edge.Value))
				{
					ReportPrunedSource(Reading, Edge.Key, Edge.Value);
				}
				else
				{
					Enter(Edge.Value, Stack);
				}
			}
		}

		void Enter(const UEdGraphNode* Node, TArray<FFrame>& Stack)
		{
			if (const EState* State = States.Find(Node))
			{
				if (*State == EState::Open && !ReportedCycles.Contains(Node))
				{
					ReportedCycles.Add(Node);
					Log.Error(TEXT("@@ is part of a cycle of pure nodes: its value depends on itself"), Node);
				}
				return;
			}
			States.Add(Node, EState::Open);
			FFrame Frame{ Node, {} };
			ForEachDataSource(Node, Graph, [&](const UEdGraphPin* Input, const UEdGraphNode* Source) { Frame.Sources.Emplace(Input, Source); });
			Stack.Add(MoveTemp(Frame));
		}

		void ReportPrunedSource(const UEdGraphNode* Reader, const UEdGraphPin* Input, const UEdGraphNode* Source)
		{
			if (Reached.Contains(Source) || Reported.Contains(TPair<const UEdGraphPin*, const UEdGraphNode*>(Input, Source)))
			{
				return;
			}
			Reported.Add(TPair<const UEdGraphPin*, const UEdGraphNode*>(Input, Source));
			Log.Warning(TEXT("@@ was pruned: no exec wire reaches it, so @@ of @@ reads the default value instead of its output"), { Source, Input, Reader });
		}

		FCompilerResultsLog& Log;
		const UEdGraph* Graph;
		const TSet<const UEdGraphNode*>& Reached;
		TMap<const UEdGraphNode*, EState> States;
		TSet<const UEdGraphNode*> ReportedCycles;
		TSet<TPair<const UEdGraphPin*, const UEdGraphNode*>> Reported;
	};

	/** Graphs that compile into code of their own: event graphs, functions and what is collapsed into them.
	 *  Macros are expanded where they are used; animation graphs have no exec wires. */
	TArray<const UEdGraph*> ScheduledGraphs(const UBlueprint* Blueprint)
	{
		TArray<UEdGraph*> Macros;
		for (UEdGraph* Macro : Blueprint->MacroGraphs)
		{
			if (Macro)
			{
				Macros.Add(Macro);
				Macro->GetAllChildrenGraphs(Macros);
			}
		}
		TArray<UEdGraph*> Graphs;
		Blueprint->GetAllGraphs(Graphs);
		TArray<const UEdGraph*> Scheduled;
		for (const UEdGraph* Graph : Graphs)
		{
			const K2* Schema = Graph && Graph->GetSchema() ? Cast<K2>(Graph->GetSchema()) : nullptr;
			if (Schema && Schema->GetClass() == K2::StaticClass() && !Macros.Contains(Graph)) { Scheduled.Add(Graph); }
		}
		return Scheduled;
	}
}

void UE::StandIn::BlueprintChecks::CheckExecutionSchedule(FCompilerResultsLog& Log, const UBlueprint* Blueprint)
{
	for (const UEdGraph* Graph : ScheduledGraphs(Blueprint))
	{
		const TSet<const UEdGraphNode*> Reached = ReachedExecNodes(Graph);
		FValueWalk Walk(Log, Graph, Reached);
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node && Reached.Contains(Node)) { Walk.FromReader(Node); }
		}
	}
}
