// Construction scripts, inherited component overrides and member-name checks.
#include "BlueprintTestSupport.h"

#include "EdGraphSchema_K2.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "UObject/Package.h"
#include "Engine/InheritableComponentHandler.h"
#include "Engine/SimpleConstructionScript.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/Kismet2NameValidators.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "StandIn/BlueprintFixtures.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	// Base for tests of a Blueprint's component tree. They change the construction script directly
	// and compare the resulting order as one string.
	class FComponentTest : public FBlueprintTest
	{
	protected:
		// Writes a space after every name, the last included, so expected strings must end in one.
		// Order counts: the same nodes in another order compare as different.
		static std::string Names(const TArray<USCS_Node*>& Nodes)
		{
			std::string Result;
			for (const USCS_Node* Node : Nodes)
			{
				Result += Utf8(Node->GetVariableName().ToString());
				Result += ' ';
			}
			return Result;
		}
	};
}

TEST_F(FComponentTest, CharacterFixtureTreeNamesAndTemplates)
{
	UBlueprint* Blueprint = BuildCharacterBlueprintFixture(TEXT("/Game/Tests/BP_Hero"));
	ASSERT_EQ(Blueprint->Status, BS_UpToDate);
	USimpleConstructionScript* Script = Blueprint->SimpleConstructionScript;
	ASSERT_NE(Script, nullptr);
	EXPECT_EQ(Names(Script->GetAllNodes()), "CameraBoom FollowCamera Weapon ");
	USCS_Node* Camera = Script->FindSCSNode(FName(TEXT("FollowCamera")));
	ASSERT_NE(Camera, nullptr);
	EXPECT_EQ(Script->FindParentNode(Camera), Script->FindSCSNode(FName(TEXT("CameraBoom"))));
	// The template's object name is the variable name with a fixed suffix, and the script owns it.
	EXPECT_EQ(Utf8(Camera->ComponentTemplate->GetName()), "FollowCamera_GEN_VARIABLE");
	EXPECT_EQ(Camera->ComponentTemplate->GetOuter(), Script);

	// Unnamed nodes take the class name without "Component", then numbered names.
	UClass* Mesh = FindClass(TEXT("/Script/Engine.StaticMeshComponent"));
	USCS_Node* First = Script->CreateNode(Mesh);
	Script->AddNode(First);
	USCS_Node* Second = Script->CreateNode(Mesh);
	Script->AddNode(Second);
	EXPECT_EQ(Utf8(First->GetVariableName().ToString()), "StaticMesh");
	// Numbering starts at 1 on the second use of a name: StaticMesh, then StaticMesh1. A name
	// asked for explicitly is treated the same way, which turns Health into Health1 below.
	EXPECT_EQ(Utf8(Second->GetVariableName().ToString()), "StaticMesh1");
	EXPECT_EQ(Utf8(Script->CreateNode(Mesh, FName(TEXT("Health")))->GetVariableName().ToString()), "Health1"); // a variable has the name

	// Components take their names from members: a variable cannot reuse one.
	FEdGraphPinType IntType;
	IntType.PinCategory = UEdGraphSchema_K2::PC_Int;
	// Differs from the Weapon component only in case, which is enough to collide.
	EXPECT_FALSE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("weapon")), IntType));

	// Removing a node and promoting its children puts them in its place.
	USCS_Node* Boom = Script->FindSCSNode(FName(TEXT("CameraBoom")));
	Script->RemoveNodeAndPromoteChildren(Boom);
	// FollowCamera takes the first position, where CameraBoom stood, and is not appended after
	// StaticMesh1.
	EXPECT_EQ(Names(Script->GetRootNodes()), "FollowCamera Weapon StaticMesh StaticMesh1 ");
	Script->RemoveNode(Second);
	EXPECT_EQ(Names(Script->GetAllNodes()), "FollowCamera Weapon StaticMesh ");
	// The flat list of nodes must shrink along with the tree.
	EXPECT_EQ(Script->AllNodes.Num(), 3);
}

