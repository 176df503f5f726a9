// Parameters, instances, factories and the stand-in compile.
#include "MaterialTestSupport.h"

#include "Engine/Texture2D.h"
#include "Factories/MaterialFactoryNew.h"
#include "Factories/MaterialFunctionFactoryNew.h"
#include "Factories/MaterialInstanceConstantFactoryNew.h"
#include "MaterialEditingLibrary.h"
#include "Materials/MaterialExpressionScalarParameter.h"
#include "Materials/MaterialExpressionStaticSwitchParameter.h"
#include "Materials/MaterialExpressionTextureSample.h"
#include "Materials/MaterialExpressionTextureSampleParameter2D.h"
#include "Materials/MaterialExpressionVectorParameter.h"
#include "Materials/MaterialFunction.h"
#include "Materials/MaterialExpressionFunctionInput.h"
#include "StandIn/MaterialSeams.h"
#include "UObject/Package.h"
#include "Editor.h"
#include "ScopedTransaction.h"

using namespace UE::StandIn::Test;

namespace
{
	// Builds a base material with one parameter of each kind, and instances on top of it through
	// the instance factory. The tests read and write values through UMaterialEditingLibrary, which
	// looks a name up in the instance, then along its parents down to the base material.
	// Statistics, compile errors and function inputs are checked on assets made by their own
	// factories.
	class FMaterialParameterTest : public FMaterialTest
	{
	protected:
		/** A base material with Rough (scalar 1.0), Tint (vector), Albedo (texture) and UseDetail (switch, true). */
		UMaterial* MakeParameterMaterial()
		{
			UMaterial* Material = MakeMaterial(TEXT("M_Params"));
			auto* Rough = Cast<UMaterialExpressionScalarParameter>(Add(Material, TEXT("ScalarParameter")));
			Rough->ParameterName = TEXT("Rough");
			Rough->DefaultValue = 1.0f;
			auto* Tint = Cast<UMaterialExpressionVectorParameter>(Add(Material, TEXT("VectorParameter")));
			Tint->ParameterName = TEXT("Tint");
			Tint->DefaultValue = FLinearColor(0.1f, 0.2f, 0.3f, 0.4f);
			// No texture is set on this one, so its default reads as null.
			auto* Albedo = Cast<UMaterialExpressionTextureSampleParameter2D>(Add(Material, TEXT("TextureSampleParameter2D")));
			Albedo->ParameterName = TEXT("Albedo");
			auto* Detail = Cast<UMaterialExpressionStaticSwitchParameter>(Add(Material, TEXT("StaticSwitchParameter")));
			Detail->ParameterName = TEXT("UseDetail");
			Detail->DefaultValue = true;
			// The default is left alone here, while the first Rough has 1.0. Reading 1.0 later
			// therefore also shows that the first of two equal names gives the value.
			auto* Again = Cast<UMaterialExpressionScalarParameter>(Add(Material, TEXT("ScalarParameter")));
			Again->ParameterName = TEXT("rough"); // the same name (names ignore case): listed once
			return Material;
		}

		// Name serves as both the package's last part and the object's name: MI_Rock becomes
		// /Game/Tests/MI_Rock.MI_Rock. Parent may be null, which makes an instance with no base
		// material.
		UMaterialInstanceConstant* MakeInstance(UMaterialInterface* Parent, const TCHAR* Name)
		{
			UMaterialInstanceConstantFactoryNew* Factory = NewObject<UMaterialInstanceConstantFactoryNew>();
			// The parent must be on the factory before FactoryCreateNew runs, as it is not among
			// that call's arguments.
			Factory->InitialParent = Parent;
			UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Tests/")) + Name));
			// RF_Transactional is needed for the undo check: Modify records only objects that
			// carry it.
			return Cast<UMaterialInstanceConstant>(Factory->FactoryCreateNew(UMaterialInstanceConstant::StaticClass(), Package, FName(Name), RF_Public | RF_Standalone | RF_Transactional, nullptr, nullptr));
		}
	};
}

