// read_material: the describe mode (node graph) and the overview mode (settings and parameters).
#include "MaterialToolsTestSupport.h"

#include "Engine/Texture2D.h"
#include "MaterialEditingLibrary.h"
#include "Materials/MaterialExpressionMaterialFunctionCall.h"
#include "Materials/MaterialExpressionScalarParameter.h"
#include "Materials/MaterialExpressionStaticBoolParameter.h"
#include "Materials/MaterialExpressionTextureSampleParameter2D.h"
#include "Materials/MaterialExpressionVectorParameter.h"

using namespace MaterialToolsTest;

namespace
{
	class FReadMaterialTest : public FMaterialToolsTest
	{
	protected:
		FToolAnswer Describe(const FString& Material) { return Call(&FOrvaneAIModule::HandleDescribeMaterial, FString::Printf(TEXT("{\"material\": \"%s\"}"), *Material)); }
		FToolAnswer Overview(const FString& Material) { return Call(&FOrvaneAIModule::HandleMaterialOverview, FString::Printf(TEXT("{\"material\": \"%s\"}"), *Material)); }

		static TSharedPtr<FJsonObject> ParameterEntry(const FToolAnswer& Answer, const TCHAR* List, const TCHAR* Name)
		{
			for (const TSharedPtr<FJsonValue>& Value : Answer.Array(List))
			{
				if (Value->AsObject()->GetStringField(TEXT("name")) == Name) { return Value->AsObject(); }
			}
			ADD_FAILURE() << "no parameter " << Utf8(Name) << " in " << Utf8(List);
			return MakeShared<FJsonObject>();
		}

		static TArray<double> Numbers(const TSharedPtr<FJsonObject>& Object, const TCHAR* Field)
		{
			TArray<double> Result;
			for (const TSharedPtr<FJsonValue>& Value : Object->GetArrayField(Field)) { Result.Add(Value->AsNumber()); }
			return Result;
		}
	};

	template <typename T>
	T* AddParameter(UMaterial* Material, FName Name)
	{
		T* Parameter = Cast<T>(UMaterialEditingLibrary::CreateMaterialExpression(Material, T::StaticClass(), 0, 0));
		Parameter->ParameterName = Name;
		return Parameter;
	}
}

TEST_F(FReadMaterialTest, DescribeListsRootConnectionsInTableOrderAndEveryNode)
{
	UMaterial* Material = MakeMaterial();
	UMaterialExpression* Sample = Add(Material, TEXT("TextureSample"), -300, 10);
	UMaterialExpression* Multiply = Add(Material, TEXT("Multiply"), -100, 20);
	UMaterialExpressionScalarParameter* Rough = AddParameter<UMaterialExpressionScalarParameter>(Material, TEXT("Rough"));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialExpressions(Sample, TEXT("G"), Multiply, TEXT("B")));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Rough, TEXT(""), MP_Roughness));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Multiply, TEXT(""), MP_EmissiveColor));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Sample, TEXT("R"), MP_BaseColor));

	const FToolAnswer Answer = Describe(TEXT("M_Test"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Str(TEXT("material")), Material->GetPathName());
	EXPECT_EQ(Answer.Str(TEXT("type")), TEXT("material"));
	EXPECT_FALSE(Answer.Bool(TEXT("editor_open")));
	ASSERT_EQ(Answer.Array(TEXT("root_connections")).Num(), 3);
	EXPECT_EQ(Answer.Item(TEXT("root_connections"), 0)->GetStringField(TEXT("property")), TEXT("BaseColor"));
	EXPECT_EQ(Answer.Item(TEXT("root_connections"), 0)->GetStringField(TEXT("from_output")), TEXT("R")) << "root links name the output";
	EXPECT_EQ(Answer.Item(TEXT("root_connections"), 1)->GetStringField(TEXT("property")), TEXT("Roughness"));
	EXPECT_EQ(Answer.Item(TEXT("root_connections"), 2)->GetStringField(TEXT("property")), TEXT("EmissiveColor"));
	EXPECT_EQ(Answer.Item(TEXT("root_connections"), 2)->GetStringField(TEXT("from")), Multiply->GetName());
	EXPECT_EQ(Answer.Num(TEXT("expression_count")), 3);

	const TSharedPtr<FJsonObject> MultiplyRecord = Answer.Item(TEXT("expressions"), 1);
	EXPECT_EQ(MultiplyRecord->GetStringField(TEXT("id")), Multiply->GetName());
	EXPECT_EQ(MultiplyRecord->GetStringField(TEXT("class")), TEXT("Multiply"));
	EXPECT_EQ(MultiplyRecord->GetNumberField(TEXT("pos_x")), -100);
	EXPECT_FALSE(MultiplyRecord->HasField(TEXT("parameter_name")));
	const TArray<TSharedPtr<FJsonValue>>& Inputs = MultiplyRecord->GetArrayField(TEXT("inputs"));
	ASSERT_EQ(Inputs.Num(), 2);
	EXPECT_FALSE(Inputs[0]->AsObject()->GetBoolField(TEXT("connected")));
	EXPECT_FALSE(Inputs[0]->AsObject()->HasField(TEXT("from")));
	EXPECT_EQ(Inputs[1]->AsObject()->GetStringField(TEXT("name")), TEXT("B"));
	EXPECT_EQ(Inputs[1]->AsObject()->GetStringField(TEXT("from")), Sample->GetName());
	EXPECT_EQ(Inputs[1]->AsObject()->GetNumberField(TEXT("from_output")), 2) << "links into nodes give the output index";
	EXPECT_EQ(MultiplyRecord->GetArrayField(TEXT("outputs"))[0]->AsObject()->GetStringField(TEXT("name")), TEXT("")) << "an unnamed output reads as empty";
	EXPECT_EQ(Answer.Item(TEXT("expressions"), 2)->GetStringField(TEXT("parameter_name")), TEXT("Rough"));
}

