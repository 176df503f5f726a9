// References between assets survive what the asset tools do to one of them, across restarts: a rename or a move
// points every referencer at the new path (loaded from disk, updated, saved) and leaves a redirector at the old path
// for files that still name it; a new asset nested in another is saved before it; an override follows the parent's
// component, not its name; a duplicate refers to itself; a save killed halfway leaves nothing behind.
#include "EndToEndSupport.h"

#include <rapidjson/pointer.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace EndToEnd;

namespace
{
	// A file that can't be opened gives an empty string, not an error. A check that some text is
	// in the file then fails as it should, but a check that text is absent passes, so pair the
	// latter with one that needs the file to be there.
	std::string ReadFile(const std::string& Path)
	{
		std::ifstream Stream(Path, std::ios::binary);
		std::stringstream Text;
		Text << Stream.rdbuf();
		return Text.str();
	}

	/** Text with every "{asset}" replaced by Name. */
	std::string Fill(std::string Text, const std::string& Name)
	{
		// The 7 is the length of "{asset}". The search resumes after the inserted name, so the
		// loop ends even if a name held the placeholder itself. "{asset}_C" with BP_Parent2
		// becomes "BP_Parent2_C".
		for (size_t At = Text.find("{asset}"); At != std::string::npos; At = Text.find("{asset}", At + Name.size())) { Text.replace(At, 7, Name); }
		return Text;
	}

	/** A read of what one referencer holds: the value at Pointer of its answer must be Expected (with {asset}). */
	struct FHeldReference
	{
		std::string Route;
		std::string Body;
		// A JSON pointer into the answer. It must lead to a string: a number, a boolean or a
		// missing value all read as "(missing)" and fail the comparison.
		std::string Pointer;
		// May also hold {path} or {package}, which the fixture's Expected() fills in. Text without
		// a placeholder, such as "7.000000", must read the same before and after the move.
		std::string Expected;
	};

	/** One asset that others refer to, the assets that do, and what they read back. */
	struct FReferenceRow
	{
		// Becomes part of the test's name, so it must be unique in the table and made of letters,
		// digits and underscores, as GoogleTest demands.
		const char* Label;
		/** Calls that make the assets (each must succeed). */
		std::vector<FRead> Setup;
		/** The folder and name of the asset that is renamed or moved. */
		std::string Folder;
		// The last step of the test searches for this name and expects exactly one hit, so choose
		// a name that finds no other asset in the project.
		std::string Name;
		/** The packages that refer to it (each must be in the answer's "updated"). */
		std::vector<std::string> Referencers;
		// Their bodies name the referencers and not the asset that moves. That is why the same
		// calls can be sent unchanged before the move, after it and after a restart.
		std::vector<FHeldReference> Reads;
	};

	FRead Save(const std::string& Package) { return { "manage_asset", R"({"action":"save","asset_path":")" + Package + R"("})" }; }

