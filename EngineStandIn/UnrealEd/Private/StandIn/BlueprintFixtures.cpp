#include "StandIn/BlueprintFixtures.h"

#include "EdGraphSchema_K2.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Engine/SimpleConstructionScript.h"
#include "K2Node_CallFunction.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_Event.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_IfThenElse.h"
#include "K2Node_Tunnel.h"
#include "K2Node_VariableGet.h"
#include "K2Node_VariableSet.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "UObject/Package.h"

namespace
{
	using K2 = UEdGraphSchema_K2;

	template <typename NodeType, typename SetupType>
	NodeType* Place(UEdGraph* Graph, int32 X, int32 Y, SetupType&& Setup)
	{
		FGraphNodeCreator<NodeType> Creator(*Graph);
		NodeType* Node = Creator.CreateNode(false);
		Node->NodePosX = X;
		Node->NodePosY = Y;
		Setup(Node);
		Creator.Finalize();
		return Node;
	}

	UK2Node_CallFunction* PlaceCall(UEdGraph* Graph, const UFunction* Function, int32 X, int32 Y)
	{
		return Place<UK2Node_CallFunction>(Graph, X, Y, [Function](UK2Node_CallFunction* Node) { Node->SetFromFunction(Function); });
	}

	void Link(UEdGraphPin* From, UEdGraphPin* To)
	{
		check(From && To);
		verify(GetDefault<K2>()->TryCreateConnection(From, To));
	}

	FEdGraphPinType PinType(FName Category, UObject* SubObject = nullptr, FName SubCategory = NAME_None)
	{
		FEdGraphPinType Type;
		Type.PinCategory = Category;
		Type.PinSubCategory = SubCategory;
		Type.PinSubCategoryObject = SubObject;
		return Type;
	}

	UK2Node_Event* FindEvent(UEdGraph* Graph, const TCHAR* FunctionName)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			UK2Node_Event* Event = Cast<UK2Node_Event>(Node);
			if (Event && Event->EventReference.GetMemberName() == FName(FunctionName)) { return Event; }
		}
		return nullptr;
	}
}

