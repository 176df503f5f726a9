#include "MaterialGraph/MaterialGraph.h"
#include "MaterialGraph/MaterialGraphNode_Comment.h"
#include "Materials/MaterialExpressionComment.h"

#include "MaterialGraph/MaterialGraphNode.h"
#include "MaterialGraph/MaterialGraphNode_Root.h"
#include "MaterialGraph/MaterialGraphSchema.h"
#include "Materials/Material.h"
#include "Materials/MaterialFunction.h"
#include "StandIn/MaterialSeams.h"

namespace
{
	/** The expression and output index an input pin is linked to (the first link that reaches an expression node). */
	bool TraceInputPin(const UEdGraphPin* Pin, UMaterialExpression*& OutExpression, int32& OutOutputIndex)
	{
		OutExpression = nullptr;
		OutOutputIndex = 0;
		if (!Pin) { return false; }
		for (const UEdGraphPin* Other : Pin->LinkedTo)
		{
			const UMaterialGraphNode* Source = Other ? Cast<UMaterialGraphNode>(Other->GetOwningNode()) : nullptr;
			if (Source && Source->MaterialExpression)
			{
				OutExpression = Source->MaterialExpression;
				OutOutputIndex = FMath::Max(0, Source->GetOutputIndex(Other));
				return true;
			}
		}
		return false;
	}

	/** Writes a traced link into an input; records the owner first when the value changes. */
	void WriteInput(UObject* Owner, FExpressionInput& Input, UMaterialExpression* Expression, int32 OutputIndex)
	{
		if (Input.Expression == Expression && Input.OutputIndex == OutputIndex) { return; }
		Owner->Modify();
		Input.Connect(OutputIndex, Expression);
	}

	/** Undo restores the model; an open graph of it is made again from it. */
	void RebuildGraphAfterUndo(UObject* MaterialOrFunction)
	{
		UObject* GraphObject = nullptr;
		if (UMaterial* Material = Cast<UMaterial>(MaterialOrFunction)) { GraphObject = Material->MaterialGraph; }
		else if (UMaterialFunction* Function = Cast<UMaterialFunction>(MaterialOrFunction)) { GraphObject = Function->MaterialGraph; }
		if (UMaterialGraph* Graph = Cast<UMaterialGraph>(GraphObject)) { Graph->RebuildGraph(); }
	}

	struct FMaterialGraphUndoRegistrar
	{
		FMaterialGraphUndoRegistrar() { UE::StandIn::SetMaterialPostUndoHook(&RebuildGraphAfterUndo); }
	};
	FMaterialGraphUndoRegistrar GMaterialGraphUndoRegistrar;

	void LinkPins(UEdGraphPin* InputPin, const FExpressionInput* Input, UMaterialGraph* Graph)
	{
		if (!InputPin || !Input || !Input->Expression) { return; }
		UMaterialGraphNode* Source = Cast<UMaterialGraphNode>(Input->Expression->GraphNode.Get());
		if (!Source || Source->GetGraph() != Graph) { return; }
		if (UEdGraphPin* OutputPin = Source->GetOutputPin(Input->OutputIndex))
		{
			InputPin->MakeLinkTo(OutputPin);
		}
	}
}

const TArray<TObjectPtr<UMaterialExpression>>& UMaterialGraph::GetExpressions() const
{
	static const TArray<TObjectPtr<UMaterialExpression>> None;
	if (Material) { return Material->GetExpressions(); }
	return MaterialFunction ? MaterialFunction->GetExpressions() : None;
}

void UMaterialGraph::RebuildGraph()
{
	check(IsInGameThread());
	for (UEdGraphNode* Node : Nodes)
	{
		if (!Node) { continue; }
		Node->BreakAllNodeLinks();
		Node->MarkAsGarbage();
	}
	Nodes.Reset();
	RootNode = nullptr;
	if (Material)
	{
		RootNode = NewObject<UMaterialGraphNode_Root>(this, NAME_None, RF_Transactional);
		RootNode->Material = Material;
		RootNode->CreateNewGuid();
		RootNode->AllocateDefaultPins();
		Nodes.Add(RootNode);
	}
	for (UMaterialExpression* Expression : GetExpressions())
	{
		if (Expression) { AddExpression(Expression); }
	}
	const TArray<TObjectPtr<UMaterialExpressionComment>>* Comments = Material ? &Material->EditorComments
		: MaterialFunction ? &MaterialFunction->FunctionEditorComments : nullptr;
	for (UMaterialExpressionComment* Comment : Comments ? *Comments : TArray<TObjectPtr<UMaterialExpressionComment>>())
	{
		if (Comment) { AddComment(Comment); }
	}
	LinkGraphNodesFromMaterial();
	NotifyGraphChanged();
}

