// Copy and paste in material graphs: the real samples, round trips, links between pasted nodes, refusals.
#include "MaterialTestSupport.h"

#include "EdGraphUtilities.h"
#include "MaterialEditingLibrary.h"
#include "MaterialGraph/MaterialGraph.h"
#include "MaterialGraph/MaterialGraphNode.h"
#include "Materials/MaterialExpressionFunctionInput.h"
#include "Materials/MaterialFunction.h"
#include "Misc/FileHelper.h"
#include "StandIn/T3DDocument.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	// Shared steps for the tests below. Import and Export wrap FEdGraphUtilities, which trades in
	// sets, and hand the tests arrays they can index. WithoutMaterialPaths makes two exports
	// comparable when their nodes sit in different materials.
	class FMaterialT3DTest : public FMaterialTest
	{
	protected:
		// The material is reached again through Graph->Material. Its name also becomes its package
		// path, so graphs made in one test need different names.
		UMaterialGraph* MakeGraph(const TCHAR* Name)
		{
			return UMaterialGraph::StandInCreateGraph(MakeMaterial(Name));
		}

		// A refused text gives an empty array, so a test must check the count before it indexes. A
		// node that is not a UMaterialGraphNode shows up as a null entry, because the cast result
		// is added unchecked.
		static TArray<UMaterialGraphNode*> Import(UEdGraph* Graph, const FString& Text)
		{
			TSet<UEdGraphNode*> Set;
			FEdGraphUtilities::ImportNodesFromText(Graph, Text, Set);
			TArray<UMaterialGraphNode*> Nodes;
			for (UEdGraphNode* Node : Set) { Nodes.Add(Cast<UMaterialGraphNode>(Node)); }
			return Nodes;
		}

		static FString Export(const TArray<UMaterialGraphNode*>& Nodes)
		{
			TSet<UObject*> Set;
			for (UMaterialGraphNode* Node : Nodes) { Set.Add(Node); }
			FString Text;
			FEdGraphUtilities::ExportNodesToText(Set, Text);
			return Text;
		}

		/** The text without what names the material or function the nodes are in (ExportPath attributes, Material and Function lines). */
		static std::string WithoutMaterialPaths(const FString& Text)
		{
			TArray<FT3DBlock> Blocks = ReadT3DDocument(Text);
			// The lambda is held in a named TFunction and captures it by reference, so that it can
			// call itself for child blocks at any depth.
			TFunction<void(FT3DBlock&)> Strip = [&Strip](FT3DBlock& Block) {
				Block.Attributes.RemoveAll([](const FT3DAttribute& A) { return A.Key == TEXT("ExportPath"); });
				for (int32 Index = Block.Properties.Num() - 1; Index >= 0; --Index)
				{
					const FString& Name = Block.Properties[Index].Name;
					// The line is kept and just its value is replaced, so a property that is
					// present in one export and absent from the other still counts as a
					// difference.
					if (Name == TEXT("Material") || Name == TEXT("Function")) { Block.Properties[Index].RawValue = TEXT("None"); }
				}
				for (FT3DBlock& Child : Block.Children) { Strip(Child); }
			};
			for (FT3DBlock& Block : Blocks) { Strip(Block); }
			return Utf8(WriteT3DDocument(Blocks));
		}

		/** Samples cut short by the page they came from: a node header without its expression. */
		static bool IsHeaderOnly(const std::string& File) { return File.find("material/mirroredExportPathRenaming-") == 0; }
	};
}

