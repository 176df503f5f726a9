// The K2 schema: the connection table, relinking, conversions, default values and type text.
#include "BlueprintTestSupport.h"

#include "EdGraphSchema_K2.h"
#include "K2Node_CallFunction.h"
#include "K2Node_Event.h"
#include "K2Node_ExecutionSequence.h"
#include "K2Node_IfThenElse.h"
#include "K2Node_Knot.h"
#include "K2Node_VariableGet.h"

using namespace UE::StandIn::Test;

namespace
{
	using K2 = UEdGraphSchema_K2;

	// Fixture that gives each test a new actor Blueprint, its event graph and the K2 schema. Tests
	// place nodes or bare typed pins in that graph, then put pairs of pins to the schema and
	// compare its answer, or the links it leaves, with a table.
	class FK2SchemaTest : public FBlueprintTest
	{
	protected:
		// The base set-up comes first, before a Blueprint is made. Schema is the class default
		// object, which is enough because the tests ask it questions and keep no state in it.
		void SetUp() override
		{
			FBlueprintTest::SetUp();
			Blueprint = MakeActorBlueprint();
			Graph = EventGraph(Blueprint);
			Schema = GetDefault<K2>();
		}

		// For nodes that need no set-up before their pins exist. A call node does need it and goes
		// through PlaceCall.
		template <typename NodeType>
		NodeType* Place()
		{
			FGraphNodeCreator<NodeType> Creator(*Graph);
			NodeType* Node = Creator.CreateNode();
			Creator.Finalize();
			return Node;
		}

		// The function is set before Finalize because the node builds its pins from the function's
		// signature. The class path must name a class that can be found, since the result is used
		// at once.
		UK2Node_CallFunction* PlaceCall(const TCHAR* ClassPath, const TCHAR* Function)
		{
			FGraphNodeCreator<UK2Node_CallFunction> Creator(*Graph);
			UK2Node_CallFunction* Node = Creator.CreateNode();
			Node->SetFromFunction(FindClass(ClassPath)->FindFunctionByName(FName(Function)));
			Creator.Finalize();
			return Node;
		}

		/** A node with one pin of the type, for type-pair rows. */
		UEdGraphPin* DataPin(EEdGraphPinDirection Direction, const FEdGraphPinType& Type)
		{
			// Each call places its own knot, used here just as a carrier. Two pins made this way
			// sit on different nodes, so the rule against linking a node to itself cannot decide a
			// row about types.
			UK2Node_Knot* Node = Place<UK2Node_Knot>();
			return Node->CreatePin(Direction, Type, FName(TEXT("Value")));
		}

		// The object comes before the subcategory, so real types pass nullptr in between, as in
		// Type(K2::PC_Real, nullptr, K2::PC_Double).
		static FEdGraphPinType Type(FName Category, UObject* SubObject = nullptr, FName SubCategory = NAME_None, EPinContainerType Container = EPinContainerType::None)
		{
			FEdGraphPinType Result;
			Result.PinCategory = Category;
			Result.PinSubCategory = SubCategory;
			Result.PinSubCategoryObject = SubObject;
			Result.ContainerType = Container;
			return Result;
		}

		UBlueprint* Blueprint = nullptr;
		UEdGraph* Graph = nullptr;
		const K2* Schema = nullptr;
	};
}

