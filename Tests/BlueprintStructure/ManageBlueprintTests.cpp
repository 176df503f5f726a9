// manage_blueprint: the request frame, variables, functions, macros, events, dispatchers, interfaces, parent class
// and class defaults, on real Blueprints of the stand-in.
#include "StructureTestSupport.h"

#include "EdGraphSchema_K2.h"
#include "Editor.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_FunctionEntry.h"
#include "K2Node_FunctionResult.h"
#include "K2Node_Tunnel.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "StandIn/BlueprintCompilerSeams.h"
#include "StandIn/BlueprintFixtures.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/Package.h"
#include "UObject/Script.h"
#include "UObject/UObjectHash.h"
#include "UObject/UnrealType.h"

using namespace StructureTest;

namespace
{
	// Serves both as the asset path in requests and as the package name under which saves are
	// counted, so the two cannot drift apart.
	const TCHAR* const DoorPath = TEXT("/Game/Tests/BP_Door");

	// Each test gets a fresh BP_Door, which comes with an OpenSpeed variable, a ToggleDoor
	// function and a PrintTwice macro. Tests send batches of operations and then look at the
	// Blueprint itself, not just at the answer. Door stays the same object across batches, while
	// its generated classes may be rebuilt, so class pointers should be fetched again after a
	// batch.
	class FManageBlueprintTest : public FStructureTest
	{
	protected:
		void SetUp() override
		{
			FStructureTest::SetUp();
			Door = UE::StandIn::BuildActorBlueprintFixture(DoorPath);
			// A fatal failure in SetUp makes gtest skip the test body, so the tests may use Door
			// without checking it.
			ASSERT_NE(Door, nullptr);
		}

		// Counts saves of BP_Door's package since the start of the test. Tests expect an exact
		// number or compare with an earlier reading.
		int32 Saves() const { return UE::StandIn::GetPackageSaveCount(FName(DoorPath)); }

		// Returns a pointer into the NewVariables array, or null when the name is absent. Adding
		// or removing a variable can move the elements, so look it up again after each batch
		// instead of keeping the pointer.
		FBPVariableDescription* Variable(const TCHAR* Name)
		{
			const int32 Index = FBlueprintEditorUtils::FindNewVariableIndex(Door, FName(Name));
			return Index == INDEX_NONE ? nullptr : &Door->NewVariables[Index];
		}

		// Matches names without regard to case and looks at function graphs alone; macros, event
		// graphs and dispatcher signatures are not found here.
		UEdGraph* FunctionGraph(const TCHAR* Name)
		{
			for (UEdGraph* Graph : Door->FunctionGraphs) { if (Graph->GetName().Equals(Name, ESearchCase::IgnoreCase)) { return Graph; } }
			return nullptr;
		}

		// Gives the first node of the type in the graph's node order, or null. The graph must not
		// be null, so tests assert on FunctionGraph first.
		template <typename NodeType>
		static NodeType* First(UEdGraph* Graph)
		{
			for (UEdGraphNode* Node : Graph->Nodes) { if (NodeType* Typed = Cast<NodeType>(Node)) { return Typed; } }
			return nullptr;
		}

		// A null node counts as having no such pin, which lets the result of First be passed
		// straight in.
		static bool HasUserPin(const UK2Node_EditablePinBase* Node, const TCHAR* Name)
		{
			return Node && Node->UserDefinedPinExists(FName(Name));
		}

		UBlueprint* Door = nullptr;
	};
}

TEST_F(FManageBlueprintTest, EnvelopeErrorsChangeNothing)
{
	struct FRow { const TCHAR* Body; const char* Code; const char* Message; };
	// Well-formed JSON that is not an object is refused like broken JSON. An empty blueprint name
	// is treated like an absent one, and operations of the wrong type like absent operations.
	const FRow Rows[] = {
		{ TEXT("not json"), "INVALID_JSON", "Request body must be valid JSON" },
		{ TEXT("[1]"), "INVALID_JSON", "Request body must be valid JSON" },
		{ TEXT("{\"operations\":[]}"), "MISSING_FIELD", "'blueprint' field is required and must be a non-empty string" },
		{ TEXT("{\"blueprint\":\"\",\"operations\":[]}"), "MISSING_FIELD", "'blueprint' field is required and must be a non-empty string" },
		{ TEXT("{\"blueprint\":\"/Game/Nope/BP_None\",\"operations\":[]}"), "BLUEPRINT_NOT_FOUND", "Blueprint not found: /Game/Nope/BP_None" },
		{ TEXT("{\"blueprint\":\"/Game/Tests/BP_Door\",\"operations\":{}}"), "MISSING_FIELD", "'operations' array is required" },
	};
	for (const FRow& Row : Rows)
	{
		// The raw call is needed because these bodies are malformed in ways that the
		// ManageBlueprint helper, which builds the frame itself, cannot express.
		const FToolAnswer Answer = CallWithText(&FOrvaneAIModule::HandleManageBlueprint, Row.Body);
		EXPECT_FALSE(Answer.bSuccess) << Utf8(Row.Body);
		EXPECT_EQ(Utf8(Answer.ErrorCode), Row.Code) << Utf8(Row.Body);
		EXPECT_EQ(Utf8(Answer.Message), Row.Message) << Utf8(Row.Body);
	}
	// The common codes get the shared default suggestions; INVALID_JSON gets none.
	EXPECT_EQ(CallWithText(&FOrvaneAIModule::HandleManageBlueprint, TEXT("{\"blueprint\":\"BP_None\",\"operations\":[]}")).Suggestions.Num(), 2);
	EXPECT_EQ(CallWithText(&FOrvaneAIModule::HandleManageBlueprint, TEXT("x")).Suggestions.Num(), 0);
	// One check covers the eight requests above: a request refused at the frame must not reach the
	// save.
	EXPECT_EQ(Saves(), 0);
}

