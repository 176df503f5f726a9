// Node classes: default pins and titles, reconstruction, user pins, macros and the graph helpers.
#include "BlueprintTestSupport.h"

#include "EdGraphNode_Comment.h"
#include "EdGraphSchema_K2.h"
#include "EdGraphUtilities.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_DynamicCast.h"
#include "K2Node_Event.h"
#include "K2Node_ExecutionSequence.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_FunctionResult.h"
#include "K2Node_IfThenElse.h"
#include "K2Node_AsyncAction.h"
#include "K2Node_AssignDelegate.h"
#include "K2Node_GetInputAxisValue.h"
#include "K2Node_GetInputAxisKeyValue.h"
#include "K2Node_SwitchName.h"
#include "K2Node_Knot.h"
#include "K2Node_MacroInstance.h"
#include "K2Node_VariableGet.h"
#include "K2Node_VariableSet.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "StandIn/BlueprintFixtures.h"
#include "StandIn/StandardMacros.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	using K2 = UEdGraphSchema_K2;

	class FNodeTest : public FBlueprintTest
	{
	protected:
		template <typename NodeType, typename SetupType>
		NodeType* Place(UEdGraph* Graph, SetupType&& Setup)
		{
			FGraphNodeCreator<NodeType> Creator(*Graph);
			NodeType* Node = Creator.CreateNode();
			Setup(Node);
			Creator.Finalize();
			return Node;
		}

		static std::string PinNames(const UEdGraphNode* Node)
		{
			std::string Names;
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Names.empty()) { Names += ','; }
				Names += Utf8(Pin->PinName.IsNone() ? FString() : Pin->PinName.ToString());
			}
			return Names;
		}

		static std::string Title(const UEdGraphNode* Node, ENodeTitleType::Type Type = ENodeTitleType::FullTitle)
		{
			return Utf8(Node->GetNodeTitle(Type).ToString());
		}
	};
}

