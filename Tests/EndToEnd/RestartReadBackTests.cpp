// Changes made over HTTP read back the same after the host restarts, or are refused with nothing changed; no saved
// package names an object under /Engine/Transient.
#include "EndToEndSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace EndToEnd;

namespace
{
	// The tests built on this fixture share one shape: change assets through Ok, keep the answer
	// of a read, restart the host, send the identical read again and compare the two with
	// SameAnswer. The read after the restart goes through plain Host.Call, because the comparison
	// itself is the check.
	class FRestartReadBackTest : public FEndToEndTest
	{
	protected:
		// Judges only the answer as a whole. A batch whose single operation was refused can still
		// pass here, so tests that care about an operation also look at its "error_code" through
		// FirstResult. A failed expectation does not stop the test, and the answer is returned
		// either way.
		FAnswer Ok(const std::string& Route, const std::string& Body)
		{
			FAnswer Answer = Host.Call(Route, Body);
			EXPECT_TRUE(Answer.Ok()) << Route << " " << Body << "\n" << Answer.Body;
			return Answer;
		}
		/** A field of the first per-operation result of a batch answer. */
		static std::string FirstResult(const FAnswer& Answer, const char* Field)
		{
			// Each step is tested before the next one indexes, since rapidjson asserts on a
			// missing member or a wrong type instead of returning an error.
			const rapidjson::Value& Data = Answer.Data();
			if (!Data.IsObject() || !Data.HasMember("results") || !Data["results"].IsArray() || Data["results"].Empty()) { return std::string(); }
			const rapidjson::Value& Result = Data["results"][0];
			// An absent field and a field that is not a string both come back as an empty string.
			// Comparing "error_code" with "" therefore means that no error text was reported, and
			// a numeric field cannot be read this way.
			return Result.HasMember(Field) && Result[Field].IsString() ? Result[Field].GetString() : std::string();
		}
		// Reads a saved file straight from disk, past the host, so a test can see what was
		// written. A file that cannot be opened gives an empty string, which makes a following
		// search for a name fail as it should.
		std::string ContentFile(const std::string& Relative) const
		{
			std::ifstream Stream(Host.ProjectDir() + "/Content/" + Relative);
			std::stringstream Text;
			Text << Stream.rdbuf();
			return Text.str();
		}
		bool ContentFileExists(const std::string& Relative) const { return std::filesystem::exists(Host.ProjectDir() + "/Content/" + Relative); }
		/** Saved packages that name an object under /Engine/Transient. */
		std::vector<std::string> FilesNamingTransientObjects() const
		{
			// Paths are collected rather than counted, so the result names the offending packages;
			// an empty vector is the passing case.
			std::vector<std::string> Found;
			for (const auto& Entry : std::filesystem::recursive_directory_iterator(Host.ProjectDir() + "/Content"))
			{
				// Only regular files with the .uasset extension are searched; directories and
				// other files under Content are passed over.
				if (Entry.is_regular_file() && Entry.path().extension() == ".uasset")
				{
					std::ifstream Stream(Entry.path());
					std::stringstream Text;
					Text << Stream.rdbuf();
					// The whole file is searched as raw text, so a mention anywhere in the package
					// counts, whether in an object's header or in a property value. Each file is
					// listed at most once.
					if (Text.str().find("/Engine/Transient") != std::string::npos) { Found.push_back(Entry.path().string()); }
				}
			}
			return Found;
		}
		// ASSERT_TRUE leaves the enclosing function with a bare return, so this helper has to be
		// void. On failure the message carries the host's output.
		void RestartHost() { ASSERT_TRUE(Host.Restart()) << Host.Output(); }
		/** How many collections of retired objects the host's log reports so far. */
		size_t CollectionsLogged() const
		{
			// One copy of the log is taken and searched, so lines the host adds meanwhile wait for
			// the next call.
			const std::string Log = Host.Log();
			size_t Count = 0;
			// The search resumes one character past the last match, so each occurrence is counted
			// once: a log with the phrase in two places gives 2.
			for (size_t At = Log.find(" retired objects"); At != std::string::npos; At = Log.find(" retired objects", At + 1)) { ++Count; }
			return Count;
		}
		// Before has to be a CollectionsLogged value taken ahead of the changes whose cleanup is
		// awaited. With Before at 3, the wait ends as soon as the log shows 4. It gives up with
		// false after about a minute.
		bool WaitForAnotherCollection(size_t Before) const
		{
			// The steady clock keeps the limit right even if the system time is changed during the
			// wait.
			const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
			// The count is tested ahead of the deadline on each round, so a collection logged
			// during the last sleep still counts as success.
			while (CollectionsLogged() <= Before)
			{
				if (std::chrono::steady_clock::now() > Deadline) { return false; }
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
			return true;
		}
		// Asks the running host for the name of the widget tree's root, so callers need not know
		// what name the host gave it. The result is empty when the answer has no root.
		std::string WidgetRoot(const std::string& Widget)
		{
			const FAnswer Answer = Ok("describe_widget", R"({"widget":")" + Widget + R"("})");
			const rapidjson::Value& Data = Answer.Data();
			return Data.IsObject() && Data.HasMember("root") ? Data["root"]["name"].GetString() : std::string();
		}
		// Builds the body of an edit_widget call that adds one child under the root. It is more
		// than string work: WidgetRoot sends a describe_widget request first, so the widget
		// blueprint must already exist when this is called.
		std::string AddWidget(const std::string& Widget, const std::string& Class, const std::string& Name)
		{
			return R"({"widget":")" + Widget + R"(","operations":[{"action":"add_widget","class":")" + Class + R"(","name":")" + Name
				+ R"(","parent":")" + WidgetRoot(Widget) + R"("}]})";
		}
	};

	// Shared by the read before and the read after the restart, so both send the same bytes.
	const char* const PulseBody = R"({"material":"/Game/Materials/M_Pulse"})";
}