TEST_F(FReadMaterialTest, DescribeHandlesEmptyMaterialsEngineAssetsFunctionsAndErrors)
{
	MakeMaterial(TEXT("M_Empty"));
	const FToolAnswer Empty = Describe(TEXT("/Game/Tests/M_Empty"));
	ASSERT_TRUE(Empty.bSuccess);
	EXPECT_EQ(Empty.Array(TEXT("root_connections")).Num(), 0);
	EXPECT_EQ(Empty.Array(TEXT("expressions")).Num(), 0);
	EXPECT_EQ(Empty.Num(TEXT("expression_count")), 0);

	const FToolAnswer Default = Describe(TEXT("/Engine/EngineMaterials/DefaultMaterial"));
	ASSERT_TRUE(Default.bSuccess);
	EXPECT_EQ(Default.Str(TEXT("type")), TEXT("material"));
	EXPECT_GT(Default.Array(TEXT("root_connections")).Num(), 0);

	const FToolAnswer Function = Describe(TEXT("/Engine/Functions/Engine_MaterialFunctions01/Shading/PowerToRoughness"));
	ASSERT_TRUE(Function.bSuccess) << Utf8(Function.Raw);
	EXPECT_EQ(Function.Str(TEXT("type")), TEXT("material_function"));
	EXPECT_GE(Function.Array(TEXT("function_inputs")).Num(), 1);
	EXPECT_EQ(Function.Item(TEXT("function_inputs"), 0)->GetStringField(TEXT("input_type")).Left(14), TEXT("FunctionInput_"));
	EXPECT_GE(Function.Array(TEXT("function_outputs")).Num(), 1);
	EXPECT_GT(Function.Num(TEXT("expression_count")), 1);

	UMaterialInstanceConstant* Instance = MakeInstance(MakeMaterial(TEXT("M_Parent")), TEXT("MI_Bare"));
	const FToolAnswer NotBase = Describe(TEXT("MI_Bare"));
	EXPECT_EQ(NotBase.ErrorCode, TEXT("NOT_A_BASE_MATERIAL"));
	EXPECT_EQ(NotBase.Message, TEXT("'MI_Bare' is a Material Instance, which has no node graph")) << "names the request text";
	EXPECT_EQ(NotBase.Suggestions, TArray<FString>({ TEXT("Use read_material mode='overview' to inspect instance parameters and parent") }));
	EXPECT_NE(Instance, nullptr);

	const FToolAnswer Missing = Describe(TEXT("/Game/__DoesNotExist__/M_Nope"));
	EXPECT_EQ(Missing.ErrorCode, TEXT("MATERIAL_NOT_FOUND"));
	EXPECT_EQ(Missing.Message, TEXT("Material not found: /Game/__DoesNotExist__/M_Nope"));
	EXPECT_EQ(Missing.Suggestions, TArray<FString>({ TEXT("Use search_assets with class_filter='Material' to find the correct path") }));

	for (FOrvaneAIModule::FToolHandler Handler : { &FOrvaneAIModule::HandleDescribeMaterial, &FOrvaneAIModule::HandleMaterialOverview })
	{
		EXPECT_EQ(Call(Handler, "[1]").ErrorCode, TEXT("INVALID_JSON"));
		EXPECT_EQ(Call(Handler, "[1]").Message, TEXT("Request body must be valid JSON"));
		const FToolAnswer NoMaterial = Call(Handler, R"({"material": ""})");
		EXPECT_EQ(NoMaterial.ErrorCode, TEXT("MISSING_FIELD"));
		EXPECT_EQ(NoMaterial.Message, TEXT("'material' field is required and must be a non-empty string"));
		EXPECT_EQ(NoMaterial.Suggestions, TArray<FString>({ TEXT("Check the required fields in the tool schema") }));
	}
}

