// manage_blueprint: one batch of member changes on one Blueprint (variables, functions, macros, parameters, custom
// events, dispatchers, interfaces, parent class, class defaults) in one undo step, compiled and saved once after
// the batch. Each operation answers for itself; a failure never stops the batch.
#include "BlueprintStructure/OrvaneAIBlueprintStructureTools.h"

#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraphSchema_K2.h"
#include "Engine/Blueprint.h"
#include "HttpServerRequest.h"
#include "K2Node_Composite.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_EditablePinBase.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_FunctionResult.h"
#include "K2Node_Tunnel.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Logging/TokenizedMessage.h"
#include "Misc/FeedbackContext.h"
#include "Misc/Paths.h"
#include "BlueprintText/OrvaneAIBlueprintTools.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIRequestValues.h"
#include "Common/OrvaneAIUtils.h"
#include "ScopedTransaction.h"
#include "UObject/Class.h"
#include "UObject/CoreNetTypes.h"
#include "UObject/PropertyPortFlags.h"
#include "UObject/Script.h"
#include "UObject/TopLevelAssetPath.h"
#include "UObject/UnrealType.h"
#include "UObject/UObjectGlobals.h"

// Carries out a JSON list of edits on a Blueprint asset and answers with a result for each edit
// and one compile report. HandleManageBlueprint opens the undo transaction and hands the list to
// RunBatchAndAnswer, which calls back into RunMemberOperation; that looks the action up in the
// MemberActions table and runs the matching function. The action functions share one shape: they
// read fields, refuse bad input through Fail, change the Blueprint, then fill in the result
// object. Skeleton rebuilds are held back while the list runs, so edits see the Blueprint's
// variable and graph lists as they change but still see the generated class from the last compile.
// Compiling and saving come after the loop and are skipped when the list held nothing but reads.
#define LOCTEXT_NAMESPACE "OrvaneAI"

using OrvaneAINames::ENameKind;
using OrvaneAIStructureBatch::AcceptName;
using OrvaneAIStructureBatch::Fail;
using OrvaneAIStructureBatch::ReadString;
using OrvaneAIStructureBatch::ReadTrue;

namespace OrvaneAIStructureBatch
{
	// Keeps the flag's earlier value, so the destructor puts back what it found instead of
	// clearing a flag that an outer caller had set. The Blueprint must not be null and must
	// outlive the scope.
	FDeferredSkeletonScope::FDeferredSkeletonScope(UBlueprint* InBlueprint)
		: Blueprint(InBlueprint), bWasBeingCompiled(InBlueprint->bBeingCompiled)
	{
		// While this flag is set, MarkBlueprintAsStructurallyModified does not rebuild the
		// skeleton class. The editor helpers called by the operations trigger that function, so
		// without the flag a batch of twenty edits could cost twenty rebuilds.
		Blueprint->bBeingCompiled = true;
	}

	// Runs on every way out of the scope, so the flag cannot stay set after the batch; a Blueprint
	// left marked as being compiled would keep skipping its skeleton updates.
	FDeferredSkeletonScope::~FDeferredSkeletonScope()
	{
		Blueprint->bBeingCompiled = bWasBeingCompiled;
	}

	// Knows nothing of the individual actions: RunOperation does the work, writes into the Result
	// it is given and returns false on failure, while IsReadOnlyAction decides whether the batch
	// needs a compile. An exchange always ends in one answer through OnComplete.
	void RunBatchAndAnswer(UBlueprint* Blueprint, const FString& BlueprintText, const TArray<TSharedPtr<FJsonValue>>& Operations,
		TFunctionRef<bool(const FJsonObject& Operation, const FString& Action, FJsonObject& Result)> RunOperation,
		TFunctionRef<bool(const FString& Action)> IsReadOnlyAction, const FHttpResultCallback& OnComplete)
	{
		int32 Failures = 0;
		bool bChanging = false;
		TArray<TSharedPtr<FJsonValue>> Results;
		{
			// The inner braces end this scope before the compile step below. The
			// structural-modified call there has to run with the flag restored, or it would skip
			// the skeleton as well.
			const FDeferredSkeletonScope Deferred(Blueprint);
			for (const TSharedPtr<FJsonValue>& Value : Operations)
			{
				const TSharedPtr<FJsonObject>* Operation = nullptr;
				// An element that is null or not a JSON object gets no result entry and does not
				// count as a failure, so positions in 'results' can shift against positions in the
				// request.
				if (!Value.IsValid() || !Value->TryGetObject(Operation) || !Operation || !Operation->IsValid()) { continue; }
				const TSharedRef<FJsonObject> Result = MakeShared<FJsonObject>();
				FString Action;
				// TryGetStringField leaves a missing action as a failure of this one operation;
				// the loop goes on with the next.
				if (!(*Operation)->TryGetStringField(TEXT("action"), Action) || Action.IsEmpty())
				{
					Fail(*Result, TEXT("MISSING_FIELD"), TEXT("'action' field is required"));
					++Failures;
					Results.Add(MakeShared<FJsonValueObject>(Result));
					continue;
				}
				// The action is echoed exactly as the caller spelled it, before the operation
				// runs, so it is present in failed results too.
				Result->SetStringField(TEXT("action"), Action);
				if (!RunOperation(**Operation, Action, *Result)) { ++Failures; }
				Results.Add(MakeShared<FJsonValueObject>(Result));
				// Asked whether or not the operation succeeded, so a batch holding a single failed
				// edit still goes through compile and save. One non-reading action is enough to
				// set it for the whole batch.
				bChanging |= !IsReadOnlyAction(Action);
			}
		}

		// Stays empty when the batch only read values, and the report then carries empty error and
		// warning lists.
		FCompilerResultsLog Log;
		if (bChanging)
		{
			// Rebuilds the skeleton once for all the edits together, before the full compile that
			// collects its messages in Log.
			FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
			FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
			AutoSaveBlueprint(Blueprint);
		}
		const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
		// Tells only whether the operations went through. A batch can have success true here and
		// still report compile errors under 'compilation'.
		Data->SetBoolField(TEXT("success"), Failures == 0);
		Data->SetStringField(TEXT("blueprint"), BlueprintText);
		// Counts the elements of the request, including those skipped as non-objects: with three
		// elements of which one is a number, this is 3 while 'results' holds 2.
		Data->SetNumberField(TEXT("operations_count"), Operations.Num());
		Data->SetArrayField(TEXT("results"), Results);
		Data->SetObjectField(TEXT("compilation"), CompilationReport(Blueprint, Log));
		// The batch is answered through SendSuccess even when operations failed, so a caller has
		// to read 'success' and the single results to learn the outcome.
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	// Returns false in all cases, so an operation can refuse with one 'return Fail(...)' that both
	// fills the result and signals the failure to the batch loop. The suggestions field is left
	// out when the list is empty.
	bool Fail(FJsonObject& Result, const FString& ErrorCode, const FString& Message, const TArray<FString>& Suggestions)
	{
		Result.SetBoolField(TEXT("success"), false);
		Result.SetStringField(TEXT("error_code"), ErrorCode);
		Result.SetStringField(TEXT("error"), Message);
		if (Suggestions.Num() > 0)
		{
			TArray<TSharedPtr<FJsonValue>> Values;
			for (const FString& Suggestion : Suggestions) { Values.Add(MakeShared<FJsonValueString>(Suggestion)); }
			Result.SetArrayField(TEXT("suggestions"), Values);
		}
		return false;
	}

	// On a refused name, the check's error code, message and suggestion go into Result and false
	// comes back, so callers just return false without writing anything more. An accepted name
	// leaves Result untouched.
	bool AcceptName(const FString& Name, const TCHAR* Field, OrvaneAINames::ENameKind Kind, FJsonObject& Result)
	{
		const OrvaneAINames::FCheck Check = OrvaneAINames::CheckName(Name, Field, Kind);
		return Check.IsAccepted() || Fail(Result, Check.ErrorCode, Check.Message, { Check.Suggestion });
	}

	TSharedRef<FJsonObject> CompilationReport(const UBlueprint* Blueprint, const FCompilerResultsLog& Log)
	{
		TArray<TSharedPtr<FJsonValue>> Errors;
		TArray<TSharedPtr<FJsonValue>> Warnings;
		for (const TSharedRef<FTokenizedMessage>& Message : Log.Messages)
		{
			const EMessageSeverity::Type Severity = Message->GetSeverity();
			// Notes and other informational messages are dropped; only errors and warnings reach
			// the caller.
			if (Severity != EMessageSeverity::Error && Severity != EMessageSeverity::Warning) { continue; }
			const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("message"), Message->ToText().ToString());
			Entry->SetStringField(TEXT("severity"), Severity == EMessageSeverity::Error ? TEXT("error") : TEXT("warning"));
			(Severity == EMessageSeverity::Error ? Errors : Warnings).Add(MakeShared<FJsonValueObject>(Entry));
		}
		const TSharedRef<FJsonObject> Report = MakeShared<FJsonObject>();
		// Taken from the Blueprint's status, not from the message list. After a read-only batch no
		// compile has run, so this tells how the last earlier compile ended.
		Report->SetBoolField(TEXT("success"), Blueprint->Status != BS_Error);
		Report->SetArrayField(TEXT("errors"), Errors);
		Report->SetArrayField(TEXT("warnings"), Warnings);
		return Report;
	}
}

