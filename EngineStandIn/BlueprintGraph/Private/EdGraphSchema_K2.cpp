#include "EdGraphSchema_K2.h"

#include "EdGraph/EdGraph.h"
#include "K2Node_CallFunction.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_Event.h"
#include "Engine/Blueprint.h"
#include "UObject/UnrealType.h"
#include "UObject/EnumProperty.h"
#include "UObject/GeneratedCppIncludes.h"

#include <cmath>

IMPLEMENT_CLASS(UEdGraphSchema_K2)

const FName UEdGraphSchema_K2::PC_Exec(TEXT("exec"));
const FName UEdGraphSchema_K2::PC_Boolean(TEXT("bool"));
const FName UEdGraphSchema_K2::PC_Byte(TEXT("byte"));
const FName UEdGraphSchema_K2::PC_Class(TEXT("class"));
const FName UEdGraphSchema_K2::PC_SoftClass(TEXT("softclass"));
const FName UEdGraphSchema_K2::PC_Int(TEXT("int"));
const FName UEdGraphSchema_K2::PC_Int64(TEXT("int64"));
const FName UEdGraphSchema_K2::PC_Float(TEXT("float"));
const FName UEdGraphSchema_K2::PC_Double(TEXT("double"));
const FName UEdGraphSchema_K2::PC_Real(TEXT("real"));
const FName UEdGraphSchema_K2::PC_Name(TEXT("name"));
const FName UEdGraphSchema_K2::PC_Delegate(TEXT("delegate"));
const FName UEdGraphSchema_K2::PC_MCDelegate(TEXT("mcdelegate"));
const FName UEdGraphSchema_K2::PC_Object(TEXT("object"));
const FName UEdGraphSchema_K2::PC_Interface(TEXT("interface"));
const FName UEdGraphSchema_K2::PC_SoftObject(TEXT("softobject"));
const FName UEdGraphSchema_K2::PC_String(TEXT("string"));
const FName UEdGraphSchema_K2::PC_Text(TEXT("text"));
const FName UEdGraphSchema_K2::PC_Struct(TEXT("struct"));
const FName UEdGraphSchema_K2::PC_Wildcard(TEXT("wildcard"));
const FName UEdGraphSchema_K2::PC_FieldPath(TEXT("fieldpath"));
const FName UEdGraphSchema_K2::PC_Enum(TEXT("enum"));
const FName UEdGraphSchema_K2::PSC_Self(TEXT("self"));
const FName UEdGraphSchema_K2::PSC_Index(TEXT("index"));
const FName UEdGraphSchema_K2::PSC_Bitmask(TEXT("bitmask"));
const FName UEdGraphSchema_K2::PN_Execute(TEXT("execute"));
const FName UEdGraphSchema_K2::PN_Then(TEXT("then"));
const FName UEdGraphSchema_K2::PN_Completed(TEXT("Completed"));
const FName UEdGraphSchema_K2::PN_DelegateEntry(TEXT("delegate"));
const FName UEdGraphSchema_K2::PN_EntryPoint(TEXT("EntryPoint"));
const FName UEdGraphSchema_K2::PN_Self(TEXT("self"));
const FName UEdGraphSchema_K2::PN_Else(TEXT("else"));
const FName UEdGraphSchema_K2::PN_Loop(TEXT("loop"));
const FName UEdGraphSchema_K2::PN_After(TEXT("after"));
const FName UEdGraphSchema_K2::PN_ReturnValue(TEXT("ReturnValue"));
const FName UEdGraphSchema_K2::PN_ObjectToCast(TEXT("Object"));
const FName UEdGraphSchema_K2::PN_Query(TEXT("Query"));
const FName UEdGraphSchema_K2::PN_Item(TEXT("Item"));
const FName UEdGraphSchema_K2::PN_Index(TEXT("Index"));
const FName UEdGraphSchema_K2::PN_Condition(TEXT("Condition"));
const FName UEdGraphSchema_K2::PN_CastSucceeded(TEXT("then"));
const FName UEdGraphSchema_K2::PN_CastFailed(TEXT("CastFailed"));
const FName UEdGraphSchema_K2::PN_CastedValuePrefix(TEXT("As"));
const FName UEdGraphSchema_K2::FN_UserConstructionScript(TEXT("UserConstructionScript"));
const FName UEdGraphSchema_K2::FN_ExecuteUbergraphBase(TEXT("ExecuteUbergraph"));
const FName UEdGraphSchema_K2::GN_EventGraph(TEXT("EventGraph"));
const FName UEdGraphSchema_K2::GN_AnimGraph(TEXT("AnimGraph"));
const FText UEdGraphSchema_K2::VR_DefaultCategory(FText::FromString(TEXT("Default")));

namespace
{
	using K2 = UEdGraphSchema_K2;

	bool IsObjectCategory(FName Category)
	{
		return Category == K2::PC_Object || Category == K2::PC_Class || Category == K2::PC_Interface
			|| Category == K2::PC_SoftObject || Category == K2::PC_SoftClass;
	}

	UClass* TypeClass(const FEdGraphPinType& Type, const UClass* SelfClass)
	{
		if (Type.PinSubCategory == K2::PSC_Self)
		{
			return const_cast<UClass*>(SelfClass);
		}
		return Cast<UClass>(Type.PinSubCategoryObject.Get());
	}

	/** The owner class of the function a self pin belongs to (call nodes), or null. */
	const UClass* SelfPinOwnerClass(const UEdGraphPin* Pin)
	{
		if (const UK2Node_CallFunction* Call = Cast<UK2Node_CallFunction>(Pin->GetOwningNodeUnchecked()))
		{
			if (const UFunction* Function = Call->GetTargetFunction())
			{
				return Function->GetOwnerClass();
			}
		}
		return Cast<UClass>(Pin->PinType.PinSubCategoryObject.Get());
	}

