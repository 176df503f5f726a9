// UEdGraphSchema_K2: the rules of Blueprint (K2) graphs.
//
// CanCreateConnection(A, B), in this order: null, same pin or same node -> DISALLOW; same direction -> DISALLOW;
// a pin that is not connectable -> DISALLOW; exec with non-exec -> DISALLOW; two exec pins -> break the output's
// other links when it has any (exec outputs hold one link), else MAKE; two data pins -> compatible types break the
// input's other links when it has any (data inputs hold one link), else MAKE; convertible types ->
// MAKE_WITH_CONVERSION_NODE; else DISALLOW. A and B in the answer are argument positions; relinking a linked pair
// answers by the same rules (the link is broken and made again, never doubled).
//
// Compatible (output -> input): same category and sub-category; objects, classes and interfaces when the output's
// class is the input's or a child (or implements the interface); equal structs; byte and enum of the same enum, or
// an input without enum; real float and double both ways; wildcard with anything but exec; containers of equal kind
// with compatible elements (and map values); a self pin takes the owner class of its function or a child.
//
// Conversions insert a call of a library function midway: int -> real (Conv_IntToDouble), int -> int64
// (Conv_IntToInt64), byte -> int (Conv_ByteToInt), bool/int/int64/real/name/object -> string (Conv_*ToString),
// string -> name, string -> text, text -> string, object -> soft object (when the library has it).
//
// TypeToText is the stand-in's display wording ("Boolean", "Integer", "Float (double-precision)",
// "Vector Structure", "Actor Object Reference", "Array of Actor Object References").
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraphSchema.h"

class UK2Node;
class UBlueprint;

enum class EGraphType : uint8
{
	GT_Function,
	GT_Ubergraph,
	GT_Macro,
	GT_Animation,
	GT_StateMachine,
	GT_MAX,
};

class BLUEPRINTGRAPH_API UEdGraphSchema_K2 : public UEdGraphSchema
{
	DECLARE_CLASS(UEdGraphSchema_K2, UEdGraphSchema, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UEdGraphSchema_K2() = default;

	// Pin categories
	static const FName PC_Exec;
	static const FName PC_Boolean;
	static const FName PC_Byte;
	static const FName PC_Class;
	static const FName PC_SoftClass;
	static const FName PC_Int;
	static const FName PC_Int64;
	static const FName PC_Float;
	static const FName PC_Double;
	static const FName PC_Real;
	static const FName PC_Name;
	static const FName PC_Delegate;
	static const FName PC_MCDelegate;
	static const FName PC_Object;
	static const FName PC_Interface;
	static const FName PC_SoftObject;
	static const FName PC_String;
	static const FName PC_Text;
	static const FName PC_Struct;
	static const FName PC_Wildcard;
	static const FName PC_FieldPath;
	static const FName PC_Enum;
	// Pin sub-categories
	static const FName PSC_Self;
	static const FName PSC_Index;
	static const FName PSC_Bitmask;
	// Pin names
	static const FName PN_Execute;
	static const FName PN_Then;
	static const FName PN_Completed;
	static const FName PN_DelegateEntry;
	static const FName PN_EntryPoint;
	static const FName PN_Self;
	static const FName PN_Else;
	static const FName PN_Loop;
	static const FName PN_After;
	static const FName PN_ReturnValue;
	static const FName PN_ObjectToCast;
	static const FName PN_Query;
	static const FName PN_Item;
	static const FName PN_Index;
	static const FName PN_Condition;
	static const FName PN_CastSucceeded;
	static const FName PN_CastFailed;
	static const FName PN_CastedValuePrefix;
	// Graph and function names
	static const FName FN_UserConstructionScript;
	static const FName FN_ExecuteUbergraphBase;
	static const FName GN_EventGraph;
	static const FName GN_AnimGraph;
	static const FText VR_DefaultCategory;

	// Connections
	const FPinConnectionResponse CanCreateConnection(const UEdGraphPin* A, const UEdGraphPin* B) const override;
	bool TryCreateConnection(UEdGraphPin* A, UEdGraphPin* B) const override;
	bool CreateAutomaticConversionNodeAndConnections(UEdGraphPin* A, UEdGraphPin* B) const override;
	bool ArePinsCompatible(const UEdGraphPin* PinA, const UEdGraphPin* PinB, const UClass* CallingContext = nullptr, bool bIgnoreArray = false) const override;
	/** Whether a value of the output type can flow into the input type (see the file comment). */
	virtual bool ArePinTypesCompatible(const FEdGraphPinType& Output, const FEdGraphPinType& Input, const UClass* CallingContext = nullptr, bool bIgnoreArray = false) const;
	/** The library function that converts the output's type to the input's, or null. */
	UFunction* FindConversionFunction(const FEdGraphPinType& Output, const FEdGraphPinType& Input) const;

	// Defaults
	FString IsPinDefaultValid(const UEdGraphPin* Pin, const FString& NewDefaultValue, UObject* NewDefaultObject, const FText& InNewDefaultText) const override;
	bool ShouldHidePinDefaultValue(UEdGraphPin* Pin) const override;
	FText GetPinDisplayName(const UEdGraphPin* Pin) const override;

	// Graphs
	void CreateDefaultNodesForGraph(UEdGraph& Graph) const override;
	/** Adds a function entry (and, for functions with outputs, nothing else: result nodes come with user outputs). */
	void CreateFunctionGraphTerminators(UEdGraph& Graph, UClass* Class) const;
	void CreateFunctionGraphTerminators(UEdGraph& Graph, const UFunction* FunctionSignature) const;
	void AddExtraFunctionFlags(const UEdGraph* CurrentGraph, int32 ExtraFlags) const;
	void MarkFunctionEntryAsEditable(const UEdGraph* CurrentGraph, bool bNewEditable) const;
	virtual EGraphType GetGraphType(const UEdGraph* TestEdGraph) const;
	void GetGraphDisplayInformation(const UEdGraph& Graph, FGraphDisplayInfo& DisplayInfo) const override;

	// Types
	static bool IsExecPin(const UEdGraphPin& Pin) { return Pin.PinType.PinCategory == PC_Exec; }
	static bool IsSelfPin(const UEdGraphPin& Pin) { return Pin.PinName == PN_Self; }
	static bool IsMetaPin(const UEdGraphPin& Pin) { return IsExecPin(Pin) || IsSelfPin(Pin); }
	/** The pin type of a property (parameters: references and constness from their flags). */
	bool ConvertPropertyToPinType(const FProperty* Property, FEdGraphPinType& TypeOut) const;
	static FText TypeToText(const FEdGraphPinType& Type);
	static FText TypeToText(const FProperty* const Property);
	static FText GetCategoryText(const FName Category, const bool bForMenu = false);
	static FText GetCategoryText(const FName Category, const FName SubCategory, const bool bForMenu = false);
	FLinearColor GetPinTypeColor(const FEdGraphPinType& PinType) const override;
	/** Whether the function may be called from a Blueprint graph (callable or pure, not hidden for Blueprints). */
	static bool CanUserKismetCallFunction(const UFunction* Function);
	static bool FunctionCanBePlacedAsEvent(const UFunction* InFunction);
	/** Whether the function gives a value back: a return value or an output parameter. */
	static bool HasFunctionAnyOutputParameter(const UFunction* InFunction);
	static bool IsAllowableBlueprintVariableType(const UClass* InClass, bool bAssumeBlueprintType = false);
	/** The spaced display name of a reflected name ("K2_SetActorLocation" -> "Set Actor Location"). */
	static FString GetFriendlyNameForPropertyOrFunction(const FString& Name, bool bIsBool = false);
};
