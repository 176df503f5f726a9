// The material tools: the describe and overview modes of read_material, compile_material,
// create_material_expression, edit_material, create_material_instance, set_material_instance_parameter and
// manage_material, with the lookups and the edit target they share. Every handler runs on the game thread, answers
// exactly once through the tool envelope and returns true.
#include "Material/OrvaneAIMaterialTools.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "AssetToolsModule.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Engine/Texture.h"
#include "Factories/MaterialInstanceConstantFactoryNew.h"
#include "HttpServerRequest.h"
#include "IMaterialEditor.h"
#include "MaterialEditingLibrary.h"
#include "MaterialGraph/MaterialGraph.h"
#include "MaterialShared.h"
#include "Materials/Material.h"
#include "Materials/MaterialExpression.h"
#include "Materials/MaterialExpressionFunctionInput.h"
#include "Materials/MaterialExpressionFunctionOutput.h"
#include "Materials/MaterialExpressionMaterialFunctionCall.h"
#include "Materials/MaterialExpressionParameter.h"
#include "Materials/MaterialFunction.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Common/OrvaneAINames.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIRequestValues.h"
#include "Common/OrvaneAIUtils.h"
#include "ScopedTransaction.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"
#include "UObject/UnrealType.h"


namespace
{
	const TCHAR* const InvalidJsonMessage = TEXT("Request body must be valid JSON");
	const TCHAR* const MaterialFieldMessage = TEXT("'material' field is required and must be a non-empty string");
	const TCHAR* const MaterialRequiredMessage = TEXT("'material' is required");

	// ------------------------------------------------------------------------------------------------------
	// Root inputs of a material's result node, in the order the describe mode reports them

	struct FMaterialRootProperty
	{
		EMaterialProperty Property;
		const TCHAR* Name;
	};

	const FMaterialRootProperty GMaterialRootProperties[] = {
		{ MP_BaseColor, TEXT("BaseColor") },
		{ MP_Metallic, TEXT("Metallic") },
		{ MP_Specular, TEXT("Specular") },
		{ MP_Roughness, TEXT("Roughness") },
		{ MP_Anisotropy, TEXT("Anisotropy") },
		{ MP_EmissiveColor, TEXT("EmissiveColor") },
		{ MP_Opacity, TEXT("Opacity") },
		{ MP_OpacityMask, TEXT("OpacityMask") },
		{ MP_Normal, TEXT("Normal") },
		{ MP_Tangent, TEXT("Tangent") },
		{ MP_WorldPositionOffset, TEXT("WorldPositionOffset") },
		{ MP_SubsurfaceColor, TEXT("SubsurfaceColor") },
		{ MP_AmbientOcclusion, TEXT("AmbientOcclusion") },
		{ MP_Refraction, TEXT("Refraction") },
		{ MP_PixelDepthOffset, TEXT("PixelDepthOffset") },
		{ MP_Displacement, TEXT("Displacement") },
		{ MP_FrontMaterial, TEXT("FrontMaterial") },
		{ MP_MaterialAttributes, TEXT("MaterialAttributes") },
	};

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

	// ------------------------------------------------------------------------------------------------------
	// Small text helpers

	const FString& ExpressionClassPrefix()
	{
		static const FString Prefix(TEXT("MaterialExpression"));
		return Prefix;
	}

	FString WithoutExpressionPrefix(const FString& Name)
	{
		return Name.StartsWith(ExpressionClassPrefix(), ESearchCase::IgnoreCase) ? Name.RightChop(ExpressionClassPrefix().Len()) : Name;
	}

	FString NormalisedExpressionKey(FString Text)
	{
		Text.ReplaceInline(TEXT(" "), TEXT(""));
		Text.ReplaceInline(TEXT("_"), TEXT(""));
		Text.TrimStartAndEndInline();
		return Text.ToLower();
	}

	/** An unnamed pin (NAME_None) reads as empty text, the name the edit tools accept for it. */
	FString NameText(FName Name)
	{
		return Name.IsNone() ? FString() : Name.ToString();
	}

	template <typename EnumType>
	FString EnumValueName(int64 Value)
	{
		if (const UEnum* Enum = StaticEnum<EnumType>()) { return Enum->GetNameStringByValue(Value); }
		return FString::Printf(TEXT("%lld"), (long long)Value);
	}

	/** The lowest-numbered shading model of the set, or "None" for an empty set or bits beyond the known models. */
	FString ShadingModelText(const FMaterialShadingModelField& Models)
	{
		const uint32 Field = Models.GetShadingModelField();
		if (Field == 0 || Field > 8191) { return TEXT("None"); }
		int32 Lowest = 0;
		while ((Field & (1u << Lowest)) == 0) { ++Lowest; }
		return EnumValueName<EMaterialShadingModel>(Lowest);
	}