TEST_F(FMaterialParameterTest, NamesAndDefaultsComeFromTheBaseMaterial)
{
	UMaterial* Material = MakeParameterMaterial();
	TArray<FName> Names;
	// Names is passed again to each getter without being emptied. Each exact comparison therefore
	// also shows that a getter replaces the old content and does not append to it.
	UMaterialEditingLibrary::GetScalarParameterNames(Material, Names);
	// FName ignores case, so the two spellings Rough and rough are one name and one entry is
	// expected.
	EXPECT_EQ(Names, TArray<FName>({ FName(TEXT("Rough")) }));
	UMaterialEditingLibrary::GetVectorParameterNames(Material, Names);
	EXPECT_EQ(Names, TArray<FName>({ FName(TEXT("Tint")) }));
	UMaterialEditingLibrary::GetTextureParameterNames(Material, Names);
	EXPECT_EQ(Names, TArray<FName>({ FName(TEXT("Albedo")) }));
	UMaterialEditingLibrary::GetStaticSwitchParameterNames(Material, Names);
	EXPECT_EQ(Names, TArray<FName>({ FName(TEXT("UseDetail")) }));
	EXPECT_FLOAT_EQ(UMaterialEditingLibrary::GetMaterialDefaultScalarParameterValue(Material, TEXT("Rough")), 1.0f);
	// The four components of Tint all differ, so a mixed-up channel would show; alpha is 0.4.
	EXPECT_FLOAT_EQ(UMaterialEditingLibrary::GetMaterialDefaultVectorParameterValue(Material, TEXT("Tint")).A, 0.4f);
	EXPECT_EQ(UMaterialEditingLibrary::GetMaterialDefaultTextureParameterValue(Material, TEXT("Albedo")), nullptr);
	EXPECT_TRUE(UMaterialEditingLibrary::GetMaterialDefaultStaticSwitchParameterValue(Material, TEXT("UseDetail")));
}

