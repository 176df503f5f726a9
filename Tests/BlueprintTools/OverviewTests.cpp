// The Blueprint overview: parent class, variables with flags, functions, macros, dispatchers, interfaces,
// components (own and inherited) and graphs with their events.
#include "BlueprintToolsTestSupport.h"

#include "EdGraphSchema_K2.h"
#include "Engine/SimpleConstructionScript.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_FunctionResult.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "StandIn/BlueprintFixtures.h"

using namespace BlueprintToolsTest;

namespace
{
	// Most checks compare exact lines of the description, so a change of wording, spacing or order
	// in the overview has to be matched here.
	class FOverviewTest : public FBlueprintToolsTest
	{
	protected:
		FToolAnswer Overview(const FString& Blueprint)
		{
			return Call(&FOrvaneAIModule::HandleBlueprintOverview, Body({ { TEXT("blueprint"), Blueprint } }));
		}

		// Returns the first node of the wanted type in the graph's order, or null if there is
		// none, so callers must check the result or know that the node exists.
		template <typename NodeType>
		static NodeType* FirstNode(const UEdGraph* Graph)
		{
			for (UEdGraphNode* Node : Graph->Nodes) { if (NodeType* Typed = Cast<NodeType>(Node)) { return Typed; } }
			return nullptr;
		}

		// Cuts one section out of the description, so that a match cannot come from another
		// section. A missing header gives an empty string, which fails a Contains check but would
		// satisfy a negated one.
		static FString Section(const FString& Text, const TCHAR* Header)
		{
			const int32 Start = Text.Find(Header, ESearchCase::CaseSensitive);
			if (Start == INDEX_NONE) { return FString(); }
			// The search starts at the header, so blank lines of earlier sections do not count.
			const int32 End = Text.Find(TEXT("\n\n"), ESearchCase::CaseSensitive, ESearchDir::FromStart, Start);
			// The + 1 keeps the first of the two line breaks, so the last line can be matched with
			// its "\n" like the others: "### Components\n- A: B\n\n### Next" gives "###
			// Components\n- A: B\n". A section at the end of the text has no blank line after it
			// and is returned whole.
			return End == INDEX_NONE ? Text.Mid(Start) : Text.Mid(Start, End - Start + 1);
		}
	};
}

