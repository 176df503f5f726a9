// The material model: expression classes, names, inputs and outputs, result inputs, settings.
#include "MaterialTestSupport.h"

#include "MaterialEditingLibrary.h"
#include "Materials/MaterialExpressionParameter.h"
#include "Materials/MaterialExpressionTextureSampleParameter2D.h"

using namespace UE::StandIn::Test;

namespace
{
	using FMaterialModelTest = FMaterialTest;

	// Walks every loaded UClass and keeps the names of the expression classes that can be created.
	// Class names come without the C++ prefix, so UMaterialExpressionAdd is listed as
	// MaterialExpressionAdd.
	TArray<FString> ConcreteExpressionNames()
	{
		TArray<FString> Names;
		for (TObjectIterator<UClass> It; It; ++It)
		{
			// IsChildOf is also true for the class itself, so UMaterialExpression is left out only
			// through its abstract flag.
			if (It->IsChildOf(UMaterialExpression::StaticClass()) && !It->HasAnyClassFlags(CLASS_Abstract | CLASS_Deprecated)) { Names.Add(It->GetName()); }
		}
		return Names;
	}
}

TEST_F(FMaterialModelTest, TheClassTreeHasNameCollisionsAbstractAndDeprecatedClasses)
{
	int32 Expressions = 0;
	// The && binds tighter than the ?:, so each class adds 1 or 0. This count leaves out the base
	// class but takes in abstract and deprecated classes, unlike ConcreteExpressionNames.
	for (TObjectIterator<UClass> It; It; ++It) { Expressions += It->IsChildOf(UMaterialExpression::StaticClass()) && *It != UMaterialExpression::StaticClass() ? 1 : 0; }
	// A range and not an exact number, so that a few expression classes can be added or removed
	// without touching this test.
	EXPECT_GE(Expressions, 30);
	EXPECT_LE(Expressions, 70);
	const TArray<FString> Names = ConcreteExpressionNames();
	// exact and prefix (Constant, Constant3Vector), exact and substring (Sine, ArcSine)
	for (const TCHAR* Name : { TEXT("MaterialExpressionConstant"), TEXT("MaterialExpressionConstant3Vector"), TEXT("MaterialExpressionSine"),
			 TEXT("MaterialExpressionArcSine"), TEXT("MaterialExpressionTextureSample"), TEXT("MaterialExpressionTextureSampleParameter2D") })
	{
		// The array compares whole names, so finding Constant3Vector does not count as finding
		// Constant.
		EXPECT_TRUE(Names.Contains(Name)) << Utf8(Name);
	}
	// The next test relies on these two flags: it expects creation from both classes to be
	// refused.
	EXPECT_TRUE(ExpressionClass(TEXT("Parameter"))->HasAnyClassFlags(CLASS_Abstract));
	EXPECT_TRUE(ExpressionClass(TEXT("SceneTexelSize"))->HasAnyClassFlags(CLASS_Deprecated));
	EXPECT_TRUE(ExpressionClass(TEXT("ScalarParameter"))->IsChildOf(UMaterialExpressionParameter::StaticClass()));
	EXPECT_TRUE(ExpressionClass(TEXT("StaticSwitchParameter"))->IsChildOf(UMaterialExpressionParameter::StaticClass()));
	// The texture parameter descends from the texture sample instead. A cast to
	// UMaterialExpressionParameter gives null for it, so code that gathers parameters through that
	// base has to handle textures separately.
	EXPECT_FALSE(UMaterialExpressionTextureSampleParameter2D::StaticClass()->IsChildOf(UMaterialExpressionParameter::StaticClass()));
}

TEST_F(FMaterialModelTest, NamesAreUniquePerMaterialAndExpressionsKeepCreationOrder)
{
	UMaterial* Material = MakeMaterial();
	UMaterialExpression* First = Add(Material, TEXT("Multiply"), 10, 20);
	UMaterialExpression* Second = Add(Material, TEXT("Multiply"));
	UMaterialExpression* Third = Add(Material, TEXT("Add"));
	ASSERT_TRUE(First && Second && Third);
	EXPECT_NE(First->GetName(), Second->GetName());
	// Only the class name and underscore are fixed here; the suffix that makes the name unique is
	// left open.
	EXPECT_TRUE(First->GetName().StartsWith(TEXT("MaterialExpressionMultiply_")));
	ASSERT_EQ(Material->GetExpressions().Num(), 3);
	EXPECT_EQ(Material->GetExpressions()[0], First);
	EXPECT_EQ(Material->GetExpressions()[2], Third);
	EXPECT_EQ(First->MaterialExpressionEditorX, 10);
	EXPECT_EQ(First->MaterialExpressionEditorY, 20);
	EXPECT_EQ(First->Material, Material);
	EXPECT_EQ(UMaterialEditingLibrary::GetNumMaterialExpressions(Material), 3);

	// A second, empty material, so that the count of zero at the end shows that refused creations
	// leave nothing behind.
	UMaterial* Other = MakeMaterial(TEXT("M_Other"));
	EXPECT_EQ(UMaterialEditingLibrary::CreateMaterialExpression(Other, ExpressionClass(TEXT("Parameter"))), nullptr) << "abstract";
	EXPECT_EQ(UMaterialEditingLibrary::CreateMaterialExpression(Other, ExpressionClass(TEXT("SceneTexelSize"))), nullptr) << "deprecated";
	EXPECT_EQ(UMaterialEditingLibrary::CreateMaterialExpression(nullptr, ExpressionClass(TEXT("Add"))), nullptr);
	EXPECT_EQ(Other->GetExpressions().Num(), 0);
}

