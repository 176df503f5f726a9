// The headless Material Editor: working copies, refresh notifications, applying, editor kinds.
#include "MaterialTestSupport.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "IMaterialEditor.h"
#include "MaterialEditingLibrary.h"
#include "MaterialEditor/PreviewMaterial.h"
#include "MaterialGraph/MaterialGraph.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "StandIn/EngineMaterials.h"
#include "Materials/MaterialFunction.h"
#include "UObject/Package.h"
#include "ScopedTransaction.h"

using namespace UE::StandIn::Test;

namespace
{
	// Opens assets through the asset editor subsystem and hands the tests the editor that answers
	// for them. The tests change the editor's working copy, then check that the asset itself
	// changes only once the editor applies. Editors are looked up by the original asset, not by
	// the copy, so a test keeps both pointers.
	class FMaterialEditorTest : public FMaterialTest
	{
	protected:
		UAssetEditorSubsystem* Editors() const { return GEditor->GetEditorSubsystem<UAssetEditorSubsystem>(); }

		// A refused open is recorded as a failure but does not stop the test; the lookup still
		// runs. The result is null when no editor is found or it is of another kind, so callers
		// check it before use.
		IMaterialEditor* Open(UObject* Asset)
		{
			EXPECT_TRUE(Editors()->OpenEditorForAsset(Asset));
			IAssetEditorInstance* Instance = Editors()->FindEditorForAsset(Asset, false);
			// The static_cast below is unchecked, so this name test is what keeps an editor of
			// another type from being used as an IMaterialEditor. An instance editor, named
			// MaterialInstanceEditor, ends here with null.
			if (!Instance || Instance->GetEditorName() != FName(TEXT("MaterialEditor"))) { return nullptr; }
			return static_cast<IMaterialEditor*>(Instance);
		}
	};
}

TEST_F(FMaterialEditorTest, TheEditorEditsAWorkingCopyUntilItApplies)
{
	UMaterial* Asset = MakeMaterial(TEXT("M_Asset"));
	UMaterialExpression* Constant = Add(Asset, TEXT("Constant"));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Constant, TEXT(""), MP_Roughness));
	// Starting from a clean package makes the later checks meaningful: it must still be clean
	// after the copy is edited and dirty after the changes are applied.
	Asset->GetOutermost()->SetDirtyFlag(false);

	IMaterialEditor* Editor = Open(Asset);
	ASSERT_NE(Editor, nullptr);
	UMaterial* Copy = Cast<UMaterial>(Editor->GetMaterialInterface());
	ASSERT_NE(Copy, nullptr);
	EXPECT_NE(Copy, Asset);
	EXPECT_TRUE(Copy->IsA<UPreviewMaterial>());
	EXPECT_EQ(Copy->GetOutermost(), GetTransientPackage());
	EXPECT_EQ(Editors()->GetAllEditedAssets(), TArray<UObject*>({ Asset }));
	ASSERT_EQ(Copy->GetExpressions().Num(), 1);
	// The copy owns its own expressions. A link still pointing at Constant would tie the copy's
	// graph to the asset's object.
	EXPECT_NE(Copy->GetExpressions()[0], Constant);
	EXPECT_EQ(Copy->Roughness.Expression, Copy->GetExpressions()[0]) << "links point inside the copy";
	ASSERT_NE(Copy->MaterialGraph, nullptr);
	// One node for the constant and one for the material result.
	EXPECT_EQ(Copy->MaterialGraph->Nodes.Num(), 2);

	// The copy gets a new expression, a new link and a changed setting, so that applying is
	// checked for all three.
	UMaterialExpression* Multiply = Add(Copy, TEXT("Multiply"));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Multiply, TEXT(""), MP_BaseColor));
	Copy->BlendMode = BLEND_Translucent;
	EXPECT_EQ(Asset->GetExpressions().Num(), 1) << "the asset is untouched";
	EXPECT_EQ(Asset->BaseColor.Expression, nullptr);
	EXPECT_FALSE(Asset->GetOutermost()->IsDirty());

	// Each of the three calls counts as one refresh. The total of 3 also means that opening the
	// editor and editing the copy directly have counted none.
	Editor->UpdateMaterialAfterGraphChange();
	Editor->ForceRefreshExpressionPreviews();
	Editor->NotifyExternalMaterialChange();
	EXPECT_EQ(Editor->StandInGetRefreshCount(), 3);

	// Applying keeps the order of expressions: the constant stays at 0 and the new Multiply
	// arrives at 1. Its outer must be the asset, because an expression left in the copy would
	// belong to the transient package.
	ASSERT_TRUE(Editor->UpdateOriginalMaterial());
	ASSERT_EQ(Asset->GetExpressions().Num(), 2);
	EXPECT_EQ(Asset->GetBlendMode(), BLEND_Translucent);
	EXPECT_EQ(Asset->BaseColor.Expression, Asset->GetExpressions()[1]);
	EXPECT_EQ(Asset->GetExpressions()[1]->GetOuter(), Asset);
	EXPECT_EQ(Asset->Roughness.Expression, Asset->GetExpressions()[0]);
	EXPECT_TRUE(Asset->GetOutermost()->IsDirty());

	EXPECT_EQ(Editors()->CloseAllEditorsForAsset(Asset), 1);
	EXPECT_EQ(Editors()->FindEditorForAsset(Asset, false), nullptr);
}