	FString CondensedJson(const TSharedPtr<FJsonValue>& Value)
	{
		FString Text;
		FJsonSerializer::Serialize(Value, FString(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return Text;
	}

	TSharedPtr<FJsonValue> StringArrayValue(const TArray<FString>& Texts)
	{
		return MakeShared<FJsonValueArray>(OrvaneAIUtils::StringValues(Texts));
	}

	FString OptionalString(const TSharedPtr<FJsonObject>& Object, const TCHAR* Field)
	{
		FString Value;
		Object->TryGetStringField(Field, Value);
		return Value;
	}

	// ------------------------------------------------------------------------------------------------------
	// Request frame

	TSharedPtr<FJsonObject> ParseBodyOrAnswer(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
	{
		TSharedPtr<FJsonObject> Body = FOrvaneAIModule::ParseRequestBody(Request);
		if (!Body.IsValid()) { FOrvaneAIModule::SendError(OnComplete, TEXT("INVALID_JSON"), InvalidJsonMessage); }
		return Body;
	}

	/** A present, non-empty text field; else MISSING_FIELD with the message (and the code's default suggestion). */
	bool ReadRequiredText(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field, const TCHAR* Message, const FHttpResultCallback& OnComplete, FString& OutText)
	{
		if (Body->TryGetStringField(Field, OutText) && !OutText.IsEmpty()) { return true; }
		FOrvaneAIModule::SendError(OnComplete, TEXT("MISSING_FIELD"), Message);
		return false;
	}

	/** A base material by the request's text; else MATERIAL_NOT_FOUND with the message (which quotes the text). */
	UMaterial* FindBaseMaterialOrAnswer(const FString& Text, const TCHAR* MessageFormat, const FHttpResultCallback& OnComplete)
	{
		UMaterial* Material = Cast<UMaterial>(OrvaneAIUtils::FindMaterialInterface(Text));
		if (!Material) { FOrvaneAIModule::SendError(OnComplete, TEXT("MATERIAL_NOT_FOUND"), FString::Printf(MessageFormat, *Text)); }
		return Material;
	}

	TArray<FString> CompileErrorsOf(const UMaterial* Material)
	{
		const FMaterialResource* Resource = Material->GetMaterialResource(GMaxRHIShaderPlatform);
		return Resource ? Resource->GetCompileErrors() : TArray<FString>();
	}

	// ------------------------------------------------------------------------------------------------------
	// Lookups

	UObject* FindAssetOfClass(const FString& Path, UClass* Class)
	{
		if (Path.IsEmpty()) { return nullptr; }
		if (UObject* Loaded = StaticLoadObject(Class, nullptr, *Path, nullptr, LOAD_None, nullptr, true))
		{
			if (Loaded->IsA(Class)) { return Loaded; }
		}

		FString ShortName = Path;
		int32 SlashIndex = INDEX_NONE;
		if (ShortName.FindLastChar(TEXT('/'), SlashIndex)) { ShortName.RightChopInline(SlashIndex + 1); }
		int32 DotIndex = INDEX_NONE;
		if (ShortName.FindChar(TEXT('.'), DotIndex)) { ShortName.LeftInline(DotIndex); }
		ShortName.TrimStartAndEndInline();
		if (ShortName.IsEmpty()) { return nullptr; }

		// A bare name never loads the registry itself: without it there is nothing to search.
		FAssetRegistryModule* RegistryModule = FModuleManager::GetModulePtr<FAssetRegistryModule>(TEXT("AssetRegistry"));
		if (!RegistryModule) { return nullptr; }
		FARFilter Filter;
		Filter.ClassPaths.Add(FTopLevelAssetPath(Class));
		Filter.bRecursiveClasses = true;
		TArray<FAssetData> Assets;
		RegistryModule->Get().GetAssets(Filter, Assets);

		UObject* Found = nullptr;
		bool bMatched = false;
		for (const FAssetData& Asset : Assets)
		{
			if (!Asset.AssetName.ToString().Equals(ShortName, ESearchCase::IgnoreCase)) { continue; }
			if (bMatched) { return nullptr; } // a bare name must name exactly one asset
			bMatched = true;
			UObject* Object = Asset.GetAsset();
			Found = Object && Object->IsA(Class) ? Object : nullptr;
		}
		return Found;
	}

	// ------------------------------------------------------------------------------------------------------
	// Graph serialisation

	TSharedPtr<FJsonObject> SerializeMaterialExpression(UMaterialExpression* Expression)
	{
		const TSharedPtr<FJsonObject> Record = MakeShared<FJsonObject>();
		const FString ClassText = WithoutExpressionPrefix(Expression->GetClass()->GetName());
		TArray<FString> Captions;
		Expression->GetCaption(Captions);
		Record->SetStringField(TEXT("id"), Expression->GetName());
		Record->SetStringField(TEXT("class"), ClassText);
		Record->SetStringField(TEXT("title"), Captions.Num() > 0 ? Captions[0] : ClassText);
		Record->SetNumberField(TEXT("pos_x"), Expression->MaterialExpressionEditorX);
		Record->SetNumberField(TEXT("pos_y"), Expression->MaterialExpressionEditorY);
		if (const UMaterialExpressionParameter* Parameter = Cast<UMaterialExpressionParameter>(Expression))
		{
			Record->SetStringField(TEXT("parameter_name"), NameText(Parameter->ParameterName));
		}
		if (const UMaterialExpressionMaterialFunctionCall* Call = Cast<UMaterialExpressionMaterialFunctionCall>(Expression))
		{
			if (Call->MaterialFunction) { Record->SetStringField(TEXT("function"), Call->MaterialFunction->GetPathName()); }
		}

		TArray<TSharedPtr<FJsonValue>> Inputs;
		const int32 InputCount = Expression->CountInputs();
		for (int32 Index = 0; Index < InputCount; ++Index)
		{
			const FExpressionInput* Input = Expression->GetInput(Index);
			if (!Input) { continue; }
			const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetNumberField(TEXT("index"), Index);
			Entry->SetStringField(TEXT("name"), NameText(Expression->GetInputName(Index)));
			Entry->SetBoolField(TEXT("connected"), Input->Expression != nullptr);
			if (Input->Expression)
			{
				Entry->SetStringField(TEXT("from"), Input->Expression->GetName());
				Entry->SetNumberField(TEXT("from_output"), Input->OutputIndex);
			}
			Inputs.Add(MakeShared<FJsonValueObject>(Entry));
		}
		Record->SetArrayField(TEXT("inputs"), Inputs);

		TArray<TSharedPtr<FJsonValue>> Outputs;
		const TArray<FExpressionOutput>& ExpressionOutputs = Expression->GetOutputs();
		for (int32 Index = 0; Index < ExpressionOutputs.Num(); ++Index)
		{
			const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetNumberField(TEXT("index"), Index);
			Entry->SetStringField(TEXT("name"), NameText(ExpressionOutputs[Index].OutputName));
			Outputs.Add(MakeShared<FJsonValueObject>(Entry));
		}
		Record->SetArrayField(TEXT("outputs"), Outputs);
		return Record;
	}

	TArray<TSharedPtr<FJsonValue>> SerializeExpressionList(const TArray<TObjectPtr<UMaterialExpression>>& Expressions)
	{
		TArray<TSharedPtr<FJsonValue>> Records;
		for (UMaterialExpression* Expression : Expressions)
		{
			if (Expression) { Records.Add(MakeShared<FJsonValueObject>(SerializeMaterialExpression(Expression))); }
		}
		return Records;
	}

	TSharedPtr<FJsonObject> SerializeMaterialFunction(UMaterialFunction* Function)
	{
		const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		Result->SetStringField(TEXT("material"), Function->GetPathName());
		Result->SetStringField(TEXT("type"), TEXT("material_function"));
		if (!Function->Description.IsEmpty()) { Result->SetStringField(TEXT("description"), Function->Description); }

		TArray<FFunctionExpressionInput> FunctionInputs;
		TArray<FFunctionExpressionOutput> FunctionOutputs;
		Function->GetInputsAndOutputs(FunctionInputs, FunctionOutputs);
		TArray<TSharedPtr<FJsonValue>> Inputs;
		for (const FFunctionExpressionInput& FunctionInput : FunctionInputs)
		{
			const UMaterialExpressionFunctionInput* Node = FunctionInput.ExpressionInput;
			if (!Node) { continue; }
			const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("name"), NameText(Node->InputName));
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
		Result->SetNumberField(TEXT("expression_count"), Expressions.Num());
		return Result;
	}

	FString DescribeExpressionInputs(UMaterialExpression* Expression)
	{
		TArray<FString> Items;
		const int32 InputCount = Expression->CountInputs();
		for (int32 Index = 0; Index < InputCount; ++Index)
		{
			if (!Expression->GetInput(Index)) { continue; }
			const FString Name = NameText(Expression->GetInputName(Index));
			Items.Add(Name.IsEmpty()
				? FString::Printf(TEXT("[%d] \"\" (unnamed \u2014 pass to_input:\"\")"), Index)
				: FString::Printf(TEXT("[%d] \"%s\""), Index, *Name));
		}
		return Items.Num() > 0 ? FString::Join(Items, TEXT(", ")) : FString(TEXT("(no inputs)"));
	}

	// ------------------------------------------------------------------------------------------------------
	// Parameter listing of the overview

	enum class EParameterKind { Scalar, Vector, Texture, StaticSwitch };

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

	TSharedPtr<FJsonValue> ColourValue(const FLinearColor& Colour)
	{
		return MakeShared<FJsonValueArray>(TArray<TSharedPtr<FJsonValue>>{
			MakeShared<FJsonValueNumber>(Colour.R), MakeShared<FJsonValueNumber>(Colour.G), MakeShared<FJsonValueNumber>(Colour.B), MakeShared<FJsonValueNumber>(Colour.A) });
	}

	TSharedPtr<FJsonValue> TextureValue(const UTexture* Texture)
	{
		if (!Texture) { return MakeShared<FJsonValueNull>(); }
		return MakeShared<FJsonValueString>(Texture->GetPathName());
	}

	TSharedPtr<FJsonValue> InstanceParameterValue(EParameterKind Kind, UMaterialInstanceConstant* Instance, FName Name)
	{
		switch (Kind)
		{
		case EParameterKind::Scalar: return MakeShared<FJsonValueNumber>(UMaterialEditingLibrary::GetMaterialInstanceScalarParameterValue(Instance, Name, GlobalParameter));
		case EParameterKind::Vector: return ColourValue(UMaterialEditingLibrary::GetMaterialInstanceVectorParameterValue(Instance, Name, GlobalParameter));
		case EParameterKind::Texture: return TextureValue(UMaterialEditingLibrary::GetMaterialInstanceTextureParameterValue(Instance, Name, GlobalParameter));
		case EParameterKind::StaticSwitch: return MakeShared<FJsonValueBoolean>(UMaterialEditingLibrary::GetMaterialInstanceStaticSwitchParameterValue(Instance, Name, GlobalParameter));
		}
		return nullptr;
	}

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

	template <typename ValueType>
	bool ListsParameter(const TArray<ValueType>& Values, FName Name)
	{
		return Values.ContainsByPredicate([Name](const ValueType& Value) { return Value.ParameterInfo.Name == Name; });
	}

	bool InstanceOverrides(EParameterKind Kind, const UMaterialInstance* Instance, FName Name)
	{
		switch (Kind)
		{
		case EParameterKind::Scalar: return ListsParameter(Instance->ScalarParameterValues, Name);
		case EParameterKind::Vector: return ListsParameter(Instance->VectorParameterValues, Name);
		case EParameterKind::Texture: return ListsParameter(Instance->TextureParameterValues, Name);
		case EParameterKind::StaticSwitch:
			return Instance->GetStaticParameters().StaticSwitchParameters.ContainsByPredicate(
				[Name](const FStaticSwitchParameter& Switch) { return Switch.ParameterInfo.Name == Name && Switch.bOverride; });
		}
		return false;
	}

	/** Where the overview reads values: the asset itself and, for an instance, its parent. */
	struct FParameterSources
	{
		UMaterialInterface* Asset = nullptr;
		UMaterialInstanceConstant* Constant = nullptr;
		UMaterial* Base = nullptr;
		UMaterialInstance* Instance = nullptr;
		UMaterialInstanceConstant* ParentConstant = nullptr;
		UMaterial* ParentBase = nullptr;
	};

	FParameterSources ParameterSourcesOf(UMaterialInterface* Asset)
	{
		FParameterSources Sources;
		Sources.Asset = Asset;
		Sources.Constant = Cast<UMaterialInstanceConstant>(Asset);
		Sources.Base = Cast<UMaterial>(Asset);
		Sources.Instance = Cast<UMaterialInstance>(Asset);
		if (Sources.Instance && Sources.Instance->Parent)
		{
			Sources.ParentConstant = Cast<UMaterialInstanceConstant>(Sources.Instance->Parent.Get());
			Sources.ParentBase = Cast<UMaterial>(Sources.Instance->Parent.Get());
		}
		return Sources;
	}

	TArray<TSharedPtr<FJsonValue>> ParameterEntries(EParameterKind Kind, const FParameterSources& Sources)
	{
		TArray<FName> Names;
		GetParameterNames(Kind, Sources.Asset, Names);
		TArray<TSharedPtr<FJsonValue>> Entries;
		for (const FName Name : Names)
		{
			const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("name"), Name.ToString());
			if (Sources.Constant) { Entry->SetField(TEXT("value"), InstanceParameterValue(Kind, Sources.Constant, Name)); }
			else if (Sources.Base) { Entry->SetField(TEXT("value"), DefaultParameterValue(Kind, Sources.Base, Name)); }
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
		Result->SetStringField(TEXT("shading_model"), ShadingModelText(Target->GetShadingModels()));
		Result->SetBoolField(TEXT("two_sided"), Target->IsTwoSided());
		Result->SetBoolField(TEXT("shading_model_from_expression"), Target->IsShadingModelFromMaterialExpression());
		Result->SetBoolField(TEXT("is_substrate"), UMaterialEditingLibrary::GetMaterialPropertyInputNode(Target, MP_FrontMaterial) != nullptr);
		Result->SetNumberField(TEXT("expression_count"), UMaterialEditingLibrary::GetNumMaterialExpressions(Target));
	}

	// ------------------------------------------------------------------------------------------------------
	// Graph edits

	UMaterialExpression* FindExpressionByName(UMaterial* Material, const FString& Name)
	{
		if (Name.IsEmpty()) { return nullptr; }
		for (UMaterialExpression* Expression : Material->GetExpressions())
		{
			if (Expression && Expression->GetName().Equals(Name, ESearchCase::IgnoreCase)) { return Expression; }
		}
		return nullptr;
	}

	FProperty* FindExpressionProperty(UClass* Class, const FString& Name)
	{
		if (FProperty* Exact = Class->FindPropertyByName(FName(*Name))) { return Exact; }
		for (TFieldIterator<FProperty> It(Class); It; ++It)
		{
			if (It->GetName().Equals(Name, ESearchCase::IgnoreCase)) { return *It; }
		}
		return nullptr;
	}

	/** Whether every component read fits a float field (a colour or a single-precision vector). */
	bool AreFloats(std::initializer_list<double> Components)
	{
		for (const double Component : Components)
		{
			if (!OrvaneAIRequestValues::IsFloatValue(Component)) { return false; }
		}
		return true;
	}

	const TCHAR* const InvalidValue = TEXT("INVALID_VALUE");

	/** Three or four components from [a, b, c(, d)] or {"r", "g", "b"(, "a")}; D keeps its value when not given. */
	bool ReadComponents(const TSharedPtr<FJsonValue>& Value, double& A, double& B, double& C, double& D)
	{
		const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
		if (Value->TryGetArray(Array))
		{
			if (Array->Num() < 3) { return false; }
			bool bRead = (*Array)[0]->TryGetNumber(A) && (*Array)[1]->TryGetNumber(B) && (*Array)[2]->TryGetNumber(C);
			if (bRead && Array->Num() > 3) { bRead = (*Array)[3]->TryGetNumber(D); }
			return bRead;
		}
		const TSharedPtr<FJsonObject>* Object = nullptr;
		if (Value->TryGetObject(Object) && Object->IsValid())
		{
			// A colour without one of its channels is refused rather than half-written.
			if (!(*Object)->TryGetNumberField(TEXT("r"), A) || !(*Object)->TryGetNumberField(TEXT("g"), B) || !(*Object)->TryGetNumberField(TEXT("b"), C)) { return false; }
			(*Object)->TryGetNumberField(TEXT("a"), D);
			return true;
		}
		return false;
	}

	/** Writes the JSON value into the node's property by the property's type. The node is recorded for undo first. */
	bool SetExpressionProperty(UMaterialExpression* Node, const FString& PropertyName, const TSharedPtr<FJsonValue>& Value, FString& OutError, FString& OutCode)
	{
		FProperty* Property = FindExpressionProperty(Node->GetClass(), PropertyName);
		if (!Property)
		{
			OutError = FString::Printf(TEXT("'%s' has no property '%s'"), *Node->GetClass()->GetName(), *PropertyName);
			return false;
		}
		void* Address = Property->ContainerPtrToValuePtr<void>(Node);
		const FString ExpectNumber = FString::Printf(TEXT("Expected a number for property '%s'"), *PropertyName);

		if (FBoolProperty* BoolProperty = CastField<FBoolProperty>(Property))
		{
			bool bValue = false;
			if (!Value->TryGetBool(bValue)) { OutError = FString::Printf(TEXT("Expected true or false for property '%s'"), *PropertyName); return false; }
			Node->Modify();
			BoolProperty->SetPropertyValue_InContainer(Node, bValue);
		}
		else if (CastField<FFloatProperty>(Property) || CastField<FDoubleProperty>(Property) || CastField<FIntProperty>(Property))
		{
			double Number = 0.0;
			if (!Value->TryGetNumber(Number)) { OutError = ExpectNumber; return false; }
			int32 Whole = 0;
			FIntProperty* IntProperty = CastField<FIntProperty>(Property);
			if (IntProperty && !OrvaneAIRequestValues::ToInt32(Number, MIN_int32, MAX_int32, Whole))
			{
				OutError = FString::Printf(TEXT("Expected a whole number from %d to %d for property '%s'"), MIN_int32, MAX_int32, *PropertyName);
				OutCode = InvalidValue;
				return false;
			}
			if (CastField<FFloatProperty>(Property) ? !OrvaneAIRequestValues::IsFloatValue(Number) : !FMath::IsFinite(Number))
			{
				OutError = FString::Printf(TEXT("'value' for property '%s' must be a finite number%s"), *PropertyName, CastField<FFloatProperty>(Property) ? TEXT(" within float range") : TEXT(""));
				OutCode = InvalidValue;
				return false;
			}
			Node->Modify();
			if (IntProperty) { IntProperty->SetPropertyValue(Address, Whole); }
			else { CastField<FNumericProperty>(Property)->SetFloatingPointPropertyValue(Address, Number); }
		}
		else if (CastField<FStrProperty>(Property) || CastField<FNameProperty>(Property))
		{
			FString Text;
			if (!Value->TryGetString(Text)) { OutError = FString::Printf(TEXT("Expected a string for property '%s'"), *PropertyName); return false; }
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
			if (StructProperty->Struct == TBaseStructure<FLinearColor>::Get())
			{
				double R = 0.0, G = 0.0, B = 0.0, A = 1.0;
				if (!ReadComponents(Value, R, G, B, A)) { OutError = TEXT("Expected [r,g,b,a] or {r,g,b,a} for color property"); return false; }
				if (!AreFloats({ R, G, B, A })) { OutError = TEXT("a colour's channels must be finite numbers within float range"); OutCode = InvalidValue; return false; }
				Node->Modify();
				*(FLinearColor*)Address = FLinearColor((float)R, (float)G, (float)B, (float)A);
			}
			else if (StructProperty->Struct == TBaseStructure<FVector>::Get())
			{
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
		Node->MarkPackageDirty();
		return true;
	}

	/** Cuts a wire: the input no longer has a source. The owner is recorded for undo first. */
	void ClearInput(UObject* Owner, FExpressionInput& Input)
	{
		Owner->Modify();
		Input.Expression = nullptr;
		Input.OutputIndex = 0;
	}

	bool RunConnect(UMaterial* Target, const TSharedPtr<FJsonObject>& Operation, FString& OutError)
	{
		const FString FromText = OptionalString(Operation, TEXT("from_node"));
		UMaterialExpression* From = FindExpressionByName(Target, FromText);
		if (!From) { OutError = FString::Printf(TEXT("from_node '%s' not found"), *FromText); return false; }
		const FString FromOutput = OptionalString(Operation, TEXT("from_output"));

		FString PropertyText;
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
		UMaterialEditingLibrary::DeleteMaterialExpression(Target, Node);
		return true;
	}

	/** One element of "operations": its result object, and whether it failed. */
	TSharedPtr<FJsonObject> RunMaterialOperation(UMaterial* Target, const TSharedPtr<FJsonValue>& Element, int32 Index, bool& bOutFailed)
	{
		const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		Result->SetNumberField(TEXT("index"), Index);
		const TSharedPtr<FJsonObject>* Operation = nullptr;
		FString Error;
		FString ErrorCode;
		bool bSucceeded = false;
		if (!Element.IsValid() || !Element->TryGetObject(Operation) || !Operation->IsValid())
		{
			Error = TEXT("operation is not an object");
		}
		else
		{
			const FString Action = OptionalString(*Operation, TEXT("action"));
			Result->SetStringField(TEXT("action"), Action);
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

	// ------------------------------------------------------------------------------------------------------
	// Instance parameters

	const TCHAR* const FlatEntryHint = TEXT("each parameters[] entry must be a flat object {\"type\":\"scalar|vector|texture|switch\",\"name\":\"<param>\",\"value\":<v>}");

	/** The key of the first field that holds a nested parameter object ({"name"...} or {"value"...}); empty when none. */
	FString NestedParameterKey(const TSharedPtr<FJsonObject>& Entry)
	{
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Field : Entry->Values)
		{
			const TSharedPtr<FJsonObject>* Nested = nullptr;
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
			OutError = FString::Printf(TEXT("%s parameter '%s' not found on the parent material"), *Type.ToLower(), *Name.ToString());
			return false;
		};
		if (Type.Equals(TEXT("scalar"), ESearchCase::IgnoreCase))
		{
			double Number = 0.0;
			if (!Value->TryGetNumber(Number)) { OutError = TEXT("scalar value must be a number"); return false; }
			if (!OrvaneAIRequestValues::IsFloatValue(Number)) { OutError = TEXT("scalar value must be a finite number within float range"); OutCode = InvalidValue; return false; }
			return UMaterialEditingLibrary::SetMaterialInstanceScalarParameterValue(Instance, Name, (float)Number, GlobalParameter) || MissingOnParent();
		}
		if (Type.Equals(TEXT("vector"), ESearchCase::IgnoreCase))
		{
			const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
			double R = 0.0, G = 0.0, B = 0.0, A = 1.0;
			if (!Value->TryGetArray(Array) || !ReadComponents(Value, R, G, B, A)) { OutError = TEXT("vector value must be [r,g,b] or [r,g,b,a]"); return false; }
			if (!AreFloats({ R, G, B, A })) { OutError = TEXT("vector value's channels must be finite numbers within float range"); OutCode = InvalidValue; return false; }
			return UMaterialEditingLibrary::SetMaterialInstanceVectorParameterValue(Instance, Name, FLinearColor((float)R, (float)G, (float)B, (float)A), GlobalParameter) || MissingOnParent();
		}
		if (Type.Equals(TEXT("texture"), ESearchCase::IgnoreCase))
		{
			FString Path;
			Value->TryGetString(Path);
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
		OutError = FString::Printf(TEXT("unknown parameter type '%s' (expected scalar, vector, texture, switch)"), *Type);
		return false;
	}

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
				ApplyInstanceParameter(Instance, Type, FName(*Name), Value, Error, ErrorCode);
			}
			else if (const FString Wrapper = NestedParameterKey(*Entry); !Wrapper.IsEmpty())
			{
				Error = FString::Printf(TEXT("entry nests the parameter under '%s' \u2014 remove the wrapper; received %s; %s"), *Wrapper, *Received, FlatEntryHint);
			}
			else if (!Name.IsEmpty())
			{
				Error = FString::Printf(TEXT("'value' is required \u2014 received %s; %s"), *Received, FlatEntryHint);
			}
			else
			{
				Error = FString::Printf(TEXT("'name' is required \u2014 received %s; %s"), *Received, FlatEntryHint);
			}
		}
		bOutFailed = !Error.IsEmpty();
		Result->SetBoolField(TEXT("success"), !bOutFailed);
		if (bOutFailed && !ErrorCode.IsEmpty()) { Result->SetStringField(TEXT("error_code"), ErrorCode); }
		if (bOutFailed) { Result->SetStringField(TEXT("error"), Error); }
		return Result;
	}

	// ------------------------------------------------------------------------------------------------------
	// Material settings

	/**
	 * An enumeration value by its name, with or without the prefix. Values at or past Limit (the enumeration's
	 * count entries such as BLEND_MAX) are not settings and count as unknown.
	 */
	bool LookUpSettingValue(const UEnum* Enum, const FString& Text, const TCHAR* Prefix, int64 Limit, int64& OutValue)
	{
		const int64 Value = OrvaneAIRequestValues::FindEnumValue(Enum, Text, Prefix);
		if (Value == INDEX_NONE || Value < 0 || Value >= Limit) { return false; }
		OutValue = Value;
		return true;
	}

	void AddSettingEntry(TArray<TSharedPtr<FJsonValue>>& Entries, const TCHAR* Field, const TCHAR* Key, const FString& Text)
	{
		const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("field"), Field);
		Entry->SetStringField(Key, Text);
		Entries.Add(MakeShared<FJsonValueObject>(Entry));
	}
}

// ----------------------------------------------------------------------------------------------------------
// Lookups and the edit target

UMaterialInterface* OrvaneAIUtils::FindMaterialInterface(const FString& Path)
{
	return Cast<UMaterialInterface>(FindAssetOfClass(Path, UMaterialInterface::StaticClass()));
}

UMaterial* OrvaneAIUtils::FindMaterial(const FString& Path)
{
	if (UMaterial* Material = Cast<UMaterial>(FindAssetOfClass(Path, UMaterial::StaticClass()))) { return Material; }
	return Cast<UMaterial>(FindMaterialInterface(Path));
}

UMaterialFunction* OrvaneAIUtils::FindMaterialFunction(const FString& Path)
{
	return Cast<UMaterialFunction>(FindAssetOfClass(Path, UMaterialFunction::StaticClass()));
}

UClass* OrvaneAIUtils::ResolveMaterialExpressionClass(const FString& Name, TArray<FString>* OutSuggestions)
{
	const FString InputKey = NormalisedExpressionKey(WithoutExpressionPrefix(Name.TrimStartAndEnd()));
	if (InputKey.IsEmpty()) { return nullptr; }

	TArray<UClass*> Classes;
	GetDerivedClasses(UMaterialExpression::StaticClass(), Classes, true);
	UClass* Exact = nullptr;
	int32 ExactCount = 0;
	TArray<UClass*> PrefixMatches;
	TArray<UClass*> SubstringMatches;
	for (UClass* Class : Classes)
	{
		if (!Class || Class->HasAnyClassFlags(CLASS_Abstract | CLASS_Deprecated | CLASS_NewerVersionExists)) { continue; }
		const FString ClassKey = NormalisedExpressionKey(WithoutExpressionPrefix(Class->GetName()));
		if (ClassKey.IsEmpty()) { continue; }
		if (ClassKey == InputKey) { Exact = Class; ++ExactCount; }
		else if (ClassKey.StartsWith(InputKey, ESearchCase::CaseSensitive)) { PrefixMatches.Add(Class); }
		else if (ClassKey.Contains(InputKey, ESearchCase::CaseSensitive)) { SubstringMatches.Add(Class); }
	}

	if (ExactCount == 1) { return Exact; }
	if (ExactCount == 0)
	{
		if (PrefixMatches.Num() == 1) { return PrefixMatches[0]; }
		if (PrefixMatches.Num() == 0 && SubstringMatches.Num() == 1) { return SubstringMatches[0]; }
	}
	if (OutSuggestions)
	{
		for (const UClass* Class : PrefixMatches.Num() > 0 ? PrefixMatches : SubstringMatches) { OutSuggestions->Add(WithoutExpressionPrefix(Class->GetName())); }
	}
	return nullptr;
}

UMaterial* ResolveMaterialEditTarget(UMaterial* Material, IMaterialEditor*& OutEditor)
{
	OutEditor = nullptr;
	if (!Material) { return nullptr; }
	if (!GEditor) { return Material; }
	UAssetEditorSubsystem* Editors = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>();
	if (!Editors) { return Material; }
	IAssetEditorInstance* Instance = Editors->FindEditorForAsset(Material, /*bFocusIfOpen=*/false);
	if (!Instance || Instance->GetEditorName() != FName(TEXT("MaterialEditor"))) { return Material; }
	// An editor named "MaterialEditor" is the Material Editor's own instance and implements its interface.
	IMaterialEditor* Editor = static_cast<IMaterialEditor*>(Instance);
	UMaterial* WorkingCopy = Cast<UMaterial>(Editor->GetMaterialInterface());
	if (!WorkingCopy) { return Material; }
	OutEditor = Editor;
	return WorkingCopy;
}

void SyncOpenMaterialEditor(IMaterialEditor* Editor, UMaterial* Material)
{
	if (!Editor || !Material) { return; }
	if (UMaterialGraph* Graph = Material->MaterialGraph.Get()) { Graph->RebuildGraph(); }
	Editor->UpdateMaterialAfterGraphChange();
	Editor->ForceRefreshExpressionPreviews();
	Editor->NotifyExternalMaterialChange();
}

// ----------------------------------------------------------------------------------------------------------
// read_material

bool FOrvaneAIModule::HandleDescribeMaterial(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString MaterialText;
	if (!Body.IsValid() || !ReadRequiredText(Body, TEXT("material"), MaterialFieldMessage, OnComplete, MaterialText)) { return true; }

	if (UMaterialInterface* Found = OrvaneAIUtils::FindMaterialInterface(MaterialText))
	{
		UMaterial* Material = Cast<UMaterial>(Found);
		if (!Material)
		{
			SendError(OnComplete, TEXT("NOT_A_BASE_MATERIAL"), FString::Printf(TEXT("'%s' is a Material Instance, which has no node graph"), *MaterialText),
				{ TEXT("Use read_material mode='overview' to inspect instance parameters and parent") });
			return true;
		}
		IMaterialEditor* Editor = nullptr;
		UMaterial* Target = ResolveMaterialEditTarget(Material, Editor);
		const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		Result->SetStringField(TEXT("material"), Material->GetPathName());
		Result->SetStringField(TEXT("type"), TEXT("material"));
		Result->SetBoolField(TEXT("editor_open"), Editor != nullptr);
		TArray<TSharedPtr<FJsonValue>> RootConnections;
		for (const FMaterialRootProperty& Row : GMaterialRootProperties)
		{
			const UMaterialExpression* Feeder = UMaterialEditingLibrary::GetMaterialPropertyInputNode(Target, Row.Property);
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
		AddParameterLists(Result, Found);
		SendSuccess(OnComplete, Result);
		return true;
	}
	if (UMaterialFunction* Function = OrvaneAIUtils::FindMaterialFunction(MaterialText))
	{
		const TSharedPtr<FJsonObject> Full = SerializeMaterialFunction(Function);
		const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		for (const TCHAR* Key : { TEXT("material"), TEXT("type"), TEXT("description"), TEXT("function_inputs"), TEXT("function_outputs"), TEXT("expression_count") })
		{
			if (const TSharedPtr<FJsonValue> Value = Full->TryGetField(Key)) { Result->SetField(Key, Value); }
		}
		SendSuccess(OnComplete, Result);
		return true;
	}
	SendError(OnComplete, TEXT("MATERIAL_NOT_FOUND"), FString::Printf(TEXT("Material not found: %s"), *MaterialText),
		{ TEXT("Use search_assets with class_filter='Material' or 'MaterialInstanceConstant'") });
	return true;
}

// ----------------------------------------------------------------------------------------------------------
// compile_material

bool FOrvaneAIModule::HandleCompileMaterial(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString MaterialText;
	if (!Body.IsValid() || !ReadRequiredText(Body, TEXT("material"), MaterialFieldMessage, OnComplete, MaterialText)) { return true; }

	UMaterialInterface* Found = OrvaneAIUtils::FindMaterialInterface(MaterialText);
	if (!Found)
	{
		SendError(OnComplete, TEXT("MATERIAL_NOT_FOUND"), FString::Printf(TEXT("Material not found: %s"), *MaterialText));
		return true;
	}
	UMaterial* Material = Cast<UMaterial>(Found);
	if (!Material)
	{
		SendError(OnComplete, TEXT("NOT_A_BASE_MATERIAL"), FString::Printf(TEXT("'%s' is a Material Instance; it has no shaders of its own to compile"), *MaterialText),
			{ TEXT("Instances inherit their parent's shaders \u2014 edit parameters instead") });
		return true;
	}

	IMaterialEditor* Editor = nullptr;
	UMaterial* Target = ResolveMaterialEditTarget(Material, Editor);
	UMaterialEditingLibrary::RecompileMaterial(Target);
	SyncOpenMaterialEditor(Editor, Target);
	const TArray<FString> Errors = CompileErrorsOf(Target);
	const FMaterialStatistics Statistics = UMaterialEditingLibrary::GetStatistics(Target);

	const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("material"), Material->GetPathName());
	Result->SetBoolField(TEXT("success"), Errors.Num() == 0);
	// Without a shader resource nothing was compiled for this platform, so no outcome is known.
	const bool bHasResource = Target->GetMaterialResource(GMaxRHIShaderPlatform) != nullptr;
	Result->SetStringField(TEXT("status"), !bHasResource ? TEXT("unknown") : Errors.Num() == 0 ? TEXT("compiled") : TEXT("error"));
	Result->SetNumberField(TEXT("errors"), Errors.Num());
	Result->SetField(TEXT("messages"), StringArrayValue(Errors));
	const TSharedPtr<FJsonObject> Stats = MakeShared<FJsonObject>();
	Stats->SetBoolField(TEXT("available"), Statistics.NumPixelShaderInstructions > 0 || Statistics.NumSamplers > 0);
	Stats->SetNumberField(TEXT("vertex_shader_instructions"), Statistics.NumVertexShaderInstructions);
	Stats->SetNumberField(TEXT("pixel_shader_instructions"), Statistics.NumPixelShaderInstructions);
	Stats->SetNumberField(TEXT("samplers"), Statistics.NumSamplers);
	Stats->SetNumberField(TEXT("texture_samples_pixel"), Statistics.NumPixelTextureSamples);
	Stats->SetNumberField(TEXT("texture_samples_vertex"), Statistics.NumVertexTextureSamples);
	Stats->SetNumberField(TEXT("virtual_texture_samples"), Statistics.NumVirtualTextureSamples);
	Result->SetObjectField(TEXT("statistics"), Stats);
	if (Statistics.NumSamplers > 16)
	{
		Result->SetStringField(TEXT("warning"), FString::Printf(TEXT("Uses %d samplers (limit is 16) \u2014 share samplers (Shared:Wrap) or pack textures"), Statistics.NumSamplers));
	}
	SendSuccess(OnComplete, Result);
	return true;
}

// ----------------------------------------------------------------------------------------------------------
// create_material_expression

bool FOrvaneAIModule::HandleCreateMaterialExpression(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString MaterialText;
	FString NodeText;
	if (!Body.IsValid()
		|| !ReadRequiredText(Body, TEXT("material"), MaterialRequiredMessage, OnComplete, MaterialText)
		|| !ReadRequiredText(Body, TEXT("node"), TEXT("'node' (expression type, e.g. \"Multiply\") is required"), OnComplete, NodeText))
	{
		return true;
	}
	UMaterial* Material = FindBaseMaterialOrAnswer(MaterialText, TEXT("Base material not found (instances cannot hold expressions): %s"), OnComplete);
	if (!Material) { return true; }

	TArray<FString> Candidates;
	UClass* ExpressionClass = OrvaneAIUtils::ResolveMaterialExpressionClass(NodeText, &Candidates);
	if (!ExpressionClass)
	{
		TArray<FString> Suggestions;
		if (Candidates.Num() > 0) { Suggestions.Add(FString::Printf(TEXT("Did you mean: %s"), *FString::Join(Candidates, TEXT(", ")))); }
		Suggestions.Add(TEXT("Use the friendly node name, e.g. Multiply, Add, Lerp, TextureSample, ScalarParameter, Constant3Vector"));
		SendError(OnComplete, TEXT("UNKNOWN_NODE_TYPE"), FString::Printf(TEXT("Could not resolve expression type '%s'"), *NodeText), Suggestions);
		return true;
	}

	int32 PosX = 0;
	int32 PosY = 0;
	FString PositionError;
	for (const TPair<const TCHAR*, int32*>& Coordinate : { TPair<const TCHAR*, int32*>(TEXT("pos_x"), &PosX), TPair<const TCHAR*, int32*>(TEXT("pos_y"), &PosY) })
	{
		if (OrvaneAIRequestValues::ReadInt32Field(*Body, Coordinate.Key, MIN_int32, MAX_int32, *Coordinate.Value, PositionError) == OrvaneAIRequestValues::EWholeNumber::Refused)
		{
			SendError(OnComplete, TEXT("INVALID_VALUE"), PositionError);
			return true;
		}
	}

	FString ParameterName;
	Body->TryGetStringField(TEXT("parameter_name"), ParameterName);
	if (const OrvaneAINames::FCheck Named = ParameterName.IsEmpty() ? OrvaneAINames::FCheck() : OrvaneAINames::CheckName(ParameterName, TEXT("parameter_name"), OrvaneAINames::ENameKind::Label); !Named.IsAccepted())
	{
		SendError(OnComplete, Named.ErrorCode, Named.Message, { Named.Suggestion });
		return true;
	}

	IMaterialEditor* Editor = nullptr;
	UMaterial* Target = ResolveMaterialEditTarget(Material, Editor);
	FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "CreateMaterialExpression", "Create Material Expression"));
	Target->Modify(true);
	UMaterialExpression* Expression = UMaterialEditingLibrary::CreateMaterialExpression(Target, ExpressionClass, PosX, PosY);
	if (!Expression)
	{
		Transaction.Cancel();
		SendError(OnComplete, TEXT("CREATE_FAILED"), FString::Printf(TEXT("Failed to create '%s'"), *NodeText));
		return true;
	}
	if (!ParameterName.IsEmpty())
	{
		if (UMaterialExpressionParameter* Parameter = Cast<UMaterialExpressionParameter>(Expression))
		{
			Parameter->ParameterName = FName(*ParameterName);
			Parameter->MarkPackageDirty();
		}
	}
	SyncOpenMaterialEditor(Editor, Target);

	const TSharedPtr<FJsonObject> Result = SerializeMaterialExpression(Expression);
	Result->SetStringField(TEXT("note"), TEXT("Node created. Use edit_material to set property values and wire connections by this node's id, then compile_material to verify."));
	SendSuccess(OnComplete, Result);
	return true;
}

// ----------------------------------------------------------------------------------------------------------
// edit_material

bool FOrvaneAIModule::HandleEditMaterial(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString MaterialText;
	if (!Body.IsValid() || !ReadRequiredText(Body, TEXT("material"), MaterialRequiredMessage, OnComplete, MaterialText)) { return true; }
	const TArray<TSharedPtr<FJsonValue>>* Operations = nullptr;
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
	Body->TryGetBoolField(TEXT("atomic"), bAtomic);

	FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "EditMaterial", "Edit Material"));
	Target->Modify(true);
	TArray<TSharedPtr<FJsonValue>> Results;
	int32 Failures = 0;
	for (int32 Index = 0; Index < Operations->Num(); ++Index)
	{
		bool bFailed = false;
		Results.Add(MakeShared<FJsonValueObject>(RunMaterialOperation(Target, (*Operations)[Index], Index, bFailed)));
		Failures += bFailed ? 1 : 0;
	}

	const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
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

	UMaterialEditingLibrary::RecompileMaterial(Target);
	SyncOpenMaterialEditor(Editor, Target);
	const TArray<FString> Errors = CompileErrorsOf(Target);
	Result->SetStringField(TEXT("material"), Material->GetPathName());
	Result->SetBoolField(TEXT("applied"), true);
	Result->SetNumberField(TEXT("failures"), Failures);
	Result->SetArrayField(TEXT("operations"), Results);
	Result->SetBoolField(TEXT("compiled"), Errors.Num() == 0);
	Result->SetField(TEXT("compile_errors"), StringArrayValue(Errors));
	SendSuccess(OnComplete, Result);
	return true;
}