	// A row with an empty setup relies on assets the project already has when the host starts.
	// Values are chosen to tell sources apart: the parent's Speed is 3 and the child's override 7,
	// so reading 7.000000 proves that the override itself survived. In the widget row Host starts
	// without a root, so Column becomes the root and Card its child 0, which is where the pointer
	// looks.
	const std::vector<FReferenceRow>& Rows()
	{
		static const std::vector<FReferenceRow> Table = {
			{ "ParentBlueprintUnderItsChild",
				{
					{ "create_asset", R"({"asset_type":"Blueprint","name":"BP_Parent","path":"/Game/Refs","parent_class":"Actor"})" },
					{ "manage_blueprint", R"({"blueprint":"/Game/Refs/BP_Parent","operations":[{"action":"add_variable","name":"Speed","type":"float","default_value":"3"}]})" },
					{ "create_asset", R"({"asset_type":"Blueprint","name":"BP_Child","path":"/Game/Refs","parent_class":"/Game/Refs/BP_Parent.BP_Parent_C"})" },
					{ "manage_blueprint", R"({"blueprint":"/Game/Refs/BP_Child","operations":[{"action":"set_class_default","property":"Speed","value":"7"}]})" },
				},
				"/Game/Refs", "BP_Parent", { "/Game/Refs/BP_Child" },
				{
					{ "inspect_class", R"({"class_name":"/Game/Refs/BP_Child.BP_Child_C"})", "/data/parent_class", "{asset}_C" },
					{ "manage_blueprint", R"({"blueprint":"/Game/Refs/BP_Child","operations":[{"action":"get_class_default","property":"Speed"}]})", "/data/results/0/value", "7.000000" },
				} },
			{ "InterfaceUnderItsImplementer",
				{
					{ "create_asset", R"({"asset_type":"Blueprint","name":"BPI_Usable","path":"/Game/Refs","blueprint_type":"interface"})" },
					{ "manage_blueprint", R"({"blueprint":"/Game/Refs/BPI_Usable","operations":[{"action":"add_function","name":"Use"}]})" },
					{ "create_asset", R"({"asset_type":"Blueprint","name":"BP_User","path":"/Game/Refs","parent_class":"Actor"})" },
					{ "manage_blueprint", R"({"blueprint":"/Game/Refs/BP_User","operations":[{"action":"add_interface","interface":"/Game/Refs/BPI_Usable"}]})" },
				},
				"/Game/Refs", "BPI_Usable", { "/Game/Refs/BP_User" },
				{
					{ "inspect_class", R"({"class_name":"/Game/Refs/BP_User.BP_User_C"})", "/data/interfaces/0", "{asset}_C" },
				} },
			{ "SkeletonUnderItsAnimationBlueprintSequenceAndMontage", {},
				"/Game/Characters", "SK_Hero_Skeleton",
				{ "/Game/Characters/ABP_Hero", "/Game/Characters/Animations/A_Run", "/Game/Characters/Animations/AM_Wave" },
				{
					{ "manage_animation", R"({"asset":"/Game/Characters/Animations/A_Run","operations":[{"action":"get"}]})", "/data/results/0/structure/skeleton", "{path}" },
					{ "manage_animation", R"({"asset":"/Game/Characters/Animations/AM_Wave","operations":[{"action":"get"}]})", "/data/results/0/structure/skeleton", "{path}" },
					{ "get_references", R"({"asset_path":"/Game/Characters/ABP_Hero","direction":"dependencies"})", "/data/dependencies/0/path", "{package}" },
				} },
			{ "StructUnderABlueprintVariable", {},
				"/Game/Data", "S_ItemData", { "/Game/Blueprints/BP_Lamp" },
				{
					{ "inspect_class", R"({"class_name":"/Game/Blueprints/BP_Lamp.BP_Lamp_C","query":"Spare"})", "/data/properties/0/type", "struct:{asset}" },
				} },
			{ "MaterialUnderItsInstance", {},
				"/Game/Materials", "M_Glow", { "/Game/Materials/MI_Glow_Red" },
				{
					{ "material_overview", R"({"material":"/Game/Materials/MI_Glow_Red"})", "/data/parent", "{path}" },
				} },
			{ "WidgetBlueprintNestedInAnother",
				{
					{ "create_asset", R"({"asset_type":"WidgetBlueprint","name":"WBP_Card","path":"/Game/UI","root_widget":"VerticalBox"})" },
					{ "create_asset", R"({"asset_type":"WidgetBlueprint","name":"WBP_Host","path":"/Game/UI","root_widget":"none"})" },
					{ "edit_widget", R"({"widget":"/Game/UI/WBP_Host","operations":[{"action":"add_widget","class":"VerticalBox","name":"Column"},)"
						R"({"action":"add_widget","class":"/Game/UI/WBP_Card","name":"Card","parent":"Column"}]})" },
				},
				"/Game/UI", "WBP_Card", { "/Game/UI/WBP_Host" },
				{
					{ "describe_widget", R"({"widget":"/Game/UI/WBP_Host"})", "/data/root/children/0/class", "{asset}_C" },
				} },
		};
		return Table;
	}

	enum class EAction { Rename, Move };