	bool AreTerminalsCompatible(const K2* Schema, const FEdGraphPinType& Output, const FEdGraphPinType& Input, const UClass* CallingContext)
	{
		return Schema->ArePinTypesCompatible(FEdGraphPinType::GetTerminalTypeForContainer(Output), FEdGraphPinType::GetTerminalTypeForContainer(Input), CallingContext, true);
	}

	struct FConversionRule
	{
		FName From;
		FName To;
		const TCHAR* ClassPath;
		const TCHAR* FunctionName;
	};

	const FConversionRule ConversionRules[] = {
		{ K2::PC_Int, K2::PC_Real, TEXT("/Script/Engine.KismetMathLibrary"), TEXT("Conv_IntToDouble") },
		{ K2::PC_Int, K2::PC_Int64, TEXT("/Script/Engine.KismetMathLibrary"), TEXT("Conv_IntToInt64") },
		{ K2::PC_Byte, K2::PC_Int, TEXT("/Script/Engine.KismetMathLibrary"), TEXT("Conv_ByteToInt") },
		{ K2::PC_Boolean, K2::PC_String, TEXT("/Script/Engine.KismetStringLibrary"), TEXT("Conv_BoolToString") },
		{ K2::PC_Int, K2::PC_String, TEXT("/Script/Engine.KismetStringLibrary"), TEXT("Conv_IntToString") },
		{ K2::PC_Int64, K2::PC_String, TEXT("/Script/Engine.KismetStringLibrary"), TEXT("Conv_Int64ToString") },
		{ K2::PC_Real, K2::PC_String, TEXT("/Script/Engine.KismetStringLibrary"), TEXT("Conv_DoubleToString") },
		{ K2::PC_Name, K2::PC_String, TEXT("/Script/Engine.KismetStringLibrary"), TEXT("Conv_NameToString") },
		{ K2::PC_Object, K2::PC_String, TEXT("/Script/Engine.KismetStringLibrary"), TEXT("Conv_ObjectToString") },
		{ K2::PC_String, K2::PC_Name, TEXT("/Script/Engine.KismetStringLibrary"), TEXT("Conv_StringToName") },
		{ K2::PC_String, K2::PC_Text, TEXT("/Script/Engine.KismetTextLibrary"), TEXT("Conv_StringToText") },
		{ K2::PC_Text, K2::PC_String, TEXT("/Script/Engine.KismetTextLibrary"), TEXT("Conv_TextToString") },
		{ K2::PC_Object, K2::PC_SoftObject, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("Conv_ObjectToSoftObjectReference") },
	};

	/** The pins of a conversion call: its first input parameter and its return value. */
	void FindConversionPins(UK2Node_CallFunction* Node, UEdGraphPin*& OutInput, UEdGraphPin*& OutOutput)
	{
		OutInput = nullptr;
		OutOutput = nullptr;
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin || Pin->bHidden || K2::IsMetaPin(*Pin)) { continue; }
			if (Pin->Direction == EGPD_Input && !OutInput) { OutInput = Pin; }
			if (Pin->Direction == EGPD_Output && !OutOutput) { OutOutput = Pin; }
		}
	}

	FString ClassDisplayText(const UObject* Object)
	{
		if (!Object) { return TEXT("None"); }
		if (const UStruct* Struct = Cast<UStruct>(Object))
		{
			if (const FString* DisplayName = Struct->FindMetaData(TEXT("DisplayName"))) { return *DisplayName; }
			return K2::GetFriendlyNameForPropertyOrFunction(Struct->GetName());
		}
		return Object->GetName();
	}

	FString TerminalText(const FEdGraphPinType& Type)
	{
		const FName Category = Type.PinCategory;
		const UObject* SubObject = Type.PinSubCategoryObject.Get();
		if (Category == K2::PC_Struct) { return ClassDisplayText(SubObject) + TEXT(" Structure"); }
		if (Category == K2::PC_Object) { return (Type.PinSubCategory == K2::PSC_Self ? FString(TEXT("Self")) : ClassDisplayText(SubObject)) + TEXT(" Object Reference"); }
		if (Category == K2::PC_Class) { return ClassDisplayText(SubObject) + TEXT(" Class Reference"); }
		if (Category == K2::PC_SoftObject) { return ClassDisplayText(SubObject) + TEXT(" Soft Object Reference"); }
		if (Category == K2::PC_SoftClass) { return ClassDisplayText(SubObject) + TEXT(" Soft Class Reference"); }
		if (Category == K2::PC_Interface) { return ClassDisplayText(SubObject) + TEXT(" Interface"); }
		if ((Category == K2::PC_Byte || Category == K2::PC_Enum) && SubObject) { return SubObject->GetName() + TEXT(" Enum"); }
		return K2::GetCategoryText(Category, Type.PinSubCategory).ToString();
	}

	FString Plural(const FString& Text)
	{
		return Text.EndsWith(TEXT("s")) ? Text : Text + TEXT("s");
	}

	/** Decimal digits, an optional fraction and an optional exponent, as the editor's float fields take them: no
	 *  "nan", "inf" or hexadecimal text. */
	bool IsDecimalText(const FString& Text)
	{
		int32 At = 0;
		const int32 Len = Text.Len();
		auto Digits = [&]() { const int32 Start = At; while (At < Len && FChar::IsDigit(Text[At])) { ++At; } return At - Start; };
		if (At < Len && (Text[At] == TEXT('+') || Text[At] == TEXT('-'))) { ++At; }
		int32 Mantissa = Digits();
		if (At < Len && Text[At] == TEXT('.')) { ++At; Mantissa += Digits(); }
		if (Mantissa == 0) { return false; }
		if (At < Len && (Text[At] == TEXT('e') || Text[At] == TEXT('E')))
		{
			++At;
			if (At < Len && (Text[At] == TEXT('+') || Text[At] == TEXT('-'))) { ++At; }
			if (Digits() == 0) { return false; }
		}
		return At == Len;
	}

	/** A finite number that the value's type holds: single precision for float values, double otherwise. */
	bool IsRealText(const FString& Text, bool bSinglePrecision)
	{
		const FString Trimmed = Text.TrimStartAndEnd();
		double Value = 0;
		if (!IsDecimalText(Trimmed) || !LexTryParseString(Value, *Trimmed) || !FMath::IsFinite(Value)) { return false; }
		// Text a float reads as its largest value (it rounds down to it) is within range; from half a step above
		// that value on, a float reads infinity.
		const double FloatOverflow = (double)MAX_flt + std::ldexp(1.0, 103);
		return !bSinglePrecision || FMath::Abs(Value) < FloatOverflow;
	}

	bool IsWholeNumberText(const FString& Text)
	{
		const FString Trimmed = Text.TrimStartAndEnd();
		int64 Value = 0;
		return !Trimmed.IsEmpty() && LexTryParseString(Value, *Trimmed);
	}

	bool ParseNumbers(const FString& Text, int32 Count)
	{
		TArray<FString> Parts;
		Text.ParseIntoArray(Parts, TEXT(","), false);
		if (Parts.Num() != Count) { return false; }
		for (const FString& Part : Parts)
		{
			if (!IsRealText(Part, false)) { return false; }
		}
		return true;
	}

	/** A colour as the editor writes it, "(R=..,G=..,B=..,A=..)": R, G and B given, each member a finite float. */
	bool IsLinearColorText(const FString& Text)
	{
		if (!Text.StartsWith(TEXT("(")) || !Text.EndsWith(TEXT(")"))) { return false; }
		TArray<FString> Members;
		Text.Mid(1, Text.Len() - 2).ParseIntoArray(Members, TEXT(","), false);
		TSet<FString> Seen;
		for (const FString& Member : Members)
		{
			FString Key, Value;
			if (!Member.Split(TEXT("="), &Key, &Value)) { return false; }
			Key = Key.TrimStartAndEnd().ToUpper();
			if ((Key != TEXT("R") && Key != TEXT("G") && Key != TEXT("B") && Key != TEXT("A")) || Seen.Contains(Key) || !IsRealText(Value, true)) { return false; }
			Seen.Add(Key);
		}
		return Seen.Contains(TEXT("R")) && Seen.Contains(TEXT("G")) && Seen.Contains(TEXT("B"));
	}
}