TEST_F(FMaterialParameterTest, InstancesOverrideOnlyParametersTheirBaseHas)
{
	UMaterial* Material = MakeParameterMaterial();
	UMaterialInstanceConstant* Instance = MakeInstance(Material, TEXT("MI_Rock"));
	ASSERT_NE(Instance, nullptr);
	EXPECT_EQ(Instance->Parent, Material);
	// The instance has no override yet, so this is the 1.0 of the base material.
	EXPECT_FLOAT_EQ(UMaterialEditingLibrary::GetMaterialInstanceScalarParameterValue(Instance, TEXT("Rough")), 1.0f) << "inherited";

	UTexture2D* Texture = NewObject<UTexture2D>(CreatePackage(TEXT("/Game/Tests/T_Rock")), TEXT("T_Rock"), RF_Public | RF_Standalone);
	// Each new value differs from the base default, so the reads below cannot pass by falling
	// through to the parent.
	EXPECT_TRUE(UMaterialEditingLibrary::SetMaterialInstanceScalarParameterValue(Instance, TEXT("Rough"), 0.3f));
	EXPECT_TRUE(UMaterialEditingLibrary::SetMaterialInstanceVectorParameterValue(Instance, TEXT("Tint"), FLinearColor(1, 0, 0, 1)));
	EXPECT_TRUE(UMaterialEditingLibrary::SetMaterialInstanceTextureParameterValue(Instance, TEXT("Albedo"), Texture));
	EXPECT_TRUE(UMaterialEditingLibrary::SetMaterialInstanceStaticSwitchParameterValue(Instance, TEXT("UseDetail"), false));
	// The setters return false when the base has no parameter of that name and kind.
	EXPECT_FALSE(UMaterialEditingLibrary::SetMaterialInstanceScalarParameterValue(Instance, TEXT("Missing"), 2.0f));
	// Tint exists, but as a vector. Names are looked up per kind, so the scalar setter refuses it.
	EXPECT_FALSE(UMaterialEditingLibrary::SetMaterialInstanceScalarParameterValue(Instance, TEXT("Tint"), 2.0f)) << "a vector is no scalar";
	// The single entry is Rough; neither Missing nor Tint was added.
	EXPECT_EQ(Instance->ScalarParameterValues.Num(), 1) << "refused names changed nothing";

	EXPECT_FLOAT_EQ(UMaterialEditingLibrary::GetMaterialInstanceScalarParameterValue(Instance, TEXT("Rough")), 0.3f);
	EXPECT_FLOAT_EQ(UMaterialEditingLibrary::GetMaterialInstanceVectorParameterValue(Instance, TEXT("Tint")).R, 1.0f);
	EXPECT_EQ(UMaterialEditingLibrary::GetMaterialInstanceTextureParameterValue(Instance, TEXT("Albedo")), Texture);
	EXPECT_FALSE(UMaterialEditingLibrary::GetMaterialInstanceStaticSwitchParameterValue(Instance, TEXT("UseDetail")));
	EXPECT_EQ(Instance->ScalarParameterValues[0].ParameterInfo.Association, GlobalParameter);
	// Switch overrides are kept in the static parameter set, apart from plain arrays such as
	// ScalarParameterValues, and each carries its own override flag.
	ASSERT_EQ(Instance->GetStaticParameters().StaticSwitchParameters.Num(), 1);
	EXPECT_TRUE(Instance->GetStaticParameters().StaticSwitchParameters[0].bOverride);

	// A switch listed without its override flag takes the parent's value.
	Instance->SetStaticSwitchParameterValueEditorOnly(FMaterialParameterInfo(TEXT("UseDetail")), false, false);
	// The entry holds false and the base default is true. Reading true shows that an entry without
	// its flag is passed over.
	EXPECT_TRUE(UMaterialEditingLibrary::GetMaterialInstanceStaticSwitchParameterValue(Instance, TEXT("UseDetail")));

	// A chained instance reads its parent instance's values; a loop in the chain is refused.
	UMaterialInstanceConstant* Child = MakeInstance(Instance, TEXT("MI_RockChild"));
	// The walk goes from Child to Instance to Material, so GetMaterial returns the base and not
	// the direct parent.
	EXPECT_EQ(Child->GetMaterial(), Material);
	// The nearest override wins: 0.3 from Instance, not 1.0 from the base.
	EXPECT_FLOAT_EQ(UMaterialEditingLibrary::GetMaterialInstanceScalarParameterValue(Child, TEXT("Rough")), 0.3f);
	// This writes to Child alone; Instance keeps its 0.3, as the undo check below relies on.
	EXPECT_TRUE(UMaterialEditingLibrary::SetMaterialInstanceScalarParameterValue(Child, TEXT("Rough"), 0.7f));
	// Child already has Instance as its parent, so accepting this would make a ring in which a
	// walk up the parents never reaches a material. The refusal is not reported here, so the test
	// looks at Parent.
	UMaterialEditingLibrary::SetMaterialInstanceParent(Instance, Child);
	EXPECT_EQ(Instance->Parent, Material);
	// Earlier calls may have raised the counter, so only the difference is checked.
	const int32 Updates = Child->StandInUpdateCount;
	UMaterialEditingLibrary::UpdateMaterialInstance(Child);
	EXPECT_EQ(Child->StandInUpdateCount, Updates + 1);

	// Overrides are recorded for undo once the instance is modified.
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Set Material Instance Parameter")));
		// Modify has to run inside the transaction and before the change, so that the old value is
		// recorded. The scope ends before the undo, which takes 0.9 back to 0.3: the earlier
		// override stays, and the value does not fall to the inherited 1.0.
		Instance->Modify(true);
		UMaterialEditingLibrary::SetMaterialInstanceScalarParameterValue(Instance, TEXT("Rough"), 0.9f);
	}
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_FLOAT_EQ(UMaterialEditingLibrary::GetMaterialInstanceScalarParameterValue(Instance, TEXT("Rough")), 0.3f);

	UMaterialInstanceConstant* Orphan = MakeInstance(nullptr, TEXT("MI_Orphan"));
	EXPECT_EQ(Orphan->GetMaterial(), nullptr);
	// Rough is refused here although it worked above: with no parent there is no base material to
	// look the name up in.
	EXPECT_FALSE(UMaterialEditingLibrary::SetMaterialInstanceScalarParameterValue(Orphan, TEXT("Rough"), 1.0f));
}

