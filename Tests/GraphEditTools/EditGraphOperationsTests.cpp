// edit_blueprint: pin defaults, node properties, optional-pin visibility and deletion.
#include "GraphEditToolsTestSupport.h"

#include "AnimGraphNode_Root.h"
#include "AnimGraphNode_SaveCachedPose.h"
#include "AnimGraphNode_TwoWayBlend.h"
#include "Animation/AnimBlueprint.h"
#include "Dom/JsonValue.h"
#include "K2Node_Composite.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_MacroInstance.h"
#include "Common/OrvaneAIUtils.h"
#include "StandIn/BlueprintCompilerSeams.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/StandardMacros.h"

using namespace GraphEditTest;

namespace
{
	// Adds helpers but no state of its own: Blueprint, Graph, Event and Print come from the base
	// fixture and are built anew for each test. The tests send JSON text to HandleEditGraph, read
	// the answer by result index, and then look at the live nodes to confirm what the answer says.
	class FEditOperationsTest : public FEventAndPrintTest
	{
	protected:
		FToolAnswer Edit(const FString& Blueprint, const FString& Operations, const TCHAR* Extra = TEXT(""))
		{
			// The arguments go into the JSON unescaped, so a quote or backslash in them would
			// break the body. Extra lands right after the operations array and must therefore
			// begin with a comma, as in ', "atomic": true'.
			return CallWithText(&FOrvaneAIModule::HandleEditGraph,
				FString::Printf(TEXT(R"({"blueprint": "%s", "operations": %s%s})"), *Blueprint, *Operations, Extra));
		}
		// Overload choice rests on the second argument: a TCHAR literal selects this one and is
		// taken as Extra, while an FString selects the other, where the first argument is the
		// Blueprint path. Passing extra fields as an FString here would turn the operations into a
		// path.
		FToolAnswer Edit(const FString& Operations, const TCHAR* Extra = TEXT("")) { return Edit(TEXT("/Game/Tests/BP_Test"), Operations, Extra); }

		static TSharedPtr<FJsonObject> Result(const FToolAnswer& Answer, int32 Index)
		{
			// Index counts entries of "results", in the order the operations were sent. The answer
			// must carry that array and have an entry at Index, so check bSuccess first.
			return Answer.Data->GetArrayField(TEXT("results"))[Index]->AsObject();
		}

		static FString PinDefault(const FString& Node, const TCHAR* PinName, const FString& Value)
		{
			// Value is sent as a JSON string whatever the pin's type, so numbers and colors reach
			// the handler as text and are judged there against the pin.
			return FString::Printf(TEXT(R"({"action": "set_pin_default", "node": "%s", "pin": "%s", "value": "%s"})"), *Node, PinName, *Value);
		}

	};
}

// One batch mixes a bad color, a good color, a bad float and an output pin. One success and three
// failures show that a refused operation does not stop those after it. The good operation spells
// the node in upper case and the pin in lower case, so it also covers lookup without regard to
// case.
TEST_F(FEditOperationsTest, PinDefaultsAreCheckedByTheSchemaAndReportedBeforeAndAfter)
{
	const FString Green = TEXT("(R=0.000000,G=1.000000,B=0.000000,A=1.000000)");
	const FToolAnswer Answer = Edit(FString::Printf(TEXT("[%s, %s, %s, %s]"),
		*PinDefault(Print->GetName(), TEXT("TextColor"), TEXT("not-a-color")),
		*PinDefault(Print->GetName().ToUpper(), TEXT("textcolor"), Green),
		*PinDefault(Print->GetName(), TEXT("Duration"), TEXT("abc")),
		*PinDefault(Print->GetName(), TEXT("ReturnValue"), TEXT("x"))));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_succeeded")), 1);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_failed")), 3);
	EXPECT_EQ(Result(Answer, 0)->GetStringField(TEXT("error_code")), TEXT("INVALID_DEFAULT"));
	EXPECT_TRUE(Result(Answer, 0)->GetStringField(TEXT("error")).StartsWith(FString::Printf(TEXT("Invalid default for %s.TextColor: "), *Print->GetName())));
	// The suggestion names the pin's type, which tells the caller what kind of value to send
	// instead.
	EXPECT_TRUE(Result(Answer, 0)->GetArrayField(TEXT("suggestions"))[0]->AsString().StartsWith(TEXT("Pin type is 'struct'")));
	EXPECT_EQ(Result(Answer, 1)->GetStringField(TEXT("new_value")), Green);
	EXPECT_TRUE(Result(Answer, 1)->HasField(TEXT("previous_value")));
	EXPECT_EQ(Result(Answer, 2)->GetStringField(TEXT("error_code")), TEXT("INVALID_DEFAULT"));
	EXPECT_EQ(Result(Answer, 3)->GetStringField(TEXT("error_code")), TEXT("PIN_NOT_FOUND")) << "output pins never take defaults";
	EXPECT_EQ(Result(Answer, 3)->GetStringField(TEXT("error")), FString::Printf(TEXT("Pin not found: %s.ReturnValue (input)"), *Print->GetName()));
	// Reads the pin itself, so the new_value in the answer is backed by a real change and the
	// refused color before it left nothing behind.
	EXPECT_EQ(Pin(Print, TEXT("TextColor"))->GetDefaultAsString(), Green);
}