// A delete inside an atomic batch is undone when a later operation fails. The test checks that the
// undone graph is whole in memory, and again after it was saved and loaded by a restarted host.
TEST_F(FRestartReadBackTest, MaterialGraphStaysWholeAfterARolledBackDelete)
{
	Ok("create_asset", R"({"asset_type":"Material","name":"M_Pulse","path":"/Game/Materials"})");
	// The host chooses the node ids, so they are taken from the answers and used in the bodies
	// below.
	const std::string Colour = Ok("create_material_expression", R"({"material":"/Game/Materials/M_Pulse","node":"Constant3Vector"})").Str("id");
	const std::string Scale = Ok("create_material_expression", R"({"material":"/Game/Materials/M_Pulse","node":"Multiply"})").Str("id");
	// Wires the colour node into input A of the multiply node, and that node into EmissiveColor.
	// Deleting the colour node later therefore also touches a link, which the rollback has to
	// bring back.
	Ok("edit_material", R"({"material":"/Game/Materials/M_Pulse","operations":[{"action":"connect","from_node":")" + Colour + R"(","to_node":")" + Scale
		+ R"(","to_input":"A"},{"action":"connect","from_node":")" + Scale + R"(","to_property":"EmissiveColor"}]})");
	Ok("manage_asset", R"({"action":"save","asset_path":"/Game/Materials/M_Pulse"})");
	// The delete is valid by itself; the unknown action "explode" after it makes the batch fail,
	// and "atomic" makes that failure undo the delete. The call as a whole still answers Ok, with
	// the outcome in "status".
	const FAnswer RolledBack = Ok("edit_material", R"({"material":"/Game/Materials/M_Pulse","atomic":true,"operations":[{"action":"delete_node","node":")" + Colour
		+ R"("},{"action":"explode"}]})");
	EXPECT_EQ(RolledBack.Str("status"), "rolled_back");
	const FAnswer Before = Ok("describe_material", PulseBody);
	// Both nodes are expected again: the Constant3Vector that was deleted and the Multiply.
	EXPECT_EQ(Before.Num("expression_count"), 2);
	// Saved a second time so that the restart loads the graph as written after the rollback, not
	// the package from the first save.
	Ok("manage_asset", R"({"action":"save","asset_path":"/Game/Materials/M_Pulse"})");
	RestartHost();
	EXPECT_TRUE(SameAnswer(Before, Host.Call("describe_material", PulseBody)));
	EXPECT_TRUE(FilesNamingTransientObjects().empty());
}

