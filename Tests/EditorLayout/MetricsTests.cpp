// Profiles, estimated node sizes and pin heights.
#include "LayoutTestSupport.h"

#include "EdGraphNode_Comment.h"
#include "EdGraphSchema_K2.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_Knot.h"

using namespace OrvaneLayoutTest;

namespace
{
	// Adds nothing to the fixture; it gives these tests a suite name of their own.
	class FMetricsTest : public FLayoutTest {};
}

TEST_F(FMetricsTest, ProfilesFollowTheSchema)
{
	// The cast names the overload, as SelectProfile also takes an FLayoutGraph.
	EXPECT_EQ(FOrvaneAILayout::SelectProfile(static_cast<const UEdGraph*>(nullptr)), EGraphLayoutProfile::K2Exec);
	EXPECT_EQ(FOrvaneAILayout::SelectProfile(NewObject<UEdGraph>()), EGraphLayoutProfile::K2Exec); // no schema
	EXPECT_EQ(FOrvaneAILayout::SelectProfile(MakeBlueprintGraph()), EGraphLayoutProfile::K2Exec);
	UEdGraph* Material = MakeMaterialGraph();
	EXPECT_EQ(FOrvaneAILayout::SelectProfile(Material), EGraphLayoutProfile::MaterialData);

	FOrvaneAILayout::FLayoutGraph Empty;
	EXPECT_EQ(FOrvaneAILayout::SelectProfile(Empty), EGraphLayoutProfile::K2Exec);
	FOrvaneAILayout::FLayoutGraph OfMaterial;
	// The leading null checks that the profile is found from a later node and that null entries
	// are tolerated.
	OfMaterial.Nodes = { nullptr, AddNode(Material, TEXT("M"), 0, 0, {}) };
	EXPECT_EQ(FOrvaneAILayout::SelectProfile(OfMaterial), EGraphLayoutProfile::MaterialData);

	EXPECT_TRUE(FOrvaneAILayout::ProfileHasSpine(EGraphLayoutProfile::K2Exec));
	EXPECT_TRUE(FOrvaneAILayout::ProfileHasSpine(EGraphLayoutProfile::AnimPose));
	EXPECT_FALSE(FOrvaneAILayout::ProfileHasSpine(EGraphLayoutProfile::MaterialData));
}

TEST_F(FMetricsTest, SpinePinsAreExecPinsOfBlueprintGraphsOnly)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	ULayoutTestNode* Exec = AddNode(Graph, TEXT("Exec"), 0, 0, { .ExecIn = 1 });
	ULayoutTestNode* Data = AddNode(Graph, TEXT("Data"), 0, 0, { .DataOut = 1 });
	Exec->Pins[0]->bHidden = true; // hidden pins still count for the spine

	EXPECT_TRUE(FOrvaneAILayout::IsSpinePin(Exec->Pins[0], EGraphLayoutProfile::K2Exec));
	// The same exec pin is no spine pin under the material profile: the answer depends on the
	// profile passed in, not only on the pin.
	EXPECT_FALSE(FOrvaneAILayout::IsSpinePin(Exec->Pins[0], EGraphLayoutProfile::MaterialData));
	EXPECT_FALSE(FOrvaneAILayout::IsSpinePin(nullptr, EGraphLayoutProfile::K2Exec));
	EXPECT_TRUE(FOrvaneAILayout::IsSpineNode(Exec, EGraphLayoutProfile::K2Exec));
	EXPECT_FALSE(FOrvaneAILayout::IsSpineNode(Exec, EGraphLayoutProfile::MaterialData));
	EXPECT_FALSE(FOrvaneAILayout::IsSpineNode(Data, EGraphLayoutProfile::K2Exec));
	EXPECT_FALSE(FOrvaneAILayout::IsSpineNode(nullptr, EGraphLayoutProfile::K2Exec));
	// HasExecPins takes no profile and looks at the pins alone.
	EXPECT_TRUE(FOrvaneAILayout::HasExecPins(Exec));
	EXPECT_FALSE(FOrvaneAILayout::HasExecPins(Data));
	EXPECT_TRUE(FOrvaneAILayout::IsCommentNode(AddComment(Graph, 0, 0, 10, 10)));
	EXPECT_FALSE(FOrvaneAILayout::IsCommentNode(Exec));
}

