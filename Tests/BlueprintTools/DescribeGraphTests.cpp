// The graph description: execution chains with inline data inputs, the node list, and the request errors.
#include "BlueprintToolsTestSupport.h"

#include "EdGraphSchema_K2.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_IfThenElse.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "StandIn/BlueprintFixtures.h"

using namespace BlueprintToolsTest;

namespace
{
	// Fixture that puts graph pages on a Blueprint and splits the description into lines, so that
	// tests can check indentation and order by index.
	class FDescribeGraphTest : public FBlueprintToolsTest
	{
	protected:
		UEdGraph* AddPage(UBlueprint* Blueprint, const TCHAR* Name)
		{
			UEdGraph* Graph = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(Name), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
			// Creating the graph does not list it on the Blueprint. This call does, and the
			// handler can then find the page by name.
			FBlueprintEditorUtils::AddUbergraphPage(Blueprint, Graph);
			return Graph;
		}

		UK2Node_CustomEvent* AddCustomEvent(UEdGraph* Graph, const TCHAR* Name)
		{
			return AddNode<UK2Node_CustomEvent>(Graph, [Name](UK2Node_CustomEvent* Node) { Node->CustomFunctionName = FName(Name); });
		}

		FToolAnswer Describe(const FString& Blueprint, const FString& Graph)
		{
			return Call(&FOrvaneAIModule::HandleDescribeGraph, Body({ { TEXT("blueprint"), Blueprint }, { TEXT("graph"), Graph } }));
		}

		static TArray<FString> Lines(const FString& Text)
		{
			TArray<FString> Out;
			// Blank lines are kept because the tests address lines by index; dropping them would
			// shift every index after the first blank.
			Text.ParseIntoArray(Out, TEXT("\n"), /*bCullEmpty=*/false);
			return Out;
		}

		static FString Menu(const UEdGraphNode* Node) { return Node->GetNodeTitle(ENodeTitleType::MenuTitle).ToString(); }
	};
}

TEST_F(FDescribeGraphTest, EmptyGraphHasEmptySections)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	AddPage(Blueprint, TEXT("Empty"));
	const FToolAnswer Answer = Describe(TEXT("/Game/Tests/BP_Test"), TEXT("Empty"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// The headings are written even when there is nothing below them, and the node count is part
	// of the last one.
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("description")), TEXT("## BP_Test / Empty\n\n### Execution Flow\n\n### Nodes (0 total)\n\n"));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("blueprint")), TEXT("/Game/Tests/BP_Test"));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("graph")), TEXT("Empty"));
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("node_count")), 0);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("entry_points")), 0);
	TArray<FString> Keys;
	Answer.Data->Values.GetKeys(Keys);
	EXPECT_EQ(Keys, (TArray<FString>{ TEXT("description"), TEXT("blueprint"), TEXT("graph"), TEXT("node_count"), TEXT("entry_points") }));
}

