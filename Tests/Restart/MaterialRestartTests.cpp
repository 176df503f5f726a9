// Material graphs read back the same after a restart.
#include "RestartTestSupport.h"

using namespace RestartTest;

namespace
{
	const TCHAR* const Pulse = TEXT("/Game/Materials/M_Pulse");

	class FMaterialRestartTest : public FRestartTest
	{
	protected:
		FString AddExpression(const TCHAR* Node)
		{
			const FToolAnswer Answer = Tool(&FOrvaneAIModule::HandleCreateMaterialExpression, FString::Printf(TEXT("{\"material\":\"%s\",\"node\":\"%s\"}"), Pulse, Node));
			EXPECT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
			return Answer.Str(TEXT("id"));
		}
		FToolAnswer Edit(const FString& OperationsJson, bool bAtomic)
		{
			return Tool(&FOrvaneAIModule::HandleEditMaterial, FString::Printf(TEXT("{\"material\":\"%s\",\"atomic\":%s,\"operations\":%s}"), Pulse,
				bAtomic ? TEXT("true") : TEXT("false"), *OperationsJson));
		}
		FString Describe() { return ReadBack(&FOrvaneAIModule::HandleDescribeMaterial, FString::Printf(TEXT("{\"material\":\"%s\"}"), Pulse)); }
		void Save() { EXPECT_TRUE(ManageAsset(FString::Printf(TEXT("\"action\":\"save\",\"asset_path\":\"%s\""), Pulse)).bSuccess); }
	};
}

TEST_F(FMaterialRestartTest, RolledBackDeleteKeepsTheGraphWholeAcrossARestart)
{
	ASSERT_TRUE(Tool(&FOrvaneAIModule::HandleCreateAsset, TEXT("{\"asset_type\":\"Material\",\"name\":\"M_Pulse\",\"path\":\"/Game/Materials\"}")).bSuccess);
	const FString Colour = AddExpression(TEXT("Constant3Vector"));
	const FString Scale = AddExpression(TEXT("Multiply"));
	const FToolAnswer Wired = Edit(FString::Printf(TEXT("[{\"action\":\"connect\",\"from_node\":\"%s\",\"to_node\":\"%s\",\"to_input\":\"A\"},")
		TEXT("{\"action\":\"connect\",\"from_node\":\"%s\",\"to_property\":\"EmissiveColor\"}]"), *Colour, *Scale, *Scale), false);
	ASSERT_EQ(Wired.Num(TEXT("failures")), 0) << Utf8(Wired.Raw);
	Save();

	const FToolAnswer RolledBack = Edit(FString::Printf(TEXT("[{\"action\":\"delete_node\",\"node\":\"%s\"},{\"action\":\"explode\"}]"), *Colour), true);
	EXPECT_EQ(RolledBack.Str(TEXT("status")), TEXT("rolled_back")) << Utf8(RolledBack.Raw);
	const FString Before = Describe();
	EXPECT_TRUE(Before.Contains(Colour)) << Utf8(Before);
	Save();

	Restart();
	EXPECT_EQ(Utf8(Describe()), Utf8(Before));
	EXPECT_EQ(FilesNamingTransientObjects().Num(), 0);
}
