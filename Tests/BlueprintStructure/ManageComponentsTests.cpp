// manage_components: the request frame, the component tree, component properties, and the template lookup of
// own, inherited and native components.
#include "StructureTestSupport.h"

#include "Animation/AnimBlueprint.h"
#include "Animation/AnimSequence.h"
#include "Animation/Skeleton.h"
#include "Editor.h"
#include "Factories/AnimBlueprintFactory.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Engine/InheritableComponentHandler.h"
#include "Engine/SCS_Node.h"
#include "Engine/SimpleConstructionScript.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Materials/Material.h"
#include "BlueprintStructure/OrvaneAIBlueprintStructureTools.h"
#include "StandIn/BlueprintFixtures.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/Package.h"

using namespace StructureTest;

namespace
{
	// Serves three purposes: the package the blueprint fixture is built in, the "blueprint" field
	// of the requests, and the key under which Saves() counts package saves. The three must stay
	// the same text.
	const TCHAR* const HeroPath = TEXT("/Game/Tests/BP_Hero");

	// Gives each test a newly built Hero blueprint, plus helpers that look straight into its
	// construction script. Tests send a batch through ManageComponents and then compare the JSON
	// answer with the real node tree, so an answer that claims success without a change is
	// noticed.
	class FManageComponentsTest : public FStructureTest
	{
	protected:
		void SetUp() override
		{
			// The base class sets up first, since the blueprint fixture is built on top of it. If
			// the assertion below fails, googletest skips the test body, so the tests use Hero
			// without a null check of their own.
			FStructureTest::SetUp();
			Hero = UE::StandIn::BuildCharacterBlueprintFixture(HeroPath);
			ASSERT_NE(Hero, nullptr);
		}

		// Looks the node up anew on each call, so the result follows the tree as the last batch or
		// undo left it. Null means that no node has this name, which the tests use to prove that a
		// refused or removed component is gone.
		USCS_Node* Node(const TCHAR* Name) const { return FindSCSNodeByName(Hero->SimpleConstructionScript, Name); }
		// Null is what the tests expect for a root node. To prove that a node is really present as
		// a root, also check Node() or GetRootNodes(), as the test of a missing new parent does.
		USCS_Node* ParentOf(const TCHAR* Name) const { return Hero->SimpleConstructionScript->FindParentNode(Node(Name)); }
		// A running count for Hero's package, so tests compare it with a total: 0 after a reading
		// batch, then 1 after the first batch that saves.
		int32 Saves() const { return UE::StandIn::GetPackageSaveCount(FName(HeroPath)); }

		// The child derives from Hero's generated class, so it inherits Weapon and the other nodes
		// without having them in its own construction script. EXPECT is used because a googletest
		// ASSERT cannot stand in a function that returns a value; the caller has to check for
		// null.
		UBlueprint* MakeChildOfHero()
		{
			UPackage* Package = CreatePackage(TEXT("/Game/Tests/BP_HeroChild"));
			UBlueprint* Child = FKismetEditorUtilities::CreateBlueprint(Hero->GeneratedClass, Package, FName(TEXT("BP_HeroChild")), BPTYPE_Normal,
				UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
			EXPECT_NE(Child, nullptr);
			return Child;
		}

		/** A mesh asset of the engine class with that many material slots (in the member), optionally bound to a skeleton. */
		static UObject* MakeMesh(const TCHAR* Path, const TCHAR* ClassPath, const TCHAR* SlotsMember, int32 Slots, USkeleton* Skeleton = nullptr)
		{
			// The asset is named after the last path segment: "/Game/Meshes/SM_Sword" gives
			// "SM_Sword". Without a slash Find returns -1, the added 1 makes it 0, and the whole
			// text is kept.
			FString Name = Path;
			Name.RightChopInline(Name.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromEnd) + 1);
			UObject* Mesh = NewObject<UObject>(CreatePackage(Path), FindObject<UClass>(nullptr, ClassPath), FName(*Name), RF_Public | RF_Standalone);
			// The class and its slot array are reached by name through reflection, because the
			// member differs by mesh type: "StaticMaterials" for a static mesh, "Materials" for a
			// skeletal one. One helper can then build both.
			const FArrayProperty* List = CastField<FArrayProperty>(Mesh->GetClass()->FindPropertyByName(FName(SlotsMember)));
			EXPECT_NE(List, nullptr) << Utf8(SlotsMember);
			// The added slots hold default values. The tests need their number alone, since that
			// is what limits the index of set_material.
			if (List) { FScriptArrayHelper(List, List->ContainerPtrToValuePtr<void>(Mesh)).AddValues(Slots); }
			// A mesh class without a Skeleton property skips this step. A skeletal mesh gets the
			// pointer passed in, or null when the caller leaves the argument out.
			if (const FObjectPropertyBase* Bound = CastField<FObjectPropertyBase>(Mesh->GetClass()->FindPropertyByName(FName(TEXT("Skeleton")))))
			{
				Bound->SetObjectPropertyValue_InContainer(Mesh, Skeleton);
			}
			return Mesh;
		}

		/** Sets the component's mesh member (StaticMesh or SkinnedAsset) through the tool, as the agent does. */
		void GiveMesh(const TCHAR* Component, const TCHAR* Member, const UObject* Mesh)
		{
			// GetPathName yields the full object path, such as "/Game/Meshes/SM_Sword.SM_Sword".
			// This is a batch of its own that edits Hero, so a test that counts saves or undo
			// steps has to allow for it.
			const FToolAnswer Answer = ManageComponents(HeroPath, FString::Printf(TEXT("[{\"action\":\"set_component_property\",\"name\":\"%s\",\"property\":\"%s\",\"value\":\"%s\"}]"),
				Component, Member, *Mesh->GetPathName()));
			EXPECT_TRUE(Ok(Result(Answer, 0))) << Utf8(Answer.Raw);
		}

		// Set by SetUp for each test. Requests find the same blueprint through HeroPath and not
		// through this pointer, so a test may change its fields directly and then see how the tool
		// reacts.
		UBlueprint* Hero = nullptr;
	};
}

TEST_F(FManageComponentsTest, EnvelopeErrors)
{
	// Each body breaks one thing and is otherwise good enough to reach the check it is meant for:
	// text that is not JSON, a blueprint field that is an object and not a string, a name that
	// matches nothing, and a valid blueprint without operations.
	struct FRow { const TCHAR* Body; const char* Code; const char* Message; };
	const FRow Rows[] = {
		{ TEXT("{"), "INVALID_JSON", "Request body must be valid JSON" },
		{ TEXT("{\"blueprint\":{},\"operations\":[]}"), "MISSING_FIELD", "'blueprint' field is required and must be a non-empty string" },
		{ TEXT("{\"blueprint\":\"BP_Nobody\",\"operations\":[]}"), "BLUEPRINT_NOT_FOUND", "Blueprint not found: BP_Nobody" },
		{ TEXT("{\"blueprint\":\"/Game/Tests/BP_Hero\"}"), "MISSING_FIELD", "'operations' array is required" },
	};
	for (const FRow& Row : Rows)
	{
		// Sends the raw text, because the usual ManageComponents helper builds a well-formed
		// request and could not express these bodies.
		const FToolAnswer Answer = CallWithText(&FOrvaneAIModule::HandleManageComponents, Row.Body);
		EXPECT_EQ(Utf8(Answer.ErrorCode), Row.Code) << Utf8(Row.Body);
		EXPECT_EQ(Utf8(Answer.Message), Row.Message) << Utf8(Row.Body);
	}
	// Done after the table, so that the last row still meets a blueprint with its script in place.
	// The batch is empty, which shows that NO_SCS is a refusal of the whole request and does not
	// depend on any operation.
	Hero->SimpleConstructionScript = nullptr;
	const FToolAnswer NoScript = ManageComponents(HeroPath, TEXT("[]"));
	EXPECT_EQ(Utf8(NoScript.ErrorCode), "NO_SCS");
	EXPECT_EQ(Utf8(NoScript.Message), "Blueprint does not have a SimpleConstructionScript (not an Actor-based Blueprint)");
}

