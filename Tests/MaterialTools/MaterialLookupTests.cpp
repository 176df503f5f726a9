// Material finders, expression-class names and the Material Editor edit target.
#include "MaterialToolsTestSupport.h"

#include "Editor.h"
#include "Materials/MaterialFunction.h"
#include "Material/OrvaneAIMaterialTools.h"
#include "UObject/Package.h"

using namespace MaterialToolsTest;

namespace
{
	class FMaterialLookupTest : public FMaterialToolsTest
	{
	};

	FString ResolvedName(const TCHAR* Name, TArray<FString>* Suggestions = nullptr)
	{
		UClass* Class = OrvaneAIUtils::ResolveMaterialExpressionClass(Name, Suggestions);
		return Class ? Class->GetName() : FString();
	}
}

TEST_F(FMaterialLookupTest, FindersTakePathsAndUniqueBareNames)
{
	UMaterial* Rock = MakeMaterial(TEXT("M_LookupRock"), TEXT("/Game/Materials/"));
	UMaterialInstanceConstant* Instance = MakeInstance(Rock, TEXT("MI_LookupRock"));

	for (const TCHAR* Text : { TEXT("/Game/Materials/M_LookupRock.M_LookupRock"), TEXT("/Game/Materials/M_LookupRock"), TEXT("M_LookupRock.M_LookupRock"), TEXT("  M_LookupRock "), TEXT("m_lookuprock") })
	{
		EXPECT_EQ(OrvaneAIUtils::FindMaterialInterface(Text), Rock) << Utf8(Text);
	}
	EXPECT_EQ(OrvaneAIUtils::FindMaterialInterface(TEXT("MI_LookupRock")), Instance);
	EXPECT_EQ(OrvaneAIUtils::FindMaterial(TEXT("MI_LookupRock")), nullptr) << "an instance is not a base material";
	EXPECT_EQ(OrvaneAIUtils::FindMaterial(TEXT("M_LookupRock")), Rock);

	const FString FunctionPath = TEXT("/Engine/Functions/Engine_MaterialFunctions01/Shading/PowerToRoughness");
	EXPECT_EQ(OrvaneAIUtils::FindMaterialInterface(FunctionPath), nullptr);
	EXPECT_NE(OrvaneAIUtils::FindMaterialFunction(FunctionPath), nullptr);

	for (const TCHAR* Text : { TEXT(""), TEXT("/Game/"), TEXT("M_Nope") })
	{
		EXPECT_EQ(OrvaneAIUtils::FindMaterialInterface(Text), nullptr) << Utf8(Text);
		EXPECT_EQ(OrvaneAIUtils::FindMaterialFunction(Text), nullptr) << Utf8(Text);
	}

	MakeMaterial(TEXT("M_LookupRock"), TEXT("/Game/Other/"));
	EXPECT_EQ(OrvaneAIUtils::FindMaterialInterface(TEXT("M_LookupRock")), nullptr) << "two assets share the name";
	EXPECT_EQ(OrvaneAIUtils::FindMaterialInterface(TEXT("/Game/Materials/M_LookupRock.M_LookupRock")), Rock) << "a full path still loads";
}

TEST_F(FMaterialLookupTest, ExpressionNamesResolveByExactThenPrefixThenSubstring)
{
	struct FCase { const TCHAR* Name; const TCHAR* Class; };
	const FCase Cases[] = {
		{ TEXT("Multiply"), TEXT("MaterialExpressionMultiply") },
		{ TEXT("Constant3Vector"), TEXT("MaterialExpressionConstant3Vector") },
		{ TEXT("MaterialExpressionTextureSample"), TEXT("MaterialExpressionTextureSample") },
		{ TEXT("Texture Sample"), TEXT("MaterialExpressionTextureSample") },
		{ TEXT("texture_sample"), TEXT("MaterialExpressionTextureSample") },
		{ TEXT("TEXTURESAMPLE"), TEXT("MaterialExpressionTextureSample") },
		{ TEXT("scalarparameter"), TEXT("MaterialExpressionScalarParameter") },
		{ TEXT("Lerp"), TEXT("") },
		{ TEXT("LinearInterp"), TEXT("MaterialExpressionLinearInterpolate") },
		{ TEXT("NotARealNodeXyzzy"), TEXT("") },
		{ TEXT("SceneTexelSize"), TEXT("") }, // deprecated classes are never offered
	};
	for (const FCase& Case : Cases) { EXPECT_EQ(ResolvedName(Case.Name), FString(Case.Class)) << Utf8(Case.Name); }

	TArray<FString> Suggestions;
	EXPECT_EQ(ResolvedName(TEXT("MaterialExpression"), &Suggestions), FString());
	EXPECT_EQ(ResolvedName(TEXT(""), &Suggestions), FString());
	EXPECT_EQ(Suggestions.Num(), 0);

	EXPECT_EQ(ResolvedName(TEXT("Logarithm"), &Suggestions), TEXT("MaterialExpressionLogarithm")) << "an exact key beats longer keys";
	EXPECT_EQ(ResolvedName(TEXT("Constant"), &Suggestions), TEXT("MaterialExpressionConstant"));

	EXPECT_EQ(ResolvedName(TEXT("Arc"), &Suggestions), FString()) << "two prefix matches";
	Suggestions.Sort();
	EXPECT_EQ(Suggestions, TArray<FString>({ TEXT("ArcCosine"), TEXT("ArcSine") }));

	Suggestions.Reset();
	Suggestions.Add(TEXT("kept"));
	EXPECT_EQ(ResolvedName(TEXT("Parameter2"), &Suggestions), TEXT("MaterialExpressionTextureSampleParameter2D")) << "one substring match";
	EXPECT_EQ(ResolvedName(TEXT("Product"), &Suggestions), FString()) << "only substring matches, two of them";
	Suggestions.Sort();
	EXPECT_EQ(Suggestions, TArray<FString>({ TEXT("CrossProduct"), TEXT("DotProduct"), TEXT("kept") })) << "appended, never cleared";
}

TEST_F(FMaterialLookupTest, EditTargetIsTheOpenMaterialEditorsWorkingCopy)
{
	UMaterial* Material = MakeMaterial();
	IMaterialEditor* Editor = reinterpret_cast<IMaterialEditor*>(1);
	EXPECT_EQ(ResolveMaterialEditTarget(Material, Editor), Material);
	EXPECT_EQ(Editor, nullptr);
	EXPECT_EQ(ResolveMaterialEditTarget(nullptr, Editor), nullptr);

	IMaterialEditor* Open = OpenEditor(Material);
	ASSERT_NE(Open, nullptr);
	UMaterial* Target = ResolveMaterialEditTarget(Material, Editor);
	EXPECT_EQ(Editor, Open);
	EXPECT_EQ(Target, WorkingCopy(Open));
	EXPECT_NE(Target, Material);

	const int32 RefreshesBefore = Open->StandInGetRefreshCount();
	SyncOpenMaterialEditor(Editor, Target);
	EXPECT_EQ(Open->StandInGetRefreshCount(), RefreshesBefore + 3);
	SyncOpenMaterialEditor(nullptr, Target);
	EXPECT_EQ(Open->StandInGetRefreshCount(), RefreshesBefore + 3);

	UEditorEngine* Engine = GEditor;
	GEditor = nullptr;
	EXPECT_EQ(ResolveMaterialEditTarget(Material, Editor), Material) << "no editor running";
	EXPECT_EQ(Editor, nullptr);
	GEditor = Engine;
}