	struct FCase
	{
		// An index into Rows(), so inserting or reordering rows needs no change here. The test's
		// name is made from the same index.
		size_t Row;
		EAction Action;
	};

	// Runs one row of the table with one action. The helpers below work out the old and new paths
	// from that pair, so the test body is the same for a rename and a move.
	class FAssetReferenceTest : public FEndToEndTest, public ::testing::WithParamInterface<FCase>
	{
	protected:
		const FReferenceRow& Row() const { return Rows()[GetParam().Row]; }
		bool IsMove() const { return GetParam().Action == EAction::Move; }

		std::string OldPackage() const { return Row().Folder + "/" + Row().Name; }
		// A rename changes just the name and a move just the folder. For the first row a rename
		// leads from /Game/Refs/BP_Parent to /Game/Refs/BP_Parent2, and a move to
		// /Game/Moved/BP_Parent.
		std::string NewName() const { return IsMove() ? Row().Name : Row().Name + "2"; }
		std::string NewPackage() const { return (IsMove() ? std::string("/Game/Moved") : Row().Folder) + "/" + NewName(); }

		/** What a read expects while the asset is at Package under Name. */
		static std::string Expected(const FHeldReference& Read, const std::string& Package, const std::string& Name)
		{
			// For M_Glow2 in /Game/Materials, "{path}" becomes "/Game/Materials/M_Glow2.M_Glow2"
			// and "{package}" becomes "/Game/Materials/M_Glow2".
			std::string Text = Fill(Read.Expected, Name);
			// The first pair spells out its type because the list's element type is deduced from
			// it; the second, in bare braces, is converted to that type.
			for (const auto& [Key, Value] : { std::pair<std::string, std::string>{ "{path}", Package + "." + Name }, { "{package}", Package } })
			{
				for (size_t At = Text.find(Key); At != std::string::npos; At = Text.find(Key, At + Value.size())) { Text.replace(At, Key.size(), Value); }
			}
			return Text;
		}

		::testing::AssertionResult ReferencesLeadTo(const std::string& Package, const std::string& Name, const char* When)
		{
			// Stops at the first read that differs and reports the whole answer. When tells apart
			// the stages of the test that share this check.
			for (const FHeldReference& Read : Row().Reads)
			{
				const FAnswer Answer = Host.Call(Read.Route, Read.Body);
				// Value points into the document owned by Answer, so Answer must stay alive until
				// the text has been copied into Held.
				const rapidjson::Value* Value = rapidjson::Pointer(Read.Pointer.c_str()).Get(*Answer.Json);
				const std::string Held = Value && Value->IsString() ? Value->GetString() : std::string("(missing)");
				if (Held != Expected(Read, Package, Name))
				{
					return ::testing::AssertionFailure() << When << ": " << Read.Route << " " << Read.Body << " holds " << Held << ", not "
						<< Expected(Read, Package, Name) << "\n" << Answer.Body;
				}
			}
			return ::testing::AssertionSuccess();
		}

		// Dropping six characters removes "/Game/": /Game/Refs/BP_Child becomes
		// Content/Refs/BP_Child.uasset under the project. A package under another root would be
		// cut in the wrong place.
		std::string ContentFile(const std::string& Package) const { return Host.ProjectDir() + "/Content/" + Package.substr(6) + ".uasset"; }

		/** Lines of this run's log that tell of a reference lost at load. */
		std::string LostReferences() const
		{
			std::istringstream Lines(Host.Log());
			std::string Lost;
			for (std::string Line; std::getline(Lines, Line);)
			{
				// A line that holds two of these signs is added twice. That does no harm, since
				// the caller only asks whether the result is empty.
				for (const char* Sign : { "missing import", "cannot read", "failed to load" })
				{
					if (Line.find(Sign) != std::string::npos) { Lost += Line + "\n"; }
				}
			}
			return Lost;
		}
	};
}