TEST_F(FManageComponentsTest, ReadingBatchesNeitherCompileNorSave)
{
	// Dirty serves as a marker here: a compile would turn it into BS_UpToDate, as the second half
	// of this test shows. Finding it unchanged therefore proves that nothing was compiled.
	Hero->Status = BS_Dirty;
	// The number 1 is not an object, so it gets no result but still counts as an operation: 3
	// operations, 2 results. Result indexes therefore shift, and result 0 belongs to the second
	// entry. Action names match in any letter case and are echoed as sent, and an entry with an
	// empty action does not make the batch a writing one.
	FToolAnswer Answer = ManageComponents(HeroPath, TEXT("[1, {\"action\":\"GET_COMPONENT_PROPERTY\",\"name\":\"Weapon\"}, {\"action\":\"\"}]"));
	ASSERT_TRUE(Answer.bSuccess);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("operations_count")), 3);
	ASSERT_EQ(Answer.Data->GetArrayField(TEXT("results")).Num(), 2);
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("action")), "GET_COMPONENT_PROPERTY");
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("error")), "'action' field is required");
	EXPECT_EQ(Hero->Status, BS_Dirty);
	EXPECT_EQ(Saves(), 0);

	// An unknown action is not treated as a read. Although its only operation fails, this batch
	// compiles, which moves the status from Dirty to UpToDate, and saves the package once.
	Answer = ManageComponents(HeroPath, TEXT("[{\"action\":\"paint\"}]"));
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("error")), "Unknown action: paint");
	EXPECT_EQ(Utf8(Result(Answer, 0)->GetArrayField(TEXT("suggestions"))[0]->AsString()),
		"Valid actions: add_component, remove_component, set_component_property, get_component_property, get_animation, set_animation, "
		"reparent_component, set_collision, set_material, set_post_process_material");
	EXPECT_EQ(Hero->Status, BS_UpToDate);
	EXPECT_EQ(Saves(), 1);
}

TEST_F(FManageComponentsTest, AddRemoveAndReparentComponents)
{
	// The entries cover a parent given in other letter case, a class given by path with neither
	// name nor parent, a native component as parent, a class that does not exist, a class that is
	// not a component, and no class at all. A failing entry does not stop the ones after it, and
	// each keeps its own result index.
	FToolAnswer Answer = ManageComponents(HeroPath, TEXT("[{\"action\":\"add_component\",\"class\":\"StaticMeshComponent\",\"name\":\"Shield\",\"parent\":\"cameraboom\"},")
		TEXT("{\"action\":\"add_component\",\"class\":\"/Script/Engine.CameraComponent\"},")
		TEXT("{\"action\":\"add_component\",\"class\":\"StaticMeshComponent\",\"name\":\"Orphan\",\"parent\":\"CharacterMesh0\"},")
		TEXT("{\"action\":\"add_component\",\"class\":\"Gizmo\"},{\"action\":\"add_component\",\"class\":\"/Script/Engine.Actor\"},{\"action\":\"add_component\"}]"));
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("component")), "Shield");
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("class")), "StaticMeshComponent");
	EXPECT_EQ(ParentOf(TEXT("Shield")), Node(TEXT("CameraBoom")));
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("component")), "Camera") << "the construction script names an unnamed node";
	EXPECT_EQ(ParentOf(TEXT("Camera")), nullptr);
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error")), "Parent component not found: CharacterMesh0") << "native components cannot be parents here";
	// The refusal has to leave no trace: a node made before the parent was looked up and then
	// forgotten would show up here.
	EXPECT_EQ(Node(TEXT("Orphan")), nullptr);
	EXPECT_EQ(Str(Result(Answer, 3), TEXT("error_code")), "COMPONENT_CLASS_NOT_FOUND");
	EXPECT_EQ(Str(Result(Answer, 3), TEXT("error")), "Component class not found: Gizmo");
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error")), "Class '/Script/Engine.Actor' is not a component class (must inherit from UActorComponent)");
	EXPECT_EQ(Str(Result(Answer, 5), TEXT("error")), "'class' field is required for add_component");

	// Operations run in order on the live tree, so the second removal of CameraBoom already fails.
	// Shield was its child and moves up with FollowCamera; Weapon then goes under FollowCamera,
	// which is what the cycle check further down relies on.
	Answer = ManageComponents(HeroPath, TEXT("[{\"action\":\"remove_component\",\"name\":\"CameraBoom\"},{\"action\":\"remove_component\",\"name\":\"CameraBoom\"},")
		TEXT("{\"action\":\"reparent_component\",\"name\":\"Weapon\",\"new_parent\":\"FollowCamera\"},")
		TEXT("{\"action\":\"reparent_component\",\"name\":\"Shield\"},")
		TEXT("{\"action\":\"reparent_component\",\"name\":\"Camera\",\"new_parent\":\"Nowhere\"}]"));
	EXPECT_TRUE(Ok(Result(Answer, 0)));
	EXPECT_EQ(Node(TEXT("CameraBoom")), nullptr);
	EXPECT_EQ(ParentOf(TEXT("FollowCamera")), nullptr) << "children move up in place of the removed node";
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("error")), "Component not found: CameraBoom");
	EXPECT_EQ(ParentOf(TEXT("Weapon")), Node(TEXT("FollowCamera")));
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("new_parent")), "FollowCamera");
	// Leaving out new_parent is a valid request and means "make it a root"; the answer spells this
	// as "(root)".
	EXPECT_EQ(Str(Result(Answer, 3), TEXT("new_parent")), "(root)");
	EXPECT_EQ(ParentOf(TEXT("Shield")), nullptr);
	// A missing new parent is reported as an error, yet the node must not be lost after it was
	// detached. It goes back in as a root, which the check of the root list confirms.
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error")), "New parent component not found: Nowhere (node re-added as root)");
	EXPECT_TRUE(Hero->SimpleConstructionScript->GetRootNodes().Contains(Node(TEXT("Camera"))));
	// Two nodes were added (Shield and Camera), one was removed (CameraBoom), and the refused ones
	// added none. Four are left: FollowCamera, Weapon, Shield and Camera.
	EXPECT_EQ(Hero->SimpleConstructionScript->GetAllNodes().Num(), 4);

	// A node never goes under itself or its own subtree (the tree would lose it).
	Answer = ManageComponents(HeroPath, TEXT("[{\"action\":\"reparent_component\",\"name\":\"FollowCamera\",\"new_parent\":\"Weapon\"},")
		TEXT("{\"action\":\"reparent_component\",\"name\":\"Weapon\",\"new_parent\":\"weapon\"}]"));
	// Weapon already hangs under FollowCamera, so the first request would close a cycle. The
	// second names the node itself as "weapon", which shows that the self check follows the same
	// case-insensitive matching as the lookup. Both refusals must leave the earlier parents as
	// they were.
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("error_code")), "INVALID_PARENT");
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("error_code")), "INVALID_PARENT");
	EXPECT_EQ(ParentOf(TEXT("Weapon")), Node(TEXT("FollowCamera")));
	EXPECT_EQ(ParentOf(TEXT("FollowCamera")), nullptr);

	// CameraBoom went away in the second batch, as the first of several changes. Were every
	// operation an undo step of its own, two undos would take back only later changes and the node
	// would still be missing.
	ASSERT_TRUE(GEditor->UndoTransaction());
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_NE(Node(TEXT("CameraBoom")), nullptr) << "each batch is one undo step";
}

