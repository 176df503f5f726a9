#include "MaterialGraph/MaterialGraph.h"
#include "MaterialGraph/MaterialGraphNode.h"
#include "MaterialGraph/MaterialGraphNode_Root.h"
#include "MaterialGraph/MaterialGraphSchema.h"
#include "Materials/Material.h"
#include "Materials/MaterialFunction.h"

namespace
{
	const FName InputPinName(TEXT("Input"));
	const FName OutputPinName(TEXT("Output"));

	/** A single-channel mask names its channel; a wider one has no sub-category. */
	FName MaskSubCategory(const FExpressionOutput& Output)
	{
		const int32 Channels = Output.MaskR + Output.MaskG + Output.MaskB + Output.MaskA;
		if (!Output.Mask || Channels != 1) { return NAME_None; }
		return Output.MaskR ? UMaterialGraphSchema::PSC_Red : Output.MaskG ? UMaterialGraphSchema::PSC_Green : Output.MaskB ? UMaterialGraphSchema::PSC_Blue : UMaterialGraphSchema::PSC_Alpha;
	}

	UObject* ExpressionOwner(const UMaterialGraph* Graph)
	{
		if (!Graph) { return nullptr; }
		return Graph->Material ? (UObject*)Graph->Material.Get() : (UObject*)Graph->MaterialFunction.Get();
	}
}

const FName UMaterialGraphSchema::PC_Mask(TEXT("mask"));
const FName UMaterialGraphSchema::PC_Required(TEXT("required"));
const FName UMaterialGraphSchema::PC_Optional(TEXT("optional"));
const FName UMaterialGraphSchema::PC_MaterialInput(TEXT("materialinput"));
const FName UMaterialGraphSchema::PSC_Red(TEXT("red"));
const FName UMaterialGraphSchema::PSC_Green(TEXT("green"));
const FName UMaterialGraphSchema::PSC_Blue(TEXT("blue"));
const FName UMaterialGraphSchema::PSC_Alpha(TEXT("alpha"));

// ---------------------------------------------------------------------------------------------
// Schema

const FPinConnectionResponse UMaterialGraphSchema::CanCreateConnection(const UEdGraphPin* A, const UEdGraphPin* B) const
{
	if (!A || !B || A == B || A->GetOwningNode() == B->GetOwningNode())
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("Both are on the same node"));
	}
	if (A->Direction == B->Direction)
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("Directions are not compatible"));
	}
	if (A->bNotConnectable || B->bNotConnectable)
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("Pin is not connectable"));
	}
	const UEdGraphPin* Input = A->Direction == EGPD_Input ? A : B;
	if (Input->LinkedTo.Num() > 0)
	{
		return FPinConnectionResponse(Input == A ? CONNECT_RESPONSE_BREAK_OTHERS_A : CONNECT_RESPONSE_BREAK_OTHERS_B, TEXT("Replace existing input connections"));
	}
	return FPinConnectionResponse(CONNECT_RESPONSE_MAKE, TEXT(""));
}

bool UMaterialGraphSchema::ArePinsCompatible(const UEdGraphPin* PinA, const UEdGraphPin* PinB, const UClass*, bool) const
{
	return CanCreateConnection(PinA, PinB).Response != CONNECT_RESPONSE_DISALLOW;
}

void UMaterialGraphSchema::CreateDefaultNodesForGraph(UEdGraph& Graph) const
{
	if (UMaterialGraph* MaterialGraph = Cast<UMaterialGraph>(&Graph)) { MaterialGraph->RebuildGraph(); }
}

// ---------------------------------------------------------------------------------------------
// Base node

bool UMaterialGraphNode_Base::CanCreateUnderSpecifiedSchema(const UEdGraphSchema* Schema) const
{
	return Schema && Schema->IsA(UMaterialGraphSchema::StaticClass());
}

