// compile_blueprint: compiles a Blueprint and answers its messages with the dead exec paths of every graph.
#include "BlueprintText/OrvaneAIBlueprintTools.h"
#include "BlueprintText/OrvaneAIBlueprintToolsShared.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "Engine/Blueprint.h"
#include "HttpServerRequest.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Logging/TokenizedMessage.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIUtils.h"

using namespace BlueprintTextHelpers;

namespace
{
	// ------------------------------------------------------------------------------------------------------
	// Compile messages

	FString CompileToolSeverity(EMessageSeverity::Type Severity)
	{
		// Severities other than Error and Warning, PerformanceWarning among them, read as info.
		// That matches the counters in HandleCompile, where such a message raises neither total.
		switch (Severity)
		{
		case EMessageSeverity::Error: return TEXT("error");
		case EMessageSeverity::Warning: return TEXT("warning");
		default: return TEXT("info");
		}
	}

	// ------------------------------------------------------------------------------------------------------
	// Dead-path detection

	bool IsExecNode(const UEdGraphNode* Node)
	{
		// A disabled node stays out of the exec set, so DetectUnreachableExecNodes neither reports
		// it nor follows execution through it.
		if (!Node || !Node->IsNodeEnabled()) { return false; }
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (IsExecPin(Pin) && !Pin->bOrphanedPin) { return true; }
		}
		return false;
	}

	// Asks whether the pin exists, wired or not: a node with an unwired exec input is no entry and
	// has to be reached by a wire.
	bool HasExecInput(const UEdGraphNode* Node)
	{
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (IsExecPin(Pin) && !Pin->bOrphanedPin && Pin->Direction == EGPD_Input) { return true; }
		}
		return false;
	}

	// True also when the feeding node is itself dead. A candidate for which this is false
	// therefore starts its chain and is the one that gets reported.
	bool HasLinkedExecInput(const UEdGraphNode* Node)
	{
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (IsExecPin(Pin) && !Pin->bOrphanedPin && Pin->Direction == EGPD_Input && Pin->LinkedTo.Num() > 0) { return true; }
		}
		return false;
	}

	// Data wires count as well as exec wires, so an unreached node that is tied to the graph by a
	// value alone is still reported.
	bool HasAnyLink(const UEdGraphNode* Node)
	{
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (Pin && Pin->LinkedTo.Num() > 0) { return true; }
		}
		return false;
	}

	/** The nodes at the far end of the node's exec output wires. */
	TArray<UEdGraphNode*> ExecSuccessors(const UEdGraphNode* Node)
	{
		TArray<UEdGraphNode*> Successors;
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!IsExecPin(Pin) || Pin->bOrphanedPin || Pin->Direction != EGPD_Output) { continue; }
			for (const UEdGraphPin* Link : Pin->LinkedTo)
			{
				// Two outputs wired to one node put it in the list twice; the callers' visited
				// sets drop the repeat.
				if (Link && Link->GetOwningNodeUnchecked()) { Successors.Add(Link->GetOwningNodeUnchecked()); }
			}
		}
		return Successors;
	}

	FString FirstExecInputName(const UEdGraphNode* Node)
	{
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (IsExecPin(Pin) && !Pin->bOrphanedPin && Pin->Direction == EGPD_Input) { return Pin->PinName.ToString(); }
		}
		return FString();
	}

	// Floods from Head through exec wires without leaving Candidates and counts the nodes met,
	// Head included. With Head wired to A and B and both wired to C, Visited ends with four nodes:
	// C counts once. Chains that share a tail each count that tail.
	int32 CountChain(const UEdGraphNode* Head, const TSet<const UEdGraphNode*>& Candidates)
	{
		TSet<const UEdGraphNode*> Visited;
		Visited.Add(Head);
		TArray<const UEdGraphNode*> Work;
		Work.Add(Head);
		while (Work.Num() > 0)
		{
			const UEdGraphNode* Node = Work.Pop();
			for (const UEdGraphNode* Next : ExecSuccessors(Node))
			{
				if (Candidates.Contains(Next) && !Visited.Contains(Next))
				{
					Visited.Add(Next);
					Work.Add(Next);
				}
			}
		}
		return Visited.Num();
	}
}

// ----------------------------------------------------------------------------------------------------------
// Dead-path detection

