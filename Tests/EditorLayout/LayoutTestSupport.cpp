#include "LayoutTestSupport.h"

#include "EdGraphNode_Comment.h"
#include "EdGraphSchema_K2.h"
#include "Engine/Blueprint.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "K2Node_CallFunction.h"
#include "K2Node_CustomEvent.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "MaterialGraph/MaterialGraph.h"
#include "MaterialGraph/MaterialGraphSchema.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/Package.h"

IMPLEMENT_CLASS(ULayoutTestNode)

namespace OrvaneLayoutTest
{
	using K2 = UEdGraphSchema_K2;

	std::string Utf8(const FString& Text)
	{
		return TCHAR_TO_UTF8(*Text);
	}

	void FLayoutTest::SetUp()
	{
		UE::StandIn::InitializeObjectSystem();
	}

	void FLayoutTest::TearDown()
	{
		UE::StandIn::ResetObjectsForTest();
	}

	UEdGraph* FLayoutTest::MakeBlueprintGraph(const TCHAR* Name)
	{
		UPackage* Package = CreatePackage(*(FString(TEXT("/Game/LayoutTests/")) + Name));
		UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor")), Package,
			FName(Name), BPTYPE_Normal, UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
		EXPECT_NE(Blueprint, nullptr);
		UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
		EXPECT_NE(Graph, nullptr);
		// Tests place their own nodes: the editor's starter events would only get in the way.
		Graph->Nodes.Reset();
		return Graph;
	}

	UEdGraph* FLayoutTest::MakeMaterialGraph()
	{
		UPackage* Package = CreatePackage(TEXT("/Game/LayoutTests/M_Layout"));
		UEdGraph* Graph = NewObject<UMaterialGraph>(Package, FName(TEXT("MaterialGraph")), RF_Transactional);
		Graph->Schema = UMaterialGraphSchema::StaticClass();
		return Graph;
	}

	ULayoutTestNode* FLayoutTest::AddNode(UEdGraph* Graph, const TCHAR* Name, int32 X, int32 Y, const FPins& Pins)
	{
		ULayoutTestNode* Node = NewObject<ULayoutTestNode>(Graph, FName(Name), RF_Transactional);
		Node->CreateNewGuid();
		Node->NodePosX = X;
		Node->NodePosY = Y;
		for (int32 I = 0; I < Pins.ExecIn; ++I) { Node->CreatePin(EGPD_Input, K2::PC_Exec, FName(*FString::Printf(TEXT("ExecIn%d"), I))); }
		for (int32 I = 0; I < Pins.DataIn; ++I) { Node->CreatePin(EGPD_Input, K2::PC_Int, FName(*FString::Printf(TEXT("DataIn%d"), I))); }
		for (int32 I = 0; I < Pins.ExecOut; ++I) { Node->CreatePin(EGPD_Output, K2::PC_Exec, FName(*FString::Printf(TEXT("ExecOut%d"), I))); }
		for (int32 I = 0; I < Pins.DataOut; ++I) { Node->CreatePin(EGPD_Output, K2::PC_Int, FName(*FString::Printf(TEXT("DataOut%d"), I))); }
		Graph->AddNode(Node, false, false);
		return Node;
	}

	UEdGraphNode_Comment* FLayoutTest::AddComment(UEdGraph* Graph, int32 X, int32 Y, int32 Width, int32 Height)
	{
		UEdGraphNode_Comment* Comment = NewObject<UEdGraphNode_Comment>(Graph, NAME_None, RF_Transactional);
		Comment->CreateNewGuid();
		Comment->NodePosX = X;
		Comment->NodePosY = Y;
		Comment->NodeWidth = Width;
		Comment->NodeHeight = Height;
		Graph->AddNode(Comment, false, false);
		return Comment;
	}

	UK2Node_CustomEvent* FLayoutTest::AddCustomEvent(UEdGraph* Graph, const TCHAR* EventName, int32 X, int32 Y)
	{
		FGraphNodeCreator<UK2Node_CustomEvent> Creator(*Graph);
		UK2Node_CustomEvent* Event = Creator.CreateNode(false);
		Event->CustomFunctionName = FName(EventName);
		Event->NodePosX = X;
		Event->NodePosY = Y;
		Creator.Finalize();
		return Event;
	}

	UK2Node_CallFunction* FLayoutTest::AddPrint(UEdGraph* Graph, int32 X, int32 Y)
	{
		const UClass* Library = FindObject<UClass>(nullptr, TEXT("/Script/Engine.KismetSystemLibrary"));
		EXPECT_NE(Library, nullptr);
		FGraphNodeCreator<UK2Node_CallFunction> Creator(*Graph);
		UK2Node_CallFunction* Print = Creator.CreateNode(false);
		Print->SetFromFunction(Library->FindFunctionByName(FName(TEXT("PrintString"))));
		Print->NodePosX = X;
		Print->NodePosY = Y;
		Creator.Finalize();
		return Print;
	}

	namespace
	{
		UEdGraphPin* NthPin(UEdGraphNode* Node, EEdGraphPinDirection Direction, bool bExec, int32 Index)
		{
			for (UEdGraphPin* Pin : Node->Pins)
			{
				if (Pin && Pin->Direction == Direction && (Pin->PinType.PinCategory == K2::PC_Exec) == bExec && Index-- == 0) { return Pin; }
			}
			ADD_FAILURE() << "no such pin on " << Utf8(Node->GetName());
			return nullptr;
		}
	}

	UEdGraphPin* FLayoutTest::ExecIn(UEdGraphNode* Node, int32 Index) { return NthPin(Node, EGPD_Input, true, Index); }
	UEdGraphPin* FLayoutTest::ExecOut(UEdGraphNode* Node, int32 Index) { return NthPin(Node, EGPD_Output, true, Index); }
	UEdGraphPin* FLayoutTest::DataIn(UEdGraphNode* Node, int32 Index) { return NthPin(Node, EGPD_Input, false, Index); }
	UEdGraphPin* FLayoutTest::DataOut(UEdGraphNode* Node, int32 Index) { return NthPin(Node, EGPD_Output, false, Index); }

	void FLayoutTest::Link(UEdGraphPin* From, UEdGraphPin* To)
	{
		ASSERT_TRUE(From && To);
		From->MakeLinkTo(To);
	}

	bool FLayoutTest::Overlap(const UEdGraphNode* A, const UEdGraphNode* B)
	{
		const FOrvaneAILayout::FRect RA = FOrvaneAILayout::NodeRect(A);
		const FOrvaneAILayout::FRect RB = FOrvaneAILayout::NodeRect(B);
		return RA.Right > RB.Left && RA.Left < RB.Right && RA.Bottom > RB.Top && RA.Top < RB.Bottom;
	}

	bool FLayoutTest::AnyOverlap(const TArray<UEdGraphNode*>& Nodes)
	{
		for (int32 A = 0; A < Nodes.Num(); ++A)
		{
			for (int32 B = A + 1; B < Nodes.Num(); ++B)
			{
				if (Overlap(Nodes[A], Nodes[B])) { return true; }
			}
		}
		return false;
	}

	int32 FLayoutTest::CountOfClass(const UEdGraph* Graph, const UClass* Class)
	{
		int32 Count = 0;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			Count += (Node && Node->IsA(Class)) ? 1 : 0;
		}
		return Count;
	}
}
