// A second editor started on the port of a running one (a second project open, a script run twice): it cannot
// serve the tools, and it must not take the running editor's token file away from that editor's clients.
#include "EndToEndSupport.h"
#include "TestSupport.h"

#include <string>

using namespace EndToEnd;

TEST_F(FEndToEndTest, ASecondHostOnATakenPortLeavesTheRunningHostsTokenFileAlone)
{
	const std::string TokenFile = Host.HomeDir() + "/.orvane/server_token";
	const std::string Before = UE::StandIn::Test::ReadFileBytes(TokenFile);
	ASSERT_EQ(Before, Host.LaunchToken());

	FEditorHostProcess Second;
	Second.ShareHomeWith(Host);
	ASSERT_TRUE(Second.Launch(Host.Port()));
	EXPECT_TRUE(Second.WaitForOutput("Failed to start HTTP server on port " + std::to_string(Host.Port()))) << Second.Output() << Second.Log();
	EXPECT_TRUE(Second.WaitForOutput("Engine is initialized.")) << Second.Output() << Second.Log();

	EXPECT_EQ(UE::StandIn::Test::ReadFileBytes(TokenFile), Before);
	EXPECT_TRUE(Host.Get("status").Ok()) << "the running host's clients keep their access";
	EXPECT_EQ(Second.Stop(), std::optional<int>(0));
	EXPECT_EQ(UE::StandIn::Test::ReadFileBytes(TokenFile), Before);
}
