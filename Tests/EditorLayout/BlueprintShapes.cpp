#include "BlueprintShapes.h"

#include "EdGraph/EdGraph.h"
#include "EdGraphSchema_K2.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "K2Node_CallFunction.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_ExecutionSequence.h"
#include "K2Node_IfThenElse.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "UObject/Package.h"

#include <random>

namespace OrvaneLayoutShapes
{
	namespace
	{
		using K2 = UEdGraphSchema_K2;

		UFunction* LibraryFunction(const TCHAR* Name)
		{
			for (const TCHAR* Library : { TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("/Script/Engine.KismetMathLibrary"), TEXT("/Script/Engine.KismetStringLibrary") })
			{
				if (UClass* Class = FindObject<UClass>(nullptr, Library))
				{
					if (UFunction* Function = Class->FindFunctionByName(FName(Name))) { return Function; }
				}
			}
			return nullptr;
		}

		template <typename FNode>
		FNode* CreateNode(UEdGraph* Graph)
		{
			FGraphNodeCreator<FNode> Creator(*Graph);
			FNode* Node = Creator.CreateNode(false);
			Creator.Finalize();
			return Node;
		}

		UEdGraphPin* VisiblePin(UEdGraphNode* Node, EEdGraphPinDirection Direction, bool bExec, int32 Skip)
		{
			for (UEdGraphPin* Pin : Node->Pins)
			{
				if (Pin && !Pin->bHidden && Pin->Direction == Direction && (Pin->PinType.PinCategory == K2::PC_Exec) == bExec && Skip-- == 0) { return Pin; }
			}
			return nullptr;
		}

		/** How a shape grows: how often a new event starts, which kinds follow, and which open exec output they take. */
		struct FGrowth
		{
			int32 NewEventPercent = 0;
			int32 BranchPercent = 0;
			int32 SequencePercent = 0;
			int32 PrintPercent = 0; // the rest are pure additions
			bool bDataStaysInItsEvent = true;
			int32 OpenOutputsToChooseFrom = 3; // the newest ones; 0 for any
		};

		FGrowth GrowthOf(EShape Shape)
		{
			switch (Shape)
			{
			case EShape::ManySmallParts: return { 4, 12, 6, 42, true, 3 };
			case EShape::OnePart: return { 0, 12, 6, 42, false, 3 };
			case EShape::DeepBranching: return { 1, 36, 10, 34, true, 0 };
			}
			return {};
		}
	}

	const TCHAR* ShapeName(EShape Shape)
	{
		switch (Shape)
		{
		case EShape::ManySmallParts: return TEXT("small-parts");
		case EShape::OnePart: return TEXT("one-part");
		case EShape::DeepBranching: return TEXT("deep-branching");
		}
		return TEXT("");
	}

	UEdGraph* NewEventGraph(const FString& BlueprintName)
	{
		UPackage* Package = CreatePackage(*(TEXT("/Game/LayoutShapes/") + BlueprintName));
		UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor")), Package,
			FName(*BlueprintName), BPTYPE_Normal, UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
		UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
		Graph->Nodes.Reset();
		return Graph;
	}

	UEdGraphNode* AddNodeOfKind(UEdGraph* Graph, const FString& Kind, const FString& Name)
	{
		UEdGraphNode* Node = nullptr;
		if (Kind == TEXT("Event"))
		{
			FGraphNodeCreator<UK2Node_CustomEvent> Creator(*Graph);
			UK2Node_CustomEvent* Event = Creator.CreateNode(false);
			Event->CustomFunctionName = FName(*Name);
			Creator.Finalize();
			Node = Event;
		}
		else if (Kind == TEXT("Branch")) { Node = CreateNode<UK2Node_IfThenElse>(Graph); }
		else if (Kind == TEXT("Sequence")) { Node = CreateNode<UK2Node_ExecutionSequence>(Graph); }
		else
		{
			FGraphNodeCreator<UK2Node_CallFunction> Creator(*Graph);
			UK2Node_CallFunction* Call = Creator.CreateNode(false);
			Call->SetFromFunction(LibraryFunction(*Kind));
			Creator.Finalize();
			Node = Call;
		}
		Node->Rename(*Name, nullptr);
		return Node;
	}

