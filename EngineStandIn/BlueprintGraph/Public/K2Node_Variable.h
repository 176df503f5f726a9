// Nodes on a member variable: the Blueprint's own (self context) or another class's (with a target pin).
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"
#include "Engine/MemberReference.h"

class BLUEPRINTGRAPH_API UK2Node_Variable : public UK2Node
{
	DECLARE_CLASS(UK2Node_Variable, UK2Node, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_Variable() = default;

	FMemberReference VariableReference;

	FName GetVarName() const { return VariableReference.GetMemberName(); }
	FString GetVarNameString() const { return GetVarName().ToString(); }
	void SetFromProperty(const FProperty* Property, bool bSelfContext, UClass* OwnerClass);
	/** The variable's property in the class chain, or null. */
	FProperty* GetPropertyForVariable() const;
	/** The variable's type: the Blueprint's variable description, else its property; false when neither exists. */
	bool GetVariablePinType(FEdGraphPinType& OutType) const;
	UEdGraphPin* GetValuePin() const;

protected:
	/** The target pin for variables of other classes. */
	void CreateTargetPinIfNeeded();
};