TEST_F(FDescribeGraphTest, ChainsStaircaseThenAndLabelOtherExecOutputs)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = AddPage(Blueprint, TEXT("Flow"));
	UK2Node_CustomEvent* Event = AddCustomEvent(Graph, TEXT("Go"));
	UK2Node_IfThenElse* Branch = AddNode<UK2Node_IfThenElse>(Graph, [](UK2Node_IfThenElse*) {});
	UK2Node_CallFunction* OnTrue = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	UK2Node_CallFunction* OnFalse = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	// Has no exec input link, so it starts a second chain next to the one from the event.
	UK2Node_CallFunction* Unfed = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	UK2Node_CallFunction* Middle = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	UK2Node_CallFunction* Last = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	Link(Event, TEXT("then"), Branch, TEXT("execute"));
	Link(Branch, TEXT("then"), OnTrue, TEXT("execute"));
	Link(Branch, TEXT("else"), OnFalse, TEXT("execute"));
	Link(Branch, TEXT("else"), OnTrue, TEXT("execute")); // already written in this chain: only its label appears
	Link(Unfed, TEXT("then"), Middle, TEXT("execute"));
	Link(Middle, TEXT("then"), Last, TEXT("execute"));
	Link(Last, TEXT("then"), Middle, TEXT("execute")); // a loop stops at the node already written
	// Differs from the generated default, Hello, so the two branch targets can be told apart in
	// the text.
	Pin(OnTrue, TEXT("InString"))->DefaultValue = TEXT("Yes");
	Pin(Branch, TEXT("Condition"))->DefaultValue = FString();

	const FToolAnswer Answer = Describe(TEXT("/Game/Tests/BP_Test"), TEXT("Flow"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const FString Text = Answer.Data->GetStringField(TEXT("description"));
	const TArray<FString> Out = Lines(Text);
	ASSERT_GE(Out.Num(), 12) << Utf8(Text);
	EXPECT_EQ(Out[0], TEXT("## BP_Test / Flow"));
	EXPECT_EQ(Out[2], TEXT("### Execution Flow"));
	EXPECT_EQ(Out[4], Menu(Event));
	EXPECT_EQ(Out[5], TEXT("  ") + Menu(Branch)) << "an unset default writes no parameter";
	// Following a then output indents by two spaces: event at 0, branch at 2, this call at 4.
	EXPECT_TRUE(Out[6].StartsWith(TEXT("    Print String(InString=\"Yes\""), ESearchCase::CaseSensitive)) << Utf8(Out[6]);
	// The label stands at the depth of the branch's successors, 4 spaces, and the node it leads to
	// goes one step deeper, to 6.
	EXPECT_EQ(Out[7], TEXT("    [else]:"));
	EXPECT_TRUE(Out[8].StartsWith(TEXT("      Print String(InString=\"Hello\""), ESearchCase::CaseSensitive)) << Utf8(Out[8]);
	EXPECT_EQ(Out[9], TEXT("    [else]:")) << "a later output to a written node keeps its label";
	EXPECT_EQ(Out[10], FString());
	EXPECT_TRUE(Out[11].StartsWith(TEXT("Print String("), ESearchCase::CaseSensitive)) << "the unfed node heads its own chain";
	EXPECT_TRUE(Out[12].StartsWith(TEXT("  Print String("), ESearchCase::CaseSensitive));
	// Middle and Last follow at 2 and 4 spaces. Last links back to Middle, which is already
	// written, so the chain ends here without a label.
	EXPECT_TRUE(Out[13].StartsWith(TEXT("    Print String("), ESearchCase::CaseSensitive));
	EXPECT_EQ(Out[14], FString()) << "the loop back stops the walk";
	EXPECT_EQ(Out[15], TEXT("### Nodes (7 total)"));
	// The event and the unfed call head the two chains; the other five nodes are reached from
	// them.
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("entry_points")), 2);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("node_count")), 7);
	EXPECT_TRUE(Text.Contains(OnTrue->GetName() + TEXT(": ") + OnTrue->GetNodeTitle(ENodeTitleType::FullTitle).ToString() + TEXT(" (InString=\"Yes\")\n"), ESearchCase::CaseSensitive))
		<< "the node list shows the first default that differs from the generated one: " << Utf8(Text);
	// The line ends right after the title: Hello is the generated default, so the node list leaves
	// it out although the chain above shows it.
	EXPECT_TRUE(Text.Contains(OnFalse->GetName() + TEXT(": ") + OnFalse->GetNodeTitle(ENodeTitleType::FullTitle).ToString() + TEXT("\n"), ESearchCase::CaseSensitive));
}

TEST_F(FDescribeGraphTest, DataInputsShowTheirSourceOrQuotedDefault)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = AddPage(Blueprint, TEXT("Data"));
	UK2Node_CustomEvent* Event = AddCustomEvent(Graph, TEXT("Go"));
	UK2Node_CallFunction* Print = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	UK2Node_CallFunction* Name = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("GetDisplayName"));
	Link(Event, TEXT("then"), Print, TEXT("execute"));
	// A linked input shows the title of its source node in place of the pin's own default text.
	Link(Name, TEXT("ReturnValue"), Print, TEXT("InString"));

	// The Blueprint is addressed by object path here, to show that this form is resolved and later
	// echoed unchanged.
	const FToolAnswer Answer = Describe(TEXT("/Game/Tests/BP_Test.BP_Test"), TEXT("Data"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const FString Text = Answer.Data->GetStringField(TEXT("description"));
	EXPECT_TRUE(Text.Contains(TEXT("  Print String(InString=") + Menu(Name), ESearchCase::CaseSensitive)) << Utf8(Text);
	EXPECT_FALSE(Text.Contains(TEXT("WorldContextObject")) ) << "hidden pins are never written";
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("blueprint")), TEXT("/Game/Tests/BP_Test.BP_Test")) << "the request's text, not the resolved path";
}