	FString KindOf(const UEdGraphNode* Node)
	{
		if (const UK2Node_CallFunction* Call = Cast<UK2Node_CallFunction>(Node)) { return Call->FunctionReference.GetMemberName().ToString(); }
		if (Node->IsA<UK2Node_CustomEvent>()) { return TEXT("Event"); }
		return Node->IsA<UK2Node_IfThenElse>() ? TEXT("Branch") : TEXT("Sequence");
	}

	void Generate(UEdGraph* Graph, EShape Shape, int32 NodeCount, uint32 Seed)
	{
		const FGrowth Growth = GrowthOf(Shape);
		std::mt19937 Random(Seed);
		auto Between = [&Random](int32 Low, int32 High) { return Low + int32(Random() % uint32(High - Low + 1)); };
		int32 Counter = 0;
		auto Name = [&Counter](const TCHAR* Prefix) { return FString::Printf(TEXT("%s_%05d"), Prefix, Counter++); };
		TArray<UEdGraphPin*> OpenExec;
		TArray<UEdGraphPin*> IntOutputs;
		const int32 First = Graph->Nodes.Num();
		while (Graph->Nodes.Num() - First < NodeCount)
		{
			if (OpenExec.Num() == 0 || Between(0, 99) < Growth.NewEventPercent)
			{
				UEdGraphNode* Event = AddNodeOfKind(Graph, TEXT("Event"), Name(TEXT("Event")));
				OpenExec = { VisiblePin(Event, EGPD_Output, true, 0) };
				if (Growth.bDataStaysInItsEvent) { IntOutputs.Reset(); }
				continue;
			}
			const int32 Roll = Between(0, 99);
			const TCHAR* Kind = Roll < Growth.BranchPercent ? TEXT("Branch")
				: Roll < Growth.BranchPercent + Growth.SequencePercent ? TEXT("Sequence")
				: Roll < Growth.BranchPercent + Growth.SequencePercent + Growth.PrintPercent ? TEXT("PrintString") : TEXT("Add_IntInt");
			UEdGraphNode* Node = AddNodeOfKind(Graph, Kind, Name(Kind));
			if (FCString::Strcmp(Kind, TEXT("Add_IntInt")) == 0)
			{
				for (int32 Input = 0; Input < 2; ++Input)
				{
					if (IntOutputs.Num() > 0 && Between(0, 99) < 90) { IntOutputs[Between(0, IntOutputs.Num() - 1)]->MakeLinkTo(VisiblePin(Node, EGPD_Input, false, Input)); }
				}
				IntOutputs.Add(VisiblePin(Node, EGPD_Output, false, 0));
				continue;
			}
			const int32 Oldest = Growth.OpenOutputsToChooseFrom > 0 ? FMath::Max(0, OpenExec.Num() - Growth.OpenOutputsToChooseFrom) : 0;
			const int32 From = Between(Oldest, OpenExec.Num() - 1);
			OpenExec[From]->MakeLinkTo(VisiblePin(Node, EGPD_Input, true, 0));
			OpenExec.RemoveAt(From);
			for (int32 Output = 0; UEdGraphPin* Pin = VisiblePin(Node, EGPD_Output, true, Output); ++Output) { OpenExec.Add(Pin); }
			if (FCString::Strcmp(Kind, TEXT("PrintString")) == 0 && IntOutputs.Num() > 0 && Between(0, 99) < 90)
			{
				UEdGraphNode* Convert = AddNodeOfKind(Graph, TEXT("Conv_IntToString"), Name(TEXT("ToString")));
				IntOutputs[Between(0, IntOutputs.Num() - 1)]->MakeLinkTo(VisiblePin(Convert, EGPD_Input, false, 0));
				VisiblePin(Convert, EGPD_Output, false, 0)->MakeLinkTo(Node->FindPin(TEXT("InString")));
			}
		}
	}
}
