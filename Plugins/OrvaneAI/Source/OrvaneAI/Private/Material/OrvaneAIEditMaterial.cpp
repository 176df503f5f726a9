// edit_material: a batch of graph operations on a base material (connect, disconnect, set_property, delete_node) in
// one undo step, optionally all or nothing, then a recompile.
#include "Material/OrvaneAIMaterialTools.h"
#include "Material/OrvaneAIMaterialToolsShared.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HttpServerRequest.h"
#include "MaterialEditingLibrary.h"
#include "MaterialShared.h"
#include "Materials/Material.h"
#include "Materials/MaterialExpression.h"
#include "Common/OrvaneAINames.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIRequestValues.h"
#include "ScopedTransaction.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

using namespace MaterialToolHelpers;

namespace
{
	// The first row whose name matches, ignoring case, wins. OutProperty is left untouched when
	// none does, so callers must test the result before using it.
	bool MaterialPropertyFromName(const FString& Name, EMaterialProperty& OutProperty)
	{
		for (const FMaterialRootProperty& Row : GMaterialRootProperties)
		{
			if (Name.Equals(Row.Name, ESearchCase::IgnoreCase))
			{
				OutProperty = Row.Property;
				return true;
			}
		}
		return false;
	}

	// Builds the list of inputs that connect and disconnect errors show, for example [0] "A", [1]
	// "B", so that a caller can correct "to_input" from the message alone.
	FString DescribeExpressionInputs(UMaterialExpression* Expression)
	{
		TArray<FString> Items;
		const int32 InputCount = Expression->CountInputs();
		for (int32 Index = 0; Index < InputCount; ++Index)
		{
			// A skipped input still uses up its number, so the number printed stays the index that
			// GetInput takes.
			if (!Expression->GetInput(Index)) { continue; }
			const FString Name = NameText(Expression->GetInputName(Index));
			Items.Add(Name.IsEmpty()
				? FString::Printf(TEXT("[%d] \"\" (unnamed \u2014 pass to_input:\"\")"), Index)
				: FString::Printf(TEXT("[%d] \"%s\""), Index, *Name));
		}
		return Items.Num() > 0 ? FString::Join(Items, TEXT(", ")) : FString(TEXT("(no inputs)"));
	}

	// ------------------------------------------------------------------------------------------------------
	// Graph edits

	UMaterialExpression* FindExpressionByName(UMaterial* Material, const FString& Name)
	{
		// An empty name is refused at once, so an operation without a node name ends in a "not
		// found" error.
		if (Name.IsEmpty()) { return nullptr; }
		// The list is searched afresh for each lookup, so an operation sees what earlier ones in
		// the batch deleted. Case can be ignored because object names are FNames, which compare
		// without case.
		for (UMaterialExpression* Expression : Material->GetExpressions())
		{
			if (Expression && Expression->GetName().Equals(Name, ESearchCase::IgnoreCase)) { return Expression; }
		}
		return nullptr;
	}

	FProperty* FindExpressionProperty(UClass* Class, const FString& Name)
	{
		if (FProperty* Exact = Class->FindPropertyByName(FName(*Name))) { return Exact; }
		// The iterator also walks the properties of the base classes, so inherited ones can be set
		// too.
		for (TFieldIterator<FProperty> It(Class); It; ++It)
		{
			if (It->GetName().Equals(Name, ESearchCase::IgnoreCase)) { return *It; }
		}
		return nullptr;
	}