// Each sample is pasted into a material of its own, so the expression counts start at zero.
// Expected values are read from the sample text itself where possible.
TEST_F(FMaterialT3DTest, EverySampleImportsIntoTheMaterialWithItsPinsAndValues)
{
	int32 Index = 0;
	int32 Imported = 0;
	for (const std::string& File : T3DFixtureFiles("material"))
	{
		UMaterialGraph* Graph = MakeGraph(*FString::Printf(TEXT("M_Sample%d"), Index++));
		const FString Text = LoadT3DFixture(UTF8_TO_TCHAR(File.c_str()));
		const TArray<UMaterialGraphNode*> Nodes = Import(Graph, Text);
		// A header without its expression must leave nothing behind: no node and no expression in
		// the material. The continue also keeps such files out of the Imported count.
		if (IsHeaderOnly(File))
		{
			EXPECT_EQ(Nodes.Num(), 0) << File;
			EXPECT_FALSE(FEdGraphUtilities::CanImportNodesFromText(Graph, Text)) << File;
			EXPECT_EQ(Graph->Material->GetExpressions().Num(), 0) << File;
			continue;
		}
		EXPECT_TRUE(FEdGraphUtilities::CanImportNodesFromText(Graph, Text)) << File;
		// Fatal, since Nodes[0] is read next; a failure here ends the test and the remaining
		// samples are not tried.
		ASSERT_EQ(Nodes.Num(), 1) << File;
		++Imported;
		UMaterialGraphNode* Node = Nodes[0];
		ASSERT_NE(Node, nullptr) << File;
		UMaterialExpression* Expression = Node->MaterialExpression;
		ASSERT_NE(Expression, nullptr) << File;
		EXPECT_EQ(Expression->GetOuter(), Graph->Material) << File << ": the expression moved into the material";
		EXPECT_TRUE(Graph->Material->GetExpressions().Contains(Expression)) << File;
		EXPECT_EQ(Expression->Material, Graph->Material) << File;
		EXPECT_EQ(Expression->GraphNode, Node) << File;

		// The same text is parsed here as a plain document, which yields the pin count and GUIDs
		// to expect without writing them down per sample.
		const TArray<FT3DBlock> Blocks = ReadT3DDocument(Text);
		TArray<FT3DPinRecord> Records;
		CollectT3DPinRecords(Blocks[0], Records);
		EXPECT_EQ(Node->Pins.Num(), Records.Num()) << File;
		FGuid Guid;
		ParseT3DGuid(Blocks[0].GetPropertyValue(TEXT("NodeGuid")), Guid);
		EXPECT_EQ(Node->NodeGuid, Guid) << File;
		EXPECT_EQ(Expression->MaterialExpressionEditorX, Node->NodePosX) << File;
		for (const FT3DBlock& Child : Blocks[0].Children)
		{
			// MaterialExpressionGuid is looked up just in child blocks that are definitions; other
			// children are passed over and set no expectation.
			if (!Child.IsDefinition()) { continue; }
			FGuid ExpressionGuid;
			ParseT3DGuid(Child.GetPropertyValue(TEXT("MaterialExpressionGuid")), ExpressionGuid);
			EXPECT_EQ(Expression->MaterialExpressionGuid, ExpressionGuid) << File;
		}
		for (int32 Input = 0; Input < Expression->CountInputs(); ++Input)
		{
			// GetInput may give null for an index, and such an input is skipped. One node was
			// pasted, so a link in the text can lead to no other pasted node and has to end up
			// empty.
			if (const FExpressionInput* Value = Expression->GetInput(Input)) { EXPECT_EQ(Value->Expression, nullptr) << File << ": links to nodes outside the paste"; }
		}
	}
	// Guards against a loop that passes because the folder is empty. The number covers the samples
	// with a full node, so it changes when such a sample is added or removed.
	EXPECT_EQ(Imported, 11);

	// Values of the samples reached the expressions.
	UMaterialGraph* Graph = MakeGraph(TEXT("M_Values"));
	// These three pastes share one material. Import returns the nodes of its own paste, so index 0
	// is the node just added and not one from an earlier call.
	UMaterialExpression* Vector2 = Import(Graph, LoadT3DFixture(TEXT("material/nodeConstant2Vector-103693aec8.t3d")))[0]->MaterialExpression;
	const FProperty* G = Vector2->GetClass()->FindPropertyByName(TEXT("G"));
	ASSERT_NE(G, nullptr);
	// The value is found by property name through reflection, so the test needs no header for this
	// expression class.
	EXPECT_NEAR(*G->ContainerPtrToValuePtr<float>(Vector2), 23.88888f, 1e-4f);
	EXPECT_EQ(Vector2->Outputs.Num(), 3);
	auto* Input = Cast<UMaterialExpressionFunctionInput>(Import(Graph, LoadT3DFixture(TEXT("material/nodeInputX_1(Scalar)-0a650492d1.t3d")))[0]->MaterialExpression);
	ASSERT_NE(Input, nullptr);
	EXPECT_EQ(Input->InputName, FName(TEXT("X_1")));
	EXPECT_EQ(Input->InputType, FunctionInput_Scalar);
	EXPECT_EQ(Input->SortPriority, 2);
	UMaterialExpression* Sobol = Import(Graph, LoadT3DFixture(TEXT("material/nodeTemporalSobol-48fffc4ec4.t3d")))[0]->MaterialExpression;
	EXPECT_EQ(*Sobol->GetClass()->FindPropertyByName(TEXT("ConstIndex"))->ContainerPtrToValuePtr<int32>(Sobol), 4) << "quoted property names";
}