TEST_F(FManageBlueprintTest, FrameSkipsNonObjectsAndCompilesOnlyForChanges)
{
	// The status serves as a marker. A compile would turn it to up to date, so a status that is
	// still dirty proves that no compile ran.
	Door->Status = BS_Dirty;
	FToolAnswer Answer = ManageBlueprint(DoorPath, TEXT("[]"));
	ASSERT_TRUE(Answer.bSuccess);
	// There are two levels of success: the answer's own flag says that the request was handled,
	// and this field says whether its operations succeeded.
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("success")));
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("operations_count")), 0);
	EXPECT_EQ(Answer.Data->GetArrayField(TEXT("results")).Num(), 0);
	EXPECT_EQ(Door->Status, BS_Dirty) << "no compile for an empty batch";
	// The compilation block is present and successful even when no compile was needed, so clients
	// can read it without a check.
	EXPECT_TRUE(Answer.Data->GetObjectField(TEXT("compilation"))->GetBoolField(TEXT("success")));

	// Non-objects count but get no result; a missing action fails without an "action" field and compiles nothing.
	Answer = ManageBlueprint(DoorPath, TEXT("[5, \"x\", {\"name\":\"Y\"}, {\"action\":\"get_class_default\",\"property\":\"OpenSpeed\"}]"));
	// Four elements are counted, but the number and the string produce no result, leaving two. An
	// index into the results is therefore not an index into the operations.
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("operations_count")), 4);
	ASSERT_EQ(Answer.Data->GetArrayField(TEXT("results")).Num(), 2);
	EXPECT_FALSE(Answer.Data->GetBoolField(TEXT("success")));
	// With no action given there is nothing to echo, so the field is left out rather than sent
	// empty.
	EXPECT_FALSE(Result(Answer, 0)->HasField(TEXT("action")));
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("error_code")), "MISSING_FIELD");
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("error")), "'action' field is required");
	EXPECT_TRUE(Ok(Result(Answer, 1)));
	// The batch held one failed frame check and one read. Neither counts as a change, so the
	// Blueprint is neither compiled nor saved.
	EXPECT_EQ(Door->Status, BS_Dirty);
	EXPECT_EQ(Saves(), 0);

	// An unknown action still counts as a change: compiled and saved.
	Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"explode\"}]"));
	const TSharedPtr<FJsonObject> Unknown = Result(Answer, 0);
	EXPECT_EQ(Str(Unknown, TEXT("action")), "explode");
	EXPECT_EQ(Str(Unknown, TEXT("error_code")), "UNKNOWN_ACTION");
	EXPECT_EQ(Str(Unknown, TEXT("error")), "Unknown action: explode");
	ASSERT_EQ(Unknown->GetArrayField(TEXT("suggestions")).Num(), 1);
	// The text is compared in full, so adding or renaming an action means updating this list too.
	EXPECT_EQ(Utf8(Unknown->GetArrayField(TEXT("suggestions"))[0]->AsString()),
		"Valid actions: add_variable, remove_variable, set_variable_property, add_function, remove_function, add_macro, remove_macro, "
		"add_custom_event, add_function_param, remove_function_param, add_event_dispatcher, remove_event_dispatcher, add_interface, "
		"remove_interface, set_parent_class, set_class_default, get_class_default");
	// The compile cleared the marker set at the start, and the save count goes from 0 to 1.
	EXPECT_EQ(Door->Status, BS_UpToDate);
	EXPECT_EQ(Saves(), 1);
}

TEST_F(FManageBlueprintTest, OneTransactionKeepsSuccessfulChangesBesideFailures)
{
	// Action names are matched without regard to case but echoed as sent. The second operation
	// reuses the name with another type, so it must fail without undoing the first.
	const FToolAnswer Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"ADD_VARIABLE\",\"name\":\"Speed\",\"type\":\"float\"},")
		TEXT("{\"action\":\"add_variable\",\"name\":\"Speed\",\"type\":\"int\"}]"));
	ASSERT_TRUE(Answer.bSuccess);
	EXPECT_FALSE(Answer.Data->GetBoolField(TEXT("success")));
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("action")), "ADD_VARIABLE");
	EXPECT_TRUE(Ok(Result(Answer, 0)));
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("variable")), "Speed");
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("error_code")), "VARIABLE_ALREADY_EXISTS");
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("error")), "Variable 'Speed' already exists or could not be added");
	// Confirmed before the undo; otherwise its absence afterwards would prove nothing.
	ASSERT_NE(Variable(TEXT("Speed")), nullptr);
	// The batch saves once, although one of its two operations failed.
	EXPECT_EQ(Saves(), 1);

	// A single undo has to take back the batch, which holds just when its operations share one
	// transaction.
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Variable(TEXT("Speed")), nullptr) << "the whole batch is one undo step";
}

TEST_F(FManageBlueprintTest, BatchRebuildsTheClassesOnceWhateverItsSize)
{
	// Each rebuild walks every member; classes a rebuild retires go to the transient package and stay. Neither may
	// grow with the number of operations.
	const auto RetiredClasses = []
	{
		// Passing false leaves nested objects out, so this counts classes that sit directly in the
		// transient package.
		TArray<UObject*> Objects;
		GetObjectsWithOuter(GetTransientPackage(), Objects, false);
		return Objects.FilterByPredicate([](const UObject* Object) { return Object->IsA<UClass>(); }).Num();
	};
	// Runs one batch and returns how many skeleton rebuilds and retired classes it added. Both
	// counters keep growing during the test, so differences are used, not totals.
	const auto RebuildsAndRetiredBy = [this, &RetiredClasses](const FString& Operations)
	{
		const int32 RebuildsBefore = UE::StandIn::GetSkeletonRebuildCount();
		const int32 RetiredBefore = RetiredClasses();
		const FToolAnswer Answer = ManageBlueprint(DoorPath, Operations);
		EXPECT_TRUE(Answer.bSuccess && Answer.Data->GetBoolField(TEXT("success"))) << Utf8(Answer.Raw);
		return std::make_pair(UE::StandIn::GetSkeletonRebuildCount() - RebuildsBefore, RetiredClasses() - RetiredBefore);
	};
	// A batch with one operation sets the baseline: at most two rebuilds and one retired class.
	// The large batch is then measured against this result.
	const std::pair<int32, int32> ByOne = RebuildsAndRetiredBy(TEXT("[{\"action\":\"add_variable\",\"name\":\"One\",\"type\":\"int\"}]"));
	EXPECT_LE(ByOne.first, 2);
	EXPECT_LE(ByOne.second, 1);

	// Later operations see what earlier ones of the same batch added: flags, a name taken, a dispatcher, a removal.
	FString Operations;
	// Sixty variables named Many0 to Many59, with defaults 0.5 to 59.5. Each piece ends in a comma
	// because more operations follow it in the same array.
	for (int32 Index = 0; Index < 60; ++Index)
	{
		Operations += FString::Printf(TEXT("{\"action\":\"add_variable\",\"name\":\"Many%d\",\"type\":\"float\",\"default_value\":\"%d.5\"},"), Index, Index);
	}
	// These five bring the batch to 65 operations. They work on things added moments before: Many0
	// gets a notify function, UseMany a second parameter, and Many59 is removed again. They
	// succeed only if later operations can see earlier ones before the final rebuild.
	Operations += TEXT("{\"action\":\"set_variable_property\",\"name\":\"Many0\",\"property\":\"replication\",\"value\":\"RepNotify\"},")
		TEXT("{\"action\":\"add_function\",\"name\":\"UseMany\",\"inputs\":[{\"name\":\"Amount\",\"type\":\"int\"}]},")
		TEXT("{\"action\":\"add_event_dispatcher\",\"name\":\"OnMany\"},")
		TEXT("{\"action\":\"add_function_param\",\"function\":\"UseMany\",\"param_name\":\"Scale\",\"type\":\"float\"},")
		TEXT("{\"action\":\"remove_variable\",\"name\":\"Many59\"}");
	// Both numbers must equal the baseline exactly: 65 operations may cost no more rebuilds or
	// retired classes than one.
	EXPECT_EQ(RebuildsAndRetiredBy(TEXT("[") + Operations + TEXT("]")), ByOne);

	const FToolAnswer Taken = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"add_variable\",\"name\":\"Many0\",\"type\":\"int\"}]"));
	EXPECT_EQ(Str(Result(Taken, 0), TEXT("error_code")), "VARIABLE_ALREADY_EXISTS");
	ASSERT_NE(Variable(TEXT("Many0")), nullptr);
	// No notify function was named in the request, so the name is derived as "OnRep_" plus the
	// variable's name.
	EXPECT_EQ(Variable(TEXT("Many0"))->RepNotifyFunc, FName(TEXT("OnRep_Many0")));
	EXPECT_EQ(Variable(TEXT("Many59")), nullptr);
	// The skeleton class serves the editor and the generated class the running game. Putting off
	// the rebuilds must leave both showing the final state of the batch.
	for (UClass* Class : { Door->GeneratedClass.Get(), Door->SkeletonGeneratedClass.Get() })
	{
		ASSERT_NE(Class, nullptr);
		// Many58 is the last variable that stays and Many59 the removed one, so the pair shows
		// that the classes were built after the removal.
		EXPECT_NE(Class->FindPropertyByName(FName(TEXT("Many58"))), nullptr) << Utf8(Class->GetName());
		EXPECT_EQ(Class->FindPropertyByName(FName(TEXT("Many59"))), nullptr) << Utf8(Class->GetName());
		EXPECT_NE(Class->FindFunctionByName(FName(TEXT("UseMany"))), nullptr) << Utf8(Class->GetName());
		EXPECT_NE(Class->FindFunctionByName(FName(TEXT("OnRep_Many0"))), nullptr) << Utf8(Class->GetName());
	}
	const FProperty* Many7 = Door->GeneratedClass->FindPropertyByName(FName(TEXT("Many7")));
	const UObject* Defaults = Door->GeneratedClass->GetDefaultObject();
	// The default goes through the whole path: the text "7.5" from the loop is compiled into the
	// class and read back from its default object.
	EXPECT_FLOAT_EQ(*Many7->ContainerPtrToValuePtr<float>(Defaults), 7.5f);
	// Whatever holds back the rebuilds during a batch must be released at its end, or later
	// compiles would find the Blueprint still marked as compiling.
	EXPECT_FALSE(Door->bBeingCompiled);
}

