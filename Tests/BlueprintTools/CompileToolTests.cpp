// The compile tool: compiler messages by severity, the status, and the dead execution paths of every graph.
#include "BlueprintToolsTestSupport.h"

#include "EdGraphSchema_K2.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_DynamicCast.h"
#include "K2Node_Self.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "BlueprintText/OrvaneAIBlueprintTools.h"
#include "StandIn/BlueprintCompilerSeams.h"

using namespace BlueprintToolsTest;

namespace
{
	// Fixture that builds small execution graphs and compiles them through the handler. Its
	// Warning helper holds the expected wording in one place.
	class FCompileToolTest : public FBlueprintToolsTest
	{
	protected:
		UK2Node_CallFunction* AddPrint(UEdGraph* Graph)
		{
			return AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
		}

		UK2Node_CustomEvent* AddCustomEvent(UEdGraph* Graph, const TCHAR* Name)
		{
			// The name is set in the setup callback, which AddNode runs before the node is
			// finalized.
			return AddNode<UK2Node_CustomEvent>(Graph, [Name](UK2Node_CustomEvent* Node) { Node->CustomFunctionName = FName(Name); });
		}

		FToolAnswer Compile(const FString& Blueprint)
		{
			return Call(&FOrvaneAIModule::HandleCompile, Body({ { TEXT("blueprint"), Blueprint } }));
		}

		// Downstream is inserted straight after the word "it", so it brings its own leading space.
		// " and 1 downstream node(s)" gives "it and 1 downstream node(s) can never execute", and
		// an empty text gives "it can never execute".
		static FString Warning(const UEdGraph* Graph, const UEdGraphNode* Head, const TCHAR* Downstream)
		{
			return FString::Printf(TEXT("UNREACHABLE EXEC PATH in '%s': nothing connects to exec input 'execute' of '%s' (%s) \u2014 it%s can never execute. Wire an exec output into it (edit_blueprint connect) or delete the dead path."),
				*Graph->GetName(), *Head->GetName(), *Head->GetNodeTitle(ENodeTitleType::MenuTitle).ToString(), Downstream);
		}

		// A missing field gives an empty array, so a comparison with an expected list fails with
		// readable output instead of a crash.
		static TArray<FString> StringsOf(const TSharedPtr<FJsonObject>& Data, const TCHAR* Field)
		{
			TArray<FString> Out;
			const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
			if (Data->TryGetArrayField(Field, Values))
			{
				for (const TSharedPtr<FJsonValue>& Value : *Values) { Out.Add(Value->AsString()); }
			}
			return Out;
		}
	};
}

TEST_F(FCompileToolTest, DeadChainIsReportedUntilSomethingFeedsIt)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	UK2Node_CallFunction* First = AddPrint(Graph);
	UK2Node_CallFunction* Second = AddPrint(Graph);
	// First runs into Second, but nothing runs into First. The whole chain is dead, and it is
	// reported once, at its head.
	Link(First, TEXT("then"), Second, TEXT("execute"));

	FToolAnswer Answer = Compile(TEXT("/Game/Tests/BP_Test"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("success")));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("status")), TEXT("compiled"));
	// One entry for two dead nodes: Second is counted as the 1 downstream node of First and gets
	// no warning of its own.
	EXPECT_EQ(StringsOf(Answer.Data, TEXT("unreachable_node_warnings")), (TArray<FString>{ Warning(Graph, First, TEXT(" and 1 downstream node(s)")) }));
	TArray<FString> Keys;
	Answer.Data->Values.GetKeys(Keys);
	// Compares names and order, so adding, dropping or moving a field of the answer fails here.
	EXPECT_EQ(Keys, (TArray<FString>{ TEXT("success"), TEXT("status"), TEXT("errors"), TEXT("warnings"), TEXT("messages"), TEXT("unreachable_node_warnings") }));

	UK2Node_CustomEvent* Event = AddCustomEvent(Graph, TEXT("Go"));
	// Feeding the head is enough: Second becomes reachable through First, and both leave the
	// report.
	Link(Event, TEXT("then"), First, TEXT("execute"));
	Answer = Compile(TEXT("/Game/Tests/BP_Test"));
	ASSERT_TRUE(Answer.bSuccess);
	// With nothing to report the field is left out, not sent as an empty array.
	EXPECT_FALSE(Answer.Data->HasField(TEXT("unreachable_node_warnings")));
}

