// Materials and instances saved as package files and loaded back.
#include "MaterialTestSupport.h"

#include "HAL/FileManager.h"
#include "EdGraphUtilities.h"
#include "MaterialEditingLibrary.h"
#include "MaterialGraph/MaterialGraph.h"
#include "MaterialGraph/MaterialGraphNode_Comment.h"
#include "Materials/MaterialExpressionComment.h"
#include "Materials/MaterialExpressionScalarParameter.h"
#include "Materials/MaterialFunction.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"
#include "TestSupport.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	// Gives each test a project in a temporary directory, so that /Game paths map to real files.
	// The tests build an asset, save it, reset the object system and load the asset back by path,
	// so what they compare has been through the file. The comment tests also paste node text into
	// a graph and, after loading, build a new graph to see whether the comment box returns.
	class FMaterialSaveLoadTest : public FMaterialTest
	{
	protected:
		void SetUp() override
		{
			FMaterialTest::SetUp();
			// The project file and the Content directory are put in place before the project is
			// set, so that the project already exists on disk when SetProjectFile names it.
			FFileHelper::SaveStringToFile(TEXT("{ \"FileVersion\": 3 }"), *(Temp.Path() / TEXT("Test.uproject")));
			IFileManager::Get().MakeDirectory(*(Temp.Path() / TEXT("Content")), true);
			SetProjectFile(Temp.Path() / TEXT("Test.uproject"));
		}
		void TearDown() override
		{
			FMaterialTest::TearDown();
			// The project setting outlives the fixture, so it is cleared to keep later tests from
			// using this directory.
			SetProjectFile(FString());
		}

		// The file path is derived from the package name, so the asset must live in a package
		// under a mounted root such as /Game. The result is false when saving fails, and callers
		// assert on it.
		static bool Save(UObject* Asset)
		{
			UPackage* Package = Asset->GetOutermost();
			const FString File = FPackageName::LongPackageNameToFilename(Package->GetName(), FPackageName::GetAssetPackageExtension());
			FSavePackageArgs Args;
			// These flags select which objects the save starts from. Assets saved here have to be
			// created with them.
			Args.TopLevelFlags = RF_Public | RF_Standalone;
			return UPackage::SavePackage(Package, Asset, *File, Args);
		}

		/** The one comment box a paste of Text makes, or null. */
		static UMaterialGraphNode_Comment* PasteComment(UMaterialGraph* Graph, const FString& Text)
		{
			// A failed check is recorded but the import still runs; callers learn of the failure
			// through the null result.
			EXPECT_TRUE(FEdGraphUtilities::CanImportNodesFromText(Graph, Text));
			TSet<UEdGraphNode*> Imported;
			FEdGraphUtilities::ImportNodesFromText(Graph, Text, Imported);
			// Null stands for no node, several nodes, or a single node that is not a comment.
			return Imported.Num() == 1 ? Cast<UMaterialGraphNode_Comment>(*Imported.CreateIterator()) : nullptr;
		}

		/** A copy nests the comment expression again, which stays where it is. */
		static void ExpectCopyNestsTheComment(UMaterialGraphNode_Comment* Node)
		{
			// Read before the export, to compare with the owner afterwards: writing the comment
			// nested inside its node must not move the object there.
			UObject* Owner = Node->MaterialExpressionComment->GetOuter();
			FString Copied;
			FEdGraphUtilities::ExportNodesToText({ Node }, Copied);
			EXPECT_TRUE(Copied.Contains(TEXT("Class=/Script/Engine.MaterialExpressionComment"))) << Utf8(Copied);
			EXPECT_EQ(Node->MaterialExpressionComment->GetOuter(), Owner);
		}

		/** The comment box a rebuilt graph shows, or null. */
		static const UEdGraphNode* CommentBoxOf(const UMaterialGraph* Graph)
		{
			for (const UEdGraphNode* Node : Graph->Nodes)
			{
				// Null entries are skipped, and the first comment box found is returned.
				if (Node && Node->IsA<UMaterialGraphNode_Comment>()) { return Node; }
			}
			return nullptr;
		}

		// A member of the fixture, so the directory object still exists while TearDown runs.
		FTempDir Temp;
	};
}

