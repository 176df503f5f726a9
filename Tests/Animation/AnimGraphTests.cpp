// Animation graphs: the Animation Blueprint's AnimGraph, pose connection rules, conversion nodes, node placement,
// optional pins and titles.
#include "AnimationTestSupport.h"

#include "AnimGraphNode_ComponentToLocalSpace.h"
#include "AnimGraphNode_LocalToComponentSpace.h"
#include "AnimGraphNode_Root.h"
#include "AnimGraphNode_SaveCachedPose.h"
#include "AnimGraphNode_SequencePlayer.h"
#include "AnimGraphNode_StateMachine.h"
#include "AnimGraphNode_TwoWayBlend.h"
#include "AnimStateNode.h"
#include "AnimationGraph.h"
#include "AnimationGraphSchema.h"
#include "AnimationStateMachineGraph.h"
#include "Animation/AnimBlueprintGeneratedClass.h"
#include "Animation/AnimInstance.h"
#include "Animation/AnimSequence.h"
#include "Animation/Skeleton.h"
#include "EdGraphNode_Comment.h"
#include "EdGraphUtilities.h"
#include "K2Node_IfThenElse.h"
#include "K2Node_Knot.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"

using namespace UE::StandIn::Test;

namespace
{
	// Fixture with a fresh Animation Blueprint that has a skeleton, its AnimGraph and that graph's
	// schema. The tests place nodes in the graph, link them through the schema and then look at
	// pins, links or compile errors.
	class FAnimGraphTest : public FAnimationTest
	{
	protected:
		void SetUp() override
		{
			FAnimationTest::SetUp();
			Blueprint = MakeAnimBlueprint(TEXT("ABP_Hero"), MakeSkeleton(TEXT("SK_Hero")));
			Graph = AnimGraphOf(Blueprint);
			// A fatal failure in SetUp keeps googletest from running the test body, so the tests
			// can use Graph and Schema without checking them.
			ASSERT_NE(Graph, nullptr);
			Schema = CastChecked<const UAnimationGraphSchema>(Graph->GetSchema());
		}

		template <typename NodeType>
		NodeType* Place(int32 X = 0)
		{
			// The creator works in two steps: CreateNode makes the node, and Finalize completes
			// the placement and gives it its pins. Finalize must be called before the creator goes
			// out of scope, and FindPin finds nothing before it. The false argument leaves the
			// node unselected.
			FGraphNodeCreator<NodeType> Creator(*Graph);
			NodeType* Node = Creator.CreateNode(false);
			Node->NodePosX = X;
			Creator.Finalize();
			return Node;
		}

		// Looks the node up on each call instead of keeping a pointer, since one test removes it.
		// The result is null once it is gone, so don't call this and dereference it after the
		// removal.
		UAnimGraphNode_Root* Root() const
		{
			TArray<UAnimGraphNode_Root*> Roots;
			Graph->GetNodesOfClass(Roots);
			return Roots.Num() > 0 ? Roots[0] : nullptr;
		}

		// Keeps the order of the node's pins, so a comparison with a list checks their order and
		// number as well as their names.
		static std::vector<std::string> PinNames(const UEdGraphNode* Node)
		{
			std::vector<std::string> Names;
			for (const UEdGraphPin* Pin : Node->Pins) { Names.push_back(Utf8(Pin->PinName.ToString())); }
			return Names;
		}

		UAnimBlueprint* Blueprint = nullptr;
		UEdGraph* Graph = nullptr;
		const UAnimationGraphSchema* Schema = nullptr;
	};