TEST_F(FNodeTest, DefaultPinsAndTitles)
{
	UBlueprint* Blueprint = BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Titles"));
	UEdGraph* Graph = EventGraph(Blueprint);
	UClass* Actor = FindClass(TEXT("/Script/Engine.Actor"));

	const UEdGraphNode* Branch = Place<UK2Node_IfThenElse>(Graph, [](UK2Node_IfThenElse*) {});
	EXPECT_EQ(PinNames(Branch), "execute,Condition,then,else");
	EXPECT_EQ(Title(Branch), "Branch");
	const UEdGraphNode* Sequence = Place<UK2Node_ExecutionSequence>(Graph, [](UK2Node_ExecutionSequence*) {});
	EXPECT_EQ(PinNames(Sequence), "execute,then_0,then_1");
	EXPECT_EQ(Title(Sequence), "Sequence");
	const UEdGraphNode* Knot = Place<UK2Node_Knot>(Graph, [](UK2Node_Knot*) {});
	EXPECT_EQ(PinNames(Knot), "InputPin,OutputPin");
	EXPECT_EQ(Title(Knot), "Reroute Node");
	const UEdGraphNode* Get = Place<UK2Node_VariableGet>(Graph, [](UK2Node_VariableGet* N) { N->VariableReference.SetSelfMember(FName(TEXT("OpenSpeed"))); });
	EXPECT_EQ(PinNames(Get), "OpenSpeed");
	EXPECT_EQ(Utf8(Get->Pins[0]->PinType.PinCategory.ToString()), "real");
	EXPECT_EQ(Title(Get), "OpenSpeed");
	EXPECT_EQ(Title(Get, ENodeTitleType::ListView), "Get OpenSpeed");
	const UEdGraphNode* Set = Place<UK2Node_VariableSet>(Graph, [](UK2Node_VariableSet* N) { N->VariableReference.SetSelfMember(FName(TEXT("OpenSpeed"))); });
	EXPECT_EQ(PinNames(Set), "execute,then,OpenSpeed,Output_Get");
	EXPECT_EQ(Title(Set), "Set");
	EXPECT_EQ(Title(Set, ENodeTitleType::ListView), "Set OpenSpeed");
	const UEdGraphNode* CastNode = Place<UK2Node_DynamicCast>(Graph, [Actor](UK2Node_DynamicCast* N) { N->TargetType = Actor; });
	EXPECT_EQ(PinNames(CastNode), "execute,then,CastFailed,Object,AsActor");
	EXPECT_EQ(Title(CastNode), "Cast To Actor");
	const UEdGraphNode* Custom = Place<UK2Node_CustomEvent>(Graph, [](UK2Node_CustomEvent* N) { N->CustomFunctionName = FName(TEXT("Ping")); });
	EXPECT_EQ(PinNames(Custom), "OutputDelegate,then");
	EXPECT_EQ(Title(Custom), "Ping\nCustom Event");
	EXPECT_EQ(Title(Custom, ENodeTitleType::ListView), "Ping");
	const UEdGraphNode* Comment = Place<UEdGraphNode_Comment>(Graph, [](UEdGraphNode_Comment*) {});
	EXPECT_EQ(PinNames(Comment), "");
	EXPECT_EQ(Title(Comment), "Comment");

	TArray<UK2Node_Event*> Events;
	Graph->GetNodesOfClass(Events);
	ASSERT_GE(Events.Num(), 2);
	EXPECT_EQ(Title(Events[0]), "Event BeginPlay");
	EXPECT_EQ(PinNames(Events[0]), "OutputDelegate,then");
	EXPECT_EQ(Title(Events[1]), "Event Tick");
	EXPECT_EQ(PinNames(Events[1]), "OutputDelegate,then,DeltaSeconds");

	UEdGraph* Toggle = Blueprint->FunctionGraphs.Last();
	TArray<UK2Node_FunctionEntry*> Entries;
	Toggle->GetNodesOfClass(Entries);
	ASSERT_EQ(Entries.Num(), 1);
	EXPECT_EQ(Title(Entries[0]), "Toggle Door");
	EXPECT_EQ(Entries[0]->NodePosX, 0);
	EXPECT_EQ(Entries[0]->NodePosY, 0);
	UEdGraph* Macro = Blueprint->MacroGraphs[0];
	ASSERT_EQ(Macro->Nodes.Num(), 2);
	EXPECT_EQ(Title(Macro->Nodes[0]), "Inputs");
	EXPECT_EQ(Title(Macro->Nodes[1]), "Outputs");
	EXPECT_EQ(PinNames(Macro->Nodes[0]), "In");
	EXPECT_EQ(PinNames(Macro->Nodes[1]), "Out");
}

TEST_F(FNodeTest, StandardMacrosAndMacroInstances)
{
	UBlueprint* Library = EnsureStandardMacroLibraries();
	ASSERT_NE(Library, nullptr);
	EXPECT_EQ(Utf8(Library->GetPathName()), "/Engine/EditorBlueprintResources/StandardMacros.StandardMacros");
	EXPECT_EQ(Library->BlueprintType, BPTYPE_MacroLibrary);
	EXPECT_EQ(EnsureStandardMacroLibraries(), Library);
	EXPECT_NE(FindObject<UBlueprint>(nullptr, TEXT("/Engine/EditorBlueprintResources/ActorMacros.ActorMacros")), nullptr);
	std::string Names;
	for (const UEdGraph* Graph : Library->MacroGraphs) { Names += Utf8(Graph->GetName()) + " "; }
	EXPECT_EQ(Names, "ForEachLoop ForEachLoopWithBreak ReverseForEachLoop ForLoop ForLoopWithBreak WhileLoop DoOnce DoN FlipFlop Gate IsValid ");

	// The real samples name the library macros; their instances find them and take their pins and titles.
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	for (const TCHAR* File : { TEXT("blueprint/nodeForEachLoop-5061139459.t3d"), TEXT("blueprint/nodeFlipFlopLegacy-1d445033de.t3d") })
	{
		TSet<UEdGraphNode*> Imported;
		FEdGraphUtilities::ImportNodesFromText(Graph, LoadT3DFixture(File), Imported);
		ASSERT_EQ(Imported.Num(), 1);
		const UK2Node_MacroInstance* Instance = Cast<UK2Node_MacroInstance>(*Imported.begin());
		ASSERT_NE(Instance, nullptr);
		ASSERT_NE(Instance->GetMacroGraph(), nullptr) << Utf8(File);
		EXPECT_EQ(Instance->GetSourceBlueprint(), Library);
	}
	const UK2Node_MacroInstance* Loop = Cast<UK2Node_MacroInstance>(Graph->Nodes[Graph->Nodes.Num() - 2]);
	EXPECT_EQ(Title(Loop), "For Each Loop");
	const UK2Node_MacroInstance* Fresh = Place<UK2Node_MacroInstance>(Graph, [Library](UK2Node_MacroInstance* N) { N->SetMacroGraph(Library->MacroGraphs[0]); });
	EXPECT_EQ(PinNames(Fresh), "Exec,Array,LoopBody,Array Element,Array Index,Completed");
	EXPECT_EQ(Fresh->MacroGraphReference.GetGraphGuid().ToString(), TEXT("99DBFD5540A796041F72A5A9DA655026"));
}