// A float takes finite numbers within a float's range: the schema's check refuses the rest, and the compile's own
// check of the same pin would refuse them too.
TEST_F(FEditOperationsTest, FloatPinsRefuseNumbersTheirTypeCannotHold)
{
	// Taken from the live node, so the later comparison does not depend on what PrintString
	// declares as its default duration.
	const FString Before = Pin(Print, TEXT("Duration"))->GetDefaultAsString();
	// The first and third are not finite, 1e39 is above the largest float (about 3.4028e38), and
	// 0x10 is hexadecimal notation, which is refused here although 16 itself would fit.
	const TCHAR* const Refused[] = { TEXT("nan"), TEXT("1e39"), TEXT("-inf"), TEXT("0x10") };
	for (const TCHAR* Value : Refused)
	{
		// Each value gets its own call, so the check after the loop covers four separate refusals
		// and a failing one is named by its text.
		const FToolAnswer Answer = Edit(TEXT("[") + PinDefault(Print->GetName(), TEXT("Duration"), Value) + TEXT("]"));
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		EXPECT_EQ(Result(Answer, 0)->GetStringField(TEXT("error_code")), TEXT("INVALID_DEFAULT")) << Utf8(Value);
	}
	EXPECT_EQ(Pin(Print, TEXT("Duration"))->GetDefaultAsString(), Before) << "the pin is not touched";
	// 3.4e38 lies just below the float limit of about 3.4028e38, so it pins the upper edge from
	// the accepted side, as 1e39 does from the refused side.
	const FToolAnswer Largest = Edit(TEXT("[") + PinDefault(Print->GetName(), TEXT("Duration"), TEXT("3.4e38")) + TEXT("]"));
	EXPECT_TRUE(Result(Largest, 0)->GetBoolField(TEXT("success"))) << Utf8(Largest.Raw);
}

TEST_F(FEditOperationsTest, ObjectPinsTakeAFullPathOrNone)
{
	// PrintString has no object input to test with, so a call of IsValid supplies the pin
	// "Object".
	UK2Node_CallFunction* IsValid = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("IsValid"), 800, 0);
	const FString Name = IsValid->GetName();
	// The missing asset comes first and the two ways of clearing follow: the word none, here in
	// lower case, and an empty string. Both must count as success, not as an object that could not
	// be found.
	const FToolAnswer Answer = Edit(FString::Printf(TEXT("[%s, %s, %s]"),
		*PinDefault(Name, TEXT("Object"), TEXT("/Game/Nope/Missing.Missing")),
		*PinDefault(Name, TEXT("Object"), TEXT("none")),
		*PinDefault(Name, TEXT("Object"), TEXT(""))));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Result(Answer, 0)->GetStringField(TEXT("error")), FString::Printf(
		TEXT("Invalid default for %s.Object: Object not found: '/Game/Nope/Missing.Missing' (expected a full object path, or 'None' to clear)"), *Name));
	EXPECT_TRUE(Result(Answer, 1)->GetBoolField(TEXT("success")));
	EXPECT_TRUE(Result(Answer, 2)->GetBoolField(TEXT("success")));
	// The missing path must not leave an object on the pin, and both clearing forms must end with
	// a null reference, not with text kept as a default.
	EXPECT_EQ(Pin(IsValid, TEXT("Object"))->DefaultObject, nullptr);
}