TEST_F(FManageComponentsTest, ComponentPropertiesOfOwnTemplates)
{
	// One batch writes a value and then reads it twice, which shows that later operations see
	// earlier writes. Component and property names are given in lower case for the write, so both
	// lookups must ignore letter case.
	FToolAnswer Answer = ManageComponents(HeroPath, TEXT("[{\"action\":\"set_component_property\",\"name\":\"weapon\",\"property\":\"relativelocation\",\"value\":\"(X=1,Y=2,Z=3)\"},")
		TEXT("{\"action\":\"get_component_property\",\"name\":\"Weapon\",\"property\":\"RelativeLocation\"},")
		TEXT("{\"action\":\"get_component_property\",\"name\":\"Weapon\"}]"));
	ASSERT_TRUE(Answer.Data->GetBoolField(TEXT("success"))) << Utf8(Answer.Raw);
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("template_source")), "scs");
	const TSharedPtr<FJsonObject> Read = Result(Answer, 1);
	EXPECT_EQ(Str(Read, TEXT("type")), "FVector");
	EXPECT_NE(Str(Read, TEXT("value")).find("Y=2"), std::string::npos) << Str(Read, TEXT("value"));
	const TSharedPtr<FJsonObject> Listing = Result(Answer, 2);
	EXPECT_EQ(Str(Listing, TEXT("class")), "StaticMeshComponent");
	bool bListed = false;
	// The template may differ from its defaults in other properties too, for instance those set by
	// the fixture, so the listing is searched for one entry and not compared as a whole.
	for (const TSharedPtr<FJsonValue>& Entry : Listing->GetArrayField(TEXT("modified_properties")))
	{
		bListed |= Entry->AsObject()->GetStringField(TEXT("property")) == TEXT("RelativeLocation");
	}
	EXPECT_TRUE(bListed);
	// The animation block belongs to skeletal mesh components; a static mesh must not carry an
	// empty one.
	EXPECT_FALSE(Listing->HasField(TEXT("animation")));
	EXPECT_NE(Str(Listing, TEXT("note")).find("Only values differing"), std::string::npos);

	struct FErrorRow { const TCHAR* Op; const char* Code; const char* Message; const char* Suggestion; };
	// A null Suggestion means that the answer must have no suggestions field at all. Messages are
	// compared as UTF-8 bytes, hence the escapes; the space after the last escape also ends it,
	// since a hex digit in that place would be read as part of it. The rows for Wobble and Ghost
	// leave out the value and still report the name problem, so the lookups come before any
	// parsing.
	const FErrorRow Errors[] = {
		{ TEXT("{\"action\":\"set_component_property\",\"name\":\"Weapon\",\"property\":\"OverrideMaterials[1]\",\"value\":\"x\"}"), "ARRAY_INDEX_UNSUPPORTED",
			"Reflection can't target one element of 'OverrideMaterials' \xE2\x80\x94 indexed property access is not supported",
			"Use the set_material action for material slots: {\"action\":\"set_material\",\"name\":\"Weapon\",\"material\":\"/Game/...\",\"index\":1}" },
		{ TEXT("{\"action\":\"set_component_property\",\"name\":\"Weapon\",\"property\":\"ComponentTags[0]\",\"value\":\"x\"}"), "ARRAY_INDEX_UNSUPPORTED",
			"Reflection can't target one element of 'ComponentTags' \xE2\x80\x94 indexed property access is not supported",
			"Set the whole array instead: property='ComponentTags', value='(elem0,elem1,...)' in UE text format" },
		{ TEXT("{\"action\":\"set_component_property\",\"name\":\"Weapon\",\"property\":\"overridematerials\",\"value\":\"()\"}"), "USE_SET_MATERIAL",
			"OverrideMaterials can't be set via generic reflection",
			"Use the set_material action once per slot: {\"action\":\"set_material\",\"name\":\"Weapon\",\"material\":\"/Game/...\",\"index\":0}" },
		{ TEXT("{\"action\":\"set_component_property\",\"name\":\"Weapon\",\"property\":\"Wobble\"}"), "PROPERTY_NOT_FOUND",
			"Property 'Wobble' not found on component 'Weapon' (class: StaticMeshComponent)", nullptr },
		{ TEXT("{\"action\":\"set_component_property\",\"name\":\"Weapon\",\"property\":\"bHiddenInGame\",\"value\":\"maybe\"}"), "INVALID_VALUE",
			"Failed to parse value 'maybe' for property 'bHiddenInGame'", nullptr },
		{ TEXT("{\"action\":\"set_component_property\",\"name\":\"Weapon\"}"), "MISSING_FIELD", "'name' and 'property' fields are required for set_component_property", nullptr },
		{ TEXT("{\"action\":\"set_component_property\",\"name\":\"Ghost\",\"property\":\"bVisible\"}"), "COMPONENT_NOT_FOUND",
			"Component not found: Ghost (searched this Blueprint's components, parent Blueprint components, and native C++ components)", nullptr },
		{ TEXT("{\"action\":\"get_component_property\",\"name\":\"Weapon\",\"property\":\"Wobble\"}"), "PROPERTY_NOT_FOUND",
			"Property 'Wobble' not found on component 'Weapon' (class: StaticMeshComponent)",
			"Use the C++ property name (e.g. StaticMesh, OverrideMaterials, RelativeLocation, bVisible). get_component_property without 'property' lists the template's modified values." },
		{ TEXT("{\"action\":\"get_component_property\"}"), "MISSING_FIELD", "'name' field is required for get_component_property", nullptr },
	};
	for (const FErrorRow& Row : Errors)
	{
		// Each row travels as a batch of its own, so its result is always at index 0 and a failing
		// row cannot shift the others.
		const TSharedPtr<FJsonObject> Op = Result(ManageComponents(HeroPath, FString::Printf(TEXT("[%s]"), Row.Op)), 0);
		EXPECT_EQ(Str(Op, TEXT("error_code")), Row.Code) << Utf8(Row.Op);
		EXPECT_EQ(Str(Op, TEXT("error")), Row.Message) << Utf8(Row.Op);
		const TArray<TSharedPtr<FJsonValue>>* Suggestions = nullptr;
		if (Row.Suggestion)
		{
			// Must be fatal: without the field the pointer stays null, and the next line would
			// dereference it.
			ASSERT_TRUE(Op->TryGetArrayField(TEXT("suggestions"), Suggestions)) << Utf8(Row.Op);
			EXPECT_EQ(Utf8((*Suggestions)[0]->AsString()), Row.Suggestion);
		}
		else
		{
			EXPECT_FALSE(Op->TryGetArrayField(TEXT("suggestions"), Suggestions)) << Utf8(Row.Op);
		}
	}
}

