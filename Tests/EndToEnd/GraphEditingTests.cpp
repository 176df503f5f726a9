// Graph editing through the tools: nodes placed by menu name and wired to the placed BeginPlay event, a
// structure change, then a restart.
#include "EndToEndSupport.h"

using namespace EndToEnd;

namespace
{
	const char* const Lamp = "/Game/Blueprints/BP_Lamp";

	std::string BlueprintBody(const std::string& Rest) { return std::string(R"({"blueprint":")") + Lamp + "\"" + Rest + "}"; }
}

TEST_F(FEndToEndTest, AChainWiredToThePlacedBeginPlayRunsAndSurvivesARestart)
{
	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Blueprint","name":"BP_Lamp","path":"/Game/Blueprints","parent_class":"Actor"})").Ok());
	const FAnswer Print = Host.Call("insert_node", BlueprintBody(R"(,"node":"Print String","connect_from":{"node":"K2Node_Event_0","pin":"then"})"));
	ASSERT_TRUE(Print.Ok()) << Print.Body;
	const std::string PrintNode = Print.Str("node_name");
	const FAnswer Delay = Host.Call("insert_node", BlueprintBody(R"(,"node":"Delay","connect_from":{"node":")" + PrintNode + R"(","pin":"then"})"));
	ASSERT_TRUE(Delay.Ok()) << Delay.Body;
	const FAnswer Branch = Host.Call("insert_node", BlueprintBody(R"(,"node":"Branch")"));
	ASSERT_TRUE(Branch.Ok()) << Branch.Body;

	const FAnswer Edit = Host.Call("edit_graph", BlueprintBody(R"(,"operations":[)"
		R"({"action":"connect","source_node":")" + Delay.Str("node_name") + R"(","source_pin":"then","target_node":")" + Branch.Str("node_name") + R"(","target_pin":"execute"}])"));
	ASSERT_TRUE(Edit.Ok()) << Edit.Body;
	EXPECT_EQ(Edit.Num("operations_failed"), 0) << Edit.Body;

	// The placed BeginPlay became a real event when the chain was wired to it: nothing is reported unreachable.
	const FAnswer Compile = Host.Call("compile", BlueprintBody(""));
	ASSERT_TRUE(Compile.Ok()) << Compile.Body;
	EXPECT_EQ(Compile.Body.find("UNREACHABLE"), std::string::npos) << Compile.Body;
	EXPECT_EQ(Edit.Body.find("UNREACHABLE"), std::string::npos) << Edit.Body;
	const FAnswer Described = Host.Call("describe_graph", BlueprintBody(""));
	EXPECT_NE(Described.Str("description").find("Event BeginPlay\n  Print String"), std::string::npos) << Described.Body;

	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "describe_graph", BlueprintBody("") },
		{ "export_t3d", BlueprintBody("") },
		{ "compile", BlueprintBody("") },
	}));
	EXPECT_EQ(Host.Call("compile", BlueprintBody("")).Body.find("UNREACHABLE"), std::string::npos) << "still enabled after loading";
}