TEST_F(FMetricsTest, NodeSizesAreEstimatedFromClassTitleAndPins)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	struct FCase { int32 TitleLength; int32 Width; };
	// The widths fit 8 per character plus 80, held between 220 and 400: 17 characters give 216,
	// raised to 220; 18 give 224; 25 give 280; 60 give 560, cut to 400.
	for (const FCase& Case : { FCase { 4, 220 }, FCase { 10, 220 }, FCase { 17, 220 }, FCase { 18, 224 }, FCase { 25, 280 }, FCase { 60, 400 } })
	{
		ULayoutTestNode* Node = AddNode(Graph, *FString::Printf(TEXT("Title%d"), Case.TitleLength), 0, 0, {});
		Node->Title = FString::ChrN(Case.TitleLength, TEXT('x'));
		EXPECT_EQ(FOrvaneAILayout::EstimateNodeSize(Node).Width, Case.Width) << Case.TitleLength;
		EXPECT_EQ(FOrvaneAILayout::EstimateNodeSize(Node).Height, 60);
	}

	// The side with more visible pins sets the height: three inputs against two outputs give 108.
	// Hiding DataIn0, which is Pins[1], leaves two on each side and 84, so a row is worth 24.
	ULayoutTestNode* Tall = AddNode(Graph, TEXT("Tall"), 10, 20, { .ExecIn = 1, .ExecOut = 2, .DataIn = 2 });
	EXPECT_EQ(FOrvaneAILayout::EstimateNodeSize(Tall).Height, 108);
	Tall->Pins[1]->bHidden = true;
	EXPECT_EQ(FOrvaneAILayout::EstimateNodeSize(Tall).Height, 84);
	EXPECT_EQ(FOrvaneAILayout::CountVisiblePins(Tall, EGPD_Input), 2);
	// The rectangle is the node's position plus its estimated size, with the hidden pin left out:
	// 10 + 220 = 230 and 20 + 84 = 104.
	const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Tall);
	EXPECT_EQ(Rect.Left, 10);
	EXPECT_EQ(Rect.Top, 20);
	EXPECT_EQ(Rect.Right, 230);
	EXPECT_EQ(Rect.Bottom, 104);

	EXPECT_EQ(FOrvaneAILayout::EstimateNodeSize(nullptr).Width, 220);
	EXPECT_EQ(FOrvaneAILayout::EstimateNodeSize(nullptr).Height, 74);
	// A comment's stored size counts, but with a lower limit: 50 by 10 is raised to 100 by 40.
	const FNodeSize Comment = FOrvaneAILayout::EstimateNodeSize(AddComment(Graph, 0, 0, 50, 10));
	EXPECT_EQ(Comment.Width, 100);
	EXPECT_EQ(Comment.Height, 40);
	UK2Node_Knot* Knot = NewObject<UK2Node_Knot>(Graph);
	Knot->AllocateDefaultPins();
	EXPECT_EQ(FOrvaneAILayout::EstimateNodeSize(Knot).Width, 16);
	EXPECT_EQ(FOrvaneAILayout::EstimateNodeSize(Knot).Height, 16);
	// An event's base width is 250 unless its title asks for more.
	UK2Node_CustomEvent* Event = AddCustomEvent(Graph, TEXT("Go"), 0, 0);
	const int32 TitleLength = Event->GetNodeTitle(ENodeTitleType::FullTitle).ToString().Len();
	// The title text comes from the node class, so the expected width is worked out from its
	// actual length. A title of 22 characters would ask for 8 * 22 + 80 = 256 and exceed the base;
	// one of 20 asks for 240 and stays at 250.
	EXPECT_EQ(FOrvaneAILayout::EstimateNodeSize(Event).Width, FMath::Min(400, FMath::Max(250, TitleLength >= 11 ? 8 * TitleLength + 80 : 0)));
}

TEST_F(FMetricsTest, PinHeightsCountVisiblePinsOfTheSameSide)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	ULayoutTestNode* Node = AddNode(Graph, TEXT("Node"), 0, 0, { .ExecIn = 1, .ExecOut = 1, .DataIn = 3 });
	// Pins: ExecIn0, DataIn0, DataIn1, DataIn2, ExecOut0.
	EXPECT_FLOAT_EQ(FOrvaneAILayout::PinOffsetY(Node, Node->Pins[0]), 38.0f);
	// The first row lies at 38 and each further one 24 lower: DataIn0 in the second row is at 62,
	// DataIn2 in the fourth at 110.
	EXPECT_FLOAT_EQ(FOrvaneAILayout::PinOffsetY(Node, Node->Pins[1]), 62.0f);
	EXPECT_FLOAT_EQ(FOrvaneAILayout::PinOffsetY(Node, Node->Pins[3]), 110.0f);
	// Outputs are counted apart from inputs, so ExecOut0 is back at the first row although four
	// pins precede it in the array.
	EXPECT_FLOAT_EQ(FOrvaneAILayout::PinOffsetY(Node, Node->Pins[4]), 38.0f);
	Node->Pins[1]->bHidden = true;
	// With DataIn0 hidden, DataIn1 moves up from the third row, 86, to the second.
	EXPECT_FLOAT_EQ(FOrvaneAILayout::PinOffsetY(Node, Node->Pins[2]), 62.0f);
	// A null pin on a node without pins is given the height of the first row.
	EXPECT_FLOAT_EQ(FOrvaneAILayout::PinOffsetY(AddNode(Graph, TEXT("Bare"), 0, 0, {}), nullptr), 38.0f);
}
