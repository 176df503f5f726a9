// Fixtures of the editor layout tests: Blueprint and material graphs built through the editor's own objects and a
// plain test node with the pins a test asks for.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphSchema.h"
#include "Layout/OrvaneAILayout.h"
#include <gtest/gtest.h>

#include <string>


class UEdGraphNode_Comment;
class UK2Node_CustomEvent;
class UK2Node_CallFunction;

/** A node with exactly the pins a test gives it; its title is settable (short by default). */
class ULayoutTestNode : public UEdGraphNode
{
	DECLARE_CLASS(ULayoutTestNode, UEdGraphNode, CLASS_None, CASTCLASS_None, TEXT("/Script/EditorLayoutTests"), NO_API)
public:
	ULayoutTestNode() = default;
	FString Title = TEXT("Node");
	FText GetNodeTitle(ENodeTitleType::Type) const override { return FText::FromString(Title); }
};

namespace OrvaneLayoutTest
{
	std::string Utf8(const FString& Text);

	/** Pins of a test node: exec and integer pins on each side, created inputs first. */
	struct FPins
	{
		int32 ExecIn = 0;
		int32 ExecOut = 0;
		int32 DataIn = 0;
		int32 DataOut = 0;
	};

	class FLayoutTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		/** The event graph of a new Actor Blueprint. */
		UEdGraph* MakeBlueprintGraph(const TCHAR* Name = TEXT("BP_Layout"));
		/** A material editor graph (no nodes). */
		UEdGraph* MakeMaterialGraph();

		ULayoutTestNode* AddNode(UEdGraph* Graph, const TCHAR* Name, int32 X, int32 Y, const FPins& Pins);
		UEdGraphNode_Comment* AddComment(UEdGraph* Graph, int32 X, int32 Y, int32 Width, int32 Height);
		UK2Node_CustomEvent* AddCustomEvent(UEdGraph* Graph, const TCHAR* EventName, int32 X, int32 Y);
		UK2Node_CallFunction* AddPrint(UEdGraph* Graph, int32 X, int32 Y);

		static UEdGraphPin* ExecIn(UEdGraphNode* Node, int32 Index = 0);
		static UEdGraphPin* ExecOut(UEdGraphNode* Node, int32 Index = 0);
		static UEdGraphPin* DataIn(UEdGraphNode* Node, int32 Index = 0);
		static UEdGraphPin* DataOut(UEdGraphNode* Node, int32 Index = 0);
		static void Link(UEdGraphPin* From, UEdGraphPin* To);

		static bool Overlap(const UEdGraphNode* A, const UEdGraphNode* B);
		static bool AnyOverlap(const TArray<UEdGraphNode*>& Nodes);
		static int32 CountOfClass(const UEdGraph* Graph, const UClass* Class);
	};

	/** Positive-area overlap; touching edges do not count. */
	bool RectsOverlap(const FOrvaneAILayout::FRect& A, const FOrvaneAILayout::FRect& B);

	/**
	 * What a formatted graph must never show, one line each (empty when all hold): two node boxes that overlap, a
	 * comment box that overlaps a node or another comment box without holding it, an exec wire that runs backwards,
	 * a knot that is not in a column of its own wire (left of the wire's end, between the nodes' columns).
	 */
	std::string FormatViolations(const UEdGraph* Graph);
	/**
	 * Every wire segment that runs under a node, one line each (empty when none does): a wire is drawn from its
	 * output pin (right edge of its node) through the middle of each knot to its input pin (left edge), straight
	 * between them; a segment that crosses the inside of a node other than its two ends is reported. Wires running
	 * backward (in a cycle) are left out. OutSegments, when given, receives the number of segments looked at.
	 */
	std::string SegmentsUnderNodes(const UEdGraph* Graph, int32* OutSegments = nullptr);
	/** Name, place and stored size of a node, for failure messages. */
	std::string Describe(const UEdGraphNode* Node);

	/** Every node's place and size (comments by their stored size); knots by place only, since every run makes new ones. */
	struct FGraphState
	{
		TArray<FString> Nodes;
		TArray<FString> Knots;
		bool operator==(const FGraphState&) const = default;
	};
	FGraphState StateOf(const UEdGraph* Graph);
	/** The first difference between two states, for a failure message. */
	std::string FirstDifference(const FGraphState& Before, const FGraphState& After);
}
