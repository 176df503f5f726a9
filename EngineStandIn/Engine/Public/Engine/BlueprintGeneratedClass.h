// UBlueprintGeneratedClass: the class a Blueprint compiles into. Each compile makes a fresh class object (the
// previous one is renamed away into the transient package), so a class's layout never changes once made. The
// skeleton class, of which nothing is made, is rebuilt in place on each structural change instead.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"

class USimpleConstructionScript;
class UInheritableComponentHandler;

class ENGINE_API UBlueprintGeneratedClass : public UClass
{
	DECLARE_CLASS(UBlueprintGeneratedClass, UClass, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UBlueprintGeneratedClass() = default;

	TObjectPtr<USimpleConstructionScript> SimpleConstructionScript;
	TObjectPtr<UInheritableComponentHandler> InheritableComponentHandler;
	/** Names of the function graphs compiled into functions, in compile order. */
	TArray<FName> StandInCompiledFunctionNames;

	static bool GetGeneratedClassesHierarchy(const UClass* InClass, TArray<const UBlueprintGeneratedClass*>& OutBPGClasses);
};
