// The node and link checks of a Blueprint compile (see BlueprintCompilerChecks.h for the messages).
#include "BlueprintCompilerChecks.h"

#include "EdGraph/EdGraph.h"
#include "EdGraphSchema_K2.h"
#include "Engine/Blueprint.h"
#include "K2Node_CallFunction.h"
#include "K2Node_DynamicCast.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_MacroInstance.h"
#include "K2Node_Variable.h"
#include "Kismet2/CompilerResultsLog.h"
#include "UObject/UnrealType.h"

namespace
{
	using K2 = UEdGraphSchema_K2;

	/** The pin categories of Blueprint graphs; a pin of any other category has no type the compiler can build. */
	bool IsKnownCategory(FName Category)
	{
		static const FName Known[] = { K2::PC_Exec, K2::PC_Boolean, K2::PC_Byte, K2::PC_Class, K2::PC_SoftClass, K2::PC_Int, K2::PC_Int64,
			K2::PC_Float, K2::PC_Double, K2::PC_Real, K2::PC_Name, K2::PC_Delegate, K2::PC_MCDelegate, K2::PC_Object, K2::PC_Interface,
			K2::PC_SoftObject, K2::PC_String, K2::PC_Text, K2::PC_Struct, K2::PC_Wildcard, K2::PC_Enum, K2::PC_FieldPath };
		for (const FName& Name : Known)
		{
			if (Category == Name) { return true; }
		}
		return false;
	}

	FString TypeText(const FEdGraphPinType& Type)
	{
		return K2::TypeToText(Type).ToString();
	}

	/** An input's default, as the compiler reads it when nothing is linked, goes through the schema's own check:
	 *  the check a user's edit of the value passes. */
	void CheckPinDefault(FCompilerResultsLog& Log, const K2* Schema, const UEdGraphNode* Node, const UEdGraphPin* Pin)
	{
		if (Pin->Direction != EGPD_Input || Pin->LinkedTo.Num() > 0 || Pin->bOrphanedPin || Pin->bDefaultValueIsIgnored || K2::IsExecPin(*Pin) || Pin->PinType.IsContainer())
		{
			return;
		}
		if (Pin->DefaultValue.IsEmpty() && !Pin->DefaultObject && Pin->DefaultTextValue.IsEmpty())
		{
			return;
		}
		// The value pins take their default from one of the three members, by category, as the editor sets them.
		const FName Category = Pin->PinType.PinCategory;
		const bool bObjectPin = Category == K2::PC_Object || Category == K2::PC_Class || Category == K2::PC_Interface;
		const FString Problem = Category == K2::PC_Text ? Schema->IsPinDefaultValid(Pin, FString(), nullptr, Pin->DefaultTextValue)
			: bObjectPin ? (Pin->DefaultObject ? Schema->IsPinDefaultValid(Pin, FString(), Pin->DefaultObject, FText()) : FString())
			: Schema->IsPinDefaultValid(Pin, Pin->DefaultValue, nullptr, FText());
		if (!Problem.IsEmpty())
		{
			Log.Error(*FString::Printf(TEXT("The default value '%s' of @@ of @@ is not valid: %s"), *Pin->GetDefaultAsString(), *Problem), Pin, Node);
		}
	}

	/** Whether a pin may stand for a parameter of that type: the same category, container and sub-type; the two
	 *  precisions of real numbers are one type to a pin (the compiler converts). */
	bool MatchesParameterType(const FEdGraphPinType& Pin, const FEdGraphPinType& Parameter)
	{
		if (Pin.PinCategory != Parameter.PinCategory || Pin.ContainerType != Parameter.ContainerType)
		{
			return false;
		}
		if (Pin.PinCategory != K2::PC_Real && Pin.PinSubCategory != Parameter.PinSubCategory)
		{
			return false;
		}
		if (Pin.PinSubCategoryObject.Get() != Parameter.PinSubCategoryObject.Get())
		{
			return false;
		}
		return !Pin.IsMap() || (Pin.PinValueType.TerminalCategory == Parameter.PinValueType.TerminalCategory
			&& Pin.PinValueType.TerminalSubCategoryObject.Get() == Parameter.PinValueType.TerminalSubCategoryObject.Get());
	}