UMaterialGraphNode* UMaterialGraph::AddExpression(UMaterialExpression* Expression, bool bUserInvoked)
{
	if (!Expression) { return nullptr; }
	UMaterialGraphNode* Node = NewObject<UMaterialGraphNode>(this, NAME_None, RF_Transactional);
	Node->MaterialExpression = Expression;
	Node->NodePosX = Expression->MaterialExpressionEditorX;
	Node->NodePosY = Expression->MaterialExpressionEditorY;
	Node->CreateNewGuid();
	Node->AllocateDefaultPins();
	Expression->GraphNode = Node;
	Nodes.Add(Node);
	return Node;
}

UMaterialGraphNode_Comment* UMaterialGraph::AddComment(UMaterialExpressionComment* Comment)
{
	if (!Comment) { return nullptr; }
	UMaterialGraphNode_Comment* Node = NewObject<UMaterialGraphNode_Comment>(this, NAME_None, RF_Transactional);
	Node->MaterialExpressionComment = Comment;
	Node->CreateNewGuid();
	Node->PostPlacedNewNode();
	Comment->GraphNode = Node;
	Nodes.Add(Node);
	return Node;
}

void UMaterialGraph::LinkGraphNodesFromMaterial()
{
	for (UEdGraphNode* Node : Nodes)
	{
		if (Node) { Node->BreakAllNodeLinks(); }
	}
	for (UEdGraphNode* Node : Nodes)
	{
		UMaterialGraphNode* ExpressionNode = Cast<UMaterialGraphNode>(Node);
		if (!ExpressionNode || !ExpressionNode->MaterialExpression) { continue; }
		UMaterialExpression* Expression = ExpressionNode->MaterialExpression;
		const int32 Count = Expression->CountInputs();
		for (int32 Index = 0; Index < Count; ++Index)
		{
			LinkPins(ExpressionNode->GetInputPin(Index), Expression->GetInput(Index), this);
		}
	}
	if (RootNode && Material)
	{
		for (int32 Property = 0; Property < MP_MAX; ++Property)
		{
			LinkPins(RootNode->GetPropertyPin((EMaterialProperty)Property), Material->GetExpressionInputForProperty((EMaterialProperty)Property), this);
		}
	}
}

void UMaterialGraph::LinkMaterialExpressionsFromGraph()
{
	for (UEdGraphNode* Node : Nodes)
	{
		UMaterialGraphNode* ExpressionNode = Cast<UMaterialGraphNode>(Node);
		if (!ExpressionNode || !ExpressionNode->MaterialExpression) { continue; }
		UMaterialExpression* Expression = ExpressionNode->MaterialExpression;
		if (Expression->MaterialExpressionEditorX != Node->NodePosX || Expression->MaterialExpressionEditorY != Node->NodePosY)
		{
			Expression->Modify();
			Expression->MaterialExpressionEditorX = Node->NodePosX;
			Expression->MaterialExpressionEditorY = Node->NodePosY;
		}
		const int32 Count = Expression->CountInputs();
		for (int32 Index = 0; Index < Count; ++Index)
		{
			FExpressionInput* Input = Expression->GetInput(Index);
			if (!Input) { continue; }
			UMaterialExpression* Source = nullptr;
			int32 OutputIndex = 0;
			TraceInputPin(ExpressionNode->GetInputPin(Index), Source, OutputIndex);
			WriteInput(Expression, *Input, Source, OutputIndex);
		}
	}
	if (RootNode && Material)
	{
		for (int32 Property = 0; Property < MP_MAX; ++Property)
		{
			FExpressionInput* Input = Material->GetExpressionInputForProperty((EMaterialProperty)Property);
			if (!Input) { continue; }
			UMaterialExpression* Source = nullptr;
			int32 OutputIndex = 0;
			TraceInputPin(RootNode->GetPropertyPin((EMaterialProperty)Property), Source, OutputIndex);
			WriteInput(Material, *Input, Source, OutputIndex);
		}
	}
}

UMaterialGraph* UMaterialGraph::StandInCreateGraph(UMaterial* InMaterial)
{
	if (!InMaterial) { return nullptr; }
	if (!InMaterial->MaterialGraph)
	{
		UMaterialGraph* Graph = NewObject<UMaterialGraph>(InMaterial, NAME_None, RF_Transient | RF_Transactional);
		Graph->Schema = UMaterialGraphSchema::StaticClass();
		Graph->Material = InMaterial;
		InMaterial->MaterialGraph = Graph;
	}
	InMaterial->MaterialGraph->RebuildGraph();
	return InMaterial->MaterialGraph;
}

UMaterialGraph* UMaterialGraph::StandInCreateGraph(UMaterialFunction* InFunction)
{
	if (!InFunction) { return nullptr; }
	if (!InFunction->MaterialGraph)
	{
		UMaterialGraph* Graph = NewObject<UMaterialGraph>(InFunction, NAME_None, RF_Transient | RF_Transactional);
		Graph->Schema = UMaterialGraphSchema::StaticClass();
		Graph->MaterialFunction = InFunction;
		InFunction->MaterialGraph = Graph;
	}
	InFunction->MaterialGraph->RebuildGraph();
	return InFunction->MaterialGraph;
}