TEST_F(FRestartReadBackTest, ClassDefaultsAndNativeComponentValuesSurvive)
{
	// Neither BP_Door nor BP_Hero gets a save call in this test, yet their values must survive the
	// restart. Only the new animation blueprint is saved explicitly.
	Ok("manage_blueprint", R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"set_class_default","property":"OpenSpeed","value":"12"},)"
		R"({"action":"set_class_default","property":"bCanBeDamaged","value":"false"}]})");
	Ok("manage_components", R"({"blueprint":"/Game/Blueprints/BP_Hero","operations":[{"action":"set_component_property","name":"CapsuleComponent","property":"CapsuleHalfHeight","value":"120"}]})");
	Ok("create_asset", R"({"asset_type":"AnimBlueprint","name":"ABP_Hero","path":"/Game/Anim","template":true})");
	Ok("manage_asset", R"({"action":"save","asset_path":"/Game/Anim/ABP_Hero"})");
	const FAnswer Animated = Ok("manage_components", R"({"blueprint":"/Game/Blueprints/BP_Hero","operations":[{"action":"set_animation","name":"Mesh","anim_class":"/Game/Anim/ABP_Hero"}]})");
	// Ok would pass even if set_animation had been refused inside the batch, so the operation's
	// own error is checked as well.
	EXPECT_EQ(FirstResult(Animated, "error_code"), "") << Animated.Body;
	// The order matters to the checks below, which use fixed positions: 0 is the mesh's animation,
	// 1 the door's defaults, 2 the capsule's half height.
	const std::vector<std::pair<std::string, std::string>> Reads = {
		{ "manage_components", R"({"blueprint":"/Game/Blueprints/BP_Hero","operations":[{"action":"get_animation","name":"Mesh"}]})" },
		{ "manage_blueprint", R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"get_class_default","property":"OpenSpeed"},{"action":"get_class_default","property":"bCanBeDamaged"}]})" },
		{ "manage_components", R"({"blueprint":"/Game/Blueprints/BP_Hero","operations":[{"action":"get_component_property","name":"CapsuleComponent","property":"CapsuleHalfHeight"}]})" },
	};
	std::vector<FAnswer> Before;
	for (const auto& [Route, Body] : Reads) { Before.push_back(Ok(Route, Body)); }
	EXPECT_NE(Before[0].Body.find("/Game/Anim/ABP_Hero"), std::string::npos) << Before[0].Body;
	// Compared as a number, so "12" and "12.000000" both pass. FirstResult sees only OpenSpeed,
	// the first operation; bCanBeDamaged is covered by comparing the whole answers after the
	// restart.
	EXPECT_EQ(std::stod(FirstResult(Before[1], "value")), 12.0);
	EXPECT_EQ(std::stod(FirstResult(Before[2], "value")), 120.0);
	RestartHost();
	for (size_t Index = 0; Index < Reads.size(); ++Index) { EXPECT_TRUE(SameAnswer(Before[Index], Host.Call(Reads[Index].first, Reads[Index].second))); }
}

// Follows one asset through rename and duplicate and another through delete and re-creation,
// checking the files on disk as well as the answers. The later steps use the names the earlier
// ones made.
TEST_F(FRestartReadBackTest, RenameDuplicateAndDeleteLeaveTheFilesTheyReport)
{
	Ok("manage_asset", R"({"action":"rename","asset_path":"/Game/Blueprints/BP_Door","new_name":"BP_Gate"})");
	Ok("manage_asset", R"({"action":"duplicate","asset_path":"/Game/Blueprints/BP_Gate","new_name":"BP_Gate2"})");
	Ok("manage_asset", R"({"action":"save","asset_path":"/Game/Blueprints/BP_Gate2"})");
	// The rename must leave no file under the old name, not even one that points to the new name.
	EXPECT_FALSE(ContentFileExists("Blueprints/BP_Door.uasset"));
	// The copy's package has to refer to its own generated class, BP_Gate2_C. A value still naming
	// BP_Gate's class would tie the copy to the asset it came from.
	EXPECT_NE(ContentFile("Blueprints/BP_Gate2.uasset").find(R"(Value="/Game/Blueprints/BP_Gate2.BP_Gate2_C")"), std::string::npos);
	const FAnswer Deleted = Ok("manage_asset", R"({"action":"delete","asset_path":"/Game/Blueprints/BP_Hero"})");
	EXPECT_EQ(Deleted.Num("deleted_count"), 1);
	// Deleting releases the name at once.
	Ok("create_asset", R"({"asset_type":"Blueprint","name":"BP_Hero","path":"/Game/Blueprints","parent_class":"Actor"})");
	Ok("manage_asset", R"({"action":"save","asset_path":"/Game/Blueprints/BP_Hero"})");
	// Taken after the last change, so it lists the renamed, the copied and the re-created
	// blueprint; the restarted host has to find the same set from the files.
	const FAnswer Listing = Ok("search_assets", R"({"query":"BP_"})");
	RestartHost();
	EXPECT_TRUE(SameAnswer(Listing, Host.Call("search_assets", R"({"query":"BP_"})")));
	// Asked of the restarted host, so it shows that the old name does not come back from anything
	// left on disk.
	EXPECT_EQ(Host.Call("manage_asset", R"({"action":"save","asset_path":"/Game/Blueprints/BP_Door"})").ErrorCode(), "ASSET_NOT_FOUND");
	EXPECT_TRUE(FilesNamingTransientObjects().empty());
}