// ----------------------------------------------------------------------------------------------------------
// create_material_instance

bool FOrvaneAIModule::HandleCreateMaterialInstance(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString Name;
	FString Path;
	FString ParentText;
	if (!Body.IsValid()
		|| !ReadRequiredText(Body, TEXT("name"), TEXT("'name' is required"), OnComplete, Name)
		|| !ReadRequiredText(Body, TEXT("path"), TEXT("'path' (destination folder, e.g. /Game/Materials) is required"), OnComplete, Path)
		|| !ReadRequiredText(Body, TEXT("parent"), TEXT("'parent' (the material/instance to inherit from) is required"), OnComplete, ParentText))
	{
		return true;
	}
	const OrvaneAINames::FCheck Location = OrvaneAINames::CheckNewAssetLocation(Name, TEXT("name"), FString(Path), TEXT("path"), Path);
	if (!Location.IsAccepted())
	{
		SendError(OnComplete, Location.ErrorCode, Location.Message, { Location.Suggestion });
		return true;
	}

	UMaterialInterface* Parent = OrvaneAIUtils::FindMaterialInterface(ParentText);
	if (!Parent)
	{
		SendError(OnComplete, TEXT("PARENT_NOT_FOUND"), FString::Printf(TEXT("Parent material not found: %s"), *ParentText), { TEXT("Use search_assets to find the parent material's path") });
		return true;
	}
	const FString PackageName = Path / Name;
	if (OrvaneAINames::AssetExists(PackageName, Name))
	{
		SendError(OnComplete, TEXT("ASSET_ALREADY_EXISTS"), FString::Printf(TEXT("Asset already exists at '%s'"), *PackageName), { TEXT("Use a different name or path") });
		return true;
	}

	FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "CreateMaterialInstance", "Create Material Instance"));
	UMaterialInstanceConstantFactoryNew* Factory = NewObject<UMaterialInstanceConstantFactoryNew>(GetTransientPackage());
	Factory->InitialParent = Parent;
	UObject* Asset = FAssetToolsModule::GetModule().Get().CreateAsset(Name, Path, UMaterialInstanceConstant::StaticClass(), Factory);
	if (!Asset)
	{
		Transaction.Cancel();
		SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create Material Instance"));
		return true;
	}
	const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("asset_path"), Asset->GetPathName());
	Result->SetStringField(TEXT("type"), TEXT("material_instance"));
	Result->SetStringField(TEXT("parent"), Parent->GetPathName());
	Result->SetStringField(TEXT("message"), TEXT("Created Material Instance. Use set_material_instance_parameter to override its parameters (read_material mode='overview' on the parent lists available parameter names)."));
	SendSuccess(OnComplete, Result);
	return true;
}