	/** Writes the JSON value into the node's property by the property's type. The node is recorded for undo first. */
	bool SetExpressionProperty(UMaterialExpression* Node, const FString& PropertyName, const TSharedPtr<FJsonValue>& Value, FString& OutError, FString& OutCode)
	{
		// Each branch below keeps one order: read the value, check it, call Modify, write. A
		// refused value therefore leaves the node unchanged and unrecorded. OutCode is filled only
		// when a value of the right JSON type is unacceptable; for other failures it stays empty.
		FProperty* Property = FindExpressionProperty(Node->GetClass(), PropertyName);
		if (!Property)
		{
			OutError = FString::Printf(TEXT("'%s' has no property '%s'"), *Node->GetClass()->GetName(), *PropertyName);
			return false;
		}
		// A raw address inside the node. The writes through it are valid only because each branch
		// has first established the property's type.
		void* Address = Property->ContainerPtrToValuePtr<void>(Node);
		const FString ExpectNumber = FString::Printf(TEXT("Expected a number for property '%s'"), *PropertyName);

		if (FBoolProperty* BoolProperty = CastField<FBoolProperty>(Property))
		{
			bool bValue = false;
			if (!Value->TryGetBool(bValue)) { OutError = FString::Printf(TEXT("Expected true or false for property '%s'"), *PropertyName); return false; }
			Node->Modify();
			// Written through the container because a bool may be one bit of a bitfield; the
			// property applies its mask and leaves the neighbouring bits alone.
			BoolProperty->SetPropertyValue_InContainer(Node, bValue);
		}
		else if (CastField<FFloatProperty>(Property) || CastField<FDoubleProperty>(Property) || CastField<FIntProperty>(Property))
		{
			double Number = 0.0;
			if (!Value->TryGetNumber(Number)) { OutError = ExpectNumber; return false; }
			int32 Whole = 0;
			FIntProperty* IntProperty = CastField<FIntProperty>(Property);
			// Integers are converted here and the result is kept in Whole, so the write below
			// needs no cast from double that could overflow.
			if (IntProperty && !OrvaneAIRequestValues::ToInt32(Number, MIN_int32, MAX_int32, Whole))
			{
				OutError = FString::Printf(TEXT("Expected a whole number from %d to %d for property '%s'"), MIN_int32, MAX_int32, *PropertyName);
				OutCode = InvalidValue;
				return false;
			}
			// The limit depends on the storage: 1e39 is a finite double but exceeds the largest
			// float, about 3.4e38, so a float property refuses it and a double property takes it.
			// Integers pass, having been checked above.
			if (CastField<FFloatProperty>(Property) ? !OrvaneAIRequestValues::IsFloatValue(Number) : !FMath::IsFinite(Number))
			{
				OutError = FString::Printf(TEXT("'value' for property '%s' must be a finite number%s"), *PropertyName, CastField<FFloatProperty>(Property) ? TEXT(" within float range") : TEXT(""));
				OutCode = InvalidValue;
				return false;
			}
			Node->Modify();
			// Float and double share the numeric base class, whose setter stores the number at the
			// property's own width.
			if (IntProperty) { IntProperty->SetPropertyValue(Address, Whole); }
			else { CastField<FNumericProperty>(Property)->SetFloatingPointPropertyValue(Address, Number); }
		}
		else if (CastField<FStrProperty>(Property) || CastField<FNameProperty>(Property))
		{
			FString Text;
			if (!Value->TryGetString(Text)) { OutError = FString::Printf(TEXT("Expected a string for property '%s'"), *PropertyName); return false; }
			// Only a non-empty text meant for a name property is checked. Strings take any text,
			// and an empty name is let through and becomes None.
			const OrvaneAINames::FCheck Named = CastField<FNameProperty>(Property) && !Text.IsEmpty() ? OrvaneAINames::CheckName(Text, TEXT("value"), OrvaneAINames::ENameKind::Label) : OrvaneAINames::FCheck();
			if (!Named.IsAccepted()) { OutError = Named.Message; OutCode = Named.ErrorCode; return false; }
			Node->Modify();
			if (FStrProperty* StrProperty = CastField<FStrProperty>(Property)) { StrProperty->SetPropertyValue(Address, Text); }
			else { CastField<FNameProperty>(Property)->SetPropertyValue(Address, FName(*Text)); }
		}
		else if (FObjectProperty* ObjectProperty = CastField<FObjectProperty>(Property))
		{
			FString Path;
			if (!Value->TryGetString(Path)) { OutError = FString::Printf(TEXT("Expected an object path for property '%s'"), *PropertyName); return false; }
			UObject* Object = nullptr;
			// An empty path is a valid value: it skips the load and clears the reference.
			// Otherwise the load is limited to the property's class, and a failure returns before
			// the node is touched.
			if (!Path.IsEmpty())
			{
				Object = StaticLoadObject(ObjectProperty->PropertyClass, nullptr, *Path);
				if (!Object) { OutError = FString::Printf(TEXT("Could not load asset '%s' for property '%s'"), *Path, *PropertyName); return false; }
			}
			Node->Modify();
			ObjectProperty->SetObjectPropertyValue(Address, Object);
		}
		else if (FStructProperty* StructProperty = CastField<FStructProperty>(Property))
		{
			// Structs are matched by exact type, since the write below casts the raw address.
			// Supporting another struct needs a branch of its own with its own reader.
			if (StructProperty->Struct == TBaseStructure<FLinearColor>::Get())
			{
				double R = 0.0, G = 0.0, B = 0.0, A = 1.0;
				if (!ReadComponents(Value, R, G, B, A)) { OutError = TEXT("Expected [r,g,b,a] or {r,g,b,a} for color property"); return false; }
				// Checked while the channels are still doubles, because the write narrows them to
				// float.
				if (!AreFloats({ R, G, B, A })) { OutError = TEXT("a colour's channels must be finite numbers within float range"); OutCode = InvalidValue; return false; }
				Node->Modify();
				*(FLinearColor*)Address = FLinearColor((float)R, (float)G, (float)B, (float)A);
			}
			else if (StructProperty->Struct == TBaseStructure<FVector>::Get())
			{
				// The component reader is shared with colours and fills four values; the fourth is
				// dropped here. The components stay doubles, so they need only be finite, not
				// within float range.
				double X = 0.0, Y = 0.0, Z = 0.0, Unused = 0.0;
				if (!ReadComponents(Value, X, Y, Z, Unused)) { OutError = TEXT("Expected [x,y,z] for vector property"); return false; }
				if (!FMath::IsFinite(X) || !FMath::IsFinite(Y) || !FMath::IsFinite(Z)) { OutError = TEXT("a vector's components must be finite numbers"); OutCode = InvalidValue; return false; }
				Node->Modify();
				*(FVector*)Address = FVector(X, Y, Z);
			}
			else
			{
				OutError = FString::Printf(TEXT("Unsupported struct property type '%s'"), StructProperty->Struct ? *StructProperty->Struct->GetName() : TEXT(""));
				return false;
			}
		}
		else
		{
			OutError = FString::Printf(TEXT("Unsupported property type for '%s'"), *PropertyName);
			return false;
		}
		// Reached only after a write, since every refusal has returned by now.
		Node->MarkPackageDirty();
		return true;
	}