	TEST_F(FAnimGraphTest, AnimBlueprintHasAnimGraphWithOutputPose)
	{
		EXPECT_TRUE(Graph->IsA<UAnimationGraph>());
		EXPECT_TRUE(Blueprint->FunctionGraphs.Contains(Graph));
		EXPECT_NE(FBlueprintEditorUtils::FindEventGraph(Blueprint), nullptr);
		UAnimGraphNode_Root* Result = Root();
		ASSERT_NE(Result, nullptr);
		EXPECT_EQ(Utf8(Result->GetNodeTitle(ENodeTitleType::FullTitle).ToString()), "Output Pose");
		EXPECT_TRUE(Result->IsSinkNode());
		EXPECT_EQ(PinNames(Result), (std::vector<std::string>{ "Result" }));
		EXPECT_EQ(Result->Pins[0]->Direction, EGPD_Input);
		EXPECT_TRUE(UAnimationGraphSchema::IsPosePin(Result->Pins[0]->PinType));
		EXPECT_TRUE(UAnimationGraphSchema::IsLocalSpacePosePin(Result->Pins[0]->PinType));
		// This compiles the Blueprint, so it has to come before the checks of Status and of the
		// generated class. A new graph with nothing linked to its output pose must already
		// compile.
		EXPECT_TRUE(CompileErrors(Blueprint).IsEmpty());
		EXPECT_EQ(Blueprint->Status, BS_UpToDate);
		const UAnimBlueprintGeneratedClass* Generated = Cast<UAnimBlueprintGeneratedClass>(Blueprint->GeneratedClass.Get());
		ASSERT_NE(Generated, nullptr);
		// The skeleton is set on the Blueprint, and the compile has to carry it over to the
		// generated class.
		EXPECT_EQ(Generated->TargetSkeleton, Blueprint->TargetSkeleton);
		EXPECT_TRUE(Generated->IsChildOf(UAnimInstance::StaticClass()));
	}

	TEST_F(FAnimGraphTest, PoseConnectionTable)
	{
		UAnimGraphNode_TwoWayBlend* Blend = Place<UAnimGraphNode_TwoWayBlend>(-300);
		UAnimGraphNode_TwoWayBlend* Other = Place<UAnimGraphNode_TwoWayBlend>(-600);
		UAnimGraphNode_LocalToComponentSpace* ToComponent = Place<UAnimGraphNode_LocalToComponentSpace>(-900);
		// The direction is given because the wanted pin is the node's output; the inputs A, B and
		// Alpha are found by name alone.
		UEdGraphPin* BlendOut = Blend->FindPin(TEXT("Pose"), EGPD_Output);
		UEdGraphPin* BlendA = Blend->FindPin(TEXT("A"));
		UEdGraphPin* BlendAlpha = Blend->FindPin(TEXT("Alpha"));
		UEdGraphPin* OtherOut = Other->FindPin(TEXT("Pose"), EGPD_Output);
		UEdGraphPin* ComponentOut = ToComponent->FindPin(TEXT("Pose"), EGPD_Output);
		UEdGraphPin* Result = Root()->FindPin(TEXT("Result"));
		ASSERT_TRUE(BlendOut && BlendA && BlendAlpha && OtherOut && ComponentOut && Result);

		struct FCase { const char* Name; UEdGraphPin* A; UEdGraphPin* B; ECanCreateConnectionResponse Expected; };
		// These questions are asked while no pin has a link, and asking does not change the graph,
		// so the rows do not affect each other. Each answer depends on the pair itself: type,
		// direction, owning node and pose space. The first two rows show that the order of the
		// pins does not matter.
		const FCase Cases[] = {
			{ "local pose to local input", BlendOut, Result, CONNECT_RESPONSE_MAKE },
			{ "input first", Result, BlendOut, CONNECT_RESPONSE_MAKE },
			{ "pose to float", OtherOut, BlendAlpha, CONNECT_RESPONSE_DISALLOW },
			{ "same direction", BlendA, Result, CONNECT_RESPONSE_DISALLOW },
			{ "same node", BlendOut, BlendA, CONNECT_RESPONSE_DISALLOW },
			{ "component pose to local input", ComponentOut, Result, CONNECT_RESPONSE_MAKE_WITH_CONVERSION_NODE },
		};
		for (const FCase& Case : Cases)
		{
			EXPECT_EQ(Schema->CanCreateConnection(Case.A, Case.B).Response, Case.Expected) << Case.Name;
		}

		// Pose inputs and outputs hold one link each.
		ASSERT_TRUE(Schema->TryCreateConnection(BlendOut, Result));
		// The suffix tells which argument loses its link: Result is the second argument and is
		// already taken, so the answer is B.
		EXPECT_EQ(Schema->CanCreateConnection(OtherOut, Result).Response, CONNECT_RESPONSE_BREAK_OTHERS_B);
		// The pins belong to one node, and that rule wins over the offer to break the existing
		// link of BlendOut.
		EXPECT_EQ(Schema->CanCreateConnection(BlendOut, BlendA).Response, CONNECT_RESPONSE_DISALLOW);
		// Here the first argument is the occupied one, because BlendOut feeds Result while input A
		// of the other node is still free.
		EXPECT_EQ(Schema->CanCreateConnection(BlendOut, Other->FindPin(TEXT("A"))).Response, CONNECT_RESPONSE_BREAK_OTHERS_A);
		// Making the link carries out what the answer announced: Result drops BlendOut and keeps
		// OtherOut alone, and the old link is gone from both ends.
		ASSERT_TRUE(Schema->TryCreateConnection(OtherOut, Result));
		EXPECT_EQ(Result->LinkedTo.Num(), 1);
		EXPECT_EQ(Result->LinkedTo[0], OtherOut);
		EXPECT_EQ(BlendOut->LinkedTo.Num(), 0);
	}