TEST_F(FK2SchemaTest, ConnectionTable)
{
	UK2Node_IfThenElse* BranchA = Place<UK2Node_IfThenElse>();
	UK2Node_IfThenElse* BranchB = Place<UK2Node_IfThenElse>();
	UK2Node_ExecutionSequence* Sequence = Place<UK2Node_ExecutionSequence>();
	UEdGraphPin* ThenA = BranchA->GetThenPin();
	UEdGraphPin* ElseA = BranchA->GetElsePin();
	UEdGraphPin* ExecB = BranchB->GetExecPin();
	UEdGraphPin* CondB = BranchB->GetConditionPin();
	UEdGraphPin* SeqExec = Sequence->GetExecPin();

	// Case is printed when a row fails; without it a mismatch in the loop would not show which
	// pair was asked about.
	struct FRow
	{
		const char* Case;
		const UEdGraphPin* A;
		const UEdGraphPin* B;
		ECanCreateConnectionResponse Expected;
	};
	// These rows are asked before any link exists, so a break response cannot appear. Each asks
	// about a pair without connecting it, which keeps the rows independent of their order.
	const FRow Fresh[] = {
		{ "exec output to exec input", ThenA, ExecB, CONNECT_RESPONSE_MAKE },
		{ "exec input to exec output (argument order)", ExecB, ThenA, CONNECT_RESPONSE_MAKE },
		{ "output to output", ThenA, ElseA, CONNECT_RESPONSE_DISALLOW },
		{ "input to input", ExecB, CondB, CONNECT_RESPONSE_DISALLOW },
		{ "exec to data", ThenA, CondB, CONNECT_RESPONSE_DISALLOW },
		{ "same node", ThenA, BranchA->GetExecPin(), CONNECT_RESPONSE_DISALLOW },
		{ "same pin", ThenA, ThenA, CONNECT_RESPONSE_DISALLOW },
		{ "null", ThenA, nullptr, CONNECT_RESPONSE_DISALLOW },
	};
	for (const FRow& Row : Fresh)
	{
		EXPECT_EQ(Schema->CanCreateConnection(Row.A, Row.B).Response, Row.Expected) << Row.Case;
	}

	// An exec output holds one link: linking it again breaks the old one; exec inputs take many.
	ASSERT_TRUE(Schema->TryCreateConnection(ThenA, ExecB));
	// The suffix names the argument whose links would break, not a direction. ThenA is linked to
	// ExecB, so it answers A when passed first and B when passed second in the next line.
	EXPECT_EQ(Schema->CanCreateConnection(ThenA, SeqExec).Response, CONNECT_RESPONSE_BREAK_OTHERS_A);
	EXPECT_EQ(Schema->CanCreateConnection(SeqExec, ThenA).Response, CONNECT_RESPONSE_BREAK_OTHERS_B);
	// ExecB still holds the link from ThenA here, yet a second exec output may join it without
	// breaking anything.
	EXPECT_EQ(Schema->CanCreateConnection(ElseA, ExecB).Response, CONNECT_RESPONSE_MAKE);
	ASSERT_TRUE(Schema->TryCreateConnection(ThenA, SeqExec));
	// The old link must be gone from both ends: ExecB lists nothing, and ThenA lists the sequence
	// alone.
	EXPECT_TRUE(ExecB->LinkedTo.IsEmpty());
	EXPECT_EQ(ThenA->LinkedTo.Num(), 1);
	EXPECT_EQ(ThenA->LinkedTo[0], SeqExec);

	// Relinking the same pair answers by the same rules and never doubles the link.
	EXPECT_EQ(Schema->CanCreateConnection(ThenA, SeqExec).Response, CONNECT_RESPONSE_BREAK_OTHERS_A);
	// Succeeds although the pair is linked already. The counts below check both ends, since a
	// doubled link could show up on either.
	ASSERT_TRUE(Schema->TryCreateConnection(ThenA, SeqExec));
	EXPECT_EQ(ThenA->LinkedTo.Num(), 1);
	EXPECT_EQ(SeqExec->LinkedTo.Num(), 1);

	// A data input holds one link.
	UEdGraphPin* BoolOut1 = DataPin(EGPD_Output, Type(K2::PC_Boolean));
	UEdGraphPin* BoolOut2 = DataPin(EGPD_Output, Type(K2::PC_Boolean));
	ASSERT_TRUE(Schema->TryCreateConnection(BoolOut1, CondB));
	// CondB holds the link from BoolOut1 and is the second argument here, hence B; the swapped
	// call below gives A. This mirrors the exec case, with the limit on the input instead of the
	// output.
	EXPECT_EQ(Schema->CanCreateConnection(BoolOut2, CondB).Response, CONNECT_RESPONSE_BREAK_OTHERS_B);
	EXPECT_EQ(Schema->CanCreateConnection(CondB, BoolOut2).Response, CONNECT_RESPONSE_BREAK_OTHERS_A);
	ASSERT_TRUE(Schema->TryCreateConnection(BoolOut2, CondB));
	EXPECT_TRUE(BoolOut1->LinkedTo.IsEmpty());
	EXPECT_EQ(CondB->LinkedTo.Num(), 1);

	// A pin that cannot be connected.
	ElseA->bNotConnectable = true;
	// The same pair answered MAKE earlier in this test, so the flag is what turns the answer into
	// a refusal.
	EXPECT_EQ(Schema->CanCreateConnection(ElseA, ExecB).Response, CONNECT_RESPONSE_DISALLOW);
	// A refused connection changes nothing.
	const int32 Changes = Graph->StandInGetChangeCount();
	// An exec output and a boolean input can't be linked. The graph's change count is compared as
	// well, because a refusal that still notified the graph would pass a check of the links alone.
	EXPECT_FALSE(Schema->TryCreateConnection(ThenA, CondB));
	EXPECT_EQ(Graph->StandInGetChangeCount(), Changes);
}

