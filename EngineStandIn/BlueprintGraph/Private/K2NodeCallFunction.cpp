// Function calls and the operator nodes built on them.
#include "K2Node_CallFunction.h"
#include "K2Node_GetInputAxisValue.h"

#include "EdGraph/EdGraph.h"
#include "K2Node_CallParentFunction.h"
#include "K2Node_CommutativeAssociativeBinaryOperator.h"
#include "K2Node_Message.h"
#include "UObject/UnrealType.h"

namespace
{
	using K2 = UEdGraphSchema_K2;

	/** The default a parameter pin starts with when its function gives none. */
	FString TypeDefaultValue(const FEdGraphPinType& Type)
	{
		// The default of a container belongs to the whole array, set or map, so the element
		// category below must not pick one. An int array gets empty text here, not "0".
		if (Type.IsContainer()) { return FString(); }
		const FName Cat = Type.PinCategory;
		if (Cat == K2::PC_Boolean) { return TEXT("false"); }
		if (Cat == K2::PC_Int || Cat == K2::PC_Int64) { return TEXT("0"); }
		if (Cat == K2::PC_Real) { return TEXT("0.0"); }
		if (Cat == K2::PC_Byte)
		{
			if (const UEnum* Enum = Cast<UEnum>(Type.PinSubCategoryObject.Get()))
			{
				// A byte pin that carries an enum starts at the enum's first entry, written by
				// name and not by number. An enum without entries gives empty text, since index 0
				// would not exist.
				return Enum->NumEnums() > 0 ? Enum->GetNameStringByIndex(0) : FString();
			}
			return TEXT("0");
		}
		if (Cat == K2::PC_Name) { return TEXT("None"); }
		if (Cat == K2::PC_Struct)
		{
			const UObject* Struct = Type.PinSubCategoryObject.Get();
			const FString Name = Struct ? Struct->GetName() : FString();
			// Other structs fall through to the empty text at the end, as do object, class and
			// string pins.
			if (Name == TEXT("Vector") || Name == TEXT("Rotator")) { return TEXT("0, 0, 0"); }
		}
		return FString();
	}

	bool ListHas(const FString& CommaList, const FString& Name)
	{
		// A plain substring search would match "Color" inside "LineColor", so the list is split
		// and whole names are compared. Items are trimmed, so "Duration, LineColor" matches
		// LineColor despite the space, and case is ignored.
		TArray<FString> Items;
		CommaList.ParseIntoArray(Items, TEXT(","));
		for (const FString& Item : Items)
		{
			if (Item.TrimStartAndEnd().Equals(Name, ESearchCase::IgnoreCase)) { return true; }
		}
		return false;
	}
}

// Gives the DisplayName metadata when the function has it, else a friendly form of the raw name.
// Null gives empty text, which the title methods below rely on when their function does not
// resolve.
FText UK2Node_CallFunction::GetUserFacingFunctionName(const UFunction* Function)
{
	if (!Function)
	{
		return FText();
	}
	static const FName DisplayNameKey(TEXT("DisplayName"));
	if (const FString* DisplayName = Function->FindMetaData(DisplayNameKey))
	{
		return FText::FromString(*DisplayName);
	}
	return FText::FromString(UEdGraphSchema_K2::GetFriendlyNameForPropertyOrFunction(Function->GetName()));
}

// The function is looked up again on each call and not cached here, so callers must expect null
// when the reference no longer resolves in the node's blueprint class.
UFunction* UK2Node_CallFunction::GetTargetFunction() const
{
	return FunctionReference.ResolveMember<UFunction>(GetBlueprintClassFromNode());
}

// Points the node at a function and copies the flags that shape it. No pins are made here:
// AllocateDefaultPins does that later from the stored reference. Null leaves the node as it was.
void UK2Node_CallFunction::SetFromFunction(const UFunction* Function)
{
	if (!Function)
	{
		return;
	}
	const UClass* Owner = Function->GetOwnerClass();
	const UClass* SelfClass = GetBlueprintClassFromNode();
	// Self context means the blueprint's own class is, or derives from, the class that owns the
	// function. Static functions are kept out even then, because their target is the owner's
	// default object and not the calling object.
	const bool bSelfContext = SelfClass && Owner && SelfClass->IsChildOf(Owner) && !Function->HasAnyFunctionFlags(FUNC_Static);
	FunctionReference.SetFromField(Function, bSelfContext);
	bIsPureFunc = Function->HasAnyFunctionFlags(FUNC_BlueprintPure);
	bIsConstFunc = Function->HasAnyFunctionFlags(FUNC_Const);
	bIsInterfaceCall = Owner && Owner->HasAnyClassFlags(CLASS_Interface);
	bIsFinalFunction = Function->HasAnyFunctionFlags(FUNC_Final | FUNC_Static);
}