	TEST_F(FAnimGraphTest, MixedSpacesConnectThroughAConversionNode)
	{
		UAnimGraphNode_LocalToComponentSpace* ToComponent = Place<UAnimGraphNode_LocalToComponentSpace>(-400);
		UEdGraphPin* ComponentOut = ToComponent->FindPin(TEXT("Pose"), EGPD_Output);
		ASSERT_TRUE(UAnimationGraphSchema::IsComponentSpacePosePin(ComponentOut->PinType));
		// Taken after the first node is placed, so the difference of one is the conversion node
		// alone. It is appended to the graph, which is why Nodes.Last() finds it below.
		const int32 NodesBefore = Graph->Nodes.Num();
		ASSERT_TRUE(Schema->TryCreateConnection(ComponentOut, Root()->FindPin(TEXT("Result"))));
		ASSERT_EQ(Graph->Nodes.Num(), NodesBefore + 1);
		UAnimGraphNode_ComponentToLocalSpace* Conversion = Cast<UAnimGraphNode_ComponentToLocalSpace>(Graph->Nodes.Last());
		ASSERT_NE(Conversion, nullptr);
		// The new node is put halfway between the two it joins. With the source at -400 and a root
		// at 0, that would be -200.
		EXPECT_EQ(Conversion->NodePosX, (ToComponent->NodePosX + Root()->NodePosX) / 2);
		ASSERT_EQ(ComponentOut->LinkedTo.Num(), 1);
		// The two pins are not linked to each other: the source leads to the conversion node, and
		// the conversion node leads to the output pose.
		EXPECT_EQ(ComponentOut->LinkedTo[0]->GetOwningNode(), Conversion);
		EXPECT_EQ(Root()->FindPin(TEXT("Result"))->LinkedTo[0]->GetOwningNode(), Conversion);
		EXPECT_TRUE(CompileErrors(Blueprint).IsEmpty());
	}

	TEST_F(FAnimGraphTest, NodePlacementFollowsTheSchema)
	{
		UAnimGraphNode_StateMachine* Machine = PlaceStateMachine(Graph);
		const UEdGraphSchema* MachineSchema = Machine->EditorStateMachineGraph->GetSchema();
		const UEdGraphSchema* K2Schema = FBlueprintEditorUtils::FindEventGraph(Blueprint)->GetSchema();
		// Default objects are enough for these questions, which concern the class of the node and
		// the schema; nothing has to be placed.
		const UEdGraphNode* Blend = GetDefault<UAnimGraphNode_TwoWayBlend>();
		const UEdGraphNode* Branch = GetDefault<UK2Node_IfThenElse>();
		const UEdGraphNode* State = GetDefault<UAnimStateNode>();
		const UEdGraphNode* Comment = GetDefault<UEdGraphNode_Comment>();

		EXPECT_TRUE(Blend->CanCreateUnderSpecifiedSchema(Schema));
		EXPECT_FALSE(Blend->CanCreateUnderSpecifiedSchema(K2Schema));
		EXPECT_FALSE(Blend->CanCreateUnderSpecifiedSchema(MachineSchema));
		// Being placeable does not mean that it compiles: a branch has exec pins, and the compile
		// of an animation graph reports those as an error.
		EXPECT_TRUE(Branch->CanCreateUnderSpecifiedSchema(Schema)) << "K2 nodes go under K2-derived schemas";
		EXPECT_FALSE(Branch->CanCreateUnderSpecifiedSchema(MachineSchema));
		EXPECT_TRUE(State->CanCreateUnderSpecifiedSchema(MachineSchema));
		EXPECT_FALSE(State->CanCreateUnderSpecifiedSchema(Schema));
		// Comments are not bound to a kind of graph, so even the state machine graph, which
		// refuses blend and branch nodes, takes them.
		EXPECT_TRUE(Comment->CanCreateUnderSpecifiedSchema(MachineSchema));
	}