TEST_F(FK2SchemaTest, DataTypeTable)
{
	UClass* Actor = FindClass(TEXT("/Script/Engine.Actor"));
	UClass* Pawn = FindClass(TEXT("/Script/Engine.Pawn"));
	UObject* Vector = FindObject<UScriptStruct>(nullptr, TEXT("/Script/CoreUObject.Vector"));
	UObject* Rotator = FindObject<UScriptStruct>(nullptr, TEXT("/Script/CoreUObject.Rotator"));
	// Stops on a failed lookup. With a null object the struct and object rows would compare
	// untyped pins and no longer test what their names say.
	ASSERT_TRUE(Actor && Pawn && Vector && Rotator);

	struct FRow
	{
		const char* Case;
		FEdGraphPinType Output;
		FEdGraphPinType Input;
		ECanCreateConnectionResponse Expected;
	};
	// Each row reads from output to input, and the direction matters: a Pawn fits an Actor input,
	// but an Actor does not fit a Pawn input. Float and double join directly, while int to double
	// needs a conversion node. Conversions also go one way, as bool to string is offered and
	// string to bool is refused.
	const FRow Rows[] = {
		{ "int to int", Type(K2::PC_Int), Type(K2::PC_Int), CONNECT_RESPONSE_MAKE },
		{ "float to double", Type(K2::PC_Real, nullptr, K2::PC_Float), Type(K2::PC_Real, nullptr, K2::PC_Double), CONNECT_RESPONSE_MAKE },
		{ "double to float", Type(K2::PC_Real, nullptr, K2::PC_Double), Type(K2::PC_Real, nullptr, K2::PC_Float), CONNECT_RESPONSE_MAKE },
		{ "child object to parent", Type(K2::PC_Object, Pawn), Type(K2::PC_Object, Actor), CONNECT_RESPONSE_MAKE },
		{ "parent object to child", Type(K2::PC_Object, Actor), Type(K2::PC_Object, Pawn), CONNECT_RESPONSE_DISALLOW },
		{ "equal structs", Type(K2::PC_Struct, Vector), Type(K2::PC_Struct, Vector), CONNECT_RESPONSE_MAKE },
		{ "different structs", Type(K2::PC_Struct, Vector), Type(K2::PC_Struct, Rotator), CONNECT_RESPONSE_DISALLOW },
		{ "wildcard to int", Type(K2::PC_Wildcard), Type(K2::PC_Int), CONNECT_RESPONSE_MAKE },
		{ "array to single", Type(K2::PC_Int, nullptr, NAME_None, EPinContainerType::Array), Type(K2::PC_Int), CONNECT_RESPONSE_DISALLOW },
		{ "array to array", Type(K2::PC_Int, nullptr, NAME_None, EPinContainerType::Array), Type(K2::PC_Int, nullptr, NAME_None, EPinContainerType::Array), CONNECT_RESPONSE_MAKE },
		{ "int to real converts", Type(K2::PC_Int), Type(K2::PC_Real, nullptr, K2::PC_Double), CONNECT_RESPONSE_MAKE_WITH_CONVERSION_NODE },
		{ "bool to string converts", Type(K2::PC_Boolean), Type(K2::PC_String), CONNECT_RESPONSE_MAKE_WITH_CONVERSION_NODE },
		{ "string to bool refused", Type(K2::PC_String), Type(K2::PC_Boolean), CONNECT_RESPONSE_DISALLOW },
		{ "vector to string refused", Type(K2::PC_Struct, Vector), Type(K2::PC_String), CONNECT_RESPONSE_DISALLOW },
	};
	for (const FRow& Row : Rows)
	{
		// New pins for each row carry no links, so the response depends on the two types alone.
		const UEdGraphPin* Output = DataPin(EGPD_Output, Row.Output);
		const UEdGraphPin* Input = DataPin(EGPD_Input, Row.Input);
		EXPECT_EQ(Schema->CanCreateConnection(Output, Input).Response, Row.Expected) << Row.Case;
	}
}