TEST_F(FNodeTest, ReconstructionKeepsLinksAndOrphansWhatIsGone)
{
	UBlueprint* Blueprint = BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Rebuild"));
	UEdGraph* Graph = EventGraph(Blueprint);
	UK2Node_ExecutionSequence* Sequence = Place<UK2Node_ExecutionSequence>(Graph, [](UK2Node_ExecutionSequence*) {});
	Sequence->AddInputPin();
	UK2Node_IfThenElse* BranchA = Place<UK2Node_IfThenElse>(Graph, [](UK2Node_IfThenElse*) {});
	UK2Node_IfThenElse* BranchB = Place<UK2Node_IfThenElse>(Graph, [](UK2Node_IfThenElse*) {});
	const K2* Schema = GetDefault<K2>();
	ASSERT_TRUE(Schema->TryCreateConnection(Sequence->GetThenPinGivenIndex(0), BranchA->GetExecPin()));
	ASSERT_TRUE(Schema->TryCreateConnection(Sequence->GetThenPinGivenIndex(2), BranchB->GetExecPin()));
	const FGuid Then0 = Sequence->GetThenPinGivenIndex(0)->PinId;

	Sequence->ReconstructNode(); // then_2 is no default pin: it has a link, so it stays as an orphan
	EXPECT_EQ(PinNames(Sequence), "execute,then_0,then_1,then_2");
	EXPECT_EQ(Sequence->GetThenPinGivenIndex(0)->PinId, Then0);
	EXPECT_TRUE(BranchA->GetExecPin()->LinkedTo.Contains(Sequence->GetThenPinGivenIndex(0)));
	EXPECT_TRUE(Sequence->GetThenPinGivenIndex(2)->bOrphanedPin);
	EXPECT_FALSE(Sequence->GetThenPinGivenIndex(0)->bOrphanedPin);

	// User pins get unique names.
	UEdGraph* Macro = Blueprint->MacroGraphs[0];
	UK2Node_EditablePinBase* Entry = Cast<UK2Node_EditablePinBase>(Macro->Nodes[0]);
	FEdGraphPinType IntType;
	IntType.PinCategory = K2::PC_Int;
	EXPECT_EQ(Utf8(Entry->CreateUserDefinedPin(FName(TEXT("In")), IntType, EGPD_Output)->PinName.ToString()), "In_0");
	EXPECT_EQ(Utf8(Entry->CreateUserDefinedPin(FName(TEXT("In")), IntType, EGPD_Output)->PinName.ToString()), "In_1");
	Entry->RemoveUserDefinedPinByName(FName(TEXT("In_0")));
	EXPECT_EQ(PinNames(Entry), "In,In_1");
}

