// Editing through UMaterialEditingLibrary: connections, deletion, the graph kept in step, undo.
#include "MaterialTestSupport.h"

#include "Editor.h"
#include "MaterialEditingLibrary.h"
#include "MaterialGraph/MaterialGraph.h"
#include "MaterialGraph/MaterialGraphNode.h"
#include "MaterialGraph/MaterialGraphNode_Root.h"
#include "MaterialGraph/MaterialGraphSchema.h"
#include "ScopedTransaction.h"

using namespace UE::StandIn::Test;

namespace
{
	using FMaterialEditingTest = FMaterialTest;
}

TEST_F(FMaterialEditingTest, ConnectExpressionsByNameEmptyNameAndUnknownName)
{
	UMaterial* Material = MakeMaterial();
	UMaterialExpression* Sample = Add(Material, TEXT("TextureSample"));
	UMaterialExpression* Constant = Add(Material, TEXT("Constant"));
	UMaterialExpression* Multiply = Add(Material, TEXT("Multiply"));

	struct FRow
	{
		UMaterialExpression* From;
		const TCHAR* OutputName;
		const TCHAR* InputName;
		bool bConnects;
		int32 InputIndex;
		int32 OutputIndex;
	};
	const FRow Rows[] = {
		{ Sample, TEXT(""), TEXT(""), true, 0, 0 },          // empty names: first output, first input
		{ Sample, TEXT("g"), TEXT("B"), true, 1, 2 },        // names without case
		{ Sample, TEXT("Nope"), TEXT("A"), false, 0, 0 },    // unknown output
		{ Constant, TEXT(""), TEXT("Alpha"), false, 0, 0 },  // unknown input
		{ Constant, TEXT("Output"), TEXT("A"), false, 0, 0 },// an unnamed output is reached only by the empty name
	};
	for (const FRow& Row : Rows)
	{
		const FExpressionInput Before = *Multiply->GetInput(Row.InputIndex);
		EXPECT_EQ(UMaterialEditingLibrary::ConnectMaterialExpressions(Row.From, Row.OutputName, Multiply, Row.InputName), Row.bConnects) << Utf8(Row.OutputName) << "/" << Utf8(Row.InputName);
		const FExpressionInput* Input = Multiply->GetInput(Row.InputIndex);
		if (Row.bConnects)
		{
			EXPECT_EQ(Input->Expression, Row.From);
			EXPECT_EQ(Input->OutputIndex, Row.OutputIndex);
		}
		else
		{
			EXPECT_EQ(Input->Expression, Before.Expression) << "a refused connection changes nothing";
		}
	}
	// An input takes one link: connecting again replaces it.
	EXPECT_TRUE(UMaterialEditingLibrary::ConnectMaterialExpressions(Constant, TEXT(""), Multiply, TEXT("A")));
	EXPECT_EQ(Multiply->GetInput(0)->Expression, Constant);
	EXPECT_EQ(Multiply->GetInput(0)->OutputIndex, 0);
	// A loop (Multiply feeds Constant's consumer back) is refused.
	UMaterialExpression* OneMinus = Add(Material, TEXT("OneMinus"));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialExpressions(Multiply, TEXT(""), OneMinus, TEXT("")));
	EXPECT_FALSE(UMaterialEditingLibrary::ConnectMaterialExpressions(OneMinus, TEXT(""), Multiply, TEXT("B")));
	EXPECT_FALSE(UMaterialEditingLibrary::ConnectMaterialExpressions(Multiply, TEXT(""), Multiply, TEXT("B")));
	// Links stay inside one material.
	UMaterialExpression* Elsewhere = Add(MakeMaterial(TEXT("M_Elsewhere")), TEXT("Constant"));
	EXPECT_FALSE(UMaterialEditingLibrary::ConnectMaterialExpressions(Elsewhere, TEXT(""), Multiply, TEXT("B")));
}

TEST_F(FMaterialEditingTest, ConnectPropertyReportsTheFeedingOutputAndDeleteUnlinks)
{
	UMaterial* Material = MakeMaterial();
	UMaterialExpression* Sample = Add(Material, TEXT("TextureSample"));
	UMaterialExpression* Multiply = Add(Material, TEXT("Multiply"));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Sample, TEXT("RGB"), MP_BaseColor));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Sample, TEXT("a"), MP_Opacity));
	EXPECT_FALSE(UMaterialEditingLibrary::ConnectMaterialProperty(Sample, TEXT("Nope"), MP_Roughness));
	EXPECT_FALSE(UMaterialEditingLibrary::ConnectMaterialProperty(Sample, TEXT(""), MP_DiffuseColor)) << "no input for that property";
	EXPECT_EQ(UMaterialEditingLibrary::GetMaterialPropertyInputNode(Material, MP_BaseColor), Sample);
	EXPECT_EQ(UMaterialEditingLibrary::GetMaterialPropertyInputNodeOutputName(Material, MP_Opacity), TEXT("A"));
	EXPECT_EQ(UMaterialEditingLibrary::GetMaterialPropertyInputNode(Material, MP_Roughness), nullptr);
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Multiply, TEXT(""), MP_BaseColor));
	EXPECT_EQ(UMaterialEditingLibrary::GetMaterialPropertyInputNode(Material, MP_BaseColor), Multiply) << "replaced";
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialExpressions(Sample, TEXT("R"), Multiply, TEXT("A")));

	EXPECT_TRUE(UMaterialEditingLibrary::DeleteMaterialExpression(Material, Sample));
	EXPECT_FALSE(Material->GetExpressions().Contains(Sample));
	EXPECT_EQ(Multiply->GetInput(0)->Expression, nullptr);
	EXPECT_EQ(UMaterialEditingLibrary::GetMaterialPropertyInputNode(Material, MP_Opacity), nullptr);
	EXPECT_EQ(UMaterialEditingLibrary::GetMaterialPropertyInputNode(Material, MP_BaseColor), Multiply);
	EXPECT_FALSE(UMaterialEditingLibrary::DeleteMaterialExpression(Material, Sample)) << "already gone";
}

