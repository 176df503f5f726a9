// Animation Blueprints changed through the tools read back the same after a restart.
#include "RestartTestSupport.h"

using namespace RestartTest;

TEST_F(FRestartTest, StateAliasesKeepTheirStatesAcrossARestart)
{
	FToolAnswer Answer = Tool(&FOrvaneAIModule::HandleCreateAsset, TEXT("{\"asset_type\":\"AnimBlueprint\",\"name\":\"ABP_Hero\",\"path\":\"/Game/Anim\",\"template\":true}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	Answer = Tool(&FOrvaneAIModule::HandleManageStateMachine, TEXT("{\"blueprint\":\"/Game/Anim/ABP_Hero\",\"operations\":[")
		TEXT("{\"action\":\"add_state_machine\",\"name\":\"Locomotion\"},{\"action\":\"add_state\",\"name\":\"Walk\"},{\"action\":\"add_state\",\"name\":\"Run\"},")
		TEXT("{\"action\":\"set_entry_state\",\"state\":\"Walk\"},{\"action\":\"add_state_alias\",\"name\":\"AnyMoving\",\"aliased_states\":[\"Walk\",\"Run\"]}]}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	ASSERT_EQ(Answer.Num(TEXT("operations_failed")), 0) << Utf8(Answer.Raw);
	const FString Read = TEXT("{\"blueprint\":\"/Game/Anim/ABP_Hero\",\"graph\":\"AnimGraph/Locomotion\"}");
	const FString Before = ReadBack(&FOrvaneAIModule::HandleDescribeGraph, Read);
	EXPECT_TRUE(Before.Contains(TEXT("AnyMoving -> Walk, Run"))) << Utf8(Before);
	Restart();
	EXPECT_EQ(Utf8(ReadBack(&FOrvaneAIModule::HandleDescribeGraph, Read)), Utf8(Before));
}
