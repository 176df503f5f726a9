// Animation graphs: pose wires form the spine, and pose links anchor new nodes.
#include "LayoutTestSupport.h"

#include "AnimGraphNode_SequencePlayer.h"
#include "AnimGraphNode_TwoWayBlend.h"
#include "AnimationGraph.h"
#include "AnimationGraphSchema.h"
#include "UObject/Package.h"

using namespace OrvaneLayoutTest;

namespace
{
	class FAnimationLayoutTest : public FLayoutTest
	{
	protected:
		UEdGraph* MakeAnimGraph()
		{
			UEdGraph* Graph = NewObject<UAnimationGraph>(CreatePackage(TEXT("/Game/LayoutTests/ABP_Layout")), FName(TEXT("AnimGraph")));
			Graph->Schema = UAnimationGraphSchema::StaticClass();
			return Graph;
		}

		template <typename NodeType>
		NodeType* PlaceAnimNode(UEdGraph* Graph, int32 X, int32 Y)
		{
			FGraphNodeCreator<NodeType> Creator(*Graph);
			NodeType* Node = Creator.CreateNode(false);
			Node->NodePosX = X;
			Node->NodePosY = Y;
			Creator.Finalize();
			return Node;
		}

		static UEdGraphPin* PosePin(UEdGraphNode* Node, EEdGraphPinDirection Direction)
		{
			for (UEdGraphPin* Pin : Node->Pins)
			{
				if (Pin->Direction == Direction && UAnimationGraphSchema::IsPosePin(Pin->PinType)) { return Pin; }
			}
			ADD_FAILURE() << "no pose pin on " << Utf8(Node->GetName());
			return nullptr;
		}
	};
}

TEST_F(FAnimationLayoutTest, PoseWiresAreTheSpine)
{
	UEdGraph* Graph = MakeAnimGraph();
	EXPECT_EQ(FOrvaneAILayout::SelectProfile(Graph), EGraphLayoutProfile::AnimPose);
	UEdGraphNode* Player = PlaceAnimNode<UAnimGraphNode_SequencePlayer>(Graph, 0, 0);
	UEdGraphPin* Pose = PosePin(Player, EGPD_Output);
	EXPECT_TRUE(FOrvaneAILayout::IsSpinePin(Pose, EGraphLayoutProfile::AnimPose));
	EXPECT_FALSE(FOrvaneAILayout::IsSpinePin(Pose, EGraphLayoutProfile::K2Exec));
	EXPECT_TRUE(FOrvaneAILayout::IsSpineNode(Player, EGraphLayoutProfile::AnimPose));
}

TEST_F(FAnimationLayoutTest, NewPoseSourceGoesLeftOfTheBlendItFeeds)
{
	UEdGraph* Graph = MakeAnimGraph();
	UEdGraphNode* Blend = PlaceAnimNode<UAnimGraphNode_TwoWayBlend>(Graph, 1000, 200);
	UEdGraphNode* Player = PlaceAnimNode<UAnimGraphNode_SequencePlayer>(Graph, 0, 0);
	ASSERT_TRUE(Graph->GetSchema()->TryCreateConnection(PosePin(Player, EGPD_Output), PosePin(Blend, EGPD_Input)));
	TSet<UEdGraphNode*> Unanchored;
	FOrvaneAILayout::PlaceNewNodes(Graph, { Player }, &Unanchored, false);

	EXPECT_EQ(Blend->NodePosX, 1000);
	EXPECT_EQ(Blend->NodePosY, 200);
	EXPECT_LT(Player->NodePosX, 1000);
	EXPECT_LT(1000 - Player->NodePosX, 600);
	EXPECT_NE(Player->NodePosX, 0);
	EXPECT_LT(FMath::Abs(Player->NodePosY - 200), 300);
	EXPECT_EQ(Unanchored.Num(), 0);
	EXPECT_FALSE(Overlap(Player, Blend));
}

TEST_F(FAnimationLayoutTest, PoseChainIsFormattedLeftToRight)
{
	UEdGraph* Graph = MakeAnimGraph();
	UEdGraphNode* Blend = PlaceAnimNode<UAnimGraphNode_TwoWayBlend>(Graph, 0, 0);
	UEdGraphNode* Player = PlaceAnimNode<UAnimGraphNode_SequencePlayer>(Graph, 0, 0);
	ASSERT_TRUE(Graph->GetSchema()->TryCreateConnection(PosePin(Player, EGPD_Output), PosePin(Blend, EGPD_Input)));
	FOrvaneAILayout::FormatNodes(Graph, {}, false, false);
	EXPECT_EQ(Blend->NodePosX - Player->NodePosX, 300);
	EXPECT_FALSE(Overlap(Player, Blend));
}