// -------------------------------------------------------------------------------------------------
// Connections

const FPinConnectionResponse UEdGraphSchema_K2::CanCreateConnection(const UEdGraphPin* A, const UEdGraphPin* B) const
{
	if (!A || !B || A == B || A->GetOwningNodeUnchecked() == B->GetOwningNodeUnchecked())
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("Both are on the same node"));
	}
	if (A->Direction == B->Direction)
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, A->Direction == EGPD_Input ? TEXT("Both are inputs") : TEXT("Both are outputs"));
	}
	if (A->bNotConnectable || B->bNotConnectable)
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("The pin cannot be connected"));
	}
	const bool bExecA = IsExecPin(*A);
	const bool bExecB = IsExecPin(*B);
	if (bExecA != bExecB)
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("Cannot connect an exec pin to a data pin"));
	}
	const bool bAIsOutput = A->Direction == EGPD_Output;
	const UEdGraphPin* Output = bAIsOutput ? A : B;
	const UEdGraphPin* Input = bAIsOutput ? B : A;

	// One side holds a single link: exec outputs, data inputs. Another link there replaces the old one.
	const UEdGraphPin* SingleLinkPin = bExecA ? Output : Input;
	const bool bSingleIsA = SingleLinkPin == A;
	auto Answer = [&](const TCHAR* Message) {
		const bool bBreak = SingleLinkPin->LinkedTo.Num() > 0;
		if (!bBreak) { return FPinConnectionResponse(CONNECT_RESPONSE_MAKE, Message); }
		return FPinConnectionResponse(bSingleIsA ? CONNECT_RESPONSE_BREAK_OTHERS_A : CONNECT_RESPONSE_BREAK_OTHERS_B, TEXT("Replace existing connections"));
	};
	if (bExecA)
	{
		return Answer(TEXT(""));
	}
	const UClass* CallingContext = SelfPinOwnerClass(Input);
	if (IsSelfPin(*Input) && CallingContext)
	{
		// A self pin takes its function's owner class or a child.
		FEdGraphPinType Wanted = Input->PinType;
		Wanted.PinSubCategory = NAME_None;
		Wanted.PinSubCategoryObject = const_cast<UClass*>(CallingContext);
		if (ArePinTypesCompatible(Output->PinType, Wanted, nullptr))
		{
			return Answer(TEXT(""));
		}
	}
	// A self reference carries an object of the Blueprint's own class.
	const UK2Node* OutputNode = Cast<UK2Node>(Output->GetOwningNodeUnchecked());
	if (ArePinTypesCompatible(Output->PinType, Input->PinType, OutputNode ? OutputNode->GetBlueprintClassFromNode() : nullptr))
	{
		return Answer(TEXT(""));
	}
	if (FindConversionFunction(Output->PinType, Input->PinType))
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_MAKE_WITH_CONVERSION_NODE, FString::Printf(TEXT("Convert %s to %s"),
			*TypeToText(Output->PinType).ToString(), *TypeToText(Input->PinType).ToString()));
	}
	return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, FString::Printf(TEXT("%s is not compatible with %s"),
		*TypeToText(Output->PinType).ToString(), *TypeToText(Input->PinType).ToString()));
}