TEST_F(FMaterialEditingTest, TheGraphFollowsTheModelAndLinkEditsFlowBack)
{
	UMaterial* Material = MakeMaterial();
	UMaterialGraph* Graph = UMaterialGraph::StandInCreateGraph(Material);
	ASSERT_NE(Graph, nullptr);
	ASSERT_NE(Graph->RootNode, nullptr);
	EXPECT_NE(Graph->RootNode->FindPin(TEXT("BaseColor")), nullptr);
	UMaterialExpression* Constant = Add(Material, TEXT("Constant3Vector"), 100, 50);
	UMaterialExpression* Multiply = Add(Material, TEXT("Multiply"));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialExpressions(Constant, TEXT(""), Multiply, TEXT("B")));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Multiply, TEXT(""), MP_BaseColor));
	ASSERT_EQ(Graph->Nodes.Num(), 3) << "root and one node per expression";

	UMaterialGraphNode* ConstantNode = Cast<UMaterialGraphNode>(Constant->GraphNode.Get());
	UMaterialGraphNode* MultiplyNode = Cast<UMaterialGraphNode>(Multiply->GraphNode.Get());
	ASSERT_TRUE(ConstantNode && MultiplyNode);
	EXPECT_EQ(ConstantNode->NodePosX, 100);
	EXPECT_TRUE(MultiplyNode->FindPin(TEXT("B"), EGPD_Input)->LinkedTo.Contains(ConstantNode->GetOutputPin(0)));
	EXPECT_EQ(Graph->RootNode->FindPin(TEXT("BaseColor"))->LinkedTo.Num(), 1);
	EXPECT_EQ(ConstantNode->FindPin(TEXT("Output2"), EGPD_Output)->PinType.PinSubCategory, FName(TEXT("red")));

	// The schema: any output to any input; an input keeps one link (the new one replaces it).
	const UEdGraphSchema* Schema = Graph->GetSchema();
	UEdGraphPin* InputA = MultiplyNode->FindPin(TEXT("A"), EGPD_Input);
	EXPECT_EQ(Schema->CanCreateConnection(ConstantNode->GetOutputPin(1), InputA).Response, CONNECT_RESPONSE_MAKE);
	EXPECT_EQ(Schema->CanCreateConnection(MultiplyNode->GetOutputPin(0), InputA).Response, CONNECT_RESPONSE_DISALLOW) << "same node";
	EXPECT_EQ(Schema->CanCreateConnection(InputA, MultiplyNode->FindPin(TEXT("B"), EGPD_Input)).Response, CONNECT_RESPONSE_DISALLOW);
	ASSERT_TRUE(Schema->TryCreateConnection(ConstantNode->GetOutputPin(1), InputA));
	EXPECT_EQ(Multiply->GetInput(0)->Expression, Constant) << "the link edit reached the expression";
	EXPECT_EQ(Multiply->GetInput(0)->OutputIndex, 1);
	EXPECT_EQ(Schema->CanCreateConnection(InputA, ConstantNode->GetOutputPin(2)).Response, CONNECT_RESPONSE_BREAK_OTHERS_A);
	ASSERT_TRUE(Schema->TryCreateConnection(InputA, ConstantNode->GetOutputPin(2)));
	EXPECT_EQ(InputA->LinkedTo.Num(), 1);
	EXPECT_EQ(Multiply->GetInput(0)->OutputIndex, 2);
	Schema->BreakPinLinks(*Graph->RootNode->FindPin(TEXT("BaseColor")), true);
	EXPECT_EQ(Material->BaseColor.Expression, nullptr);
}

TEST_F(FMaterialEditingTest, UndoRemovesACreatedExpressionAndRestoresADeletedOne)
{
	UMaterial* Material = MakeMaterial();
	UMaterialExpression* Constant = Add(Material, TEXT("Constant"));
	UMaterialExpression* Multiply = Add(Material, TEXT("Multiply"));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialExpressions(Constant, TEXT(""), Multiply, TEXT("A")));
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Create")));
		Add(Material, TEXT("Add"));
	}
	EXPECT_EQ(Material->GetExpressions().Num(), 3);
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Delete")));
		UMaterialEditingLibrary::DeleteMaterialExpression(Material, Constant);
	}
	EXPECT_EQ(Multiply->GetInput(0)->Expression, nullptr);
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_TRUE(Material->GetExpressions().Contains(Constant));
	EXPECT_EQ(Multiply->GetInput(0)->Expression, Constant) << "the consumer's link comes back with it";
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Material->GetExpressions().Num(), 2);
}
