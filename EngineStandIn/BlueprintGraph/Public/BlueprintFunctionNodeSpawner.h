// UBlueprintFunctionNodeSpawner: a call of one reflected function (node class UK2Node_CallFunction).
// Menu texts: the function's "DisplayName" metadata or its spaced name, its "Category" and "Keywords" metadata
// and its tooltip. GetFunction is null once the function is gone; Invoke then makes nothing.
#pragma once

#include "CoreMinimal.h"
#include "BlueprintNodeSpawner.h"

class UFunction;

class BLUEPRINTGRAPH_API UBlueprintFunctionNodeSpawner : public UBlueprintNodeSpawner
{
	DECLARE_CLASS(UBlueprintFunctionNodeSpawner, UBlueprintNodeSpawner, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UBlueprintFunctionNodeSpawner() = default;

	/** Null when Function is null. */
	static UBlueprintFunctionNodeSpawner* Create(const UFunction* Function, UObject* Outer = nullptr);

	const UFunction* GetFunction() const { return Function.Get(); }
	UEdGraphNode* Invoke(UEdGraph* ParentGraph, const FBindingSet& Bindings, const FVector2D Location) const override;

protected:
	void CustomizeSpawnedNode(UEdGraphNode* Node, bool bIsTemplateNode) const override;
	void FillDefaultUiSpec(FBlueprintActionUiSpec& Spec) const override;

private:
	TWeakObjectPtr<UFunction> Function;
};
