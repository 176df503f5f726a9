// What the compile tool answers for graphs the engine refuses or warns about, through the real host: each row of
// the broken-graph table written into a fresh Actor Blueprint, members named like a custom event added by the
// member tool alone, and state machines that never start or never leave a state.
#include "EndToEndSupport.h"
#include "../Blueprint/BrokenGraphFixtures.h"

#include <sstream>

using namespace EndToEnd;

namespace
{
	/** The member tool's operations for a row's members ("variable:<Name>:<type>" or "function:<Name>"). */
	std::string MemberOperations(const std::string& Members)
	{
		// A row such as "variable:Speed:float;function:Open" is cut at each semicolon and then at
		// each colon, and becomes
		// [{"action":"add_variable","name":"Speed","type":"float"},{"action":"add_function","name":"Open"}].
		std::string Operations;
		std::stringstream Entries(Members);
		std::string Entry;
		while (std::getline(Entries, Entry, ';'))
		{
			// Parts is indexed without a length check, so a variable entry needs all three fields
			// and a function entry two. Names and types are pasted into the JSON unescaped and
			// must hold no quotes, semicolons or colons. A first field other than "variable" is
			// taken as a function.
			std::vector<std::string> Parts;
			std::stringstream Fields(Entry);
			std::string Field;
			while (std::getline(Fields, Field, ':')) { Parts.push_back(Field); }
			if (!Operations.empty()) { Operations += ","; }
			Operations += Parts[0] == "variable"
				? R"({"action":"add_variable","name":")" + Parts[1] + R"(","type":")" + Parts[2] + "\"}"
				: R"({"action":"add_function","name":")" + Parts[1] + "\"}";
		}
		return "[" + Operations + "]";
	}

	// Gives -1 when the count is absent or not a number, so a missing field fails both the "is 0"
	// and the "at least 1" checks instead of passing as zero.
	int CountOf(const rapidjson::Value& Data, const char* Field)
	{
		return Data.IsObject() && Data.HasMember(Field) && Data[Field].IsNumber() ? Data[Field].GetInt() : -1;
	}
}

TEST_F(FEndToEndTest, EachBrokenGraphCompilesAsTheEngineReportsIt)
{
	// Numbers the assets BP_Broken0, BP_Broken1 and so on, so that no row inherits members or
	// nodes from the one before.
	int Index = 0;
	for (const BrokenGraphs::FRow& Row : BrokenGraphs::Rows)
	{
		// Names the row in each failure message. A failed ASSERT leaves the whole test, so the
		// rows after it do not run.
		SCOPED_TRACE(Row.Name);
		const std::string Blueprint = "/Game/Broken/BP_Broken" + std::to_string(Index++);
		// create_asset takes folder and name apart: "/Game/Broken/BP_Broken0" is cut after its
		// last slash to "BP_Broken0".
		ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Blueprint","path":"/Game/Broken","parent_class":"Actor","name":")" + Blueprint.substr(Blueprint.rfind('/') + 1) + "\"}").Ok());
		// Members is a C string, empty when the row needs none. They are added before the graph
		// text goes in, so the import meets a Blueprint that already has them.
		if (*Row.Members)
		{
			const FAnswer Members = Host.Call("manage_blueprint", R"({"blueprint":")" + Blueprint + R"(","operations":)" + MemberOperations(Row.Members) + "}");
			ASSERT_TRUE(Members.Ok() && Members.Data()["success"].GetBool()) << Members.Body;
		}
		const FAnswer Written = Host.Call("inject_t3d", R"({"blueprint":")" + Blueprint + R"(","t3d":)" + Quote(Row.Text) + "}");
		// Only the call itself has to succeed here: a broken graph is still expected to be
		// written, and its compile result is compared at the end of the loop.
		ASSERT_TRUE(Written.Ok()) << Written.Body;

		const FAnswer Compiled = Host.Call("compile", R"({"blueprint":")" + Blueprint + "\"}");
		ASSERT_TRUE(Compiled.Ok()) << Compiled.Body;
		EXPECT_EQ(Compiled.Str("status"), Row.Status) << Compiled.Body;
		EXPECT_EQ(Compiled.Data()["success"].GetBool(), std::string(Row.Status) == "compiled") << Compiled.Body;
		// An "error" row needs at least one error and leaves warnings unchecked; a "warning" row
		// needs no errors and at least one warning; an empty severity needs zero of both.
		const std::string Severity = Row.Severity;
		if (Severity == "error") { EXPECT_GE(CountOf(Compiled.Data(), "errors"), 1) << Compiled.Body; }
		else { EXPECT_EQ(CountOf(Compiled.Data(), "errors"), 0) << Compiled.Body; }
		if (Severity == "warning") { EXPECT_GE(CountOf(Compiled.Data(), "warnings"), 1) << Compiled.Body; }
		if (Severity.empty()) { EXPECT_EQ(CountOf(Compiled.Data(), "warnings"), 0) << Compiled.Body; }
		EXPECT_EQ(Written.Data()["compile_success"].GetBool(), std::string(Row.Status) == "compiled") << "the import's own compile agrees\n" << Written.Body;
	}
}