TEST_F(FCompileToolTest, LoneNodesOnlyCountWithSomeLink)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	AddPrint(Graph); // no links at all: not reported
	EXPECT_TRUE(DetectUnreachableExecNodes(Graph).IsEmpty());

	UK2Node_CustomEvent* Event = AddCustomEvent(Graph, TEXT("Go"));
	UK2Node_CallFunction* Fed = AddPrint(Graph);
	Link(Event, TEXT("then"), Fed, TEXT("execute"));
	// This node has a data link but nothing on its exec input, which is enough to count as dead.
	// The first print node, still without links, stays out of the report.
	UK2Node_CallFunction* DataOnly = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	UK2Node_CallFunction* Source = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("GetDisplayName"));
	Link(Source, TEXT("ReturnValue"), DataOnly, TEXT("InString"));
	// The empty suffix stands for zero downstream nodes. GetDisplayName is a pure function without
	// an exec input, so its node cannot be a dead head.
	EXPECT_EQ(DetectUnreachableExecNodes(Graph), (TArray<FString>{ Warning(Graph, DataOnly, TEXT("")) }));
}

TEST_F(FCompileToolTest, NodesFedOnlyByADisabledNodeFallBackToHeadsOfTheirOwn)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	UK2Node_CustomEvent* Event = AddCustomEvent(Graph, TEXT("Go"));
	UK2Node_CallFunction* Disabled = AddPrint(Graph);
	UK2Node_CallFunction* A = AddPrint(Graph);
	UK2Node_CallFunction* B = AddPrint(Graph);
	Link(Event, TEXT("then"), Disabled, TEXT("execute"));
	Link(Disabled, TEXT("then"), A, TEXT("execute"));
	Link(A, TEXT("then"), B, TEXT("execute"));
	// The chain is Go, Disabled, A, B. Disabling the second node cuts the path, although the exec
	// input of A is still linked to it.
	Disabled->SetEnabledState(ENodeEnabledState::Disabled);
	// Neither A nor B has an open exec input, so there is no ordinary head. Both are then listed:
	// A with B below it, and B with nothing below.
	EXPECT_EQ(DetectUnreachableExecNodes(Graph), (TArray<FString>{ Warning(Graph, A, TEXT(" and 1 downstream node(s)")), Warning(Graph, B, TEXT("")) }));

	UK2Node_CallFunction* Head = AddPrint(Graph);
	UK2Node_CallFunction* Tail = AddPrint(Graph);
	Link(Head, TEXT("then"), Tail, TEXT("execute"));
	// Head has an open exec input and so is an ordinary head. Once one exists, A and B are no
	// longer listed, and the result is a single entry counting Tail.
	EXPECT_EQ(DetectUnreachableExecNodes(Graph), (TArray<FString>{ Warning(Graph, Head, TEXT(" and 1 downstream node(s)")) })) << "a proper head wins over the fallback";
}

TEST_F(FCompileToolTest, FailedCompileIsASuccessEnvelopeWithFalseSuccess)
{
	MakeActorBlueprint();
	UE::StandIn::FForcedCompileResult Forced;
	// Four severities, so that the mapping to the three names used in the answer is visible: both
	// the performance warning and the info message come back as info.
	Forced.Messages = { { EMessageSeverity::Error, TEXT("Broken pin") }, { EMessageSeverity::Warning, TEXT("Odd wire") },
		{ EMessageSeverity::PerformanceWarning, TEXT("Slow cast") }, { EMessageSeverity::Info, TEXT("Just so you know") } };
	Forced.Status = BS_Error;
	// Registered under the Blueprint's short name, and used by both compiles below.
	UE::StandIn::SetForcedCompileResult(TEXT("BP_Test"), Forced);

	const FString Text = Module->ExecuteHandlerDirect(&FOrvaneAIModule::HandleCompile, Body({ { TEXT("blueprint"), TEXT("/Game/Tests/BP_Test") } }));
	EXPECT_TRUE(Text.StartsWith(TEXT("<tool_use_error>"), ESearchCase::CaseSensitive)) << "the agent sees a failed compile as an error";
	const FToolAnswer Answer = Compile(TEXT("/Game/Tests/BP_Test"));
	// Two levels of success: the request itself worked, so the envelope succeeds, while the
	// success field in its data tells that the compile failed.
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_FALSE(Answer.Data->GetBoolField(TEXT("success")));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("status")), TEXT("error"));
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("errors")), 1);
	// The performance warning is not counted: four messages give 1 error and 1 warning.
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("warnings")), 1);
	TArray<FString> Severities;
	for (const TSharedPtr<FJsonValue>& Message : Answer.Data->GetArrayField(TEXT("messages")))
	{
		Severities.Add(Message->AsObject()->GetStringField(TEXT("severity")) + TEXT(":") + Message->AsObject()->GetStringField(TEXT("message")));
	}
	const TArray<FString> Forced4 = { TEXT("error:Broken pin"), TEXT("warning:Odd wire"), TEXT("info:Slow cast"), TEXT("info:Just so you know") };
	int32 Next = 0;
	for (const FString& Entry : Severities)
	{
		// Matches in order but allows other messages in between. Next moves on when the awaited
		// entry turns up, so it reaches 4 only if all four appear in this sequence.
		if (Next < Forced4.Num() && Entry == Forced4[Next]) { ++Next; }
	}
	EXPECT_EQ(Next, Forced4.Num()) << "every forced message in log order: " << Utf8(FString::Join(Severities, TEXT(" | ")));
}