// The first restart makes the move start from files, and the second drops what memory still held,
// so the last reads depend on what was written. Between them the new references are checked both
// through the running host and in the files.
TEST_P(FAssetReferenceTest, EveryReferencerReadsBackWhatItHadAfterARestart)
{
	// Stops at the first failed call, because later calls build on the assets made by earlier
	// ones.
	for (const FRead& Call : Row().Setup) { ASSERT_TRUE(Host.Call(Call.Route, Call.Body).Ok()) << Call.Route << " " << Call.Body; }
	ASSERT_TRUE(Host.Call("manage_asset", Save(OldPackage()).Body).Ok());
	// A baseline: if this holds and a later check fails, the move or the restart is to blame and
	// not the setup.
	EXPECT_TRUE(ReferencesLeadTo(OldPackage(), Row().Name, "before"));
	// The referencers are on disk only when the asset moves: the asset tools load them.
	ASSERT_TRUE(Host.Restart()) << Host.Output();

	// A rename takes the bare new name, while a move takes just the target folder and keeps the
	// name.
	const std::string Body = IsMove() ? R"({"action":"move","asset_path":")" + OldPackage() + R"(","new_path":"/Game/Moved"})"
		: R"({"action":"rename","asset_path":")" + OldPackage() + R"(","new_name":")" + NewName() + R"("})";
	const FAnswer Moved = Host.Call("manage_asset", Body);
	ASSERT_TRUE(Moved.Ok()) << Moved.Body;
	EXPECT_EQ(Moved.Str("result_path"), NewPackage());
	std::vector<std::string> Updated;
	const rapidjson::Value* UpdatedList = rapidjson::Pointer("/data/updated").Get(*Moved.Json);
	// Must be fatal: GetArray() below may only be called on an array.
	ASSERT_TRUE(UpdatedList && UpdatedList->IsArray()) << Moved.Body;
	for (const rapidjson::Value& Entry : UpdatedList->GetArray()) { Updated.push_back(Entry.GetString()); }
	// Each expected referencer must be listed, but further entries are allowed, so the test
	// doesn't fail if the project gains another asset that refers to this one.
	for (const std::string& Referencer : Row().Referencers)
	{
		EXPECT_NE(std::find(Updated.begin(), Updated.end(), Referencer), Updated.end()) << Referencer << " is not in " << Moved.Body;
	}
	EXPECT_TRUE(ReferencesLeadTo(NewPackage(), NewName(), "after the move"));

	// On disk: each referencer names the new path, and the old path holds a redirector that leads there.
	const std::string NewObjectPath = NewPackage() + "." + NewName();
	for (const std::string& Referencer : Row().Referencers)
	{
		// The object path also matches inside a class path: "/Game/Refs/BP_Parent2.BP_Parent2" is
		// found in "/Game/Refs/BP_Parent2.BP_Parent2_C". One search therefore serves referencers
		// that name the asset and those that name its class.
		EXPECT_NE(ReadFile(ContentFile(Referencer)).find(NewObjectPath), std::string::npos) << Referencer;
	}
	const std::string Redirector = ReadFile(ContentFile(OldPackage()));
	EXPECT_NE(Redirector.find("Class=/Script/CoreUObject.ObjectRedirector"), std::string::npos) << Redirector;
	EXPECT_NE(Redirector.find(NewObjectPath), std::string::npos) << Redirector;

	ASSERT_TRUE(Host.Restart()) << Host.Output();
	EXPECT_TRUE(ReferencesLeadTo(NewPackage(), NewName(), "after a restart"));
	// Loading has to come before the log is read, since a lost reference is reported only when the
	// asset that holds it is loaded.
	LoadEveryAsset(Host);
	EXPECT_EQ(LostReferences(), "");
	// A redirector is no asset to offer; the asset is found under its new path only.
	const FAnswer Found = Host.Call("search_assets", R"({"query":")" + Row().Name + R"("})");
	ASSERT_TRUE(Found.Ok()) << Found.Body;
	// The query is the old name, which still matches after a rename because the new name merely
	// adds a 2. A redirector offered as a result would raise the total above one.
	EXPECT_EQ(Found.Num("total"), 1) << Found.Body;
	// The dot matters: after a rename the new path /Game/Refs/BP_Parent2 begins with the old one,
	// and without the dot it would count as a hit for the old path.
	EXPECT_EQ(Found.Body.find(OldPackage() + "."), std::string::npos) << Found.Body;
}