TEST_F(FEditOperationsTest, NodePropertiesFollowADottedPathThroughStructs)
{
	UAnimBlueprint* Anim = MakeAnimBlueprint();
	UEdGraph* AnimGraph = OrvaneAIUtils::FindAnimGraph(Anim);
	ASSERT_NE(AnimGraph, nullptr);
	UAnimGraphNode_TwoWayBlend* Blend = AddNode<UAnimGraphNode_TwoWayBlend>(AnimGraph, [](UAnimGraphNode_TwoWayBlend*) {});
	UAnimGraphNode_SaveCachedPose* Cache = AddNode<UAnimGraphNode_SaveCachedPose>(AnimGraph, [](UAnimGraphNode_SaveCachedPose*) {});
	const FString Path = Anim->GetPathName();
	const FString B = Blend->GetName();
	// A null Code marks a row that must succeed. An empty Message means that just the error code
	// is compared, which keeps the wording of value errors out of the test.
	struct FCase { FString Property; FString Value; const TCHAR* Code; FString Message; };
	// The succeeding row must stay first: it expects False to become True, and the rows after it
	// run against the same node. The error text shows how far the path got: "Nope" is reported
	// against the node's class, "Node.Nope" against the struct member Node, and
	// "NodeComment.Length" fails because a string has no members to descend into.
	const TArray<FCase> Cases = {
		{ TEXT("node.balwaysupdatechildren"), TEXT("true"), nullptr, FString() },
		{ TEXT("Nope"), TEXT("1"), TEXT("PROPERTY_NOT_FOUND"), TEXT("Property 'Nope' not found on AnimGraphNode_TwoWayBlend") },
		{ TEXT("Node.Nope"), TEXT("1"), TEXT("PROPERTY_NOT_FOUND"), TEXT("Property 'Nope' not found on Node") },
		{ TEXT("NodeComment.Length"), TEXT("1"), TEXT("PROPERTY_NOT_FOUND"), TEXT("Property 'NodeComment' is not a struct; cannot descend into 'Length'") },
		{ TEXT(".."), TEXT("1"), TEXT("PROPERTY_NOT_FOUND"), TEXT("Property path '..' did not resolve") },
		{ TEXT("Node.bAlwaysUpdateChildren"), TEXT("true garbage"), TEXT("INVALID_PROPERTY_VALUE"), FString() },
		{ TEXT("Node.bAlwaysUpdateChildren"), TEXT("maybe"), TEXT("INVALID_PROPERTY_VALUE"), FString() },
		{ TEXT(""), TEXT("1"), TEXT("MISSING_FIELD"), TEXT("'property' is required for set_node_property") },
	};
	for (const FCase& Case : Cases)
	{
		// One operation per call, so the outcome of a row is at index 0 every time.
		const FToolAnswer Answer = Edit(Path, FString::Printf(TEXT(R"([{"action": "set_node_property", "node": "%s", "property": "%s", "value": "%s"}])"),
			*B, *Case.Property, *Case.Value));
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		const TSharedPtr<FJsonObject> Outcome = Result(Answer, 0);
		if (!Case.Code)
		{
			EXPECT_TRUE(Outcome->GetBoolField(TEXT("success"))) << Utf8(Answer.Raw);
			EXPECT_EQ(Outcome->GetStringField(TEXT("previous_value")), TEXT("False"));
			EXPECT_EQ(Outcome->GetStringField(TEXT("new_value")), TEXT("True"));
			continue;
		}
		EXPECT_EQ(Outcome->GetStringField(TEXT("error_code")), Case.Code) << Utf8(Case.Property);
		if (!Case.Message.IsEmpty()) { EXPECT_EQ(Outcome->GetStringField(TEXT("error")), Case.Message); }
	}
	// The first row of the table left this true. Without the reset, a parser that took the leading
	// "true" of "true garbage" and stored it before refusing the rest would go unnoticed, since
	// the value would be true either way.
	Blend->Node.bAlwaysUpdateChildren = false;
	const FToolAnswer Refused = Edit(Path, FString::Printf(TEXT(R"([{"action": "set_node_property", "node": "%s", "property": "Node.bAlwaysUpdateChildren", "value": "true garbage"}])"), *B));
	EXPECT_EQ(Result(Refused, 0)->GetStringField(TEXT("error_code")), TEXT("INVALID_PROPERTY_VALUE"));
	EXPECT_FALSE(Blend->Node.bAlwaysUpdateChildren) << "a refused value leaves the property as it was";

	// CacheName sits directly on the node, so this covers a path of a single name and a string
	// value, on a node other than the blend.
	const FToolAnswer Named = Edit(Path, FString::Printf(TEXT(R"([{"action": "set_node_property", "node": "%s", "property": "CacheName", "value": "Locomotion"}])"), *Cache->GetName()));
	EXPECT_TRUE(Result(Named, 0)->GetBoolField(TEXT("success"))) << Utf8(Named.Raw);
	EXPECT_EQ(Cache->CacheName, TEXT("Locomotion"));
}