	TEST_F(FAnimGraphTest, OptionalPinsFollowShowPinForProperties)
	{
		UAnimGraphNode_TwoWayBlend* Blend = Place<UAnimGraphNode_TwoWayBlend>();
		// Alpha is an optional pin that is shown from the start, and it comes after the fixed pose
		// pins.
		EXPECT_EQ(PinNames(Blend), (std::vector<std::string>{ "A", "B", "Pose", "Alpha" }));
		ASSERT_EQ(Blend->ShowPinForProperties.Num(), 2);
		EXPECT_EQ(Blend->ShowPinForProperties[0].PropertyName, FName(TEXT("Alpha")));
		EXPECT_TRUE(Blend->ShowPinForProperties[0].bShowPin);
		EXPECT_EQ(Blend->ShowPinForProperties[1].PropertyName, FName(TEXT("bAlwaysUpdateChildren")));
		EXPECT_FALSE(Blend->ShowPinForProperties[1].bShowPin);
		EXPECT_TRUE(Blend->ShowPinForProperties[1].bCanToggleVisibility);

		// Hiding keeps the pin's value as the node's property; showing again starts from it.
		Schema->TrySetDefaultValue(*Blend->FindPin(TEXT("Alpha")), TEXT("0.75"));
		// Changing the flags does not touch the pins by itself. The pin list changes when
		// ReconstructNode builds it again from ShowPinForProperties.
		Blend->ShowPinForProperties[0].bShowPin = false;
		Blend->ShowPinForProperties[1].bShowPin = true;
		Blend->ReconstructNode();
		EXPECT_EQ(PinNames(Blend), (std::vector<std::string>{ "A", "B", "Pose", "bAlwaysUpdateChildren" }));
		// The pin that held 0.75 is gone now, so its value has to be in the node's own property or
		// it would be lost.
		EXPECT_FLOAT_EQ(Blend->Node.Alpha, 0.75f);
		EXPECT_EQ(Blend->FindPin(TEXT("bAlwaysUpdateChildren"))->PinType.PinCategory, UEdGraphSchema_K2::PC_Boolean);
		Blend->ShowPinForProperties[0].bShowPin = true;
		Blend->ReconstructNode();
		// Optional pins follow the order of ShowPinForProperties, not the order in which they were
		// switched on: Alpha returns in front of bAlwaysUpdateChildren, which was already visible.
		EXPECT_EQ(PinNames(Blend), (std::vector<std::string>{ "A", "B", "Pose", "Alpha", "bAlwaysUpdateChildren" }));
		UEdGraphPin* Alpha = Blend->FindPin(TEXT("Alpha"));
		EXPECT_FLOAT_EQ(FCString::Atof(*Alpha->DefaultValue), 0.75f);
		// A default that differs from the generated one marks the value as set by the user, so the
		// returned pin must keep that difference.
		EXPECT_NE(Alpha->DefaultValue, Alpha->AutogeneratedDefaultValue);
	}

	TEST_F(FAnimGraphTest, TitlesAndAssets)
	{
		UAnimGraphNode_SaveCachedPose* Save = Place<UAnimGraphNode_SaveCachedPose>();
		Save->CacheName = TEXT("Locomotion");
		EXPECT_EQ(Utf8(Save->GetNodeTitle(ENodeTitleType::FullTitle).ToString()), "Save cached pose 'Locomotion'");
		// The list view title names the kind of node and is short enough for a menu, unlike full
		// titles, which can include the node's own data.
		EXPECT_EQ(Utf8(Place<UAnimGraphNode_TwoWayBlend>()->GetNodeTitle(ENodeTitleType::ListView).ToString()), "Blend");

		UAnimGraphNode_SequencePlayer* Player = Place<UAnimGraphNode_SequencePlayer>();
		EXPECT_EQ(Player->GetAnimationAsset(), nullptr);
		EXPECT_EQ(Utf8(Player->GetNodeTitle(ENodeTitleType::FullTitle).ToString()), "Sequence Player");
		// RF_Public and RF_Standalone are the flags of an asset: it can be referenced from other
		// packages and is kept without a reference to it.
		UAnimSequence* Walk = NewObject<UAnimSequence>(CreatePackage(TEXT("/Game/Anim/Walk")), UAnimSequence::StaticClass(), FName(TEXT("Walk")), RF_Public | RF_Standalone);
		Player->SetAnimationAsset(Walk);
		EXPECT_EQ(Player->GetAnimationAsset(), Walk);
		EXPECT_EQ(Utf8(Player->GetNodeTitle(ENodeTitleType::FullTitle).ToString()), "Play Walk");
		// The chosen sequence changes the full title only; the list view keeps the name of the
		// node type.
		EXPECT_EQ(Utf8(Player->GetNodeTitle(ENodeTitleType::ListView).ToString()), "Sequence Player");
		EXPECT_FALSE(Player->IsSinkNode());

		UAnimGraphNode_StateMachine* Machine = PlaceStateMachine(Graph);
		Machine->OnRenameNode(TEXT("Locomotion"));
		// The full title has two lines: the name given by the rename, then the kind of node.
		EXPECT_EQ(Utf8(Machine->GetNodeTitle(ENodeTitleType::FullTitle).ToString()), "Locomotion\nState Machine");
	}