// WBP_Card sits inside WBP_Host, so changing the card replaces a class that the host widget uses.
// The description of WBP_Host must show the current class, and nesting that would never end must
// be refused.
TEST_F(FRestartReadBackTest, NestedWidgetFollowsTheRecompiledClassAndSelfNestingIsRefused)
{
	Ok("create_asset", R"({"asset_type":"WidgetBlueprint","name":"WBP_Card","path":"/Game/UI","root_widget":"VerticalBox"})");
	Ok("create_asset", R"({"asset_type":"WidgetBlueprint","name":"WBP_Host","path":"/Game/UI","root_widget":"VerticalBox"})");
	Ok("edit_widget", AddWidget("/Game/UI/WBP_Host", "/Game/UI/WBP_Card", "Card"));
	// The order is deliberate: the card is edited after it was nested, and the outer widget is
	// edited after that, so its tree is worked on once the nested class has changed.
	Ok("edit_widget", AddWidget("/Game/UI/WBP_Card", "TextBlock", "Title"));
	Ok("edit_widget", AddWidget("/Game/UI/WBP_Host", "TextBlock", "Footer"));
	// Two kinds of loop: WBP_Host put directly into itself, and WBP_Host put into WBP_Card, which
	// WBP_Host already contains.
	for (const auto& [Widget, Class] : { std::pair<std::string, std::string>{ "/Game/UI/WBP_Host", "/Game/UI/WBP_Host" }, { "/Game/UI/WBP_Card", "/Game/UI/WBP_Host" } })
	{
		EXPECT_EQ(FirstResult(Ok("edit_widget", AddWidget(Widget, Class, "Loop")), "error_code"), "WIDGET_CONTAINS_ITSELF");
	}
	const FAnswer Before = Ok("describe_widget", R"({"widget":"/Game/UI/WBP_Host"})");
	// Unreal gives replaced classes names starting with REINST_ while it moves instances to the
	// new class. Finding one here would mean that the tree still refers to the old class.
	EXPECT_EQ(Before.Body.find("REINST_"), std::string::npos) << Before.Body;
	RestartHost();
	EXPECT_TRUE(SameAnswer(Before, Host.Call("describe_widget", R"({"widget":"/Game/UI/WBP_Host"})")));
	EXPECT_TRUE(FilesNamingTransientObjects().empty());
}

// Tries three parents that BP_Door cannot have and compares its graph from before the attempts
// with the one a restarted host reads, so a refused change that was partly applied would show up.
TEST_F(FRestartReadBackTest, ParentsThatWouldLoopAreRefusedWithNothingChanged)
{
	Ok("create_asset", R"({"asset_type":"Blueprint","name":"BP_DoorChild","path":"/Game/Blueprints","parent_class":"/Game/Blueprints/BP_Door.BP_Door_C"})");
	Ok("manage_asset", R"({"action":"save","asset_path":"/Game/Blueprints/BP_DoorChild"})");
	const FAnswer Before = Ok("describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door"})");
	// In turn: the blueprint's own class, the class of its child, which would close a loop of two,
	// and the interface base class, which is no loop but is refused with the same code.
	for (const char* Parent : { "/Game/Blueprints/BP_Door.BP_Door_C", "/Game/Blueprints/BP_DoorChild.BP_DoorChild_C", "/Script/CoreUObject.Interface" })
	{
		const FAnswer Answer = Ok("manage_blueprint", std::string(R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"set_parent_class","parent_class_path":")") + Parent + R"("}]})");
		EXPECT_EQ(FirstResult(Answer, "error_code"), "INVALID_PARENT_CLASS") << Answer.Body;
	}
	RestartHost();
	EXPECT_TRUE(SameAnswer(Before, Host.Call("describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door"})")));
	EXPECT_TRUE(FilesNamingTransientObjects().empty());
}

// An alias stands for several states by name, so its list has to be written and resolved again on
// load.
TEST_F(FRestartReadBackTest, StateAliasesKeepTheirStates)
{
	Ok("create_asset", R"({"asset_type":"AnimBlueprint","name":"ABP_Hero","path":"/Game/Anim","template":true})");
	// The operations run as one batch and lean on their order: the machine comes first, then its
	// states, and the alias last because it names Walk and Run.
	Ok("manage_state_machine", R"({"blueprint":"/Game/Anim/ABP_Hero","operations":[{"action":"add_state_machine","name":"Locomotion"},)"
		R"({"action":"add_state","name":"Walk"},{"action":"add_state","name":"Run"},{"action":"set_entry_state","state":"Walk"},)"
		R"({"action":"add_state_alias","name":"AnyMoving","aliased_states":["Walk","Run"]}]})");
	const char* const Read = R"({"blueprint":"/Game/Anim/ABP_Hero","graph":"AnimGraph/Locomotion"})";
	const FAnswer Before = Ok("describe_graph", Read);
	// Checked ahead of the restart, since two answers that both lacked the alias's states would
	// still compare equal.
	EXPECT_NE(Before.Body.find("AnyMoving -> Walk, Run"), std::string::npos) << Before.Body;
	RestartHost();
	EXPECT_TRUE(SameAnswer(Before, Host.Call("describe_graph", Read)));
}