	/** The pins a call keeps for the function's parameters must have the parameters' types: a pin written with
	 *  another type (by hand, or left from an older signature) would pass a value the function cannot take. */
	void CheckCallPinTypes(FCompilerResultsLog& Log, const UK2Node_CallFunction* Call, const UFunction* Function)
	{
		const K2* Schema = GetDefault<K2>();
		for (TFieldIterator<FProperty> It(Function); It; ++It)
		{
			const FProperty* Param = *It;
			FEdGraphPinType Expected;
			if (!Param->HasAnyPropertyFlags(CPF_Parm) || !Schema->ConvertPropertyToPinType(Param, Expected))
			{
				continue;
			}
			const bool bReturn = Param->HasAnyPropertyFlags(CPF_ReturnParm);
			const bool bOutput = bReturn || (Param->HasAnyPropertyFlags(CPF_OutParm) && !Param->HasAnyPropertyFlags(CPF_ReferenceParm | CPF_ConstParm));
			const UEdGraphPin* Pin = Call->FindPin(bReturn ? K2::PN_ReturnValue : Param->GetFName(), bOutput ? EGPD_Output : EGPD_Input);
			if (Pin && !Pin->bOrphanedPin && IsKnownCategory(Pin->PinType.PinCategory) && !MatchesParameterType(Pin->PinType, Expected))
			{
				Log.Error(*FString::Printf(TEXT("@@ of @@ has the type %s, but the parameter of %s is %s"),
					*TypeText(Pin->PinType), *Function->GetName(), *TypeText(Expected)), Pin, Call);
			}
		}
	}

	/** The class a pin carries objects of: its sub-category class, or the Blueprint's own for a self pin. */
	const UClass* ObjectClassOf(const UEdGraphPin* Pin)
	{
		if (Pin->PinType.PinSubCategory == K2::PSC_Self)
		{
			const UK2Node* Node = Cast<UK2Node>(Pin->GetOwningNodeUnchecked());
			return Node ? Node->GetBlueprintClassFromNode() : nullptr;
		}
		return Cast<UClass>(Pin->PinType.PinSubCategoryObject.Get());
	}

	/** A class as a user knows it: the Blueprint's generated class rather than its skeleton. */
	FString ClassName(const UClass* Class)
	{
		const UBlueprint* Blueprint = UBlueprint::GetBlueprintFromClass(Class);
		const UClass* Generated = Blueprint ? Blueprint->GeneratedClass.Get() : nullptr;
		return Generated ? Generated->GetName() : Class->GetName();
	}

	/** A cast to a class the input already is costs for nothing; a cast between two classes neither of which
	 *  derives from the other can never succeed (interfaces excepted: any class may implement one). */
	void CheckCastSource(FCompilerResultsLog& Log, const UK2Node_DynamicCast* Node, const UEdGraphPin* Source, const UClass* Target)
	{
		for (const UEdGraphPin* Other : Source->LinkedTo)
		{
			const UClass* Given = Other && Other->PinType.PinCategory == K2::PC_Object ? ObjectClassOf(Other) : nullptr;
			if (!Given)
			{
				continue;
			}
			if (Given->IsChildOf(Target))
			{
				Log.PerformanceWarning(*FString::Printf(TEXT("@@ casts to %s, which the input already is"), *Target->GetName()), { Node });
			}
			else if (!Target->IsChildOf(Given) && !Target->HasAnyClassFlags(CLASS_Interface) && !Given->HasAnyClassFlags(CLASS_Interface))
			{
				Log.Warning(*FString::Printf(TEXT("@@ will always fail: %s is never a %s"), *ClassName(Given), *Target->GetName()), Node);
			}
		}
	}

	bool IsSingleLinkPin(const UEdGraphPin* Pin)
	{
		const bool bExec = K2::IsExecPin(*Pin);
		return bExec ? Pin->Direction == EGPD_Output : Pin->Direction == EGPD_Input;
	}