TEST_F(FEditOperationsTest, NodeGuidsAndGraphReferencesAreNeverSet)
{
	// Has to run before the LoadObject below, which looks up the macro library by its path and
	// uses the first macro graph in it.
	UE::StandIn::EnsureStandardMacroLibraries();
	UK2Node_Composite* Collapsed = AddNode<UK2Node_Composite>(Graph, [](UK2Node_Composite*) {});
	// AddNode runs this setup before it finalizes the node. The macro graph must be known by then,
	// because a macro instance takes its pins from that graph.
	UK2Node_MacroInstance* Loop = AddNode<UK2Node_MacroInstance>(Graph, [](UK2Node_MacroInstance* Node)
	{
		Node->SetMacroGraph(LoadObject<UBlueprint>(nullptr, TEXT("/Engine/EditorBlueprintResources/StandardMacros.StandardMacros"))->MacroGraphs[0]);
	});
	// The graph and the GUID are captured before any edit, so the checks at the end compare
	// against the state the refused operations started from.
	const UEdGraph* Macro = Loop->GetMacroGraph();
	const FGuid PrintGuid = Print->NodeGuid;
	const FString EventGuid = Event->NodeGuid.ToString(EGuidFormats::Digits);
	const FString GraphPath = Graph->GetPathName();
	struct FCase { FString Node; const TCHAR* Property; FString Value; };
	// The protected properties are tried whole and through a member: NodeGuid and its part A,
	// MacroGraphReference and two of its fields. A guard that looked just at the full path or at
	// the last name would let some of these rows through. The values are an existing GUID, a
	// number and an existing graph's path, so the refusal is about the property and not about a
	// malformed value.
	const FCase Cases[] = {
		{ Print->GetName(), TEXT("NodeGuid"), EventGuid },
		{ Print->GetName(), TEXT("nodeguid.A"), TEXT("7") },
		{ Collapsed->GetName(), TEXT("BoundGraph"), GraphPath },
		{ Loop->GetName(), TEXT("MacroGraphReference"), FString::Printf(TEXT("(MacroGraph=%s)"), *GraphPath) },
		{ Loop->GetName(), TEXT("MacroGraphReference.MacroGraph"), GraphPath },
		{ Loop->GetName(), TEXT("MacroGraphReference.GraphGuid"), EventGuid },
	};
	for (const FCase& Case : Cases)
	{
		const FToolAnswer Answer = Edit(FString::Printf(TEXT(R"([{"action": "set_node_property", "node": "%s", "property": "%s", "value": "%s"}])"), *Case.Node, Case.Property, *Case.Value));
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		// The code differs from PROPERTY_NOT_FOUND and INVALID_PROPERTY_VALUE on purpose: the
		// property exists, but may not be written by this operation.
		EXPECT_EQ(Result(Answer, 0)->GetStringField(TEXT("error_code")), TEXT("PROPERTY_NOT_SETTABLE")) << Utf8(Case.Property) << Utf8(Answer.Raw);
	}
	// An error code alone would not show that nothing was written, so the live nodes are compared
	// as well.
	EXPECT_EQ(Print->NodeGuid, PrintGuid);
	EXPECT_EQ(Collapsed->BoundGraph, nullptr);
	EXPECT_EQ(Loop->GetMacroGraph(), Macro);
}