namespace
{
	/** A project with a skeleton asset (the tools cannot make one). */
	class FSkeletonReadBackTest : public FRestartReadBackTest
	{
	protected:
		// The skeleton is put on disk as a text package, in place before the host looks at the
		// project's content.
		void BeforeStart() override
		{
			std::filesystem::create_directories(Host.ProjectDir() + "/Content/Anim");
			// The stream is a temporary, so the file is flushed and closed at the end of this
			// statement.
			std::ofstream(Host.ProjectDir() + "/Content/Anim/SK_Hero.uasset") << "StandInPackage 1\n"
				"Asset Name=\"SK_Hero\" Class=/Script/Engine.Skeleton\n"
				"Begin Object Class=/Script/Engine.Skeleton Name=\"SK_Hero\" Flags=Public|Standalone|Transactional\n"
				"End Object\n";
		}
	};
}

// Slot and notify names used by a montage are also recorded on its skeleton, so editing one asset
// has to change the file of another.
TEST_F(FSkeletonReadBackTest, SlotAndNotifyNamesStayRegisteredOnTheSkeleton)
{
	Ok("create_asset", R"({"asset_type":"AnimMontage","name":"AM_Attack","path":"/Game/Anim","skeleton":"/Game/Anim/SK_Hero"})");
	Ok("manage_animation", R"({"asset":"/Game/Anim/AM_Attack","operations":[{"action":"add_slot_track","slot_name":"UpperBody"},{"action":"add_notify","name":"Footstep","time":0}]})");
	// No save call comes before this: the batch on the montage must by itself have brought the
	// skeleton's file up to date.
	EXPECT_NE(ContentFile("Anim/SK_Hero.uasset").find("UpperBody"), std::string::npos);
	EXPECT_NE(ContentFile("Anim/SK_Hero.uasset").find("Footstep"), std::string::npos);
	const FAnswer Before = Ok("manage_animation", R"({"asset":"/Game/Anim/AM_Attack","operations":[{"action":"get"}]})");
	RestartHost();
	EXPECT_TRUE(SameAnswer(Before, Host.Call("manage_animation", R"({"asset":"/Game/Anim/AM_Attack","operations":[{"action":"get"}]})")));
	// Read from disk again, to show that the restart did not rewrite the skeleton without the
	// name.
	EXPECT_NE(ContentFile("Anim/SK_Hero.uasset").find("UpperBody"), std::string::npos);
}

// Runs delete, search, create and save on two kinds of asset, one made by this test and one the
// project already has, without a restart in between.
TEST_F(FRestartReadBackTest, ADeletedAssetsNameCanBeUsedAgainAtOnce)
{
	Ok("create_asset", R"({"asset_type":"Material","name":"M_Pulse","path":"/Game/Materials"})");
	Ok("manage_asset", R"({"action":"save","asset_path":"/Game/Materials/M_Pulse"})");
	const std::vector<std::pair<std::string, std::string>> Assets = {
		{ "/Game/Materials/M_Pulse", R"({"asset_type":"Material","name":"M_Pulse","path":"/Game/Materials"})" },
		{ "/Game/UI/WBP_Hud", R"({"asset_type":"WidgetBlueprint","name":"WBP_Hud","path":"/Game/UI"})" },
	};
	for (const auto& [Path, Create] : Assets)
	{
		EXPECT_EQ(Ok("manage_asset", R"({"action":"delete","asset_path":")" + Path + R"("})").Num("deleted_count"), 1) << Path;
		// Searches by the bare name, the part after the last slash: "/Game/UI/WBP_Hud" gives
		// "WBP_Hud". The full path must be absent from the answer, so the deleted asset has to be
		// gone from the index too.
		EXPECT_TRUE(Ok("search_assets", R"({"query":")" + Path.substr(Path.rfind('/') + 1) + R"("})").Body.find(Path) == std::string::npos) << Path;
		Ok("create_asset", Create);
		Ok("manage_asset", R"({"action":"save","asset_path":")" + Path + R"("})");
	}
	// The underscore occurs in the names of both re-created assets, so one query covers them along
	// with others named that way.
	const FAnswer Listing = Ok("search_assets", R"({"query":"_"})");
	RestartHost();
	EXPECT_TRUE(SameAnswer(Listing, Host.Call("search_assets", R"({"query":"_"})")));
	EXPECT_TRUE(FilesNamingTransientObjects().empty());
}

