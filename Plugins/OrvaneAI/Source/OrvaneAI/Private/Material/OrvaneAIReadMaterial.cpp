// read_material: the describe mode (the node graph of a material or a material function, read from the open
// Material Editor's working copy when there is one) and the overview mode (settings and parameters, with an
// instance's overrides and its parent's values).
#include "Material/OrvaneAIMaterialTools.h"
#include "Material/OrvaneAIMaterialToolsShared.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Engine/Texture.h"
#include "HttpServerRequest.h"
#include "MaterialEditingLibrary.h"
#include "Materials/Material.h"
#include "Materials/MaterialExpression.h"
#include "Materials/MaterialExpressionFunctionInput.h"
#include "Materials/MaterialExpressionFunctionOutput.h"
#include "Materials/MaterialFunction.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Module/OrvaneAIModule.h"

using namespace MaterialToolHelpers;

namespace
{
	// ------------------------------------------------------------------------------------------------------
	// Graph serialisation

	TArray<TSharedPtr<FJsonValue>> SerializeExpressionList(const TArray<TObjectPtr<UMaterialExpression>>& Expressions)
	{
		// Every record is non-null and keeps the order of the source array. Callers take their
		// expression_count from the length of this list, so the number agrees with the records
		// sent.
		TArray<TSharedPtr<FJsonValue>> Records;
		for (UMaterialExpression* Expression : Expressions)
		{
			// An empty slot is dropped rather than sent as null: five slots with one empty give
			// four records.
			if (Expression) { Records.Add(MakeShared<FJsonValueObject>(SerializeMaterialExpression(Expression))); }
		}
		return Records;
	}