TEST_F(FComponentTest, ANodeCannotGoUnderItsOwnDescendant)
{
	// This style runs the death test in a freshly started process, which avoids forking while
	// other threads may hold locks.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	UBlueprint* Blueprint = BuildCharacterBlueprintFixture(TEXT("/Game/Tests/BP_Cycle"));
	USimpleConstructionScript* Script = Blueprint->SimpleConstructionScript;
	USCS_Node* Boom = Script->FindSCSNode(FName(TEXT("CameraBoom")));
	USCS_Node* Camera = Script->FindSCSNode(FName(TEXT("FollowCamera")));
	// The attempt dies in the child process, so this process's tree is unchanged for the next
	// check. Camera already sits under Boom, and the link would close a loop; the second case is a
	// node placed under itself.
	EXPECT_DEATH(Camera->AddChildNode(Boom), "cannot go under itself");
	EXPECT_DEATH(Boom->AddChildNode(Boom), "cannot go under itself");
}

TEST_F(FComponentTest, InheritedComponentOverrides)
{
	UBlueprint* Parent = BuildCharacterBlueprintFixture(TEXT("/Game/Tests/BP_Base"));
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/BP_Child"));
	UBlueprint* Child = FKismetEditorUtilities::CreateBlueprint(Parent->GeneratedClass, Package, FName(TEXT("BP_Child")), BPTYPE_Normal,
		UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
	ASSERT_NE(Child, nullptr);
	// With false the call only looks for a handler; with true it creates one on first use and
	// returns the same one afterwards.
	EXPECT_EQ(Child->GetInheritableComponentHandler(false), nullptr);
	UInheritableComponentHandler* Handler = Child->GetInheritableComponentHandler(true);
	ASSERT_NE(Handler, nullptr);
	EXPECT_EQ(Child->GetInheritableComponentHandler(true), Handler);

	const FComponentKey Key(Parent->SimpleConstructionScript->FindSCSNode(FName(TEXT("Weapon"))));
	ASSERT_TRUE(Key.IsValid());
	// Nothing is overridden yet, and the lookup answers null instead of falling back to the
	// parent's template.
	EXPECT_EQ(Handler->GetOverridenComponentTemplate(Key), nullptr);
	UObject* Override = Handler->CreateOverridenComponentTemplate(Key);
	ASSERT_NE(Override, nullptr);
	EXPECT_EQ(Override->GetClass(), Key.GetOriginalTemplate()->GetClass());
	// The parent's template is the archetype, the object that the override's values are compared
	// with and inherited from.
	EXPECT_EQ(Override->GetArchetype(), Key.GetOriginalTemplate());
	// Asking again returns the existing override, so edits already made to it are not lost.
	EXPECT_EQ(Handler->CreateOverridenComponentTemplate(Key), Override);
	EXPECT_EQ(Handler->GetOverridenComponentTemplate(Key), Override);
}

// Takes one override through a rename, a replacement under the same name and a compile of the
// child, then tries keys that have no GUID.
TEST_F(FComponentTest, AnOverrideBelongsToTheParentsComponentByIdentity)
{
	UBlueprint* Parent = BuildCharacterBlueprintFixture(TEXT("/Game/Tests/BP_Base"));
	UBlueprint* Child = FKismetEditorUtilities::CreateBlueprint(Parent->GeneratedClass, CreatePackage(TEXT("/Game/Tests/BP_Child")), FName(TEXT("BP_Child")), BPTYPE_Normal,
		UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
	ASSERT_NE(Child, nullptr);
	UInheritableComponentHandler* Handler = Child->GetInheritableComponentHandler(true);
	USimpleConstructionScript* Script = Parent->SimpleConstructionScript;
	USCS_Node* Weapon = Script->FindSCSNode(FName(TEXT("Weapon")));
	UObject* Override = Handler->CreateOverridenComponentTemplate(FComponentKey(Weapon));
	ASSERT_NE(Override, nullptr);

	// Renamed in the parent, the component keeps its override (same node, same GUID).
	Weapon->SetVariableName(FName(TEXT("Sword")));
	EXPECT_EQ(Handler->GetOverridenComponentTemplate(FComponentKey(Weapon)), Override);
	// The lookup already worked through the GUID; this call brings the name stored in the record
	// up to date.
	Handler->ValidateTemplates();
	EXPECT_EQ(Handler->Records[0].ComponentKey.GetSCSVariableName(), FName(TEXT("Sword")));

	// Removed and added again under that name with another class: a new node, which the old override is not for.
	Script->RemoveNode(Weapon);
	USCS_Node* Light = Script->CreateNode(FindObject<UClass>(nullptr, TEXT("/Script/Engine.PointLightComponent")), FName(TEXT("Sword")));
	Script->AddNode(Light);
	const FComponentKey LightKey(Light);
	// The name Sword matches the old record, but the new node has a GUID of its own, so nothing is
	// found.
	EXPECT_EQ(Handler->GetOverridenComponentTemplate(LightKey), nullptr);
	UObject* Fresh = Handler->CreateOverridenComponentTemplate(LightKey);
	ASSERT_NE(Fresh, nullptr);
	EXPECT_NE(Fresh, Override);
	EXPECT_EQ(Fresh->GetClass(), Light->ComponentTemplate->GetClass());
	// The old record still sits at index 0 next to the fresh one, and is now invalid because its
	// node has left the parent.
	EXPECT_FALSE(Handler->IsRecordValid(Handler->Records[0]));
	FCompilerResultsLog Log;
	FKismetEditorUtilities::CompileBlueprint(Child, EBlueprintCompileOptions::None, &Log);
	// Compiling the child drops the stale record and gives one warning about it, which moves the
	// fresh record to index 0.
	EXPECT_EQ(Log.NumWarnings, 1);
	ASSERT_EQ(Handler->Records.Num(), 1);
	EXPECT_EQ(Handler->Records[0].ComponentTemplate, Fresh);
	EXPECT_NE(Override->GetOuter(), (UObject*)Handler) << "the stale template left the Blueprint";

	// A key without a GUID (older data) matches by name, and only an override of the class the component has now.
	FComponentKey ByName = LightKey;
	ByName.AssociatedGuid.Invalidate();
	EXPECT_EQ(Handler->GetOverridenComponentTemplate(ByName), Fresh);
	// Rebuilds the older kind of record by hand: no GUID, and a template of the former class. The
	// name matches but the class does not, so the lookup must refuse it.
	Handler->Records[0].ComponentKey.AssociatedGuid.Invalidate();
	Handler->Records[0].ComponentTemplate = Override;
	EXPECT_EQ(Handler->GetOverridenComponentTemplate(ByName), nullptr);
}

TEST_F(FComponentTest, NameValidator)
{
	UBlueprint* Blueprint = BuildCharacterBlueprintFixture(TEXT("/Game/Tests/BP_Names"));
	struct FRow
	{
		const TCHAR* Name;
		EValidatorResult::Type Expected;
	};
	// One character over the limit; the last check shows that 100 is still accepted. The rows keep
	// a pointer into this string, so it has to outlive them.
	const FString Long = FString::ChrN(101, 'a');
	const FRow Rows[] = {
		{ TEXT(""), EValidatorResult::EmptyName },
		{ *Long, EValidatorResult::TooLong },
		{ TEXT("Has.Dot"), EValidatorResult::ContainsInvalidCharacters },
		{ TEXT("Tab\tName"), EValidatorResult::ContainsInvalidCharacters },
		{ TEXT("health"), EValidatorResult::AlreadyInUse },
		{ TEXT("CAMERABOOM"), EValidatorResult::AlreadyInUse },
		{ TEXT("EventGraph"), EValidatorResult::AlreadyInUse },
		{ TEXT("Stamina"), EValidatorResult::Ok },
	};
	// One validator serves all rows, as checking a name does not reserve it.
	FKismetNameValidator Validator(Blueprint);
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(Validator.IsValid(FString(Row.Name)), Row.Expected) << Utf8(Row.Name);
	}
	// Given the current name of a member, the validator lets that name through, so a rename to
	// itself is allowed. Other taken names, such as Weapon, are still refused.
	EXPECT_EQ(FKismetNameValidator(Blueprint, FName(TEXT("Health"))).IsValid(FString(TEXT("Health"))), EValidatorResult::Ok);
	EXPECT_EQ(FKismetNameValidator(Blueprint, FName(TEXT("Health"))).IsValid(FString(TEXT("Weapon"))), EValidatorResult::AlreadyInUse);
	EXPECT_EQ(FKismetNameValidator(Blueprint).IsValid(FString(FString::ChrN(100, 'b'))), EValidatorResult::Ok);
}