namespace UE::StandIn
{
	UEdGraphNode* FindNodeByTitle(const UEdGraph* Graph, const FString& Title)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			FString FirstLine = Node ? Node->GetNodeTitle(ENodeTitleType::FullTitle).ToString() : FString();
			FirstLine.Split(TEXT("\n"), &FirstLine, nullptr);
			if (Node && FirstLine.Equals(Title)) { return Node; }
		}
		return nullptr;
	}

	UBlueprint* MakeFixtureBlueprint(const FString& PackageName, const TCHAR* ParentPath)
	{
		UClass* Parent = FindObject<UClass>(nullptr, ParentPath);
		check(Parent);
		int32 Slash = INDEX_NONE;
		PackageName.FindLastChar('/', Slash);
		const FString AssetName = PackageName.Mid(Slash + 1);
		UPackage* Package = CreatePackage(*PackageName);
		UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(Parent, Package, FName(*AssetName), BPTYPE_Normal, UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
		check(Blueprint);
		return Blueprint;
	}

	UBlueprint* BuildActorBlueprintFixture(const FString& PackageName)
	{
		UClass* Actor = FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor"));
		UClass* Library = FindObject<UClass>(nullptr, TEXT("/Script/Engine.KismetSystemLibrary"));
		check(Actor && Library);
		UBlueprint* Blueprint = MakeFixtureBlueprint(PackageName, TEXT("/Script/Engine.Actor"));

		FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("bIsOpen")), PinType(K2::PC_Boolean), TEXT("false"));
		FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("OpenSpeed")), PinType(K2::PC_Real, nullptr, K2::PC_Double), TEXT("2.500000"));
		FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("Target")), PinType(K2::PC_Object, Actor));

		// A function that opens the door.
		UEdGraph* Toggle = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(TEXT("ToggleDoor")), UEdGraph::StaticClass(), K2::StaticClass());
		FBlueprintEditorUtils::AddFunctionGraph(Blueprint, Toggle, true, nullptr);
		UK2Node_FunctionEntry* Entry = nullptr;
		for (UEdGraphNode* Node : Toggle->Nodes) { if (!Entry) { Entry = Cast<UK2Node_FunctionEntry>(Node); } }
		UK2Node_VariableSet* SetOpen = Place<UK2Node_VariableSet>(Toggle, 300, 0, [](UK2Node_VariableSet* Node) { Node->VariableReference.SetSelfMember(FName(TEXT("bIsOpen"))); });
		SetOpen->FindPin(TEXT("bIsOpen"))->DefaultValue = TEXT("true");
		Link(Entry->FindPin(K2::PN_Then), SetOpen->GetExecPin());

		// A macro that passes execution through.
		UEdGraph* Macro = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(TEXT("PrintTwice")), UEdGraph::StaticClass(), K2::StaticClass());
		FBlueprintEditorUtils::AddMacroGraph(Blueprint, Macro, true, nullptr);
		TArray<UK2Node_Tunnel*> Tunnels;
		Macro->GetNodesOfClass(Tunnels);
		UK2Node_Tunnel* MacroIn = Tunnels[0]->bCanHaveOutputs ? Tunnels[0] : Tunnels[1];
		UK2Node_Tunnel* MacroOut = Tunnels[0]->bCanHaveOutputs ? Tunnels[1] : Tunnels[0];
		UEdGraphPin* InExec = MacroIn->CreateUserDefinedPin(FName(TEXT("In")), PinType(K2::PC_Exec), EGPD_Output);
		UEdGraphPin* OutExec = MacroOut->CreateUserDefinedPin(FName(TEXT("Out")), PinType(K2::PC_Exec), EGPD_Input);
		Link(InExec, OutExec);

		// The event graph: BeginPlay branches on bIsOpen.
		UEdGraph* EventGraph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
		UK2Node_Event* BeginPlay = FindEvent(EventGraph, TEXT("ReceiveBeginPlay"));
		check(BeginPlay);
		BeginPlay->EnabledState = ENodeEnabledState::Enabled;
		UK2Node_IfThenElse* Branch = Place<UK2Node_IfThenElse>(EventGraph, 300, 0, [](UK2Node_IfThenElse*) {});
		UK2Node_VariableGet* GetOpen = Place<UK2Node_VariableGet>(EventGraph, 100, 150, [](UK2Node_VariableGet* Node) { Node->VariableReference.SetSelfMember(FName(TEXT("bIsOpen"))); });
		UK2Node_CallFunction* PrintOpen = PlaceCall(EventGraph, Library->FindFunctionByName(FName(TEXT("PrintString"))), 600, -100);
		PrintOpen->FindPin(TEXT("InString"))->DefaultValue = TEXT("Already open");
		UK2Node_CallFunction* CallToggle = PlaceCall(EventGraph, Blueprint->SkeletonGeneratedClass->FindFunctionByName(FName(TEXT("ToggleDoor"))), 600, 100);
		Link(BeginPlay->FindPin(K2::PN_Then), Branch->GetExecPin());
		Link(GetOpen->FindPin(TEXT("bIsOpen")), Branch->GetConditionPin());
		Link(Branch->GetThenPin(), PrintOpen->GetExecPin());
		Link(Branch->GetElsePin(), CallToggle->GetExecPin());

		UK2Node_CustomEvent* Opened = Place<UK2Node_CustomEvent>(EventGraph, 0, 400, [](UK2Node_CustomEvent* Node) { Node->CustomFunctionName = FName(TEXT("OnOpened")); });
		UK2Node_CallFunction* PrintOpened = PlaceCall(EventGraph, Library->FindFunctionByName(FName(TEXT("PrintString"))), 300, 400);
		PrintOpened->FindPin(TEXT("InString"))->DefaultValue = TEXT("Opened");
		Link(Opened->FindPin(K2::PN_Then), PrintOpened->GetExecPin());

		FCompilerResultsLog Log;
		FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
		return Blueprint;
	}

	UBlueprint* BuildCharacterBlueprintFixture(const FString& PackageName)
	{
		UBlueprint* Blueprint = MakeFixtureBlueprint(PackageName, TEXT("/Script/Engine.Character"));
		UClass* Library = FindObject<UClass>(nullptr, TEXT("/Script/Engine.KismetSystemLibrary"));
		USimpleConstructionScript* Script = Blueprint->SimpleConstructionScript;
		check(Script && Library);
		USCS_Node* Boom = Script->CreateNode(FindObject<UClass>(nullptr, TEXT("/Script/Engine.SpringArmComponent")), FName(TEXT("CameraBoom")));
		Script->AddNode(Boom);
		Boom->AddChildNode(Script->CreateNode(FindObject<UClass>(nullptr, TEXT("/Script/Engine.CameraComponent")), FName(TEXT("FollowCamera"))));
		Script->AddNode(Script->CreateNode(FindObject<UClass>(nullptr, TEXT("/Script/Engine.StaticMeshComponent")), FName(TEXT("Weapon"))));
		FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("Health")), PinType(K2::PC_Real, nullptr, K2::PC_Double), TEXT("100.000000"));

		UEdGraph* EventGraph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
		UK2Node_Event* BeginPlay = FindEvent(EventGraph, TEXT("ReceiveBeginPlay"));
		check(BeginPlay);
		BeginPlay->EnabledState = ENodeEnabledState::Enabled;
		UK2Node_CallFunction* Print = PlaceCall(EventGraph, Library->FindFunctionByName(FName(TEXT("PrintString"))), 300, 0);
		Print->FindPin(TEXT("InString"))->DefaultValue = TEXT("Ready");
		Link(BeginPlay->FindPin(K2::PN_Then), Print->GetExecPin());

		FCompilerResultsLog Log;
		FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
		return Blueprint;
	}
}
