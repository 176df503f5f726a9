// What a change stores reads back the same after the editor restarts: components removed and added again, names
// that hold path separators, what a user declared about a function, children of a changed parent, floating-point
// values, compiled interfaces, and renames whose files never reached the disk.
#include "RestartTestSupport.h"

#include "AnimStateNode.h"
#include "AnimationStateMachineGraph.h"
#include "AnimationStateMachineSchema.h"
#include "EdGraphSchema_K2.h"
#include "Engine/Blueprint.h"
#include "Engine/SimpleConstructionScript.h"
#include "K2Node_FunctionEntry.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Misc/FileHelper.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UnrealType.h"

#include <cstring>
#include <functional>

using namespace RestartTest;

namespace
{
	const TCHAR* const Door = TEXT("/Game/Blueprints/BP_Door");
	const TCHAR* const Hero = TEXT("/Game/Blueprints/BP_Hero");
	const TCHAR* const Lamp = TEXT("/Game/Blueprints/BP_Lamp");
	const TCHAR* const AnimHero = TEXT("/Game/Characters/ABP_Hero");
	// Created by the row about a child's defaults, which also saves it so that it outlives the
	// restarts.
	const TCHAR* const DoorChild = TEXT("/Game/Blueprints/BP_DoorChild");

	/** Names the editor refuses for new members, but that a package may hold and must keep. */
	const TCHAR* const SeparatorNames[] = { TEXT("A.Dot"), TEXT("A:Colon"), TEXT("A'Quote"), TEXT("A\nLine"), TEXT("A,(Comma)"), TEXT("A \"Q\"=1") };

	// The rows below are written as lambdas over the fixture, so its helpers are public.
	class FSavedValuesTest : public FRestartTest
	{
	public:
		using FRestartTest::ManageAsset;
		using FRestartTest::ManageBlueprint;
		using FRestartTest::ManageComponents;
		using FRestartTest::Tool;

		// LoadObject returns the object already in memory if there is one. Before a restart that
		// is the edited asset; after it, the asset read from its file.
		static UBlueprint* Blueprint(const TCHAR* Path) { return LoadObject<UBlueprint>(nullptr, Path); }

		// For rows that edit objects directly: no tool runs for them, so without this call their
		// change would be gone after the restart.
		static bool Save(UObject* Asset)
		{
			UPackage* Package = Asset->GetOutermost();
			return UPackage::SavePackage(Package, Asset, *FileOf(Package->GetName()), FSavePackageArgs());
		}

		static FString FileText(const TCHAR* PackageName)
		{
			FString Text;
			FFileHelper::LoadFileToString(Text, *FileOf(PackageName));
			return Text;
		}

		/** The first result of a batch (a test failure when there is none). */
		static TSharedPtr<FJsonObject> First(const FToolAnswer& Answer)
		{
			const TSharedPtr<FJsonObject> Result = Answer.Item(TEXT("results"), 0);
			// An empty object replaces a missing result, so callers can read a field straight from
			// it; the missing string reads as empty and their comparison fails.
			return Result.IsValid() ? Result : MakeShared<FJsonObject>();
		}

		// Reads the value through the tool, so it comes back in the tool's text form, such as
		// "7.000000" for 7. DefaultValue reads the stored bytes instead.
		FString ClassDefault(const TCHAR* Path, const TCHAR* Property)
		{
			return First(ManageBlueprint(Path, FString::Printf(TEXT("[{\"action\":\"get_class_default\",\"property\":\"%s\"}]"), Property)))->GetStringField(TEXT("value"));
		}

		/** Names of the components of the Blueprint's own construction script whose template exists. */
		static TArray<FString> ComponentsWithTemplates(const TCHAR* Path)
		{
			TArray<FString> Names;
			// Only the Blueprint's own nodes are visited, in the order of GetAllNodes. Callers
			// compare the whole array, so that order is part of what they check.
			for (const USCS_Node* Node : Blueprint(Path)->SimpleConstructionScript->GetAllNodes())
			{
				// A node whose template did not load is left out, which shows up as a missing name
				// in the comparison.
				if (Node->ComponentTemplate) { Names.Add(Node->GetVariableName().ToString()); }
			}
			return Names;
		}