TEST_F(FManageBlueprintTest, AddVariableFlagsAndRepNotify)
{
	// An existing function graph of the RepNotify name (any case) is reused rather than duplicated.
	FToolAnswer Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"add_function\",\"name\":\"onrep_ammo\"},")
		TEXT("{\"action\":\"add_variable\",\"name\":\"Ammo\",\"type\":\"int\",\"category\":\"Combat\",\"replication\":\"repnotify\",")
		TEXT("\"expose_on_spawn\":true,\"save_game\":false,\"default_value\":\"7\"},")
		TEXT("{\"action\":\"add_variable\",\"name\":\"Shield\",\"type\":\"float\",\"replication\":\"Replicated\",\"rep_notify_func\":\"Ignored\"}]"));
	ASSERT_TRUE(Answer.Data->GetBoolField(TEXT("success"))) << Utf8(Answer.Raw);
	FBPVariableDescription* Ammo = Variable(TEXT("Ammo"));
	ASSERT_NE(Ammo, nullptr);
	EXPECT_EQ(Utf8(Ammo->Category.ToString()), "Combat");
	// The default is kept on the variable as text; its value is produced when the class is
	// compiled.
	EXPECT_EQ(Utf8(Ammo->DefaultValue), "7");
	EXPECT_TRUE(Ammo->PropertyFlags & CPF_Net);
	EXPECT_TRUE(Ammo->PropertyFlags & CPF_RepNotify);
	// A true option sets its flag and a false one leaves it clear, so sending save_game as false
	// is the same as not sending it.
	EXPECT_TRUE(Ammo->PropertyFlags & CPF_ExposeOnSpawn);
	EXPECT_FALSE(Ammo->PropertyFlags & CPF_SaveGame);
	// The name follows the variable's spelling, not that of the existing graph "onrep_ammo".
	EXPECT_EQ(Utf8(Ammo->RepNotifyFunc.ToString()), "OnRep_Ammo");
	// Counts without regard to case, so a second graph that differed just in case would be caught.
	int32 RepGraphs = 0;
	for (UEdGraph* Graph : Door->FunctionGraphs) { RepGraphs += Graph->GetName().Equals(TEXT("OnRep_Ammo"), ESearchCase::IgnoreCase) ? 1 : 0; }
	EXPECT_EQ(RepGraphs, 1);
	FBPVariableDescription* Shield = Variable(TEXT("Shield"));
	ASSERT_NE(Shield, nullptr);
	EXPECT_TRUE(Shield->PropertyFlags & CPF_Net);
	// Plain replication sets the network flag without the notify flag. The notify name sent along
	// is ignored, so no graph is made for it either.
	EXPECT_FALSE(Shield->PropertyFlags & CPF_RepNotify);
	EXPECT_EQ(FunctionGraph(TEXT("Ignored")), nullptr);

	// Results 0 to 4 match the five operations here. The second has no type at all, which is
	// reported like an empty type string.
	Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"add_variable\",\"type\":\"int\"},{\"action\":\"add_variable\",\"name\":\"Bad\"},")
		TEXT("{\"action\":\"add_variable\",\"name\":\"Bad\",\"type\":\"quaternion\"},{\"action\":\"remove_variable\",\"name\":\"NotThere\"},{\"action\":\"remove_variable\"}]"));
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("error")), "'name' field is required for add_variable");
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("error_code")), "INVALID_TYPE");
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("error")), "Failed to parse type '': Type string is empty");
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error")), "Failed to parse type 'quaternion': Unrecognized type string: quaternion");
	// Removing a variable that does not exist succeeds: the wanted state is already there.
	EXPECT_TRUE(Ok(Result(Answer, 3)));
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error")), "'name' field is required for remove_variable");
}

