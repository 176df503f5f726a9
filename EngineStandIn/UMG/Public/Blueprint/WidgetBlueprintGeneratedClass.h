// UWidgetBlueprintGeneratedClass: the class a Widget Blueprint compiles into; it lists the named slots of its tree
// (UNamedSlot widgets in visiting order). EBindingKind: what a property binding reads (a function or a property).
#pragma once

#include "CoreMinimal.h"
#include "Engine/BlueprintGeneratedClass.h"

enum class EBindingKind : uint8
{
	Function,
	Property,
};

class UMG_API UWidgetBlueprintGeneratedClass : public UBlueprintGeneratedClass
{
	DECLARE_CLASS(UWidgetBlueprintGeneratedClass, UBlueprintGeneratedClass, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UWidgetBlueprintGeneratedClass() = default;

	TArray<FName> NamedSlots;
};