	// Builds the full answer for a material function, and Function must not be null. Describe mode
	// sends the object as it is, while overview mode builds it too and then copies chosen fields
	// by key, so a field renamed here must also be renamed in HandleMaterialOverview.
	TSharedPtr<FJsonObject> SerializeMaterialFunction(UMaterialFunction* Function)
	{
		const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		Result->SetStringField(TEXT("material"), Function->GetPathName());
		Result->SetStringField(TEXT("type"), TEXT("material_function"));
		if (!Function->Description.IsEmpty()) { Result->SetStringField(TEXT("description"), Function->Description); }

		TArray<FFunctionExpressionInput> FunctionInputs;
		TArray<FFunctionExpressionOutput> FunctionOutputs;
		// The engine fills both arrays with wrappers around the function's input and output nodes.
		// The loops below read the nodes behind them, because name, type and description live
		// there.
		Function->GetInputsAndOutputs(FunctionInputs, FunctionOutputs);
		TArray<TSharedPtr<FJsonValue>> Inputs;
		for (const FFunctionExpressionInput& FunctionInput : FunctionInputs)
		{
			const UMaterialExpressionFunctionInput* Node = FunctionInput.ExpressionInput;
			// The wrapper may hold no node, and everything below reads through the pointer.
			if (!Node) { continue; }
			const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("name"), NameText(Node->InputName));
			// The id is the node's object name, which is distinct from the input name that callers
			// of the function see.
			Entry->SetStringField(TEXT("id"), Node->GetName());
			Entry->SetStringField(TEXT("input_type"), EnumValueName<EFunctionInputType>(Node->InputType.GetValue()));
			if (!Node->Description.IsEmpty()) { Entry->SetStringField(TEXT("description"), Node->Description); }
			Inputs.Add(MakeShared<FJsonValueObject>(Entry));
		}
		TArray<TSharedPtr<FJsonValue>> Outputs;
		for (const FFunctionExpressionOutput& FunctionOutput : FunctionOutputs)
		{
			const UMaterialExpressionFunctionOutput* Node = FunctionOutput.ExpressionOutput;
			if (!Node) { continue; }
			const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("name"), NameText(Node->OutputName));
			Entry->SetStringField(TEXT("id"), Node->GetName());
			if (!Node->Description.IsEmpty()) { Entry->SetStringField(TEXT("description"), Node->Description); }
			Outputs.Add(MakeShared<FJsonValueObject>(Entry));
		}
		Result->SetArrayField(TEXT("function_inputs"), Inputs);
		Result->SetArrayField(TEXT("function_outputs"), Outputs);

		const TArray<TSharedPtr<FJsonValue>> Expressions = SerializeExpressionList(Function->GetExpressions());
		Result->SetArrayField(TEXT("expressions"), Expressions);
		// Counted from the serialised records, not from the function's own array, so empty slots
		// are left out of the number as well.
		Result->SetNumberField(TEXT("expression_count"), Expressions.Num());
		return Result;
	}

	// ------------------------------------------------------------------------------------------------------
	// Parameter listing of the overview

	enum class EParameterKind { Scalar, Vector, Texture, StaticSwitch };

	// Asks the editing library for the names of one kind. It takes the common interface type, so
	// base materials and instances both go through here. A new kind needs a case in this switch
	// and in those of InstanceParameterValue, DefaultParameterValue and InstanceOverrides; without
	// one it lists no names here.
	void GetParameterNames(EParameterKind Kind, UMaterialInterface* Material, TArray<FName>& OutNames)
	{
		switch (Kind)
		{
		case EParameterKind::Scalar: UMaterialEditingLibrary::GetScalarParameterNames(Material, OutNames); break;
		case EParameterKind::Vector: UMaterialEditingLibrary::GetVectorParameterNames(Material, OutNames); break;
		case EParameterKind::Texture: UMaterialEditingLibrary::GetTextureParameterNames(Material, OutNames); break;
		case EParameterKind::StaticSwitch: UMaterialEditingLibrary::GetStaticSwitchParameterNames(Material, OutNames); break;
		}
	}

	// Writes the channels as a plain array in the order R, G, B, A, so an orange of (1, 0.5, 0, 1)
	// becomes [1, 0.5, 0, 1]. Alpha is always present.
	TSharedPtr<FJsonValue> ColourValue(const FLinearColor& Colour)
	{
		return MakeShared<FJsonValueArray>(TArray<TSharedPtr<FJsonValue>>{
			MakeShared<FJsonValueNumber>(Colour.R), MakeShared<FJsonValueNumber>(Colour.G), MakeShared<FJsonValueNumber>(Colour.B), MakeShared<FJsonValueNumber>(Colour.A) });
	}

	// An unset texture becomes an explicit JSON null, so the field stays in the entry and can be
	// told apart from a value that was not read at all.
	TSharedPtr<FJsonValue> TextureValue(const UTexture* Texture)
	{
		if (!Texture) { return MakeShared<FJsonValueNull>(); }
		return MakeShared<FJsonValueString>(Texture->GetPathName());
	}

	// Reads the value in effect on the instance, which the library resolves through the parents
	// when the instance sets none itself. The number alone therefore does not tell whether it is
	// an override; InstanceOverrides answers that.
	TSharedPtr<FJsonValue> InstanceParameterValue(EParameterKind Kind, UMaterialInstanceConstant* Instance, FName Name)
	{
		switch (Kind)
		{
		case EParameterKind::Scalar: return MakeShared<FJsonValueNumber>(UMaterialEditingLibrary::GetMaterialInstanceScalarParameterValue(Instance, Name, GlobalParameter));
		case EParameterKind::Vector: return ColourValue(UMaterialEditingLibrary::GetMaterialInstanceVectorParameterValue(Instance, Name, GlobalParameter));
		case EParameterKind::Texture: return TextureValue(UMaterialEditingLibrary::GetMaterialInstanceTextureParameterValue(Instance, Name, GlobalParameter));
		case EParameterKind::StaticSwitch: return MakeShared<FJsonValueBoolean>(UMaterialEditingLibrary::GetMaterialInstanceStaticSwitchParameterValue(Instance, Name, GlobalParameter));
		}
		// Reached only by a kind without a case above.
		return nullptr;
	}

	// The counterpart of InstanceParameterValue for a base material, where a parameter has just
	// its default. It serves both the asset itself and a parent that is a base material.
	TSharedPtr<FJsonValue> DefaultParameterValue(EParameterKind Kind, UMaterial* Material, FName Name)
	{
		switch (Kind)
		{
		case EParameterKind::Scalar: return MakeShared<FJsonValueNumber>(UMaterialEditingLibrary::GetMaterialDefaultScalarParameterValue(Material, Name));
		case EParameterKind::Vector: return ColourValue(UMaterialEditingLibrary::GetMaterialDefaultVectorParameterValue(Material, Name));
		case EParameterKind::Texture: return TextureValue(UMaterialEditingLibrary::GetMaterialDefaultTextureParameterValue(Material, Name));
		case EParameterKind::StaticSwitch: return MakeShared<FJsonValueBoolean>(UMaterialEditingLibrary::GetMaterialDefaultStaticSwitchParameterValue(Material, Name));
		}
		return nullptr;
	}

	// Works for the scalar, vector and texture arrays alike, because their element types all carry
	// ParameterInfo. Only the name is compared.
	template <typename ValueType>
	bool ListsParameter(const TArray<ValueType>& Values, FName Name)
	{
		return Values.ContainsByPredicate([Name](const ValueType& Value) { return Value.ParameterInfo.Name == Name; });
	}

	// Tells whether this very instance sets the parameter. It looks at the instance's own lists
	// and never at the parent's, so a value that the parent overrides counts as inherited here.
	bool InstanceOverrides(EParameterKind Kind, const UMaterialInstance* Instance, FName Name)
	{
		switch (Kind)
		{
		case EParameterKind::Scalar: return ListsParameter(Instance->ScalarParameterValues, Name);
		case EParameterKind::Vector: return ListsParameter(Instance->VectorParameterValues, Name);
		case EParameterKind::Texture: return ListsParameter(Instance->TextureParameterValues, Name);
		// For the other kinds, being listed is the override. A static switch can be listed without
		// being overridden, so its flag has to be set too: an entry with bOverride false gives
		// false.
		case EParameterKind::StaticSwitch:
			return Instance->GetStaticParameters().StaticSwitchParameters.ContainsByPredicate(
				[Name](const FStaticSwitchParameter& Switch) { return Switch.ParameterInfo.Name == Name && Switch.bOverride; });
		}
		return false;
	}

	/** Where the overview reads values: the asset itself and, for an instance, its parent. */
	struct FParameterSources
	{
		// The names come from here, whatever the concrete type. All pointers in this struct are
		// borrowed and live only for the length of one request.
		UMaterialInterface* Asset = nullptr;
		// Source of "value" when the asset is an instance constant; null otherwise.
		UMaterialInstanceConstant* Constant = nullptr;
		// Source of "value" when the asset is a base material. Constant and Base are never both
		// set, since no object is of both classes.
		UMaterial* Base = nullptr;
		// Set for every kind of instance, including those that are not constants. It decides
		// whether the override fields are written.
		UMaterialInstance* Instance = nullptr;
		// At most one of the two parent pointers is set, and neither when the instance has no
		// parent.
		UMaterialInstanceConstant* ParentConstant = nullptr;
		UMaterial* ParentBase = nullptr;
	};

	// Sorts the asset by trying each cast; a cast that does not fit leaves its pointer null. For a
	// base material only Asset and Base are set, for an instance constant Asset, Constant and
	// Instance, plus one parent pointer when its parent is of a matching type.
	FParameterSources ParameterSourcesOf(UMaterialInterface* Asset)
	{
		FParameterSources Sources;
		Sources.Asset = Asset;
		Sources.Constant = Cast<UMaterialInstanceConstant>(Asset);
		Sources.Base = Cast<UMaterial>(Asset);
		Sources.Instance = Cast<UMaterialInstance>(Asset);
		// Only the direct parent is taken. With an instance C under an instance P under a material
		// M, ParentConstant is P and ParentBase stays null; reading through P already yields what
		// P inherits from M.
		if (Sources.Instance && Sources.Instance->Parent)
		{
			Sources.ParentConstant = Cast<UMaterialInstanceConstant>(Sources.Instance->Parent.Get());
			Sources.ParentBase = Cast<UMaterial>(Sources.Instance->Parent.Get());
		}
		return Sources;
	}

	// Builds one entry per parameter name of the given kind. A parameter at 0.5 in the parent and
	// set to 0.8 in the instance gives value 0.8, overridden true and parent_value 0.5.
	TArray<TSharedPtr<FJsonValue>> ParameterEntries(EParameterKind Kind, const FParameterSources& Sources)
	{
		TArray<FName> Names;
		GetParameterNames(Kind, Sources.Asset, Names);
		TArray<TSharedPtr<FJsonValue>> Entries;
		for (const FName Name : Names)
		{
			const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("name"), Name.ToString());
			// An instance that is not a constant matches neither branch, and its entry then
			// carries no "value".
			if (Sources.Constant) { Entry->SetField(TEXT("value"), InstanceParameterValue(Kind, Sources.Constant, Name)); }
			else if (Sources.Base) { Entry->SetField(TEXT("value"), DefaultParameterValue(Kind, Sources.Base, Name)); }
			// A base material has nothing to override, so its entries end with the value.
			if (Sources.Instance)
			{
				Entry->SetBoolField(TEXT("overridden"), InstanceOverrides(Kind, Sources.Instance, Name));
				if (Sources.ParentConstant) { Entry->SetField(TEXT("parent_value"), InstanceParameterValue(Kind, Sources.ParentConstant, Name)); }
				else if (Sources.ParentBase) { Entry->SetField(TEXT("parent_value"), DefaultParameterValue(Kind, Sources.ParentBase, Name)); }
			}
			Entries.Add(MakeShared<FJsonValueObject>(Entry));
		}
		return Entries;
	}

	// All four arrays are written even when empty, so a client can read them without testing for
	// the key. The sources are worked out once and shared by the four passes.
	void AddParameterLists(const TSharedPtr<FJsonObject>& Result, UMaterialInterface* Asset)
	{
		const FParameterSources Sources = ParameterSourcesOf(Asset);
		Result->SetArrayField(TEXT("scalar_parameters"), ParameterEntries(EParameterKind::Scalar, Sources));
		Result->SetArrayField(TEXT("vector_parameters"), ParameterEntries(EParameterKind::Vector, Sources));
		Result->SetArrayField(TEXT("texture_parameters"), ParameterEntries(EParameterKind::Texture, Sources));
		Result->SetArrayField(TEXT("static_switch_parameters"), ParameterEntries(EParameterKind::StaticSwitch, Sources));
	}

	/** The settings of a base material as the overview shows them, read from the edit target. */
	void AddMaterialSettings(const TSharedPtr<FJsonObject>& Result, UMaterial* Target)
	{
		Result->SetStringField(TEXT("domain"), EnumValueName<EMaterialDomain>(Target->MaterialDomain.GetValue()));
		Result->SetStringField(TEXT("blend_mode"), EnumValueName<EBlendMode>(Target->GetBlendMode()));
		// A material can carry several shading models at once, so the whole set goes to the text
		// helper.
		Result->SetStringField(TEXT("shading_model"), ShadingModelText(Target->GetShadingModels()));
		Result->SetBoolField(TEXT("two_sided"), Target->IsTwoSided());
		Result->SetBoolField(TEXT("shading_model_from_expression"), Target->IsShadingModelFromMaterialExpression());
		// Judged by the wiring: true only when a node feeds the front material input. A material
		// with that input unconnected reports false.
		Result->SetBoolField(TEXT("is_substrate"), UMaterialEditingLibrary::GetMaterialPropertyInputNode(Target, MP_FrontMaterial) != nullptr);
		Result->SetNumberField(TEXT("expression_count"), UMaterialEditingLibrary::GetNumMaterialExpressions(Target));
	}
}