	TEST_F(FAnimGraphTest, CompileReportsExecNodesAndAMissingOutputPose)
	{
		FGraphNodeCreator<UK2Node_IfThenElse> Creator(*Graph);
		UK2Node_IfThenElse* Branch = Creator.CreateNode(false);
		Creator.Finalize();
		TArray<std::string> Errors = CompileErrors(Blueprint);
		// Exactly one error is expected, so the branch must not cause further messages about its
		// other pins or the graph.
		ASSERT_EQ(Errors.Num(), 1);
		EXPECT_NE(Errors[0].find("exec pins"), std::string::npos) << Errors[0];
		EXPECT_EQ(Blueprint->Status, BS_Error);

		// Pure nodes such as reroute knots are fine in an animation graph.
		Graph->RemoveNode(Branch);
		FGraphNodeCreator<UK2Node_Knot> KnotCreator(*Graph);
		KnotCreator.CreateNode(false);
		KnotCreator.Finalize();
		// The knot stays in the graph while the output pose is removed. A single error below
		// therefore proves both points: the knot adds none, and the missing pose is reported.
		Graph->RemoveNode(Root());
		Errors = CompileErrors(Blueprint);
		ASSERT_EQ(Errors.Num(), 1);
		EXPECT_NE(Errors[0].find("Output Pose"), std::string::npos) << Errors[0];
	}

	TEST_F(FAnimGraphTest, CompileReportsASharedPoseOutput)
	{
		UAnimGraphNode_TwoWayBlend* Source = Place<UAnimGraphNode_TwoWayBlend>(-600);
		UAnimGraphNode_TwoWayBlend* Reader = Place<UAnimGraphNode_TwoWayBlend>(-300);
		UEdGraphPin* Out = Source->FindPin(TEXT("Pose"), EGPD_Output);
		// Builds a valid chain, from Source through input A of Reader to the output pose. It
		// compiles cleanly first, so the later error can come only from the extra link.
		ASSERT_TRUE(Schema->TryCreateConnection(Reader->FindPin(TEXT("Pose"), EGPD_Output), Root()->FindPin(TEXT("Result"))));
		ASSERT_TRUE(Schema->TryCreateConnection(Out, Reader->FindPin(TEXT("A"))));
		EXPECT_TRUE(CompileErrors(Blueprint).IsEmpty());
		Out->MakeLinkTo(Reader->FindPin(TEXT("B"))); // as text import could leave it; the schema would have refused
		const TArray<std::string> Errors = CompileErrors(Blueprint);
		ASSERT_EQ(Errors.Num(), 1);
		// The count in the text is that of the links on Source's output, one to A and one to B of
		// the same node.
		EXPECT_NE(Errors[0].find("accepts one link but has 2"), std::string::npos) << Errors[0];
	}

	TEST_F(FAnimGraphTest, TemplateAnimBlueprintHasNoSkeleton)
	{
		// A null skeleton is what makes the Blueprint a template; nothing else is passed to ask
		// for one. The fixture's own Blueprint serves as the counterexample below.
		UAnimBlueprint* Template = MakeAnimBlueprint(TEXT("ABP_Template"), nullptr);
		ASSERT_NE(Template, nullptr);
		EXPECT_EQ(Template->TargetSkeleton, nullptr);
		EXPECT_TRUE(Template->bIsTemplate);
		EXPECT_NE(AnimGraphOf(Template), nullptr);
		EXPECT_NE(Blueprint->TargetSkeleton, nullptr);
		EXPECT_FALSE(Blueprint->bIsTemplate);
	}