INSTANTIATE_TEST_SUITE_P(RenameAndMove, FAssetReferenceTest,
	::testing::ValuesIn([]
	{
		std::vector<FCase> Cases;
		// Two cases for each row, so the six rows give twelve tests, with names such as
		// MaterialUnderItsInstance_Move. A new row gets both without further work.
		for (size_t Row = 0; Row < Rows().size(); ++Row)
		{
			for (EAction Action : { EAction::Rename, EAction::Move }) { Cases.push_back({ Row, Action }); }
		}
		return Cases;
	}()),
	[](const ::testing::TestParamInfo<FCase>& Info) { return std::string(Rows()[Info.param.Row].Label) + (Info.param.Action == EAction::Move ? "_Move" : "_Rename"); });

namespace
{
	// For scenarios that need their own order of calls and don't fit the table. Each test makes
	// its assets through the tools and restarts the host where it wants them read from disk.
	class FReferenceScenarioTest : public FEndToEndTest
	{
	protected:
		// Uses EXPECT because GoogleTest's fatal checks need a function that returns void. A
		// failed call is recorded and the test goes on with the answer it got.
		FAnswer Ok(const std::string& Route, const std::string& Body)
		{
			FAnswer Answer = Host.Call(Route, Body);
			EXPECT_TRUE(Answer.Ok()) << Route << " " << Body << "\n" << Answer.Body;
			return Answer;
		}
		// Returns the file's text, unlike the function of the same name in the fixture above,
		// which returns a path. Relative starts below Content and includes the extension.
		std::string ContentFile(const std::string& Relative) const { return ReadFile(Host.ProjectDir() + "/Content/" + Relative); }
		bool ContentFileExists(const std::string& Relative) const { return std::filesystem::exists(Host.ProjectDir() + "/Content/" + Relative); }
		/** A JSON string at Pointer of the answer ("(missing)" when there is none). */
		static std::string At(const FAnswer& Answer, const char* Pointer)
		{
			const rapidjson::Value* Value = rapidjson::Pointer(Pointer).Get(*Answer.Json);
			return Value && Value->IsString() ? Value->GetString() : std::string("(missing)");
		}
		// The fatal check leaves only this helper, so after a failed restart the calling test
		// still runs on.
		void RestartHost() { ASSERT_TRUE(Host.Restart()) << Host.Output(); }
		// The child inherits Body and overrides its bVisible with false. The tests use that
		// override to see whether the child still finds the parent's component, and the parent
		// must exist before the child can name its class.
		void MakeParentAndChild()
		{
			Ok("create_asset", R"({"asset_type":"Blueprint","name":"BP_Parent","path":"/Game/Refs","parent_class":"Actor"})");
			Ok("manage_components", R"({"blueprint":"/Game/Refs/BP_Parent","operations":[{"action":"add_component","name":"Body","class":"StaticMeshComponent"}]})");
			Ok("create_asset", R"({"asset_type":"Blueprint","name":"BP_Child","path":"/Game/Refs","parent_class":"/Game/Refs/BP_Parent.BP_Parent_C"})");
			Ok("manage_components", R"({"blueprint":"/Game/Refs/BP_Child","operations":[{"action":"set_component_property","name":"Body","property":"bVisible","value":"false"}]})");
		}
	};
}