namespace
{
	const TCHAR* const NoCdoMessage = TEXT("Blueprint has no generated class yet \u2014 compile it first");

	bool Succeed(FJsonObject& Result)
	{
		Result.SetBoolField(TEXT("success"), true);
		return true;
	}

	/** "true" in any case, or exactly "1". */
	bool IsTrueText(const FString& Value)
	{
		return Value.Equals(TEXT("true"), ESearchCase::IgnoreCase) || Value.Equals(TEXT("1"), ESearchCase::CaseSensitive);
	}

	// Sets or clears the given bits and leaves the others alone. For example, flags 0b0101 with
	// flag 0b0100 and bOn false become 0b0001.
	void SetFlag(uint64& Flags, uint64 Flag, bool bOn)
	{
		Flags = bOn ? (Flags | Flag) : (Flags & ~Flag);
	}

	// Compares without regard to case, as FName does, so 'health' finds a graph named 'Health'.
	// Null entries in the list are stepped over, and null comes back when nothing matches.
	UEdGraph* FindGraphByName(const TArray<TObjectPtr<UEdGraph>>& Graphs, const FString& Name)
	{
		for (UEdGraph* Graph : Graphs)
		{
			if (Graph && Graph->GetName().Equals(Name, ESearchCase::IgnoreCase)) { return Graph; }
		}
		return nullptr;
	}