TEST_F(FManageBlueprintTest, SetVariablePropertyTable)
{
	// After each row the flags in Set must be on together and the flags in Cleared off together.
	// Flags a row doesn't mention are not checked.
	struct FRow { const TCHAR* Property; const TCHAR* Value; uint64 Set; uint64 Cleared; };
	// The rows work on the same variable one after another, so order matters: a row that clears a
	// flag follows one that set it. "yes" is not taken as true and clears save_game. For
	// instance_editable the flag is inverted: false sets the flag that disables editing on
	// instances, and the property stays editable in the defaults.
	const FRow Rows[] = {
		{ TEXT("save_game"), TEXT("TRUE"), CPF_SaveGame, 0 },
		{ TEXT("save_game"), TEXT("yes"), 0, CPF_SaveGame },
		{ TEXT("Transient"), TEXT("1"), CPF_Transient, 0 },
		{ TEXT("config"), TEXT("true"), CPF_Config, 0 },
		{ TEXT("blueprint_read_only"), TEXT("true"), CPF_BlueprintReadOnly, 0 },
		{ TEXT("instance_editable"), TEXT("false"), CPF_DisableEditOnInstance | CPF_Edit, 0 },
		{ TEXT("instance_editable"), TEXT("true"), CPF_Edit, CPF_DisableEditOnInstance },
		{ TEXT("replication"), TEXT("RepNotify"), CPF_Net | CPF_RepNotify, 0 },
		{ TEXT("replication"), TEXT("None"), 0, CPF_Net | CPF_RepNotify },
	};
	for (const FRow& Row : Rows)
	{
		const FToolAnswer Answer = ManageBlueprint(DoorPath, FString::Printf(TEXT("[{\"action\":\"set_variable_property\",\"name\":\"OpenSpeed\",\"property\":\"%s\",\"value\":\"%s\"}]"), Row.Property, Row.Value));
		const TSharedPtr<FJsonObject> Op = Result(Answer, 0);
		EXPECT_TRUE(Ok(Op)) << Utf8(Row.Property) << " " << Utf8(Answer.Raw);
		// The property name is echoed as sent, as the "Transient" row shows with its capital
		// letter.
		EXPECT_EQ(Str(Op, TEXT("property")), Utf8(Row.Property));
		// Looked up again for each row, because the batch may have moved the variable's
		// description.
		const uint64 Flags = Variable(TEXT("OpenSpeed"))->PropertyFlags;
		EXPECT_EQ(Flags & Row.Set, Row.Set) << Utf8(Row.Property) << "=" << Utf8(Row.Value);
		EXPECT_EQ(Flags & Row.Cleared, 0u) << Utf8(Row.Property) << "=" << Utf8(Row.Value);
	}
	// The RepNotify row created this graph, and turning replication off in the next row leaves it
	// in place.
	EXPECT_NE(FunctionGraph(TEXT("OnRep_OpenSpeed")), nullptr);

	FToolAnswer Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"set_variable_property\",\"name\":\"OpenSpeed\",\"property\":\"container_type\",\"value\":\"Array\"},")
		TEXT("{\"action\":\"set_variable_property\",\"name\":\"OpenSpeed\",\"property\":\"replication_condition\",\"value\":\"COND_OwnerOnly\"},")
		TEXT("{\"action\":\"set_variable_property\",\"name\":\"OpenSpeed\",\"property\":\"category\",\"value\":\"Motion\"}]"));
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("success"))) << Utf8(Answer.Raw);
	// The container changes in place and the element type is kept: a float becomes an array of
	// floats, with the real pin category unchanged.
	EXPECT_EQ(Variable(TEXT("OpenSpeed"))->VarType.ContainerType, EPinContainerType::Array);
	EXPECT_EQ(Variable(TEXT("OpenSpeed"))->VarType.PinCategory, UEdGraphSchema_K2::PC_Real);
	EXPECT_EQ(Variable(TEXT("OpenSpeed"))->ReplicationCondition, COND_OwnerOnly);
	EXPECT_EQ(Utf8(Variable(TEXT("OpenSpeed"))->Category.ToString()), "Motion");

	struct FErrorRow { const TCHAR* Op; const char* Code; const char* Message; };
	// A map is refused because container_type alone cannot supply its second type. The Ghost row
	// uses a valid container, so its error comes from the variable alone.
	const FErrorRow Errors[] = {
		{ TEXT("{\"action\":\"set_variable_property\",\"name\":\"OpenSpeed\"}"), "MISSING_FIELD", "'name' and 'property' fields are required for set_variable_property" },
		{ TEXT("{\"action\":\"set_variable_property\",\"name\":\"OpenSpeed\",\"property\":\"color\"}"), "UNKNOWN_PROPERTY", "Unknown variable property: color" },
		{ TEXT("{\"action\":\"set_variable_property\",\"name\":\"OpenSpeed\",\"property\":\"container_type\",\"value\":\"Map\"}"), "INVALID_VALUE",
			"container_type must be none/array/set (got 'Map'); for a map, recreate the variable with type map<key,value>" },
		{ TEXT("{\"action\":\"set_variable_property\",\"name\":\"Ghost\",\"property\":\"container_type\",\"value\":\"set\"}"), "VARIABLE_NOT_FOUND", "Variable not found: Ghost" },
		{ TEXT("{\"action\":\"set_variable_property\",\"name\":\"OpenSpeed\",\"property\":\"replication_condition\",\"value\":\"COND_Sometimes\"}"), "INVALID_VALUE",
			"Unknown replication condition 'COND_Sometimes' (expected e.g. COND_OwnerOnly)" },
	};
	for (const FErrorRow& Row : Errors)
	{
		const TSharedPtr<FJsonObject> Op = Result(ManageBlueprint(DoorPath, FString::Printf(TEXT("[%s]"), Row.Op)), 0);
		EXPECT_EQ(Str(Op, TEXT("error_code")), Row.Code) << Utf8(Row.Op);
		EXPECT_EQ(Str(Op, TEXT("error")), Row.Message) << Utf8(Row.Op);
	}
	// No variable X exists, yet the answer lists the valid properties: the property name is judged
	// before the variable is looked up.
	const TSharedPtr<FJsonObject> Unknown = Result(ManageBlueprint(DoorPath, TEXT("[{\"action\":\"set_variable_property\",\"name\":\"X\",\"property\":\"color\"}]")), 0);
	EXPECT_EQ(Utf8(Unknown->GetArrayField(TEXT("suggestions"))[0]->AsString()),
		"Valid properties: category, replication, replication_condition, expose_on_spawn, save_game, blueprint_read_only, instance_editable, transient, config, container_type");
	// Every property of a variable that does not exist is refused.
	EXPECT_EQ(Str(Result(ManageBlueprint(DoorPath, TEXT("[{\"action\":\"set_variable_property\",\"name\":\"Ghost\",\"property\":\"save_game\",\"value\":\"true\"}]")), 0), TEXT("error_code")), "VARIABLE_NOT_FOUND");
}

TEST_F(FManageBlueprintTest, AddFunctionWithPinsFlagsAndAccess)
{
	// One batch covers a full function, one with an empty output list, a name clash in another
	// case, a clash with a macro and an operation without a name. Results 0 to 4 follow that
	// order.
	const FToolAnswer Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"add_function\",\"name\":\"ComputeDamage\",\"pure\":true,\"access\":\"Private\",\"category\":\"Combat\",")
		TEXT("\"inputs\":[{\"name\":\"Base\",\"type\":\"float\"},{\"name\":\"Broken\",\"type\":\"nonsense\"},7,{\"name\":\"Target\",\"type\":\"object:Actor\"}],")
		TEXT("\"outputs\":[{\"name\":\"Damage\",\"type\":\"float\"}]},")
		TEXT("{\"action\":\"add_function\",\"name\":\"NoOutputs\",\"outputs\":[],\"access\":\"Public\"},")
		TEXT("{\"action\":\"add_function\",\"name\":\"computedamage\"},{\"action\":\"add_function\",\"name\":\"PrintTwice\"},{\"action\":\"add_function\"}]"));
	const TSharedPtr<FJsonObject> Added = Result(Answer, 0);
	ASSERT_TRUE(Ok(Added)) << Utf8(Answer.Raw);
	EXPECT_EQ(Str(Added, TEXT("function")), "ComputeDamage");
	EXPECT_EQ(Str(Added, TEXT("graph")), "ComputeDamage");
	UEdGraph* Graph = FunctionGraph(TEXT("ComputeDamage"));
	ASSERT_NE(Graph, nullptr);
	UK2Node_FunctionEntry* Entry = First<UK2Node_FunctionEntry>(Graph);
	UK2Node_FunctionResult* ResultNode = First<UK2Node_FunctionResult>(Graph);
	ASSERT_NE(Entry, nullptr);
	ASSERT_NE(ResultNode, nullptr);
	// Of the four input elements, "Broken" and the number 7 are dropped without failing the
	// operation, which leaves Base and Target.
	EXPECT_EQ(Entry->UserDefinedPins.Num(), 2) << "the element with a bad type and the non-object are skipped";
	EXPECT_TRUE(HasUserPin(Entry, TEXT("Base")));
	EXPECT_TRUE(HasUserPin(Entry, TEXT("Target")));
	EXPECT_TRUE(HasUserPin(ResultNode, TEXT("Damage")));
	// The result node is created for the outputs and placed to the right of the entry node, so the
	// two do not overlap.
	EXPECT_EQ(ResultNode->NodePosX, 400);
	EXPECT_EQ(ResultNode->NodePosY, 0);
	ASSERT_NE(Entry->FindPin(UEdGraphSchema_K2::PN_Then), nullptr);
	// A new result node has to be wired to the entry's execution pin; unwired, the function's
	// execution would never reach it.
	EXPECT_TRUE(Entry->FindPin(UEdGraphSchema_K2::PN_Then)->LinkedTo.Contains(ResultNode->FindPin(UEdGraphSchema_K2::PN_Execute)));
	EXPECT_TRUE(Entry->GetExtraFlags() & FUNC_BlueprintPure);
	EXPECT_FALSE(Entry->GetExtraFlags() & FUNC_Const);
	// Access is stored as metadata on the entry node. Private sets its own key and must not leave
	// the protected one beside it.
	EXPECT_EQ(Utf8(Entry->MetaData.GetMetaData(FName(TEXT("BlueprintPrivate")))), "true");
	EXPECT_FALSE(Entry->MetaData.HasMetaData(FName(TEXT("BlueprintProtected"))));
	EXPECT_EQ(Utf8(Entry->MetaData.Category.ToString()), "Combat");

	UEdGraph* NoOutputs = FunctionGraph(TEXT("NoOutputs"));
	ASSERT_NE(NoOutputs, nullptr);
	// An empty output list counts as no outputs, so no result node is made.
	EXPECT_EQ(First<UK2Node_FunctionResult>(NoOutputs), nullptr);
	// Public is the default access and needs no key, so the metadata stays empty.
	EXPECT_TRUE(First<UK2Node_FunctionEntry>(NoOutputs)->MetaData.MetaData.IsEmpty());

	// The clash is with the function added by the first operation of this batch, and names are
	// compared without regard to case.
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error_code")), "FUNCTION_ALREADY_EXISTS");
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error")), "Function 'computedamage' already exists");
	// A macro of the same name does not block a function; the graph name is taken, so the engine refuses the graph.
	EXPECT_EQ(Str(Result(Answer, 3), TEXT("error_code")), "GRAPH_CREATE_FAILED");
	EXPECT_EQ(Str(Result(Answer, 3), TEXT("error")), "Could not create function graph 'PrintTwice'");
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error")), "'name' field is required for add_function");
}