	/** Cuts a wire: the input no longer has a source. The owner is recorded for undo first. */
	void ClearInput(UObject* Owner, FExpressionInput& Input)
	{
		// Owner must be the object that is to be recorded for the change to Input: callers pass
		// the node, or the material for a root property.
		Owner->Modify();
		Input.Expression = nullptr;
		// The output index belongs to the source just removed, so it is reset with it and no stale
		// index is left for the next connection.
		Input.OutputIndex = 0;
	}

	bool RunConnect(UMaterial* Target, const TSharedPtr<FJsonObject>& Operation, FString& OutError)
	{
		const FString FromText = OptionalString(Operation, TEXT("from_node"));
		UMaterialExpression* From = FindExpressionByName(Target, FromText);
		if (!From) { OutError = FString::Printf(TEXT("from_node '%s' not found"), *FromText); return false; }
		// May be empty: the editing library then takes the node's first output.
		const FString FromOutput = OptionalString(Operation, TEXT("from_output"));

		FString PropertyText;
		// The presence of "to_property" picks the kind of target. When an operation has both
		// "to_property" and "to_node", the material property wins and the node is not looked at.
		if (Operation->TryGetStringField(TEXT("to_property"), PropertyText))
		{
			EMaterialProperty Property = MP_MAX;
			if (!MaterialPropertyFromName(PropertyText, Property)) { OutError = FString::Printf(TEXT("unknown material property '%s'"), *PropertyText); return false; }
			if (!UMaterialEditingLibrary::ConnectMaterialProperty(From, FromOutput, Property))
			{
				OutError = FString::Printf(TEXT("could not connect to property '%s' (check from_output name)"), *PropertyText);
				return false;
			}
			return true;
		}

		const FString ToText = OptionalString(Operation, TEXT("to_node"));
		UMaterialExpression* To = FindExpressionByName(Target, ToText);
		if (!To) { OutError = FString::Printf(TEXT("to_node '%s' not found"), *ToText); return false; }
		const FString ToInput = OptionalString(Operation, TEXT("to_input"));
		// The library reports only that the connection failed, so the message offers the possible
		// causes: the valid inputs of the target, the output name and the value types.
		if (!UMaterialEditingLibrary::ConnectMaterialExpressions(From, FromOutput, To, ToInput))
		{
			OutError = FString::Printf(TEXT("connection rejected (to_input='%s'). Valid inputs on '%s': %s. Verify from_output and value types too."),
				*ToInput, *ToText, *DescribeExpressionInputs(To));
			return false;
		}
		return true;
	}

