// The demo project as a new user meets it: every asset loads, and reads answer the same after a restart.
#include "EndToEndSupport.h"

using namespace EndToEnd;

TEST_F(FEndToEndTest, SampleBlueprintsReadTheSameAfterARestart)
{
	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door"})" },
		{ "describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Hero"})" },
		{ "export_t3d", R"({"blueprint":"/Game/Blueprints/BP_Door"})" },
		{ "compile", R"({"blueprint":"/Game/Blueprints/BP_Door"})" },
		{ "search_assets", R"({"query":"BP_"})" },
	}));
}