TEST_F(FManageComponentsTest, NativeComponentsBySubobjectOrMemberName)
{
	// A native component can be named by its sub-object, "CharacterMesh0", or by the class member
	// that holds it, here "mesh" in lower case. Both have to give the same answer.
	for (const TCHAR* Name : { TEXT("CharacterMesh0"), TEXT("mesh") })
	{
		// Without a property the operation lists the whole template, and for a skeletal mesh
		// component that listing includes the animation block checked below.
		const TSharedPtr<FJsonObject> Op = Result(ManageComponents(HeroPath, FString::Printf(TEXT("[{\"action\":\"get_component_property\",\"name\":\"%s\"}]"), Name)), 0);
		ASSERT_TRUE(Ok(Op)) << Utf8(Name);
		EXPECT_EQ(Str(Op, TEXT("template_source")), "native");
		EXPECT_EQ(Str(Op, TEXT("class")), "SkeletalMeshComponent");
		const TSharedPtr<FJsonObject> Animation = Op->GetObjectField(TEXT("animation"));
		TArray<FString> Keys;
		Animation->Values.GenerateKeyArray(Keys);
		// The joined keys check the exact set and order of the fields. Optional ones such as
		// anim_class_raw and skeleton are left out here, while skeletal_mesh and anim_class stay
		// present even when nothing is assigned.
		EXPECT_EQ(Utf8(FString::Join(Keys, TEXT(","))), "skeletal_mesh,animation_mode,anim_class") << "no mesh and no anim class";
		EXPECT_EQ(Str(Animation, TEXT("animation_mode")), "AnimationBlueprint");
		EXPECT_EQ(Str(Animation, TEXT("anim_class")), "");
	}
	// A null class and a native class, which no Animation Blueprint generated, both give an empty
	// string. This is how an unset class appears as "" in the answer.
	EXPECT_EQ(AnimBlueprintPathFromGeneratedClass(nullptr), FString());
	EXPECT_EQ(AnimBlueprintPathFromGeneratedClass(FindClass(TEXT("/Script/Engine.AnimInstance"))), FString());
}

TEST_F(FManageComponentsTest, InheritedComponentsGetAnOverrideOnlyWhenWritten)
{
	UBlueprint* Child = MakeChildOfHero();
	ASSERT_NE(Child, nullptr);
	const FString ChildPath = TEXT("/Game/Tests/BP_HeroChild");
	// Node() searches Hero's script, so this is the parent's node. The child has no node of its
	// own for Weapon.
	USCS_Node* ParentWeapon = Node(TEXT("Weapon"));

	FString Source;
	// The last argument tells whether the caller is going to write. With false the function hands
	// back the parent's own template, so writing through this pointer would change Hero and every
	// other child that inherits from it.
	EXPECT_EQ(ResolveComponentTemplate(Child, TEXT("WEAPON"), Source, false), ParentWeapon->ComponentTemplate.Get());
	EXPECT_EQ(Utf8(Source), "inherited_blueprint");
	EXPECT_EQ(Child->GetInheritableComponentHandler(false), nullptr) << "reading creates nothing";

	FToolAnswer Answer = ManageComponents(ChildPath, TEXT("[{\"action\":\"set_component_property\",\"name\":\"Weapon\",\"property\":\"bHiddenInGame\",\"value\":\"true\"}]"));
	ASSERT_TRUE(Ok(Result(Answer, 0))) << Utf8(Answer.Raw);
	// The source names where the component comes from and not where the value is stored: it stays
	// "inherited_blueprint" although the write went into an override owned by the child.
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("template_source")), "inherited_blueprint");
	UInheritableComponentHandler* Handler = Child->GetInheritableComponentHandler(false);
	ASSERT_NE(Handler, nullptr);
	// The key is built from the parent's node, which ties the override in the child to the
	// component it replaces. A key from another node would find nothing.
	UObject* Override = Handler->GetOverridenComponentTemplate(FComponentKey(ParentWeapon));
	ASSERT_NE(Override, nullptr);
	EXPECT_EQ(ResolveComponentTemplate(Child, TEXT("Weapon"), Source, true), Override) << "a second write finds the same override";

	Answer = ManageComponents(ChildPath, TEXT("[{\"action\":\"get_component_property\",\"name\":\"Weapon\",\"property\":\"bHiddenInGame\"},")
		TEXT("{\"action\":\"get_component_property\",\"name\":\"Weapon\"}]"));
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("value")), "True");
	// The override is compared with Hero's template and not with the class defaults. The single
	// entry is bHiddenInGame; anything Hero itself changed on Weapon counts as unchanged here.
	ASSERT_EQ(Result(Answer, 1)->GetArrayField(TEXT("modified_properties")).Num(), 1) << "only what differs from the parent's template";
	Answer = ManageComponents(HeroPath, TEXT("[{\"action\":\"get_component_property\",\"name\":\"Weapon\",\"property\":\"bHiddenInGame\"}]"));
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("value")), "False") << "the parent's own template is untouched";

	// The child's own node of the same name wins over the parent's.
	Answer = ManageComponents(ChildPath, TEXT("[{\"action\":\"add_component\",\"class\":\"SceneComponent\",\"name\":\"Pivot\"}]"));
	ASSERT_TRUE(Ok(Result(Answer, 0))) << Utf8(Answer.Raw);
	// Source still holds "inherited_blueprint" from the calls above, so reading "scs" proves that
	// it was set again. Pivot lives in the child's own construction script, unlike Weapon, and the
	// returned template is not needed.
	ResolveComponentTemplate(Child, TEXT("Pivot"), Source, false);
	EXPECT_EQ(Utf8(Source), "scs");
}