TEST_F(FMaterialParameterTest, CompileStatisticsAndSeams)
{
	UMaterialFactoryNew* Factory = NewObject<UMaterialFactoryNew>();
	UMaterial* Material = Cast<UMaterial>(Factory->FactoryCreateNew(UMaterial::StaticClass(), CreatePackage(TEXT("/Game/Tests/M_New")), TEXT("M_New"), RF_Public | RF_Standalone | RF_Transactional, nullptr, nullptr));
	ASSERT_NE(Material, nullptr);
	EXPECT_EQ(Material->MaterialDomain, MD_Surface);
	EXPECT_EQ(Material->GetBlendMode(), BLEND_Opaque);
	FMaterialStatistics Fresh = UMaterialEditingLibrary::GetStatistics(Material);
	// A material with no expressions costs 10 pixel and 20 vertex instructions. The sums further
	// down build on these two figures.
	EXPECT_EQ(Fresh.NumPixelShaderInstructions, 10) << "the factory compiles once";
	EXPECT_EQ(Fresh.NumVertexShaderInstructions, 20);

	UTexture2D* Texture = NewObject<UTexture2D>(CreatePackage(TEXT("/Game/Tests/T_Stats")), FName(TEXT("T_Stats")), RF_Public | RF_Standalone);
	// These three samples get no texture and are never connected, so they must not appear in any
	// later figure.
	for (int32 Index = 0; Index < 3; ++Index) { Add(Material, TEXT("TextureSample")); }
	auto* Pixel = Cast<UMaterialExpressionTextureSample>(Add(Material, TEXT("TextureSampleParameter2D")));
	auto* Vertex = Cast<UMaterialExpressionTextureSample>(Add(Material, TEXT("TextureSample")));
	// Both samples share one texture but are counted separately below, so the sampler figure does
	// not merge equal textures.
	Pixel->Texture = Texture;
	Vertex->Texture = Texture;
	Add(Material, TEXT("TextureObject"));
	// The returned list holds the compile errors; an empty one means success.
	EXPECT_TRUE(UMaterialEditingLibrary::RecompileMaterial(Material).IsEmpty());
	EXPECT_EQ(UMaterialEditingLibrary::GetStatistics(Material).NumSamplers, 0) << "nothing reads the samples: nothing is compiled";
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Pixel, TEXT(""), MP_BaseColor));
	UMaterialExpression* Lift = Add(Material, TEXT("Multiply"));
	// Only input A is connected; B stays free, and the compile below still gives no errors.
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialExpressions(Vertex, TEXT(""), Lift, TEXT("A")));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Lift, TEXT(""), MP_WorldPositionOffset));
	// The links are in place by now, but GetStatistics does not compile by itself. After a graph
	// change, RecompileMaterial has to run before the figures can be trusted to match.
	EXPECT_EQ(UMaterialEditingLibrary::GetStatistics(Material).NumSamplers, 0) << "figures are those of the last compile";
	EXPECT_TRUE(UMaterialEditingLibrary::RecompileMaterial(Material).IsEmpty());
	// Pixel feeds Base Color, so the pixel side is 10 + 1 = 11. Vertex goes through Lift into
	// World Position Offset, so the vertex side is 20 + 1 + 3 = 24.
	const FMaterialStatistics Stats = UMaterialEditingLibrary::GetStatistics(Material);
	EXPECT_EQ(Stats.NumSamplers, 2) << "the samples the shaders read";
	EXPECT_EQ(Stats.NumPixelTextureSamples, 1);
	EXPECT_EQ(Stats.NumVertexTextureSamples, 1) << "the one feeding World Position Offset";
	EXPECT_EQ(Stats.NumVirtualTextureSamples, 0);
	EXPECT_EQ(Stats.NumPixelShaderInstructions, 10 + 1) << "the base and the sample";
	EXPECT_EQ(Stats.NumVertexShaderInstructions, 20 + 1 + 3) << "the base, the sample, and a multiply of three components";

	const FMaterialResource* Resource = Material->GetMaterialResource(GMaxRHIShaderPlatform);
	ASSERT_NE(Resource, nullptr);
	EXPECT_EQ(Resource->GetCompileErrors().Num(), 0);
	// The seam adds its errors after the translator's.
	UE::StandIn::SetMaterialCompileErrors(Material->GetPathName(), { TEXT("[SM6] Missing input"), TEXT("[SM6] Second") });
	// The material itself compiles without errors, so the two set messages are the whole list, at
	// index 0 and 1.
	EXPECT_EQ(UMaterialEditingLibrary::RecompileMaterial(Material).Num(), 2);
	// Resource was fetched before this recompile and still shows the new errors, so recompiling
	// updates the same resource object.
	EXPECT_EQ(Resource->GetCompileErrors()[1], TEXT("[SM6] Second"));
	UE::StandIn::SetMaterialResourceMissing(Material->GetPathName(), true);
	EXPECT_EQ(Material->GetMaterialResource(GMaxRHIShaderPlatform), nullptr);
	// Without a resource the statistics fall to 0, not to the base figure of 10.
	EXPECT_EQ(UMaterialEditingLibrary::GetStatistics(Material).NumPixelShaderInstructions, 0);
}

