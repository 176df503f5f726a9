// Reflection of the graph node classes: what the engine's generated code would register (written by hand from
// the classes' declarations; behaviour is in the K2Node*.cpp files).
#include "K2Node_EditablePinBase.h"
#include "K2Node_Tunnel.h"
#include "K2Node_Composite.h"
#include "K2Node_MacroInstance.h"
#include "K2Node_FunctionTerminator.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_FunctionResult.h"
#include "K2Node_Event.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_InputAxisKeyEvent.h"
#include "K2Node_InputVectorAxisEvent.h"
#include "K2Node_InputAxisEvent.h"
#include "K2Node_InputKey.h"
#include "K2Node_InputDebugKey.h"
#include "K2Node_InputAction.h"
#include "K2Node_Timeline.h"
#include "K2Node_BaseMCDelegate.h"
#include "K2Node_AddDelegate.h"
#include "K2Node_RemoveDelegate.h"
#include "K2Node_ClearDelegate.h"
#include "K2Node_CallDelegate.h"
#include "K2Node_CreateDelegate.h"
#include "K2Node_CallFunction.h"
#include "K2Node_CallArrayFunction.h"
#include "K2Node_GetInputAxisValue.h"
#include "K2Node_GetInputVectorAxisValue.h"
#include "K2Node_SwitchName.h"
#include "K2Node_AssignDelegate.h"
#include "K2Node_CallParentFunction.h"
#include "K2Node_CommutativeAssociativeBinaryOperator.h"
#include "K2Node_PromotableOperator.h"
#include "K2Node_Message.h"
#include "K2Node_IfThenElse.h"
#include "K2Node_ExecutionSequence.h"
#include "K2Node_MultiGate.h"
#include "K2Node_Knot.h"
#include "K2Node_Self.h"
#include "K2Node_Switch.h"
#include "K2Node_SwitchInteger.h"
#include "K2Node_SwitchEnum.h"
#include "K2Node_SwitchString.h"
#include "K2Node_Select.h"
#include "K2Node_MakeArray.h"
#include "K2Node_MakeMap.h"
#include "K2Node_MakeSet.h"
#include "K2Node_Variable.h"
#include "K2Node_VariableGet.h"
#include "K2Node_VariableSet.h"
#include "K2Node_DynamicCast.h"
#include "K2Node_StructOperation.h"
#include "K2Node_MakeStruct.h"
#include "K2Node_BreakStruct.h"
#include "K2Node_SpawnActorFromClass.h"
#include "K2Node_ConstructObjectFromClass.h"
#include "K2Node_CreateWidget.h"
#include "K2Node_EnumLiteral.h"
#include "K2Node_ForEachElementInEnum.h"
#include "EdGraph/EdGraph.h"
#include "UObject/GeneratedCppIncludes.h"

using UE::CoreUObject::Private::FNativeClassDescription;