// ----------------------------------------------------------------------------------------------------------
// set_material_instance_parameter

bool FOrvaneAIModule::HandleSetMaterialInstanceParameter(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString InstanceText;
	if (!Body.IsValid() || !ReadRequiredText(Body, TEXT("instance"), TEXT("'instance' is required"), OnComplete, InstanceText)) { return true; }
	const TArray<TSharedPtr<FJsonValue>>* Entries = nullptr;
	if (!Body->TryGetArrayField(TEXT("parameters"), Entries) || Entries->Num() == 0)
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'parameters' must be a non-empty array"));
		return true;
	}
	UMaterialInstanceConstant* Instance = Cast<UMaterialInstanceConstant>(OrvaneAIUtils::FindMaterialInterface(InstanceText));
	if (!Instance)
	{
		SendError(OnComplete, TEXT("INSTANCE_NOT_FOUND"), FString::Printf(TEXT("Material Instance Constant not found: %s"), *InstanceText),
			{ TEXT("Only Material Instance Constants (.uasset instances) can be edited this way") });
		return true;
	}

	FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "SetMaterialInstanceParameter", "Set Material Instance Parameter"));
	Instance->Modify(true);
	TArray<TSharedPtr<FJsonValue>> Results;
	int32 Failures = 0;
	for (int32 Index = 0; Index < Entries->Num(); ++Index)
	{
		bool bFailed = false;
		Results.Add(MakeShared<FJsonValueObject>(RunInstanceParameterEntry(Instance, (*Entries)[Index], Index, bFailed)));
		Failures += bFailed ? 1 : 0;
	}
	UMaterialEditingLibrary::UpdateMaterialInstance(Instance);

	const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("instance"), Instance->GetPathName());
	Result->SetNumberField(TEXT("failures"), Failures);
	Result->SetArrayField(TEXT("parameters"), Results);
	SendSuccess(OnComplete, Result);
	return true;
}