	void CheckPinLinks(FCompilerResultsLog& Log, const K2* Schema, const UEdGraph* Graph, const UEdGraphNode* Node, const UEdGraphPin* Pin)
	{
		if (Pin->bOrphanedPin)
		{
			Log.Warning(TEXT("@@ of @@ is orphaned: it no longer exists on the node"), Pin, Node);
		}
		if (IsSingleLinkPin(Pin) && Pin->LinkedTo.Num() > 1)
		{
			Log.Error(*FString::Printf(TEXT("@@ of @@ accepts one link but has %d"), Pin->LinkedTo.Num()), Pin, Node);
		}
		for (const UEdGraphPin* Other : Pin->LinkedTo)
		{
			if (!Other || !Other->GetOwningNodeUnchecked() || Other->WasTrashed())
			{
				Log.Error(TEXT("@@ of @@ is linked to a missing pin"), Pin, Node);
				continue;
			}
			const UEdGraphNode* OtherNode = Other->GetOwningNodeUnchecked();
			if (OtherNode->GetGraph() != Graph)
			{
				Log.Error(TEXT("@@ of @@ is linked to @@ of a node in another graph"), Pin, Node, Other);
				continue;
			}
			if (!Other->LinkedTo.Contains(Pin))
			{
				Log.Error(TEXT("@@ of @@ is linked to @@ of @@, which does not link back"), { Pin, Node, Other, OtherNode });
				continue;
			}
			if (Pin->Direction != EGPD_Output)
			{
				continue; // each two-sided link is checked once, from its output
			}
			// The link's own presence makes the schema answer "break others"; only a refusal matters here.
			const FPinConnectionResponse Response = Schema->CanCreateConnection(Pin, Other);
			if (Response.Response == CONNECT_RESPONSE_DISALLOW || Response.Response == CONNECT_RESPONSE_MAKE_WITH_CONVERSION_NODE)
			{
				Log.Error(*(FString(TEXT("Cannot link @@ of @@ to @@ of @@: ")) + Response.Message.ToString()), { Pin, Node, Other, OtherNode });
			}
		}
	}

	void CheckCallFunction(FCompilerResultsLog& Log, const UBlueprint* Blueprint, const UK2Node_CallFunction* Call)
	{
		const UFunction* Function = Call->GetTargetFunction();
		if (!Function)
		{
			Log.Error(*FString::Printf(TEXT("Could not find a function named \"%s\" for @@"), *Call->FunctionReference.GetMemberName().ToString()), Call);
			return;
		}
		CheckCallPinTypes(Log, Call, Function);
		const UEdGraphPin* Self = Call->FindPin(K2::PN_Self, EGPD_Input);
		const UClass* Owner = Function->GetOwnerClass();
		const UClass* BlueprintClass = Call->GetBlueprintClassFromNode();
		if (Self && !Self->bHidden && Self->LinkedTo.Num() == 0 && !Self->DefaultObject && !Function->HasAnyFunctionFlags(FUNC_Static)
			&& Owner && !(BlueprintClass && BlueprintClass->IsChildOf(Owner)))
		{
			Log.Error(*FString::Printf(TEXT("@@ needs its target connected: %s is not a %s"),
				BlueprintClass ? *BlueprintClass->GetName() : *Blueprint->GetName(), *Owner->GetName()), Call);
		}
		if (Call->IsNodePure())
		{
			bool bAnyOutputLinked = false;
			bool bAnyOutput = false;
			for (const UEdGraphPin* Pin : Call->Pins)
			{
				if (Pin && Pin->Direction == EGPD_Output && !K2::IsExecPin(*Pin))
				{
					bAnyOutput = true;
					bAnyOutputLinked |= Pin->LinkedTo.Num() > 0;
				}
			}
			if (bAnyOutput && !bAnyOutputLinked)
			{
				Log.Warning(TEXT("The outputs of pure @@ are not used"), Call);
			}
		}
	}

