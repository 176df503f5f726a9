// Events, input events, timelines and the event-dispatcher nodes.
#include "K2Node_Event.h"

#include "K2Node_AddDelegate.h"
#include "K2Node_AssignDelegate.h"
#include "K2Node_CallDelegate.h"
#include "K2Node_ClearDelegate.h"
#include "K2Node_CreateDelegate.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_InputAction.h"
#include "K2Node_InputAxisEvent.h"
#include "K2Node_InputAxisKeyEvent.h"
#include "K2Node_InputDebugKey.h"
#include "K2Node_InputKey.h"
#include "K2Node_InputVectorAxisEvent.h"
#include "K2Node_RemoveDelegate.h"
#include "K2Node_Timeline.h"
#include "UObject/UnrealType.h"

namespace
{
	using K2 = UEdGraphSchema_K2;

	UObject* FindStruct(const TCHAR* Path)
	{
		// Looks among objects already in memory and loads nothing, so null is a normal answer that
		// callers must handle.
		return StaticFindObject(UScriptStruct::StaticClass(), nullptr, Path);
	}

	/** A struct pin; a struct the stand-in does not have keeps its path as text. */
	UEdGraphPin* CreateStructPin(UEdGraphNode* Node, EEdGraphPinDirection Direction, const TCHAR* StructPath, FName Name)
	{
		FEdGraphPinType Type;
		Type.PinCategory = K2::PC_Struct;
		if (UObject* Struct = FindStruct(StructPath))
		{
			Type.PinSubCategoryObject = Struct;
		}
		else
		{
			// Keeps the reference in the quoted form class'path', so the type's identity is not
			// lost while the object pointer stays null.
			Type.StandInUnresolvedSubCategoryObject = FString::Printf(TEXT("\"/Script/CoreUObject.ScriptStruct'%s'\""), StructPath);
		}
		return Node->CreatePin(Direction, Type, Name);
	}

	UEdGraphPin* CreateEnumPin(UEdGraphNode* Node, EEdGraphPinDirection Direction, const TCHAR* EnumPath, FName Name)
	{
		FEdGraphPinType Type;
		// An enum pin has the byte category; the enum object, or its path as text when it is not
		// found, is what sets it apart from a plain byte.
		Type.PinCategory = K2::PC_Byte;
		if (UObject* Enum = StaticFindObject(UEnum::StaticClass(), nullptr, EnumPath))
		{
			Type.PinSubCategoryObject = Enum;
		}
		else
		{
			Type.StandInUnresolvedSubCategoryObject = FString::Printf(TEXT("\"/Script/CoreUObject.Enum'%s'\""), EnumPath);
		}
		return Node->CreatePin(Direction, Type, Name);
	}

	// The pins shared by the key, debug key and action nodes: two exec outputs and the key that
	// fired.
	void CreateKeyPins(UEdGraphNode* Node)
	{
		Node->CreatePin(EGPD_Output, K2::PC_Exec, FName(TEXT("Pressed")));
		Node->CreatePin(EGPD_Output, K2::PC_Exec, FName(TEXT("Released")));
		CreateStructPin(Node, EGPD_Output, TEXT("/Script/InputCore.Key"), FName(TEXT("Key")));
	}

	FString MemberDisplayName(FName Name)
	{
		return K2::GetFriendlyNameForPropertyOrFunction(Name.ToString());
	}
}

// -------------------------------------------------------------------------------------------------
// Events

const FName UK2Node_Event::DelegateOutputName(TEXT("OutputDelegate"));

// Resolves the event's signature anew on each call. Null means the event has no function to copy
// parameters from, as can happen with a custom event, and callers then make do without them.
UFunction* UK2Node_Event::FindEventSignatureFunction() const
{
	return EventReference.ResolveMember<UFunction>(GetBlueprintClassFromNode());
}

FName UK2Node_Event::GetFunctionName() const
{
	// The condition reads as (override or no custom name). So an override goes by the referenced
	// function's name even if a custom name is set, and the custom name counts just for events
	// that are not overrides.
	return bOverrideFunction || CustomFunctionName.IsNone() ? EventReference.GetMemberName() : CustomFunctionName;
}