// ----------------------------------------------------------------------------------------------------------
// read_material

bool FOrvaneAIModule::HandleDescribeMaterial(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	// Both helpers receive OnComplete and answer a bad request themselves, so this path must not
	// send a second answer. The body is tested first because the field is read from it. The
	// handler returns true on every path, errors included, as the request has been dealt with.
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString MaterialText;
	if (!Body.IsValid() || !ReadRequiredText(Body, TEXT("material"), MaterialFieldMessage, OnComplete, MaterialText)) { return true; }

	// Materials and instances are looked up before functions, so a text that could match both
	// resolves to the material.
	if (UMaterialInterface* Found = OrvaneAIUtils::FindMaterialInterface(MaterialText))
	{
		UMaterial* Material = Cast<UMaterial>(Found);
		// The lookup also finds instances. They get an error of their own that points to the other
		// mode, instead of being reported as missing.
		if (!Material)
		{
			SendError(OnComplete, TEXT("NOT_A_BASE_MATERIAL"), FString::Printf(TEXT("'%s' is a Material Instance, which has no node graph"), *MaterialText),
				{ TEXT("Use read_material mode='overview' to inspect instance parameters and parent") });
			return true;
		}
		IMaterialEditor* Editor = nullptr;
		// Sets Editor when the material is open in one, and returns the object to read from. The
		// graph below is read from Target throughout, so root connections and expressions describe
		// the same state.
		UMaterial* Target = ResolveMaterialEditTarget(Material, Editor);
		const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		// The path comes from the asset and not from Target, which may be the editor's working
		// copy with a different path.
		Result->SetStringField(TEXT("material"), Material->GetPathName());
		Result->SetStringField(TEXT("type"), TEXT("material"));
		Result->SetBoolField(TEXT("editor_open"), Editor != nullptr);
		TArray<TSharedPtr<FJsonValue>> RootConnections;
		for (const FMaterialRootProperty& Row : GMaterialRootProperties)
		{
			const UMaterialExpression* Feeder = UMaterialEditingLibrary::GetMaterialPropertyInputNode(Target, Row.Property);
			// Unconnected properties are left out, so an empty list means that nothing feeds the
			// material's root.
			if (!Feeder) { continue; }
			const TSharedPtr<FJsonObject> Connection = MakeShared<FJsonObject>();
			Connection->SetStringField(TEXT("property"), Row.Name);
			Connection->SetStringField(TEXT("from"), Feeder->GetName());
			Connection->SetStringField(TEXT("from_output"), UMaterialEditingLibrary::GetMaterialPropertyInputNodeOutputName(Target, Row.Property));
			RootConnections.Add(MakeShared<FJsonValueObject>(Connection));
		}
		Result->SetArrayField(TEXT("root_connections"), RootConnections);
		const TArray<TSharedPtr<FJsonValue>> Expressions = SerializeExpressionList(Target->GetExpressions());
		Result->SetArrayField(TEXT("expressions"), Expressions);
		Result->SetNumberField(TEXT("expression_count"), Expressions.Num());
		SendSuccess(OnComplete, Result);
		return true;
	}
	// Reached only when no material or instance matched.
	if (UMaterialFunction* Function = OrvaneAIUtils::FindMaterialFunction(MaterialText))
	{
		SendSuccess(OnComplete, SerializeMaterialFunction(Function));
		return true;
	}
	SendError(OnComplete, TEXT("MATERIAL_NOT_FOUND"), FString::Printf(TEXT("Material not found: %s"), *MaterialText),
		{ TEXT("Use search_assets with class_filter='Material' to find the correct path") });
	return true;
}