bool UEdGraphSchema_K2::TryCreateConnection(UEdGraphPin* A, UEdGraphPin* B) const
{
	if (!Super::TryCreateConnection(A, B)) { return false; }
	// Wiring a placed ghost event means the user now uses it.
	for (UEdGraphNode* Node : { A->GetOwningNode(), B->GetOwningNode() })
	{
		if (Node && Node->IsAutomaticallyPlacedGhostNode())
		{
			Node->Modify();
			Node->EnabledState = ENodeEnabledState::Enabled;
			Node->NodeComment.Empty();
			Node->bCommentBubbleVisible = false;
		}
	}
	return true;
}

bool UEdGraphSchema_K2::ArePinsCompatible(const UEdGraphPin* PinA, const UEdGraphPin* PinB, const UClass* CallingContext, bool bIgnoreArray) const
{
	if (!PinA || !PinB || PinA->Direction == PinB->Direction)
	{
		return false;
	}
	const UEdGraphPin* Output = PinA->Direction == EGPD_Output ? PinA : PinB;
	const UEdGraphPin* Input = PinA->Direction == EGPD_Output ? PinB : PinA;
	return ArePinTypesCompatible(Output->PinType, Input->PinType, CallingContext, bIgnoreArray);
}

bool UEdGraphSchema_K2::ArePinTypesCompatible(const FEdGraphPinType& Output, const FEdGraphPinType& Input, const UClass* CallingContext, bool bIgnoreArray) const
{
	const bool bOutputWild = Output.PinCategory == PC_Wildcard;
	const bool bInputWild = Input.PinCategory == PC_Wildcard;
	if (bOutputWild || bInputWild)
	{
		return Output.PinCategory != PC_Exec && Input.PinCategory != PC_Exec;
	}
	if (!bIgnoreArray && Output.ContainerType != Input.ContainerType)
	{
		return false;
	}
	if (!bIgnoreArray && Output.IsContainer())
	{
		if (!AreTerminalsCompatible(this, Output, Input, CallingContext)) { return false; }
		if (Output.IsMap())
		{
			return ArePinTypesCompatible(FEdGraphPinType::GetPinTypeForTerminalType(Output.PinValueType), FEdGraphPinType::GetPinTypeForTerminalType(Input.PinValueType), CallingContext, true);
		}
		return true;
	}

	const FName OutCat = Output.PinCategory;
	const FName InCat = Input.PinCategory;
	if (OutCat == PC_Real && InCat == PC_Real)
	{
		return true; // float and double both ways
	}
	if ((OutCat == PC_Byte || OutCat == PC_Enum) && (InCat == PC_Byte || InCat == PC_Enum))
	{
		const UObject* OutEnum = Output.PinSubCategoryObject.Get();
		const UObject* InEnum = Input.PinSubCategoryObject.Get();
		return !InEnum || OutEnum == InEnum;
	}
	if (IsObjectCategory(OutCat) && IsObjectCategory(InCat))
	{
		const bool bOutSoft = OutCat == PC_SoftObject || OutCat == PC_SoftClass;
		const bool bInSoft = InCat == PC_SoftObject || InCat == PC_SoftClass;
		const bool bOutClass = OutCat == PC_Class || OutCat == PC_SoftClass;
		const bool bInClass = InCat == PC_Class || InCat == PC_SoftClass;
		if (bOutSoft != bInSoft || bOutClass != bInClass)
		{
			return false;
		}
		const UClass* OutClass = TypeClass(Output, CallingContext);
		const UClass* InClass = TypeClass(Input, CallingContext);
		if (!InClass)
		{
			return true; // an input of any object
		}
		if (!OutClass)
		{
			return false;
		}
		if (InCat == PC_Interface || InClass->HasAnyClassFlags(CLASS_Interface))
		{
			return OutClass == InClass || OutClass->ImplementsInterface(InClass) || OutClass->IsChildOf(InClass);
		}
		return OutClass->IsChildOf(InClass);
	}
	if (OutCat != InCat)
	{
		return false;
	}
	if (OutCat == PC_Struct)
	{
		return Output.PinSubCategoryObject.Get() == Input.PinSubCategoryObject.Get()
			&& Output.StandInUnresolvedSubCategoryObject == Input.StandInUnresolvedSubCategoryObject;
	}
	if (OutCat == PC_Delegate || OutCat == PC_MCDelegate)
	{
		return true;
	}
	return Output.PinSubCategory == Input.PinSubCategory || Output.PinSubCategory.IsNone() || Input.PinSubCategory.IsNone();
}

UFunction* UEdGraphSchema_K2::FindConversionFunction(const FEdGraphPinType& Output, const FEdGraphPinType& Input) const
{
	if (Output.IsContainer() || Input.IsContainer())
	{
		return nullptr;
	}
	const FName From = (Output.PinCategory == PC_Class || Output.PinCategory == PC_Interface) ? PC_Object : Output.PinCategory;
	for (const FConversionRule& Rule : ConversionRules)
	{
		if (Rule.From != From || Rule.To != Input.PinCategory)
		{
			continue;
		}
		if (Rule.From == PC_Byte && Output.PinSubCategoryObject.Get())
		{
			continue; // enums do not turn into numbers on their own
		}
		if (UClass* Library = FindObject<UClass>(nullptr, Rule.ClassPath))
		{
			if (UFunction* Function = Library->FindFunctionByName(FName(Rule.FunctionName)))
			{
				return Function;
			}
		}
	}
	return nullptr;
}