TEST_F(FEndToEndTest, ACustomEventNamedLikeAMemberFailsTheBatchCompile)
{
	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Blueprint","path":"/Game/Broken","parent_class":"Actor","name":"BP_Clash"})").Ok());
	// The second pair differs only in case, "Speed" against "speed", and is still expected to
	// clash.
	const std::string Batches[] = {
		R"([{"action":"add_function","name":"Open"},{"action":"add_custom_event","name":"Open"}])",
		R"([{"action":"add_variable","name":"Speed","type":"float"},{"action":"add_custom_event","name":"speed"}])",
	};
	// Both batches run on the same Blueprint, so each pass has to remove what it added, or the
	// first clash would still be there to fail the second compile.
	for (const std::string& Operations : Batches)
	{
		SCOPED_TRACE(Operations);
		const FAnswer Answer = Host.Call("manage_blueprint", R"({"blueprint":"/Game/Broken/BP_Clash","operations":)" + Operations + "}");
		ASSERT_TRUE(Answer.Ok()) << Answer.Body;
		// The batch reports two results: the outer success covers the operations, the nested
		// compilation covers the Blueprint they leave behind.
		EXPECT_TRUE(Answer.Data()["success"].GetBool()) << "every operation itself succeeds\n" << Answer.Body;
		const rapidjson::Value& Compilation = Answer.Data()["compilation"];
		EXPECT_FALSE(Compilation["success"].GetBool()) << Answer.Body;
		EXPECT_GE(Compilation["errors"].Size(), 1u) << Answer.Body;
		// The clash stays until one of the two goes: the compile tool says so too.
		EXPECT_EQ(Host.Call("compile", R"({"blueprint":"/Game/Broken/BP_Clash"})").Str("status"), "error");
		// Both names are removed in both passes, though each pass added only one of them: the
		// first has no Speed, the second no Open. That is why only Ok() is asserted and not the
		// batch's own success.
		ASSERT_TRUE(Host.Call("manage_blueprint", R"({"blueprint":"/Game/Broken/BP_Clash","operations":[{"action":"remove_function","name":"Open"},{"action":"remove_variable","name":"Speed"}]})").Ok());
		// The custom event is a graph node, not a member, so it is found by class in the export
		// and deleted by node name. The loop walks the answer already received, which the
		// deletions do not change.
		const FAnswer Events = Host.Call("export_t3d", R"({"blueprint":"/Game/Broken/BP_Clash"})");
		for (const rapidjson::Value& Node : Events.Data()["nodes"].GetArray())
		{
			if (std::string(Node["class"].GetString()) != "K2Node_CustomEvent") { continue; }
			ASSERT_TRUE(Host.Call("edit_graph", R"({"blueprint":"/Game/Broken/BP_Clash","operations":[{"action":"delete_node","node":")" + std::string(Node["name"].GetString()) + "\"}]}").Ok());
		}
	}
}