TEST_F(FRestartReadBackTest, FullBatchOfMemberChangesSurvives)
{
	// One batch at the operation bound: later operations build on variables and functions added earlier in it.
	std::vector<std::string> Operations;
	const char* const Types[] = { "float", "int", "string", "bool" };
	const char* const Defaults[] = { "2.5", "7", "Batched", "true" };
	for (int Index = 0; Index < 192; ++Index)
	{
		// Type and default share the index modulo 4, so they always fit each other: Batch0 is a
		// float of 2.5, Batch189 (189 % 4 = 1) an int of 7, Batch190 a string and Batch191 a bool.
		Operations.push_back(R"({"action":"add_variable","name":"Batch)" + std::to_string(Index) + R"(","type":")" + Types[Index % 4]
			+ R"(","default_value":")" + Defaults[Index % 4] + R"(","category":"Batch"})");
	}
	Operations.push_back(R"({"action":"set_variable_property","name":"Batch0","property":"expose_on_spawn","value":"true"})");
	Operations.push_back(R"({"action":"set_variable_property","name":"Batch1","property":"replication","value":"RepNotify"})");
	// Removes the last variable the loop added, so the batch both creates and drops a member; the
	// reads below expect Batch190 to be there and Batch191 to be gone.
	Operations.push_back(R"({"action":"remove_variable","name":"Batch191"})");
	Operations.push_back(R"({"action":"add_function","name":"BatchFunction","inputs":[{"name":"Amount","type":"int"}]})");
	Operations.push_back(R"({"action":"add_function_param","function":"BatchFunction","param_name":"Scale","type":"float"})");
	Operations.push_back(R"({"action":"add_event_dispatcher","name":"OnBatch"})");
	Operations.push_back(R"({"action":"add_custom_event","name":"BatchEvent"})");
	Operations.push_back(R"({"action":"add_macro","name":"BatchMacro"})");
	// 192 variables and 8 further operations. Anyone adding or removing an operation has to adjust
	// the loop so that the batch stays at the bound.
	ASSERT_EQ(Operations.size(), 200u);
	std::string Body = R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[)";
	for (size_t Index = 0; Index < Operations.size(); ++Index) { Body += (Index ? "," : "") + Operations[Index]; }
	const FAnswer Batch = Ok("manage_blueprint", Body + "]}");
	// These are fatal checks, because the reads below mean nothing unless the batch was applied
	// and the blueprint compiled.
	ASSERT_TRUE(Batch.Data().IsObject() && Batch.Data()["success"].IsTrue()) << Batch.Body;
	ASSERT_TRUE(Batch.Data()["compilation"]["success"].IsTrue()) << Batch.Body;

	const std::string Door = R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[)";
	// The query "Batch19" is chosen to match Batch19 and Batch190, and it would match Batch191 too
	// if the removal had not worked.
	const std::vector<std::pair<std::string, std::string>> Reads = {
		{ "inspect_class", R"({"class_name":"/Game/Blueprints/BP_Door","category":"Batch","query":"Batch19"})" },
		{ "manage_blueprint", Door + R"({"action":"get_class_default","property":"Batch0"},{"action":"get_class_default","property":"Batch189"},)"
			R"({"action":"get_class_default","property":"Batch190"},{"action":"get_class_default","property":"Batch191"}]})" },
		{ "describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door","graph":"BatchFunction"})" },
	};
	std::vector<FAnswer> Before;
	// Uses Host.Call instead of Ok, because the second read asks on purpose for the removed
	// Batch191 and so contains a failing operation. The other two answers are checked for success
	// below.
	for (const auto& [Route, Read] : Reads) { Before.push_back(Host.Call(Route, Read)); }
	EXPECT_TRUE(Before[0].Ok()) << Before[0].Body;
	EXPECT_NE(Before[0].Body.find("Batch190"), std::string::npos) << Before[0].Body;
	EXPECT_EQ(Before[0].Body.find("Batch191"), std::string::npos) << Before[0].Body;
	EXPECT_EQ(std::stod(FirstResult(Before[1], "value")), 2.5) << Before[1].Body;
	EXPECT_NE(Before[1].Body.find("PROPERTY_NOT_FOUND"), std::string::npos) << "Batch191 was removed: " << Before[1].Body;
	EXPECT_TRUE(Before[2].Ok()) << Before[2].Body;
	RestartHost();
	for (size_t Index = 0; Index < Reads.size(); ++Index) { EXPECT_TRUE(SameAnswer(Before[Index], Host.Call(Reads[Index].first, Reads[Index].second))); }
	EXPECT_TRUE(FilesNamingTransientObjects().empty());
}