	// Takes the first match in the graph's node order and accepts subclasses of NodeType, since it
	// goes by Cast. Graph must not be null.
	template <typename NodeType>
	NodeType* FirstNodeOf(const UEdGraph* Graph)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (NodeType* Typed = Cast<NodeType>(Node)) { return Typed; }
		}
		return nullptr;
	}

	/** Every non-empty pin name of the list passes the name rule; fails the result naming the first that does not. */
	bool AcceptPinNames(const FJsonObject& Op, const TCHAR* Field, FJsonObject& Result)
	{
		const TArray<TSharedPtr<FJsonValue>>* Pins = nullptr;
		// A missing list is valid, because the pin lists are optional in the actions that call
		// this.
		if (!Op.TryGetArrayField(Field, Pins)) { return true; }
		for (int32 Index = 0; Index < Pins->Num(); ++Index)
		{
			const TSharedPtr<FJsonObject>* Pin = nullptr;
			// Elements that are not objects are passed over here just as AddUserPins passes over
			// them, so they cannot fail the operation.
			if (!(*Pins)[Index].IsValid() || !(*Pins)[Index]->TryGetObject(Pin) || !Pin) { continue; }
			const FString Name = ReadString(**Pin, TEXT("name"));
			// Names the exact element in the error: a bad name in the third input is reported as
			// 'inputs[2].name'. Empty names are not checked.
			const FString PinField = FString::Printf(TEXT("%s[%d].name"), Field, Index);
			if (!Name.IsEmpty() && !AcceptName(Name, *PinField, ENameKind::Parameter, Result)) { return false; }
		}
		return true;
	}

	/** Adds one user pin per pin-list element whose type parses; returns how many were added. */
	int32 AddUserPins(UK2Node_EditablePinBase* Node, const TArray<TSharedPtr<FJsonValue>>& Pins, EEdGraphPinDirection Direction, bool bSkipEmptyNames)
	{
		int32 Added = 0;
		for (const TSharedPtr<FJsonValue>& Value : Pins)
		{
			const TSharedPtr<FJsonObject>* Pin = nullptr;
			if (!Value.IsValid() || !Value->TryGetObject(Pin) || !Pin) { continue; }
			const FString Name = ReadString(**Pin, TEXT("name"));
			// Only the dispatcher action passes true here. The other callers let an unnamed
			// element through, and it then reaches the node as the None name.
			if (bSkipEmptyNames && Name.IsEmpty()) { continue; }
			FString Error;
			const FEdGraphPinType Type = OrvaneAIUtils::ParsePinTypeString(ReadString(**Pin, TEXT("type")), &Error);
			// An unparseable type drops that one pin and leaves the others. The returned count is
			// how a caller can tell that fewer pins were made than asked for.
			if (!Error.IsEmpty()) { continue; }
			Node->Modify(); // user pins are the node's own state: undo takes them back with it
			// The last argument asks for a unique name, so a second pin of the same name is
			// renamed by the node instead of clashing with the first.
			Node->CreateUserDefinedPin(FName(*Name), Type, Direction, true);
			++Added;
		}
		return Added;
	}

	// Folds a missing field and a field of another JSON type into null, so callers test a single
	// pointer. The array stays owned by Op and is valid only as long as Op is.
	const TArray<TSharedPtr<FJsonValue>>* ReadArray(const FJsonObject& Op, const TCHAR* Field)
	{
		const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
		return Op.TryGetArrayField(Field, Array) ? Array : nullptr;
	}

	// Joins the two nodes' execution pins so that a call runs from entry to result. Either pin may
	// be absent, and then no link is made.
	void LinkThenToExecute(UEdGraphNode* Entry, UEdGraphNode* Result)
	{
		UEdGraphPin* Then = Entry->FindPin(UEdGraphSchema_K2::PN_Then);
		UEdGraphPin* Execute = Result->FindPin(UEdGraphSchema_K2::PN_Execute);
		if (Then && Execute) { Then->MakeLinkTo(Execute); }
	}

	// The creator needs Finalize before it goes out of scope: that step gives the node its id and
	// default pins, and the creator's destructor asserts if it was left out. The graph owns the
	// node, so the pointer stays good after the creator is gone.
	UK2Node_FunctionResult* SpawnResultNode(UEdGraph* Graph)
	{
		FGraphNodeCreator<UK2Node_FunctionResult> Creator(*Graph);
		UK2Node_FunctionResult* Result = Creator.CreateNode(true);
		Result->NodePosX = 400;
		Result->NodePosY = 0;
		Creator.Finalize();
		return Result;
	}

	/**
	 * A macro's entry tunnel: the one whose pins may be outputs. A macro's inputs come out of its entry tunnel, so
	 * they belong there; the exit tunnel (whose pins may be inputs) takes the outputs. Collapsed graphs are skipped.
	 */
	UK2Node_Tunnel* MacroEntryTunnel(const UEdGraph* Graph)
	{
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			UK2Node_Tunnel* Tunnel = Cast<UK2Node_Tunnel>(Node);
			// UK2Node_Composite derives from UK2Node_Tunnel, so a collapsed graph passes the first
			// cast and has to be ruled out by its own test.
			if (Tunnel && !Cast<UK2Node_Composite>(Node) && Tunnel->bCanHaveOutputs) { return Tunnel; }
		}
		return nullptr;
	}

	/** A function graph by name, else a macro graph by name. */
	UEdGraph* FindFunctionOrMacro(UBlueprint* Blueprint, const FString& Name)
	{
		// A function wins when a macro bears the same name, and the macro is then out of reach for
		// the parameter actions.
		UEdGraph* Graph = FindGraphByName(Blueprint->FunctionGraphs, Name);
		return Graph ? Graph : FindGraphByName(Blueprint->MacroGraphs, Name);
	}

	// ---------------------------------------------------------------------------------------------
	// Variables

	bool AddVariable(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		const FString TypeText = ReadString(Op, TEXT("type"));
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for add_variable")); }
		if (!AcceptName(Name, TEXT("name"), ENameKind::Variable, Result)) { return false; }
		const FString RepNotifyFunction = ReadString(Op, TEXT("rep_notify_func"));
		// The notify name is checked even when the replication field does not ask for RepNotify,
		// so a bad name fails the operation either way.
		if (!RepNotifyFunction.IsEmpty() && !AcceptName(RepNotifyFunction, TEXT("rep_notify_func"), ENameKind::Function, Result)) { return false; }
		FString Error;
		const FEdGraphPinType Type = OrvaneAIUtils::ParsePinTypeString(TypeText, &Error);
		if (!Error.IsEmpty())
		{
			return Fail(Result, TEXT("INVALID_TYPE"), FString::Printf(TEXT("Failed to parse type '%s': %s"), *TypeText, *Error));
		}
		const FString DefaultValue = ReadString(Op, TEXT("default_value"));
		// Checked against the parsed type up front. The message repeats the caller's own type
		// text, not an internal type name, so it can be matched with the request.
		if (const FString Problem = OrvaneAIRequestValues::FindDefaultValueProblem(Type, DefaultValue); !Problem.IsEmpty())
		{
			return Fail(Result, TEXT("INVALID_VALUE"), FString::Printf(TEXT("'default_value' '%s' is not a %s value: %s"), *DefaultValue, *TypeText, *Problem));
		}
		const FName VarName(*Name);
		if (!FBlueprintEditorUtils::AddMemberVariable(Blueprint, VarName, Type, DefaultValue))
		{
			return Fail(Result, TEXT("VARIABLE_ALREADY_EXISTS"), FString::Printf(TEXT("Variable '%s' already exists or could not be added"), *Name));
		}
		FString Category;
		// Reads the field directly so that a category sent as empty text is applied, while a
		// missing field leaves the new variable in its default category.
		if (Op.TryGetStringField(TEXT("category"), Category))
		{
			FBlueprintEditorUtils::SetBlueprintVariableCategory(Blueprint, VarName, nullptr, FText::FromString(Category), false);
		}
		const FString Replication = ReadString(Op, TEXT("replication"));
		const bool bRepNotify = Replication.Equals(TEXT("RepNotify"), ESearchCase::IgnoreCase);
		// RepNotify implies plain replication: 'RepNotify' yields CPF_Net and CPF_RepNotify,
		// 'Replicated' yields CPF_Net alone, and other text yields neither.
		const bool bReplicated = bRepNotify || Replication.Equals(TEXT("Replicated"), ESearchCase::IgnoreCase);
		// Points straight into the variable's description on the Blueprint, so the writes below
		// take effect at once. The pointer must not be kept across adding or removing variables,
		// which can move the array it points into.
		if (uint64* Flags = FBlueprintEditorUtils::GetBlueprintVariablePropertyFlags(Blueprint, VarName))
		{
			if (bReplicated) { *Flags |= CPF_Net; }
			if (bRepNotify) { *Flags |= CPF_RepNotify; }
			if (ReadTrue(Op, TEXT("expose_on_spawn"))) { *Flags |= CPF_ExposeOnSpawn; }
			if (ReadTrue(Op, TEXT("save_game"))) { *Flags |= CPF_SaveGame; }
			if (ReadTrue(Op, TEXT("blueprint_read_only"))) { *Flags |= CPF_BlueprintReadOnly; }
		}
		// Comes after the flags are written; it creates the function when needed and binds it to
		// the variable. An empty notify name falls back to one derived from the variable's name.
		if (bRepNotify) { EnsureRepNotifyFunction(Blueprint, Name, RepNotifyFunction); }
		Succeed(Result);
		Result.SetStringField(TEXT("variable"), Name);
		return true;
	}

	bool RemoveVariable(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for remove_variable")); }
		FBlueprintEditorUtils::RemoveMemberVariable(Blueprint, FName(*Name));
		Succeed(Result);
		Result.SetStringField(TEXT("variable"), Name);
		return true;
	}

	// Searches only variables declared on this Blueprint, not inherited ones. FName comparison
	// ignores case. The pointer leads into the NewVariables array and goes stale as soon as
	// variables are added or removed.
	FBPVariableDescription* FindVariableDescription(UBlueprint* Blueprint, const FString& Name)
	{
		const FName VarName(*Name);
		for (FBPVariableDescription& Variable : Blueprint->NewVariables)
		{
			if (Variable.VarName == VarName) { return &Variable; }
		}
		return nullptr;
	}

	// Changes how many values the variable holds while keeping the element type: an int32 variable
	// with value 'array' becomes an array of int32, and 'none' or empty text turns it back into a
	// single value. A map is refused because it needs a second type for its values, which one word
	// cannot give.
	bool SetContainerType(UBlueprint* Blueprint, const FString& Name, const FString& Value, FJsonObject& Result)
	{
		const FString Lower = Value.ToLower();
		EPinContainerType Container = EPinContainerType::None;
		if (Lower == TEXT("array")) { Container = EPinContainerType::Array; }
		else if (Lower == TEXT("set")) { Container = EPinContainerType::Set; }
		else if (!Lower.IsEmpty() && Lower != TEXT("none"))
		{
			return Fail(Result, TEXT("INVALID_VALUE"), FString::Printf(TEXT("container_type must be none/array/set (got '%s'); for a map, recreate the variable with type map<key,value>"), *Value));
		}
		FBPVariableDescription* Variable = FindVariableDescription(Blueprint, Name);
		if (!Variable) { return Fail(Result, TEXT("VARIABLE_NOT_FOUND"), FString::Printf(TEXT("Variable not found: %s"), *Name)); }
		// Works on a copy and hands it to ChangeMemberVariableType, which compares it with the
		// stored type and carries the change through to the nodes using the variable. Writing into
		// VarType directly would bypass that.
		FEdGraphPinType NewType = Variable->VarType;
		NewType.ContainerType = Container;
		FBlueprintEditorUtils::ChangeMemberVariableType(Blueprint, Variable->VarName, NewType);
		return true;
	}

	// Resolves the text against the engine's own ELifetimeCondition enum, found by reflection, so
	// no list of conditions is kept here. The replication flags are not touched; the condition is
	// stored beside them.
	bool SetReplicationCondition(UBlueprint* Blueprint, const FString& Name, const FString& Value, FJsonObject& Result)
	{
		const UEnum* Conditions = FindObject<UEnum>(nullptr, TEXT("/Script/CoreUObject.ELifetimeCondition"));
		const int64 Condition = OrvaneAIRequestValues::FindEnumValue(Conditions, Value);
		if (Condition == INDEX_NONE)
		{
			return Fail(Result, TEXT("INVALID_VALUE"), FString::Printf(TEXT("Unknown replication condition '%s' (expected e.g. COND_OwnerOnly)"), *Value));
		}
		if (FBPVariableDescription* Variable = FindVariableDescription(Blueprint, Name))
		{
			Variable->ReplicationCondition = static_cast<ELifetimeCondition>(Condition);
		}
		return true;
	}

	// Checks the fields, then the property name, then the variable, and only then changes
	// anything. An unknown property is therefore reported even when the variable does not exist
	// either.
	bool SetVariableProperty(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		const FString Property = ReadString(Op, TEXT("property"));
		const FString Value = ReadString(Op, TEXT("value"));
		if (Name.IsEmpty() || Property.IsEmpty())
		{
			return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' and 'property' fields are required for set_variable_property"));
		}
		// The position in this list is the case number in the switch below: 'save_game' is at
		// index 3 and runs case 3. Reordering or inserting entries means renumbering the cases;
		// the last entry runs the default branch.
		static const TCHAR* const Properties[] = { TEXT("category"), TEXT("replication"), TEXT("expose_on_spawn"), TEXT("save_game"),
			TEXT("blueprint_read_only"), TEXT("instance_editable"), TEXT("transient"), TEXT("config"), TEXT("container_type"), TEXT("replication_condition") };
		int32 Chosen = INDEX_NONE;
		for (int32 Index = 0; Index < int32(UE_ARRAY_COUNT(Properties)) && Chosen == INDEX_NONE; ++Index)
		{
			if (Property.Equals(Properties[Index], ESearchCase::IgnoreCase)) { Chosen = Index; }
		}
		if (Chosen == INDEX_NONE)
		{
			return Fail(Result, TEXT("UNKNOWN_PROPERTY"), FString::Printf(TEXT("Unknown variable property: %s"), *Property),
				{ TEXT("Valid properties: category, replication, replication_condition, expose_on_spawn, save_game, blueprint_read_only, instance_editable, transient, config, container_type") });
		}
		if (!FindVariableDescription(Blueprint, Name)) { return Fail(Result, TEXT("VARIABLE_NOT_FOUND"), FString::Printf(TEXT("Variable not found: %s"), *Name)); }
		const FName VarName(*Name);
		// Has a meaning only for the on/off properties. Text other than true or 1, empty text
		// included, counts as off.
		const bool bOn = IsTrueText(Value);
		// Can be null, and the flag cases test for that. The pointer leads into the variable's
		// description, so no case may add or remove variables before its last use.
		uint64* Flags = FBlueprintEditorUtils::GetBlueprintVariablePropertyFlags(Blueprint, VarName);
		switch (Chosen)
		{
		case 0: FBlueprintEditorUtils::SetBlueprintVariableCategory(Blueprint, VarName, nullptr, FText::FromString(Value), false); break;
		case 1:
			// Stands ahead of the flag changes, so a refused function name leaves the variable's
			// replication as it was.
			if (const FString Function = ReadString(Op, TEXT("rep_notify_func")); !Function.IsEmpty() && !AcceptName(Function, TEXT("rep_notify_func"), ENameKind::Function, Result))
			{
				return false;
			}
			if (Flags)
			{
				// Both bits are cleared before the new ones go in, which lets a variable step
				// down: going from RepNotify to 'Replicated' drops CPF_RepNotify and keeps
				// CPF_Net, and other text, such as 'None', ends replication.
				const bool bRepNotify = Value.Equals(TEXT("RepNotify"), ESearchCase::IgnoreCase);
				*Flags &= ~(CPF_Net | CPF_RepNotify);
				if (bRepNotify || Value.Equals(TEXT("Replicated"), ESearchCase::IgnoreCase)) { *Flags |= CPF_Net; }
				if (bRepNotify)
				{
					*Flags |= CPF_RepNotify;
					EnsureRepNotifyFunction(Blueprint, Name, ReadString(Op, TEXT("rep_notify_func")));
				}
			}
			break;
		case 2: if (Flags) { SetFlag(*Flags, CPF_ExposeOnSpawn, bOn); } break;
		case 3: if (Flags) { SetFlag(*Flags, CPF_SaveGame, bOn); } break;
		case 4: if (Flags) { SetFlag(*Flags, CPF_BlueprintReadOnly, bOn); } break;
		case 5:
			// Two bits work together here. Switching on needs CPF_Edit set and
			// CPF_DisableEditOnInstance cleared; switching off sets only the second bit, so the
			// variable stays editable in the class defaults.
			if (Flags)
			{
				if (bOn) { *Flags = (*Flags & ~CPF_DisableEditOnInstance) | CPF_Edit; }
				else { *Flags |= CPF_DisableEditOnInstance; }
			}
			break;
		case 6: if (Flags) { SetFlag(*Flags, CPF_Transient, bOn); } break;
		case 7: if (Flags) { SetFlag(*Flags, CPF_Config, bOn); } break;
		// The helpers in this case and the next write their own error, so the function returns at
		// once without overwriting it with a success.
		case 8: if (!SetContainerType(Blueprint, Name, Value, Result)) { return false; } break;
		default: if (!SetReplicationCondition(Blueprint, Name, Value, Result)) { return false; } break;
		}
		Succeed(Result);
		Result.SetStringField(TEXT("variable"), Name);
		Result.SetStringField(TEXT("property"), Property);
		return true;
	}

	// ---------------------------------------------------------------------------------------------
	// Functions, macros, events, dispatchers

	bool AddFunction(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for add_function")); }
		if (!AcceptName(Name, TEXT("name"), ENameKind::Function, Result) || !AcceptPinNames(Op, TEXT("inputs"), Result) || !AcceptPinNames(Op, TEXT("outputs"), Result)) { return false; }
		if (FindGraphByName(Blueprint->FunctionGraphs, Name))
		{
			return Fail(Result, TEXT("FUNCTION_ALREADY_EXISTS"), FString::Printf(TEXT("Function '%s' already exists"), *Name));
		}
		UEdGraph* Graph = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(*Name), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
		if (!Graph) { return Fail(Result, TEXT("GRAPH_CREATE_FAILED"), FString::Printf(TEXT("Could not create function graph '%s'"), *Name)); }
		// Marks the graph as user-created and gives no signature to copy, so the function starts
		// with a bare entry node. The node searches below depend on this call having run.
		FBlueprintEditorUtils::AddFunctionGraph(Blueprint, Graph, true, nullptr);

		UK2Node_FunctionEntry* Entry = FirstNodeOf<UK2Node_FunctionEntry>(Graph);
		UK2Node_FunctionResult* ResultNode = FirstNodeOf<UK2Node_FunctionResult>(Graph);
		if (Entry && ResultNode) { LinkThenToExecute(Entry, ResultNode); }
		if (const TArray<TSharedPtr<FJsonValue>>* Inputs = ReadArray(Op, TEXT("inputs")); Inputs && Entry)
		{
			// Directions are seen from the node: the function's inputs flow out of the entry node,
			// so they are output pins there, and its outputs flow into the result node as input
			// pins.
			AddUserPins(Entry, *Inputs, EGPD_Output, false);
		}
		if (const TArray<TSharedPtr<FJsonValue>>* Outputs = ReadArray(Op, TEXT("outputs")))
		{
			// A result node is made only when there is at least one output to hold. With an empty
			// outputs array the function keeps just its entry node.
			if (!ResultNode && Outputs->Num() > 0)
			{
				ResultNode = SpawnResultNode(Graph);
				if (Entry) { LinkThenToExecute(Entry, ResultNode); }
			}
			if (ResultNode) { AddUserPins(ResultNode, *Outputs, EGPD_Input, false); }
		}
		if (Entry)
		{
			if (ReadTrue(Op, TEXT("pure"))) { Entry->AddExtraFlags(static_cast<int32>(FUNC_BlueprintPure)); }
			if (ReadTrue(Op, TEXT("const"))) { Entry->AddExtraFlags(static_cast<int32>(FUNC_Const)); }
			const FString Access = ReadString(Op, TEXT("access"));
			// Protected and private access are held as metadata on the entry node. Other values,
			// and a missing field, add none, which leaves the function public.
			if (Access.Equals(TEXT("Protected"), ESearchCase::IgnoreCase)) { Entry->MetaData.SetMetaData(FName(TEXT("BlueprintProtected")), TEXT("true")); }
			else if (Access.Equals(TEXT("Private"), ESearchCase::IgnoreCase)) { Entry->MetaData.SetMetaData(FName(TEXT("BlueprintPrivate")), TEXT("true")); }
			FString Category;
			if (Op.TryGetStringField(TEXT("category"), Category)) { Entry->MetaData.Category = FText::FromString(Category); }
		}
		Succeed(Result);
		Result.SetStringField(TEXT("function"), Name);
		Result.SetStringField(TEXT("graph"), Graph->GetName());
		return true;
	}

	// Searches the function graphs only, so a macro or event graph of the same name is left alone
	// and the action reports FUNCTION_NOT_FOUND.
	bool RemoveFunction(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for remove_function")); }
		UEdGraph* Graph = FindGraphByName(Blueprint->FunctionGraphs, Name);
		if (!Graph) { return Fail(Result, TEXT("FUNCTION_NOT_FOUND"), FString::Printf(TEXT("Function graph not found: %s"), *Name)); }
		FBlueprintEditorUtils::RemoveGraph(Blueprint, Graph, EGraphRemoveFlags::Default);
		Succeed(Result);
		Result.SetStringField(TEXT("function"), Name);
		return true;
	}

	// Follows AddFunction, but a macro has two tunnel nodes in place of entry and result nodes,
	// and there is no access, purity or execution link to set. The macro's name goes through the
	// same rule as a function's.
	bool AddMacro(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for add_macro")); }
		if (!AcceptName(Name, TEXT("name"), ENameKind::Function, Result) || !AcceptPinNames(Op, TEXT("inputs"), Result) || !AcceptPinNames(Op, TEXT("outputs"), Result)) { return false; }
		if (FindGraphByName(Blueprint->MacroGraphs, Name))
		{
			return Fail(Result, TEXT("MACRO_ALREADY_EXISTS"), FString::Printf(TEXT("Macro '%s' already exists"), *Name));
		}
		UEdGraph* Graph = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(*Name), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
		if (!Graph) { return Fail(Result, TEXT("GRAPH_CREATE_FAILED"), FString::Printf(TEXT("Could not create macro graph '%s'"), *Name)); }
		FBlueprintEditorUtils::AddMacroGraph(Blueprint, Graph, true, nullptr);

		// Found first, because the search for the exit tunnel below rules out this node by
		// comparing against it.
		UK2Node_Tunnel* InputsTunnel = MacroEntryTunnel(Graph);
		UK2Node_Tunnel* OutputsTunnel = nullptr;
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			UK2Node_Tunnel* Tunnel = Cast<UK2Node_Tunnel>(Node);
			// Takes the first other tunnel that accepts input pins, and passes over collapsed
			// graphs, which are tunnels by inheritance too.
			if (Tunnel && Tunnel != InputsTunnel && !Cast<UK2Node_Composite>(Node) && Tunnel->bCanHaveInputs) { OutputsTunnel = Tunnel; break; }
		}
		const TArray<TSharedPtr<FJsonValue>>* Inputs = ReadArray(Op, TEXT("inputs"));
		if (Inputs && InputsTunnel) { AddUserPins(InputsTunnel, *Inputs, EGPD_Output, false); }
		const TArray<TSharedPtr<FJsonValue>>* Outputs = ReadArray(Op, TEXT("outputs"));
		if (Outputs && OutputsTunnel) { AddUserPins(OutputsTunnel, *Outputs, EGPD_Input, false); }
		Succeed(Result);
		Result.SetStringField(TEXT("macro"), Name);
		Result.SetStringField(TEXT("graph"), Graph->GetName());
		return true;
	}

	bool RemoveMacro(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for remove_macro")); }
		UEdGraph* Graph = FindGraphByName(Blueprint->MacroGraphs, Name);
		if (!Graph) { return Fail(Result, TEXT("MACRO_NOT_FOUND"), FString::Printf(TEXT("Macro graph not found: %s"), *Name)); }
		FBlueprintEditorUtils::RemoveGraph(Blueprint, Graph, EGraphRemoveFlags::Default);
		Succeed(Result);
		Result.SetStringField(TEXT("macro"), Name);
		return true;
	}

	// Builds the event node by hand in an existing graph. The order counts: name and flags first,
	// default pins next, then joining the graph, and the user parameters last, on a finished node.
	bool AddCustomEvent(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for add_custom_event")); }
		if (!AcceptName(Name, TEXT("name"), ENameKind::Function, Result) || !AcceptPinNames(Op, TEXT("params"), Result)) { return false; }
		FString GraphName = ReadString(Op, TEXT("graph"));
		// Without a 'graph' field the event goes into the Blueprint's standard event graph.
		if (GraphName.IsEmpty()) { GraphName = TEXT("EventGraph"); }
		UEdGraph* Graph = OrvaneAIUtils::FindGraph(Blueprint, GraphName);
		if (!Graph) { return Fail(Result, TEXT("GRAPH_NOT_FOUND"), FString::Printf(TEXT("Graph not found: %s"), *GraphName)); }

		// The graph's node list is what undo restores, so record it before the event joins it.
		Graph->Modify();
		UK2Node_CustomEvent* Event = NewObject<UK2Node_CustomEvent>(Graph);
		Event->CustomFunctionName = FName(*Name);
		// Without this flag the transaction system would not record the node, and the later Modify
		// calls on it would save nothing for undo.
		Event->SetFlags(RF_Transactional);
		Event->CreateNewGuid();
		Event->AllocateDefaultPins();
		Graph->AddNode(Event, false, false);
		Event->PostPlacedNewNode();
		// An event's parameters leave the event node toward the logic behind it, hence output
		// pins.
		if (const TArray<TSharedPtr<FJsonValue>>* Params = ReadArray(Op, TEXT("params"))) { AddUserPins(Event, *Params, EGPD_Output, false); }

		const FString Replication = ReadString(Op, TEXT("replication"));
		// FUNC_Net marks the event as a network call and the second flag says where it runs.
		// 'Server' gives FUNC_Net and FUNC_NetServer; an absent or unknown value leaves a purely
		// local event.
		if (Replication.Equals(TEXT("Server"), ESearchCase::IgnoreCase)) { Event->FunctionFlags |= FUNC_Net | FUNC_NetServer; }
		else if (Replication.Equals(TEXT("Client"), ESearchCase::IgnoreCase)) { Event->FunctionFlags |= FUNC_Net | FUNC_NetClient; }
		else if (Replication.Equals(TEXT("NetMulticast"), ESearchCase::IgnoreCase)) { Event->FunctionFlags |= FUNC_Net | FUNC_NetMulticast; }
		if (ReadTrue(Op, TEXT("reliable"))) { Event->FunctionFlags |= FUNC_NetReliable; }
		if (ReadTrue(Op, TEXT("with_validation"))) { Event->FunctionFlags |= FUNC_NetValidate; }
		Succeed(Result);
		Result.SetStringField(TEXT("event"), Name);
		// This is the node's object name, which differs from the event name; it lets the caller
		// point at this very node later.
		Result.SetStringField(TEXT("node"), Event->GetName());
		return true;
	}

	// Serves functions and macros with one action. The type is parsed before any node is touched,
	// so INVALID_TYPE leaves the graph as it was.
	bool AddFunctionParam(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Function = ReadString(Op, TEXT("function"));
		const FString ParamName = ReadString(Op, TEXT("param_name"));
		FString Direction = ReadString(Op, TEXT("direction"));
		if (Direction.IsEmpty()) { Direction = TEXT("input"); }
		UEdGraph* Graph = FindFunctionOrMacro(Blueprint, Function);
		if (!Graph) { return Fail(Result, TEXT("FUNCTION_NOT_FOUND"), FString::Printf(TEXT("Function/macro '%s' not found"), *Function)); }
		if (!ParamName.IsEmpty() && !AcceptName(ParamName, TEXT("param_name"), ENameKind::Parameter, Result)) { return false; }
		FString Error;
		const FEdGraphPinType Type = OrvaneAIUtils::ParsePinTypeString(ReadString(Op, TEXT("type")), &Error);
		if (!Error.IsEmpty()) { return Fail(Result, TEXT("INVALID_TYPE"), Error); }

		const FString Lower = Direction.ToLower();
		// Only 'output' and 'out' choose the output side; other text is treated as input and
		// reported back as 'input'.
		if (Lower == TEXT("output") || Lower == TEXT("out"))
		{
			UK2Node_FunctionResult* ResultNode = FirstNodeOf<UK2Node_FunctionResult>(Graph);
			if (!ResultNode) { ResultNode = SpawnResultNode(Graph); }
			ResultNode->Modify();
			ResultNode->CreateUserDefinedPin(FName(*ParamName), Type, EGPD_Input, true);
			Succeed(Result);
			Result.SetStringField(TEXT("direction"), TEXT("output"));
		}
		else
		{
			UK2Node_EditablePinBase* Target = FirstNodeOf<UK2Node_FunctionEntry>(Graph);
			// A macro has no function entry node, so its entry tunnel takes the input instead.
			// Both node kinds derive from UK2Node_EditablePinBase, so the code below serves
			// either.
			if (!Target) { Target = MacroEntryTunnel(Graph); }
			if (!Target) { return Fail(Result, TEXT("ENTRY_NODE_NOT_FOUND"), TEXT("No function entry node found")); }
			Target->Modify();
			Target->CreateUserDefinedPin(FName(*ParamName), Type, EGPD_Output, true);
			Succeed(Result);
			Result.SetStringField(TEXT("direction"), TEXT("input"));
		}
		Result.SetStringField(TEXT("param"), ParamName);
		Result.SetStringField(TEXT("function"), Function);
		return true;
	}

	// Needs no direction from the caller: it walks the graph's nodes that can hold user pins and
	// removes the pin from the first one that has it. If an input and an output share a name, the
	// node order decides which goes.
	bool RemoveFunctionParam(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Function = ReadString(Op, TEXT("function"));
		const FString ParamName = ReadString(Op, TEXT("param_name"));
		UEdGraph* Graph = FindFunctionOrMacro(Blueprint, Function);
		if (!Graph) { return Fail(Result, TEXT("FUNCTION_NOT_FOUND"), FString::Printf(TEXT("Function/macro '%s' not found"), *Function)); }
		const FName PinName(*ParamName);
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			UK2Node_EditablePinBase* Editable = Cast<UK2Node_EditablePinBase>(Node);
			if (!Editable) { continue; }
			for (const TSharedPtr<FUserPinInfo>& Pin : Editable->UserDefinedPins)
			{
				if (Pin.IsValid() && Pin->PinName == PinName)
				{
					// Records the node's pin list before it shrinks, so undo can bring the
					// parameter back.
					Editable->Modify();
					Editable->RemoveUserDefinedPinByName(PinName);
					Succeed(Result);
					Result.SetStringField(TEXT("param"), ParamName);
					Result.SetStringField(TEXT("function"), Function);
					// Leaves at once because the removal has just changed the array that the loop
					// is walking; going on would read through an invalid iterator.
					return true;
				}
			}
		}
		return Fail(Result, TEXT("PARAM_NOT_FOUND"), FString::Printf(TEXT("Parameter '%s' not found in '%s'"), *ParamName, *Function));
	}

	// A dispatcher consists of two things of one name: a multicast delegate variable, and a
	// signature graph whose entry node holds the parameters. RemoveEventDispatcher takes both away
	// again.
	bool AddEventDispatcher(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for add_event_dispatcher")); }
		if (!AcceptName(Name, TEXT("name"), ENameKind::Dispatcher, Result) || !AcceptPinNames(Op, TEXT("params"), Result)) { return false; }
		FEdGraphPinType DelegateType;
		DelegateType.PinCategory = UEdGraphSchema_K2::PC_MCDelegate;
		// Comes before the graph is made, so a name already in use fails here without leaving a
		// stray signature graph.
		if (!FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(*Name), DelegateType, FString()))
		{
			return Fail(Result, TEXT("DISPATCHER_ALREADY_EXISTS"), FString::Printf(TEXT("Event dispatcher '%s' already exists or could not be added"), *Name));
		}
		UEdGraph* Graph = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(*Name), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
		if (!Graph)
		{
			FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
			Succeed(Result);
			Result.SetStringField(TEXT("dispatcher"), Name);
			return true;
		}
		const UEdGraphSchema_K2* Schema = GetDefault<UEdGraphSchema_K2>();
		Graph->bEditable = false;
		// The schema calls build on each other: the terminators put in the entry node, and the
		// calls after them set flags on that node and allow its parameters to be edited. The
		// parameter code further down needs the node as well.
		Schema->CreateDefaultNodesForGraph(*Graph);
		Schema->CreateFunctionGraphTerminators(*Graph, static_cast<UClass*>(nullptr));
		Schema->AddExtraFunctionFlags(Graph, FUNC_BlueprintCallable | FUNC_BlueprintEvent | FUNC_Public);
		Schema->MarkFunctionEntryAsEditable(Graph, true);
		// Signature graphs have a list of their own. Kept out of FunctionGraphs, this graph is not
		// found by remove_function or the parameter actions.
		Blueprint->DelegateSignatureGraphs.Add(Graph);

		int32 ParamsAdded = 0;
		UK2Node_EditablePinBase* Target = FirstNodeOf<UK2Node_FunctionEntry>(Graph);
		if (!Target)
		{
			for (UEdGraphNode* Node : Graph->Nodes)
			{
				UK2Node_Tunnel* Tunnel = Cast<UK2Node_Tunnel>(Node);
				if (Tunnel && Tunnel->bCanHaveOutputs) { Target = Tunnel; break; }
			}
		}
		const TArray<TSharedPtr<FJsonValue>>* Params = ReadArray(Op, TEXT("params"));
		// Unnamed parameters are skipped here. With three parameters, of which one has no name and
		// one an unknown type, params_added is 1.
		if (Params && Target) { ParamsAdded = AddUserPins(Target, *Params, EGPD_Output, true); }
		Result.SetNumberField(TEXT("params_added"), ParamsAdded);
		// Inside the batch this does not rebuild the skeleton, because the deferring scope is
		// active; the call after the loop does that for all edits at once.
		FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
		Succeed(Result);
		Result.SetStringField(TEXT("dispatcher"), Name);
		return true;
	}

	bool RemoveEventDispatcher(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Name = ReadString(Op, TEXT("name"));
		if (Name.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'name' field is required for remove_event_dispatcher")); }
		// Only a multicast delegate variable is a dispatcher; any other variable of that name stays.
		const FBPVariableDescription* Variable = FindVariableDescription(Blueprint, Name);
		if (Variable && Variable->VarType.PinCategory != UEdGraphSchema_K2::PC_MCDelegate)
		{
			return Fail(Result, TEXT("NOT_A_DISPATCHER"), FString::Printf(TEXT("'%s' is a variable, not an event dispatcher"), *Name),
				{ TEXT("Use remove_variable to remove a variable") });
		}
		// Removes the signature graph if there is one, then the variable, so the two halves of the
		// dispatcher go together.
		if (UEdGraph* Graph = FBlueprintEditorUtils::GetDelegateSignatureGraphByName(Blueprint, FName(*Name)))
		{
			Blueprint->DelegateSignatureGraphs.Remove(Graph);
			FBlueprintEditorUtils::RemoveGraph(Blueprint, Graph, EGraphRemoveFlags::Default);
		}
		FBlueprintEditorUtils::RemoveMemberVariable(Blueprint, FName(*Name));
		FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
		Succeed(Result);
		Result.SetStringField(TEXT("dispatcher"), Name);
		return true;
	}

	// ---------------------------------------------------------------------------------------------
	// Interfaces, parent class, class defaults

	UClass* GeneratedClassOfBlueprintAt(const FString& Path)
	{
		UBlueprint* Blueprint = Cast<UBlueprint>(StaticLoadObject(UBlueprint::StaticClass(), nullptr, *Path, nullptr, LOAD_NoWarn));
		return Blueprint ? Blueprint->GeneratedClass.Get() : nullptr;
	}

	// Tries spellings from the most exact to the loosest: a class already in memory, the path as a
	// generated class, the text as given, then the asset itself. '/Game/BPI_Damageable' becomes
	// '/Game/BPI_Damageable.BPI_Damageable' and then gains '_C', the name of its generated class.
	UClass* ResolveInterfaceClassForManageBlueprint(const FString& Text)
	{
		if (UClass* Loaded = FindObject<UClass>(nullptr, *Text)) { return Loaded; }
		FString Candidate = Text;
		// Only a path without a dot needs completing; a dot means that the caller has already
		// named the object inside the package.
		if (Text.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase) && !Text.Contains(TEXT(".")))
		{
			const FString Last = FPaths::GetCleanFilename(Text);
			if (!Last.IsEmpty()) { Candidate = Text + TEXT(".") + Last; }
		}
		// Kept before '_C' is added, because the last attempt looks for the Blueprint asset, which
		// does not carry the suffix.
		const FString AssetCandidate = Candidate;
		if (!Candidate.EndsWith(TEXT("_C"), ESearchCase::IgnoreCase)) { Candidate += TEXT("_C"); }
		if (UClass* Loaded = StaticLoadClass(UInterface::StaticClass(), nullptr, *Candidate, nullptr, LOAD_NoWarn)) { return Loaded; }
		if (UClass* Loaded = StaticLoadClass(UInterface::StaticClass(), nullptr, *Text, nullptr, LOAD_NoWarn)) { return Loaded; }
		if (Cast<UBlueprint>(StaticLoadObject(UBlueprint::StaticClass(), nullptr, *Text, nullptr, LOAD_NoWarn)))
		{
			return GeneratedClassOfBlueprintAt(Text);
		}
		// Tried only if completing the path changed it; otherwise it would repeat the load that
		// just failed.
		if (!AssetCandidate.Equals(Text, ESearchCase::IgnoreCase)) { return GeneratedClassOfBlueprintAt(AssetCandidate); }
		return nullptr;
	}

	// Accepts 'interface' or 'interface_path', the first winning when both are filled. Action only
	// serves the wording of the error.
	bool ReadInterfaceText(const FJsonObject& Op, const TCHAR* Action, FString& OutText, FJsonObject& Result)
	{
		OutText = ReadString(Op, TEXT("interface"));
		if (OutText.IsEmpty()) { OutText = ReadString(Op, TEXT("interface_path")); }
		if (OutText.IsEmpty())
		{
			return Fail(Result, TEXT("MISSING_FIELD"), FString::Printf(TEXT("'interface_path' field is required for %s"), Action));
		}
		return true;
	}

	// Splits a class into package and object name, the form the interface functions take:
	// '/Game/BPI_Damageable.BPI_Damageable_C' gives package '/Game/BPI_Damageable' and asset
	// 'BPI_Damageable_C'.
	FTopLevelAssetPath PathOfClass(const UClass* Class)
	{
		FTopLevelAssetPath Path;
		Path.TrySetPath(Class);
		return Path;
	}

	bool AddInterface(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		FString Text;
		if (!ReadInterfaceText(Op, TEXT("add_interface"), Text, Result)) { return false; }
		UClass* Interface = ResolveInterfaceClassForManageBlueprint(Text);
		if (!Interface)
		{
			return Fail(Result, TEXT("INTERFACE_NOT_FOUND"), FString::Printf(TEXT("Interface class not found: %s"), *Text),
				{ TEXT("Use full class path like '/Script/Engine.UInterface' or Blueprint path like '/Game/BPI_Damageable'") });
		}
		if (!FBlueprintEditorUtils::ImplementNewInterface(Blueprint, PathOfClass(Interface)))
		{
			return Fail(Result, TEXT("INTERFACE_FAILED"),
				FString::Printf(TEXT("Failed to implement interface '%s' (class found but implementation failed \u2014 may already be implemented)"), *Text));
		}
		Succeed(Result);
		Result.SetStringField(TEXT("interface"), Text);
		return true;
	}

	bool RemoveInterface(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		FString Text;
		if (!ReadInterfaceText(Op, TEXT("remove_interface"), Text, Result)) { return false; }
		if (UClass* Interface = ResolveInterfaceClassForManageBlueprint(Text))
		{
			// The false means that the functions the interface brought in are not kept as ordinary
			// functions but go with it.
			FBlueprintEditorUtils::RemoveInterface(Blueprint, PathOfClass(Interface), false);
		}
		else
		{
			bool bRemoved = false;
			// Reached when the text leads to no class by path. The implemented interfaces are then
			// compared by short class name and by full path, so 'BPI_Damageable_C' alone is enough
			// to find one. The loop ends after the first removal.
			for (int32 Index = Blueprint->ImplementedInterfaces.Num() - 1; Index >= 0 && !bRemoved; --Index)
			{
				const UClass* Candidate = Blueprint->ImplementedInterfaces[Index].Interface.Get();
				if (Candidate && (Candidate->GetName().Equals(Text, ESearchCase::IgnoreCase) || Candidate->GetPathName().Equals(Text, ESearchCase::IgnoreCase)))
				{
					FBlueprintEditorUtils::RemoveInterface(Blueprint, PathOfClass(Candidate), false);
					bRemoved = true;
				}
			}
			if (!bRemoved)
			{
				UE_LOG(LogOrvaneAI, Warning, TEXT("RemoveInterface: Could not find interface class for '%s', removal may not have effect"), *Text);
			}
		}
		Succeed(Result);
		Result.SetStringField(TEXT("interface"), Text);
		return true;
	}

	/** The native family a Blueprint's classes stay in when re-parented (actors stay actors, widgets widgets). */
	const UClass* ParentFamilyOf(const UBlueprint* Blueprint)
	{
		// Walks the list and returns the first family that the current parent belongs to. With
		// Character as parent this is Actor, so Pawn is allowed and a component class is refused.
		// Null means that no family restricts the choice.
		const UClass* Current = Blueprint->ParentClass.Get();
		for (const TCHAR* Path : { TEXT("/Script/Engine.Actor"), TEXT("/Script/Engine.ActorComponent"), TEXT("/Script/UMG.UserWidget"), TEXT("/Script/Engine.AnimInstance") })
		{
			const UClass* Family = FindObject<UClass>(nullptr, Path);
			if (Family && Current && Current->IsChildOf(Family)) { return Family; }
		}
		return nullptr;
	}

	/** Why the class cannot be the Blueprint's parent (a class of its own making would loop; others break its kind); empty when it can. */
	FString WhyNotAParent(const UBlueprint* Blueprint, const UClass* Parent)
	{
		// Collects the Blueprints behind the candidate class and its ancestors. If B derives from
		// A and A is to get B as its parent, A turns up in B's list and the change is refused,
		// since the inheritance would form a circle.
		TArray<UBlueprint*> Generators;
		UBlueprint::GetBlueprintHierarchyFromClass(Parent, Generators);
		if (Generators.Contains(Blueprint))
		{
			return UBlueprint::GetBlueprintFromClass(Parent) == Blueprint ? TEXT("it is the Blueprint's own class") : TEXT("it derives from the Blueprint's own class");
		}
		// An interface Blueprint has an interface as its parent by nature, so the interface test
		// and the can-be-derived test are left out for it.
		const bool bInterfaceBlueprint = Blueprint->BlueprintType == BPTYPE_Interface;
		if (Parent->HasAnyClassFlags(CLASS_Interface) && !bInterfaceBlueprint) { return TEXT("it is an interface (use add_interface)"); }
		if (!bInterfaceBlueprint && !FKismetEditorUtilities::CanCreateBlueprintOfClass(Parent)) { return TEXT("Blueprints cannot derive from it"); }
		const UClass* Family = ParentFamilyOf(Blueprint);
		if (Family && !Parent->IsChildOf(Family)) { return FString::Printf(TEXT("the Blueprint's parent must derive from %s"), *Family->GetName()); }
		return FString();
	}

	// Changes only the Blueprint's parent pointer and its nodes. The generated class is rebuilt by
	// the compile after the batch, so later class-default operations in the same batch still work
	// on the class built from the old parent.
	bool SetParentClass(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString Path = ReadString(Op, TEXT("parent_class_path"));
		if (Path.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'parent_class_path' field is required for set_parent_class")); }
		UClass* Parent = FindObject<UClass>(nullptr, *Path);
		// The lookup in memory covers native classes; loading covers Blueprint classes that are
		// not in memory yet. LOAD_NoWarn keeps a wrong path out of the log, as the caller gets the
		// error in the result.
		if (!Parent) { Parent = StaticLoadClass(UObject::StaticClass(), nullptr, *Path, nullptr, LOAD_NoWarn); }
		if (!Parent)
		{
			return Fail(Result, TEXT("CLASS_NOT_FOUND"), FString::Printf(TEXT("Parent class not found: %s"), *Path),
				{ TEXT("Use full path like '/Script/Engine.Character' or '/Script/Engine.Pawn'") });
		}
		const FString Refusal = WhyNotAParent(Blueprint, Parent);
		if (!Refusal.IsEmpty())
		{
			return Fail(Result, TEXT("INVALID_PARENT_CLASS"), FString::Printf(TEXT("%s cannot be the parent of %s: %s"), *Parent->GetPathName(), *Blueprint->GetName(), *Refusal), {});
		}
		Blueprint->ParentClass = Parent;
		// Lets existing nodes rebuild their pins against the new parent's members; nodes built
		// against the old parent could otherwise keep outdated ones.
		FBlueprintEditorUtils::RefreshAllNodes(Blueprint);
		Succeed(Result);
		Result.SetStringField(TEXT("parent_class"), Parent->GetPathName());
		return true;
	}

	// Looks in memory first and goes to disk only on a miss. The load is silent because
	// ResolveClassDefaultValue tries several spellings, and most misses are expected.
	UClass* FindOrLoadClass(const FString& Path)
	{
		if (UClass* Found = FindObject<UClass>(nullptr, *Path)) { return Found; }
		return StaticLoadClass(UObject::StaticClass(), nullptr, *Path, nullptr, LOAD_NoWarn);
	}

	// Turns a class written in several ways into a UClass: a full path, a bare native name, a
	// Blueprint, or a path lacking '_C'. 'Character' fails as a path, then matches as
	// '/Script/Engine.Character'. Empty text gives null, which SetClassDefault uses to clear the
	// property.
	UClass* ResolveClassDefaultValue(const FString& Text)
	{
		if (Text.IsEmpty()) { return nullptr; }
		if (UClass* Found = FindOrLoadClass(Text)) { return Found; }
		// Only a bare name is tried against the engine module and then against the loaded types;
		// with a dot or slash in it, the text is a path.
		if (!Text.Contains(TEXT(".")) && !Text.Contains(TEXT("/")))
		{
			if (UClass* Found = FindOrLoadClass(TEXT("/Script/Engine.") + Text)) { return Found; }
			if (UClass* Found = UClass::TryFindTypeSlow<UClass>(Text)) { return Found; }
		}
		if (UBlueprint* Blueprint = OrvaneAIUtils::FindBlueprint(Text); Blueprint && Blueprint->GeneratedClass)
		{
			return Blueprint->GeneratedClass.Get();
		}
		if (!Text.EndsWith(TEXT("_C"), ESearchCase::IgnoreCase))
		{
			return StaticLoadClass(UObject::StaticClass(), nullptr, *(Text + TEXT("_C")), nullptr, LOAD_NoWarn);
		}
		return nullptr;
	}

	// GetCPPType splits a container type in two, such as 'TArray' and '<int32>', so the parts are
	// joined again to read 'TArray<int32>'.
	FString PropertyTypeText(const FProperty* Property)
	{
		FString Extended;
		const FString Type = Property->GetCPPType(&Extended, 0);
		return Type + Extended;
	}

	FString PropertyValueText(const FProperty* Property, UObject* Container)
	{
		FString Value;
		Property->ExportTextItem_Direct(Value, Property->ContainerPtrToValuePtr<void>(Container), nullptr, Container, PPF_None);
		return Value;
	}

	/** The class default object of the Blueprint's current generated class, or null with NO_CDO written. */
	UObject* ClassDefaultsOrFail(UBlueprint* Blueprint, FJsonObject& Result)
	{
		UClass* Generated = Blueprint->GeneratedClass.Get();
		// True creates the default object if the class has none yet, so null here means that there
		// is no generated class to begin with.
		UObject* Defaults = Generated ? Generated->GetDefaultObject(true) : nullptr;
		if (!Defaults) { Fail(Result, TEXT("NO_CDO"), NoCdoMessage); }
		return Defaults;
	}

	// Writes straight into the default object of the class from the last compile. A variable added
	// earlier in the same batch is not on that class yet and gives PROPERTY_NOT_FOUND; it can be
	// set in a later request.
	bool SetClassDefault(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString PropertyName = ReadString(Op, TEXT("property"));
		const FString Value = ReadString(Op, TEXT("value"));
		if (PropertyName.IsEmpty()) { return Fail(Result, TEXT("MISSING_FIELD"), TEXT("'property' field is required for set_class_default")); }
		UObject* Defaults = ClassDefaultsOrFail(Blueprint, Result);
		if (!Defaults) { return false; }
		// Cannot be null at this point, since ClassDefaultsOrFail has just returned this class's
		// default object.
		UClass* Generated = Blueprint->GeneratedClass.Get();
		FProperty* Property = Generated->FindPropertyByName(FName(*PropertyName));
		if (!Property)
		{
			return Fail(Result, TEXT("PROPERTY_NOT_FOUND"), FString::Printf(TEXT("Class-default property '%s' not found on '%s'"), *PropertyName, *Generated->GetName()),
				{ TEXT("Use the C++ property name (e.g. DefaultPawnClass, PlayerControllerClass, HUDClass). inspect_class lists available properties.") });
		}
		// Has to come before the value is written, because undo restores the state recorded at
		// this moment.
		Defaults->Modify();
		FString Reason;
		const FClassProperty* ClassProperty = CastField<FClassProperty>(Property);
		const FSoftClassProperty* SoftClassProperty = CastField<FSoftClassProperty>(Property);
		// Class references go their own way so that short names and Blueprint paths are accepted
		// and the base class is checked; the generic text import below takes the other property
		// types.
		if (ClassProperty || SoftClassProperty)
		{
			UClass* MetaClass = ClassProperty ? ClassProperty->MetaClass : SoftClassProperty->MetaClass;
			UClass* Resolved = ResolveClassDefaultValue(Value);
			// Empty text passes this test with Resolved null, and the last branch then stores
			// null, which clears the property. Only text that names no class is an error.
			if (!Value.IsEmpty() && !Resolved) { Reason = FString::Printf(TEXT("could not resolve class '%s'"), *Value); }
			else if (Resolved && MetaClass && !Resolved->IsChildOf(MetaClass))
			{
				Reason = FString::Printf(TEXT("'%s' is not a %s"), *Resolved->GetName(), *MetaClass->GetName());
			}
			else
			{
				// The cast cannot fail here, since hard and soft class properties both derive from
				// FObjectPropertyBase; its setter stores the class in the form that each of them
				// needs.
				CastField<FObjectPropertyBase>(Property)->SetObjectPropertyValue(Property->ContainerPtrToValuePtr<void>(Defaults), Resolved);
			}
		}
		else
		{
			FString Problem;
			if (!OrvaneAIRequestValues::ImportWholeText(Property, Value, Property->ContainerPtrToValuePtr<void>(Defaults), Defaults, Problem))
			{
				Reason = Problem.IsEmpty() ? FString::Printf(TEXT("could not parse value '%s'"), *Value) : FString::Printf(TEXT("could not parse value '%s': %s"), *Value, *Problem);
			}
		}
		if (!Reason.IsEmpty())
		{
			return Fail(Result, TEXT("INVALID_VALUE"), FString::Printf(TEXT("set_class_default '%s': %s"), *PropertyName, *Reason));
		}
		Succeed(Result);
		Result.SetStringField(TEXT("property"), PropertyName);
		Result.SetStringField(TEXT("value"), Value);
		return true;
	}

	// Lists the editable properties whose value differs from the parent class, plus those this
	// Blueprint declares itself, which have no parent value to compare with. Values set earlier in
	// the batch show up, as they sit in the same default object.
	void ListModifiedDefaults(UClass* Generated, UObject* Defaults, FJsonObject& Result)
	{
		UClass* Super = Generated->GetSuperClass();
		UObject* ParentDefaults = Super ? Super->GetDefaultObject(true) : nullptr;
		TArray<TSharedPtr<FJsonValue>> Entries;
		int32 EditableCount = 0;
		for (TFieldIterator<FProperty> It(Generated, EFieldIteratorFlags::IncludeSuper, EFieldIteratorFlags::IncludeDeprecated); It; ++It)
		{
			FProperty* Property = *It;
			if (!Property->HasAnyPropertyFlags(CPF_Edit)) { continue; }
			// Counted before the comparison, so the number covers unchanged properties too: it can
			// be 40 while the list holds 3.
			++EditableCount;
			const UClass* Owner = Property->GetOwnerClass();
			// True when the property's owner is the parent class or one of its ancestors. For a
			// variable of this Blueprint the owner is the generated class itself, which the parent
			// does not derive from.
			const bool bInherited = ParentDefaults && Owner && Super->IsChildOf(Owner);
			// The inherited test must come first: a property declared here has no storage in the
			// parent's default object, and comparing it there would read outside that object.
			if (bInherited && Property->Identical_InContainer(Defaults, ParentDefaults, 0, PPF_None)) { continue; }
			const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("property"), Property->GetName());
			Entry->SetStringField(TEXT("type"), PropertyTypeText(Property));
			Entry->SetStringField(TEXT("value"), PropertyValueText(Property, Defaults));
			Entry->SetBoolField(TEXT("declared_here"), !bInherited);
			Entries.Add(MakeShared<FJsonValueObject>(Entry));
		}
		Result.SetArrayField(TEXT("modified_defaults"), Entries);
		Result.SetNumberField(TEXT("editable_property_count"), EditableCount);
		Result.SetStringField(TEXT("note"), TEXT("Only defaults differing from the parent class are listed; pass 'property' to read any specific one (inspect_class lists all names)."));
	}

	// Without 'property' it answers with the list of changed defaults; with it, it reads that one
	// property, whether changed or not. It writes nothing to the Blueprint, and a batch made up of
	// this action alone is neither compiled nor saved.
	bool GetClassDefault(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result)
	{
		const FString PropertyName = ReadString(Op, TEXT("property"));
		UObject* Defaults = ClassDefaultsOrFail(Blueprint, Result);
		if (!Defaults) { return false; }
		UClass* Generated = Blueprint->GeneratedClass.Get();
		if (PropertyName.IsEmpty())
		{
			Succeed(Result);
			ListModifiedDefaults(Generated, Defaults, Result);
			return true;
		}
		const FProperty* Property = Generated->FindPropertyByName(FName(*PropertyName));
		if (!Property)
		{
			return Fail(Result, TEXT("PROPERTY_NOT_FOUND"), FString::Printf(TEXT("Class-default property '%s' not found on '%s'"), *PropertyName, *Generated->GetName()),
				{ TEXT("Use the C++ property name. inspect_class lists available properties; get_class_default without 'property' lists this Blueprint's modified defaults.") });
		}
		Succeed(Result);
		Result.SetStringField(TEXT("property"), PropertyName);
		Result.SetStringField(TEXT("type"), PropertyTypeText(Property));
		Result.SetStringField(TEXT("value"), PropertyValueText(Property, Defaults));
		return true;
	}

	// ---------------------------------------------------------------------------------------------
	// Dispatch

	typedef bool (*FMemberAction)(const FJsonObject& Op, UBlueprint* Blueprint, FJsonObject& Result);

	// Ties an action name from the request to the function that carries it out. The functions
	// share one signature so that they fit this table.
	struct FMemberActionEntry
	{
		const TCHAR* Name;
		FMemberAction Run;
	};

	// The one place that decides which actions exist: both the dispatch loop and the list of valid
	// actions in the error text read it. A new function becomes reachable by adding a line here.
	// Names are matched without regard to case.
	const FMemberActionEntry MemberActions[] = {
		{ TEXT("add_variable"), &AddVariable },
		{ TEXT("remove_variable"), &RemoveVariable },
		{ TEXT("set_variable_property"), &SetVariableProperty },
		{ TEXT("add_function"), &AddFunction },
		{ TEXT("remove_function"), &RemoveFunction },
		{ TEXT("add_macro"), &AddMacro },
		{ TEXT("remove_macro"), &RemoveMacro },
		{ TEXT("add_custom_event"), &AddCustomEvent },
		{ TEXT("add_function_param"), &AddFunctionParam },
		{ TEXT("remove_function_param"), &RemoveFunctionParam },
		{ TEXT("add_event_dispatcher"), &AddEventDispatcher },
		{ TEXT("remove_event_dispatcher"), &RemoveEventDispatcher },
		{ TEXT("add_interface"), &AddInterface },
		{ TEXT("remove_interface"), &RemoveInterface },
		{ TEXT("set_parent_class"), &SetParentClass },
		{ TEXT("set_class_default"), &SetClassDefault },
		{ TEXT("get_class_default"), &GetClassDefault },
	};

	// Built from the table, so the suggestion sent with UNKNOWN_ACTION stays in step with what can
	// really be run.
	FString ValidMemberActionsText()
	{
		FString Text = TEXT("Valid actions: ");
		for (int32 Index = 0; Index < int32(UE_ARRAY_COUNT(MemberActions)); ++Index)
		{
			if (Index > 0) { Text += TEXT(", "); }
			Text += MemberActions[Index].Name;
		}
		return Text;
	}

	/** Runs one operation into its result; false when it failed. */
	bool RunMemberOperation(const FJsonObject& Op, UBlueprint* Blueprint, const FString& Action, FJsonObject& Result)
	{
		for (const FMemberActionEntry& Entry : MemberActions)
		{
			if (Action.Equals(Entry.Name, ESearchCase::IgnoreCase)) { return Entry.Run(Op, Blueprint, Result); }
		}
		return Fail(Result, TEXT("UNKNOWN_ACTION"), FString::Printf(TEXT("Unknown action: %s"), *Action), { ValidMemberActionsText() });
	}
}