TEST_F(FEndToEndTest, AStateMachineThatNeverStartsOrNeverLeavesAStateWarns)
{
	// A fragment without braces, so that each request can add its own fields. The test does not
	// create this asset; the host's project must already hold it.
	const std::string Hero = R"("blueprint":"/Game/Characters/ABP_Hero")";
	// The operations run in order within one call: the states and the transition name no machine
	// and land in the Jumping machine added just before them, which the next call addresses as
	// AnimGraph/Jumping.
	const FAnswer Made = Host.Call("manage_state_machine", "{" + Hero + R"(,"state_machine":"AnimGraph","operations":[{"action":"add_state_machine","name":"Jumping"},)"
		R"({"action":"add_state","name":"Rise"},{"action":"add_state","name":"Fall"},{"action":"set_entry_state","state":"Rise"},{"action":"add_transition","from":"Rise","to":"Fall"}]})");
	ASSERT_TRUE(Made.Ok()) << Made.Body;
	EXPECT_TRUE(Made.Data()["compile_success"].GetBool()) << Made.Body;
	EXPECT_NE(Made.Body.find("will never be taken"), std::string::npos) << "a new transition's rule is false until wired\n" << Made.Body;

	// Rise was the entry state, so deleting it leaves Fall in a machine with nothing to start
	// from. That is a warning, so the compile still succeeds.
	const FAnswer Deleted = Host.Call("manage_state_machine", "{" + Hero + R"(,"state_machine":"AnimGraph/Jumping","operations":[{"action":"delete_state","state":"Rise"}]})");
	ASSERT_TRUE(Deleted.Ok()) << Deleted.Body;
	EXPECT_TRUE(Deleted.Data()["compile_success"].GetBool()) << Deleted.Body;
	EXPECT_NE(Deleted.Body.find("no entry state"), std::string::npos) << Deleted.Body;
	const FAnswer Compiled = Host.Call("compile", "{" + Hero + "}");
	EXPECT_EQ(Compiled.Str("status"), "compiled") << Compiled.Body;
	EXPECT_GE(CountOf(Compiled.Data(), "warnings"), 1) << Compiled.Body;
}