TEST_F(FManageBlueprintTest, FunctionAndMacroParametersAndRemoval)
{
	// The operations mix a new macro, parameters on existing and new graphs, and failures; results
	// 0 to 6 follow this order. The same add_function_param action serves functions and macros.
	FToolAnswer Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"add_macro\",\"name\":\"Gate\",\"inputs\":[{\"name\":\"Open\",\"type\":\"bool\"}],\"outputs\":[{\"name\":\"Count\",\"type\":\"int\"}]},")
		TEXT("{\"action\":\"add_function_param\",\"function\":\"toggledoor\",\"param_name\":\"Force\",\"type\":\"bool\"},")
		TEXT("{\"action\":\"add_function_param\",\"function\":\"ToggleDoor\",\"param_name\":\"WasOpen\",\"type\":\"bool\",\"direction\":\"OUT\"},")
		TEXT("{\"action\":\"add_function_param\",\"function\":\"Gate\",\"param_name\":\"Extra\",\"type\":\"name\",\"direction\":\"in\"},")
		TEXT("{\"action\":\"add_function_param\",\"function\":\"Missing\",\"param_name\":\"X\",\"type\":\"\"},")
		TEXT("{\"action\":\"add_function_param\",\"function\":\"ToggleDoor\",\"param_name\":\"X\",\"type\":\"\"},")
		TEXT("{\"action\":\"add_macro\",\"name\":\"gate\"}]"));
	ASSERT_TRUE(Ok(Result(Answer, 0))) << Utf8(Answer.Raw);
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("macro")), "Gate");
	UEdGraph* Gate = nullptr;
	for (UEdGraph* Graph : Door->MacroGraphs) { if (Graph->GetName() == TEXT("Gate")) { Gate = Graph; } }
	ASSERT_NE(Gate, nullptr);
	// The macro's inputs come out of its entry tunnel and its outputs go into its exit tunnel.
	UK2Node_Tunnel* Entry = nullptr;
	UK2Node_Tunnel* Exit = nullptr;
	for (UEdGraphNode* Node : Gate->Nodes)
	{
		// A macro has two tunnels of one type, told apart by this flag: the one that can have
		// outputs is the entry. The conditional picks which of the two pointers to assign.
		if (UK2Node_Tunnel* Tunnel = Cast<UK2Node_Tunnel>(Node)) { (Tunnel->bCanHaveOutputs ? Entry : Exit) = Tunnel; }
	}
	ASSERT_NE(Entry, nullptr);
	ASSERT_NE(Exit, nullptr);
	EXPECT_TRUE(HasUserPin(Entry, TEXT("Open")));
	// Added by a later operation with direction "in", so for a macro an input parameter goes to
	// the entry tunnel, as it does when the macro is created.
	EXPECT_TRUE(HasUserPin(Entry, TEXT("Extra")));
	EXPECT_TRUE(HasUserPin(Exit, TEXT("Count")));
	EXPECT_FALSE(HasUserPin(Exit, TEXT("Open")));
	// Pin directions are seen from inside the graph: an input of the macro leaves the entry tunnel
	// as an output pin, and an output enters the exit tunnel as an input pin.
	EXPECT_EQ(Entry->FindPin(TEXT("Open"))->Direction, EGPD_Output);
	EXPECT_EQ(Exit->FindPin(TEXT("Count"))->Direction, EGPD_Input);

	// No direction was sent, so input is the default. The answer gives the normalised word, as
	// "OUT" becomes "output" below, while the function name is echoed as sent.
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("direction")), "input");
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("function")), "toggledoor");
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("direction")), "output");
	UEdGraph* Toggle = FunctionGraph(TEXT("ToggleDoor"));
	EXPECT_TRUE(HasUserPin(First<UK2Node_FunctionEntry>(Toggle), TEXT("Force")));
	UK2Node_FunctionResult* ToggleResult = First<UK2Node_FunctionResult>(Toggle);
	// An output parameter needs a result node to sit on, expected at the same x of 400 as with
	// add_function.
	ASSERT_NE(ToggleResult, nullptr);
	EXPECT_TRUE(HasUserPin(ToggleResult, TEXT("WasOpen")));
	EXPECT_EQ(ToggleResult->NodePosX, 400);
	// Both failing operations send an empty type. The unknown function is reported here, so the
	// graph is looked up before the type is parsed; with a graph that exists, the type error comes
	// through in the next result.
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error_code")), "FUNCTION_NOT_FOUND");
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error")), "Function/macro 'Missing' not found");
	EXPECT_EQ(Str(Result(Answer, 5), TEXT("error_code")), "INVALID_TYPE");
	EXPECT_EQ(Str(Result(Answer, 5), TEXT("error")), "Type string is empty");
	EXPECT_EQ(Str(Result(Answer, 6), TEXT("error")), "Macro 'gate' already exists");

	// Parameters are removed without regard to case, so the second attempt finds nothing left.
	// PrintTwice is a macro, so remove_function must not find it while remove_macro does, once.
	Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"remove_function_param\",\"function\":\"ToggleDoor\",\"param_name\":\"force\"},")
		TEXT("{\"action\":\"remove_function_param\",\"function\":\"ToggleDoor\",\"param_name\":\"Force\"},")
		TEXT("{\"action\":\"remove_function\",\"name\":\"PrintTwice\"},{\"action\":\"remove_macro\",\"name\":\"PRINTTWICE\"},")
		TEXT("{\"action\":\"remove_macro\",\"name\":\"PrintTwice\"},{\"action\":\"remove_function\",\"name\":\"ToggleDoor\"}]"));
	EXPECT_TRUE(Ok(Result(Answer, 0)));
	// Toggle was fetched before this batch; its last operation removes the function, so a fresh
	// lookup by name would fail here.
	EXPECT_FALSE(HasUserPin(First<UK2Node_FunctionEntry>(Toggle), TEXT("Force")));
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("error")), "Parameter 'Force' not found in 'ToggleDoor'");
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error")), "Function graph not found: PrintTwice");
	EXPECT_TRUE(Ok(Result(Answer, 3)));
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error")), "Macro graph not found: PrintTwice");
	EXPECT_TRUE(Ok(Result(Answer, 5)));
	EXPECT_EQ(FunctionGraph(TEXT("ToggleDoor")), nullptr);
}