bool UEdGraphSchema_K2::CreateAutomaticConversionNodeAndConnections(UEdGraphPin* A, UEdGraphPin* B) const
{
	UEdGraphPin* Output = A->Direction == EGPD_Output ? A : B;
	UEdGraphPin* Input = A->Direction == EGPD_Output ? B : A;
	UFunction* Function = FindConversionFunction(Output->PinType, Input->PinType);
	UEdGraph* Graph = Input->GetOwningNode()->GetGraph();
	if (!Function || !Graph)
	{
		return false;
	}
	UEdGraphNode* OutputNode = Output->GetOwningNode();
	UEdGraphNode* InputNode = Input->GetOwningNode();
	Graph->Modify();
	OutputNode->Modify();
	InputNode->Modify();

	FGraphNodeCreator<UK2Node_CallFunction> Creator(*Graph);
	UK2Node_CallFunction* Conversion = Creator.CreateNode(false);
	Conversion->SetFromFunction(Function);
	Conversion->NodePosX = (OutputNode->NodePosX + InputNode->NodePosX) / 2;
	Conversion->NodePosY = (OutputNode->NodePosY + InputNode->NodePosY) / 2;
	Creator.Finalize();

	UEdGraphPin* ConversionInput = nullptr;
	UEdGraphPin* ConversionOutput = nullptr;
	FindConversionPins(Conversion, ConversionInput, ConversionOutput);
	if (!ConversionInput || !ConversionOutput)
	{
		Conversion->DestroyNode();
		return false;
	}
	for (UEdGraphPin* Other : Input->LinkedTo)
	{
		if (Other) { Other->Modify(); }
	}
	Input->BreakAllPinLinks(true); // data inputs hold one link
	Output->MakeLinkTo(ConversionInput);
	ConversionOutput->MakeLinkTo(Input);
	OutputNode->PinConnectionListChanged(Output);
	InputNode->PinConnectionListChanged(Input);
	Graph->NotifyGraphChanged();
	return true;
}

// -------------------------------------------------------------------------------------------------
// Defaults

FString UEdGraphSchema_K2::IsPinDefaultValid(const UEdGraphPin* Pin, const FString& NewDefaultValue, UObject* NewDefaultObject, const FText& InNewDefaultText) const
{
	if (!Pin)
	{
		return TEXT("No pin");
	}
	const FEdGraphPinType& Type = Pin->PinType;
	if (Type.PinCategory == PC_Exec) { return TEXT("Exec pins take no default value"); }
	if (Type.IsContainer()) { return TEXT("Containers take no default value"); }
	if (NewDefaultValue.IsEmpty() && !NewDefaultObject && InNewDefaultText.IsEmpty())
	{
		return FString(); // clearing a default is always allowed
	}
	const FName Cat = Type.PinCategory;
	const FString Value = NewDefaultValue.TrimStartAndEnd();
	if (Cat == PC_Boolean)
	{
		return (Value.Equals(TEXT("true"), ESearchCase::IgnoreCase) || Value.Equals(TEXT("false"), ESearchCase::IgnoreCase)) ? FString() : FString(TEXT("Expected true or false"));
	}
	if (Cat == PC_Int || Cat == PC_Int64)
	{
		int64 Parsed = 0;
		if (!IsWholeNumberText(Value) || !LexTryParseString(Parsed, *Value)) { return TEXT("Expected a whole number"); }
		if (Cat == PC_Int && (Parsed < -2147483648LL || Parsed > 2147483647LL)) { return TEXT("Number out of range"); }
		return FString();
	}
	if (Cat == PC_Real)
	{
		if (!IsRealText(Value, Type.PinSubCategory == PC_Float))
		{
			return Type.PinSubCategory == PC_Float ? FString(TEXT("Expected a finite number within the range of a float")) : FString(TEXT("Expected a finite number"));
		}
		return FString();
	}
	if (Cat == PC_Byte)
	{
		if (const UEnum* Enum = Cast<UEnum>(Type.PinSubCategoryObject.Get()))
		{
			return Enum->GetValueByNameString(Value) != INDEX_NONE ? FString() : FString::Printf(TEXT("%s is not an entry of %s"), *Value, *Enum->GetName());
		}
		int64 Parsed = 0;
		return (IsWholeNumberText(Value) && LexTryParseString(Parsed, *Value) && Parsed >= 0 && Parsed <= 255) ? FString() : FString(TEXT("Expected a number from 0 to 255"));
	}
	if (Cat == PC_Struct)
	{
		const UScriptStruct* Struct = Cast<UScriptStruct>(Type.PinSubCategoryObject.Get());
		const FString StructName = Struct ? Struct->GetName() : FString();
		if (StructName == TEXT("Vector") || StructName == TEXT("Rotator"))
		{
			return ParseNumbers(Value, 3) ? FString() : FString(TEXT("Expected three numbers separated by commas"));
		}
		if (StructName == TEXT("LinearColor"))
		{
			return IsLinearColorText(Value) ? FString() : FString(TEXT("Expected a colour (R=,G=,B=,A=)"));
		}
		if (Struct)
		{
			TArray<uint8> Buffer;
			Buffer.SetNumZeroed(FMath::Max(1, Struct->GetStructureSize()));
			Struct->InitializeStruct(Buffer.GetData());
			FOutputDeviceNull Errors;
			const TCHAR* End = Struct->ImportText(*Value, Buffer.GetData(), nullptr, PPF_None, &Errors, Struct->GetName());
			Struct->DestroyStruct(Buffer.GetData());
			return End ? FString() : FString(TEXT("Not a value of the structure"));
		}
		return FString();
	}
	if (IsObjectCategory(Cat))
	{
		if (!NewDefaultObject)
		{
			return Value.IsEmpty() || Value == TEXT("None") ? FString() : FString(TEXT("Expected an object"));
		}
		const UClass* Wanted = Cast<UClass>(Type.PinSubCategoryObject.Get());
		if (Cat == PC_Class || Cat == PC_SoftClass)
		{
			const UClass* Given = Cast<UClass>(NewDefaultObject);
			return (Given && (!Wanted || Given->IsChildOf(Wanted))) ? FString() : FString(TEXT("The class is not compatible"));
		}
		return (!Wanted || NewDefaultObject->IsA(Wanted)) ? FString() : FString(TEXT("The object is not compatible"));
	}
	return FString();
}

bool UEdGraphSchema_K2::ShouldHidePinDefaultValue(UEdGraphPin* Pin) const
{
	return !Pin || Pin->Direction == EGPD_Output || IsExecPin(*Pin) || Pin->PinType.IsContainer() || Pin->LinkedTo.Num() > 0 || Pin->bDefaultValueIsIgnored;
}