IMPLEMENT_CLASS_DESCRIBED(UK2Node_EditablePinBase)
void UK2Node_EditablePinBase::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("bIsEditable"), &UK2Node_EditablePinBase::bIsEditable, TEXT("bool"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Tunnel)
void UK2Node_Tunnel::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("bCanHaveInputs"), &UK2Node_Tunnel::bCanHaveInputs, TEXT("bool"));
	D.Property(TEXT("bCanHaveOutputs"), &UK2Node_Tunnel::bCanHaveOutputs, TEXT("bool"));
	D.Property(TEXT("InputSinkNode"), &UK2Node_Tunnel::InputSinkNode, TEXT("TObjectPtr<UK2Node_Tunnel>"));
	D.Property(TEXT("OutputSourceNode"), &UK2Node_Tunnel::OutputSourceNode, TEXT("TObjectPtr<UK2Node_Tunnel>"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Composite)
void UK2Node_Composite::StandInDescribeNative(FNativeClassDescription& D)
{
	UEdGraph::StaticClass();
	D.Property(TEXT("BoundGraph"), &UK2Node_Composite::BoundGraph, TEXT("TObjectPtr<UEdGraph>"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_MacroInstance)
void UK2Node_MacroInstance::StandInDescribeNative(FNativeClassDescription& D)
{
	FGraphReference::StaticStruct();
	FEdGraphPinType::StaticStruct();
	D.Property(TEXT("MacroGraphReference"), &UK2Node_MacroInstance::MacroGraphReference, TEXT("FGraphReference"));
	D.Property(TEXT("ResolvedWildcardType"), &UK2Node_MacroInstance::ResolvedWildcardType, TEXT("FEdGraphPinType"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_FunctionTerminator)
void UK2Node_FunctionTerminator::StandInDescribeNative(FNativeClassDescription& D)
{
	FMemberReference::StaticStruct();
	D.Property(TEXT("FunctionReference"), &UK2Node_FunctionTerminator::FunctionReference, TEXT("FMemberReference"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_FunctionEntry)
void UK2Node_FunctionEntry::StandInDescribeNative(FNativeClassDescription& D)
{
	FBPVariableDescription::StaticStruct();
	D.Property(TEXT("ExtraFlags"), &UK2Node_FunctionEntry::ExtraFlags, TEXT("int32"));
	D.Property(TEXT("LocalVariables"), &UK2Node_FunctionEntry::LocalVariables, TEXT("TArray<FBPVariableDescription>"));
}
IMPLEMENT_CLASS(UK2Node_FunctionResult)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Event)
void UK2Node_Event::StandInDescribeNative(FNativeClassDescription& D)
{
	FMemberReference::StaticStruct();
	D.Property(TEXT("EventReference"), &UK2Node_Event::EventReference, TEXT("FMemberReference"));
	D.Property(TEXT("bOverrideFunction"), &UK2Node_Event::bOverrideFunction, TEXT("bool"));
	D.Property(TEXT("bInternalEvent"), &UK2Node_Event::bInternalEvent, TEXT("bool"));
	D.Property(TEXT("CustomFunctionName"), &UK2Node_Event::CustomFunctionName, TEXT("FName"));
	D.Property(TEXT("FunctionFlags"), &UK2Node_Event::FunctionFlags, TEXT("uint32"));
}
IMPLEMENT_CLASS(UK2Node_CustomEvent)
IMPLEMENT_CLASS(UK2Node_InputAxisKeyEvent)
IMPLEMENT_CLASS(UK2Node_InputVectorAxisEvent)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_InputAxisEvent)
void UK2Node_InputAxisEvent::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("InputAxisName"), &UK2Node_InputAxisEvent::InputAxisName, TEXT("FName"));
}
IMPLEMENT_CLASS(UK2Node_InputKey)
IMPLEMENT_CLASS(UK2Node_InputDebugKey)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_InputAction)
void UK2Node_InputAction::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("InputActionName"), &UK2Node_InputAction::InputActionName, TEXT("FName"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Timeline)
void UK2Node_Timeline::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("TimelineName"), &UK2Node_Timeline::TimelineName, TEXT("FName"));
	D.Property(TEXT("TimelineGuid"), &UK2Node_Timeline::TimelineGuid, TEXT("FGuid"));
	D.Property(TEXT("bAutoPlay"), &UK2Node_Timeline::bAutoPlay, TEXT("bool"));
	D.Property(TEXT("bLoop"), &UK2Node_Timeline::bLoop, TEXT("bool"));
	D.Property(TEXT("bReplicated"), &UK2Node_Timeline::bReplicated, TEXT("bool"));
	D.Property(TEXT("bIgnoreTimeDilation"), &UK2Node_Timeline::bIgnoreTimeDilation, TEXT("bool"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_BaseMCDelegate)
void UK2Node_BaseMCDelegate::StandInDescribeNative(FNativeClassDescription& D)
{
	FMemberReference::StaticStruct();
	D.Property(TEXT("DelegateReference"), &UK2Node_BaseMCDelegate::DelegateReference, TEXT("FMemberReference"));
}
IMPLEMENT_CLASS(UK2Node_AddDelegate)
IMPLEMENT_CLASS(UK2Node_AssignDelegate)
IMPLEMENT_CLASS(UK2Node_RemoveDelegate)
IMPLEMENT_CLASS(UK2Node_ClearDelegate)
IMPLEMENT_CLASS(UK2Node_CallDelegate)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_CreateDelegate)
void UK2Node_CreateDelegate::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("SelectedFunctionName"), &UK2Node_CreateDelegate::SelectedFunctionName, TEXT("FName"));
	D.Property(TEXT("SelectedFunctionGuid"), &UK2Node_CreateDelegate::SelectedFunctionGuid, TEXT("FGuid"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_CallFunction)
void UK2Node_CallFunction::StandInDescribeNative(FNativeClassDescription& D)
{
	FMemberReference::StaticStruct();
	D.Property(TEXT("bIsPureFunc"), &UK2Node_CallFunction::bIsPureFunc, TEXT("bool"));
	D.Property(TEXT("bIsConstFunc"), &UK2Node_CallFunction::bIsConstFunc, TEXT("bool"));
	D.Property(TEXT("bIsInterfaceCall"), &UK2Node_CallFunction::bIsInterfaceCall, TEXT("bool"));
	D.Property(TEXT("bIsFinalFunction"), &UK2Node_CallFunction::bIsFinalFunction, TEXT("bool"));
	D.Property(TEXT("bDefaultsToPureFunc"), &UK2Node_CallFunction::bDefaultsToPureFunc, TEXT("bool"));
	D.Property(TEXT("FunctionReference"), &UK2Node_CallFunction::FunctionReference, TEXT("FMemberReference"));
}
IMPLEMENT_CLASS(UK2Node_CallArrayFunction)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_GetInputAxisValue)
void UK2Node_GetInputAxisValue::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("InputAxisName"), &UK2Node_GetInputAxisValue::InputAxisName, TEXT("FName"));
}
IMPLEMENT_CLASS(UK2Node_GetInputAxisKeyValue)
IMPLEMENT_CLASS(UK2Node_GetInputVectorAxisValue)
IMPLEMENT_CLASS(UK2Node_CallParentFunction)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_CommutativeAssociativeBinaryOperator)
void UK2Node_CommutativeAssociativeBinaryOperator::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("NumAdditionalInputs"), &UK2Node_CommutativeAssociativeBinaryOperator::NumAdditionalInputs, TEXT("int32"));
}
IMPLEMENT_CLASS(UK2Node_PromotableOperator)
IMPLEMENT_CLASS(UK2Node_Message)
IMPLEMENT_CLASS(UK2Node_IfThenElse)
IMPLEMENT_CLASS(UK2Node_ExecutionSequence)
IMPLEMENT_CLASS(UK2Node_MultiGate)
IMPLEMENT_CLASS(UK2Node_Knot)
IMPLEMENT_CLASS(UK2Node_Self)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Switch)
void UK2Node_Switch::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("bHasDefaultPin"), &UK2Node_Switch::bHasDefaultPin, TEXT("bool"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_SwitchInteger)
void UK2Node_SwitchInteger::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("StartIndex"), &UK2Node_SwitchInteger::StartIndex, TEXT("int32"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_SwitchEnum)
void UK2Node_SwitchEnum::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("Enum"), &UK2Node_SwitchEnum::Enum, TEXT("TObjectPtr<UEnum>"));
	D.Property(TEXT("EnumEntries"), &UK2Node_SwitchEnum::EnumEntries, TEXT("TArray<FName>"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_SwitchName)
void UK2Node_SwitchName::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("PinNames"), &UK2Node_SwitchName::PinNames, TEXT("TArray<FName>"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_SwitchString)
void UK2Node_SwitchString::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("PinNames"), &UK2Node_SwitchString::PinNames, TEXT("TArray<FName>"));
	D.Property(TEXT("bIsCaseSensitive"), &UK2Node_SwitchString::bIsCaseSensitive, TEXT("bool"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_MakeContainer)
void UK2Node_MakeContainer::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("NumInputs"), &UK2Node_MakeContainer::NumInputs, TEXT("int32"));
}
IMPLEMENT_CLASS(UK2Node_MakeArray)
IMPLEMENT_CLASS(UK2Node_MakeSet)
IMPLEMENT_CLASS(UK2Node_MakeMap)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Select)
void UK2Node_Select::StandInDescribeNative(FNativeClassDescription& D)
{
	FEdGraphPinType::StaticStruct();
	D.Property(TEXT("NumOptionPins"), &UK2Node_Select::NumOptionPins, TEXT("int32"));
	D.Property(TEXT("IndexPinType"), &UK2Node_Select::IndexPinType, TEXT("FEdGraphPinType"));
	D.Property(TEXT("Enum"), &UK2Node_Select::Enum, TEXT("TObjectPtr<UEnum>"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_Variable)
void UK2Node_Variable::StandInDescribeNative(FNativeClassDescription& D)
{
	FMemberReference::StaticStruct();
	D.Property(TEXT("VariableReference"), &UK2Node_Variable::VariableReference, TEXT("FMemberReference"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_VariableGet)
void UK2Node_VariableGet::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("bIsPureGet"), &UK2Node_VariableGet::bIsPureGet, TEXT("bool"));
}
IMPLEMENT_CLASS(UK2Node_VariableSet)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_DynamicCast)
void UK2Node_DynamicCast::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("TargetType"), &UK2Node_DynamicCast::TargetType, TEXT("TSubclassOf<UObject>"));
	D.Property(TEXT("bIsPureCast"), &UK2Node_DynamicCast::bIsPureCast, TEXT("bool"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_StructOperation)
void UK2Node_StructOperation::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("StructType"), &UK2Node_StructOperation::StructType, TEXT("TObjectPtr<UScriptStruct>"));
}
IMPLEMENT_CLASS(UK2Node_MakeStruct)
IMPLEMENT_CLASS(UK2Node_BreakStruct)
IMPLEMENT_CLASS(UK2Node_SpawnActorFromClass)
IMPLEMENT_CLASS(UK2Node_ConstructObjectFromClass)
IMPLEMENT_CLASS(UK2Node_CreateWidget)
IMPLEMENT_CLASS_DESCRIBED(UK2Node_EnumLiteral)
void UK2Node_EnumLiteral::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("Enum"), &UK2Node_EnumLiteral::Enum, TEXT("TObjectPtr<UEnum>"));
}
IMPLEMENT_CLASS_DESCRIBED(UK2Node_ForEachElementInEnum)
void UK2Node_ForEachElementInEnum::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("Enum"), &UK2Node_ForEachElementInEnum::Enum, TEXT("TObjectPtr<UEnum>"));
}
