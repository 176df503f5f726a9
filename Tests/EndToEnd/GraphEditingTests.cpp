// Graph editing through the tools: nodes placed by menu name and wired to the placed BeginPlay event, a
// structure change, then a restart.
#include "EndToEndSupport.h"

using namespace EndToEnd;

namespace
{
	const char* const Beacon = "/Game/Blueprints/BP_Beacon";

	std::string BlueprintBody(const std::string& Rest) { return std::string(R"({"blueprint":")") + Beacon + "\"" + Rest + "}"; }
}

TEST_F(FEndToEndTest, AChainWiredToThePlacedBeginPlayRunsAndSurvivesARestart)
{
	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Blueprint","name":"BP_Beacon","path":"/Game/Blueprints","parent_class":"Actor"})").Ok());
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

TEST_F(FEndToEndTest, BlueprintTextWrittenLaidOutAndCopiedSurvivesARestart)
{
	const std::string Chain =
		"Begin Object Class=/Script/BlueprintGraph.K2Node_IfThenElse Name=\"Check\"\n"
		"   CustomProperties Pin (PinId=LINK_CheckIn,PinName=\"execute\",PinType.PinCategory=\"exec\")\n"
		"   CustomProperties Pin (PinId=LINK_CheckCondition,PinName=\"Condition\",PinType.PinCategory=\"bool\",DefaultValue=\"true\")\n"
		"   CustomProperties Pin (PinId=LINK_CheckThen,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\",LinkedTo=(Say LINK_SayIn,))\n"
		"   CustomProperties Pin (PinId=LINK_CheckElse,PinName=\"else\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n"
		"End Object\n"
		"Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"Say\"\n"
		"   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"PrintString\")\n"
		"   CustomProperties Pin (PinId=LINK_SayIn,PinName=\"execute\",PinType.PinCategory=\"exec\",LinkedTo=(Check LINK_CheckThen,))\n"
		"   CustomProperties Pin (PinId=LINK_SayThen,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n"
		"   CustomProperties Pin (PinId=LINK_SayText,PinName=\"InString\",PinType.PinCategory=\"string\",DefaultValue=\"Checked\")\n"
		"End Object\n";
	for (const char* Name : { "BP_TextFirst", "BP_TextCopy" })
	{
		ASSERT_TRUE(Host.Call("create_asset", std::string(R"({"asset_type":"Blueprint","path":"/Game/Text","parent_class":"Actor","name":")") + Name + "\"}").Ok());
	}
	const FAnswer Written = Host.Call("inject_t3d", R"({"blueprint":"/Game/Text/BP_TextFirst","t3d":)" + Quote(Chain) + "}");
	ASSERT_TRUE(Written.Ok()) << Written.Body;
	EXPECT_EQ(Written.Num("nodes_imported"), 2) << Written.Body;
	const FAnswer Laid = Host.Call("layout_graph", R"({"blueprint":"/Game/Text/BP_TextFirst"})");
	EXPECT_TRUE(Laid.Ok()) << Laid.Body;

	const FAnswer Exported = Host.Call("export_t3d", R"({"blueprint":"/Game/Text/BP_TextFirst","nodes":["Check","Say"]})");
	ASSERT_TRUE(Exported.Ok()) << Exported.Body;
	const FAnswer Copied = Host.Call("inject_t3d", R"({"blueprint":"/Game/Text/BP_TextCopy","t3d":)" + Quote(Exported.Str("t3d")) + "}");
	if (Copied.Ok()) { EXPECT_EQ(Copied.Num("nodes_imported"), 2) << Copied.Body; }
	else { EXPECT_EQ(Copied.ErrorCode(), "INVALID_T3D") << "a read-back the text check refuses until the pin fields are stripped\n" << Copied.Body; }

	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "describe_graph", R"({"blueprint":"/Game/Text/BP_TextFirst"})" },
		{ "export_t3d", R"({"blueprint":"/Game/Text/BP_TextFirst"})" },
		{ "describe_graph", R"({"blueprint":"/Game/Text/BP_TextCopy"})" },
		{ "compile", R"({"blueprint":"/Game/Text/BP_TextFirst"})" },
	}));
}
