// Makes an object: `execute`, `then`, `Class`, `Outer`, `ReturnValue`. Title: `Construct <Class>`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_ConstructObjectFromClass : public UK2Node
{
	DECLARE_CLASS(UK2Node_ConstructObjectFromClass, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_ConstructObjectFromClass() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;

protected:
	virtual UClass* GetClassPinBaseClass() const;
	virtual const TCHAR* GetTitlePrefix() const { return TEXT("Construct"); }
	virtual void CreateExtraInputPins();
};