// Two exports are compared, not the sample with an export. Differences in form between a sample
// and what the exporter writes therefore do not matter, but anything lost or changed by the second
// import does.
TEST_F(FMaterialT3DTest, ExportThenImportGivesTheSameText)
{
	int32 Index = 0;
	for (const std::string& File : T3DFixtureFiles("material"))
	{
		if (IsHeaderOnly(File)) { continue; }
		UMaterialGraph* First = MakeGraph(*FString::Printf(TEXT("M_First%d"), Index));
		// Index advances here and not on the line before, so both materials of a pair carry the
		// same number, such as M_First0 and M_Second0.
		UMaterialGraph* Second = MakeGraph(*FString::Printf(TEXT("M_Second%d"), Index++));
		const TArray<UMaterialGraphNode*> Imported = Import(First, LoadT3DFixture(UTF8_TO_TCHAR(File.c_str())));
		const FString Exported = Export(Imported);
		EXPECT_TRUE(Exported.Contains(TEXT("Begin Object Class=/Script/Engine.MaterialExpression"))) << File << ": the expression is nested";
		// Checked after Export on purpose: the expression is written nested in its node, yet its
		// outer must still be the material once the copy is done.
		EXPECT_EQ(Imported[0]->MaterialExpression->GetOuter(), First->Material) << File << ": copying leaves the expression in place";
		const TArray<UMaterialGraphNode*> Again = Import(Second, Exported);
		ASSERT_EQ(Again.Num(), Imported.Num()) << File;
		EXPECT_EQ(WithoutMaterialPaths(Export(Again)), WithoutMaterialPaths(Exported)) << File;
	}
}

// The loop runs the round trip in two passes. The first imports the file's text and keeps its
// export; the second imports that export into another function and compares the new export with
// it.
TEST_F(FMaterialT3DTest, AFunctionsCommentExportsAndImportsAgainAsTheSameNode)
{
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, TEXT(ORVANE_SOURCE_DIR "/Tests/Material/NodeTexts/MaterialFunctionComment.t3d")));
	FString Exported;
	for (const TCHAR* Name : { TEXT("MF_First"), TEXT("MF_Second") })
	{
		// A new function in its own package for each pass, so the count of one comment below
		// cannot include the comment of the pass before.
		UMaterialFunction* Function = NewObject<UMaterialFunction>(CreatePackage(*(FString(TEXT("/Game/Tests/")) + Name)), Name, RF_Public | RF_Standalone);
		TSet<UEdGraphNode*> Imported;
		// Exported is empty just in the first pass, which makes it the switch between the file's
		// text and the earlier export.
		FEdGraphUtilities::ImportNodesFromText(UMaterialGraph::StandInCreateGraph(Function), Exported.IsEmpty() ? Text : Exported, Imported);
		ASSERT_EQ(Imported.Num(), 1) << Utf8(Name);
		ASSERT_EQ(Function->FunctionEditorComments.Num(), 1) << Utf8(Name);
		FString Again;
		FEdGraphUtilities::ExportNodesToText({ *Imported.CreateIterator() }, Again);
		if (!Exported.IsEmpty()) { EXPECT_EQ(WithoutMaterialPaths(Again), WithoutMaterialPaths(Exported)); }
		Exported = Again;
	}
}