TEST_F(FReadMaterialTest, DescribeAndOverviewReadTheOpenEditorsWorkingCopy)
{
	UMaterial* Material = MakeMaterial();
	Add(Material, TEXT("Constant"));
	IMaterialEditor* Editor = OpenEditor(Material);
	ASSERT_NE(Editor, nullptr);
	UMaterial* Copy = WorkingCopy(Editor);
	Add(Copy, TEXT("Multiply"));
	Copy->BlendMode = BLEND_Masked;

	const FToolAnswer Described = Describe(TEXT("M_Test"));
	EXPECT_TRUE(Described.Bool(TEXT("editor_open")));
	EXPECT_EQ(Described.Str(TEXT("material")), Material->GetPathName()) << "still the asset's path";
	EXPECT_EQ(Described.Num(TEXT("expression_count")), 2) << "the unapplied edit is described";

	const FToolAnswer Overview = this->Overview(TEXT("M_Test"));
	EXPECT_TRUE(Overview.Bool(TEXT("editor_open")));
	EXPECT_EQ(Overview.Str(TEXT("blend_mode")), TEXT("BLEND_Masked"));
	EXPECT_EQ(Overview.Num(TEXT("expression_count")), 2);
	EXPECT_EQ(Material->GetExpressions().Num(), 1) << "reading changes nothing";
}