void UMaterialGraphNode_Base::NodeConnectionListChanged()
{
	if (UMaterialGraph* Graph = GetMaterialGraph()) { Graph->LinkMaterialExpressionsFromGraph(); }
}

UMaterialGraph* UMaterialGraphNode_Base::GetMaterialGraph() const
{
	return Cast<UMaterialGraph>(GetOuter());
}

UEdGraphPin* UMaterialGraphNode_Base::GetInputPin(int32 InputIndex) const
{
	const TArray<UEdGraphPin*> Inputs = GetPinsOfDirection(EGPD_Input);
	return Inputs.IsValidIndex(InputIndex) ? Inputs[InputIndex] : nullptr;
}

TArray<UEdGraphPin*> UMaterialGraphNode_Base::GetPinsOfDirection(EEdGraphPinDirection Direction) const
{
	TArray<UEdGraphPin*> Result;
	for (UEdGraphPin* Pin : Pins)
	{
		if (Pin && Pin->Direction == Direction) { Result.Add(Pin); }
	}
	return Result;
}

// ---------------------------------------------------------------------------------------------
// Expression node

FName UMaterialGraphNode::GetInputPinName(int32 InputIndex) const
{
	const FName Name = MaterialExpression ? MaterialExpression->GetInputName(InputIndex) : NAME_None;
	return Name.IsNone() ? InputPinName : Name;
}

void UMaterialGraphNode::AllocateDefaultPins()
{
	if (!MaterialExpression) { return; }
	const int32 Count = MaterialExpression->CountInputs();
	for (int32 Index = 0; Index < Count; ++Index)
	{
		if (!MaterialExpression->GetInput(Index)) { continue; }
		const FName Category = MaterialExpression->IsInputConnectionRequired(Index) ? UMaterialGraphSchema::PC_Required : UMaterialGraphSchema::PC_Optional;
		UEdGraphPin* Pin = CreatePin(EGPD_Input, Category, GetInputPinName(Index));
		if (MaterialExpression->GetInputName(Index).IsNone()) { Pin->PinFriendlyName = FText::FromString(TEXT(" ")); }
	}
	const TArray<FExpressionOutput>& Outputs = MaterialExpression->GetOutputs();
	for (int32 Index = 0; Index < Outputs.Num(); ++Index)
	{
		const FExpressionOutput& Output = Outputs[Index];
		FName Name = Output.OutputName;
		const bool bUnnamed = Name.IsNone();
		if (bUnnamed) { Name = Index == 0 ? OutputPinName : FName(*FString::Printf(TEXT("Output%d"), Index + 1)); }
		UEdGraphPin* Pin = CreatePin(EGPD_Output, Output.Mask ? UMaterialGraphSchema::PC_Mask : NAME_None, MaskSubCategory(Output), Name);
		if (bUnnamed) { Pin->PinFriendlyName = FText::FromString(TEXT(" ")); }
	}
}

void UMaterialGraphNode::PostPlacedNewNode()
{
	if (MaterialExpression)
	{
		NodePosX = MaterialExpression->MaterialExpressionEditorX;
		NodePosY = MaterialExpression->MaterialExpressionEditorY;
	}
}

void UMaterialGraphNode::PostPasteNode()
{
	// The expression came inside the node's text: it belongs to the graph's material (or function).
	UMaterialExpression* Pasted = nullptr;
	TArray<UObject*> Children;
	GetObjectsWithOuter(this, Children, false);
	for (UObject* Child : Children)
	{
		if (UMaterialExpression* Expression = Cast<UMaterialExpression>(Child)) { Pasted = Expression; break; }
	}
	MaterialExpression = Pasted;
	UMaterialGraph* Graph = GetMaterialGraph();
	UObject* Owner = ExpressionOwner(Graph);
	if (!Pasted || !Owner) { return; }
	const FName Name = StaticFindObjectFast(nullptr, Owner, Pasted->GetFName()) ? MakeUniqueObjectName(Owner, Pasted->GetClass()) : Pasted->GetFName();
	Pasted->Rename(*Name.ToString(), Owner, REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty);
	Owner->Modify();
	if (Graph->Material) { Graph->Material->AddExpression(Pasted); }
	else { Graph->MaterialFunction->AddExpression(Pasted); }
	Pasted->GraphNode = this;
	Pasted->MaterialExpressionEditorX = NodePosX;
	Pasted->MaterialExpressionEditorY = NodePosY;
	if (!Pasted->MaterialExpressionGuid.IsValid()) { Pasted->UpdateMaterialExpressionGuid(true, false); }
}