TEST_F(FManageComponentsTest, SetCollisionAppliesWhatParsesAndWarnsAboutTheRest)
{
	// The position of the read matters: it comes after the three writes that succeed and before
	// the ones that are refused, so its text shows the combined effect of results 0 to 2. Values
	// are accepted with or without their enum prefix and in any letter case.
	const FToolAnswer Answer = ManageComponents(HeroPath, TEXT("[{\"action\":\"set_collision\",\"name\":\"Weapon\",\"collision_enabled\":\"ECollisionEnabled::QueryOnly\"},")
		TEXT("{\"action\":\"set_collision\",\"name\":\"Weapon\",\"profile\":\"BlockAll\",\"object_type\":\"Spaceship\"},")
		TEXT("{\"action\":\"set_collision\",\"name\":\"Weapon\",\"responses\":{\"ecc_PAWN\":\"ecr_overlap\",\"Camera\":\"Ignore\",\"Laser\":\"Block\"}},")
		TEXT("{\"action\":\"get_component_property\",\"name\":\"Weapon\",\"property\":\"BodyInstance\"},")
		TEXT("{\"action\":\"set_collision\",\"name\":\"Weapon\",\"collision_enabled\":\"ProbeOnly\"},")
		TEXT("{\"action\":\"set_collision\",\"name\":\"Weapon\"},")
		TEXT("{\"action\":\"set_collision\",\"name\":\"FollowCamera\",\"profile\":\"BlockAll\"},")
		TEXT("{\"action\":\"set_collision\",\"profile\":\"BlockAll\"}]"));
	ASSERT_TRUE(Ok(Result(Answer, 0))) << Utf8(Answer.Raw);
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("applied")), "collision_enabled");
	EXPECT_FALSE(Result(Answer, 0)->HasField(TEXT("warning")));
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("applied")), "profile=BlockAll");
	// A request that is partly right succeeds: what parsed is applied and the rest is listed here.
	// Each complaint ends with "; ", so the text keeps that ending even when there is just one.
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("warning")), "bad object_type 'Spaceship'; ");
	// The applied list repeats the names as the caller wrote them, while the stored value uses the
	// engine's spelling: "ecc_PAWN=ecr_overlap" is read back below as "Pawn=ECR_Overlap".
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("applied")), "ecc_PAWN=ecr_overlap, Camera=Ignore");
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("warning")), "bad response Laser=Block; ");
	const std::string Body = Str(Result(Answer, 3), TEXT("value"));
	EXPECT_NE(Body.find("QueryOnly"), std::string::npos) << Body;
	EXPECT_NE(Body.find("BlockAll"), std::string::npos) << Body;
	EXPECT_NE(Body.find("Pawn=ECR_Overlap"), std::string::npos) << Body;
	EXPECT_NE(Body.find("Camera=ECR_Ignore"), std::string::npos) << Body;
	// When nothing at all could be applied, the same text that would have been a warning becomes
	// the error.
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error_code")), "INVALID_VALUE");
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error")), "bad collision_enabled 'ProbeOnly'; ");
	EXPECT_EQ(Str(Result(Answer, 5), TEXT("error")), "set_collision needs at least one of: profile, collision_enabled, object_type, responses");
	EXPECT_EQ(Str(Result(Answer, 6), TEXT("error_code")), "NOT_PRIMITIVE");
	EXPECT_EQ(Str(Result(Answer, 6), TEXT("error")), "Collision only applies to primitive components (mesh/shape), not 'FollowCamera'");
	EXPECT_EQ(Str(Result(Answer, 7), TEXT("error")), "'name' is required for set_collision");
}

namespace
{
	// Adds a way to make Animation Blueprints to the Hero fixture. The component helpers and the
	// set-up come from the base class unchanged.
	class FComponentAnimationTest : public FManageComponentsTest
	{
	protected:
		UAnimBlueprint* MakeAnimBlueprint(const TCHAR* Name)
		{
			UAnimBlueprintFactory* Factory = NewObject<UAnimBlueprintFactory>(GetTransientPackage(), UAnimBlueprintFactory::StaticClass());
			// No target skeleton is given, and the factory makes an Animation Blueprint without
			// one only as a template. The test below can then assign it while the component has no
			// mesh to compare it with.
			Factory->bTemplate = true;
			UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Anim/")) + Name));
			UAnimBlueprint* Blueprint = Cast<UAnimBlueprint>(Factory->FactoryCreateNew(UAnimBlueprint::StaticClass(), Package, FName(Name), RF_Public | RF_Standalone | RF_Transactional, nullptr, nullptr));
			EXPECT_NE(Blueprint, nullptr);
			// The tests compare the generated class and its name with the tool's answer, so the
			// blueprint is compiled before it is handed out.
			if (Blueprint) { FKismetEditorUtilities::CompileBlueprint(Blueprint); }
			return Blueprint;
		}
	};
}