TEST_F(FReadMaterialTest, OverviewOfABaseMaterialGivesSettingsAndDefaults)
{
	UMaterial* Material = MakeMaterial();
	AddParameter<UMaterialExpressionScalarParameter>(Material, TEXT("Rough"))->DefaultValue = 0.5f;
	AddParameter<UMaterialExpressionVectorParameter>(Material, TEXT("Tint"))->DefaultValue = FLinearColor(0.1f, 0.2f, 0.3f, 0.4f);
	AddParameter<UMaterialExpressionTextureSampleParameter2D>(Material, TEXT("Albedo"));
	AddParameter<UMaterialExpressionStaticBoolParameter>(Material, TEXT("UseDetail"))->DefaultValue = true;
	UMaterialExpression* Front = Add(Material, TEXT("Constant"));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Front, TEXT(""), MP_FrontMaterial));
	Material->TwoSided = true;

	const FToolAnswer Answer = Overview(TEXT("M_Test"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Str(TEXT("type")), TEXT("material"));
	EXPECT_EQ(Answer.Str(TEXT("domain")), TEXT("MD_Surface"));
	EXPECT_EQ(Answer.Str(TEXT("blend_mode")), TEXT("BLEND_Opaque"));
	EXPECT_EQ(Answer.Str(TEXT("shading_model")), TEXT("MSM_DefaultLit"));
	EXPECT_TRUE(Answer.Bool(TEXT("two_sided")));
	EXPECT_FALSE(Answer.Bool(TEXT("shading_model_from_expression")));
	EXPECT_TRUE(Answer.Bool(TEXT("is_substrate")));
	EXPECT_EQ(Answer.Num(TEXT("expression_count")), 5);
	EXPECT_FLOAT_EQ(ParameterEntry(Answer, TEXT("scalar_parameters"), TEXT("Rough"))->GetNumberField(TEXT("value")), 0.5);
	const TArray<double> Tint = Numbers(ParameterEntry(Answer, TEXT("vector_parameters"), TEXT("Tint")), TEXT("value"));
	ASSERT_EQ(Tint.Num(), 4);
	EXPECT_FLOAT_EQ(Tint[0], 0.1f);
	EXPECT_FLOAT_EQ(Tint[3], 0.4f) << "red first, alpha last";
	const TSharedPtr<FJsonObject> Albedo = ParameterEntry(Answer, TEXT("texture_parameters"), TEXT("Albedo"));
	EXPECT_TRUE(Albedo->HasField(TEXT("value")));
	EXPECT_EQ(Albedo->TryGetField(TEXT("value"))->Type, EJson::Null) << "no texture is null";
	EXPECT_TRUE(ParameterEntry(Answer, TEXT("static_switch_parameters"), TEXT("UseDetail"))->GetBoolField(TEXT("value")));
	EXPECT_FALSE(ParameterEntry(Answer, TEXT("scalar_parameters"), TEXT("Rough"))->HasField(TEXT("overridden")));

	const FToolAnswer Plain = Overview(TEXT("/Engine/EngineMaterials/DefaultMaterial"));
	ASSERT_TRUE(Plain.bSuccess);
	EXPECT_EQ(Plain.Array(TEXT("scalar_parameters")).Num(), 1);
	EXPECT_FALSE(Plain.Bool(TEXT("is_substrate")));

	MakeMaterial(TEXT("M_NoParameters"));
	const FToolAnswer None = Overview(TEXT("M_NoParameters"));
	for (const TCHAR* List : { TEXT("scalar_parameters"), TEXT("vector_parameters"), TEXT("texture_parameters"), TEXT("static_switch_parameters") })
	{
		EXPECT_EQ(None.Array(List).Num(), 0) << Utf8(List);
	}
}

TEST_F(FReadMaterialTest, OverviewShadingModelIsTheLowestSetOrNone)
{
	UMaterial* Material = MakeMaterial();
	FStructProperty* Models = CastField<FStructProperty>(UMaterial::StaticClass()->FindPropertyByName(TEXT("ShadingModels")));
	ASSERT_NE(Models, nullptr);
	FMaterialShadingModelField* Field = Models->ContainerPtrToValuePtr<FMaterialShadingModelField>(Material);

	Field->SetShadingModelField((1u << MSM_ClearCoat) | (1u << MSM_Subsurface));
	EXPECT_EQ(Overview(TEXT("M_Test")).Str(TEXT("shading_model")), TEXT("MSM_Subsurface"));
	Field->SetShadingModelField(0);
	EXPECT_EQ(Overview(TEXT("M_Test")).Str(TEXT("shading_model")), TEXT("None"));
}