// Makes the delegate output, the exec output and one output for each signature parameter that has
// a pin type, in that order. Subclasses with a fixed payload replace this method and need no
// signature.
void UK2Node_Event::CreateFixedPins()
{
	UEdGraphPin* Delegate = CreatePin(EGPD_Output, K2::PC_Delegate, DelegateOutputName);
	if (UFunction* Signature = FindEventSignatureFunction())
	{
		// Ties the delegate pin to the signature by owner class and name, so the pin says which
		// function shape it stands for.
		Delegate->PinType.PinSubCategoryMemberReference.MemberParent = Signature->GetOwnerClass();
		Delegate->PinType.PinSubCategoryMemberReference.MemberName = Signature->GetFName();
	}
	CreatePin(EGPD_Output, K2::PC_Exec, K2::PN_Then);
	if (UFunction* Signature = FindEventSignatureFunction())
	{
		const UEdGraphSchema_K2* Schema = GetDefault<UEdGraphSchema_K2>();
		for (TFieldIterator<FProperty> It(Signature); It; ++It)
		{
			FEdGraphPinType Type;
			// Parameters the event receives flow out of the node, so they become outputs. A return
			// value is something the event would have to give back, so it gets no pin. The
			// conversion stands last because it fills Type and is needed just for parameters that
			// passed the flag tests.
			if ((*It)->HasAnyPropertyFlags(CPF_Parm) && !(*It)->HasAnyPropertyFlags(CPF_ReturnParm) && Schema->ConvertPropertyToPinType(*It, Type))
			{
				Type.bIsReference = false;
				CreatePin(EGPD_Output, Type, (*It)->GetFName());
			}
		}
	}
}

FText UK2Node_Event::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	// The resolved function is preferred because it may carry a DisplayName; otherwise the title
	// is made from GetFunctionName, which works without a signature.
	if (const UFunction* Function = FindEventSignatureFunction())
	{
		const FString* DisplayName = Function->FindMetaData(TEXT("DisplayName"));
		return FText::FromString(TEXT("Event ") + (DisplayName ? *DisplayName : MemberDisplayName(Function->GetFName())));
	}
	return FText::FromString(TEXT("Event ") + MemberDisplayName(GetFunctionName()));
}

FText UK2Node_CustomEvent::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	// The name is shown as typed, without the friendly spacing that other event titles get.
	const FString Name = CustomFunctionName.ToString();
	if (TitleType == ENodeTitleType::FullTitle)
	{
		return FText::FromString(Name + TEXT("\nCustom Event"));
	}
	return FText::FromString(Name);
}

void UK2Node_CustomEvent::OnRenameNode(const FString& NewName)
{
	// The new name goes straight into the field that GetFunctionName reads for events that are not
	// overrides. Nothing here checks it against other events, so the caller must have settled on a
	// usable name.
	CustomFunctionName = FName(*NewName);
}

FText UK2Node_InputAxisKeyEvent::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Input Axis Key"));
}

// Replaces the signature-driven pins of UK2Node_Event: the float payload is written out here and
// not read from a function. UK2Node_InputAxisEvent has the same pins.
void UK2Node_InputAxisKeyEvent::CreateFixedPins()
{
	CreatePin(EGPD_Output, K2::PC_Delegate, DelegateOutputName);
	CreatePin(EGPD_Output, K2::PC_Exec, K2::PN_Then);
	// A float is spelled as the real category with a float sub-category; the category alone would
	// not say which precision is meant.
	CreatePin(EGPD_Output, K2::PC_Real, K2::PC_Float, FName(TEXT("AxisValue")));
}

void UK2Node_InputVectorAxisEvent::CreateFixedPins()
{
	CreatePin(EGPD_Output, K2::PC_Delegate, DelegateOutputName);
	CreatePin(EGPD_Output, K2::PC_Exec, K2::PN_Then);
	// Same layout as the other axis events, but the value is a vector, so it needs a struct pin
	// and not a real one.
	CreateStructPin(this, EGPD_Output, TEXT("/Script/CoreUObject.Vector"), FName(TEXT("AxisValue")));
}