TEST_F(FRestartReadBackTest, WhatTheStandInSavesReadsBackTheSameThroughTheRealHost)
{
	// Each row changes something over HTTP; after one restart every row's read must answer as it did before.
	struct FRow
	{
		const char* Name;
		// Run in order before the read. An empty list means that the row looks at something the
		// project already holds or an earlier row made.
		std::vector<std::pair<std::string, std::string>> Changes;
		std::pair<std::string, std::string> Read;
		/** A text the read's answer must hold, before and after the restart. */
		std::string Expected;
	};
	// A state with sixty outgoing transitions, in a machine of its own: its pin's line holds sixty links (operations
	// go in batches of forty).
	const std::string Crowd = R"({"blueprint":"/Game/Characters/ABP_Hero","state_machine":"AnimGraph/Crowd","operations":[)";
	// The first request names the existing Locomotion machine in its body, because Crowd does not
	// exist until that operation has run. The second can then address Crowd itself and add the hub
	// state.
	std::vector<std::pair<std::string, std::string>> SixtyTransitions = {
		{ "manage_state_machine", R"({"blueprint":"/Game/Characters/ABP_Hero","state_machine":"AnimGraph/Locomotion","operations":[{"action":"add_state_machine","name":"Crowd","state_machine":"AnimGraph"}]})" },
		{ "manage_state_machine", Crowd + R"({"action":"add_state","name":"Hub"},{"action":"set_entry_state","state":"Hub"}]})" },
	};
	for (int Batch = 0; Batch < 3; ++Batch)
	{
		std::string Operations;
		// Twenty states with two operations each make the forty of one batch. Batch 2, for
		// example, covers Far40 to Far59.
		for (int Index = Batch * 20; Index < Batch * 20 + 20; ++Index)
		{
			const std::string State = "Far" + std::to_string(Index);
			// The state is added just before the transition that leads to it, since the transition
			// finds its target by name.
			Operations += std::string(Operations.empty() ? "" : ",") + R"({"action":"add_state","name":")" + State + R"("},{"action":"add_transition","from":"Hub","to":")" + State + R"(","automatic_rule":true})";
		}
		SixtyTransitions.push_back({ "manage_state_machine", Crowd + Operations + "]}" });
	}
	// The rows share one host and one project, so their order counts: the row on the child's
	// parent class reads the BP_DoorChild that the row above it created. The long crossfade value
	// is 1e-7 stored as a float and printed as a double, so it must match to the last digit. In
	// the component row, an add with the parent "Nope" stands between the removal and the final
	// add, and must not use up the name Shield.
	const FRow Rows[] = {
		{ "a removed component's name is added again",
			{ { "manage_components", R"({"blueprint":"/Game/Blueprints/BP_Hero","operations":[{"action":"add_component","class":"StaticMeshComponent","name":"Shield"},)"
				R"({"action":"remove_component","name":"Shield"},{"action":"add_component","class":"StaticMeshComponent","name":"Shield","parent":"Nope"},)"
				R"({"action":"add_component","class":"StaticMeshComponent","name":"Shield"}]})" } },
			{ "manage_components", R"({"blueprint":"/Game/Blueprints/BP_Hero","operations":[{"action":"get_component_property","name":"Shield"}]})" },
			R"("class": "StaticMeshComponent")" },
		{ "a child follows its parent's new default",
			{ { "create_asset", R"({"asset_type":"Blueprint","name":"BP_DoorChild","path":"/Game/Blueprints","parent_class":"/Game/Blueprints/BP_Door.BP_Door_C"})" },
				{ "manage_asset", R"({"action":"save","asset_path":"/Game/Blueprints/BP_DoorChild"})" },
				{ "manage_blueprint", R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"set_class_default","property":"OpenSpeed","value":"33"}]})" },
				{ "manage_asset", R"({"action":"save","asset_path":"/Game/Blueprints/BP_DoorChild"})" } },
			{ "manage_blueprint", R"({"blueprint":"/Game/Blueprints/BP_DoorChild","operations":[{"action":"get_class_default","property":"OpenSpeed"}]})" },
			R"("value": "33.000000")" },
		{ "a child's parent is the parent's new class",
			{},
			{ "inspect_class", R"({"class_name":"/Game/Blueprints/BP_DoorChild.BP_DoorChild_C"})" },
			R"("parent_class": "BP_Door_C")" },
		{ "a crossfade of 1e-7 stays 1e-7",
			{ { "manage_state_machine", R"({"blueprint":"/Game/Characters/ABP_Hero","graph":"AnimGraph/Locomotion","operations":[{"action":"set_transition_properties","from":"Idle","to":"Move","crossfade_duration":1e-7}]})" } },
			{ "manage_state_machine", R"({"blueprint":"/Game/Characters/ABP_Hero","graph":"AnimGraph/Locomotion","operations":[{"action":"get"}]})" },
			R"("crossfade_duration": 1.0000000116860974e-07)" },
		{ "a compiled class lists its interfaces",
			{},
			{ "inspect_class", R"({"class_name":"/Game/Blueprints/BP_Lamp.BP_Lamp_C"})" },
			R"("BPI_Switchable_C")" },
		{ "a function keeps its category",
			{ { "manage_blueprint", R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"add_function","name":"Dim","category":"Lights"}]})" } },
			{ "inspect_class", R"({"class_name":"/Game/Blueprints/BP_Door.BP_Door_C"})" },
			R"("category": "Lights")" },
		{ "montage and skeleton names that hold the reader's syntax, montage times of 1e-7 and sums of lengths",
			{ { "manage_animation", R"({"asset":"/Game/Characters/Animations/AM_Wave","operations":[{"action":"add_slot_track","slot_name":"Wave'Slot"},)"
				R"({"action":"add_slot_track","slot_name":"Wave \"Slot\", (2)=x"},{"action":"add_notify","name":"Step'Quote","time":0.01},)"
				R"({"action":"add_notify","name":"Step (Left), \"2\"","time":0.02},{"action":"add_section","name":"Part'One","start_time":0.01},)"
				R"({"action":"set_sync_group","group":"Feet'Sync","slot_index":0},{"action":"add_notify","name":"Tiny","time":1e-7},)"
				R"({"action":"add_segment","animation":"/Game/Characters/Animations/A_Idle","slot":"DefaultSlot","start_time":1e-7,"end_time":0.02,"insert_at":0},)"
				R"({"action":"add_segment","animation":"/Game/Characters/Animations/A_Idle","slot":"DefaultSlot","start_time":0,"end_time":0.1}]})" } },
			{ "manage_animation", R"({"asset":"/Game/Characters/Animations/AM_Wave","operations":[{"action":"get"}]})" },
			R"(Wave \"Slot\", (2)=x)" },
		{ "a state's sixty transitions keep their source",
			SixtyTransitions,
			{ "manage_state_machine", Crowd + R"({"action":"get"}]})" },
			R"("from": "Hub",)" },
	};
	std::vector<FAnswer> Before;
	for (const FRow& Row : Rows)
	{
		for (const auto& [Route, Body] : Row.Changes) { Ok(Route, Body); }
		// Each row is read right after its own changes, not after all of them. A new row must
		// therefore not alter what an earlier row's read returns, or the comparison after the
		// restart fails for that earlier row.
		Before.push_back(Ok(Row.Read.first, Row.Read.second));
		EXPECT_NE(Before.back().Body.find(Row.Expected), std::string::npos) << Row.Name << "\n" << Before.back().Body;
	}
	RestartHost();
	for (size_t Index = 0; Index < std::size(Rows); ++Index)
	{
		const FAnswer After = Host.Call(Rows[Index].Read.first, Rows[Index].Read.second);
		// Both checks are needed for a useful report: the first finds any difference from the
		// earlier answer, the second tells whether the very value the row is about was lost.
		EXPECT_TRUE(SameAnswer(Before[Index], After)) << Rows[Index].Name;
		EXPECT_NE(After.Body.find(Rows[Index].Expected), std::string::npos) << Rows[Index].Name << "\n" << After.Body;
	}
	EXPECT_TRUE(FilesNamingTransientObjects().empty());
}