TEST_F(FComponentAnimationTest, SetAndGetAnimationOfANativeSkeletalMesh)
{
	UAnimBlueprint* AnimBlueprint = MakeAnimBlueprint(TEXT("ABP_Hero"));
	ASSERT_NE(AnimBlueprint, nullptr);
	ASSERT_NE(AnimBlueprint->GeneratedClass, nullptr);
	EXPECT_EQ(AnimBlueprintPathFromGeneratedClass(AnimBlueprint->GeneratedClass), AnimBlueprint->GetPathName());
	FString SourceA, SourceB;
	// Comparing the pointers is stricter than comparing names: an edit made through one name must
	// be visible through the other. The batch below relies on that, writing to "Mesh" and reading
	// from "CharacterMesh0".
	UObject* ByMember = ResolveComponentTemplate(Hero, TEXT("Mesh"), SourceA, false);
	UObject* BySubobject = ResolveComponentTemplate(Hero, TEXT("CharacterMesh0"), SourceB, false);
	EXPECT_EQ(ByMember, BySubobject) << "the member and the sub-object name the same template";

	// The package path without the object name resolves like the object path.
	FToolAnswer Answer = ManageComponents(HeroPath, TEXT("[{\"action\":\"set_animation\",\"name\":\"Mesh\",\"anim_class\":\"/Game/Anim/ABP_Hero\"},")
		TEXT("{\"action\":\"get_animation\",\"name\":\"CharacterMesh0\"}]"));
	const TSharedPtr<FJsonObject> Set = Result(Answer, 0);
	ASSERT_TRUE(Ok(Set)) << Utf8(Answer.Raw);
	EXPECT_EQ(Str(Set, TEXT("template_source")), "native");
	const TSharedPtr<FJsonObject> Animation = Set->GetObjectField(TEXT("animation"));
	EXPECT_EQ(Str(Animation, TEXT("animation_mode")), "AnimationBlueprint");
	// The tool reports the path of the Animation Blueprint asset, which a caller can send back as
	// anim_class, and gives the name of the generated class separately as anim_class_raw.
	EXPECT_EQ(Str(Animation, TEXT("anim_class")), Utf8(AnimBlueprint->GetPathName()));
	EXPECT_EQ(Str(Animation, TEXT("anim_class_raw")), Utf8(AnimBlueprint->GeneratedClass->GetName()));
	// With no mesh there is no skeleton to check against, so the assignment goes through with a
	// warning. Once a mesh with a skeleton is set, a mismatch is an error, as
	// SkeletonOfTheMeshDecidesWhatItMayPlay shows.
	ASSERT_EQ(Set->GetArrayField(TEXT("warnings")).Num(), 1);
	EXPECT_EQ(Utf8(Set->GetArrayField(TEXT("warnings"))[0]->AsString()),
		"Component 'Mesh' has no SkeletalMesh set, so skeleton compatibility could not be verified. The animation assignment was applied anyway; set the mesh to confirm it matches.");
	EXPECT_EQ(Str(Result(Answer, 1)->GetObjectField(TEXT("animation")), TEXT("anim_class")), Utf8(AnimBlueprint->GetPathName()));

	// Only the mode: class stays. Clearing the class alone keeps the mode.
	Answer = ManageComponents(HeroPath, TEXT("[{\"action\":\"set_animation\",\"name\":\"Mesh\",\"animation_mode\":\"animationcustommode\"},")
		TEXT("{\"action\":\"set_animation\",\"name\":\"Mesh\",\"anim_class\":\"None\"}]"));
	// The second operation starts from the mode the first one left, so finding AnimationCustomMode
	// in both results shows that clearing the class with "None" does not reset it.
	EXPECT_EQ(Str(Result(Answer, 0)->GetObjectField(TEXT("animation")), TEXT("animation_mode")), "AnimationCustomMode");
	EXPECT_EQ(Str(Result(Answer, 0)->GetObjectField(TEXT("animation")), TEXT("anim_class")), Utf8(AnimBlueprint->GetPathName()));
	EXPECT_EQ(Str(Result(Answer, 1)->GetObjectField(TEXT("animation")), TEXT("animation_mode")), "AnimationCustomMode");
	EXPECT_EQ(Str(Result(Answer, 1)->GetObjectField(TEXT("animation")), TEXT("anim_class")), "");

	struct FRow { const TCHAR* Op; const char* Code; const char* Message; };
	// Two neighbouring cases differ on purpose: with no setting at all the request lacks a field,
	// whereas an empty animation_mode counts as given and fails as an invalid value. The Actor
	// class does exist, but it is refused because it does not belong to an Animation Blueprint.
	const FRow Rows[] = {
		{ TEXT("{\"action\":\"get_animation\",\"name\":\"Weapon\"}"), "NOT_SKELETAL_MESH",
			"Component 'Weapon' is a StaticMeshComponent, not a SkeletalMeshComponent \xE2\x80\x94 it has no animation configuration" },
		{ TEXT("{\"action\":\"set_animation\",\"name\":\"Weapon\",\"animation_mode\":\"AnimationBlueprint\"}"), "NOT_SKELETAL_MESH",
			"Component 'Weapon' is a StaticMeshComponent, not a SkeletalMeshComponent \xE2\x80\x94 it has no animation configuration to set" },
		{ TEXT("{\"action\":\"set_animation\",\"name\":\"Mesh\"}"), "MISSING_FIELD", "set_animation needs at least one of: anim_class, animation_mode, anim_to_play" },
		{ TEXT("{\"action\":\"set_animation\"}"), "MISSING_FIELD", "'name' field is required for set_animation" },
		{ TEXT("{\"action\":\"get_animation\",\"name\":\"Tail\"}"), "COMPONENT_NOT_FOUND",
			"Component not found: Tail (searched this Blueprint's components, parent Blueprint components, and native C++ components)" },
		{ TEXT("{\"action\":\"set_animation\",\"name\":\"Mesh\",\"anim_class\":\"/Script/Engine.Actor\"}"), "ANIM_CLASS_NOT_FOUND",
			"Could not resolve anim_class '/Script/Engine.Actor' to an Animation Blueprint (pass an ABP asset path like /Game/.../ABP_Hero)" },
		{ TEXT("{\"action\":\"set_animation\",\"name\":\"Mesh\",\"anim_to_play\":\"/Game/Anim/NoSuchAnim\"}"), "ANIM_ASSET_NOT_FOUND", "Could not load anim_to_play asset '/Game/Anim/NoSuchAnim'" },
		{ TEXT("{\"action\":\"set_animation\",\"name\":\"Mesh\",\"animation_mode\":\"\"}"), "INVALID_VALUE",
			"Unknown animation_mode '' (expected AnimationBlueprint, AnimationSingleNode, or AnimationCustomMode)" },
	};
	for (const FRow& Row : Rows)
	{
		const TSharedPtr<FJsonObject> Op = Result(ManageComponents(HeroPath, FString::Printf(TEXT("[%s]"), Row.Op)), 0);
		EXPECT_EQ(Str(Op, TEXT("error_code")), Row.Code) << Utf8(Row.Op);
		EXPECT_EQ(Str(Op, TEXT("error")), Row.Message) << Utf8(Row.Op);
	}
}

TEST_F(FManageComponentsTest, SetMaterialFillsTheSlot)
{
	// The asset is created in memory under the path used in the requests, which is how the tool
	// can load it without a file. M_None is left out on purpose, so that its row fails to load.
	UPackage* Package = CreatePackage(TEXT("/Game/Materials/M_Red"));
	UMaterial* Red = NewObject<UMaterial>(Package, UMaterial::StaticClass(), FName(TEXT("M_Red")), RF_Public | RF_Standalone);
	ASSERT_NE(Red, nullptr);
	// Two slots are needed because both indexes used below, 0 and 1, must exist on the mesh; a
	// component without enough slots would refuse the request.
	GiveMesh(TEXT("Weapon"), TEXT("StaticMesh"), MakeMesh(TEXT("/Game/Meshes/SM_Sword"), TEXT("/Script/Engine.StaticMesh"), TEXT("StaticMaterials"), 2));
	// The index is forgiving about numbers that are slightly off: a negative one is raised to 0,
	// so -3 becomes 0, and a fraction is cut, so 1.9 becomes 1. The material may be given as a
	// package path or as a full object path.
	const FToolAnswer Answer = ManageComponents(HeroPath, TEXT("[{\"action\":\"set_material\",\"name\":\"Weapon\",\"material\":\"/Game/Materials/M_Red\",\"index\":-3},")
		TEXT("{\"action\":\"set_material\",\"name\":\"weapon\",\"material\":\"/Game/Materials/M_Red.M_Red\",\"index\":1.9},")
		TEXT("{\"action\":\"get_component_property\",\"name\":\"Weapon\",\"property\":\"OverrideMaterials\"},")
		TEXT("{\"action\":\"set_material\",\"name\":\"FollowCamera\",\"material\":\"/Game/Materials/M_Red\"},")
		TEXT("{\"action\":\"set_material\",\"name\":\"Weapon\",\"material\":\"/Game/Materials/M_None\"},")
		TEXT("{\"action\":\"set_material\",\"name\":\"Ghost\",\"material\":\"/Game/Materials/M_Red\"},")
		TEXT("{\"action\":\"set_material\",\"name\":\"Weapon\"}]"));
	const TSharedPtr<FJsonObject> First = Result(Answer, 0);
	ASSERT_TRUE(Ok(First)) << Utf8(Answer.Raw);
	EXPECT_EQ(First->GetIntegerField(TEXT("index")), 0);
	EXPECT_EQ(Str(First, TEXT("material")), "/Game/Materials/M_Red.M_Red");
	EXPECT_EQ(Result(Answer, 1)->GetIntegerField(TEXT("index")), 1);
	const std::string Slots = Str(Result(Answer, 2), TEXT("value"));
	// The array is exported as text with a comma between elements, and the material path contains
	// none. One comma therefore means exactly two entries.
	EXPECT_EQ(std::count(Slots.begin(), Slots.end(), ','), 1) << Slots;
	EXPECT_NE(Slots.find("M_Red"), std::string::npos) << Slots;
	EXPECT_EQ(Str(Result(Answer, 3), TEXT("error")), "Materials only apply to primitive components, not 'FollowCamera'");
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error")), "Could not load material '/Game/Materials/M_None'");
	EXPECT_EQ(Utf8(Result(Answer, 4)->GetArrayField(TEXT("suggestions"))[0]->AsString()),
		"Use a full asset path, e.g. /Game/Materials/M_Foo or /Engine/EngineMaterials/DefaultMaterial");
	// This message is shorter than the one from the property actions, which goes on to list where
	// it searched. The texts are compared whole, so the two must not be merged unnoticed.
	EXPECT_EQ(Str(Result(Answer, 5), TEXT("error")), "Component not found: Ghost");
	EXPECT_EQ(Str(Result(Answer, 6), TEXT("error")), "'name' and 'material' are required for set_material");
}