FText UEdGraphSchema_K2::GetPinDisplayName(const UEdGraphPin* Pin) const
{
	if (!Pin->PinFriendlyName.IsEmpty() && Pin->bAllowFriendlyName)
	{
		return Pin->PinFriendlyName;
	}
	if (Pin->PinName == PN_Execute || Pin->PinName == PN_Then || Pin->PinName == PN_ReturnValue)
	{
		return Pin->PinName == PN_ReturnValue ? FText::FromString(TEXT("Return Value")) : FText();
	}
	if (Pin->PinName == PN_Self)
	{
		return FText::FromString(TEXT("Target"));
	}
	return FText::FromString(GetFriendlyNameForPropertyOrFunction(Pin->PinName.ToString(), Pin->PinType.PinCategory == PC_Boolean));
}

// -------------------------------------------------------------------------------------------------
// Graphs

void UEdGraphSchema_K2::CreateDefaultNodesForGraph(UEdGraph& Graph) const
{
	// A new event graph shows BeginPlay and Tick of the parent class, as the editor does for actors.
	const UBlueprint* Blueprint = Graph.GetTypedOuter<UBlueprint>();
	UClass* Parent = Blueprint ? Blueprint->ParentClass.Get() : nullptr;
	if (!Parent || GetGraphType(&Graph) != EGraphType::GT_Ubergraph)
	{
		return;
	}
	int32 PosY = 0;
	for (const TCHAR* EventName : { TEXT("ReceiveBeginPlay"), TEXT("ReceiveTick") })
	{
		UFunction* Function = Parent->FindFunctionByName(FName(EventName));
		if (!Function)
		{
			continue;
		}
		FGraphNodeCreator<UK2Node_Event> Creator(Graph);
		UK2Node_Event* Event = Creator.CreateNode(false);
		Event->EventReference.SetExternalMember(Function->GetFName(), Function->GetOwnerClass());
		Event->bOverrideFunction = true;
		Event->NodePosY = PosY;
		Event->MakeAutomaticallyPlacedGhostNode();
		Creator.Finalize();
		PosY += 200;
	}
}

void UEdGraphSchema_K2::CreateFunctionGraphTerminators(UEdGraph& Graph, UClass* Class) const
{
	FGraphNodeCreator<UK2Node_FunctionEntry> Creator(Graph);
	UK2Node_FunctionEntry* Entry = Creator.CreateNode(false);
	if (!Class || Class->HasAnyClassFlags(CLASS_CompiledFromBlueprint))
	{
		Entry->FunctionReference.SetSelfMember(Graph.GetFName()); // a function of the Blueprint itself: its classes are remade by compiles
	}
	else
	{
		Entry->FunctionReference.SetExternalMember(Graph.GetFName(), Class);
	}
	Entry->NodePosX = 0;
	Entry->NodePosY = 0;
	Creator.Finalize();
}

void UEdGraphSchema_K2::CreateFunctionGraphTerminators(UEdGraph& Graph, const UFunction* FunctionSignature) const
{
	CreateFunctionGraphTerminators(Graph, FunctionSignature ? FunctionSignature->GetOwnerClass() : nullptr);
}

void UEdGraphSchema_K2::AddExtraFunctionFlags(const UEdGraph* CurrentGraph, int32 ExtraFlags) const
{
	for (UEdGraphNode* Node : CurrentGraph->Nodes)
	{
		if (UK2Node_FunctionEntry* Entry = Cast<UK2Node_FunctionEntry>(Node))
		{
			Entry->Modify();
			Entry->AddExtraFlags(ExtraFlags);
		}
	}
}

void UEdGraphSchema_K2::MarkFunctionEntryAsEditable(const UEdGraph* CurrentGraph, bool bNewEditable) const
{
	for (UEdGraphNode* Node : CurrentGraph->Nodes)
	{
		if (UK2Node_EditablePinBase* Editable = Cast<UK2Node_EditablePinBase>(Node))
		{
			Editable->bIsEditable = bNewEditable;
		}
	}
}

EGraphType UEdGraphSchema_K2::GetGraphType(const UEdGraph* TestEdGraph) const
{
	const UBlueprint* Blueprint = TestEdGraph ? TestEdGraph->GetTypedOuter<UBlueprint>() : nullptr;
	if (!Blueprint)
	{
		return EGraphType::GT_Function;
	}
	for (const UEdGraph* Graph : Blueprint->UbergraphPages)
	{
		if (Graph == TestEdGraph) { return EGraphType::GT_Ubergraph; }
	}
	for (const UEdGraph* Graph : Blueprint->MacroGraphs)
	{
		if (Graph == TestEdGraph) { return EGraphType::GT_Macro; }
	}
	return EGraphType::GT_Function;
}

void UEdGraphSchema_K2::GetGraphDisplayInformation(const UEdGraph& Graph, FGraphDisplayInfo& DisplayInfo) const
{
	DisplayInfo.PlainName = FText::FromString(Graph.GetName());
	DisplayInfo.DisplayName = FText::FromString(GetFriendlyNameForPropertyOrFunction(Graph.GetName()));
}

// -------------------------------------------------------------------------------------------------
// Types