// Checks the frame of the answer: opening lines, counters, the last line and the set of keys.
TEST_F(FOverviewTest, DemoDoorFixture)
{
	ASSERT_NE(UE::StandIn::BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Door")), nullptr);
	const FToolAnswer Answer = Overview(TEXT("/Game/Tests/BP_Door"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const FString Text = Answer.Data->GetStringField(TEXT("description"));
	// Matching from the very start fixes the order of the first sections and the single blank line
	// between them, not just their presence.
	EXPECT_TRUE(Text.StartsWith(TEXT("## BP_Door Overview\n\n### Parent Class\nActor (/Script/Engine.Actor)\n\n### Variables (3)\n"), ESearchCase::CaseSensitive)) << Utf8(Text);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("variable_count")), 3);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("function_count")), 1);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("macro_count")), 1);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("dispatcher_count")), 0);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("interface_count")), 0);
	// The counter agrees: function_count is 1, for ToggleDoor alone.
	EXPECT_FALSE(Text.Contains(TEXT("ConstructionScript"), ESearchCase::CaseSensitive)) << "the construction script is no listed function";
	EXPECT_TRUE(Text.Contains(TEXT("- Functions: ToggleDoor\n- Macros: PrintTwice\n"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Text.EndsWith(TEXT("- Macros: PrintTwice\n"), ESearchCase::CaseSensitive)) << "no blank line at the end";
	EXPECT_TRUE(Text.Contains(TEXT("Custom Event "), ESearchCase::CaseSensitive));
	TArray<FString> Keys;
	Answer.Data->Values.GetKeys(Keys);
	// Comparing whole arrays fails on an extra, missing or reordered key, so a new field in the
	// answer has to be added here.
	EXPECT_EQ(Keys, (TArray<FString>{ TEXT("description"), TEXT("blueprint"), TEXT("variable_count"), TEXT("function_count"), TEXT("macro_count"),
		TEXT("dispatcher_count"), TEXT("interface_count"), TEXT("component_count") }));
}

// The Blueprint's own components come first as a tree, followed by those of the parent class
// marked [Inherited].
TEST_F(FOverviewTest, CharacterComponentsOwnAndInherited)
{
	UBlueprint* Blueprint = UE::StandIn::BuildCharacterBlueprintFixture(TEXT("/Game/Tests/BP_Hero"));
	ASSERT_NE(Blueprint, nullptr);
	FToolAnswer Answer = Overview(TEXT("/Game/Tests/BP_Hero"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	FString Components = Section(Answer.Data->GetStringField(TEXT("description")), TEXT("### Components\n"));
	// A child is indented by two spaces under its parent. Weapon stands at the outer level too,
	// but only the first root is marked [Root].
	EXPECT_TRUE(Components.StartsWith(TEXT("### Components\n- CameraBoom: SpringArmComponent [Root]\n  - FollowCamera: CameraComponent\n- Weapon: StaticMeshComponent\n"), ESearchCase::CaseSensitive)) << Utf8(Components);
	EXPECT_TRUE(Components.Contains(TEXT("- CapsuleComponent: CapsuleComponent [Inherited]\n"), ESearchCase::CaseSensitive)) << Utf8(Components);
	EXPECT_TRUE(Components.Contains(TEXT("- CharacterMovement: CharacterMovementComponent [Inherited]\n"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Components.Contains(TEXT("- Mesh: SkeletalMeshComponent [Inherited] (anim: mode=AnimationBlueprint)\n"), ESearchCase::CaseSensitive))
		<< "a skeletal mesh always names its animation mode: " << Utf8(Components);
	// This is the total of own and inherited components, kept for the comparison at the end of the
	// test.
	const int32 InheritedCount = Answer.Data->GetIntegerField(TEXT("component_count"));
	// Six are matched by name above: CameraBoom, FollowCamera, Weapon, CapsuleComponent,
	// CharacterMovement and Mesh. The parent class may bring more, hence no exact number.
	EXPECT_GE(InheritedCount, 6);

	// A component of this Blueprint named like a parent's component (in another case) hides the inherited line.
	USCS_Node* Node = Blueprint->SimpleConstructionScript->CreateNode(FindClass(TEXT("/Script/Engine.SceneComponent")), TEXT("capsulecomponent"));
	Blueprint->SimpleConstructionScript->AddNode(Node);
	Answer = Overview(TEXT("/Game/Tests/BP_Hero"));
	Components = Section(Answer.Data->GetStringField(TEXT("description")), TEXT("### Components\n"));
	// Matching the ending with [Inherited] leaves the new lower-case line out of this check.
	EXPECT_FALSE(Components.Contains(TEXT("CapsuleComponent [Inherited]"), ESearchCase::CaseSensitive)) << Utf8(Components);
	EXPECT_TRUE(Components.Contains(TEXT("- capsulecomponent: SceneComponent\n"), ESearchCase::CaseSensitive)) << "a later root carries no [Root]: " << Utf8(Components);
	// One own component was added and one inherited line went away, so the total stays the same.
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("component_count")), InheritedCount);
}

// Builds one member of each kind by hand, then reads a single overview. Names and flags set here
// reappear literally in the expected lines below.
TEST_F(FOverviewTest, VariableFlagsFunctionsDispatchersAndEmptyPages)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	FEdGraphPinType IntType;
	IntType.PinCategory = UEdGraphSchema_K2::PC_Int;
	ASSERT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, TEXT("Ammo"), IntType, TEXT("30")));
	// This reference points into the NewVariables array. Adding OnFired below can move the array's
	// storage, so Ammo has to be finished before that.
	FBPVariableDescription& Ammo = Blueprint->NewVariables.Last();
	// These flags are what the overview prints as Replicated, RepNotify and SaveGame; the
	// RepNotify entry also takes the function name set on the next line.
	Ammo.PropertyFlags |= CPF_Net | CPF_RepNotify | CPF_SaveGame;
	Ammo.RepNotifyFunc = TEXT("OnRep_Ammo");
	Ammo.Category = FText::FromString(TEXT("Combat"));

	FEdGraphPinType DelegateType;
	// A dispatcher is made of two parts with the same name: a member variable of the multicast
	// delegate type and a signature graph that holds its parameters.
	DelegateType.PinCategory = UEdGraphSchema_K2::PC_MCDelegate;
	ASSERT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, TEXT("OnFired"), DelegateType));
	UEdGraph* Signature = FBlueprintEditorUtils::CreateNewGraph(Blueprint, TEXT("OnFired"), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
	FBlueprintEditorUtils::AddDelegateSignatureGraph(Blueprint, Signature);
	UK2Node_FunctionEntry* SignatureEntry = FirstNode<UK2Node_FunctionEntry>(Signature);
	// Adds an entry node only if the signature graph came without one, because a second entry
	// would make it unclear which one holds the parameters.
	if (!SignatureEntry) { SignatureEntry = AddNode<UK2Node_FunctionEntry>(Signature, [](UK2Node_FunctionEntry*) {}); }
	// A parameter is an output pin on the entry node, since its value flows from there into the
	// graph. Return values are the reverse: input pins on the result node, as with Hit below.
	SignatureEntry->CreateUserDefinedPin(TEXT("Shots"), IntType, EGPD_Output);

	UEdGraph* Function = FBlueprintEditorUtils::CreateNewGraph(Blueprint, TEXT("Aim"), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
	FBlueprintEditorUtils::AddFunctionGraph(Blueprint, Function, true, nullptr);
	UK2Node_FunctionEntry* Entry = FirstNode<UK2Node_FunctionEntry>(Function);
	// Stops the test here, because the following lines dereference Entry.
	ASSERT_NE(Entry, nullptr);
	Entry->CreateUserDefinedPin(TEXT("X"), IntType, EGPD_Output);
	Entry->CreateUserDefinedPin(TEXT("Y"), IntType, EGPD_Output);
	// Gives Aim the Pure and Const marks. No access flag is set on it, and its line is still
	// expected to say Public.
	Entry->AddExtraFlags(FUNC_BlueprintPure | FUNC_Const);
	UK2Node_FunctionResult* Result = FirstNode<UK2Node_FunctionResult>(Function);
	if (!Result) { Result = AddNode<UK2Node_FunctionResult>(Function, [](UK2Node_FunctionResult*) {}); }
	Result->CreateUserDefinedPin(TEXT("Hit"), IntType, EGPD_Input);

	// Registered in the same way as Aim, so its name is what sets it apart; it must appear neither
	// in the text nor in function_count.
	UEdGraph* Hidden = FBlueprintEditorUtils::CreateNewGraph(Blueprint, TEXT("__Internal"), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
	FBlueprintEditorUtils::AddFunctionGraph(Blueprint, Hidden, true, nullptr);
	UEdGraph* Guarded = FBlueprintEditorUtils::CreateNewGraph(Blueprint, TEXT("Guarded"), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
	FBlueprintEditorUtils::AddFunctionGraph(Blueprint, Guarded, true, nullptr);
	FirstNode<UK2Node_FunctionEntry>(Guarded)->AddExtraFlags(FUNC_Protected);

	// An event graph page without nodes, which has to be listed as "(empty)" rather than left out.
	UEdGraph* Page = FBlueprintEditorUtils::CreateNewGraph(Blueprint, TEXT("Quiet"), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
	FBlueprintEditorUtils::AddUbergraphPage(Blueprint, Page);

	const FToolAnswer Answer = Overview(TEXT("/Game/Tests/BP_Test"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const FString Text = Answer.Data->GetStringField(TEXT("description"));
	// The count of 1 and the blank line straight after Ammo show that OnFired is not listed as a
	// variable as well, although it is also stored in NewVariables.
	EXPECT_TRUE(Text.Contains(TEXT("### Variables (1)\n- Ammo: Integer = 30 [Replicated, RepNotify=OnRep_Ammo, SaveGame] Category=\"Combat\"\n\n"), ESearchCase::CaseSensitive)) << Utf8(Text);
	EXPECT_TRUE(Text.Contains(TEXT("### Event Dispatchers (1)\n- OnFired(Shots: Integer)\n\n"), ESearchCase::CaseSensitive)) << Utf8(Text);
	EXPECT_TRUE(Text.Contains(TEXT("- Aim(X: Integer, Y: Integer) -> (Hit: Integer) [Public, Pure, Const]\n"), ESearchCase::CaseSensitive)) << Utf8(Text);
	EXPECT_TRUE(Text.Contains(TEXT("- Guarded() [Protected]\n"), ESearchCase::CaseSensitive)) << Utf8(Text);
	EXPECT_FALSE(Text.Contains(TEXT("__Internal"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Text.Contains(TEXT("- Quiet: (empty)\n"), ESearchCase::CaseSensitive)) << Utf8(Text);
	// The graph summary leaves out __Internal too, and keeps the order in which the functions were
	// added.
	EXPECT_TRUE(Text.Contains(TEXT("- Functions: Aim, Guarded\n"), ESearchCase::CaseSensitive)) << Utf8(Text);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("variable_count")), 1);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("dispatcher_count")), 1);
	// Three function graphs were added; Aim and Guarded count, __Internal does not.
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("function_count")), 2);
}

TEST_F(FOverviewTest, NoParentClassAndRequestErrors)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	// A Blueprint can lose its parent class; the overview must still succeed and print None
	// instead of failing.
	Blueprint->ParentClass = nullptr;
	FToolAnswer Answer = Overview(TEXT("/Game/Tests/BP_Test"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_TRUE(Answer.Data->GetStringField(TEXT("description")).Contains(TEXT("### Parent Class\nNone\n\n"), ESearchCase::CaseSensitive));

	Answer = Overview(TEXT("/Game/Tests/Missing"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("BLUEPRINT_NOT_FOUND"));
	EXPECT_EQ(Answer.Message, TEXT("Blueprint not found: /Game/Tests/Missing"));
	// With no blueprint field at all the code is MISSING_FIELD, distinct from a path that is given
	// but leads to nothing.
	Answer = Call(&FOrvaneAIModule::HandleBlueprintOverview, MakeShared<FJsonObject>());
	EXPECT_EQ(Answer.ErrorCode, TEXT("MISSING_FIELD"));
}

// Covers a mesh the Blueprint adds itself, with a mode other than the AnimationBlueprint expected
// for the inherited mesh of the character fixture.
TEST_F(FOverviewTest, SkeletalMeshComponentsNameTheirAnimationSettings)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	USCS_Node* Node = Blueprint->SimpleConstructionScript->CreateNode(FindClass(TEXT("/Script/Engine.SkeletalMeshComponent")), TEXT("Body"));
	Blueprint->SimpleConstructionScript->AddNode(Node);
	// The overview can only learn the mode from this template object, as no instance of the
	// component is spawned here.
	UObject* Template = Node->ComponentTemplate;
	ASSERT_NE(Template, nullptr);
	// The property is looked up by name and its value written as a raw byte at the property's
	// place in the template. The value 1 is the one the overview prints as AnimationSingleNode.
	const FProperty* Mode = Template->GetClass()->FindPropertyByName(TEXT("AnimationMode"));
	ASSERT_NE(Mode, nullptr);
	*Mode->ContainerPtrToValuePtr<uint8>(Template) = 1;

	const FToolAnswer Answer = Overview(TEXT("/Game/Tests/BP_Test"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const FString Components = Section(Answer.Data->GetStringField(TEXT("description")), TEXT("### Components\n"));
	// Body is the first root of this Blueprint, so the line carries [Root] before the animation
	// settings.
	EXPECT_TRUE(Components.Contains(TEXT("- Body: SkeletalMeshComponent [Root] (anim: mode=AnimationSingleNode)\n"), ESearchCase::CaseSensitive)) << Utf8(Components);
}