void UK2Node_CallFunction::AllocateDefaultPins()
{
	CreatePinsForFunctionCall(GetTargetFunction());
}

// Builds the pins in a fixed order: exec pins unless pure, then the target, then the parameters as
// reflection lists them. Returns false with no pins made when there is no function.
bool UK2Node_CallFunction::CreatePinsForFunctionCall(const UFunction* Function)
{
	if (!Function)
	{
		return false;
	}
	const UEdGraphSchema_K2* Schema = GetDefault<UEdGraphSchema_K2>();
	// Purity is only ever added here: a node already marked pure stays pure even if its function
	// lacks the flag. This has to be settled before the exec pins, which a pure node does not get.
	bIsPureFunc = bIsPureFunc || Function->HasAnyFunctionFlags(FUNC_BlueprintPure);
	if (!bIsPureFunc)
	{
		CreateExecPins();
	}

	UClass* Owner = Function->GetOwnerClass();
	UEdGraphPin* Self = CreatePin(EGPD_Input, UEdGraphSchema_K2::PC_Object, Owner, UEdGraphSchema_K2::PN_Self);
	Self->PinFriendlyName = FText::AsLocalizable_Advanced(TEXT("K2Node"), TEXT("Target"), TEXT("Target"));
	if (FunctionReference.IsSelfContext())
	{
		// A self-context target stands for the blueprint's own class, so the fixed owner class set
		// by CreatePin is replaced by the self marker.
		Self->PinType.PinSubCategory = UEdGraphSchema_K2::PSC_Self;
		Self->PinType.PinSubCategoryObject = nullptr;
	}
	if (Function->HasAnyFunctionFlags(FUNC_Static))
	{
		// Library functions: the library's default object is the target, and the pin is not shown.
		Self->bHidden = true;
		Self->DefaultObject = Owner ? Owner->GetDefaultObject() : nullptr;
	}

	const FString WorldContext = Function->GetMetaData(TEXT("WorldContext"));
	const FString LatentInfo = Function->GetMetaData(TEXT("LatentInfo"));
	const FString Advanced = Function->GetMetaData(TEXT("AdvancedDisplay"));
	bool bAnyAdvanced = false;
	for (TFieldIterator<FProperty> It(Function); It; ++It)
	{
		const FProperty* Param = *It;
		if (!Param->HasAnyPropertyFlags(CPF_Parm))
		{
			continue;
		}
		const bool bReturn = Param->HasAnyPropertyFlags(CPF_ReturnParm);
		// A non-const reference parameter can carry the out flag too, yet the caller must supply
		// it, so the reference and const flags turn it back into an input. A plain out parameter
		// has neither flag and becomes an output pin.
		const bool bOutput = bReturn || (Param->HasAnyPropertyFlags(CPF_OutParm) && !Param->HasAnyPropertyFlags(CPF_ReferenceParm | CPF_ConstParm));
		FEdGraphPinType Type;
		if (!Schema->ConvertPropertyToPinType(Param, Type))
		{
			// A parameter whose type has no pin form is left out, and the remaining parameters
			// still get their pins.
			continue;
		}
		// An output hands over a value, so the by-reference mark taken from the property is
		// dropped.
		if (bOutput) { Type.bIsReference = false; }
		const FName PinName = bReturn ? UEdGraphSchema_K2::PN_ReturnValue : Param->GetFName();
		UEdGraphPin* Pin = CreatePin(bOutput ? EGPD_Output : EGPD_Input, Type, PinName);
		if (bOutput)
		{
			continue;
		}
		const FString ParamName = Param->GetName();
		// Defaults from the C++ declaration are stored per parameter: for a parameter Duration the
		// key is "CPP_Default_Duration". Without such an entry the type's own default is used.
		const FString* CppDefault = Function->FindMetaData(*(TEXT("CPP_Default_") + ParamName));
		Pin->DefaultValue = CppDefault ? *CppDefault : TypeDefaultValue(Type);
		// The same text is kept as the generated default, so a value edited later can be told from
		// an untouched one. AddInputPin also copies it to extra operator inputs.
		Pin->AutogeneratedDefaultValue = Pin->DefaultValue;
		// When the function lacks the metadata these strings are empty, which no parameter name
		// equals, so nothing gets hidden.
		if (ParamName.Equals(WorldContext, ESearchCase::IgnoreCase) || ParamName.Equals(LatentInfo, ESearchCase::IgnoreCase))
		{
			Pin->bHidden = true;
		}
		if (!Advanced.IsEmpty() && ListHas(Advanced, ParamName))
		{
			Pin->bAdvancedView = true;
			bAnyAdvanced = true;
		}
	}
	// Moves on from NoPins alone, so a node whose advanced pins were already set to shown or
	// hidden keeps that state when its pins are rebuilt.
	if (bAnyAdvanced && AdvancedPinDisplay == ENodeAdvancedPins::NoPins)
	{
		AdvancedPinDisplay = ENodeAdvancedPins::Hidden;
	}
	return true;
}