// The same answers for graphs the compiler itself refuses or warns about: two custom events of one name fail the
// compile; a cast that can never succeed only warns.
TEST_F(FCompileToolTest, ARealErrorFailsAndARealWarningCompiles)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	AddCustomEvent(Graph, TEXT("Go"));
	// Unreal names compare without regard to case, so GO and Go are the same name and collide.
	UK2Node_CustomEvent* Again = AddCustomEvent(Graph, TEXT("GO"));
	FToolAnswer Answer = Compile(TEXT("/Game/Tests/BP_Test"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_FALSE(Answer.Data->GetBoolField(TEXT("success")));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("status")), TEXT("error"));
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("errors")), 1) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetArrayField(TEXT("messages"))[0]->AsObject()->GetStringField(TEXT("severity")), TEXT("error"));

	// The rename removes the collision, so the second compile can reach 0 errors and the cast is
	// left as the one thing to complain about.
	Again->CustomFunctionName = FName(TEXT("GoAgain"));
	// The Blueprint is an actor and the target class is a component. The two are unrelated, so the
	// cast from self cannot succeed.
	UK2Node_DynamicCast* Cast = AddNode<UK2Node_DynamicCast>(Graph, [this](UK2Node_DynamicCast* Node) { Node->TargetType = FindClass(TEXT("/Script/Engine.StaticMeshComponent")); });
	UK2Node_Self* Self = AddNode<UK2Node_Self>(Graph, [](UK2Node_Self*) {});
	Link(Self, TEXT("self"), Cast, TEXT("Object"));
	Answer = Compile(TEXT("/Game/Tests/BP_Test"));
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("success"))) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("status")), TEXT("compiled"));
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("errors")), 0);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("warnings")), 1) << Utf8(Answer.Raw);
}

TEST_F(FCompileToolTest, WarningsStillCompileAndErrorsOfTheRequest)
{
	MakeActorBlueprint();
	UE::StandIn::FForcedCompileResult Forced;
	Forced.Messages = { { EMessageSeverity::Warning, TEXT("Odd wire") } };
	// This status is reported as compiled, the same text as for a compile without warnings; the
	// difference shows in the messages and counts.
	Forced.Status = BS_UpToDateWithWarnings;
	UE::StandIn::SetForcedCompileResult(TEXT("BP_Test"), Forced);
	FToolAnswer Answer = Compile(TEXT("/Game/Tests/BP_Test"));
	ASSERT_TRUE(Answer.bSuccess);
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("success")));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("status")), TEXT("compiled"));

	Answer = Compile(TEXT("/Game/Tests/BP_Missing"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("BLUEPRINT_NOT_FOUND"));
	EXPECT_EQ(Answer.Suggestions.Num(), 2);
	// An empty name is treated like a missing field and is refused before any Blueprint is looked
	// up.
	Answer = Call(&FOrvaneAIModule::HandleCompile, Body({ { TEXT("blueprint"), FString() } }));
	EXPECT_EQ(Answer.ErrorCode, TEXT("MISSING_FIELD"));
}
