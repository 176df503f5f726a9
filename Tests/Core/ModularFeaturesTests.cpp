#include "CoreMinimal.h"
#include "Features/IModularFeatures.h"
#include <gtest/gtest.h>

namespace
{
	struct FFakeFeature : IModularFeature
	{
		explicit FFakeFeature(int32 InId) : Id(InId) {}
		int32 Id;
	};

	TArray<int32> IdsOf(const FName Type)
	{
		TArray<int32> Ids;
		for (FFakeFeature* Feature : IModularFeatures::Get().GetModularFeatureImplementations<FFakeFeature>(Type)) { Ids.Add(Feature->Id); }
		return Ids;
	}
}

TEST(ModularFeaturesTest, ImplementationsListedInRegistrationOrderPerName)
{
	const FName Accessor(TEXT("TestAccessorFeature"));
	const FName Other(TEXT("TestOtherFeature"));
	FFakeFeature A(1), B(2), C(3);
	IModularFeatures& Features = IModularFeatures::Get();

	EXPECT_FALSE(Features.IsModularFeatureAvailable(Accessor));
	Features.RegisterModularFeature(Accessor, &A);
	Features.RegisterModularFeature(Other, &C);
	Features.RegisterModularFeature(Accessor, &B);
	EXPECT_EQ(IdsOf(Accessor), (TArray<int32>{ 1, 2 }));
	EXPECT_EQ(IdsOf(FName(TEXT("testaccessorfeature"))), (TArray<int32>{ 1, 2 })) << "names compare without case";
	EXPECT_EQ(Features.GetModularFeature<FFakeFeature>(Accessor).Id, 1);
	EXPECT_EQ(Features.GetModularFeatureImplementation(Accessor, 2), nullptr);

	Features.UnregisterModularFeature(Accessor, &A);
	Features.UnregisterModularFeature(Accessor, &C); // not registered under this name: nothing happens
	Features.RegisterModularFeature(Accessor, &A);
	EXPECT_EQ(IdsOf(Accessor), (TArray<int32>{ 2, 1 })) << "re-registration goes to the end";
	EXPECT_EQ(IdsOf(Other), (TArray<int32>{ 3 }));

	Features.UnregisterModularFeature(Accessor, &A);
	Features.UnregisterModularFeature(Accessor, &B);
	Features.UnregisterModularFeature(Other, &C);
	EXPECT_EQ(Features.GetModularFeatureImplementationCount(Accessor), 0);
}

TEST(ModularFeaturesTest, RegistrationEventsReportNameAndImplementation)
{
	const FName Type(TEXT("TestEventFeature"));
	FFakeFeature A(7);
	TArray<FString> Seen;
	IModularFeatures& Features = IModularFeatures::Get();
	const FDelegateHandle OnAdd = Features.OnModularFeatureRegistered().AddLambda([&](const FName& Name, IModularFeature* Impl) {
		Seen.Add(FString::Printf(TEXT("+%s:%d"), *Name.ToString(), static_cast<FFakeFeature*>(Impl)->Id));
	});
	const FDelegateHandle OnRemove = Features.OnModularFeatureUnregistered().AddLambda([&](const FName& Name, IModularFeature* Impl) {
		Seen.Add(FString::Printf(TEXT("-%s:%d"), *Name.ToString(), static_cast<FFakeFeature*>(Impl)->Id));
	});
	Features.RegisterModularFeature(Type, &A);
	Features.UnregisterModularFeature(Type, &A);
	Features.UnregisterModularFeature(Type, &A); // second time: not registered, no event
	Features.OnModularFeatureRegistered().Remove(OnAdd);
	Features.OnModularFeatureUnregistered().Remove(OnRemove);
	EXPECT_EQ(Seen, (TArray<FString>{ TEXT("+TestEventFeature:7"), TEXT("-TestEventFeature:7") }));
}