TEST_F(FMaterialParameterTest, FunctionFactoryAndFunctionInputsInSortOrder)
{
	UMaterialFunctionFactoryNew* Factory = NewObject<UMaterialFunctionFactoryNew>();
	UMaterialFunction* Function = Cast<UMaterialFunction>(Factory->FactoryCreateNew(UMaterialFunction::StaticClass(), CreatePackage(TEXT("/Game/Tests/MF_Mix")), TEXT("MF_Mix"), RF_Public | RF_Standalone, nullptr, nullptr));
	ASSERT_NE(Function, nullptr);
	// Second is created before First on purpose: creation order and sort order then disagree, and
	// the checks can tell which one is used.
	auto* Second = Cast<UMaterialExpressionFunctionInput>(UMaterialEditingLibrary::CreateMaterialExpressionInFunction(Function, ExpressionClass(TEXT("FunctionInput"))));
	auto* First = Cast<UMaterialExpressionFunctionInput>(UMaterialEditingLibrary::CreateMaterialExpressionInFunction(Function, ExpressionClass(TEXT("FunctionInput"))));
	UMaterialEditingLibrary::CreateMaterialExpressionInFunction(Function, ExpressionClass(TEXT("FunctionOutput")));
	ASSERT_TRUE(First && Second);
	// First keeps its default priority, which sorts ahead of 2.
	Second->SortPriority = 2;
	First->InputName = TEXT("X_1");
	TArray<FFunctionExpressionInput> Inputs;
	TArray<FFunctionExpressionOutput> Outputs;
	Function->GetInputsAndOutputs(Inputs, Outputs);
	ASSERT_EQ(Inputs.Num(), 2);
	EXPECT_EQ(Inputs[0].ExpressionInput, First);
	EXPECT_EQ(Outputs.Num(), 1);
	EXPECT_EQ(First->Function, Function);
	// The type was never set, so this is the default of a new function input.
	EXPECT_EQ(StaticEnum<EFunctionInputType>()->GetNameStringByValue(First->InputType), TEXT("FunctionInput_Vector3"));

	UMaterial* Material = MakeMaterial();
	auto* Call = Cast<UMaterialExpressionMaterialFunctionCall>(Add(Material, TEXT("MaterialFunctionCall")));
	ASSERT_NE(Call, nullptr);
	// A call has no inputs of its own; they come from the function it is given.
	EXPECT_EQ(Call->CountInputs(), 0);
	ASSERT_TRUE(Call->SetMaterialFunction(Function));
	// The call takes over the function's inputs in sorted order, so index 0 is X_1 although that
	// input was created last.
	EXPECT_EQ(Call->CountInputs(), 2);
	EXPECT_EQ(Call->GetInputName(0), FName(TEXT("X_1")));
	EXPECT_EQ(Call->Outputs.Num(), 1);
}