	bool RunDisconnect(UMaterial* Target, const TSharedPtr<FJsonObject>& Operation, FString& OutError)
	{
		FString PropertyText;
		// An input holds at most one source, so the receiving end alone identifies the wire and
		// "from_node" is not read. As in RunConnect, "to_property" goes before "to_node".
		if (Operation->TryGetStringField(TEXT("to_property"), PropertyText))
		{
			EMaterialProperty Property = MP_MAX;
			if (!MaterialPropertyFromName(PropertyText, Property)) { OutError = FString::Printf(TEXT("unknown material property '%s'"), *PropertyText); return false; }
			FExpressionInput* Input = Target->GetExpressionInputForProperty(Property);
			if (!Input) { OutError = FString::Printf(TEXT("property '%s' has no input on this material"), *PropertyText); return false; }
			ClearInput(Target, *Input);
			return true;
		}

		const FString ToText = OptionalString(Operation, TEXT("to_node"));
		UMaterialExpression* To = FindExpressionByName(Target, ToText);
		if (!To) { OutError = FString::Printf(TEXT("to_node '%s' not found"), *ToText); return false; }
		const FString ToInput = OptionalString(Operation, TEXT("to_input"));
		const int32 InputCount = To->CountInputs();
		for (int32 Index = 0; Index < InputCount; ++Index)
		{
			FExpressionInput* Input = To->GetInput(Index);
			if (!Input) { continue; }
			// With no input name the first usable input is cut: on a node with inputs A and B, an
			// empty "to_input" clears A and "b" clears B. An input that had no wire counts as
			// success as well.
			if (ToInput.IsEmpty() || NameText(To->GetInputName(Index)).Equals(ToInput, ESearchCase::IgnoreCase))
			{
				ClearInput(To, *Input);
				return true;
			}
		}
		OutError = FString::Printf(TEXT("input '%s' not found on '%s'. Valid inputs: %s"), *ToInput, *ToText, *DescribeExpressionInputs(To));
		return false;
	}

	bool RunSetProperty(UMaterial* Target, const TSharedPtr<FJsonObject>& Operation, FString& OutError, FString& OutCode)
	{
		const FString NodeText = OptionalString(Operation, TEXT("node"));
		UMaterialExpression* Node = FindExpressionByName(Target, NodeText);
		if (!Node) { OutError = FString::Printf(TEXT("node '%s' not found"), *NodeText); return false; }
		const TSharedPtr<FJsonValue> Value = Operation->TryGetField(TEXT("value"));
		// Only an absent field stops here. A JSON null is still a value object, and is left to the
		// type checks of SetExpressionProperty.
		if (!Value.IsValid()) { OutError = TEXT("'value' is required for set_property"); return false; }
		return SetExpressionProperty(Node, OptionalString(Operation, TEXT("property")), Value, OutError, OutCode);
	}

	bool RunDeleteNode(UMaterial* Target, const TSharedPtr<FJsonObject>& Operation, FString& OutError)
	{
		const FString NodeText = OptionalString(Operation, TEXT("node"));
		UMaterialExpression* Node = FindExpressionByName(Target, NodeText);
		if (!Node) { OutError = FString::Printf(TEXT("node '%s' not found"), *NodeText); return false; }
		// Recorded first, so that a cancelled edit brings the expression back whole, not only its list entry.
		Node->Modify();
		// Later operations in the same batch no longer find this name, so a client must put any
		// work on the node before its deletion.
		UMaterialEditingLibrary::DeleteMaterialExpression(Target, Node);
		return true;
	}

	/** One element of "operations": its result object, and whether it failed. */
	TSharedPtr<FJsonObject> RunMaterialOperation(UMaterial* Target, const TSharedPtr<FJsonValue>& Element, int32 Index, bool& bOutFailed)
	{
		const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		// Set before the element is examined, so that even a malformed operation can be matched to
		// its place in the request.
		Result->SetNumberField(TEXT("index"), Index);
		const TSharedPtr<FJsonObject>* Operation = nullptr;
		FString Error;
		FString ErrorCode;
		bool bSucceeded = false;
		// The order matters: the element must exist before it is asked for an object, and
		// Operation must point somewhere before it is dereferenced.
		if (!Element.IsValid() || !Element->TryGetObject(Operation) || !Operation->IsValid())
		{
			Error = TEXT("operation is not an object");
		}
		else
		{
			const FString Action = OptionalString(*Operation, TEXT("action"));
			Result->SetStringField(TEXT("action"), Action);
			// Only set_property has an error code to hand back; the other actions fail with a
			// message alone. A new action must set bSucceeded itself, since it starts out false.
			if (Action.Equals(TEXT("connect"), ESearchCase::IgnoreCase)) { bSucceeded = RunConnect(Target, *Operation, Error); }
			else if (Action.Equals(TEXT("disconnect"), ESearchCase::IgnoreCase)) { bSucceeded = RunDisconnect(Target, *Operation, Error); }
			else if (Action.Equals(TEXT("set_property"), ESearchCase::IgnoreCase)) { bSucceeded = RunSetProperty(Target, *Operation, Error, ErrorCode); }
			else if (Action.Equals(TEXT("delete_node"), ESearchCase::IgnoreCase)) { bSucceeded = RunDeleteNode(Target, *Operation, Error); }
			else { Error = FString::Printf(TEXT("unknown action '%s'"), *Action); }
		}
		Result->SetBoolField(TEXT("success"), bSucceeded);
		if (!bSucceeded && !ErrorCode.IsEmpty()) { Result->SetStringField(TEXT("error_code"), ErrorCode); }
		if (!bSucceeded) { Result->SetStringField(TEXT("error"), Error); }
		bOutFailed = !bSucceeded;
		return Result;
	}
}