TEST_F(FReferenceScenarioTest, AFileThatStillNamesTheOldPathLoadsTheMovedAssetThroughItsRedirector)
{
	MakeParentAndChild();
	// Tools save nothing on their own here: the child's file keeps naming the parent's old path.
	Host.SetEnvironment("ORVANEAI_EVAL_ALLOW", "1");
	// A running process doesn't see a changed environment, so the setting needs a restart. The
	// parent and child were made before it and are already on disk.
	RestartHost();
	const FAnswer Renamed = Ok("manage_asset", R"({"action":"rename","asset_path":"/Game/Refs/BP_Parent","new_name":"BP_Base"})");
	// The child is listed as updated although its file is not written in this mode; the next check
	// confirms that the file still has the old path. Without that, the redirector would not be put
	// to use after the restart.
	EXPECT_EQ(Serialize(Renamed.Data()["updated"]), R"(["/Game/Refs/BP_Child"])");
	EXPECT_NE(ContentFile("Refs/BP_Child.uasset").find("/Game/Refs/BP_Parent.BP_Parent_C"), std::string::npos);
	RestartHost();
	EXPECT_EQ(At(Ok("inspect_class", R"({"class_name":"/Game/Refs/BP_Child.BP_Child_C"})"), "/data/parent_class"), "BP_Base_C");
	// The override was set as "false" and reads back as "False". It can hold only if the child,
	// loaded through the redirector, still matched its override to the parent's Body.
	EXPECT_EQ(At(Ok("manage_components", R"({"blueprint":"/Game/Refs/BP_Child","operations":[{"action":"get_component_property","name":"Body","property":"bVisible"}]})"),
		"/data/results/0/value"), "False");
	// Every tool reaches the asset by its old path too.
	EXPECT_EQ(At(Ok("inspect_class", R"({"class_name":"/Game/Refs/BP_Parent.BP_Parent_C"})"), "/data/full_path"), "/Game/Refs/BP_Base.BP_Base_C");
	// The child's file names just the old path, so finding it here shows that references through a
	// redirector count for the asset behind it. The redirector is itself listed as a referencer.
	const FAnswer Referencers = Ok("get_references", R"({"asset_path":"/Game/Refs/BP_Base","direction":"referencers"})");
	EXPECT_NE(Referencers.Body.find("/Game/Refs/BP_Child"), std::string::npos) << Referencers.Body;
	EXPECT_NE(Referencers.Body.find("\"ObjectRedirector\""), std::string::npos) << Referencers.Body;

	// Moved again: the child's file leads through both redirectors.
	Ok("manage_asset", R"({"action":"move","asset_path":"/Game/Refs/BP_Base","new_path":"/Game/Lib"})");
	RestartHost();
	EXPECT_EQ(At(Ok("inspect_class", R"({"class_name":"/Game/Refs/BP_Child.BP_Child_C"})"), "/data/full_path"), "/Game/Refs/BP_Child.BP_Child_C");
	EXPECT_EQ(At(Ok("inspect_class", R"({"class_name":"/Game/Refs/BP_Child.BP_Child_C"})"), "/data/parent_class"), "BP_Base_C");
	// The oldest path now takes two steps, from Refs/BP_Parent to Refs/BP_Base and on to
	// Lib/BP_Base.
	EXPECT_EQ(At(Ok("inspect_class", R"({"class_name":"/Game/Refs/BP_Parent.BP_Parent_C"})"), "/data/full_path"), "/Game/Lib/BP_Base.BP_Base_C");
	// Brings the asset back to the folder where the move left a redirector, so the deletes below
	// act on /Game/Refs/BP_Base as a real asset.
	Ok("manage_asset", R"({"action":"move","asset_path":"/Game/Lib/BP_Base","new_path":"/Game/Refs"})");

	// The asset is kept by the file that still names it through the redirector; once that goes, the asset and its
	// redirector go together.
	EXPECT_EQ(Host.Call("manage_asset", R"({"action":"delete","asset_path":"/Game/Refs/BP_Base"})").ErrorCode(), "HAS_REFERENCERS");
	// The child has to go first, as its reference is what made the delete above fail with
	// HAS_REFERENCERS.
	Ok("manage_asset", R"({"action":"delete","asset_path":"/Game/Refs/BP_Child"})");
	Ok("manage_asset", R"({"action":"delete","asset_path":"/Game/Refs/BP_Base"})");
	EXPECT_FALSE(ContentFileExists("Refs/BP_Base.uasset"));
	EXPECT_FALSE(ContentFileExists("Refs/BP_Parent.uasset"));
	RestartHost();
	// Saving serves as a probe here: the old path must lead to nothing once the host has started
	// afresh.
	EXPECT_EQ(Host.Call("manage_asset", R"({"action":"save","asset_path":"/Game/Refs/BP_Parent"})").ErrorCode(), "ASSET_NOT_FOUND");
}

