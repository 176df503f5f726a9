// A user's stop: the tools that leave their change unsaved (as the editor leaves it, waiting for the user's save) lose
// nothing when the editor stops with Ctrl-C or SIGTERM: the stop saves every changed package, logging each, and
// after a start every change reads back.
#include "EndToEndSupport.h"

#include <csignal>

using namespace EndToEnd;

namespace
{
	/** One change by a tool and the read that shows it. */
	struct FRow
	{
		const char* Name;
		std::string Route;
		// Empty in the edit_material row, because that body needs the id of a node the first row
		// creates; the test fills it in when it reaches the row.
		std::string Body;
		FRead Read;
		/** The package the stop must report as saved. */
		const char* Package;
	};
}

// Each row reads, makes its change, reads again, stops the host by signal, looks for the save in
// the log, starts the host and expects the last read's answer once more. The rows run on one
// project, so a row also sees what earlier rows saved, and the edit_material row must come after
// the one that creates its node.
TEST_F(FEndToEndTest, EveryChangeAToolLeftUnsavedIsSavedByTheStopAndReadsBackAfterAStart)
{
	// The closing brace is left off so that a row can append more fields; the body with the
	// material alone is Glow + "}".
	const std::string Glow = R"({"material":"/Game/Materials/M_Glow")";
	const FRead GlowGraph{ "describe_material", Glow + "}" };
	std::string NewNode;
	std::vector<FRow> Rows = {
		{ "create_material_expression", "create_material_expression", Glow + R"(,"node":"ScalarParameter","parameter_name":"Flicker"})", GlowGraph, "/Game/Materials/M_Glow" },
		{ "edit_material", "edit_material", "", { "material_overview", Glow + "}" }, "/Game/Materials/M_Glow" },
		{ "manage_material", "manage_material", Glow + R"(,"two_sided":true})", { "material_overview", Glow + "}" }, "/Game/Materials/M_Glow" },
		{ "create_material_instance", "create_material_instance", R"({"name":"MI_Lamp_Red","path":"/Game/Materials","parent":"/Game/Materials/M_Glow"})",
			{ "material_overview", R"({"material":"/Game/Materials/MI_Lamp_Red"})" }, "/Game/Materials/MI_Lamp_Red" },
		{ "set_material_instance_parameter", "set_material_instance_parameter", R"({"instance":"/Game/Materials/MI_Glow_Red","parameters":[{"name":"Strength","type":"scalar","value":12}]})",
			{ "material_overview", R"({"material":"/Game/Materials/MI_Glow_Red"})" }, "/Game/Materials/MI_Glow_Red" },
		{ "create_asset of a material", "create_asset", R"({"asset_type":"Material","name":"M_Shade","path":"/Game/Materials"})",
			{ "search_assets", R"({"query":"M_Shade"})" }, "/Game/Materials/M_Shade" },
		{ "create_asset of a structure", "create_asset", R"({"asset_type":"UserDefinedStruct","name":"S_Reading","path":"/Game/Data","fields":[{"name":"Lux","type":"float"}]})",
			{ "search_assets", R"({"query":"S_Reading"})" }, "/Game/Data/S_Reading" },
		{ "create_asset of an enumeration", "create_asset", R"({"asset_type":"UserDefinedEnum","name":"E_Dimmer","path":"/Game/Data","entries":["Low","High"]})",
			{ "search_assets", R"({"query":"E_Dimmer"})" }, "/Game/Data/E_Dimmer" },
		{ "create_asset of an interface", "create_asset", R"({"asset_type":"Blueprint","name":"BPI_Dimmable","path":"/Game/Blueprints","blueprint_type":"interface"})",
			{ "search_assets", R"({"query":"BPI_Dimmable"})" }, "/Game/Blueprints/BPI_Dimmable" },
		{ "manage_asset duplicate", "manage_asset", R"({"action":"duplicate","asset_path":"/Game/Materials/M_Glow","new_name":"M_GlowCopy","new_path":"/Game/Materials"})",
			{ "search_assets", R"({"query":"M_GlowCopy"})" }, "/Game/Materials/M_GlowCopy" },
	};
	int Stops = 0;
	for (FRow& Row : Rows)
	{
		if (Row.Route == "edit_material")
		{
			ASSERT_FALSE(NewNode.empty()) << "the expression of the first row";
			Row.Body = Glow + R"(,"operations":[{"action":"set_property","node":")" + NewNode + R"(","property":"DefaultValue","value":"0.25"}]})";
		}
		// Read first so that the change can be seen as a difference. In the rows that create an
		// asset nothing has been made under that name yet, so this answer is not required to
		// succeed, while the one after the change is.
		const FAnswer Before = Host.Call(Row.Read.Route, Row.Read.Body);
		const FAnswer Changed = Host.Call(Row.Route, Row.Body);
		ASSERT_TRUE(Changed.Ok() && RefusalOf(Changed).empty()) << Row.Name << "\n" << Changed.Body;
		if (Row.Route == "create_material_expression") { NewNode = Changed.Str("id"); }
		const FAnswer After = Host.Call(Row.Read.Route, Row.Read.Body);
		ASSERT_TRUE(After.Ok()) << Row.Name << "\n" << After.Body;
		EXPECT_FALSE(SameAnswer(Before, After)) << Row.Name << ": the read does not show the change";

		// The counter is raised before it is tested, so the first row stops with SIGINT, the
		// second with SIGTERM and so on: ten rows give five stops by each signal.
		const int Signal = ++Stops % 2 ? SIGINT : SIGTERM;
		ASSERT_EQ(Host.Stop(Signal), std::optional<int>(0)) << Row.Name << "\n" << Host.Output();
		// An exit code of 0 does not tell which packages were written, so the log must also name
		// the package of this row.
		EXPECT_NE(Host.Log().find(std::string("Saved changed package ") + Row.Package + " at exit"), std::string::npos) << Row.Name << "\n" << Host.Log();
		ASSERT_TRUE(Host.Start()) << Host.Output();
		// The comparison is with the answer given before the stop, so a change that was logged as
		// saved but loads differently fails here.
		EXPECT_TRUE(SameAnswer(After, Host.Call(Row.Read.Route, Row.Read.Body))) << Row.Name << ", after the stop and a start";
	}
}

TEST_F(FEndToEndTest, AStopWithNothingChangedWritesNoFile)
{
	// Taken before the read, so a file written by the read itself would show in the comparison as
	// well as one written by the stop.
	const FFileSnapshot Files = Host.SnapshotContent();
	ASSERT_TRUE(Host.Call("describe_material", R"({"material":"/Game/Materials/M_Glow"})").Ok());
	ASSERT_EQ(Host.Stop(SIGTERM), std::optional<int>(0)) << Host.Output();
	// The save line the other test looks for ends in these words, so their absence means that no
	// package was reported as saved.
	EXPECT_EQ(Host.Log().find("at exit"), std::string::npos) << Host.Log();
	EXPECT_TRUE(SameFiles(Files, Host.SnapshotContent()));
	ASSERT_TRUE(Host.Start());
}