TEST_F(FReadMaterialTest, OverviewOfAnInstanceComparesWithItsParent)
{
	UMaterial* Parent = MakeMaterial(TEXT("M_Parent"));
	AddParameter<UMaterialExpressionScalarParameter>(Parent, TEXT("Rough"))->DefaultValue = 1.0f;
	AddParameter<UMaterialExpressionScalarParameter>(Parent, TEXT("Metal"))->DefaultValue = 0.25f;
	AddParameter<UMaterialExpressionStaticBoolParameter>(Parent, TEXT("UseDetail"));
	UTexture2D* Texture = MakeTexture();
	AddParameter<UMaterialExpressionTextureSampleParameter2D>(Parent, TEXT("Albedo"));
	UMaterialInstanceConstant* Instance = MakeInstance(Parent, TEXT("MI_Child"));
	Instance->SetScalarParameterValueEditorOnly(FMaterialParameterInfo(TEXT("Rough")), 0.3f);
	Instance->SetTextureParameterValueEditorOnly(FMaterialParameterInfo(TEXT("Albedo")), Texture);
	Instance->SetStaticSwitchParameterValueEditorOnly(FMaterialParameterInfo(TEXT("UseDetail")), true, /*bOverride=*/false);

	const FToolAnswer Answer = Overview(TEXT("MI_Child"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Str(TEXT("type")), TEXT("material_instance"));
	EXPECT_EQ(Answer.Str(TEXT("parent")), Parent->GetPathName());
	EXPECT_FALSE(Answer.Data->HasField(TEXT("editor_open")));
	EXPECT_FALSE(Answer.Data->HasField(TEXT("expression_count")));
	const TSharedPtr<FJsonObject> Rough = ParameterEntry(Answer, TEXT("scalar_parameters"), TEXT("Rough"));
	EXPECT_FLOAT_EQ(Rough->GetNumberField(TEXT("value")), 0.3f);
	EXPECT_TRUE(Rough->GetBoolField(TEXT("overridden")));
	EXPECT_FLOAT_EQ(Rough->GetNumberField(TEXT("parent_value")), 1.0);
	const TSharedPtr<FJsonObject> Metal = ParameterEntry(Answer, TEXT("scalar_parameters"), TEXT("Metal"));
	EXPECT_FALSE(Metal->GetBoolField(TEXT("overridden")));
	EXPECT_FLOAT_EQ(Metal->GetNumberField(TEXT("value")), 0.25);
	EXPECT_EQ(ParameterEntry(Answer, TEXT("texture_parameters"), TEXT("Albedo"))->GetStringField(TEXT("value")), Texture->GetPathName());
	EXPECT_FALSE(ParameterEntry(Answer, TEXT("static_switch_parameters"), TEXT("UseDetail"))->GetBoolField(TEXT("overridden"))) << "listed without the override flag";

	UMaterialInstanceConstant* Grandchild = MakeInstance(Instance, TEXT("MI_Grandchild"));
	const FToolAnswer Chained = Overview(TEXT("MI_Grandchild"));
	const TSharedPtr<FJsonObject> ChainedRough = ParameterEntry(Chained, TEXT("scalar_parameters"), TEXT("Rough"));
	EXPECT_FLOAT_EQ(ChainedRough->GetNumberField(TEXT("parent_value")), 0.3f) << "the parent instance's value";
	EXPECT_FALSE(ChainedRough->GetBoolField(TEXT("overridden")));
	EXPECT_NE(Grandchild, nullptr);

	MakeInstance(nullptr, TEXT("MI_Orphan"));
	const FToolAnswer Orphan = Overview(TEXT("MI_Orphan"));
	ASSERT_TRUE(Orphan.bSuccess);
	EXPECT_FALSE(Orphan.Data->HasField(TEXT("parent")));
	EXPECT_EQ(Orphan.Array(TEXT("scalar_parameters")).Num(), 0);
}

TEST_F(FReadMaterialTest, OverviewOfAFunctionHasNoNodeList)
{
	const FToolAnswer Answer = Overview(TEXT("/Engine/Functions/Engine_MaterialFunctions01/Shading/PowerToRoughness"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Str(TEXT("type")), TEXT("material_function"));
	EXPECT_GT(Answer.Num(TEXT("expression_count")), 1);
	EXPECT_FALSE(Answer.Data->HasField(TEXT("expressions")));

	const FToolAnswer Missing = Overview(TEXT("/Game/__DoesNotExist__/M_Nope"));
	EXPECT_EQ(Missing.ErrorCode, TEXT("MATERIAL_NOT_FOUND"));
	EXPECT_EQ(Missing.Suggestions, TArray<FString>({ TEXT("Use search_assets with class_filter='Material' or 'MaterialInstanceConstant'") }));
}