TEST_F(FManageBlueprintTest, CustomEventsAndDispatchers)
{
	// Results 0 to 4 are a replicated event with a parameter, a plain event, an event for an
	// unknown graph, a dispatcher and a dispatcher whose name is taken.
	FToolAnswer Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"add_custom_event\",\"name\":\"ServerOpen\",\"replication\":\"server\",\"reliable\":true,")
		TEXT("\"params\":[{\"name\":\"Who\",\"type\":\"object:Actor\"}]},")
		TEXT("{\"action\":\"add_custom_event\",\"name\":\"Ping\",\"reliable\":true},")
		TEXT("{\"action\":\"add_custom_event\",\"name\":\"Lost\",\"graph\":\"NoSuchGraph\"},")
		TEXT("{\"action\":\"add_event_dispatcher\",\"name\":\"OnDoorOpened\",\"params\":[{\"name\":\"\",\"type\":\"int\"},{\"name\":\"Speed\",\"type\":\"float\"}]},")
		TEXT("{\"action\":\"add_event_dispatcher\",\"name\":\"openspeed\"}]"));
	const TSharedPtr<FJsonObject> Server = Result(Answer, 0);
	ASSERT_TRUE(Ok(Server)) << Utf8(Answer.Raw);
	UK2Node_CustomEvent* Event = nullptr;
	for (UEdGraphNode* Node : EventGraph(Door)->Nodes)
	{
		// The search goes by function name because the graph may hold other custom events,
		// including Ping from the same batch.
		if (UK2Node_CustomEvent* Custom = Cast<UK2Node_CustomEvent>(Node); Custom && Custom->CustomFunctionName == FName(TEXT("ServerOpen"))) { Event = Custom; }
	}
	ASSERT_NE(Event, nullptr);
	// The "node" field is the name of the node object, not of the event, so a client can address
	// the node in later requests.
	EXPECT_EQ(Str(Server, TEXT("node")), Utf8(Event->GetName()));
	// Masking first ignores unrelated flags, then requires the three bits together: networked, run
	// on the server and reliable.
	EXPECT_EQ(Event->FunctionFlags & (FUNC_Net | FUNC_NetServer | FUNC_NetReliable), uint32(FUNC_Net | FUNC_NetServer | FUNC_NetReliable));
	EXPECT_TRUE(HasUserPin(Event, TEXT("Who")));
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("event")), "Ping");
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error_code")), "GRAPH_NOT_FOUND");
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error")), "Graph not found: NoSuchGraph");

	const TSharedPtr<FJsonObject> Dispatcher = Result(Answer, 3);
	EXPECT_TRUE(Ok(Dispatcher));
	// The parameter with an empty name is skipped without failing the operation, so one of the two
	// is counted.
	EXPECT_EQ(Dispatcher->GetIntegerField(TEXT("params_added")), 1);
	// A dispatcher has two halves, a signature graph and a variable of multicast delegate type.
	// Adding it must create both, and removing it must take away both.
	EXPECT_NE(FBlueprintEditorUtils::GetDelegateSignatureGraphByName(Door, FName(TEXT("OnDoorOpened"))), nullptr);
	ASSERT_NE(Variable(TEXT("OnDoorOpened")), nullptr);
	EXPECT_EQ(Variable(TEXT("OnDoorOpened"))->VarType.PinCategory, UEdGraphSchema_K2::PC_MCDelegate);
	// Dispatchers share their names with variables, so this clashes with the OpenSpeed variable
	// despite the different case.
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error")), "Event dispatcher 'openspeed' already exists or could not be added");

	// A plain variable is no dispatcher: removing it as one is refused and the variable stays.
	Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"remove_event_dispatcher\",\"name\":\"OnDoorOpened\"},{\"action\":\"remove_event_dispatcher\",\"name\":\"OpenSpeed\"},")
		TEXT("{\"action\":\"remove_event_dispatcher\"}]"));
	EXPECT_TRUE(Ok(Result(Answer, 0)));
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("error_code")), "NOT_A_DISPATCHER");
	EXPECT_EQ(FBlueprintEditorUtils::GetDelegateSignatureGraphByName(Door, FName(TEXT("OnDoorOpened"))), nullptr);
	EXPECT_EQ(Variable(TEXT("OnDoorOpened")), nullptr);
	EXPECT_NE(Variable(TEXT("OpenSpeed")), nullptr);
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error")), "'name' field is required for remove_event_dispatcher");
}

TEST_F(FManageBlueprintTest, InterfacesAndParentClass)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/BPI_Damageable"));
	UBlueprint* Interface = FKismetEditorUtilities::CreateBlueprint(UInterface::StaticClass(), Package, FName(TEXT("BPI_Damageable")), BPTYPE_Interface,
		UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
	ASSERT_NE(Interface, nullptr);
	// The generated class is what a Blueprint implements, so the interface has to be compiled
	// before its path can lead to a class.
	FKismetEditorUtilities::CompileBlueprint(Interface);
	ASSERT_NE(Interface->GeneratedClass, nullptr);

	// The path is accepted under two keys, and "interface" wins when both are present: the second
	// operation fails as a repeat, not because "ignored" cannot be found.
	FToolAnswer Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"add_interface\",\"interface_path\":\"/Game/Tests/BPI_Damageable\"},")
		TEXT("{\"action\":\"add_interface\",\"interface\":\"/Game/Tests/BPI_Damageable\",\"interface_path\":\"ignored\"},")
		TEXT("{\"action\":\"add_interface\",\"interface\":\"/Game/Tests/BP_Door\"},")
		TEXT("{\"action\":\"add_interface\",\"interface\":\"/Game/Nope/BPI_None\"},{\"action\":\"add_interface\"}]"));
	ASSERT_TRUE(Ok(Result(Answer, 0))) << Utf8(Answer.Raw);
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("interface")), "/Game/Tests/BPI_Damageable");
	ASSERT_EQ(Door->ImplementedInterfaces.Num(), 1);
	// The list stores the interface's generated class, not the Blueprint asset that was named in
	// the request.
	EXPECT_EQ(Door->ImplementedInterfaces[0].Interface.Get(), Interface->GeneratedClass.Get());
	// A class that is found but cannot be implemented has its own code, apart from one that is not
	// found. Here the reason is that the first operation already added it.
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("error_code")), "INTERFACE_FAILED");
	// The dash is written as UTF-8 bytes, so the comparison does not depend on how the source is
	// encoded. The space after it also ends the last hex escape.
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("error")),
		"Failed to implement interface '/Game/Tests/BPI_Damageable' (class found but implementation failed \xE2\x80\x94 may already be implemented)");
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error_code")), "INTERFACE_FAILED") << "an ordinary Blueprint's class is found, then refused";
	EXPECT_EQ(Str(Result(Answer, 3), TEXT("error_code")), "INTERFACE_NOT_FOUND");
	EXPECT_EQ(Str(Result(Answer, 3), TEXT("error")), "Interface class not found: /Game/Nope/BPI_None");
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error")), "'interface_path' field is required for add_interface");

	// Removal by the class's short name goes through the implemented list; an unknown name only warns.
	Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"remove_interface\",\"interface\":\"nothing_like_it\"},")
		TEXT("{\"action\":\"remove_interface\",\"interface\":\"bpi_damageable_c\"}]"));
	// Both operations count as successful, although the first name matches nothing.
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("success"))) << Utf8(Answer.Raw);
	EXPECT_EQ(Door->ImplementedInterfaces.Num(), 0);

	// The first operation changes the parent and the other two fail. Short names are not resolved
	// here, unlike in inspect_class, so "Character" needs its full path.
	Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"set_parent_class\",\"parent_class_path\":\"/Script/Engine.Pawn\"},")
		TEXT("{\"action\":\"set_parent_class\",\"parent_class_path\":\"Character\"},{\"action\":\"set_parent_class\"}]"));
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("parent_class")), "/Script/Engine.Pawn");
	// The later failures in the batch do not take the new parent back.
	EXPECT_EQ(Door->ParentClass.Get(), FindClass(TEXT("/Script/Engine.Pawn")));
	EXPECT_EQ(Door->GeneratedClass->GetSuperClass(), FindClass(TEXT("/Script/Engine.Pawn"))) << "the compile after the batch rebuilds on the new parent";
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("error_code")), "CLASS_NOT_FOUND");
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("error")), "Parent class not found: Character");
	EXPECT_EQ(Utf8(Result(Answer, 1)->GetArrayField(TEXT("suggestions"))[0]->AsString()), "Use full path like '/Script/Engine.Character' or '/Script/Engine.Pawn'");
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error")), "'parent_class_path' field is required for set_parent_class");
}