// ----------------------------------------------------------------------------------------------------------
// edit_material

bool FOrvaneAIModule::HandleEditMaterial(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString MaterialText;
	if (!Body.IsValid() || !ReadRequiredText(Body, TEXT("material"), MaterialRequiredMessage, OnComplete, MaterialText)) { return true; }
	const TArray<TSharedPtr<FJsonValue>>* Operations = nullptr;
	// An absent field, a value that is no array and an empty array share one answer, given before
	// any material is looked up.
	if (!Body->TryGetArrayField(TEXT("operations"), Operations) || Operations->Num() == 0)
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'operations' must be a non-empty array"));
		return true;
	}
	UMaterial* Material = FindBaseMaterialOrAnswer(MaterialText, TEXT("Base material not found (instances are edited via parameters): %s"), OnComplete);
	if (!Material) { return true; }

	IMaterialEditor* Editor = nullptr;
	UMaterial* Target = ResolveMaterialEditTarget(Material, Editor);
	bool bAtomic = false;
	// Stays false when the field is absent, so a batch keeps its successful operations unless the
	// caller asks otherwise.
	Body->TryGetBoolField(TEXT("atomic"), bAtomic);

	// One transaction spans the whole batch, so a single undo takes back all its operations.
	FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "EditMaterial", "Edit Material"));
	Target->Modify(true);
	TArray<TSharedPtr<FJsonValue>> Results;
	int32 Failures = 0;
	// Operations run in array order, each on the graph the previous ones left. A failure does not
	// stop the loop, even in an atomic batch, so the answer reports on every operation. If the
	// second of three fails, Failures is 1 and the third has still run.
	for (int32 Index = 0; Index < Operations->Num(); ++Index)
	{
		bool bFailed = false;
		Results.Add(MakeShared<FJsonValueObject>(RunMaterialOperation(Target, (*Operations)[Index], Index, bFailed)));
		Failures += bFailed ? 1 : 0;
	}

	const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	// This branch returns before the recompile and the sync. It answers through SendSuccess, so
	// clients must read "applied"; single entries in "operations" may still say success, as they
	// record how each one ran.
	if (bAtomic && Failures > 0)
	{
		Transaction.Cancel();
		Result->SetBoolField(TEXT("applied"), false);
		Result->SetStringField(TEXT("status"), TEXT("rolled_back"));
		Result->SetNumberField(TEXT("failures"), Failures);
		Result->SetArrayField(TEXT("operations"), Results);
		SendSuccess(OnComplete, Result);
		return true;
	}

	// Compiled once for the whole batch rather than per operation, and also when every operation
	// of a non-atomic batch failed.
	UMaterialEditingLibrary::RecompileMaterial(Target);
	SyncOpenMaterialEditor(Editor, Target);
	const TArray<FString> Errors = CompileErrorsOf(Target);
	Result->SetStringField(TEXT("material"), Material->GetPathName());
	// True means that the batch was not cancelled, not that each operation worked: one failure in
	// three gives "applied" true with "failures" 1.
	Result->SetBoolField(TEXT("applied"), true);
	Result->SetNumberField(TEXT("failures"), Failures);
	Result->SetArrayField(TEXT("operations"), Results);
	// Tells only whether the error list is empty, and is independent of "failures": a graph can
	// compile although an operation was refused.
	Result->SetBoolField(TEXT("compiled"), Errors.Num() == 0);
	Result->SetField(TEXT("compile_errors"), StringArrayValue(Errors));
	SendSuccess(OnComplete, Result);
	return true;
}