bool FOrvaneAIModule::HandleMaterialOverview(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	// Same contract as in HandleDescribeMaterial: once a helper has refused the request, the
	// answer is already out.
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString MaterialText;
	if (!Body.IsValid() || !ReadRequiredText(Body, TEXT("material"), MaterialFieldMessage, OnComplete, MaterialText)) { return true; }

	if (UMaterialInterface* Found = OrvaneAIUtils::FindMaterialInterface(MaterialText))
	{
		const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		Result->SetStringField(TEXT("material"), Found->GetPathName());
		if (const UMaterialInstance* Instance = Cast<UMaterialInstance>(Found))
		{
			Result->SetStringField(TEXT("type"), TEXT("material_instance"));
			// An instance may have no parent; the field is then absent.
			if (Instance->Parent) { Result->SetStringField(TEXT("parent"), Instance->Parent->GetPathName()); }
		}
		else if (UMaterial* Material = Cast<UMaterial>(Found))
		{
			IMaterialEditor* Editor = nullptr;
			UMaterial* Target = ResolveMaterialEditTarget(Material, Editor);
			Result->SetStringField(TEXT("type"), TEXT("material"));
			Result->SetBoolField(TEXT("editor_open"), Editor != nullptr);
			AddMaterialSettings(Result, Target);
		}
		// Runs for instances and base materials alike, after the fields that differ between them.
		AddParameterLists(Result, Found);
		SendSuccess(OnComplete, Result);
		return true;
	}
	if (UMaterialFunction* Function = OrvaneAIUtils::FindMaterialFunction(MaterialText))
	{
		// Reuses the full serialisation and keeps a summary of it. The "expressions" array is the
		// field left behind, while its count is still passed on.
		const TSharedPtr<FJsonObject> Full = SerializeMaterialFunction(Function);
		const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		for (const TCHAR* Key : { TEXT("material"), TEXT("type"), TEXT("description"), TEXT("function_inputs"), TEXT("function_outputs"), TEXT("expression_count") })
		{
			// The description is absent when the function has none, so each key is tested before
			// it is copied.
			if (const TSharedPtr<FJsonValue> Value = Full->TryGetField(Key)) { Result->SetField(Key, Value); }
		}
		SendSuccess(OnComplete, Result);
		return true;
	}
	SendError(OnComplete, TEXT("MATERIAL_NOT_FOUND"), FString::Printf(TEXT("Material not found: %s"), *MaterialText),
		{ TEXT("Use search_assets with class_filter='Material' or 'MaterialInstanceConstant'") });
	return true;
}