bool UEdGraphSchema_K2::ConvertPropertyToPinType(const FProperty* Property, FEdGraphPinType& TypeOut) const
{
	TypeOut = FEdGraphPinType();
	if (!Property)
	{
		return false;
	}
	const FProperty* Element = Property;
	if (const FArrayProperty* Array = CastField<FArrayProperty>(Property))
	{
		TypeOut.ContainerType = EPinContainerType::Array;
		Element = Array->Inner;
	}
	else if (const FSetProperty* Set = CastField<FSetProperty>(Property))
	{
		TypeOut.ContainerType = EPinContainerType::Set;
		Element = Set->ElementProp;
	}
	else if (const FMapProperty* Map = CastField<FMapProperty>(Property))
	{
		TypeOut.ContainerType = EPinContainerType::Map;
		Element = Map->KeyProp;
		FEdGraphPinType ValueType;
		if (!ConvertPropertyToPinType(Map->ValueProp, ValueType))
		{
			return false;
		}
		TypeOut.PinValueType = FEdGraphPinType::GetTerminalTypeForPinType(ValueType);
	}
	if (!Element)
	{
		return false;
	}

	if (const FBoolProperty* Bool = CastField<FBoolProperty>(Element)) { (void)Bool; TypeOut.PinCategory = PC_Boolean; }
	else if (const FByteProperty* Byte = CastField<FByteProperty>(Element)) { TypeOut.PinCategory = PC_Byte; TypeOut.PinSubCategoryObject = Byte->Enum; }
	else if (const FEnumProperty* Enum = CastField<FEnumProperty>(Element)) { TypeOut.PinCategory = PC_Byte; TypeOut.PinSubCategoryObject = Enum->GetEnum(); }
	else if (CastField<FIntProperty>(Element)) { TypeOut.PinCategory = PC_Int; }
	else if (CastField<FInt64Property>(Element)) { TypeOut.PinCategory = PC_Int64; }
	else if (CastField<FFloatProperty>(Element)) { TypeOut.PinCategory = PC_Real; TypeOut.PinSubCategory = PC_Float; }
	else if (CastField<FDoubleProperty>(Element)) { TypeOut.PinCategory = PC_Real; TypeOut.PinSubCategory = PC_Double; }
	else if (CastField<FNameProperty>(Element)) { TypeOut.PinCategory = PC_Name; }
	else if (CastField<FStrProperty>(Element)) { TypeOut.PinCategory = PC_String; }
	else if (CastField<FTextProperty>(Element)) { TypeOut.PinCategory = PC_Text; }
	else if (const FStructProperty* Struct = CastField<FStructProperty>(Element)) { TypeOut.PinCategory = PC_Struct; TypeOut.PinSubCategoryObject = Struct->Struct; }
	else if (const FClassProperty* Class = CastField<FClassProperty>(Element)) { TypeOut.PinCategory = PC_Class; TypeOut.PinSubCategoryObject = Class->MetaClass; }
	else if (const FSoftClassProperty* SoftClass = CastField<FSoftClassProperty>(Element)) { TypeOut.PinCategory = PC_SoftClass; TypeOut.PinSubCategoryObject = SoftClass->MetaClass; }
	else if (const FSoftObjectProperty* SoftObject = CastField<FSoftObjectProperty>(Element)) { TypeOut.PinCategory = PC_SoftObject; TypeOut.PinSubCategoryObject = SoftObject->PropertyClass; }
	else if (const FInterfaceProperty* Interface = CastField<FInterfaceProperty>(Element)) { TypeOut.PinCategory = PC_Interface; TypeOut.PinSubCategoryObject = Interface->InterfaceClass; }
	else if (const FObjectPropertyBase* Object = CastField<FObjectPropertyBase>(Element)) { TypeOut.PinCategory = PC_Object; TypeOut.PinSubCategoryObject = Object->PropertyClass; TypeOut.bIsWeakPointer = Element->IsA<FWeakObjectProperty>(); }
	else if (const FMulticastDelegateProperty* Multicast = CastField<FMulticastDelegateProperty>(Element)) { TypeOut.PinCategory = PC_MCDelegate; if (Multicast->SignatureFunction) { TypeOut.PinSubCategoryMemberReference.MemberName = Multicast->SignatureFunction->GetFName(); TypeOut.PinSubCategoryMemberReference.MemberParent = Multicast->SignatureFunction->GetOuter(); } }
	else if (const FDelegateProperty* Delegate = CastField<FDelegateProperty>(Element)) { TypeOut.PinCategory = PC_Delegate; if (Delegate->SignatureFunction) { TypeOut.PinSubCategoryMemberReference.MemberName = Delegate->SignatureFunction->GetFName(); TypeOut.PinSubCategoryMemberReference.MemberParent = Delegate->SignatureFunction->GetOuter(); } }
	else if (CastField<FFieldPathProperty>(Element)) { TypeOut.PinCategory = PC_FieldPath; }
	else { return false; }

	if (Property->HasAnyPropertyFlags(CPF_Parm))
	{
		TypeOut.bIsReference = Property->HasAnyPropertyFlags(CPF_ReferenceParm) || (Property->HasAnyPropertyFlags(CPF_OutParm) && !Property->HasAnyPropertyFlags(CPF_ReturnParm) && TypeOut.IsContainer());
		TypeOut.bIsConst = Property->HasAnyPropertyFlags(CPF_ConstParm);
	}
	return true;
}

FText UEdGraphSchema_K2::TypeToText(const FEdGraphPinType& Type)
{
	FString Text = TerminalText(Type);
	if (Type.IsArray()) { Text = TEXT("Array of ") + Plural(Text); }
	else if (Type.IsSet()) { Text = TEXT("Set of ") + Plural(Text); }
	else if (Type.IsMap()) { Text = TEXT("Map of ") + Plural(Text) + TEXT(" to ") + Plural(TerminalText(FEdGraphPinType::GetPinTypeForTerminalType(Type.PinValueType))); }
	if (Type.bIsReference) { Text += TEXT(" (by ref)"); }
	return FText::FromString(Text);
}

FText UEdGraphSchema_K2::TypeToText(const FProperty* const Property)
{
	FEdGraphPinType Type;
	GetDefault<UEdGraphSchema_K2>()->ConvertPropertyToPinType(Property, Type);
	return TypeToText(Type);
}

FText UEdGraphSchema_K2::GetCategoryText(const FName Category, const bool bForMenu)
{
	return GetCategoryText(Category, NAME_None, bForMenu);
}