TEST_F(FK2SchemaTest, ConversionInsertsACallMidwayAndBreaksTheInputsOldLink)
{
	UEdGraphPin* IntOut = DataPin(EGPD_Output, Type(K2::PC_Int));
	UEdGraphPin* OtherRealOut = DataPin(EGPD_Output, Type(K2::PC_Real, nullptr, K2::PC_Double));
	UEdGraphPin* RealIn = DataPin(EGPD_Input, Type(K2::PC_Real, nullptr, K2::PC_Double));
	// The positions are set so that the midpoint is easy to check: (0 + 400) / 2 = 200, where the
	// conversion node is expected below.
	IntOut->GetOwningNode()->NodePosX = 0;
	RealIn->GetOwningNode()->NodePosX = 400;
	// Fills the input first, so that the conversion has an old link to break.
	ASSERT_TRUE(Schema->TryCreateConnection(OtherRealOut, RealIn));
	// Counted after the three carrier nodes are placed, so the difference is exactly what the
	// connection adds.
	const int32 NodesBefore = Graph->Nodes.Num();
	ASSERT_TRUE(Schema->TryCreateConnection(IntOut, RealIn));
	ASSERT_EQ(Graph->Nodes.Num(), NodesBefore + 1);
	// New nodes are appended to the graph, so the conversion is the last one.
	UK2Node_CallFunction* Conversion = Cast<UK2Node_CallFunction>(Graph->Nodes.Last());
	ASSERT_NE(Conversion, nullptr);
	EXPECT_EQ(Utf8(Conversion->GetFunctionName().ToString()), "Conv_IntToDouble");
	EXPECT_EQ(Conversion->NodePosX, 200);
	// The whole path is checked from both ends: IntOut leads to the conversion node and RealIn is
	// fed by it, with no direct link between the two.
	ASSERT_EQ(RealIn->LinkedTo.Num(), 1);
	EXPECT_EQ(RealIn->LinkedTo[0]->GetOwningNode(), Conversion);
	EXPECT_TRUE(OtherRealOut->LinkedTo.IsEmpty());
	ASSERT_EQ(IntOut->LinkedTo.Num(), 1);
	EXPECT_EQ(IntOut->LinkedTo[0]->GetOwningNode(), Conversion);
}