TEST_F(FManageComponentsTest, PostProcessBlendablesNeedThePostProcessDomain)
{
	UMaterial* Blur = NewObject<UMaterial>(CreatePackage(TEXT("/Game/Materials/PP_Blur")), UMaterial::StaticClass(), FName(TEXT("PP_Blur")), RF_Public | RF_Standalone);
	// Blendables are accepted from this domain alone. M_Wall below keeps the default domain,
	// reported as MD_Surface, and so stands for the material that must be refused.
	Blur->MaterialDomain = MD_PostProcess;
	NewObject<UMaterial>(CreatePackage(TEXT("/Game/Materials/M_Wall")), UMaterial::StaticClass(), FName(TEXT("M_Wall")), RF_Public | RF_Standalone);
	// The order tells a story on one camera: add PP_Blur, change its weight, refuse M_Wall, remove
	// M_Wall although it was never added, try a component without post-process settings, then
	// remove PP_Blur. The counts checked below depend on this order.
	const FToolAnswer Answer = ManageComponents(HeroPath, TEXT("[{\"action\":\"set_post_process_material\",\"name\":\"FollowCamera\",\"material\":\"/Game/Materials/PP_Blur\",\"weight\":0.5},")
		TEXT("{\"action\":\"set_post_process_material\",\"name\":\"FollowCamera\",\"material\":\"/Game/Materials/PP_Blur\",\"weight\":0.25},")
		TEXT("{\"action\":\"set_post_process_material\",\"name\":\"FollowCamera\",\"material\":\"/Game/Materials/M_Wall\"},")
		TEXT("{\"action\":\"set_post_process_material\",\"name\":\"FollowCamera\",\"material\":\"/Game/Materials/M_Wall\",\"remove\":true},")
		TEXT("{\"action\":\"set_post_process_material\",\"name\":\"Weapon\",\"material\":\"/Game/Materials/PP_Blur\"},")
		TEXT("{\"action\":\"set_post_process_material\",\"name\":\"FollowCamera\",\"material\":\"/Game/Materials/PP_Blur\",\"remove\":true}]"));
	const TSharedPtr<FJsonObject> Added = Result(Answer, 0);
	ASSERT_TRUE(Ok(Added)) << Utf8(Answer.Raw);
	EXPECT_EQ(Str(Added, TEXT("settings_property")), "PostProcessSettings");
	EXPECT_EQ(Str(Added, TEXT("template_source")), "scs");
	EXPECT_EQ(Added->GetNumberField(TEXT("weight")), 0.5);
	// The camera starts without blendables, so the first add gives 1. Adding PP_Blur again keeps
	// it at 1, and removing it at the end brings it to 0.
	EXPECT_EQ(Added->GetIntegerField(TEXT("blendable_count")), 1);
	EXPECT_EQ(Result(Answer, 1)->GetIntegerField(TEXT("blendable_count")), 1) << "the same material only changes its weight";
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error_code")), "NOT_POST_PROCESS_DOMAIN");
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error")), "'/Game/Materials/M_Wall' has domain MD_Surface \xE2\x80\x94 a blendable must use the PostProcess material domain or it silently does nothing");
	// Removing a material that is not in the list also counts as success, so a caller can repeat a
	// removal without first asking whether the entry exists.
	EXPECT_TRUE(Ok(Result(Answer, 3))) << "removal skips the domain check";
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error")), "Component 'Weapon' (StaticMeshComponent) has no PostProcessSettings \xE2\x80\x94 use a PostProcessComponent, CameraComponent, or SceneCaptureComponent2D");
	EXPECT_TRUE(Result(Answer, 5)->GetBoolField(TEXT("removed")));
	EXPECT_EQ(Result(Answer, 5)->GetIntegerField(TEXT("blendable_count")), 0);
}

// Each row is one operation on BP_Hero's Weapon (a static mesh of two material slots); a refused row changes nothing.
TEST_F(FManageComponentsTest, ComponentInputIsBoundedAndParsedWhole)
{
	NewObject<UMaterial>(CreatePackage(TEXT("/Game/Materials/M_Red")), UMaterial::StaticClass(), FName(TEXT("M_Red")), RF_Public | RF_Standalone);
	GiveMesh(TEXT("Weapon"), TEXT("StaticMesh"), MakeMesh(TEXT("/Game/Meshes/SM_Sword"), TEXT("/Script/Engine.StaticMesh"), TEXT("StaticMaterials"), 2));
	// An empty Code means that the row must succeed, that is, answer without an error_code field.
	struct FRow { const TCHAR* Op; const char* Code; };
	// With two slots, index 1 is the last valid one; 2 and 200000 are out of range, while 1e20
	// does not even fit an int32 and fails earlier as a value. M_Red is not a post-process
	// material, so INVALID_VALUE in the weight rows also shows that the weight is checked before
	// the domain. Blanks around a value, as in " false ", are accepted.
	const FRow Rows[] = {
		// Material slots beyond the mesh's own would pad the component with empty overrides.
		{ TEXT("{\"action\":\"set_material\",\"name\":\"Weapon\",\"material\":\"/Game/Materials/M_Red\",\"index\":1}"), "" },
		{ TEXT("{\"action\":\"set_material\",\"name\":\"Weapon\",\"material\":\"/Game/Materials/M_Red\",\"index\":2}"), "INDEX_OUT_OF_RANGE" },
		{ TEXT("{\"action\":\"set_material\",\"name\":\"Weapon\",\"material\":\"/Game/Materials/M_Red\",\"index\":200000}"), "INDEX_OUT_OF_RANGE" },
		{ TEXT("{\"action\":\"set_material\",\"name\":\"Weapon\",\"material\":\"/Game/Materials/M_Red\",\"index\":1e20}"), "INVALID_VALUE" },
		// Text left after a parsed value is an error, and nothing of it is stored.
		{ TEXT("{\"action\":\"set_component_property\",\"name\":\"Weapon\",\"property\":\"RelativeScale3D\",\"value\":\"(X=2,Y=2,Z=2)trailing\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"set_component_property\",\"name\":\"Weapon\",\"property\":\"bHiddenInGame\",\"value\":\"true garbage\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"set_component_property\",\"name\":\"Weapon\",\"property\":\"bHiddenInGame\",\"value\":\" false \"}"), "" },
		// A blendable's weight runs from 0 (no effect) to 1 (full effect).
		{ TEXT("{\"action\":\"set_post_process_material\",\"name\":\"FollowCamera\",\"material\":\"/Game/Materials/M_Red\",\"weight\":-0.5}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"set_post_process_material\",\"name\":\"FollowCamera\",\"material\":\"/Game/Materials/M_Red\",\"weight\":1.5}"), "INVALID_VALUE" },
		// Only the project's collision presets are profiles.
		{ TEXT("{\"action\":\"set_collision\",\"name\":\"Weapon\",\"profile\":\"NotAProfile\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"set_collision\",\"name\":\"Weapon\",\"profile\":\"overlapall\"}"), "" },
	};
	for (const FRow& Row : Rows)
	{
		const TSharedPtr<FJsonObject> Op = Result(ManageComponents(HeroPath, FString::Printf(TEXT("[%s]"), Row.Op)), 0);
		// A missing error_code is turned into an empty string, so one table can hold both accepted
		// and refused rows.
		EXPECT_EQ(Op->HasField(TEXT("error_code")) ? Str(Op, TEXT("error_code")) : std::string(), Row.Code) << Utf8(Row.Op);
	}
	// Read back after the whole table, because an error code alone does not prove that a refused
	// row left the component unchanged.
	const FToolAnswer Read = ManageComponents(HeroPath, TEXT("[{\"action\":\"get_component_property\",\"name\":\"Weapon\",\"property\":\"OverrideMaterials\"},")
		TEXT("{\"action\":\"get_component_property\",\"name\":\"Weapon\",\"property\":\"RelativeScale3D\"},")
		TEXT("{\"action\":\"get_component_property\",\"name\":\"Weapon\",\"property\":\"BodyInstance\"}]"));
	const std::string Slots = Str(Result(Read, 0), TEXT("value"));
	EXPECT_EQ(std::count(Slots.begin(), Slots.end(), ','), 1) << "two slots, no padding: " << Slots;
	// X=2 could only come from the scale with text after it. Its leading part parses well, so this
	// catches a value that is stored before the rest of the text is checked.
	EXPECT_EQ(Str(Result(Read, 1), TEXT("value")).find("X=2"), std::string::npos) << Str(Result(Read, 1), TEXT("value"));
	const std::string Body = Str(Result(Read, 2), TEXT("value"));
	// The preset is matched in any letter case and read back as it was sent, "overlapall". The
	// name of the refused profile must not appear.
	EXPECT_NE(Body.find("overlapall"), std::string::npos) << Body;
	EXPECT_EQ(Body.find("NotAProfile"), std::string::npos) << Body;
}