TEST_F(FMaterialSaveLoadTest, ExpressionsLinksSettingsAndInstanceValuesSurviveASave)
{
	UMaterial* Material = MakeMaterial(TEXT("M_Saved"));
	UMaterialExpression* Sample = Add(Material, TEXT("TextureSample"), -300, 10);
	UMaterialExpression* Multiply = Add(Material, TEXT("Multiply"));
	auto* Rough = Cast<UMaterialExpressionScalarParameter>(Add(Material, TEXT("ScalarParameter")));
	Rough->ParameterName = TEXT("Rough");
	Rough->DefaultValue = 0.8f;
	// Neither pin is the first of its node: G is output 2 and B is input 1. Losing an index in the
	// file would therefore show after loading.
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialExpressions(Sample, TEXT("G"), Multiply, TEXT("B")));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Multiply, TEXT(""), MP_BaseColor));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Rough, TEXT(""), MP_Roughness));
	Material->BlendMode = BLEND_Masked;
	Material->TwoSided = true;
	Material->SetShadingModel(MSM_ClearCoat);
	UMaterialInstanceConstant* Instance = NewObject<UMaterialInstanceConstant>(CreatePackage(TEXT("/Game/Tests/MI_Saved")), TEXT("MI_Saved"), RF_Public | RF_Standalone | RF_Transactional);
	// The parent has to be set before the override below, as the setter looks the name up in the
	// base material.
	Instance->SetParentEditorOnly(Material);
	ASSERT_TRUE(UMaterialEditingLibrary::SetMaterialInstanceScalarParameterValue(Instance, TEXT("Rough"), 0.25f));
	ASSERT_TRUE(Save(Material));
	ASSERT_TRUE(Save(Instance));

	// From here on the objects have to come from the files. The pointers taken before this call
	// are not used again.
	ResetObjectsForTest();
	// The instance is loaded before its material, so loading it has to bring in the parent as
	// well. The later check of Parent shows that loading the material by path gives that same
	// object.
	UMaterialInstanceConstant* LoadedInstance = LoadObject<UMaterialInstanceConstant>(nullptr, TEXT("/Game/Tests/MI_Saved.MI_Saved"));
	UMaterial* Loaded = LoadObject<UMaterial>(nullptr, TEXT("/Game/Tests/M_Saved.M_Saved"));
	ASSERT_NE(Loaded, nullptr);
	ASSERT_NE(LoadedInstance, nullptr);
	ASSERT_EQ(Loaded->GetExpressions().Num(), 3);
	// The order in the file is the order of creation: the sample at 0, Multiply at 1 and the
	// scalar parameter at 2.
	UMaterialExpression* LoadedSample = Loaded->GetExpressions()[0];
	UMaterialExpression* LoadedMultiply = Loaded->GetExpressions()[1];
	EXPECT_EQ(LoadedSample->GetClass()->GetName(), TEXT("MaterialExpressionTextureSample"));
	EXPECT_EQ(LoadedSample->MaterialExpressionEditorX, -300);
	EXPECT_EQ(LoadedSample->Material, Loaded);
	EXPECT_EQ(LoadedMultiply->GetInput(1)->Expression, LoadedSample);
	EXPECT_EQ(LoadedMultiply->GetInput(1)->OutputIndex, 2);
	EXPECT_EQ(UMaterialEditingLibrary::GetMaterialPropertyInputNode(Loaded, MP_BaseColor), LoadedMultiply);
	EXPECT_EQ(Loaded->GetBlendMode(), BLEND_Masked);
	EXPECT_TRUE(Loaded->IsTwoSided());
	EXPECT_EQ(Loaded->GetShadingModels().GetFirstShadingModel(), MSM_ClearCoat);
	EXPECT_EQ(LoadedSample->Outputs.Num(), 6);
	EXPECT_EQ(LoadedInstance->Parent, Loaded);
	// The override of 0.25 and the default of 0.8 differ, so each is shown to come from its own
	// asset.
	EXPECT_FLOAT_EQ(UMaterialEditingLibrary::GetMaterialInstanceScalarParameterValue(LoadedInstance, TEXT("Rough")), 0.25f);
	EXPECT_FLOAT_EQ(UMaterialEditingLibrary::GetMaterialDefaultScalarParameterValue(Loaded, TEXT("Rough")), 0.8f);
}

