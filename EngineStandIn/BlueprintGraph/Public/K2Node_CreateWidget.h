// Makes a widget: `Class`, `Owning Player`, `ReturnValue`. Title: `Create <Class> Widget`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_ConstructObjectFromClass.h"

class BLUEPRINTGRAPH_API UK2Node_CreateWidget : public UK2Node_ConstructObjectFromClass
{
	DECLARE_CLASS(UK2Node_CreateWidget, UK2Node_ConstructObjectFromClass, CLASS_None, CASTCLASS_None, TEXT("/Script/UMGEditor"), BLUEPRINTGRAPH_API)
public:
	UK2Node_CreateWidget() = default;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;

protected:
	UClass* GetClassPinBaseClass() const override;
	void CreateExtraInputPins() override;
};