TEST_F(FMaterialModelTest, InputsOutputsAndCaptions)
{
	UMaterial* Material = MakeMaterial();
	UMaterialExpression* Lerp = Add(Material, TEXT("LinearInterpolate"));
	UMaterialExpression* Root = Add(Material, TEXT("SquareRoot"));
	UMaterialExpression* Sample = Add(Material, TEXT("TextureSample"));
	UMaterialExpression* Vector = Add(Material, TEXT("Constant3Vector"));
	UMaterialExpression* Output = UMaterialEditingLibrary::CreateMaterialExpression(Material, ExpressionClass(TEXT("FunctionOutput")));

	ASSERT_EQ(Lerp->CountInputs(), 3);
	EXPECT_EQ(Lerp->GetInputName(2), FName(TEXT("Alpha")));
	// An index past the end gives null.
	EXPECT_EQ(Lerp->GetInput(3), nullptr);
	EXPECT_TRUE(Root->GetInputName(0).IsNone()) << "a single input named Input is unnamed";
	ASSERT_NE(Root->GetInput(0), nullptr);

	// Hidden inputs leave gaps: UVs, Tex, (Level, DDX, DDY hidden), Apply View MipBias.
	EXPECT_EQ(Sample->GetInputName(0), FName(TEXT("UVs")));
	// Null does not mark the end of the inputs: index 2 is hidden while index 5 is valid, so a
	// loop that stops at the first null would miss the last one. GetInputs leaves out the gaps and
	// returns just the three at 0, 1 and 5.
	EXPECT_NE(Sample->GetInput(1), nullptr);
	EXPECT_EQ(Sample->GetInput(2), nullptr);
	EXPECT_NE(Sample->GetInput(5), nullptr);
	EXPECT_EQ(Sample->GetInputs().Num(), 3);
	ASSERT_EQ(Sample->Outputs.Num(), 6);
	// RGB comes first and RGBA last, so an output's index cannot be taken for a channel number.
	EXPECT_EQ(Sample->Outputs[0].OutputName, FName(TEXT("RGB")));
	EXPECT_EQ(Sample->Outputs[5].OutputName, FName(TEXT("RGBA")));
	EXPECT_EQ(Vector->Outputs.Num(), 4);
	EXPECT_EQ(Output->Outputs.Num(), 0);

	TArray<FString> Caption;
	Lerp->GetCaption(Caption);
	ASSERT_EQ(Caption.Num(), 1);
	// The caption is a display name and can differ from the class name, here LinearInterpolate.
	EXPECT_EQ(Caption[0], TEXT("Lerp"));
	UMaterialExpressionParameter* Scalar = Cast<UMaterialExpressionParameter>(Add(Material, TEXT("ScalarParameter")));
	ASSERT_NE(Scalar, nullptr);
	Scalar->ParameterName = FName(TEXT("Rough"));
	// Emptied first, so that index 0 cannot still be the Lerp caption from above.
	Caption.Reset();
	Scalar->GetCaption(Caption);
	EXPECT_EQ(Caption[0], TEXT("Rough"));
}

TEST_F(FMaterialModelTest, ResultInputsSettingsAndEnumValues)
{
	UMaterial* Material = MakeMaterial();
	EXPECT_NE(Material->GetExpressionInputForProperty(MP_BaseColor), nullptr);
	EXPECT_NE(Material->GetExpressionInputForProperty(MP_FrontMaterial), nullptr);
	EXPECT_NE(Material->GetExpressionInputForProperty(MP_MaterialAttributes), nullptr);
	// These two values exist in the enum but have no input on the material, so callers must be
	// ready for null.
	EXPECT_EQ(Material->GetExpressionInputForProperty(MP_DiffuseColor), nullptr);
	EXPECT_EQ(Material->GetExpressionInputForProperty(MP_CustomizedUVs0), nullptr);
	// The numbers are pinned as well as the names, so that values passed or stored as integers
	// keep their meaning.
	EXPECT_EQ((int32)MP_Displacement, 32);
	EXPECT_EQ((int32)MD_PostProcess, 4);

	// The field holds one bit per shading model, so the enum value has to be shifted: with
	// MSM_DefaultLit at 1, the field is 2.
	EXPECT_EQ(Material->GetShadingModels().GetShadingModelField(), 1 << MSM_DefaultLit);
	Material->SetShadingModel(MSM_Unlit);
	EXPECT_EQ(Material->GetShadingModels().GetFirstShadingModel(), MSM_Unlit);
	EXPECT_FALSE(Material->IsShadingModelFromMaterialExpression());
	// This value stands for a choice made by the graph and not for one fixed model, which is why
	// it has its own query.
	Material->SetShadingModel(MSM_FromMaterialExpression);
	EXPECT_TRUE(Material->IsShadingModelFromMaterialExpression());
	EXPECT_EQ(StaticEnum<EBlendMode>()->GetNameStringByValue(BLEND_Translucent), TEXT("BLEND_Translucent"));
	// MP_MaterialAttributes directly follows MP_Displacement, which is 32.
	EXPECT_EQ(StaticEnum<EMaterialProperty>()->GetValueByNameString(TEXT("MP_MaterialAttributes")), 33);
	EXPECT_EQ(StaticEnum<EMaterialDomain>()->GetNameStringByValue(MD_Surface), TEXT("MD_Surface"));
	EXPECT_EQ(StaticEnum<ECollisionChannel>()->GetValueByNameString(TEXT("ECC_GameTraceChannel18")), ECC_GameTraceChannel18);
	// This enum is declared inside a namespace, and its value is looked up by the qualified name;
	// the plain enums above use the bare name.
	EXPECT_EQ(StaticEnum<EAnimationMode::Type>()->GetValueByNameString(TEXT("EAnimationMode::AnimationCustomMode")), EAnimationMode::AnimationCustomMode);
}