		static TArray<FString> GraphNames(const TArray<TObjectPtr<UEdGraph>>& Graphs)
		{
			TArray<FString> Names;
			// A null entry is listed instead of skipped, so a graph that did not load shows at its
			// own position in the array.
			for (const UEdGraph* Graph : Graphs) { Names.Add(Graph ? Graph->GetName() : FString(TEXT("(null)"))); }
			return Names;
		}

		// Returns the first state machine graph among all graphs of ABP_Hero, nested ones
		// included, or null when there is none. StateNames uses the result without a check, so it
		// depends on the sample having a machine.
		static UAnimationStateMachineGraph* Locomotion()
		{
			TArray<UEdGraph*> Graphs;
			Blueprint(AnimHero)->GetAllGraphs(Graphs);
			for (UEdGraph* Graph : Graphs)
			{
				if (UAnimationStateMachineGraph* Machine = Cast<UAnimationStateMachineGraph>(Graph)) { return Machine; }
			}
			return nullptr;
		}

		/** State names of the machine, with "(no graph)" for a state whose graph did not load. */
		static TArray<FString> StateNames()
		{
			TArray<FString> Names;
			for (const UEdGraphNode* Node : Locomotion()->Nodes)
			{
				// Transitions and the entry node are other node classes, so the cast drops them
				// and only states are listed.
				if (const UAnimStateNode* State = Cast<UAnimStateNode>(Node)) { Names.Add(State->GetBoundGraph() ? State->GetStateName() : FString(TEXT("(no graph)"))); }
			}
			return Names;
		}

		// Finds the graph by name, then its first entry node. Null means that the graph or its
		// entry is missing, which the callers assert on before they touch the metadata.
		static UK2Node_FunctionEntry* ToggleDoorEntry()
		{
			for (const UEdGraph* Graph : Blueprint(Door)->FunctionGraphs)
			{
				if (!Graph || Graph->GetName() != TEXT("ToggleDoor")) { continue; }
				for (UEdGraphNode* Node : Graph->Nodes)
				{
					if (UK2Node_FunctionEntry* Entry = Cast<UK2Node_FunctionEntry>(Node)) { return Entry; }
				}
			}
			return nullptr;
		}

		// Copies sizeof(T) raw bytes out of the class default object, so T must be the property's
		// exact storage type: double for OpenSpeed and float for Brightness. Nothing converts
		// between them. A property that is not found gives zero.
		template <typename T>
		static T DefaultValue(const TCHAR* Path, const TCHAR* Property)
		{
			UObject* Defaults = Blueprint(Path)->GeneratedClass->GetDefaultObject();
			const FProperty* Found = Defaults->GetClass()->FindPropertyByName(FName(Property));
			T Value{};
			if (Found) { std::memcpy(&Value, Found->ContainerPtrToValuePtr<void>(Defaults), sizeof(T)); }
			return Value;
		}

		FString InspectedInterfaces(const TCHAR* ClassPath)
		{
			const FToolAnswer Answer = Tool(&FOrvaneAIModule::HandleInspectClass, FString::Printf(TEXT("{\"class_name\":\"%s\"}"), ClassPath));
			const TArray<TSharedPtr<FJsonValue>>* Interfaces = nullptr;
			// "(none)" marks an answer without the field, which differs from the empty string that
			// an empty interface list gives.
			if (!Answer.Data.IsValid() || !Answer.Data->TryGetArrayField(TEXT("interfaces"), Interfaces)) { return TEXT("(none)"); }
			TArray<FString> Names;
			for (const TSharedPtr<FJsonValue>& Interface : *Interfaces) { Names.Add(Interface->AsString()); }
			return FString::Join(Names, TEXT(","));
		}

		FString ParentOf(const TCHAR* ClassPath)
		{
			return Tool(&FOrvaneAIModule::HandleInspectClass, FString::Printf(TEXT("{\"class_name\":\"%s\"}"), ClassPath)).Str(TEXT("parent_class"));
		}

		// Compares bytes, not values: 0.0 and -0.0 differ here although == calls them equal, and a
		// NaN matches an identical NaN. Both arguments must have the same type, because a mix of
		// float and double is ambiguous between the two overloads.
		static bool IsEqualBits(double A, double B) { return std::memcmp(&A, &B, sizeof(A)) == 0; }
		static bool IsEqualBits(float A, float B) { return std::memcmp(&A, &B, sizeof(A)) == 0; }
	};

