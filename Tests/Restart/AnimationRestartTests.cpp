// Animation Blueprints changed through the tools read back the same after a restart.
#include "RestartTestSupport.h"

#include "Animation/AnimMontage.h"
#include "Animation/Skeleton.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Misc/PackageName.h"
#include "UObject/Package.h"

#include <type_traits>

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

namespace
{
	template <typename Type>
	Type* MakeSavedAsset(const TCHAR* Name, USkeleton* Skeleton = nullptr)
	{
		UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Anim/")) + Name));
		Type* Asset = NewObject<Type>(Package, Type::StaticClass(), FName(Name), RF_Public | RF_Standalone | RF_Transactional);
		if constexpr (!std::is_same_v<Type, USkeleton>) { Asset->SetSkeleton(Skeleton); }
		IAssetRegistry::GetChecked().AssetCreated(Asset);
		EXPECT_TRUE(UPackage::SavePackage(Package, Asset, *FPackageName::LongPackageNameToFilename(Package->GetName(), TEXT(".uasset")), FSavePackageArgs()));
		return Asset;
	}
}

TEST_F(FRestartTest, SlotAndNotifyNamesRegisteredOnTheSkeletonAreSavedWithTheMontage)
{
	USkeleton* Skeleton = MakeSavedAsset<USkeleton>(TEXT("SK_Hero"));
	MakeSavedAsset<UAnimMontage>(TEXT("AM_Attack"), Skeleton);
	const FToolAnswer Answer = Tool(&FOrvaneAIModule::HandleManageAnimation, TEXT("{\"asset\":\"/Game/Anim/AM_Attack\",\"operations\":[")
		TEXT("{\"action\":\"add_slot_track\",\"slot_name\":\"UpperBody\"},{\"action\":\"add_notify\",\"name\":\"Footstep\",\"time\":0}]}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	ASSERT_EQ(Answer.Num(TEXT("operations_failed")), 0) << Utf8(Answer.Raw);
	EXPECT_FALSE(Skeleton->GetOutermost()->IsDirty());
	Restart();
	USkeleton* Loaded = LoadObject<USkeleton>(nullptr, TEXT("/Game/Anim/SK_Hero.SK_Hero"));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_TRUE(Loaded->ContainsSlotName(FName(TEXT("UpperBody"))));
	EXPECT_TRUE(Loaded->AnimationNotifies.Contains(FName(TEXT("Footstep"))));
}