TEST_F(FReferenceScenarioTest, AnAssetMovesBackOverItsOwnRedirector)
{
	MakeParentAndChild();
	// Makes the child come from its file, so that the two moves have to find and update a
	// referencer on disk.
	RestartHost();
	Ok("manage_asset", R"({"action":"move","asset_path":"/Game/Refs/BP_Parent","new_path":"/Game/Archive"})");
	Ok("manage_asset", R"({"action":"move","asset_path":"/Game/Archive/BP_Parent","new_path":"/Game/Refs"})");
	RestartHost();
	EXPECT_EQ(At(Ok("inspect_class", R"({"class_name":"/Game/Refs/BP_Child.BP_Child_C"})"), "/data/full_path"), "/Game/Refs/BP_Child.BP_Child_C");
	EXPECT_EQ(At(Ok("inspect_class", R"({"class_name":"/Game/Refs/BP_Child.BP_Child_C"})"), "/data/parent_class"), "BP_Parent_C");
	// The asset has to replace the redirector in this file. A missing file would pass this check
	// too, but the child's parent, read just above, shows that the asset is there.
	EXPECT_EQ(ContentFile("Refs/BP_Parent.uasset").find("ObjectRedirector"), std::string::npos);
	EXPECT_NE(ContentFile("Archive/BP_Parent.uasset").find("Class=/Script/CoreUObject.ObjectRedirector"), std::string::npos);
}

TEST_F(FReferenceScenarioTest, ANewWidgetBlueprintNestedInAnotherIsSavedFirst)
{
	Ok("create_asset", R"({"asset_type":"WidgetBlueprint","name":"WBP_Card","path":"/Game/UI","root_widget":"VerticalBox"})");
	Ok("create_asset", R"({"asset_type":"WidgetBlueprint","name":"WBP_Host","path":"/Game/UI","root_widget":"none"})");
	const FAnswer Edited = Ok("edit_widget", R"({"widget":"/Game/UI/WBP_Host","operations":[{"action":"add_widget","class":"VerticalBox","name":"Column"},)"
		R"({"action":"add_widget","class":"/Game/UI/WBP_Card","name":"Card","parent":"Column"},{"action":"add_widget","class":"TextBlock","name":"Footer","parent":"Column"}]})");
	// Column is added first because Host has no root yet and the other two widgets name Column as
	// their parent.
	EXPECT_EQ(Edited.Num("operations_failed"), 0) << Edited.Body;
	// The test never asks for a save of the card, so its file must come from the tools' own
	// saving.
	EXPECT_TRUE(ContentFileExists("UI/WBP_Card.uasset")) << "the nested Widget Blueprint is saved before the one that names it";
	const FAnswer Before = Ok("describe_widget", R"({"widget":"/Game/UI/WBP_Host"})");
	RestartHost();
	// Compares the full description with the one taken before the restart, so a lost Card, Footer
	// or order of children would show.
	EXPECT_TRUE(SameAnswer(Before, Host.Call("describe_widget", R"({"widget":"/Game/UI/WBP_Host"})")));
}

