// The demo project as a new user meets it: every asset loads, and reads answer the same after a restart.
#include "EndToEndSupport.h"

using namespace EndToEnd;

TEST_F(FEndToEndTest, SampleBlueprintsReadTheSameAfterARestart)
{
	const std::vector<std::pair<std::string, std::string>> Reads = {
		{ "describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door"})" },
		{ "describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Hero"})" },
		{ "export_t3d", R"({"blueprint":"/Game/Blueprints/BP_Door"})" },
		{ "compile", R"({"blueprint":"/Game/Blueprints/BP_Door"})" },
		{ "search_assets", R"({"query":"BP_"})" },
	};
	std::vector<FAnswer> Before;
	for (const auto& [Route, Body] : Reads)
	{
		Before.push_back(Host.Call(Route, Body));
		EXPECT_TRUE(Before.back().Ok()) << Route << " " << Body << "\n" << Before.back().Body;
	}
	const FFileSnapshot Files = Host.SnapshotContent();
	ASSERT_TRUE(Host.Restart()) << Host.Output();
	for (size_t Index = 0; Index < Reads.size(); ++Index)
	{
		EXPECT_TRUE(SameAnswer(Before[Index], Host.Call(Reads[Index].first, Reads[Index].second))) << Reads[Index].first;
	}
	EXPECT_TRUE(SameFiles(Files, Host.SnapshotContent()));
}