TArray<FString> DetectUnreachableExecNodes(const UEdGraph* Graph)
{
	TArray<FString> Warnings;
	if (!Graph) { return Warnings; }

	// The array keeps the graph's node order, which sets the order of the warnings; the set
	// answers the membership tests below.
	TArray<const UEdGraphNode*> ExecNodes;
	TSet<const UEdGraphNode*> ExecNodeSet;
	TArray<const UEdGraphNode*> Work;
	TSet<const UEdGraphNode*> Reachable;
	for (const UEdGraphNode* Node : Graph->Nodes)
	{
		if (!IsExecNode(Node)) { continue; }
		ExecNodes.Add(Node);
		ExecNodeSet.Add(Node);
		if (!HasExecInput(Node))
		{
			Reachable.Add(Node);
			Work.Add(Node);
		}
	}
	while (Work.Num() > 0)
	{
		const UEdGraphNode* Node = Work.Pop();
		for (const UEdGraphNode* Next : ExecSuccessors(Node))
		{
			// A node is queued just when it enters Reachable, so the walk also ends in graphs with
			// loops.
			if (ExecNodeSet.Contains(Next) && !Reachable.Contains(Next))
			{
				Reachable.Add(Next);
				Work.Add(Next);
			}
		}
	}

	TArray<const UEdGraphNode*> Candidates;
	for (const UEdGraphNode* Node : ExecNodes)
	{
		if (!Reachable.Contains(Node) && HasAnyLink(Node)) { Candidates.Add(Node); }
	}
	const TSet<const UEdGraphNode*> CandidateSet(Candidates);

	TArray<const UEdGraphNode*> Heads;
	for (const UEdGraphNode* Node : Candidates)
	{
		// One warning per chain: in a dead chain X to Y to Z, Y and Z have a wired exec input, so
		// X alone is a head.
		if (!HasLinkedExecInput(Node)) { Heads.Add(Node); }
	}
	// A closed loop of dead nodes has no unfed node: report every one of them rather than nothing.
	if (Heads.Num() == 0) { Heads = Candidates; }

	for (const UEdGraphNode* Head : Heads)
	{
		// ChainSize includes the head, so three nodes read as "and 2 downstream node(s)"; a head
		// on its own leaves the phrase out.
		const int32 ChainSize = CountChain(Head, CandidateSet);
		const FString Downstream = ChainSize >= 2 ? FString::Printf(TEXT(" and %d downstream node(s)"), ChainSize - 1) : FString();
		Warnings.Add(FString::Printf(
			TEXT("UNREACHABLE EXEC PATH in '%s': nothing connects to exec input '%s' of '%s' (%s) \u2014 it%s can never execute. Wire an exec output into it (edit_blueprint connect) or delete the dead path."),
			*Graph->GetName(), *FirstExecInputName(Head), *Head->GetName(), *MenuTitle(Head), *Downstream));
	}
	return Warnings;
}

// ----------------------------------------------------------------------------------------------------------
// Compile

bool FOrvaneAIModule::HandleCompile(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString BlueprintText;
	// A null result means the helper has already sent the error, so returning without another
	// answer keeps it to one per request.
	if (!OrvaneAIRequest::ReadBodyWithBlueprint(Request, OnComplete, BlueprintText).IsValid()) { return true; }
	UBlueprint* Blueprint = OrvaneAIRequest::FindBlueprintOrAnswer(BlueprintText, OnComplete);
	if (!Blueprint) { return true; }

	FCompilerResultsLog Log(/*bIsCompatibleWithEvents=*/true);
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);

	int32 Errors = 0;
	int32 Warnings = 0;
	for (const TSharedRef<FTokenizedMessage>& Message : Log.Messages)
	{
		if (Message->GetSeverity() == EMessageSeverity::Error) { ++Errors; }
		else if (Message->GetSeverity() == EMessageSeverity::Warning) { ++Warnings; }
	}
	// Success follows the Blueprint's status after the compile, not the Errors count, so a compile
	// that ends with warnings still answers success and "compiled".
	const bool bSuccess = Blueprint->Status != BS_Error;

	TArray<FString> DeadPaths;
	TArray<UEdGraph*> Graphs;
	// Nested graphs are gathered too, and the check below treats each graph on its own:
	// reachability does not carry over from one to another.
	Blueprint->GetAllGraphs(Graphs);
	for (const UEdGraph* Graph : Graphs)
	{
		if (Graph) { DeadPaths.Append(DetectUnreachableExecNodes(Graph)); }
	}

	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetBoolField(TEXT("success"), bSuccess);
	Data->SetStringField(TEXT("status"), bSuccess ? TEXT("compiled") : TEXT("error"));
	Data->SetNumberField(TEXT("errors"), Errors);
	Data->SetNumberField(TEXT("warnings"), Warnings);
	Data->SetArrayField(TEXT("messages"), CompilerMessagesJson(Log, &CompileToolSeverity));
	// Present only when something was found. Dead paths leave success and the warnings total as
	// they are.
	if (DeadPaths.Num() > 0) { Data->SetArrayField(TEXT("unreachable_node_warnings"), OrvaneAIUtils::StringValues(DeadPaths)); }
	SendSuccess(OnComplete, Data);
	return true;
}