TEST_F(FMaterialEditorTest, EditorKindsOfMaterialAssets)
{
	UMaterial* First = MakeMaterial(TEXT("M_First"));
	UMaterial* Second = MakeMaterial(TEXT("M_Second"));
	ASSERT_NE(Open(First), nullptr);
	ASSERT_NE(Open(Second), nullptr);
	// The arrays are compared element by element, so the order counts as well as the content.
	EXPECT_EQ(Editors()->GetAllEditedAssets(), TArray<UObject*>({ First, Second })) << "opening order";
	EXPECT_EQ(Open(First), Open(First)) << "opening again finds the open editor";

	UMaterialFunction* Function = NewObject<UMaterialFunction>(CreatePackage(TEXT("/Game/Tests/MF_A")), TEXT("MF_A"), RF_Public | RF_Standalone);
	// The function gets one expression so that the count on the editor's copy below shows that the
	// contents were duplicated too.
	UMaterialEditingLibrary::CreateMaterialExpressionInFunction(Function, ExpressionClass(TEXT("FunctionOutput")));
	// Functions open in an editor that is also named MaterialEditor, so Open accepts it. Code
	// holding such an editor has to ask for GetMaterialFunction, as the material is null.
	IMaterialEditor* FunctionEditor = Open(Function);
	ASSERT_NE(FunctionEditor, nullptr);
	EXPECT_EQ(FunctionEditor->GetMaterialInterface(), nullptr) << "a function editor has no material to hand out";
	ASSERT_NE(FunctionEditor->GetMaterialFunction(), nullptr);
	EXPECT_NE(FunctionEditor->GetMaterialFunction(), Function);
	EXPECT_EQ(FunctionEditor->GetMaterialFunction()->GetExpressions().Num(), 1);

	UMaterialInstanceConstant* Instance = NewObject<UMaterialInstanceConstant>(CreatePackage(TEXT("/Game/Tests/MI_A")), TEXT("MI_A"), RF_Public | RF_Standalone);
	// This goes to the subsystem directly, as Open returns null for an editor with this name.
	ASSERT_TRUE(Editors()->OpenEditorForAsset(Instance));
	EXPECT_EQ(Editors()->FindEditorForAsset(Instance, false)->GetEditorName(), FName(TEXT("MaterialInstanceEditor")));

	// Four editors are open at this point: two materials, a function and an instance.
	Editors()->CloseAllAssetEditors();
	EXPECT_EQ(Editors()->GetAllEditedAssets().Num(), 0);
}

TEST_F(FMaterialEditorTest, EngineMaterialAssetsAreThereByPath)
{
	// Both assets must exist before the lookups by path below can find them.
	UE::StandIn::EnsureDefaultMaterial();
	UE::StandIn::EnsurePowerToRoughness();
	UMaterial* Default = LoadObject<UMaterial>(nullptr, TEXT("/Engine/EngineMaterials/DefaultMaterial.DefaultMaterial"));
	ASSERT_NE(Default, nullptr);
	EXPECT_NE(UMaterialEditingLibrary::GetMaterialPropertyInputNode(Default, MP_BaseColor), nullptr);
	TArray<FName> Scalars;
	UMaterialEditingLibrary::GetScalarParameterNames(Default, Scalars);
	EXPECT_EQ(Scalars.Num(), 1);
	UMaterialFunction* Function = LoadObject<UMaterialFunction>(nullptr, TEXT("/Engine/Functions/Engine_MaterialFunctions01/Shading/PowerToRoughness.PowerToRoughness"));
	ASSERT_NE(Function, nullptr);
	TArray<FFunctionExpressionInput> Inputs;
	TArray<FFunctionExpressionOutput> Outputs;
	Function->GetInputsAndOutputs(Inputs, Outputs);
	EXPECT_EQ(Inputs.Num(), 1);
	EXPECT_EQ(Outputs.Num(), 1);
	EXPECT_GT(Function->GetExpressions().Num(), 1);
	EXPECT_EQ(UE::StandIn::EnsureDefaultMaterial(), Default) << "made once";
}

TEST_F(FMaterialEditorTest, UndoInTheWorkingCopyRebuildsItsGraph)
{
	UMaterial* Asset = MakeMaterial(TEXT("M_Undo"));
	IMaterialEditor* Editor = Open(Asset);
	ASSERT_NE(Editor, nullptr);
	UMaterial* Copy = Cast<UMaterial>(Editor->GetMaterialInterface());
	// The same graph pointer is used after undo and redo, so the graph has to be rebuilt in place
	// and not replaced by a new object.
	UMaterialGraph* Graph = Copy->MaterialGraph;
	ASSERT_NE(Graph, nullptr);
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Create Material Expression")));
		// Modify comes before the expression is added, so that the transaction records the state
		// without it. The scope closes the transaction before the undo is asked for.
		Copy->Modify();
		Add(Copy, TEXT("Constant"));
	}
	EXPECT_EQ(Graph->Nodes.Num(), 2);
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Copy->GetExpressions().Num(), 0);
	EXPECT_EQ(Graph->Nodes.Num(), 1) << "only the result node";
	// Redo brings back the constant's node beside the result node, so the count goes 2, 1, 2.
	ASSERT_TRUE(GEditor->RedoTransaction());
	EXPECT_EQ(Graph->Nodes.Num(), 2);
}