TEST_F(FDescribeGraphTest, RequestErrorsInOrder)
{
	MakeActorBlueprint();
	// The graph name is valid, but the missing Blueprint is reported, because that field is
	// checked first.
	FToolAnswer Answer = Call(&FOrvaneAIModule::HandleDescribeGraph, Body({ { TEXT("graph"), TEXT("EventGraph") } }));
	EXPECT_EQ(Answer.ErrorCode, TEXT("MISSING_FIELD"));
	EXPECT_EQ(Answer.Message, TEXT("'blueprint' field is required and must be a non-empty string"));

	Answer = Describe(TEXT("/Game/Nope/BP_Nope"), FString());
	EXPECT_EQ(Answer.ErrorCode, TEXT("BLUEPRINT_NOT_FOUND"));
	EXPECT_EQ(Answer.Message, TEXT("Blueprint not found: /Game/Nope/BP_Nope"));
	EXPECT_EQ(Answer.Suggestions.Num(), 2) << "the default suggestions";

	// The graph is looked up once the Blueprint has been found, so this error implies that the
	// first field was good.
	Answer = Describe(TEXT("/Game/Tests/BP_Test"), TEXT("NoSuchGraph"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("GRAPH_NOT_FOUND"));
	EXPECT_EQ(Answer.Message, TEXT("Graph not found: NoSuchGraph"));
	EXPECT_EQ(Answer.Suggestions.Num(), 2);
}

TEST_F(FDescribeGraphTest, AmbiguousGraphNameSuggestsThePaths)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	// PageB is created before PageA, yet the suggestion lists PageA first, so the paths do not
	// come in creation order.
	for (const TCHAR* Name : { TEXT("PageB"), TEXT("PageA") })
	{
		UEdGraph* Page = AddPage(Blueprint, Name);
		// Both inner graphs can share a name because their outer objects differ. The parent page
		// supplies the first part of the path, as in PageA/Inner.
		UEdGraph* Inner = NewObject<UEdGraph>(Page, TEXT("Inner"));
		Inner->Schema = UEdGraphSchema_K2::StaticClass();
		// The page must list the inner graph as a subgraph; being its outer object does not do
		// that.
		Page->SubGraphs.Add(Inner);
	}
	const FToolAnswer Answer = Describe(TEXT("/Game/Tests/BP_Test"), TEXT("Inner"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("GRAPH_NOT_FOUND"));
	// An ambiguous name uses the same error code as an unknown one. The single suggestion with the
	// paths replaces the two default ones and tells the cases apart.
	EXPECT_EQ(Answer.Suggestions, (TArray<FString>{ TEXT("Ambiguous name \u2014 address one by path: PageA/Inner, PageB/Inner") }));
}

TEST_F(FDescribeGraphTest, DemoFixtureEventGraph)
{
	UBlueprint* Blueprint = UE::StandIn::BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Door"));
	ASSERT_NE(Blueprint, nullptr);
	// An empty graph name selects the event graph, as the heading checked below confirms.
	const FToolAnswer Answer = Describe(TEXT("/Game/Tests/BP_Door"), FString());
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const FString Text = Answer.Data->GetStringField(TEXT("description"));
	EXPECT_TRUE(Text.StartsWith(TEXT("## BP_Door / EventGraph\n\n### Execution Flow\n\n"), ESearchCase::CaseSensitive)) << Utf8(Text);
	EXPECT_TRUE(Text.Contains(TEXT("[else]:"), ESearchCase::CaseSensitive)) << Utf8(Text);
	// A lower bound, so the fixture may gain more chains without breaking this test.
	EXPECT_GE(Answer.Data->GetIntegerField(TEXT("entry_points")), 2);
}
