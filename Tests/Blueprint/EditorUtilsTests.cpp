// The editor utilities that change a Blueprint's members as the editor does: a removed variable takes its nodes
// along, an interface brings graphs for the functions that cannot be events, and a graph left over by an undo
// gives its name back.
#include "BlueprintTestSupport.h"

#include "EdGraphSchema_K2.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Factories/BlueprintFactory.h"
#include "IAssetTools.h"
#include "AssetToolsModule.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_FunctionResult.h"
#include "K2Node_VariableGet.h"
#include "K2Node_VariableSet.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "ScopedTransaction.h"
#include "UObject/Interface.h"
#include "UObject/TopLevelAssetPath.h"

using namespace UE::StandIn::Test;

namespace
{
	using K2 = UEdGraphSchema_K2;

	// Fixture for tests that change a Blueprint's members and then compile, undo or look inside
	// the graphs. Its helpers put nodes straight into a graph, count compile errors and build the
	// interface asset one test implements.
	class FEditorUtilsTest : public FBlueprintEditorTest
	{
	protected:
		// The variable reference is set between CreateNode and Finalize because Finalize allocates
		// the pins, and a variable node takes its pins from the variable it names. With the order
		// reversed, the tests' lookups of a pin called Speed would find nothing.
		template <typename NodeType>
		NodeType* PlaceVariableNode(UEdGraph* Graph, const TCHAR* Variable)
		{
			FGraphNodeCreator<NodeType> Creator(*Graph);
			NodeType* Node = Creator.CreateNode();
			Node->VariableReference.SetSelfMember(FName(Variable));
			Creator.Finalize();
			return Node;
		}

		// A real pin needs the subcategory as well as the category: PC_Real alone does not say
		// whether the value is single or double precision.
		static FEdGraphPinType FloatType()
		{
			FEdGraphPinType Type;
			Type.PinCategory = K2::PC_Real;
			Type.PinSubCategory = K2::PC_Float;
			return Type;
		}

		// Compiles with a log of its own, so the count covers this one compile. Warnings do not
		// add to it.
		static int32 CompileErrors(UBlueprint* Blueprint)
		{
			FCompilerResultsLog Log;
			FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
			return Log.NumErrors;
		}

		/** A compiled Blueprint interface with a function that returns a value and one that does not. */
		UBlueprint* MakeInterface()
		{
			// The factory needs both settings: UInterface as the parent class and BPTYPE_Interface
			// as the type.
			UBlueprintFactory* Factory = NewObject<UBlueprintFactory>(GetTransientPackage(), UBlueprintFactory::StaticClass());
			Factory->ParentClass = UInterface::StaticClass();
			Factory->BlueprintType = BPTYPE_Interface;
			UBlueprint* Interface = Cast<UBlueprint>(FAssetToolsModule::GetModule().Get().CreateAsset(TEXT("BPI_Health"), TEXT("/Game/Tests"), UBlueprint::StaticClass(), Factory));
			for (const TCHAR* Name : { TEXT("GetHealth"), TEXT("Ping") })
			{
				UEdGraph* Graph = FBlueprintEditorUtils::CreateNewGraph(Interface, FName(Name), UEdGraph::StaticClass(), K2::StaticClass());
				FBlueprintEditorUtils::AddFunctionGraph(Interface, Graph, true, nullptr);
			}
			// Last counts back from the end: the loop added GetHealth and then Ping, so Last(0) is
			// Ping and Last(1) is GetHealth.
			UEdGraph* GetHealth = Interface->FunctionGraphs.Last(1);
			FGraphNodeCreator<UK2Node_FunctionResult> Creator(*GetHealth);
			UK2Node_FunctionResult* Result = Creator.CreateNode();
			Creator.Finalize();
			// The pin is an input although the function returns it: inside the graph, the value
			// flows into the result node. This pin is what sets GetHealth apart from Ping, which
			// gets no result node here.
			Result->CreateUserDefinedPin(FName(TEXT("Health")), FloatType(), EGPD_Input, false);
			// The compile puts the new signatures on the generated class, which implementers refer
			// to. EXPECT is used because ASSERT cannot leave a function that returns a value.
			EXPECT_EQ(CompileErrors(Interface), 0);
			return Interface;
		}
	};
}

TEST_F(FEditorUtilsTest, RemovingAVariableRemovesItsNodesAndUndoBringsThemBack)
{
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Remove"));
	ASSERT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("Speed")), FloatType()));
	ASSERT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("Height")), FloatType()));
	UEdGraph* Graph = EventGraph(Blueprint);
	UK2Node_VariableGet* Get = PlaceVariableNode<UK2Node_VariableGet>(Graph, TEXT("Speed"));
	UK2Node_VariableSet* Set = PlaceVariableNode<UK2Node_VariableSet>(Graph, TEXT("Speed"));
	UK2Node_VariableGet* Other = PlaceVariableNode<UK2Node_VariableGet>(Graph, TEXT("Height"));
	// Links the getter's output to the setter's input directly, without asking the schema. The
	// link gives the undo something to restore besides the nodes themselves.
	Get->FindPin(TEXT("Speed"))->MakeLinkTo(Set->FindPin(TEXT("Speed")));
	// A clean compile before the removal shows that errors found later come from the removal or
	// the undo.
	ASSERT_EQ(CompileErrors(Blueprint), 0);

	{
		// The inner scope closes the transaction before the checks, so the undo further down has a
		// finished entry to take back.
		FScopedTransaction Transaction(FText::FromString(TEXT("Remove")));
		FBlueprintEditorUtils::RemoveMemberVariable(Blueprint, FName(TEXT("Speed")));
	}
	EXPECT_FALSE(Graph->Nodes.Contains(Get));
	EXPECT_FALSE(Graph->Nodes.Contains(Set));
	EXPECT_TRUE(Graph->Nodes.Contains(Other)) << "another variable's node stays";
	EXPECT_EQ(CompileErrors(Blueprint), 0) << "no node names the variable any more";

	ASSERT_TRUE(GEditor->UndoTransaction());
	// The old Get and Set pointers are compared on purpose: undo has to return the same node
	// objects to the graph, not lookalikes.
	EXPECT_TRUE(Graph->Nodes.Contains(Get));
	EXPECT_TRUE(Graph->Nodes.Contains(Set));
	EXPECT_TRUE(Get->FindPin(TEXT("Speed"))->LinkedTo.Contains(Set->FindPin(TEXT("Speed"))));
	// The variable's description must return along with the nodes, or the compile below would meet
	// nodes that name a missing variable.
	EXPECT_NE(FBlueprintEditorUtils::FindNewVariableIndex(Blueprint, FName(TEXT("Speed"))), INDEX_NONE);
	EXPECT_EQ(CompileErrors(Blueprint), 0);
}