// ----------------------------------------------------------------------------------------------------------
// manage_material

bool FOrvaneAIModule::HandleManageMaterial(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString MaterialText;
	if (!Body.IsValid() || !ReadRequiredText(Body, TEXT("material"), MaterialRequiredMessage, OnComplete, MaterialText)) { return true; }
	UMaterial* Material = FindBaseMaterialOrAnswer(MaterialText, TEXT("Base material not found (instances inherit settings): %s"), OnComplete);
	if (!Material) { return true; }

	IMaterialEditor* Editor = nullptr;
	UMaterial* Target = ResolveMaterialEditTarget(Material, Editor);
	FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "ManageMaterial", "Edit Material Settings"));
	Target->Modify(true);
	TArray<TSharedPtr<FJsonValue>> Applied;
	TArray<TSharedPtr<FJsonValue>> Rejected;
	auto AddApplied = [&Applied](const TCHAR* Field, const FString& Value) { AddSettingEntry(Applied, Field, TEXT("value"), Value); };
	auto AddRejected = [&Rejected](const TCHAR* Field, const FString& Error) { AddSettingEntry(Rejected, Field, TEXT("error"), Error); };

	FString Text;
	int64 Value = 0;
	if (Body->TryGetStringField(TEXT("blend_mode"), Text))
	{
		if (LookUpSettingValue(StaticEnum<EBlendMode>(), Text, TEXT("BLEND_"), BLEND_MAX, Value)) { Target->BlendMode = (EBlendMode)Value; AddApplied(TEXT("blend_mode"), Text); }
		else { AddRejected(TEXT("blend_mode"), FString::Printf(TEXT("unknown blend mode '%s' (e.g. Opaque, Masked, Translucent, Additive, Modulate)"), *Text)); }
	}
	if (Body->TryGetStringField(TEXT("shading_model"), Text))
	{
		if (LookUpSettingValue(StaticEnum<EMaterialShadingModel>(), Text, TEXT("MSM_"), MSM_NUM, Value)) { Target->SetShadingModel((EMaterialShadingModel)Value); AddApplied(TEXT("shading_model"), Text); }
		else { AddRejected(TEXT("shading_model"), FString::Printf(TEXT("unknown shading model '%s' (e.g. DefaultLit, Unlit, Subsurface, ClearCoat)"), *Text)); }
	}
	if (Body->TryGetStringField(TEXT("domain"), Text))
	{
		if (LookUpSettingValue(StaticEnum<EMaterialDomain>(), Text, TEXT("MD_"), MD_MAX, Value)) { Target->MaterialDomain = (EMaterialDomain)Value; AddApplied(TEXT("domain"), Text); }
		else { AddRejected(TEXT("domain"), FString::Printf(TEXT("unknown domain '%s' (e.g. Surface, DeferredDecal, LightFunction, PostProcess, UI)"), *Text)); }
	}
	bool bTwoSided = false;
	if (Body->TryGetBoolField(TEXT("two_sided"), bTwoSided))
	{
		Target->TwoSided = bTwoSided;
		AddApplied(TEXT("two_sided"), bTwoSided ? TEXT("true") : TEXT("false"));
	}

	UMaterialEditingLibrary::RecompileMaterial(Target);
	SyncOpenMaterialEditor(Editor, Target);

	const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("material"), Material->GetPathName());
	Result->SetArrayField(TEXT("applied"), Applied);
	Result->SetArrayField(TEXT("rejected"), Rejected);
	Result->SetStringField(TEXT("blend_mode"), EnumValueName<EBlendMode>(Target->GetBlendMode()));
	Result->SetStringField(TEXT("shading_model"), ShadingModelText(Target->GetShadingModels()));
	Result->SetStringField(TEXT("domain"), EnumValueName<EMaterialDomain>(Target->MaterialDomain.GetValue()));
	Result->SetBoolField(TEXT("two_sided"), Target->IsTwoSided());
	SendSuccess(OnComplete, Result);
	return true;
}
