// set_material_instance_parameter: scalar, vector, texture and switch overrides on a Material Instance Constant, in
// one undo step; each entry answers for itself.
#include "Material/OrvaneAIMaterialTools.h"
#include "Material/OrvaneAIMaterialToolsShared.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Engine/Texture.h"
#include "HttpServerRequest.h"
#include "MaterialEditingLibrary.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIRequestValues.h"
#include "ScopedTransaction.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "UObject/UObjectGlobals.h"

using namespace MaterialToolHelpers;

namespace
{
	// Renders a value as JSON without line breaks or padding, so that an error message can quote
	// what was received.
	FString CondensedJson(const TSharedPtr<FJsonValue>& Value)
	{
		FString Text;
		// Serialize closes the writer when it is done, so Text is complete by the time it is
		// returned.
		FJsonSerializer::Serialize(Value, FString(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return Text;
	}

	// ------------------------------------------------------------------------------------------------------
	// Instance parameters

	const TCHAR* const FlatEntryHint = TEXT("each parameters[] entry must be a flat object {\"type\":\"scalar|vector|texture|switch\",\"name\":\"<param>\",\"value\":<v>}");

	/** The key of the first field that holds a nested parameter object ({"name"...} or {"value"...}); empty when none. */
	FString NestedParameterKey(const TSharedPtr<FJsonObject>& Entry)
	{
		// Recognises an entry wrapped one level too deep:
		// {"scalar":{"name":"Roughness","value":0.4}} gives "scalar". Only direct fields are
		// examined, and one of the two keys inside is enough.
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Field : Entry->Values)
		{
			const TSharedPtr<FJsonObject>* Nested = nullptr;
			// The order of the tests matters: the field must hold a value, the value must be an
			// object and the object must exist before its keys are looked up.
			if (Field.Value.IsValid() && Field.Value->TryGetObject(Nested) && Nested->IsValid() && ((*Nested)->HasField(TEXT("name")) || (*Nested)->HasField(TEXT("value"))))
			{
				return Field.Key;
			}
		}
		return FString();
	}

	/** Applies one typed entry to the instance; false with the message when the value or the parameter is wrong. */
	bool ApplyInstanceParameter(UMaterialInstanceConstant* Instance, const FString& Type, FName Name, const TSharedPtr<FJsonValue>& Value, FString& OutError, FString& OutCode)
	{
		// The engine refuses (changing nothing) a name its base material lacks: that is reported, not hidden.
		auto MissingOnParent = [&Type, Name, &OutError]() {
			// Always returns false, so it can stand behind || in the setter calls: it runs only
			// when the setter has returned false, and then supplies both the message and the
			// result.
			OutError = FString::Printf(TEXT("%s parameter '%s' not found on the parent material"), *Type.ToLower(), *Name.ToString());
			return false;
		};
		if (Type.Equals(TEXT("scalar"), ESearchCase::IgnoreCase))
		{
			double Number = 0.0;
			if (!Value->TryGetNumber(Number)) { OutError = TEXT("scalar value must be a number"); return false; }
			// Tested before the cast to float. A number such as 1e39 fits a double but lies beyond
			// the float range of about 3.4e38. Range failures also set OutCode; a value of the
			// wrong type sets the message alone.
			if (!OrvaneAIRequestValues::IsFloatValue(Number)) { OutError = TEXT("scalar value must be a finite number within float range"); OutCode = InvalidValue; return false; }
			return UMaterialEditingLibrary::SetMaterialInstanceScalarParameterValue(Instance, Name, (float)Number, GlobalParameter) || MissingOnParent();
		}
		if (Type.Equals(TEXT("vector"), ESearchCase::IgnoreCase))
		{
			const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
			// Alpha starts at 1, so [1,0,0] is applied as (1,0,0,1).
			double R = 0.0, G = 0.0, B = 0.0, A = 1.0;
			// Anything but an array is refused before ReadComponents sees it.
			if (!Value->TryGetArray(Array) || !ReadComponents(Value, R, G, B, A)) { OutError = TEXT("vector value must be [r,g,b] or [r,g,b,a]"); return false; }
			if (!AreFloats({ R, G, B, A })) { OutError = TEXT("vector value's channels must be finite numbers within float range"); OutCode = InvalidValue; return false; }
			return UMaterialEditingLibrary::SetMaterialInstanceVectorParameterValue(Instance, Name, FLinearColor((float)R, (float)G, (float)B, (float)A), GlobalParameter) || MissingOnParent();
		}
		if (Type.Equals(TEXT("texture"), ESearchCase::IgnoreCase))
		{
			FString Path;
			// The result need not be tested: a value that yields no text leaves Path empty, which
			// skips the load and ends in the same error as a path that cannot be loaded.
			Value->TryGetString(Path);
			// Loads the asset if it is not in memory yet.
			UTexture* Texture = Path.IsEmpty() ? nullptr : Cast<UTexture>(StaticLoadObject(UTexture::StaticClass(), nullptr, *Path));
			if (!Texture) { OutError = FString::Printf(TEXT("could not load texture '%s'"), *Path); return false; }
			return UMaterialEditingLibrary::SetMaterialInstanceTextureParameterValue(Instance, Name, Texture, GlobalParameter) || MissingOnParent();
		}
		if (Type.Equals(TEXT("switch"), ESearchCase::IgnoreCase))
		{
			bool bValue = false;
			if (!Value->TryGetBool(bValue)) { OutError = TEXT("switch value must be true or false"); return false; }
			return UMaterialEditingLibrary::SetMaterialInstanceStaticSwitchParameterValue(Instance, Name, bValue, GlobalParameter, true) || MissingOnParent();
		}
		// A missing type ends here as well, as none of the comparisons above match it.
		OutError = FString::Printf(TEXT("unknown parameter type '%s' (expected scalar, vector, texture, switch)"), *Type);
		return false;
	}

	// Handles one entry and always returns a record, so the answer has as many records as the
	// request has entries. Index ties each record to its entry even when the name is missing.
	TSharedPtr<FJsonObject> RunInstanceParameterEntry(UMaterialInstanceConstant* Instance, const TSharedPtr<FJsonValue>& Element, int32 Index, bool& bOutFailed)
	{
		const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		Result->SetNumberField(TEXT("index"), Index);
		const FString Received = CondensedJson(Element);
		const TSharedPtr<FJsonObject>* Entry = nullptr;
		FString Error;
		FString ErrorCode;
		if (!Element.IsValid() || !Element->TryGetObject(Entry) || !Entry->IsValid())
		{
			Error = FString::Printf(TEXT("entry is not an object \u2014 received %s; %s"), *Received, FlatEntryHint);
		}
		else
		{
			const FString Type = OptionalString(*Entry, TEXT("type"));
			const FString Name = OptionalString(*Entry, TEXT("name"));
			Result->SetStringField(TEXT("name"), Name);
			const TSharedPtr<FJsonValue> Value = (*Entry)->TryGetField(TEXT("value"));
			if (!Name.IsEmpty() && Value.IsValid())
			{
				// The returned flag is not used: failure is read from Error below. Each path in
				// ApplyInstanceParameter that returns false must therefore set a message, or the
				// entry would be reported as a success.
				ApplyInstanceParameter(Instance, Type, FName(*Name), Value, Error, ErrorCode);
			}
			else if (const FString Wrapper = NestedParameterKey(*Entry); !Wrapper.IsEmpty())
			{
				// Tested before the plain "is required" messages, since a wrapped entry lacks name
				// and value at the top level too and the wrapper is the more useful thing to
				// report.
				Error = FString::Printf(TEXT("entry nests the parameter under '%s' \u2014 remove the wrapper; received %s; %s"), *Wrapper, *Received, FlatEntryHint);
			}
			else if (!Name.IsEmpty())
			{
				Error = FString::Printf(TEXT("'value' is required \u2014 received %s; %s"), *Received, FlatEntryHint);
			}
			else
			{
				// Example: {"type":"scalar","value":0.4} has no name and no nested object, so it
				// arrives here.
				Error = FString::Printf(TEXT("'name' is required \u2014 received %s; %s"), *Received, FlatEntryHint);
			}
		}
		// An empty message is the only sign of success.
		bOutFailed = !Error.IsEmpty();
		Result->SetBoolField(TEXT("success"), !bOutFailed);
		if (bOutFailed && !ErrorCode.IsEmpty()) { Result->SetStringField(TEXT("error_code"), ErrorCode); }
		if (bOutFailed) { Result->SetStringField(TEXT("error"), Error); }
		return Result;
	}
}

// ----------------------------------------------------------------------------------------------------------
// set_material_instance_parameter

bool FOrvaneAIModule::HandleSetMaterialInstanceParameter(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString InstanceText;
	if (!Body.IsValid() || !ReadRequiredText(Body, TEXT("instance"), TEXT("'instance' is required"), OnComplete, InstanceText)) { return true; }
	const TArray<TSharedPtr<FJsonValue>>* Entries = nullptr;
	// A missing field, a field that is not an array and an empty array all get the same answer,
	// before the instance is looked up.
	if (!Body->TryGetArrayField(TEXT("parameters"), Entries) || Entries->Num() == 0)
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'parameters' must be a non-empty array"));
		return true;
	}
	// A text that matches nothing and one that names a base material both end up null here and
	// share one error.
	UMaterialInstanceConstant* Instance = Cast<UMaterialInstanceConstant>(OrvaneAIUtils::FindMaterialInterface(InstanceText));
	if (!Instance)
	{
		SendError(OnComplete, TEXT("INSTANCE_NOT_FOUND"), FString::Printf(TEXT("Material Instance Constant not found: %s"), *InstanceText),
			{ TEXT("Only Material Instance Constants (.uasset instances) can be edited this way") });
		return true;
	}