	// One case of the table. The lambdas capture nothing, so what Change did reaches Check only
	// through the project's files.
	struct FRow
	{
		// Also the source of the test's name, so it has to stay distinct from the others once
		// every character other than a letter or digit has become an underscore.
		const char* Name;
		/** The change, made before the restart. */
		std::function<void(FSavedValuesTest&)> Change;
		/** What must read back, checked after every restart (numbered from 0). */
		std::function<void(FSavedValuesTest&, int32)> Check;
		/** Restarts done, each followed by Check: with a second one, the order in which assets load changes. */
		int32 Restarts = 1;
	};

	// GoogleTest finds this by argument-dependent lookup when it prints a parameter; otherwise it
	// would dump the bytes of the struct.
	void PrintTo(const FRow& Row, std::ostream* Out) { *Out << Row.Name; }
}

// The cases are rows of one table; each starts from a fresh copy of the sample project.
class FSavedValuesTableTest : public FSavedValuesTest, public ::testing::WithParamInterface<FRow> {};

TEST_P(FSavedValuesTableTest, ReadsBackAfterARestart)
{
	const FRow& Row = GetParam();
	Row.Change(*this);
	// An ASSERT inside a lambda only leaves that lambda. The test for a fatal failure is what
	// stops the restarts when Change or an earlier Check gave up halfway.
	for (int32 Restart = 0; Restart < Row.Restarts && !HasFatalFailure(); ++Restart)
	{
		SCOPED_TRACE("after restart " + std::to_string(Restart + 1));
		// The loop variable hides the method of the same name, so the call has to be qualified.
		FRestartTest::Restart();
		Row.Check(*this, Restart);
	}
}

