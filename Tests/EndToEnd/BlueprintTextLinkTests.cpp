// write_blueprint text that links a new node to an older one, through the real host: a wired single-link exec
// output is taken over by the new link (the schema breaks the old one), the Blueprint still compiles, and what was
// saved loads back the same after a restart.
#include "EndToEndSupport.h"

#include <regex>

using namespace EndToEnd;

namespace
{
	const char* const Blueprint = "/Game/Blueprints/BP_Relay";

	std::string BlueprintBody(const std::string& Rest) { return std::string(R"({"blueprint":")") + Blueprint + "\"" + Rest + "}"; }

	std::string PrintBlock(const std::string& Name, const std::string& ExecLinks)
	{
		return "Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"" + Name + "\"\n"
			"   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"PrintString\")\n"
			"   CustomProperties Pin (PinId=LINK_" + Name + "_EXEC,PinName=\"execute\",PinType.PinCategory=\"exec\"" + (ExecLinks.empty() ? "" : ",LinkedTo=(" + ExecLinks + ",)") + ")\n"
			"   CustomProperties Pin (PinId=LINK_" + Name + "_THEN,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n"
			"End Object\n";
	}

	/** The PinId of a node's pin, read from the graph's export text. */
	std::string PinIdOf(const FAnswer& Export, const std::string& Node, const std::string& Pin)
	{
		const std::string Text = Export.Str("t3d");
		const size_t Block = Text.find("Name=\"" + Node + "\"");
		std::smatch Match;
		const std::string Rest = Block == std::string::npos ? std::string() : Text.substr(Block);
		return std::regex_search(Rest, Match, std::regex("PinId=([0-9A-F]{32}),PinName=\"" + Pin + "\"")) ? Match[1].str() : std::string();
	}

	std::vector<std::string> LinksOf(const FAnswer& Import, const std::string& Node, const std::string& Pin)
	{
		std::vector<std::string> Links;
		for (const rapidjson::Value& Entry : Import.Data()["imported_nodes"].GetArray())
		{
			if (Node != Entry["name"].GetString()) { continue; }
			for (const rapidjson::Value& Each : Entry["pins"].GetArray())
			{
				if (Pin != Each["name"].GetString() || !Each.HasMember("linked_to")) { continue; }
				for (const rapidjson::Value& Link : Each["linked_to"].GetArray()) { Links.push_back(Link.GetString()); }
			}
		}
		return Links;
	}
}

TEST_F(FEndToEndTest, ALinkToAWiredExecOutputReplacesItsOldLinkAndTheBlueprintStillCompiles)
{
	ASSERT_TRUE(Host.Call("create_asset", R"({"asset_type":"Blueprint","name":"BP_Relay","path":"/Game/Blueprints","parent_class":"Actor"})").Ok());
	const FAnswer First = Host.Call("inject_t3d", BlueprintBody(",\"t3d\":" + Quote(PrintBlock("Source", "") + PrintBlock("OldTarget", "Source LINK_Source_THEN"))));
	ASSERT_TRUE(First.Ok()) << First.Body;
	EXPECT_EQ(LinksOf(First, "OldTarget", "execute"), std::vector<std::string> { "Source.then" }) << First.Body;

	const std::string SourceThen = PinIdOf(Host.Call("export_t3d", BlueprintBody("")), "Source", "then");
	ASSERT_FALSE(SourceThen.empty());
	const FAnswer Second = Host.Call("inject_t3d", BlueprintBody(",\"t3d\":" + Quote(PrintBlock("NewTarget", "Source " + SourceThen))));
	ASSERT_TRUE(Second.Ok()) << Second.Body;
	EXPECT_TRUE(Second.Data()["compile_success"].GetBool()) << Second.Body;
	EXPECT_FALSE(Second.Data().HasMember("import_warnings")) << Second.Body;
	EXPECT_EQ(LinksOf(Second, "NewTarget", "execute"), std::vector<std::string> { "Source.then" }) << Second.Body;

	// The old target lost its link: its stripped text declares none any more.
	const FAnswer Old = Host.Call("export_t3d", BlueprintBody(R"(,"nodes":["OldTarget"])"));
	ASSERT_TRUE(Old.Ok()) << Old.Body;
	EXPECT_EQ(Old.Str("t3d").find("LinkedTo="), std::string::npos) << Old.Str("t3d");
	const FAnswer Compiled = Host.Call("compile", BlueprintBody(""));
	EXPECT_EQ(Compiled.Body.find("accepts one link"), std::string::npos) << Compiled.Body;

	EXPECT_TRUE(ReadsSurviveRestart(Host, { { "export_t3d", BlueprintBody("") }, { "compile", BlueprintBody("") } }));
}