TEST_F(FManageBlueprintTest, ClassDefaultsReadAndWrite)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/BP_Mode"));
	// A game mode is used because it inherits a default that holds a class and is limited to
	// pawns, which gives the class checks something to work on.
	UBlueprint* Mode = FKismetEditorUtilities::CreateBlueprint(FindClass(TEXT("/Script/Engine.GameModeBase")), Package, FName(TEXT("BP_Mode")), BPTYPE_Normal,
		UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
	ASSERT_NE(Mode, nullptr);
	FKismetEditorUtilities::CompileBlueprint(Mode);

	// The property is matched without regard to case and the class may be given by short name. The
	// two bad values that follow must fail for different reasons, leaving "Character" in place for
	// the listing below.
	FToolAnswer Answer = ManageBlueprint(TEXT("/Game/Tests/BP_Mode"), TEXT("[{\"action\":\"set_class_default\",\"property\":\"defaultpawnclass\",\"value\":\"Character\"},")
		TEXT("{\"action\":\"get_class_default\",\"property\":\"DefaultPawnClass\"},")
		TEXT("{\"action\":\"set_class_default\",\"property\":\"DefaultPawnClass\",\"value\":\"Actor\"},")
		TEXT("{\"action\":\"set_class_default\",\"property\":\"DefaultPawnClass\",\"value\":\"NoSuchThing\"},")
		TEXT("{\"action\":\"set_class_default\",\"property\":\"Nope\",\"value\":\"1\"},{\"action\":\"set_class_default\"}]"));
	EXPECT_TRUE(Ok(Result(Answer, 0))) << Utf8(Answer.Raw);
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("value")), "Character");
	// The write echoes the text that was sent, but a read gives the stored class, so the full path
	// is looked for inside the value.
	EXPECT_NE(Str(Result(Answer, 1), TEXT("value")).find("/Script/Engine.Character"), std::string::npos) << Str(Result(Answer, 1), TEXT("value"));
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("type")), "TSubclassOf<APawn>");
	// "Actor" does resolve, but it does not derive from the property's base class. A name that
	// resolves to nothing gets its own message in the next result.
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error")), "set_class_default 'DefaultPawnClass': 'Actor' is not a Pawn");
	EXPECT_EQ(Str(Result(Answer, 3), TEXT("error")), "set_class_default 'DefaultPawnClass': could not resolve class 'NoSuchThing'");
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error_code")), "PROPERTY_NOT_FOUND");
	// The message names the generated class, with its "_C" ending, because that is where the
	// property was looked up.
	EXPECT_EQ(Str(Result(Answer, 4), TEXT("error")), "Class-default property 'Nope' not found on 'BP_Mode_C'");
	EXPECT_EQ(Str(Result(Answer, 5), TEXT("error")), "'property' field is required for set_class_default");

	// The value survives the compile; without "property" only differing inherited defaults are listed.
	Answer = ManageBlueprint(TEXT("/Game/Tests/BP_Mode"), TEXT("[{\"action\":\"get_class_default\"}]"));
	const TSharedPtr<FJsonObject> Listing = Result(Answer, 0);
	ASSERT_TRUE(Ok(Listing)) << Utf8(Answer.Raw);
	const TArray<TSharedPtr<FJsonValue>>& Modified = Listing->GetArrayField(TEXT("modified_defaults"));
	ASSERT_EQ(Modified.Num(), 1);
	EXPECT_EQ(Str(Modified[0]->AsObject(), TEXT("property")), "DefaultPawnClass");
	// The value differs from the parent's but the property comes from the parent, so it is marked
	// as not declared here.
	EXPECT_FALSE(Modified[0]->AsObject()->GetBoolField(TEXT("declared_here")));
	// This counts the editable properties and not the listed ones, so a short listing does not
	// look like a class without defaults.
	EXPECT_GT(Listing->GetIntegerField(TEXT("editable_property_count")), 1);

	// Clearing with an empty value; a float that does not parse; a variable added in the same batch is not there yet.
	Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"set_class_default\",\"property\":\"OpenSpeed\",\"value\":\"abc\"},")
		TEXT("{\"action\":\"add_variable\",\"name\":\"Fresh\",\"type\":\"int\"},{\"action\":\"set_class_default\",\"property\":\"Fresh\",\"value\":\"3\"},")
		TEXT("{\"action\":\"set_class_default\",\"property\":\"OpenSpeed\",\"value\":\"4.5\"}]"));
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("error")), "set_class_default 'OpenSpeed': could not parse value 'abc'");
	EXPECT_EQ(Str(Result(Answer, 2), TEXT("error_code")), "PROPERTY_NOT_FOUND");
	// The failures earlier in the batch do not stop this write, and the value has to survive the
	// compile that add_variable brings about.
	EXPECT_TRUE(Ok(Result(Answer, 3)));
	Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"get_class_default\",\"property\":\"OpenSpeed\"},{\"action\":\"get_class_default\"}]"));
	// Compared as a number, since the stored value may be printed with more digits than were sent.
	EXPECT_DOUBLE_EQ(FCString::Atod(*Result(Answer, 0)->GetStringField(TEXT("value"))), 4.5);
	// Starts as false, so the check below also fails when OpenSpeed is not in the list at all.
	bool bOpenSpeedDeclaredHere = false;
	for (const TSharedPtr<FJsonValue>& Entry : Result(Answer, 1)->GetArrayField(TEXT("modified_defaults")))
	{
		if (Entry->AsObject()->GetStringField(TEXT("property")) == TEXT("OpenSpeed")) { bOpenSpeedDeclaredHere = Entry->AsObject()->GetBoolField(TEXT("declared_here")); }
	}
	EXPECT_TRUE(bOpenSpeedDeclaredHere);
	EXPECT_EQ(Str(Result(Answer, 1), TEXT("note")),
		"Only defaults differing from the parent class are listed; pass 'property' to read any specific one (inspect_class lists all names).");

	// Without a generated class there are no defaults to read.
	const int32 SavesBefore = Saves();
	// The class is taken away by hand, which leaves Door unfit for further checks; this has to
	// stay the last step.
	Door->GeneratedClass = nullptr;
	Answer = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"get_class_default\"}]"));
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("error_code")), "NO_CDO");
	EXPECT_EQ(Str(Result(Answer, 0), TEXT("error")), "Blueprint has no generated class yet \xE2\x80\x94 compile it first");
	EXPECT_EQ(Saves(), SavesBefore) << "a batch of reads neither compiles nor saves";
}