static const FRow Rows[] = {
	{ "a removed component's name can be added again",
		[](FSavedValuesTest& T)
		{
			// Five operations in one batch: Shield is added, removed and added again, then Visor
			// is added and removed. The removed template must free its name at once, within the
			// same request.
			const FToolAnswer Answer = T.ManageComponents(Hero, TEXT("[{\"action\":\"add_component\",\"class\":\"StaticMeshComponent\",\"name\":\"Shield\"},")
				TEXT("{\"action\":\"remove_component\",\"name\":\"Shield\"},{\"action\":\"add_component\",\"class\":\"StaticMeshComponent\",\"name\":\"Shield\"},")
				TEXT("{\"action\":\"add_component\",\"class\":\"StaticMeshComponent\",\"name\":\"Visor\"},{\"action\":\"remove_component\",\"name\":\"Visor\"}]"));
			ASSERT_TRUE(Answer.Bool(TEXT("success"))) << Utf8(Answer.Raw);
			// Results count from 0, so 2 is the second add of Shield. It must get the plain name,
			// not one with a suffix added to avoid a clash.
			EXPECT_EQ(Utf8(Answer.Item(TEXT("results"), 2)->GetStringField(TEXT("component"))), "Shield");
		},
		[](FSavedValuesTest& T, int32)
		{
			EXPECT_FALSE(FSavedValuesTest::FileText(Hero).Contains(TEXT("Visor"))) << "a removed component leaves no template in the file";
			// Shield was added without a parent and so comes last, after Weapon.
			EXPECT_EQ(FSavedValuesTest::ComponentsWithTemplates(Hero), (TArray<FString>{ TEXT("CameraBoom"), TEXT("FollowCamera"), TEXT("Weapon"), TEXT("Shield") }));
			// Repeats the reuse on objects read from disk: Shield is removed and added again, and
			// Visor, removed before the restart, must be free as well.
			const FToolAnswer Again = T.ManageComponents(Hero, TEXT("[{\"action\":\"remove_component\",\"name\":\"Shield\"},")
				TEXT("{\"action\":\"add_component\",\"class\":\"StaticMeshComponent\",\"name\":\"Shield\"},{\"action\":\"add_component\",\"class\":\"StaticMeshComponent\",\"name\":\"Visor\"}]"));
			EXPECT_TRUE(Again.Bool(TEXT("success"))) << Utf8(Again.Raw);
		} },
	{ "an add retried after its parent was not found",
		[](FSavedValuesTest& T)
		{
			// The unknown parent makes this add fail. Nothing of it may remain, or the retry below
			// could not take the name Shield.
			const FToolAnswer Failed = T.ManageComponents(Hero, TEXT("[{\"action\":\"add_component\",\"class\":\"StaticMeshComponent\",\"name\":\"Shield\",\"parent\":\"Nope\"}]"));
			EXPECT_EQ(Utf8(FSavedValuesTest::First(Failed)->GetStringField(TEXT("error_code"))), "COMPONENT_NOT_FOUND");
			const FToolAnswer Retried = T.ManageComponents(Hero, TEXT("[{\"action\":\"add_component\",\"class\":\"StaticMeshComponent\",\"name\":\"Shield\",\"parent\":\"CameraBoom\"}]"));
			ASSERT_TRUE(Retried.Bool(TEXT("success"))) << Utf8(Retried.Raw);
			EXPECT_EQ(Utf8(FSavedValuesTest::First(Retried)->GetStringField(TEXT("component"))), "Shield");
		},
		[](FSavedValuesTest& T, int32)
		{
			// Shield stands before Weapon here because it was attached under CameraBoom.
			EXPECT_EQ(FSavedValuesTest::ComponentsWithTemplates(Hero), (TArray<FString>{ TEXT("CameraBoom"), TEXT("FollowCamera"), TEXT("Shield"), TEXT("Weapon") }));
			// The same sequence in a single batch after the restart: operation 0 fails on its
			// parent, and operation 1 must still run and get the name Visor.
			const FToolAnswer Again = T.ManageComponents(Hero, TEXT("[{\"action\":\"add_component\",\"class\":\"StaticMeshComponent\",\"name\":\"Visor\",\"parent\":\"Nope\"},")
				TEXT("{\"action\":\"add_component\",\"class\":\"StaticMeshComponent\",\"name\":\"Visor\"}]"));
			EXPECT_EQ(Utf8(FSavedValuesTest::First(Again)->GetStringField(TEXT("error_code"))), "COMPONENT_NOT_FOUND");
			EXPECT_EQ(Utf8(Again.Item(TEXT("results"), 1)->GetStringField(TEXT("component"))), "Visor");
		} },
	{ "graphs, components and states named with path separators, quotes or line breaks",
		[](FSavedValuesTest& T)
		{
			// These edits go through the editor's own classes and not through the tools, as such
			// names are refused for new members. Each of the three assets therefore has to be
			// saved explicitly before the restart.
			UBlueprint* DoorBlueprint = FSavedValuesTest::Blueprint(Door);
			for (const TCHAR* Name : SeparatorNames)
			{
				// The prefix keeps the graphs of one Blueprint apart: "A.Dot" becomes FnA.Dot,
				// MacroA.Dot and DispatcherA.Dot.
				UEdGraph* Function = FBlueprintEditorUtils::CreateNewGraph(DoorBlueprint, FName(FString(TEXT("Fn")) + Name), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
				FBlueprintEditorUtils::AddFunctionGraph(DoorBlueprint, Function, true, nullptr);
				UEdGraph* Macro = FBlueprintEditorUtils::CreateNewGraph(DoorBlueprint, FName(FString(TEXT("Macro")) + Name), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
				FBlueprintEditorUtils::AddMacroGraph(DoorBlueprint, Macro, true, nullptr);
				DoorBlueprint->DelegateSignatureGraphs.Add(FBlueprintEditorUtils::CreateNewGraph(DoorBlueprint, FName(FString(TEXT("Dispatcher")) + Name), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass()));
			}
			ASSERT_TRUE(FSavedValuesTest::Save(DoorBlueprint));

			USimpleConstructionScript* Script = FSavedValuesTest::Blueprint(Hero)->SimpleConstructionScript;
			UClass* MeshClass = FindObject<UClass>(nullptr, TEXT("/Script/Engine.StaticMeshComponent"));
			for (const TCHAR* Name : SeparatorNames) { Script->AddNode(Script->CreateNode(MeshClass, FName(FString(TEXT("Part")) + Name))); }
			ASSERT_TRUE(FSavedValuesTest::Save(FSavedValuesTest::Blueprint(Hero)));

			UAnimationStateMachineGraph* Machine = FSavedValuesTest::Locomotion();
			ASSERT_NE(Machine, nullptr);
			for (const TCHAR* Name : SeparatorNames)
			{
				UAnimStateNode* State = FEdGraphSchemaAction_NewStateNode::SpawnNodeFromTemplate<UAnimStateNode>(Machine, NewObject<UAnimStateNode>(Machine), FVector2D(0.0, 0.0), false);
				// A state takes its name from its bound graph, which exists only once the node has
				// been placed. The rename therefore follows the spawn, and the separators end up
				// in the name of a graph object.
				State->OnRenameNode(FString(TEXT("State")) + Name);
			}
			ASSERT_TRUE(FSavedValuesTest::Save(FSavedValuesTest::Blueprint(AnimHero)));
		},
		[](FSavedValuesTest& T, int32)
		{
			UBlueprint* DoorBlueprint = FSavedValuesTest::Blueprint(Door);
			// The expected lists start with what the sample already holds, and the loop appends
			// the six new names in the order they were added. Order counts in the comparisons,
			// which expect 8 functions, 7 macros, 6 dispatchers, 9 components and 9 states.
			TArray<FString> Functions = { TEXT("UserConstructionScript"), TEXT("ToggleDoor") };
			TArray<FString> Macros = { TEXT("PrintTwice") };
			TArray<FString> Dispatchers;
			TArray<FString> Parts = { TEXT("CameraBoom"), TEXT("FollowCamera"), TEXT("Weapon") };
			TArray<FString> States = { TEXT("Idle"), TEXT("Move"), TEXT("Wave") };
			for (const TCHAR* Name : SeparatorNames)
			{
				Functions.Add(FString(TEXT("Fn")) + Name);
				Macros.Add(FString(TEXT("Macro")) + Name);
				Dispatchers.Add(FString(TEXT("Dispatcher")) + Name);
				Parts.Add(FString(TEXT("Part")) + Name);
				States.Add(FString(TEXT("State")) + Name);
			}
			EXPECT_EQ(FSavedValuesTest::GraphNames(DoorBlueprint->FunctionGraphs), Functions);
			EXPECT_EQ(FSavedValuesTest::GraphNames(DoorBlueprint->MacroGraphs), Macros);
			EXPECT_EQ(FSavedValuesTest::GraphNames(DoorBlueprint->DelegateSignatureGraphs), Dispatchers);
			EXPECT_EQ(FSavedValuesTest::ComponentsWithTemplates(Hero), Parts);
			EXPECT_EQ(FSavedValuesTest::StateNames(), States);
			// With 3 states from the sample and 6 new ones this expects 9 + 3 = 12 graphs.
			EXPECT_EQ(FSavedValuesTest::Locomotion()->SubGraphs.Num(), States.Num() + 3) << "every state's graph and the three transitions' rules";
		} },
	{ "what a user declared about a function",
		[](FSavedValuesTest& T)
		{
			UK2Node_FunctionEntry* Entry = FSavedValuesTest::ToggleDoorEntry();
			ASSERT_NE(Entry, nullptr);
			Entry->MetaData.Category = FText::FromString(TEXT("Doors"));
			// The comma and the quotes are deliberate: they must come back as part of the value
			// and not end it early in the saved text.
			Entry->MetaData.ToolTip = FText::FromString(TEXT("Opens or closes, \"gently\""));
			// Stored as a key and value pair, unlike the category and tooltip, which are fields of
			// their own; the row covers both forms.
			Entry->MetaData.SetMetaData(FName(TEXT("BlueprintProtected")), TEXT("true"));
			ASSERT_TRUE(FSavedValuesTest::Save(FSavedValuesTest::Blueprint(Door)));
		},
		[](FSavedValuesTest& T, int32)
		{
			const UK2Node_FunctionEntry* Entry = FSavedValuesTest::ToggleDoorEntry();
			ASSERT_NE(Entry, nullptr);
			EXPECT_EQ(Utf8(Entry->MetaData.Category.ToString()), "Doors");
			EXPECT_EQ(Utf8(Entry->MetaData.ToolTip.ToString()), "Opens or closes, \"gently\"");
			EXPECT_EQ(Utf8(Entry->MetaData.GetMetaData(FName(TEXT("BlueprintProtected")))), "true");
		} },
	{ "a child follows its parent's new defaults and keeps its own",
		[](FSavedValuesTest& T)
		{
			// The parent is given as the generated class, /Game/Blueprints/BP_Door.BP_Door_C, not
			// as the Blueprint asset.
			ASSERT_TRUE(T.Tool(&FOrvaneAIModule::HandleCreateAsset, FString::Printf(TEXT("{\"asset_type\":\"Blueprint\",\"name\":\"BP_DoorChild\",\"path\":\"/Game/Blueprints\",\"parent_class\":\"%s.BP_Door_C\"}"), Door)).bSuccess);
			// The child gets its own OpenSpeed before the parent changes. When the parent then
			// moves to 33, the child must keep 7 for OpenSpeed yet take over bIsOpen, which it
			// never set.
			ASSERT_TRUE(T.ManageBlueprint(DoorChild, TEXT("[{\"action\":\"set_class_default\",\"property\":\"OpenSpeed\",\"value\":\"7\"}]")).Bool(TEXT("success")));
			ASSERT_TRUE(T.ManageBlueprint(Door, TEXT("[{\"action\":\"set_class_default\",\"property\":\"OpenSpeed\",\"value\":\"33\"},")
				TEXT("{\"action\":\"set_class_default\",\"property\":\"bIsOpen\",\"value\":\"true\"}]")).Bool(TEXT("success")));
			EXPECT_EQ(Utf8(T.ClassDefault(DoorChild, TEXT("OpenSpeed"))), "7.000000") << "the child's own value stays";
			EXPECT_EQ(Utf8(T.ClassDefault(DoorChild, TEXT("bIsOpen"))), "True") << "the child follows the parent";
			EXPECT_EQ(Utf8(T.ParentOf(TEXT("/Game/Blueprints/BP_DoorChild.BP_DoorChild_C"))), "BP_Door_C");
			// Saved after the parent's change, so the two file checks below look at the child as
			// it is once the new defaults have reached it.
			ASSERT_TRUE(T.ManageAsset(TEXT("\"action\":\"save\",\"asset_path\":\"/Game/Blueprints/BP_DoorChild\"")).bSuccess);
			EXPECT_FALSE(FSavedValuesTest::FileText(DoorChild).Contains(TEXT("bIsOpen"))) << "a followed value is not frozen into the child's file";
			// Unreal puts REINST in the name of a class that a recompile has replaced. The child's
			// file must refer to the parent's current class, since the replaced one does not exist
			// after a restart.
			EXPECT_FALSE(FSavedValuesTest::FileText(DoorChild).Contains(TEXT("REINST")));
		},
		[](FSavedValuesTest& T, int32 Restart)
		{
			// After the first restart the child loads first (and loads its parent); after the second the parent does.
			if (Restart == 1) { EXPECT_EQ(Utf8(T.ClassDefault(Door, TEXT("OpenSpeed"))), "33.000000"); }
			EXPECT_EQ(Utf8(T.ClassDefault(DoorChild, TEXT("OpenSpeed"))), "7.000000");
			EXPECT_EQ(Utf8(T.ClassDefault(DoorChild, TEXT("bIsOpen"))), "True");
			EXPECT_EQ(Utf8(T.ParentOf(TEXT("/Game/Blueprints/BP_DoorChild.BP_DoorChild_C"))), "BP_Door_C");
		},
		2 },
	{ "floating-point defaults read back bit for bit",
		[](FSavedValuesTest& T)
		{
			// Both values would suffer from a short decimal form: with six decimals 1e-7 becomes
			// 0.000000. The nine digits of 0.333333343 are enough to identify the float nearest to
			// one third.
			ASSERT_TRUE(T.ManageBlueprint(Door, TEXT("[{\"action\":\"set_class_default\",\"property\":\"OpenSpeed\",\"value\":\"1e-7\"}]")).Bool(TEXT("success")));
			ASSERT_TRUE(T.ManageBlueprint(Lamp, TEXT("[{\"action\":\"set_class_default\",\"property\":\"Brightness\",\"value\":\"0.333333343\"}]")).Bool(TEXT("success")));
		},
		[](FSavedValuesTest& T, int32)
		{
			// Compares the stored bytes and not the tool's text, which could round and hide a
			// difference.
			EXPECT_TRUE(FSavedValuesTest::IsEqualBits(FSavedValuesTest::DefaultValue<double>(Door, TEXT("OpenSpeed")), 1e-7));
			EXPECT_TRUE(FSavedValuesTest::IsEqualBits(FSavedValuesTest::DefaultValue<float>(Lamp, TEXT("Brightness")), 1.0f / 3.0f));
		} },
	{ "compiled classes carry the interfaces their Blueprints implement",
		[](FSavedValuesTest& T)
		{
			// Establishes the state before the interface is compiled again, so that the same check
			// further down shows the effect of the recompile alone.
			EXPECT_EQ(Utf8(T.InspectedInterfaces(TEXT("/Game/Blueprints/BP_Lamp.BP_Lamp_C"))), "BPI_Switchable_C");
			// The interface compiles again: its implementer's class names the new interface class, not the retired one.
			ASSERT_TRUE(T.ManageBlueprint(TEXT("/Game/Blueprints/BPI_Switchable"), TEXT("[{\"action\":\"add_function\",\"name\":\"Dim\"}]")).Bool(TEXT("success")));
			EXPECT_EQ(Utf8(T.InspectedInterfaces(TEXT("/Game/Blueprints/BP_Lamp.BP_Lamp_C"))), "BPI_Switchable_C");
		},
		[](FSavedValuesTest& T, int32) { EXPECT_EQ(Utf8(T.InspectedInterfaces(TEXT("/Game/Blueprints/BP_Lamp.BP_Lamp_C"))), "BPI_Switchable_C"); } },
	{ "a rename or move whose file cannot be written leaves the asset where it was",
		[](FSavedValuesTest& T)
		{
			// Lives until Change returns, so both requests run under it, while the restart and the
			// requests in Check do not.
			UE::StandIn::Test::FScopedFullDisk FullDisk;
			for (const TCHAR* Fields : { TEXT("\"action\":\"rename\",\"asset_path\":\"/Game/Blueprints/BP_Door\",\"new_name\":\"BP_Gate\""),
					 TEXT("\"action\":\"move\",\"asset_path\":\"/Game/Blueprints/BP_Door\",\"new_path\":\"/Game/Moved\"") })
			{
				const FToolAnswer Answer = T.ManageAsset(Fields);
				EXPECT_EQ(Utf8(Answer.ErrorCode), "RENAME_FAILED") << Utf8(Answer.Raw);
				// Checked after each request. The move also starts from BP_Door, so it could not
				// fail with the expected code if the failed rename had already taken the asset
				// away.
				EXPECT_NE(FSavedValuesTest::Blueprint(Door), nullptr);
			}
		},
		[](FSavedValuesTest& T, int32)
		{
			EXPECT_NE(FSavedValuesTest::Blueprint(Door), nullptr);
			// The save request serves as a probe here: ASSET_NOT_FOUND shows that, after the
			// rescan, no asset exists under the new name or in the new folder.
			EXPECT_EQ(T.ManageAsset(TEXT("\"action\":\"save\",\"asset_path\":\"/Game/Blueprints/BP_Gate\"")).ErrorCode, TEXT("ASSET_NOT_FOUND"));
			EXPECT_EQ(T.ManageAsset(TEXT("\"action\":\"save\",\"asset_path\":\"/Game/Moved/BP_Door\"")).ErrorCode, TEXT("ASSET_NOT_FOUND"));
		} },
};

INSTANTIATE_TEST_SUITE_P(Rows, FSavedValuesTableTest, ::testing::ValuesIn(Rows), [](const ::testing::TestParamInfo<FRow>& Info)
{
	std::string Name;
	// GoogleTest accepts only letters, digits and underscores in these names, so "component's
	// name" becomes "component_s_name". The cast matters because isalnum is undefined for negative
	// char values.
	for (const char* C = Info.param.Name; *C; ++C) { Name += std::isalnum((unsigned char)*C) ? *C : '_'; }
	return Name;
});