TEST_F(FK2SchemaTest, SelfPinTakesTheFunctionsOwnerOrAChild)
{
	// An instance function: its target has to come from somewhere, so the self pin is visible and
	// typed with the owning class.
	UK2Node_CallFunction* SetLocation = PlaceCall(TEXT("/Script/Engine.SceneComponent"), TEXT("K2_SetRelativeLocation"));
	UEdGraphPin* Self = SetLocation->FindPin(K2::PN_Self);
	ASSERT_NE(Self, nullptr);
	EXPECT_FALSE(Self->bHidden);
	// A static mesh component descends from SceneComponent, so it can be the target. An actor has
	// components but is not one, so it is refused.
	const UEdGraphPin* Component = DataPin(EGPD_Output, Type(K2::PC_Object, FindClass(TEXT("/Script/Engine.StaticMeshComponent"))));
	const UEdGraphPin* Actor = DataPin(EGPD_Output, Type(K2::PC_Object, FindClass(TEXT("/Script/Engine.Actor"))));
	EXPECT_EQ(Schema->CanCreateConnection(Component, Self).Response, CONNECT_RESPONSE_MAKE);
	EXPECT_EQ(Schema->CanCreateConnection(Actor, Self).Response, CONNECT_RESPONSE_DISALLOW);

	// A static library function needs no target from the user. Its self pin exists but is hidden
	// and already filled with a default object.
	UK2Node_CallFunction* Print = PlaceCall(TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	const UEdGraphPin* LibrarySelf = Print->FindPin(K2::PN_Self);
	ASSERT_NE(LibrarySelf, nullptr);
	EXPECT_TRUE(LibrarySelf->bHidden);
	EXPECT_NE(LibrarySelf->DefaultObject, nullptr);
	// The pin starts with the default value that the function declares for this parameter.
	EXPECT_EQ(Utf8(Print->FindPin(TEXT("InString"))->DefaultValue), "Hello");
	EXPECT_EQ(Utf8(Print->GetNodeTitle(ENodeTitleType::FullTitle).ToString()), "Print String");
	// The K2_ prefix does not appear in the title. The second line names the target class, and the
	// library call above has no such line.
	EXPECT_EQ(Utf8(SetLocation->GetNodeTitle(ENodeTitleType::FullTitle).ToString()), "SetRelativeLocation\nTarget is Scene Component");
}

TEST_F(FK2SchemaTest, DefaultValueChecks)
{
	UObject* Vector = FindObject<UScriptStruct>(nullptr, TEXT("/Script/CoreUObject.Vector"));
	UObject* Color = FindObject<UScriptStruct>(nullptr, TEXT("/Script/CoreUObject.LinearColor"));
	struct FRow
	{
		FEdGraphPinType Type;
		const TCHAR* Value;
		bool bValid;
	};
	// The limits are tested from both sides. 3000000000 is above the int maximum of 2147483647 but
	// fits int64; a byte ends at 255; 1e39 is too large for a float but not for a double. Struct
	// values are checked part by part, so one bad component, such as nan in 1,nan,3, refuses the
	// whole text.
	const FRow Rows[] = {
		{ Type(K2::PC_Boolean), TEXT("TRUE"), true },
		{ Type(K2::PC_Boolean), TEXT("yes"), false },
		{ Type(K2::PC_Int), TEXT("-42"), true },
		{ Type(K2::PC_Int), TEXT("3000000000"), false },
		{ Type(K2::PC_Int64), TEXT("3000000000"), true },
		{ Type(K2::PC_Real, nullptr, K2::PC_Double), TEXT("2.5"), true },
		{ Type(K2::PC_Real, nullptr, K2::PC_Double), TEXT("abc"), false },
		// Finite numbers within the value's type, written in decimal.
		{ Type(K2::PC_Real, nullptr, K2::PC_Float), TEXT("nan"), false },
		{ Type(K2::PC_Real, nullptr, K2::PC_Float), TEXT("1e39"), false },
		{ Type(K2::PC_Real, nullptr, K2::PC_Float), TEXT("-3.4e38"), true },
		{ Type(K2::PC_Real, nullptr, K2::PC_Float), TEXT("3.4028235e38"), true }, // reads as the largest float
		{ Type(K2::PC_Real, nullptr, K2::PC_Float), TEXT("3.4028236e38"), false },
		{ Type(K2::PC_Real, nullptr, K2::PC_Double), TEXT("1e39"), true },
		{ Type(K2::PC_Real, nullptr, K2::PC_Double), TEXT("inf"), false },
		{ Type(K2::PC_Real, nullptr, K2::PC_Double), TEXT("1e999"), false },
		{ Type(K2::PC_Real, nullptr, K2::PC_Double), TEXT("0x10"), false },
		{ Type(K2::PC_Real, nullptr, K2::PC_Double), TEXT("2.5kg"), false },
		{ Type(K2::PC_Real, nullptr, K2::PC_Double), TEXT(".5"), true },
		{ Type(K2::PC_Byte), TEXT("255"), true },
		{ Type(K2::PC_Byte), TEXT("256"), false },
		{ Type(K2::PC_Struct, Vector), TEXT("1,2,3"), true },
		{ Type(K2::PC_Struct, Vector), TEXT("1,2"), false },
		{ Type(K2::PC_Struct, Vector), TEXT("1,nan,3"), false },
		{ Type(K2::PC_Struct, Color), TEXT("(R=1,G=0.5,B=0,A=1)"), true },
		{ Type(K2::PC_Struct, Color), TEXT("not-a-color"), false },
		{ Type(K2::PC_Struct, Color), TEXT("(R=1,G=abc,B=0,A=1)"), false },
		{ Type(K2::PC_Struct, Color), TEXT("(R=1,G=0,B=0,A=1e39)"), false },
		{ Type(K2::PC_Exec), TEXT("1"), false },
		{ Type(K2::PC_Int, nullptr, NAME_None, EPinContainerType::Array), TEXT("1"), false },
	};
	for (const FRow& Row : Rows)
	{
		UEdGraphPin* Pin = DataPin(EGPD_Input, Row.Type);
		// IsPinDefaultValid returns an error message, so an empty string means the value is
		// accepted.
		EXPECT_EQ(Schema->IsPinDefaultValid(Pin, Row.Value, nullptr, FText()).IsEmpty(), Row.bValid) << Utf8(Row.Value);
		Schema->TrySetDefaultValue(*Pin, Row.Value);
		// A refused value must not reach the pin, and an accepted one must. FString comparison
		// ignores case, so TRUE also matches if the pin stores it as true.
		EXPECT_EQ(Pin->DefaultValue == Row.Value, Row.bValid) << Utf8(Row.Value);
	}
}

TEST_F(FK2SchemaTest, TypeText)
{
	UClass* Actor = FindClass(TEXT("/Script/Engine.Actor"));
	UObject* Vector = FindObject<UScriptStruct>(nullptr, TEXT("/Script/CoreUObject.Vector"));
	struct FRow
	{
		FEdGraphPinType Type;
		const char* Text;
	};
	// The Type helper has no parameter for references, so the flag is set afterwards.
	FEdGraphPinType ByRef = Type(K2::PC_Int);
	ByRef.bIsReference = true;
	const FRow Rows[] = {
		{ Type(K2::PC_Boolean), "Boolean" },
		{ Type(K2::PC_Int), "Integer" },
		{ Type(K2::PC_Real, nullptr, K2::PC_Double), "Float (double-precision)" },
		{ Type(K2::PC_Real, nullptr, K2::PC_Float), "Float (single-precision)" },
		{ Type(K2::PC_Struct, Vector), "Vector Structure" },
		{ Type(K2::PC_Object, Actor), "Actor Object Reference" },
		{ Type(K2::PC_Class, Actor), "Actor Class Reference" },
		{ Type(K2::PC_Object, Actor, NAME_None, EPinContainerType::Array), "Array of Actor Object References" },
		{ ByRef, "Integer (by ref)" },
	};
	for (const FRow& Row : Rows)
	{
		// The text depends on the container too: a single actor reads Object Reference, while the
		// array row expects the plural, Object References.
		EXPECT_EQ(Utf8(K2::TypeToText(Row.Type).ToString()), Row.Text);
	}
}

TEST_F(FK2SchemaTest, ConnectingAPlacedGhostEventEnablesItButNotAUserDisabledNode)
{
	TArray<UK2Node_Event*> Events;
	// Keeps the order of the graph's node list, which the checks below rely on when they take
	// index 0 as the event to connect and index 1 as Tick.
	for (UEdGraphNode* Node : Graph->Nodes) { if (UK2Node_Event* Event = Cast<UK2Node_Event>(Node)) { Events.Add(Event); } }
	ASSERT_EQ(Events.Num(), 2) << "BeginPlay and Tick placed with the new Blueprint";
	for (UK2Node_Event* Event : Events)
	{
		// A ghost node is placed by the editor and stays disabled until used; its comment tells
		// the user so.
		EXPECT_TRUE(Event->IsAutomaticallyPlacedGhostNode());
		EXPECT_TRUE(Event->NodeComment.StartsWith(TEXT("This node is disabled and will not be called.")));
	}

	UK2Node_CallFunction* Print = PlaceCall(TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	// The link is made through the schema rather than with MakeLinkTo, since enabling the ghost is
	// part of the schema's work on a connection.
	ASSERT_TRUE(Schema->TryCreateConnection(Events[0]->FindPin(K2::PN_Then), Print->FindPin(K2::PN_Execute)));
	EXPECT_TRUE(Events[0]->IsNodeEnabled());
	EXPECT_FALSE(Events[0]->IsAutomaticallyPlacedGhostNode());
	// The comment said the node was disabled, so it has to go, along with its bubble, once the
	// node is enabled.
	EXPECT_TRUE(Events[0]->NodeComment.IsEmpty());
	EXPECT_FALSE(Events[0]->bCommentBubbleVisible);
	EXPECT_TRUE(Events[1]->IsAutomaticallyPlacedGhostNode()) << "the unconnected Tick stays a ghost";

	UK2Node_IfThenElse* Branch = Place<UK2Node_IfThenElse>();
	// SetEnabledState counts as a user action by default, which is how this node differs from a
	// ghost that is also disabled.
	Branch->SetEnabledState(ENodeEnabledState::Disabled);
	Branch->NodeComment = TEXT("off for now");
	ASSERT_TRUE(Schema->TryCreateConnection(Print->FindPin(K2::PN_Then), Branch->FindPin(K2::PN_Execute)));
	EXPECT_FALSE(Branch->IsNodeEnabled()) << "a node the user disabled stays disabled";
	// The user's own comment must survive as well: clearing it is meant for the text that ghosts
	// carry.
	EXPECT_EQ(Branch->NodeComment, TEXT("off for now"));
}
