/*
 * Keeps a material function's expressions and derives its signature from them: input and output
 * nodes become entries sorted by SortPriority, from which function call expressions build their
 * pins. AddExpression makes sure these nodes have an id, because a call restores its links by
 * input id. Nothing here compiles; undo just runs the shared hook.
 */
#include "Materials/MaterialFunction.h"

#include "Materials/MaterialExpressionFunctionInput.h"
#include "Materials/MaterialExpressionFunctionOutput.h"
#include "StandIn/MaterialSeams.h"

const TArray<TObjectPtr<UMaterialExpression>>& UMaterialFunctionInterface::GetExpressions() const
{
	// The method returns a reference, so the empty list has to outlive the call.
	static const TArray<TObjectPtr<UMaterialExpression>> None;
	return None;
}

// Appends without clearing, so the caller must empty both arrays first, as
// UpdateFromFunctionResource does.
void UMaterialFunction::GetInputsAndOutputs(TArray<FFunctionExpressionInput>& OutInputs, TArray<FFunctionExpressionOutput>& OutOutputs) const
{
	for (UMaterialExpression* Expression : FunctionExpressions)
	{
		if (UMaterialExpressionFunctionInput* Input = Cast<UMaterialExpressionFunctionInput>(Expression))
		{
			FFunctionExpressionInput& Entry = OutInputs.AddDefaulted_GetRef();
			Entry.ExpressionInput = Input;
			Entry.ExpressionInputId = Input->Id;
			Entry.Input.InputName = Input->InputName;
		}
		else if (UMaterialExpressionFunctionOutput* Output = Cast<UMaterialExpressionFunctionOutput>(Expression))
		{
			FFunctionExpressionOutput& Entry = OutOutputs.AddDefaulted_GetRef();
			Entry.ExpressionOutput = Output;
			Entry.ExpressionOutputId = Output->Id;
			Entry.Output.OutputName = Output->OutputName;
		}
	}
	// Stable: nodes of equal priority keep their expression order.
	OutInputs.StableSort([](const FFunctionExpressionInput& A, const FFunctionExpressionInput& B) { return A.ExpressionInput->SortPriority < B.ExpressionInput->SortPriority; });
	// Links store an output's position, so changing a SortPriority can change what a saved
	// OutputIndex selects.
	OutOutputs.StableSort([](const FFunctionExpressionOutput& A, const FFunctionExpressionOutput& B) { return A.ExpressionOutput->SortPriority < B.ExpressionOutput->SortPriority; });
}

void UMaterialFunction::AddExpression(UMaterialExpression* Expression)
{
	if (!Expression || FunctionExpressions.Contains(Expression)) { return; }
	Expression->Function = this;
	Expression->Material = nullptr;
	// An id that is already valid is kept, so calls that know it can still match their links.
	if (UMaterialExpressionFunctionInput* Input = Cast<UMaterialExpressionFunctionInput>(Expression)) { if (!Input->Id.IsValid()) { Input->Id = FGuid::NewGuid(); } }
	if (UMaterialExpressionFunctionOutput* Output = Cast<UMaterialExpressionFunctionOutput>(Expression)) { if (!Output->Id.IsValid()) { Output->Id = FGuid::NewGuid(); } }
	FunctionExpressions.Add(Expression);
}

void UMaterialFunction::RemoveExpression(UMaterialExpression* Expression)
{
	if (!Expression) { return; }
	FunctionExpressions.Remove(Expression);
	for (UMaterialExpression* Other : FunctionExpressions)
	{
		if (!Other) { continue; }
		for (FExpressionInput* Input : Other->GetInputs())
		{
			// Cuts links to the removed node, which the remaining nodes would otherwise still lead
			// to.
			if (Input->Expression == Expression) { Input->Connect(0, nullptr); }
		}
	}
}

void UMaterialFunction::PostEditUndo()
{
	Super::PostEditUndo();
	UE::StandIn::RunMaterialPostUndoHook(this);
}