TEST_F(FEditOperationsTest, PinVisibilityOnAnimationNodes)
{
	UAnimBlueprint* Anim = MakeAnimBlueprint();
	UEdGraph* AnimGraph = OrvaneAIUtils::FindAnimGraph(Anim);
	UAnimGraphNode_TwoWayBlend* Blend = AddNode<UAnimGraphNode_TwoWayBlend>(AnimGraph, [](UAnimGraphNode_TwoWayBlend*) {});
	// Last() below needs at least one entry, so an empty list has to end the test here.
	ASSERT_FALSE(Blend->ShowPinForProperties.IsEmpty());
	// The last optional pin is made untoggleable by hand, to have a fixed pin whatever the node
	// class declares. Its name and state are copied before the edit, so later checks do not read
	// through a reference into an array the node may rebuild.
	FOptionalPinFromProperty& Fixed = Blend->ShowPinForProperties.Last();
	Fixed.bCanToggleVisibility = false;
	const FString Fixed_ = Fixed.PropertyName.ToString();
	const bool bFixedShown = Fixed.bShowPin;
	const FString B = Blend->GetName();
	const FString Path = Anim->GetPathName();

	// Five operations on one node: hide Alpha, show it again by leaving out "visible", ask the
	// fixed pin for its present state, ask it for the opposite, and name an unknown property. If
	// the fixed pin is shown, the third sends true and succeeds, and the fourth sends false and
	// fails.
	const FToolAnswer Answer = Edit(Path, FString::Printf(TEXT(R"([
		{"action": "set_pin_visibility", "node": "%s", "property": "alpha", "visible": false},
		{"action": "set_pin_visibility", "node": "%s", "property": "Alpha"},
		{"action": "set_pin_visibility", "node": "%s", "property": "%s", "visible": %s},
		{"action": "set_pin_visibility", "node": "%s", "property": "%s", "visible": %s},
		{"action": "set_pin_visibility", "node": "%s", "property": "Nope"}])"),
		*B, *B, *B, *Fixed_, bFixedShown ? TEXT("true") : TEXT("false"), *B, *Fixed_, bFixedShown ? TEXT("false") : TEXT("true"), *B));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_TRUE(Result(Answer, 0)->GetBoolField(TEXT("success")));
	EXPECT_FALSE(Result(Answer, 0)->GetBoolField(TEXT("visible")));
	EXPECT_TRUE(Result(Answer, 1)->GetBoolField(TEXT("visible"))) << "visible defaults to true";
	EXPECT_TRUE(Result(Answer, 2)->GetBoolField(TEXT("success"))) << "a fixed pin already in the requested state";
	EXPECT_EQ(Result(Answer, 3)->GetStringField(TEXT("error")), FString::Printf(TEXT("Pin '%s' on '%s' cannot toggle visibility"), *Fixed_, *B));
	// The error lists the properties that can be toggled, starting with Alpha, so the caller can
	// correct the name without another query.
	EXPECT_TRUE(Result(Answer, 4)->GetStringField(TEXT("error")).StartsWith(FString::Printf(TEXT("No toggleable pin property 'Nope' on '%s'. Available: Alpha"), *B)));

	// Event lives in the ordinary event graph of BP_Test, so this takes the short Edit overload.
	// The message names the node's class to explain why the operation does not apply.
	const FToolAnswer OnEvent = Edit(FString::Printf(TEXT(R"([{"action": "set_pin_visibility", "node": "%s", "property": "x"}])"), *Event->GetName()));
	EXPECT_EQ(Result(OnEvent, 0)->GetStringField(TEXT("error")),
		FString::Printf(TEXT("set_pin_visibility only applies to animation nodes; '%s' is a K2Node_CustomEvent"), *Event->GetName()));
}