TEST_F(FEditorUtilsTest, AnInterfaceBringsAGraphForEachFunctionThatReturnsValues)
{
	UBlueprint* Interface = MakeInterface();
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Implements"));
	FTopLevelAssetPath Path;
	// The path names the generated class, not the Blueprint asset that holds it.
	ASSERT_TRUE(Path.TrySetPath(Interface->GeneratedClass->GetPathName()));
	ASSERT_TRUE(FBlueprintEditorUtils::ImplementNewInterface(Blueprint, Path));
	ASSERT_EQ(Blueprint->ImplementedInterfaces.Num(), 1);
	const TArray<TObjectPtr<UEdGraph>>& Graphs = Blueprint->ImplementedInterfaces[0].Graphs;
	ASSERT_EQ(Graphs.Num(), 1) << "Ping returns nothing: an event implements it";
	UEdGraph* GetHealth = Graphs[0];
	EXPECT_EQ(Utf8(GetHealth->GetName()), "GetHealth");
	UK2Node_FunctionEntry* Entry = nullptr;
	UK2Node_FunctionResult* Result = nullptr;
	// Takes the first node of each kind, whatever order the graph stores them in.
	for (UEdGraphNode* Node : GetHealth->Nodes)
	{
		if (!Entry) { Entry = Cast<UK2Node_FunctionEntry>(Node); }
		if (!Result) { Result = Cast<UK2Node_FunctionResult>(Node); }
	}
	ASSERT_TRUE(Entry && Result);
	// The new graph arrives with entry and result already wired, so it runs through to its return
	// without any editing.
	EXPECT_TRUE(Entry->FindPin(K2::PN_Then)->LinkedTo.Contains(Result->FindPin(K2::PN_Execute)));
	ASSERT_NE(Result->FindPin(TEXT("Health"), EGPD_Input), nullptr);
	// The signature belongs to the interface, so the entry node in the implementing Blueprint must
	// not let it be edited.
	EXPECT_FALSE(Entry->bIsEditable);
	EXPECT_EQ(CompileErrors(Blueprint), 0);
	EXPECT_FALSE(FBlueprintEditorUtils::ImplementNewInterface(Blueprint, Path)) << "implemented already";

	// A member that holds the name of a function to implement keeps the interface out.
	UBlueprint* Clash = MakeActorBlueprint(TEXT("BP_Clash"));
	// The lower-case spelling is deliberate: FName comparison ignores case, so gethealth and
	// GetHealth are the same name.
	ASSERT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Clash, FName(TEXT("gethealth")), FloatType()));
	EXPECT_FALSE(FBlueprintEditorUtils::ImplementNewInterface(Clash, Path));
	EXPECT_TRUE(Clash->ImplementedInterfaces.IsEmpty());
}

TEST_F(FEditorUtilsTest, AGraphLeftOverByAnUndoGivesItsNameBack)
{
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Again"));
	UEdGraph* First = nullptr;
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Add function")));
		// Records the Blueprint before its graph list grows. Without this the undo would have no
		// earlier list to go back to, and First would stay in FunctionGraphs.
		Blueprint->Modify();
		First = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(TEXT("Open")), UEdGraph::StaticClass(), K2::StaticClass());
		ASSERT_NE(First, nullptr);
		FBlueprintEditorUtils::AddFunctionGraph(Blueprint, First, true, nullptr);
	}
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_FALSE(Blueprint->FunctionGraphs.Contains(First));
	EXPECT_TRUE(First->IsGarbage()) << "made inside the undone transaction";
	// No collection runs between the undo and this call, so First may still exist under the same
	// outer and name. The new graph must get Open all the same, without a number added.
	UEdGraph* Again = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(TEXT("Open")), UEdGraph::StaticClass(), K2::StaticClass());
	ASSERT_NE(Again, nullptr);
	EXPECT_EQ(Utf8(Again->GetName()), "Open");

	// A graph that no list holds, made outside any transaction, moves aside for the new one.
	UEdGraph* Stray = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(TEXT("Stray")), UEdGraph::StaticClass(), K2::StaticClass());
	// Stray was not passed to AddFunctionGraph, so no list of the Blueprint refers to it, yet it
	// is a live object with the wanted name. The second request must rename it rather than fail.
	UEdGraph* Replacement = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(TEXT("Stray")), UEdGraph::StaticClass(), K2::StaticClass());
	ASSERT_NE(Replacement, nullptr);
	EXPECT_EQ(Utf8(Replacement->GetName()), "Stray");
	EXPECT_NE(Utf8(Stray->GetName()), "Stray");
	// A graph in use keeps its name and refuses the new one.
	EXPECT_EQ(FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(TEXT("EventGraph")), UEdGraph::StaticClass(), K2::StaticClass()), nullptr);
}