// Binds a variable to its notify function and creates the function if there is none of that name.
// For variable 'Health' and an empty FuncName it uses 'OnRep_Health'. An existing function graph
// is reused and not altered. Callers set the replication flags themselves; this stores only the
// function's name on the variable.
FString EnsureRepNotifyFunction(UBlueprint* Blueprint, const FString& VarName, const FString& FuncName)
{
	const FString FunctionName = FuncName.IsEmpty() ? FString::Printf(TEXT("OnRep_%s"), *VarName) : FuncName;
	if (!FindGraphByName(Blueprint->FunctionGraphs, FunctionName))
	{
		UEdGraph* Graph = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(*FunctionName), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
		if (!Graph) { return FunctionName; }
		FBlueprintEditorUtils::AddFunctionGraph(Blueprint, Graph, true, nullptr);
	}
	FBlueprintEditorUtils::SetBlueprintVariableRepNotifyFunc(Blueprint, FName(*VarName), FName(*FunctionName));
	return FunctionName;
}

// Checks the request before opening the transaction, so a refused request leaves no entry in the
// undo history. The return value tells the HTTP router that the request was taken; the outcome
// itself goes through OnComplete.
bool FOrvaneAIModule::HandleManageBlueprint(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString BlueprintText;
	const TSharedPtr<FJsonObject> Body = OrvaneAIRequest::ReadBodyWithBlueprint(Request, OnComplete, BlueprintText);
	// Both helpers are handed OnComplete, and nothing more is sent from here when either comes
	// back empty.
	UBlueprint* Blueprint = Body ? OrvaneAIRequest::FindBlueprintOrAnswer(BlueprintText, OnComplete) : nullptr;
	if (!Blueprint)
	{
		return true;
	}
	const TArray<TSharedPtr<FJsonValue>>* Operations = nullptr;
	if (!Body->TryGetArrayField(TEXT("operations"), Operations) || !Operations)
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'operations' array is required"));
		return true;
	}

	// Lives until the function returns, so the edits and the compile after them fall into one undo
	// step.
	const FScopedTransaction Transaction(LOCTEXT("ManageBlueprint", "Orvane: Manage Blueprint"));
	// Records the Blueprint's own state, such as its variables, graph lists and parent class.
	// Nodes and graphs are separate objects, which is why the operations call Modify on those they
	// change.
	Blueprint->Modify();
	// The second callback names get_class_default as the one reading action. A further reading
	// action has to be added there as well as to the table, or batches using it will compile and
	// save the Blueprint.
	OrvaneAIStructureBatch::RunBatchAndAnswer(Blueprint, BlueprintText, *Operations,
		[Blueprint](const FJsonObject& Operation, const FString& Action, FJsonObject& Result) { return RunMemberOperation(Operation, Blueprint, Action, Result); },
		[](const FString& Action) { return Action.Equals(TEXT("get_class_default"), ESearchCase::IgnoreCase); },
		OnComplete);
	return true;
}

#undef LOCTEXT_NAMESPACE