	void CheckNode(FCompilerResultsLog& Log, const UBlueprint* Blueprint, const K2* Schema, const UEdGraph* Graph, const UEdGraphNode* Node)
	{
		if (const UK2Node_CallFunction* Call = Cast<UK2Node_CallFunction>(Node))
		{
			CheckCallFunction(Log, Blueprint, Call);
		}
		else if (const UK2Node_Variable* Variable = Cast<UK2Node_Variable>(Node))
		{
			FEdGraphPinType Type;
			if (!Variable->GetVariablePinType(Type))
			{
				Log.Error(*FString::Printf(TEXT("Variable \"%s\" of @@ does not exist"), *Variable->GetVarNameString()), Node);
			}
		}
		else if (const UK2Node_MacroInstance* Macro = Cast<UK2Node_MacroInstance>(Node))
		{
			if (!Macro->GetMacroGraph())
			{
				Log.Error(TEXT("Macro of @@ could not be found"), Node);
			}
		}
		else if (const UK2Node_DynamicCast* CastNode = Cast<UK2Node_DynamicCast>(Node))
		{
			UClass* Target = CastNode->TargetType.Get();
			if (!Target)
			{
				Log.Error(TEXT("@@ has no target class"), Node);
			}
			else if (const UEdGraphPin* Source = CastNode->GetCastSourcePin())
			{
				CheckCastSource(Log, CastNode, Source, Target);
			}
		}
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin)
			{
				continue;
			}
			// By-reference inputs that are written to (non-const) or are containers need a value to refer to.
			const bool bNeedsLink = Pin->PinType.bIsReference && (!Pin->PinType.bIsConst || Pin->PinType.IsContainer());
			if (Pin->Direction == EGPD_Input && bNeedsLink && !Pin->bHidden && Pin->LinkedTo.Num() == 0 && !K2::IsExecPin(*Pin))
			{
				Log.Error(TEXT("Required input @@ of @@ is not connected"), Pin, Node);
			}
			if (!IsKnownCategory(Pin->PinType.PinCategory))
			{
				Log.Error(*FString::Printf(TEXT("@@ of @@ has an unknown pin type '%s'"), *Pin->PinType.PinCategory.ToString()), Pin, Node);
			}
			CheckPinDefault(Log, Schema, Node, Pin);
			CheckPinLinks(Log, Schema, Graph, Node, Pin);
		}
	}

	bool IsFunctionGraph(const UBlueprint* Blueprint, const UEdGraph* Graph)
	{
		for (const UEdGraph* Function : Blueprint->FunctionGraphs)
		{
			if (Function == Graph) { return true; }
		}
		return false;
	}

	void CheckGraphsOf(FCompilerResultsLog& Log, const UBlueprint* Blueprint)
	{
		TArray<UEdGraph*> Graphs;
		Blueprint->GetAllGraphs(Graphs);
		for (const UEdGraph* Graph : Graphs)
		{
			// Graphs of other families (state machines) are checked by their family's CheckBlueprint; graphs under
			// a schema derived from K2 (animation graphs) are checked with their own schema's link rules.
			const K2* Schema = Graph->GetSchema() ? Cast<K2>(Graph->GetSchema()) : GetDefault<K2>();
			if (!Schema)
			{
				continue;
			}
			if (IsFunctionGraph(Blueprint, Graph) && Schema->GetGraphType(Graph) != EGraphType::GT_Animation)
			{
				bool bHasEntry = false;
				for (const UEdGraphNode* Node : Graph->Nodes) { bHasEntry |= Node && Node->IsA<UK2Node_FunctionEntry>(); }
				if (!bHasEntry)
				{
					Log.Error(TEXT("Function graph @@ has no entry node"), Graph);
				}
			}
			for (const UEdGraphNode* Node : Graph->Nodes)
			{
				if (IsValid(Node))
				{
					CheckNode(Log, Blueprint, Schema, Graph, Node);
				}
			}
		}
	}
}

void UE::StandIn::BlueprintChecks::CheckGraphNodes(FCompilerResultsLog& Log, const UBlueprint* Blueprint)
{
	CheckGraphsOf(Log, Blueprint);
}