// A skeletal mesh carries its skeleton, so an Animation Blueprint or an animation of another skeleton is refused.
TEST_F(FComponentAnimationTest, SkeletonOfTheMeshDecidesWhatItMayPlay)
{
	const auto MakeSkeleton = [](const TCHAR* Name)
	{
		return NewObject<USkeleton>(CreatePackage(*(FString(TEXT("/Game/Anim/")) + Name)), USkeleton::StaticClass(), FName(Name), RF_Public | RF_Standalone);
	};
	// This local skeleton hides the fixture's Hero blueprint for the rest of the test. The
	// requests are not affected, as they name the blueprint by HeroPath, and GiveMesh does the
	// same.
	USkeleton* Hero = MakeSkeleton(TEXT("SK_Hero"));
	USkeleton* Wolf = MakeSkeleton(TEXT("SK_Wolf"));
	const auto MakeAnimBlueprintFor = [](const TCHAR* Name, USkeleton* Skeleton)
	{
		UAnimBlueprintFactory* Factory = NewObject<UAnimBlueprintFactory>(GetTransientPackage(), UAnimBlueprintFactory::StaticClass());
		// Unlike MakeAnimBlueprint, which makes a template without a skeleton, this one binds the
		// blueprint to a skeleton, which is what the mismatch check compares.
		Factory->TargetSkeleton = Skeleton;
		UObject* Made = Factory->FactoryCreateNew(UAnimBlueprint::StaticClass(), CreatePackage(*(FString(TEXT("/Game/Anim/")) + Name)), FName(Name), RF_Public | RF_Standalone | RF_Transactional, nullptr, nullptr);
		FKismetEditorUtilities::CompileBlueprint(CastChecked<UBlueprint>(Made));
		return Made;
	};
	MakeAnimBlueprintFor(TEXT("ABP_Hero"), Hero);
	MakeAnimBlueprintFor(TEXT("ABP_Wolf"), Wolf);
	const auto MakeSequence = [](const TCHAR* Name, USkeleton* Skeleton)
	{
		UAnimSequence* Sequence = NewObject<UAnimSequence>(CreatePackage(*(FString(TEXT("/Game/Anim/")) + Name)), UAnimSequence::StaticClass(), FName(Name), RF_Public | RF_Standalone);
		Sequence->SetSkeleton(Skeleton);
		return Sequence;
	};
	MakeSequence(TEXT("A_HeroRun"), Hero);
	MakeSequence(TEXT("A_WolfRun"), Wolf);
	// Has to come before the table: without a mesh the component has no skeleton to compare, and
	// the assignments for the wolf would pass with a warning. A skeletal mesh component takes its
	// mesh through SkinnedAsset, not StaticMesh.
	GiveMesh(TEXT("Mesh"), TEXT("SkinnedAsset"), MakeMesh(TEXT("/Game/Meshes/SKM_Hero"), TEXT("/Script/Engine.SkeletalMesh"), TEXT("Materials"), 1, Hero));

	struct FRow { const TCHAR* Op; const char* Code; };
	// Both ways of assigning an animation, by class and by asset, are tried first with the wolf's
	// skeleton and then with the hero's. The accepted rows show that the check compares skeletons
	// and does not refuse whatever comes once a mesh is set.
	const FRow Rows[] = {
		{ TEXT("{\"action\":\"set_animation\",\"name\":\"Mesh\",\"anim_class\":\"/Game/Anim/ABP_Wolf\"}"), "SKELETON_MISMATCH" },
		{ TEXT("{\"action\":\"set_animation\",\"name\":\"Mesh\",\"anim_to_play\":\"/Game/Anim/A_WolfRun.A_WolfRun\"}"), "SKELETON_MISMATCH" },
		{ TEXT("{\"action\":\"set_animation\",\"name\":\"Mesh\",\"anim_class\":\"/Game/Anim/ABP_Hero\"}"), "" },
		{ TEXT("{\"action\":\"set_animation\",\"name\":\"Mesh\",\"anim_to_play\":\"/Game/Anim/A_HeroRun.A_HeroRun\"}"), "" },
	};
	for (const FRow& Row : Rows)
	{
		const TSharedPtr<FJsonObject> Op = Result(ManageComponents(HeroPath, FString::Printf(TEXT("[%s]"), Row.Op)), 0);
		EXPECT_EQ(Op->HasField(TEXT("error_code")) ? Str(Op, TEXT("error_code")) : std::string(), Row.Code) << Utf8(Row.Op) << " " << Str(Op, TEXT("error"));
	}
	const TSharedPtr<FJsonObject> Animation = Result(ManageComponents(HeroPath, TEXT("[{\"action\":\"get_animation\",\"name\":\"Mesh\"}]")), 0)->GetObjectField(TEXT("animation"));
	EXPECT_EQ(Str(Animation, TEXT("skeleton")), "/Game/Anim/SK_Hero.SK_Hero");
	// The last accepted row set an asset to play and not a class, so finding ABP_Hero here shows
	// that anim_to_play leaves the assigned class in place.
	EXPECT_EQ(Str(Animation, TEXT("anim_class")), "/Game/Anim/ABP_Hero.ABP_Hero");
}