FText UEdGraphSchema_K2::GetCategoryText(const FName Category, const FName SubCategory, const bool bForMenu)
{
	struct FEntry { FName Category; const TCHAR* Text; };
	const FEntry Entries[] = {
		{ PC_Exec, TEXT("Exec") }, { PC_Boolean, TEXT("Boolean") }, { PC_Byte, TEXT("Byte") }, { PC_Class, TEXT("Class Reference") },
		{ PC_SoftClass, TEXT("Soft Class Reference") }, { PC_Int, TEXT("Integer") }, { PC_Int64, TEXT("Integer64") }, { PC_Name, TEXT("Name") },
		{ PC_Delegate, TEXT("Delegate") }, { PC_MCDelegate, TEXT("Event Dispatcher") }, { PC_Object, TEXT("Object Reference") },
		{ PC_Interface, TEXT("Interface") }, { PC_SoftObject, TEXT("Soft Object Reference") }, { PC_String, TEXT("String") },
		{ PC_Text, TEXT("Text") }, { PC_Struct, TEXT("Structure") }, { PC_Wildcard, TEXT("Wildcard") }, { PC_FieldPath, TEXT("Field Path") },
		{ PC_Enum, TEXT("Enum") },
	};
	if (Category == PC_Real)
	{
		if (SubCategory == PC_Float) { return FText::FromString(TEXT("Float (single-precision)")); }
		return FText::FromString(TEXT("Float (double-precision)"));
	}
	for (const FEntry& Entry : Entries)
	{
		if (Entry.Category == Category) { return FText::FromString(Entry.Text); }
	}
	return FText::FromName(Category);
}

FLinearColor UEdGraphSchema_K2::GetPinTypeColor(const FEdGraphPinType& PinType) const
{
	const FName Cat = PinType.PinCategory;
	if (Cat == PC_Exec) { return FLinearColor(1.0f, 1.0f, 1.0f); }
	if (Cat == PC_Boolean) { return FLinearColor(0.3f, 0.0f, 0.0f); }
	if (Cat == PC_Int || Cat == PC_Int64) { return FLinearColor(0.01f, 0.85f, 0.6f); }
	if (Cat == PC_Real) { return FLinearColor(0.36f, 0.96f, 0.1f); }
	if (Cat == PC_String) { return FLinearColor(1.0f, 0.0f, 0.66f); }
	if (Cat == PC_Struct) { return FLinearColor(0.0f, 0.1f, 0.6f); }
	if (IsObjectCategory(Cat)) { return FLinearColor(0.0f, 0.4f, 0.91f); }
	return FLinearColor(0.75f, 0.6f, 0.4f);
}

bool UEdGraphSchema_K2::CanUserKismetCallFunction(const UFunction* Function)
{
	return Function && Function->HasAnyFunctionFlags(FUNC_BlueprintCallable | FUNC_BlueprintPure)
		&& !Function->HasMetaData(TEXT("BlueprintInternalUseOnly")) && !Function->HasMetaData(TEXT("DeprecatedFunction"));
}

bool UEdGraphSchema_K2::FunctionCanBePlacedAsEvent(const UFunction* InFunction)
{
	// An event returns nothing: a function that gives values back (or promises not to change its object) is
	// implemented by a function graph.
	return InFunction && InFunction->HasAnyFunctionFlags(FUNC_BlueprintEvent) && !InFunction->HasAnyFunctionFlags(FUNC_Const) && !HasFunctionAnyOutputParameter(InFunction);
}

bool UEdGraphSchema_K2::HasFunctionAnyOutputParameter(const UFunction* InFunction)
{
	for (TFieldIterator<FProperty> It(InFunction); InFunction && It; ++It)
	{
		if (It->HasAnyPropertyFlags(CPF_ReturnParm) || (It->HasAnyPropertyFlags(CPF_OutParm) && !It->HasAnyPropertyFlags(CPF_ReferenceParm | CPF_ConstParm))) { return true; }
	}
	return false;
}

bool UEdGraphSchema_K2::IsAllowableBlueprintVariableType(const UClass* InClass, bool bAssumeBlueprintType)
{
	return InClass && !InClass->HasAnyClassFlags(CLASS_Deprecated | CLASS_NewerVersionExists);
}

FString UEdGraphSchema_K2::GetFriendlyNameForPropertyOrFunction(const FString& Name, bool bIsBool)
{
	FString Source = Name;
	if (Source.StartsWith(TEXT("K2_"), ESearchCase::CaseSensitive)) { Source = Source.RightChop(3); }
	if (bIsBool && Source.Len() > 1 && Source[0] == 'b' && FChar::IsUpper(Source[1])) { Source = Source.RightChop(1); }
	FString Result;
	Result.Reserve(Source.Len() + 8);
	auto EndsInWord = [&Result] { return !Result.IsEmpty() && Result[Result.Len() - 1] != TEXT(' '); };
	for (int32 Index = 0; Index < Source.Len(); ++Index)
	{
		const TCHAR C = Source[Index];
		if (C == '_')
		{
			if (EndsInWord()) { Result += TEXT(' '); }
			continue;
		}
		const bool bUpper = FChar::IsUpper(C);
		const bool bDigit = FChar::IsDigit(C);
		if (Index > 0 && EndsInWord())
		{
			const TCHAR Prev = Source[Index - 1];
			const bool bPrevLower = FChar::IsLower(Prev);
			const bool bPrevDigit = FChar::IsDigit(Prev);
			const bool bNextLower = Index + 1 < Source.Len() && FChar::IsLower(Source[Index + 1]);
			if ((bUpper && (bPrevLower || bPrevDigit || (FChar::IsUpper(Prev) && bNextLower))) || (bDigit && !bPrevDigit))
			{
				Result += TEXT(' ');
			}
		}
		Result += C;
	}
	return Result;
}