void UMaterialGraphNode::PrepareForCopying()
{
	if (MaterialExpression && MaterialExpression->GetOuter() != this)
	{
		MaterialExpression->Rename(nullptr, this, REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty);
	}
}

void UMaterialGraphNode::PostCopyNode()
{
	UObject* Owner = ExpressionOwner(GetMaterialGraph());
	if (!Owner && MaterialExpression) { Owner = MaterialExpression->Material ? (UObject*)MaterialExpression->Material.Get() : (UObject*)MaterialExpression->Function.Get(); }
	if (MaterialExpression && Owner && MaterialExpression->GetOuter() == this)
	{
		MaterialExpression->Rename(nullptr, Owner, REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty);
	}
}

FText UMaterialGraphNode::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	if (!MaterialExpression) { return FText::FromString(TEXT("Material Expression")); }
	TArray<FString> Captions;
	MaterialExpression->GetCaption(Captions);
	if (Captions.Num() == 0) { return MaterialExpression->GetCreationName(); }
	if (TitleType == ENodeTitleType::FullTitle) { return FText::FromString(FString::Join(Captions, TEXT("\n"))); }
	return FText::FromString(Captions[0]);
}

UEdGraphPin* UMaterialGraphNode::GetInputPin(int32 InputIndex) const
{
	if (!MaterialExpression || !MaterialExpression->GetInput(InputIndex)) { return nullptr; }
	return FindPin(GetInputPinName(InputIndex), EGPD_Input);
}

UEdGraphPin* UMaterialGraphNode::GetOutputPin(int32 OutputIndex) const
{
	const TArray<UEdGraphPin*> Outputs = GetPinsOfDirection(EGPD_Output);
	return Outputs.IsValidIndex(OutputIndex) ? Outputs[OutputIndex] : nullptr;
}

int32 UMaterialGraphNode::GetOutputIndex(const UEdGraphPin* OutputPin) const
{
	return GetPinsOfDirection(EGPD_Output).IndexOfByKey(const_cast<UEdGraphPin*>(OutputPin));
}

// ---------------------------------------------------------------------------------------------
// Root node

void UMaterialGraphNode_Root::AllocateDefaultPins()
{
	if (!Material) { return; }
	for (int32 Property = 0; Property < MP_MAX; ++Property)
	{
		if (Material->GetExpressionInputForProperty((EMaterialProperty)Property))
		{
			CreatePin(EGPD_Input, UMaterialGraphSchema::PC_MaterialInput, UMaterial::GetPropertyInputName((EMaterialProperty)Property));
		}
	}
}

FText UMaterialGraphNode_Root::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(Material ? Material->GetName() : FString(TEXT("Material")));
}

UEdGraphPin* UMaterialGraphNode_Root::GetPropertyPin(EMaterialProperty Property) const
{
	if (!Material || !Material->GetExpressionInputForProperty(Property)) { return nullptr; }
	return FindPin(UMaterial::GetPropertyInputName(Property), EGPD_Input);
}

EMaterialProperty UMaterialGraphNode_Root::GetPropertyOfPin(const UEdGraphPin* Pin) const
{
	for (int32 Property = 0; Property < MP_MAX; ++Property)
	{
		if (Pin && GetPropertyPin((EMaterialProperty)Property) == Pin) { return (EMaterialProperty)Property; }
	}
	return MP_MAX;
}