FText UK2Node_InputAxisEvent::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	// An axis that is not set shows as "None", the text of an empty name.
	return FText::FromString(InputAxisName.ToString());
}

void UK2Node_InputAxisEvent::CreateFixedPins()
{
	CreatePin(EGPD_Output, K2::PC_Delegate, DelegateOutputName);
	CreatePin(EGPD_Output, K2::PC_Exec, K2::PN_Then);
	CreatePin(EGPD_Output, K2::PC_Real, K2::PC_Float, FName(TEXT("AxisValue")));
}

void UK2Node_InputKey::AllocateDefaultPins()
{
	CreateKeyPins(this);
}

FText UK2Node_InputKey::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Input Key"));
}

void UK2Node_InputDebugKey::AllocateDefaultPins()
{
	CreateKeyPins(this);
	// Added after the shared key pins. If the struct is not in memory, the pin still exists and
	// holds the struct's path as text.
	CreateStructPin(this, EGPD_Output, TEXT("/Script/EnhancedInput.InputActionValue"), FName(TEXT("ActionValue")));
}

FText UK2Node_InputDebugKey::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Debug Key"));
}

void UK2Node_InputAction::AllocateDefaultPins()
{
	CreateKeyPins(this);
}

FText UK2Node_InputAction::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(InputActionName.ToString());
}

// -------------------------------------------------------------------------------------------------
// Timeline

void UK2Node_Timeline::AllocateDefaultPins()
{
	// Order matters for display and for code that walks Pins: five exec inputs, the two exec
	// outputs, then SetNewTime with its time, and the direction last. The names are literals here,
	// so a caller that finds these pins by name must use the same spelling.
	for (const TCHAR* Name : { TEXT("Play"), TEXT("PlayFromStart"), TEXT("Stop"), TEXT("Reverse"), TEXT("ReverseFromEnd") })
	{
		CreatePin(EGPD_Input, K2::PC_Exec, FName(Name));
	}
	CreatePin(EGPD_Output, K2::PC_Exec, FName(TEXT("Update")));
	CreatePin(EGPD_Output, K2::PC_Exec, FName(TEXT("Finished")));
	CreatePin(EGPD_Input, K2::PC_Exec, FName(TEXT("SetNewTime")));
	UEdGraphPin* NewTime = CreatePin(EGPD_Input, K2::PC_Real, K2::PC_Float, FName(TEXT("NewTime")));
	NewTime->DefaultValue = TEXT("0.0");
	// Both defaults are set alike so that an untouched NewTime counts as unchanged.
	NewTime->AutogeneratedDefaultValue = NewTime->DefaultValue;
	CreateEnumPin(this, EGPD_Output, TEXT("/Script/Engine.ETimelineDirection"), FName(TEXT("Direction")));
}

FText UK2Node_Timeline::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TimelineName.IsNone() ? FString(TEXT("Timeline")) : TimelineName.ToString());
}

// -------------------------------------------------------------------------------------------------
// Event dispatchers

FMulticastDelegateProperty* UK2Node_BaseMCDelegate::GetProperty() const
{
	// Null when the dispatcher cannot be found in the blueprint's class or the referenced one, for
	// example after it was renamed or removed.
	return DelegateReference.ResolveMember<FMulticastDelegateProperty>(GetBlueprintClassFromNode());
}

// A dispatcher's parameters live on its signature function, not on the property, so this goes from
// one to the other and passes null on.
UFunction* UK2Node_BaseMCDelegate::GetDelegateSignature() const
{
	const FMulticastDelegateProperty* Property = GetProperty();
	return Property ? Property->SignatureFunction : nullptr;
}

