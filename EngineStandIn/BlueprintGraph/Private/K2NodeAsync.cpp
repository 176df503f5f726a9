// Async task nodes: pins made from the proxy factory function and the proxy class's assignable delegates.
#include "K2Node_AsyncAction.h"

#include "EdGraphSchema_K2.h"
#include "UObject/Class.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/UnrealType.h"

using UE::CoreUObject::Private::FNativeClassDescription;

namespace
{
	using K2 = UEdGraphSchema_K2;
}

const UFunction* UK2Node_BaseAsyncTask::GetFactoryFunction() const
{
	return ProxyFactoryClass ? ProxyFactoryClass->FindFunctionByName(ProxyFactoryFunctionName) : nullptr;
}

void UK2Node_BaseAsyncTask::AllocateDefaultPins()
{
	const UEdGraphSchema_K2* Schema = GetDefault<UEdGraphSchema_K2>();
	CreatePin(EGPD_Input, K2::PC_Exec, K2::PN_Execute);
	CreatePin(EGPD_Output, K2::PC_Exec, K2::PN_Then);

	if (ProxyClass)
	{
		for (TFieldIterator<FProperty> It(ProxyClass); It; ++It)
		{
			const FMulticastDelegateProperty* Delegate = CastField<FMulticastDelegateProperty>(*It);
			if (!Delegate || !Delegate->HasAnyPropertyFlags(CPF_BlueprintAssignable)) { continue; }
			CreatePin(EGPD_Output, K2::PC_Exec, Delegate->GetFName());
			if (!Delegate->SignatureFunction) { continue; }
			for (TFieldIterator<FProperty> Param(Delegate->SignatureFunction); Param; ++Param)
			{
				FEdGraphPinType Type;
				if (!Param->HasAnyPropertyFlags(CPF_Parm) || FindPin(Param->GetFName(), EGPD_Output) || !Schema->ConvertPropertyToPinType(*Param, Type)) { continue; }
				Type.bIsReference = false;
				CreatePin(EGPD_Output, Type, Param->GetFName());
			}
		}
	}

	if (const UFunction* Factory = GetFactoryFunction())
	{
		const FString WorldContext = Factory->GetMetaData(TEXT("WorldContext"));
		for (TFieldIterator<FProperty> Param(Factory); Param; ++Param)
		{
			FEdGraphPinType Type;
			if (!Param->HasAnyPropertyFlags(CPF_Parm) || Param->HasAnyPropertyFlags(CPF_ReturnParm) || !Schema->ConvertPropertyToPinType(*Param, Type)) { continue; }
			UEdGraphPin* Pin = CreatePin(EGPD_Input, Type, Param->GetFName());
			Pin->bHidden = Param->GetName() == WorldContext;
		}
	}
}

FText UK2Node_BaseAsyncTask::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	const UFunction* Factory = GetFactoryFunction();
	if (!Factory) { return FText::FromString(ProxyFactoryFunctionName.IsNone() ? FString(TEXT("Async Task")) : ProxyFactoryFunctionName.ToString()); }
	const FString* DisplayName = Factory->FindMetaData(TEXT("DisplayName"));
	return FText::FromString(DisplayName ? *DisplayName : UEdGraphSchema_K2::GetFriendlyNameForPropertyOrFunction(Factory->GetName()));
}

IMPLEMENT_CLASS_DESCRIBED(UK2Node_BaseAsyncTask)
void UK2Node_BaseAsyncTask::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("ProxyFactoryFunctionName"), &UK2Node_BaseAsyncTask::ProxyFactoryFunctionName, TEXT("FName"));
	D.Property(TEXT("ProxyFactoryClass"), &UK2Node_BaseAsyncTask::ProxyFactoryClass, TEXT("TObjectPtr<UClass>"));
	D.Property(TEXT("ProxyClass"), &UK2Node_BaseAsyncTask::ProxyClass, TEXT("TObjectPtr<UClass>"));
	D.Property(TEXT("ProxyActivateFunctionName"), &UK2Node_BaseAsyncTask::ProxyActivateFunctionName, TEXT("FName"));
}
IMPLEMENT_CLASS(UK2Node_AsyncAction)