	TEST_F(FAnimGraphTest, PoseNodesTravelAsTextIntoAnimationGraphsOnly)
	{
		UAnimGraphNode_TwoWayBlend* Blend = Place<UAnimGraphNode_TwoWayBlend>(-320);
		// Turns on a pin that is hidden by default, so the copy can match only if the visibility
		// flags travel with the text.
		Blend->ShowPinForProperties[1].bShowPin = true;
		Blend->ReconstructNode();
		Schema->TrySetDefaultValue(*Blend->FindPin(TEXT("Alpha")), TEXT("0.25"));
		ASSERT_TRUE(Schema->TryCreateConnection(Blend->FindPin(TEXT("Pose"), EGPD_Output), Root()->FindPin(TEXT("Result"))));
		FString Text;
		// Only the blend node is exported. It is linked to the output pose, which is not in the
		// set, so the import has to cope with a link whose other end is not in the text.
		FEdGraphUtilities::ExportNodesToText(TSet<UObject*>{ Blend }, Text);
		EXPECT_NE(Text.Find(TEXT("AnimGraphNode_TwoWayBlend")), INDEX_NONE);

		UAnimBlueprint* Other = MakeAnimBlueprint(TEXT("ABP_Other"), nullptr);
		TSet<UEdGraphNode*> Imported;
		// The target is the graph of another Blueprint, here a template without a skeleton, so the
		// text must not depend on where it came from.
		FEdGraphUtilities::ImportNodesFromText(AnimGraphOf(Other), Text, Imported);
		ASSERT_EQ(Imported.Num(), 1);
		UAnimGraphNode_TwoWayBlend* Copy = Cast<UAnimGraphNode_TwoWayBlend>(*Imported.CreateIterator());
		ASSERT_NE(Copy, nullptr);
		EXPECT_TRUE(Copy->ShowPinForProperties[1].bShowPin);
		// The pin is read before ReconstructNode and the property after it: the text carries the
		// value on the pin, and the rebuild moves it into Node.Alpha.
		EXPECT_FLOAT_EQ(FCString::Atof(*Copy->FindPin(TEXT("Alpha"))->DefaultValue), 0.25f);
		Copy->ReconstructNode();
		EXPECT_FLOAT_EQ(Copy->Node.Alpha, 0.25f);
		EXPECT_EQ(PinNames(Copy), PinNames(Blend));
		EXPECT_EQ(Copy->NodePosX, -320);

		TSet<UEdGraphNode*> Refused;
		// The same text is used again, so the empty result comes from the target graph and not
		// from faulty text.
		FEdGraphUtilities::ImportNodesFromText(FBlueprintEditorUtils::FindEventGraph(Other), Text, Refused);
		EXPECT_EQ(Refused.Num(), 0) << "pose nodes are refused by a Blueprint event graph";
	}
}

namespace
{
	// Walks the registered classes instead of a fixed list, so a newly added animation class is
	// covered without a change here.
	TEST_F(FAnimationTest, EveryAnimationClassLinksAndMakesADefaultObject)
	{
		TArray<UClass*> Classes;
		GetDerivedClasses(UObject::StaticClass(), Classes);
		int32 Made = 0;
		for (UClass* Class : Classes)
		{
			const FString Path = Class->GetPathName();
			const bool bAnimGraph = Path.StartsWith(TEXT("/Script/AnimGraph."));
			// The module prefix contains none of the three words, so the search decides by the
			// class name although it runs over the whole path. In the AnimGraph module no such
			// filter is needed, and each class counts.
			const bool bEngineAnimation = Path.StartsWith(TEXT("/Script/Engine.")) && (Path.Contains(TEXT("Anim")) || Path.Contains(TEXT("BlendSpace")) || Path.Contains(TEXT("Skeleton")));
			const bool bFactory = Path.StartsWith(TEXT("/Script/UnrealEd.")) && (Path.Contains(TEXT("Anim")) || Path.Contains(TEXT("BlendSpace")));
			if (bAnimGraph || bEngineAnimation || bFactory)
			{
				// Stops at the first class that has no default object and prints its path.
				ASSERT_NE(Class->GetDefaultObject(), nullptr) << Utf8(Path);
				++Made;
			}
		}
		// Guards against a filter that matches little or nothing, in which case the loop would
		// pass without testing anything. It is a lower limit, so added classes do not break it.
		EXPECT_GE(Made, 45);
	}
}