// Changing a blueprint's members leaves old classes behind, which the host frees later. The test
// puts such a cleanup between two groups of writes, to show that nothing still in use was freed
// with them.
TEST_F(FRestartReadBackTest, WritesGoOnAndReadBackAfterTheHostFreedTheClassesCompilesRetired)
{
	const std::string Door = R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[)";
	// Counted before the first change, so a collection that runs straight after it is not missed
	// by the wait below.
	const size_t Collections = CollectionsLogged();
	Ok("manage_blueprint", Door + R"({"action":"add_variable","name":"Kept","type":"float","default_value":"1.5","category":"First"}]})");
	Ok("manage_blueprint", Door + R"({"action":"set_variable_property","name":"Kept","property":"category","value":"Second"}]})");
	// The host frees what the compiles retired from its frame loop; later writes and reads use what is left.
	ASSERT_TRUE(WaitForAnotherCollection(Collections)) << Host.Log();
	// The same property is written again after the cleanup, and a node is inserted too, so both
	// the member data and the graph are used once the old classes are gone.
	Ok("manage_blueprint", Door + R"({"action":"set_variable_property","name":"Kept","property":"category","value":"Third"}]})");
	Ok("insert_node", R"({"blueprint":"/Game/Blueprints/BP_Door","node":"Print String"})");
	// The first read filters on "Third", so it finds Kept only if the write made after the cleanup
	// took effect.
	const std::vector<std::pair<std::string, std::string>> Reads = {
		{ "inspect_class", R"({"class_name":"/Game/Blueprints/BP_Door","category":"Third","query":"Kept"})" },
		{ "manage_blueprint", Door + R"({"action":"get_class_default","property":"Kept"}]})" },
		{ "describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door"})" },
	};
	std::vector<FAnswer> Before;
	for (const auto& [Route, Read] : Reads) { Before.push_back(Ok(Route, Read)); }
	EXPECT_NE(Before[0].Body.find("Kept"), std::string::npos) << Before[0].Body;
	// The default was set once, at creation; it has to come through both category changes and the
	// cleanup.
	EXPECT_EQ(std::stod(FirstResult(Before[1], "value")), 1.5) << Before[1].Body;
	RestartHost();
	for (size_t Index = 0; Index < Reads.size(); ++Index) { EXPECT_TRUE(SameAnswer(Before[Index], Host.Call(Reads[Index].first, Reads[Index].second))); }
	EXPECT_TRUE(FilesNamingTransientObjects().empty());
}