FText UK2Node_GetInputAxisValue::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromName(InputAxisName);
}

FText UK2Node_CallFunction::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	const UFunction* Function = GetTargetFunction();
	if (!Function)
	{
		// With an unresolved function the title falls back to the stored member name, so the node
		// still tells which function it meant.
		return FText::FromString(FunctionReference.GetMemberName().IsNone() ? FString(TEXT("Call Function")) : FunctionReference.GetMemberName().ToString());
	}
	FString Title = GetUserFacingFunctionName(Function).ToString();
	const UClass* Owner = Function->GetOwnerClass();
	// The second line appears just in the full title and for calls on another class's object; for
	// static and self-context calls the owner would tell the reader nothing about a target.
	if (TitleType == ENodeTitleType::FullTitle && Owner && !Function->HasAnyFunctionFlags(FUNC_Static) && !FunctionReference.IsSelfContext())
	{
		const FString* OwnerDisplay = Owner->FindMetaData(TEXT("DisplayName"));
		Title += TEXT("\nTarget is ") + (OwnerDisplay ? *OwnerDisplay : UEdGraphSchema_K2::GetFriendlyNameForPropertyOrFunction(Owner->GetName()));
	}
	return FText::FromString(Title);
}

FText UK2Node_CallParentFunction::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(TEXT("Parent: ") + GetUserFacingFunctionName(GetTargetFunction()).ToString());
}

void UK2Node_CommutativeAssociativeBinaryOperator::AllocateDefaultPins()
{
	Super::AllocateDefaultPins();
	// AddInputPin raises NumAdditionalInputs itself, so the count is saved and zeroed first. With
	// a stored 2 the loop adds C and D and the member ends at 2 again; without the reset the names
	// would start at E and the count would reach 4.
	const int32 Count = NumAdditionalInputs;
	NumAdditionalInputs = 0;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		AddInputPin();
	}
}

void UK2Node_CommutativeAssociativeBinaryOperator::AddInputPin()
{
	// Extra inputs copy the type of the last input and are named on from it: A, B, then C, D, ...
	UEdGraphPin* LastInput = nullptr;
	// The scan runs to the end, so the last matching input wins; pins that IsMetaPin reports are
	// not operands and are passed over.
	for (UEdGraphPin* Pin : Pins)
	{
		if (Pin && Pin->Direction == EGPD_Input && !UEdGraphSchema_K2::IsMetaPin(*Pin))
		{
			LastInput = Pin;
		}
	}
	if (!LastInput)
	{
		return;
	}
	const TCHAR Letter = (TCHAR)('C' + NumAdditionalInputs);
	// Inserted right behind the last input, so operands stay together and pins after it, such as
	// an output, move down by one. With no extras yet the letter is 'C' + 0, so C.
	UEdGraphPin* Pin = CreatePin(EGPD_Input, LastInput->PinType, FName(*FString::Chr(Letter)), Pins.Find(LastInput) + 1);
	// Takes the generated default and not the current value, so a number typed into the previous
	// input is not copied to the new one.
	Pin->DefaultValue = LastInput->AutogeneratedDefaultValue;
	Pin->AutogeneratedDefaultValue = LastInput->AutogeneratedDefaultValue;
	++NumAdditionalInputs;
}

FText UK2Node_Message::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(GetUserFacingFunctionName(GetTargetFunction()).ToString() + TEXT(" (Message)"));
}