// Common pins of the dispatcher nodes: exec in and out, then the target object. Subclasses call
// this first and add their own pins behind.
void UK2Node_BaseMCDelegate::AllocateDefaultPins()
{
	CreateExecPins();
	// The owner comes from the reference and not from the resolved property, so a target pin is
	// made even when GetProperty would return null.
	UClass* Owner = DelegateReference.GetMemberParentClass(GetBlueprintClassFromNode());
	UEdGraphPin* Self = CreatePin(EGPD_Input, K2::PC_Object, Owner, K2::PN_Self);
	Self->PinFriendlyName = FText::AsLocalizable_Advanced(TEXT("K2Node"), TEXT("Target"), TEXT("Target"));
	if (DelegateReference.IsSelfContext())
	{
		// As in function calls, a dispatcher of the blueprint's own class gets the self marker in
		// place of a fixed class.
		Self->PinType.PinSubCategory = K2::PSC_Self;
		Self->PinType.PinSubCategoryObject = nullptr;
	}
}

void UK2Node_AddDelegate::AllocateDefaultPins()
{
	Super::AllocateDefaultPins();
	// Takes the event to bind. The pin is made without a signature reference, unlike the delegate
	// output of UK2Node_Event.
	CreatePin(EGPD_Input, K2::PC_Delegate, FName(TEXT("Delegate")));
}

FText UK2Node_AddDelegate::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Bind Event to ") + MemberDisplayName(GetPropertyName()));
}

FText UK2Node_AssignDelegate::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Assign ") + MemberDisplayName(GetPropertyName()));
}

void UK2Node_RemoveDelegate::AllocateDefaultPins()
{
	Super::AllocateDefaultPins();
	// Removing needs to know which binding to drop, so it takes an event just as adding does;
	// clearing, below, does not.
	CreatePin(EGPD_Input, K2::PC_Delegate, FName(TEXT("Delegate")));
}

FText UK2Node_RemoveDelegate::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Unbind Event from ") + MemberDisplayName(GetPropertyName()));
}

void UK2Node_ClearDelegate::AllocateDefaultPins()
{
	// Clearing drops the bindings as a whole, so the common exec and target pins are enough.
	Super::AllocateDefaultPins();
}

FText UK2Node_ClearDelegate::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Unbind all Events from ") + MemberDisplayName(GetPropertyName()));
}

void UK2Node_CallDelegate::AllocateDefaultPins()
{
	Super::AllocateDefaultPins();
	// The call supplies the arguments, so signature parameters are inputs here, whereas an event
	// with the same signature shows them as outputs. Without a signature the node keeps just its
	// common pins.
	if (const UFunction* Signature = GetDelegateSignature())
	{
		const UEdGraphSchema_K2* Schema = GetDefault<UEdGraphSchema_K2>();
		for (TFieldIterator<FProperty> It(Signature); It; ++It)
		{
			FEdGraphPinType Type;
			if ((*It)->HasAnyPropertyFlags(CPF_Parm) && Schema->ConvertPropertyToPinType(*It, Type))
			{
				// The type is passed on as converted, so a by-reference mark stays, in contrast to
				// the event's output pins.
				CreatePin(EGPD_Input, Type, (*It)->GetFName());
			}
		}
	}
}

FText UK2Node_CallDelegate::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Call ") + MemberDisplayName(GetPropertyName()));
}

void UK2Node_CreateDelegate::AllocateDefaultPins()
{
	// The cast picks the CreatePin overload that takes a sub-category object; a bare nullptr would
	// not say which overload is meant. The null leaves the pin without a class of its own.
	UEdGraphPin* Self = CreatePin(EGPD_Input, K2::PC_Object, (UObject*)nullptr, K2::PN_Self);
	Self->PinFriendlyName = FText::AsLocalizable_Advanced(TEXT("K2Node"), TEXT("Object"), TEXT("Object"));
	// The same text as UK2Node_Event::DelegateOutputName, so both kinds of delegate source share
	// one pin name. There is no exec pin, as the node just yields a value.
	CreatePin(EGPD_Output, K2::PC_Delegate, FName(TEXT("OutputDelegate")));
}

FText UK2Node_CreateDelegate::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Create Event"));
}
