// A latent call through a proxy object: a static factory function makes the proxy, whose Blueprint-assignable
// multicast delegates become the node's exec outputs. Pins: execute and then, one input per factory parameter,
// one exec output per delegate and one output per delegate parameter (shared by name). Title: the factory's.
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_BaseAsyncTask : public UK2Node
{
	DECLARE_CLASS(UK2Node_BaseAsyncTask, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_BaseAsyncTask() = default;

	FName ProxyFactoryFunctionName;
	TObjectPtr<UClass> ProxyFactoryClass;
	TObjectPtr<UClass> ProxyClass;
	FName ProxyActivateFunctionName;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;

protected:
	const UFunction* GetFactoryFunction() const;
};