TEST_F(FEditOperationsTest, DeleteNodeRemovesItForTheRestOfTheBatchAndAtomicBringsItBack)
{
	// Rollback relies on the editor's transaction system, so the engine has to exist before the
	// atomic batch runs.
	UE::StandIn::CreateEditorEngine();
	const FString Name = Print->GetName();
	const FString Delete = FString::Printf(TEXT(R"({"action": "delete_node", "node": "%s"})"), *Name);
	// The second operation addresses the node the first has just deleted. It must fail, which
	// shows that deletion takes effect inside the batch, and that failure is also what sets off
	// the rollback.
	const FToolAnswer Atomic = Edit(FString::Printf(TEXT("[%s, %s]"), *Delete, *PinDefault(Name, TEXT("Duration"), TEXT("2.0"))), TEXT(R"(, "atomic": true)"));
	ASSERT_TRUE(Atomic.bSuccess) << Utf8(Atomic.Raw);
	EXPECT_TRUE(Result(Atomic, 0)->GetBoolField(TEXT("success")));
	EXPECT_EQ(Result(Atomic, 1)->GetStringField(TEXT("error")), FString::Printf(TEXT("Node not found: %s"), *Name));
	EXPECT_TRUE(Atomic.Data->GetBoolField(TEXT("rolled_back")));
	// Compares the pointer, not the name: the same node object has to be back in the graph, not a
	// copy of it.
	EXPECT_TRUE(Graph->Nodes.Contains(Print)) << "the rollback brought the deleted node back";

	// Counted from here so that rebuilds caused by the atomic batch are left out. The same Delete
	// text can be used again because the rollback restored the node under its old name.
	const int32 RebuildsBefore = UE::StandIn::GetSkeletonRebuildCount();
	const FToolAnswer Plain = Edit(FString::Printf(TEXT("[%s]"), *Delete));
	EXPECT_TRUE(Result(Plain, 0)->GetBoolField(TEXT("success")));
	EXPECT_FALSE(Graph->Nodes.Contains(Print));
	// Allows up to two rebuilds for the batch as a whole, so the count leaves no room for a run of
	// extra rebuilds made by the deletion itself.
	EXPECT_LE(UE::StandIn::GetSkeletonRebuildCount() - RebuildsBefore, 2) << "a deletion leaves the class rebuild to the batch's end";
	UE::StandIn::DestroyEditorEngine();
}

TEST_F(FEditOperationsTest, DeleteNodeRefusesNodesTheEditorKeeps)
{
	UAnimBlueprint* Anim = MakeAnimBlueprint();
	UEdGraph* AnimGraph = OrvaneAIUtils::FindAnimGraph(Anim);
	// FindByPredicate returns a pointer to the array element, or null if there is no match. The
	// element is itself a node pointer, hence the double dereference below.
	const auto* Root = AnimGraph->Nodes.FindByPredicate([](const UEdGraphNode* Node) { return Node && Node->IsA<UAnimGraphNode_Root>(); });
	ASSERT_NE(Root, nullptr);
	const FToolAnswer Answer = Edit(Anim->GetPathName(), FString::Printf(TEXT(R"([{"action": "delete_node", "node": "%s"}])"), *(*Root)->GetName()));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// The refusal is an outcome of the operation, so the call as a whole still succeeds and the
	// code is found in the result.
	EXPECT_EQ(Result(Answer, 0)->GetStringField(TEXT("error_code")), TEXT("NODE_NOT_DELETABLE"));
	EXPECT_TRUE(Result(Answer, 0)->GetStringField(TEXT("error")).Contains((*Root)->GetName()));
	EXPECT_TRUE(AnimGraph->Nodes.Contains(*Root));
}