TEST_F(FMaterialSaveLoadTest, APastedCommentJoinsTheMaterialsCommentsAndSurvivesASave)
{
	UMaterial* Material = MakeMaterial(TEXT("M_Commented"));
	// The graph is made before the paste because the import needs one to paste into; it also leads
	// from the pasted node to the material that takes the comment.
	UMaterialGraph* Graph = UMaterialGraph::StandInCreateGraph(Material);
	// The inner object is declared first with its class and filled in by a second block that
	// repeats only its name. The node then refers to it by that name, so all three mentions must
	// match. Position, size and text stand on both the node and the expression.
	const FString Text = TEXT(
		"Begin Object Class=/Script/UnrealEd.MaterialGraphNode_Comment Name=\"MaterialGraphNode_Comment_0\"\n"
		"   Begin Object Class=/Script/Engine.MaterialExpressionComment Name=\"MaterialExpressionComment_0\"\n"
		"   End Object\n"
		"   Begin Object Name=\"MaterialExpressionComment_0\"\n"
		"      SizeX=400\n"
		"      SizeY=240\n"
		"      Text=\"Glow\"\n"
		"      MaterialExpressionEditorX=-640\n"
		"      MaterialExpressionEditorY=-160\n"
		"      MaterialExpressionGuid=4E3F6D2A4B1C8D7E9F0A1B2C3D4E5F60\n"
		"   End Object\n"
		"   MaterialExpressionComment=MaterialExpressionComment'MaterialExpressionComment_0'\n"
		"   NodePosX=-640\n"
		"   NodePosY=-160\n"
		"   NodeWidth=400\n"
		"   NodeHeight=240\n"
		"   NodeComment=\"Glow\"\n"
		"   NodeGuid=5F406E3B5C2D9E8FA01B2C3D4E5F6071\n"
		"End Object\n");
	UMaterialGraphNode_Comment* Node = PasteComment(Graph, Text);
	ASSERT_NE(Node, nullptr);
	// The paste must hand the comment to the material, both in its list and as its outer. The
	// checks after loading depend on this, since they find the comment through EditorComments.
	ASSERT_EQ(Material->EditorComments.Num(), 1);
	EXPECT_EQ(Node->MaterialExpressionComment, Material->EditorComments[0]);
	EXPECT_EQ(Material->EditorComments[0]->GetOuter(), Material);
	EXPECT_EQ(Material->EditorComments[0]->Text, TEXT("Glow"));
	EXPECT_EQ(Material->GetExpressions().Num(), 0) << "a comment is no expression";

	ExpectCopyNestsTheComment(Node);

	ASSERT_TRUE(Save(Material));
	ResetObjectsForTest();
	UMaterial* Loaded = LoadObject<UMaterial>(nullptr, TEXT("/Game/Tests/M_Commented.M_Commented"));
	ASSERT_NE(Loaded, nullptr);
	ASSERT_EQ(Loaded->EditorComments.Num(), 1);
	EXPECT_EQ(Loaded->EditorComments[0]->Text, TEXT("Glow"));
	EXPECT_EQ(Loaded->EditorComments[0]->SizeX, 400);
	// The box comes from a graph built anew for the loaded material, so its text and position have
	// to be restored from the saved comment.
	const UEdGraphNode* Box = CommentBoxOf(UMaterialGraph::StandInCreateGraph(Loaded));
	ASSERT_NE(Box, nullptr);
	EXPECT_EQ(Box->NodeComment, TEXT("Glow"));
	EXPECT_EQ(Box->NodePosX, -640);
}

TEST_F(FMaterialSaveLoadTest, APastedCommentJoinsTheFunctionsCommentsAndSurvivesASave)
{
	FString Text;
	// ORVANE_SOURCE_DIR is a string literal joined to the path at compile time. The text, width,
	// position and height expected below come from this file, so the two have to be changed
	// together.
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, TEXT(ORVANE_SOURCE_DIR "/Tests/Material/NodeTexts/MaterialFunctionComment.t3d")));
	UMaterialFunction* Function = NewObject<UMaterialFunction>(CreatePackage(TEXT("/Game/Tests/MF_Mask")), TEXT("MF_Mask"), RF_Public | RF_Standalone);
	UMaterialGraph* Graph = UMaterialGraph::StandInCreateGraph(Function);
	UMaterialGraphNode_Comment* Node = PasteComment(Graph, Text);
	ASSERT_NE(Node, nullptr);
	// Functions keep their comments in a list of their own, and the comment's Function pointer
	// names the owner.
	ASSERT_EQ(Function->FunctionEditorComments.Num(), 1);
	UMaterialExpressionComment* Comment = Function->FunctionEditorComments[0];
	EXPECT_EQ(Node->MaterialExpressionComment, Comment);
	EXPECT_EQ(Comment->GetOuter(), Function);
	EXPECT_EQ(Comment->Function, Function);
	EXPECT_EQ(Comment->Text, TEXT("Edge mask"));
	EXPECT_EQ(Function->GetExpressions().Num(), 0) << "a comment is no expression";

	// The same check as for a material, here with a function as the owner that must not change.
	ExpectCopyNestsTheComment(Node);

	ASSERT_TRUE(Save(Function));
	ResetObjectsForTest();
	UMaterialFunction* Loaded = LoadObject<UMaterialFunction>(nullptr, TEXT("/Game/Tests/MF_Mask.MF_Mask"));
	ASSERT_NE(Loaded, nullptr);
	ASSERT_EQ(Loaded->FunctionEditorComments.Num(), 1);
	EXPECT_EQ(Loaded->FunctionEditorComments[0]->Text, TEXT("Edge mask"));
	EXPECT_EQ(Loaded->FunctionEditorComments[0]->SizeX, 512);
	// As with the material, the graph is made anew, so position and height must come from what the
	// function saved.
	const UEdGraphNode* Box = CommentBoxOf(UMaterialGraph::StandInCreateGraph(Loaded));
	ASSERT_NE(Box, nullptr);
	EXPECT_EQ(Box->NodeComment, TEXT("Edge mask"));
	EXPECT_EQ(Box->NodePosX, -832);
	EXPECT_EQ(Box->NodeHeight, 288);
}