	// Opened only after all checks of the request as a whole, so a rejected request leaves no undo
	// step. It stays open until the function returns and so covers every entry.
	FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "SetMaterialInstanceParameter", "Set Material Instance Parameter"));
	// Records the state for undo and has to come before the first setter; changes made earlier
	// would not be restored.
	Instance->Modify(true);
	TArray<TSharedPtr<FJsonValue>> Results;
	int32 Failures = 0;
	// Entries run in request order and a failure does not stop the rest. When two entries set the
	// same parameter, the later one wins.
	for (int32 Index = 0; Index < Entries->Num(); ++Index)
	{
		bool bFailed = false;
		Results.Add(MakeShared<FJsonValueObject>(RunInstanceParameterEntry(Instance, (*Entries)[Index], Index, bFailed)));
		Failures += bFailed ? 1 : 0;
	}
	// Called once after the loop, so that one refresh covers all entries.
	UMaterialEditingLibrary::UpdateMaterialInstance(Instance);

	const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("instance"), Instance->GetPathName());
	Result->SetNumberField(TEXT("failures"), Failures);
	Result->SetArrayField(TEXT("parameters"), Results);
	// The request succeeds even if entries failed, and nothing is rolled back. With three entries
	// and one bad value the answer holds failures 1 while the other two stay applied, so clients
	// must check the count.
	SendSuccess(OnComplete, Result);
	return true;
}