TEST_F(FReferenceScenarioTest, AChildOverridesTheParentsComponentNotAnotherOfTheSameName)
{
	MakeParentAndChild();
	// The parent's Body becomes a light: the child's override of the old mesh no longer applies.
	Ok("manage_components", R"({"blueprint":"/Game/Refs/BP_Parent","operations":[{"action":"remove_component","name":"Body"},)"
		R"({"action":"add_component","name":"Body","class":"PointLightComponent"}]})");
	const FAnswer Read = Ok("manage_components", R"({"blueprint":"/Game/Refs/BP_Child","operations":[{"action":"get_component_property","name":"Body"}]})");
	// The child must show the parent's new component. The class tells them apart, as both the mesh
	// and the light are called Body.
	EXPECT_EQ(At(Read, "/data/results/0/class"), "PointLightComponent") << Read.Body;
	const FAnswer Set = Ok("manage_components", R"({"blueprint":"/Game/Refs/BP_Child","operations":[{"action":"set_component_property","name":"Body","property":"Intensity","value":"1234"}]})");
	// Looks for a failed operation inside the answer, in addition to the check of the call as a
	// whole in Ok(). Intensity belongs to the light, so setting it on the old mesh could not
	// succeed.
	EXPECT_EQ(Set.Body.find("\"success\": false"), std::string::npos) << Set.Body;
	// Read before the restart, because the log covers the current run.
	EXPECT_NE(Host.Log().find("the override of inherited component Body is dropped: that component is gone"), std::string::npos) << Host.Log();
	RestartHost();
	const FAnswer After = Ok("manage_components", R"({"blueprint":"/Game/Refs/BP_Child","operations":[{"action":"get_component_property","name":"Body","property":"Intensity"}]})");
	EXPECT_EQ(At(After, "/data/results/0/value"), "1234.000000") << After.Body;
	EXPECT_EQ(ContentFile("Refs/BP_Child.uasset").find("StaticMeshComponent"), std::string::npos) << "the stale override is not saved";
}

TEST_F(FReferenceScenarioTest, ADuplicateRefersToItselfNotToItsSource)
{
	Ok("create_asset", R"({"asset_type":"Blueprint","name":"BP_Node","path":"/Game/Refs","parent_class":"Actor"})");
	// The variable's type is the Blueprint's own class, which gives the asset a reference to
	// itself that the duplicate has to turn towards the copy.
	Ok("manage_blueprint", R"({"blueprint":"/Game/Refs/BP_Node","operations":[{"action":"add_variable","name":"Next","type":"object:/Game/Refs/BP_Node.BP_Node_C"}]})");
	Ok("manage_asset", R"({"action":"duplicate","asset_path":"/Game/Refs/BP_Node","new_name":"BP_NodeCopy"})");
	Ok("manage_asset", R"({"action":"save","asset_path":"/Game/Refs/BP_NodeCopy"})");
	// The final dot keeps the copy's own path, /Game/Refs/BP_NodeCopy, from counting as a mention
	// of the source.
	EXPECT_EQ(ContentFile("Refs/BP_NodeCopy.uasset").find("/Game/Refs/BP_Node."), std::string::npos);
	// Nothing refers to the source now: it can go, and the copy keeps all it had.
	Ok("manage_asset", R"({"action":"delete","asset_path":"/Game/Refs/BP_Node"})");
	// With the source deleted, a leftover reference to it could no longer be resolved when the
	// copy is loaded.
	RestartHost();
	const FAnswer Copy = Ok("inspect_class", R"({"class_name":"/Game/Refs/BP_NodeCopy.BP_NodeCopy_C","query":"Next"})");
	EXPECT_NE(Copy.Body.find("BP_NodeCopy_C"), std::string::npos) << Copy.Body;
}

namespace
{
	/** A save killed halfway left its temporary file beside the package. */
	class FKilledSaveTest : public FReferenceScenarioTest
	{
	protected:
		void BeforeStart() override
		{
			const std::string Package = Host.ProjectDir() + "/Content/Blueprints/BP_Door.uasset";
			// Writes at most the first 4000 bytes, so the file looks like an unfinished save; a
			// shorter package is copied whole. The stream is a temporary, so the file is flushed
			// and closed by the end of this statement, before the host starts.
			std::ofstream(Package + ".saving", std::ios::binary) << ReadFile(Package).substr(0, 4000);
		}
	};
}

TEST_F(FKilledSaveTest, ItsTemporaryFileIsRemovedAtStartAndNeverLoaded)
{
	EXPECT_FALSE(ContentFileExists("Blueprints/BP_Door.uasset.saving"));
	// The real package beside the temporary file must be left alone and still load.
	EXPECT_TRUE(Host.Call("describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door"})").Ok());
	// The exact count also shows that nothing else was taken for a temporary file. It needs a
	// project that holds no other such file at the start.
	EXPECT_NE(Host.Log().find("Removed 1 temporary save file(s)"), std::string::npos);
}