TEST_F(FMaterialT3DTest, LinksBetweenPastedNodesBecomeExpressionInputs)
{
	UMaterial* Source = MakeMaterial(TEXT("M_Source"));
	// The graph exists before the expressions are added, because their GraphNode is what gets
	// exported below.
	UMaterialGraph* SourceGraph = UMaterialGraph::StandInCreateGraph(Source);
	UMaterialExpression* Constant = Add(Source, TEXT("Constant3Vector"));
	UMaterialExpression* Multiply = Add(Source, TEXT("Multiply"));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialExpressions(Constant, TEXT(""), Multiply, TEXT("B")));
	const FString Text = Export({ Cast<UMaterialGraphNode>(Constant->GraphNode.Get()), Cast<UMaterialGraphNode>(Multiply->GraphNode.Get()) });
	// The two expression nodes and the material's root node.
	ASSERT_EQ(SourceGraph->Nodes.Num(), 3);

	// Pasted twice into the same material: fresh, unique names, and each paste links only its own nodes.
	for (int32 Paste = 0; Paste < 2; ++Paste)
	{
		// Indexes 0 and 1 below follow the order in which the nodes were exported: the constant
		// first, then the multiply.
		const TArray<UMaterialGraphNode*> Nodes = Import(SourceGraph, Text);
		ASSERT_EQ(Nodes.Num(), 2);
		UMaterialExpression* NewConstant = Nodes[0]->MaterialExpression;
		UMaterialExpression* NewMultiply = Nodes[1]->MaterialExpression;
		EXPECT_NE(NewConstant, Constant);
		EXPECT_NE(NewConstant->GetName(), Constant->GetName());
		// Input 1 is B, the one wired in the source. It must lead to the constant of this paste,
		// not to the original that is still in the same material. Input 0 was never wired and
		// stays empty.
		EXPECT_EQ(NewMultiply->GetInput(1)->Expression, NewConstant);
		EXPECT_EQ(NewMultiply->GetInput(0)->Expression, nullptr);
	}
	// Two originals and two pastes of two nodes each: 2 + 2 * 2 = 6. Six distinct names then show
	// that the pastes also differ from each other, which the check inside the loop does not cover.
	EXPECT_EQ(Source->GetExpressions().Num(), 6);
	TSet<FString> Names;
	for (UMaterialExpression* Expression : Source->GetExpressions()) { Names.Add(Expression->GetName()); }
	EXPECT_EQ(Names.Num(), 6);
}

TEST_F(FMaterialT3DTest, BlueprintNodesAreRefusedInMaterialGraphs)
{
	UMaterialGraph* Graph = MakeGraph(TEXT("M_Refuse"));
	// A new graph is not empty, so the node count is compared with its starting value rather than
	// with zero.
	const int32 NodesBefore = Graph->Nodes.Num();
	for (const char* File : { "blueprint/nodeBranch-3d21bbdd8e.t3d", "blueprint/nodeDoOnce-6eced9fe33.t3d" })
	{
		const FString Text = LoadT3DFixture(UTF8_TO_TCHAR(File));
		EXPECT_FALSE(FEdGraphUtilities::CanImportNodesFromText(Graph, Text)) << File;
		EXPECT_EQ(Import(Graph, Text).Num(), 0) << File;
	}
	for (const std::string& File : T3DFixtureFiles("other"))
	{
		EXPECT_EQ(Import(Graph, LoadT3DFixture(UTF8_TO_TCHAR(File.c_str()))).Num(), 0) << File;
	}
	// Checked once after all the refused texts went into the same graph, so a node left behind by
	// one of them would show here.
	EXPECT_EQ(Graph->Nodes.Num(), NodesBefore);
	EXPECT_EQ(Graph->Material->GetExpressions().Num(), 0);
}