TEST_F(FNodeTest, AllGraphsOrderAndLookups)
{
	UBlueprint* Blueprint = BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Graphs"));
	TArray<UEdGraph*> Graphs;
	Blueprint->GetAllGraphs(Graphs);
	std::string Names;
	for (const UEdGraph* Graph : Graphs) { Names += Utf8(Graph->GetName()) + " "; }
	EXPECT_EQ(Names, "UserConstructionScript ToggleDoor PrintTwice EventGraph ");
	for (UEdGraph* Graph : Graphs)
	{
		EXPECT_EQ(FBlueprintEditorUtils::FindBlueprintForGraph(Graph), Blueprint);
		for (UEdGraphNode* Node : Graph->Nodes) { EXPECT_EQ(FBlueprintEditorUtils::FindBlueprintForNode(Node), Blueprint); }
	}
	FBlueprintEditorUtils::RenameGraph(Blueprint->FunctionGraphs.Last(), TEXT("EventGraph")); // taken: unchanged
	EXPECT_EQ(Utf8(Blueprint->FunctionGraphs.Last()->GetName()), "ToggleDoor");
	FBlueprintEditorUtils::RenameGraph(Blueprint->FunctionGraphs.Last(), TEXT("OpenDoor"));
	EXPECT_EQ(Utf8(Blueprint->FunctionGraphs.Last()->GetName()), "OpenDoor");
}

TEST_F(FNodeTest, GenericFamiliesTakeTheirPinsFromReflection)
{
	UBlueprint* Blueprint = BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Families"));
	UEdGraph* Graph = EventGraph(Blueprint);
	UClass* Actor = FindClass(TEXT("/Script/Engine.Actor"));
	UClass* SaveAction = FindClass(TEXT("/Script/Engine.AsyncActionHandleSaveGame"));
	ASSERT_NE(SaveAction, nullptr);

	const UEdGraphNode* Async = Place<UK2Node_AsyncAction>(Graph, [SaveAction](UK2Node_AsyncAction* N) {
		N->ProxyFactoryFunctionName = FName(TEXT("AsyncLoadGameFromSlot"));
		N->ProxyFactoryClass = SaveAction;
		N->ProxyClass = SaveAction;
	});
	EXPECT_EQ(PinNames(Async), "execute,then,Completed,SaveGame,bSuccess,WorldContextObject,SlotName,UserIndex");
	EXPECT_EQ(Title(Async), "Async Load Game from Slot");
	EXPECT_TRUE(Async->FindPin(FName(TEXT("WorldContextObject")))->bHidden);

	const UEdGraphNode* KeyAxis = Place<UK2Node_GetInputAxisKeyValue>(Graph, [Actor](UK2Node_GetInputAxisKeyValue* N) {
		N->FunctionReference.SetExternalMember(FName(TEXT("GetInputAxisKeyValue")), Actor);
	});
	EXPECT_EQ(PinNames(KeyAxis), "self,InputAxisKey,ReturnValue");
	const UEdGraphNode* NamedAxis = Place<UK2Node_GetInputAxisValue>(Graph, [Actor](UK2Node_GetInputAxisValue* N) {
		N->FunctionReference.SetExternalMember(FName(TEXT("GetInputAxisValue")), Actor);
		N->InputAxisName = FName(TEXT("Turn"));
	});
	EXPECT_EQ(Title(NamedAxis), "Turn");

	const UEdGraphNode* Names = Place<UK2Node_SwitchName>(Graph, [](UK2Node_SwitchName* N) { N->PinNames = { FName(TEXT("Walk")), FName(TEXT("Run")) }; });
	EXPECT_EQ(Title(Names), "Switch on Name");
	EXPECT_NE(PinNames(Names).find("Walk,Run"), std::string::npos) << PinNames(Names);
	EXPECT_EQ(Names->FindPin(FName(TEXT("Selection")))->PinType.PinCategory, K2::PC_Name);

	const UEdGraphNode* Assign = Place<UK2Node_AssignDelegate>(Graph, [Actor](UK2Node_AssignDelegate* N) {
		N->DelegateReference.SetExternalMember(FName(TEXT("OnActorBeginOverlap")), Actor);
	});
	EXPECT_EQ(Title(Assign), "Assign On Actor Begin Overlap");
	EXPECT_NE(Assign->FindPin(FName(TEXT("Delegate"))), nullptr);
}