// A removed variable takes its Get and Set nodes along (the batch compiles), and an interface whose function gives
// a value back brings the graph that implements it; both are still so after a restart.
TEST_F(FEndToEndTest, RemovedVariablesTakeTheirNodesAndInterfacesBringTheirGraphs)
{
	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Blueprint","path":"/Game/Members","parent_class":"Actor","name":"BP_Members"})").Ok());
	const std::string Members = R"("blueprint":"/Game/Members/BP_Members")";
	ASSERT_TRUE(Host.Call("manage_blueprint", "{" + Members + R"(,"operations":[{"action":"add_variable","name":"Speed","type":"float"}]})").Ok());
	// The getter has to be in the graph before the variable is removed; its node name is kept to
	// look for afterwards.
	const FAnswer Getter = Host.Call("insert_node", "{" + Members + R"(,"node":"Get Speed"})");
	ASSERT_TRUE(Getter.Ok()) << Getter.Body;
	const FAnswer Removed = Host.Call("manage_blueprint", "{" + Members + R"(,"operations":[{"action":"remove_variable","name":"Speed"}]})");
	ASSERT_TRUE(Removed.Ok()) << Removed.Body;
	EXPECT_TRUE(Removed.Data()["compilation"]["success"].GetBool()) << "no node is left naming the variable\n" << Removed.Body;
	// An empty node_name would fail this check too, since an empty string is found at position 0.
	EXPECT_EQ(Host.Call("export_t3d", "{" + Members + "}").Body.find(Getter.Str("node_name")), std::string::npos);

	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Blueprint","blueprint_type":"interface","path":"/Game/Members","name":"BPI_Health"})").Ok());
	// The output is what makes this a function that returns a value, and so the reason a result
	// node is expected beside the entry node below.
	const FAnswer Function = Host.Call("manage_blueprint", R"({"blueprint":"/Game/Members/BPI_Health","operations":[{"action":"add_function","name":"GetHealth","outputs":[{"name":"Health","type":"float"}]}]})");
	ASSERT_TRUE(Function.Ok() && Function.Data()["success"].GetBool()) << Function.Body;
	const FAnswer Implemented = Host.Call("manage_blueprint", "{" + Members + R"(,"operations":[{"action":"add_interface","interface":"/Game/Members/BPI_Health"}]})");
	ASSERT_TRUE(Implemented.Ok() && Implemented.Data()["success"].GetBool()) << Implemented.Body;
	EXPECT_TRUE(Implemented.Data()["compilation"]["success"].GetBool()) << Implemented.Body;
	const std::string GraphBody = "{" + Members + R"(,"graph":"GetHealth"})";
	const FAnswer Graph = Host.Call("export_t3d", GraphBody);
	ASSERT_TRUE(Graph.Ok()) << Graph.Body;
	EXPECT_NE(Graph.Body.find("K2Node_FunctionEntry"), std::string::npos) << Graph.Body;
	EXPECT_NE(Graph.Body.find("K2Node_FunctionResult"), std::string::npos) << Graph.Body;
	EXPECT_NE(Graph.Body.find("Health"), std::string::npos) << Graph.Body;

	// Uses the same request bodies as the checks above, so the implemented graph itself is
	// compared and not just the Blueprint's default one.
	EXPECT_TRUE(ReadsSurviveRestart(Host, { { "export_t3d", GraphBody }, { "compile", "{" + Members + "}" } }));
}

// A float pin refuses "nan" and "1e39" (the schema's own default check, which the compile uses too); the default it
// keeps is the one read back after a restart.
TEST_F(FEndToEndTest, AFloatPinRefusesNumbersAFloatCannotHold)
{
	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Blueprint","path":"/Game/Values","parent_class":"Actor","name":"BP_Values"})").Ok());
	const FAnswer Print = Host.Call("insert_node", R"({"blueprint":"/Game/Values/BP_Values","node":"Print String","class":"KismetSystemLibrary"})");
	ASSERT_TRUE(Print.Ok()) << Print.Body;
	const std::string Node = Print.Str("node_name");
	// "1e39" fits a double but exceeds the largest float, about 3.4e38; "nan" is read as a number
	// by many parsers; "abc" is no number at all.
	for (const char* Value : { "nan", "1e39", "abc" })
	{
		const FAnswer Set = Host.Call("edit_graph", R"({"blueprint":"/Game/Values/BP_Values","operations":[{"action":"set_pin_default","node":")" + Node
			+ R"(","pin":"Duration","value":")" + Value + "\"}]}");
		EXPECT_EQ(RefusalOf(Set), "INVALID_DEFAULT") << Value << "\n" << Set.Body;
	}
	// Restarting first makes the export show what was saved, not what the running editor still
	// holds in memory.
	ASSERT_TRUE(Host.Restart());
	const FAnswer Read = Host.Call("export_t3d", R"({"blueprint":"/Game/Values/BP_Values","nodes":[")" + Node + R"("],"strip":false})");
	ASSERT_TRUE(Read.Ok()) << Read.Body;
	EXPECT_EQ(Read.Str("t3d").find("nan"), std::string::npos) << Read.Body;
	EXPECT_EQ(Read.Str("t3d").find("1e39"), std::string::npos) << Read.Body;
	// Shows that the Duration pin is in the exported text, without which the two absence checks
	// above would prove nothing.
	EXPECT_NE(Read.Str("t3d").find("PinName=\"Duration\""), std::string::npos) << Read.Body;
}