// Each row is one operation on BP_Door; a value with text left over, or a target of the wrong kind, changes nothing.
TEST_F(FManageBlueprintTest, ValuesAndTargetsMustBeWhatTheySay)
{
	// Index 1 is the class default, which gives OpenSpeed a known 4.5 to compare with at the end.
	// Waypoints is an array, so it can later be offered as a dispatcher and refused.
	ASSERT_TRUE(Ok(Result(ManageBlueprint(DoorPath, TEXT("[{\"action\":\"add_variable\",\"name\":\"Waypoints\",\"type\":\"array<int>\"},")
		TEXT("{\"action\":\"set_class_default\",\"property\":\"OpenSpeed\",\"value\":\"4.5\"}]")), 1)));
	struct FRow { const TCHAR* Op; const char* Code; };
	// An empty code means that the row must succeed. Letters after a number are refused but a
	// trailing space is accepted, and removing a dispatcher that does not exist succeeds, as with
	// variables.
	const FRow Rows[] = {
		{ TEXT("{\"action\":\"set_class_default\",\"property\":\"OpenSpeed\",\"value\":\"12abc\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"set_class_default\",\"property\":\"OpenSpeed\",\"value\":\"4.5 \"}"), "" },
		{ TEXT("{\"action\":\"set_variable_property\",\"name\":\"Ghost\",\"property\":\"category\",\"value\":\"Combat\"}"), "VARIABLE_NOT_FOUND" },
		{ TEXT("{\"action\":\"remove_event_dispatcher\",\"name\":\"Waypoints\"}"), "NOT_A_DISPATCHER" },
		{ TEXT("{\"action\":\"remove_event_dispatcher\",\"name\":\"NeverThere\"}"), "" },
	};
	for (const FRow& Row : Rows)
	{
		const TSharedPtr<FJsonObject> Op = Result(ManageBlueprint(DoorPath, FString::Printf(TEXT("[%s]"), Row.Op)), 0);
		// A successful result has no error_code field, so its absence is read as empty text and
		// compared with the row's code.
		EXPECT_EQ(Op->HasField(TEXT("error_code")) ? Str(Op, TEXT("error_code")) : std::string(), Row.Code) << Utf8(Row.Op);
	}
	// The refused removal must leave the array variable in place, and setting a category on Ghost
	// must not create it.
	EXPECT_NE(Variable(TEXT("Waypoints")), nullptr);
	EXPECT_EQ(Variable(TEXT("Ghost")), nullptr);
	const FToolAnswer Read = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"get_class_default\",\"property\":\"OpenSpeed\"}]"));
	EXPECT_DOUBLE_EQ(FCString::Atod(*Result(Read, 0)->GetStringField(TEXT("value"))), 4.5) << "'12abc' stored nothing";
}

TEST_F(FManageBlueprintTest, NumbersInsideContainersAndStructsKeepTheNumberRule)
{
	// Each row's text is refused whole, naming its field, and stores nothing: a default never becomes (1.500000,inf)
	// nor a saturated integer.
	ASSERT_TRUE(Ok(Result(ManageBlueprint(DoorPath, TEXT("[{\"action\":\"add_variable\",\"name\":\"Codes\",\"type\":\"set<int>\"},")
		TEXT("{\"action\":\"add_variable\",\"name\":\"Weights\",\"type\":\"map<int,float>\"},{\"action\":\"add_variable\",\"name\":\"Spots\",\"type\":\"array<struct:Vector>\"}]")), 2)));
	struct FRow { const TCHAR* Op; const char* Code; };
	// The first ten rows must be refused. 1e39 is beyond the range of a float, whose largest value
	// is about 3.4e38, and 99999999999 is beyond the int limit of 2147483647. The others hold a
	// number with letters attached, a nan, or text after the closing bracket. One bad element is
	// enough to refuse the whole value. The last two rows show that a negative number and a whole
	// number in a float's place remain valid.
	const FRow Rows[] = {
		{ TEXT("{\"action\":\"add_variable\",\"name\":\"A\",\"type\":\"float[]\",\"default_value\":\"(1.5,1e39)\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"add_variable\",\"name\":\"B\",\"type\":\"array<int>\",\"default_value\":\"(1,99999999999)\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"add_variable\",\"name\":\"C\",\"type\":\"array<int>\",\"default_value\":\"(1,2abc)\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"add_variable\",\"name\":\"D\",\"type\":\"map<int,float>\",\"default_value\":\"((1, 2.5),(2, 1e39))\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"add_variable\",\"name\":\"E\",\"type\":\"array<struct:Vector>\",\"default_value\":\"((X=1,Y=2,Z=nan))\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"add_variable\",\"name\":\"F\",\"type\":\"struct:IntPoint\",\"default_value\":\"(X=99999999999,Y=0)\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"add_variable\",\"name\":\"G\",\"type\":\"float[]\",\"default_value\":\"(1.5,2) and more\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"set_class_default\",\"property\":\"Codes\",\"value\":\"(1,99999999999)\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"set_class_default\",\"property\":\"Weights\",\"value\":\"((1, 1e39))\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"set_class_default\",\"property\":\"Spots\",\"value\":\"((X=1,Y=nan,Z=0))\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"add_variable\",\"name\":\"H\",\"type\":\"float[]\",\"default_value\":\"(1.5,-2)\"}"), "" },
		{ TEXT("{\"action\":\"set_class_default\",\"property\":\"Weights\",\"value\":\"((1, 0.5),(2, 3))\"}"), "" },
	};
	for (const FRow& Row : Rows)
	{
		const TSharedPtr<FJsonObject> Op = Result(ManageBlueprint(DoorPath, FString::Printf(TEXT("[%s]"), Row.Op)), 0);
		// The error text is printed with the row, since many rows share one code and the code
		// alone would not tell them apart.
		EXPECT_EQ(Op->HasField(TEXT("error_code")) ? Str(Op, TEXT("error_code")) : std::string(), Row.Code) << Utf8(Row.Op) << ": " << Str(Op, TEXT("error"));
	}
	// A refused default must stop the variable from being added at all, not leave it behind with
	// an empty value.
	for (const TCHAR* Refused : { TEXT("A"), TEXT("B"), TEXT("C"), TEXT("D"), TEXT("E"), TEXT("F"), TEXT("G") }) { EXPECT_EQ(Variable(Refused), nullptr) << Utf8(Refused); }
	const FToolAnswer Read = ManageBlueprint(DoorPath, TEXT("[{\"action\":\"get_class_default\",\"property\":\"Codes\"}]"));
	// 2147483647 is what 99999999999 would become if it were cut to the int limit, so finding it
	// would mean that the refused value had been stored.
	EXPECT_EQ(Result(Read, 0)->GetStringField(TEXT("value")).Find(TEXT("2147483647")), INDEX_NONE) << Utf8(Read.Raw);
}
