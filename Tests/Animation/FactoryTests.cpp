// Animation factories: each makes its class for a skeleton and nothing without one; montage and composite
// sources; Animation Blueprint parents and templates.
#include "AnimationTestSupport.h"

#include "Animation/AimOffsetBlendSpace.h"
#include "Animation/AimOffsetBlendSpace1D.h"
#include "Animation/AnimComposite.h"
#include "Animation/AnimInstance.h"
#include "Animation/AnimMontage.h"
#include "Animation/AnimSequence.h"
#include "Animation/BlendSpace1D.h"
#include "Animation/Skeleton.h"
#include "Factories/AimOffsetBlendSpaceFactory1D.h"
#include "Factories/AimOffsetBlendSpaceFactoryNew.h"
#include "Factories/AnimBlueprintFactory.h"
#include "Factories/AnimCompositeFactory.h"
#include "Factories/AnimMontageFactory.h"
#include "Factories/AnimSequenceFactory.h"
#include "Factories/BlendSpaceFactory1D.h"
#include "Factories/BlendSpaceFactoryNew.h"
#include "UObject/Package.h"

#include <functional>

using namespace UE::StandIn::Test;

namespace
{
	// The helpers are public because the lambdas in the case table reach them through a base-class
	// reference from inside a derived test class, where protected access would not compile.
	class FAnimationFactoryTest : public FAnimationTest
	{
	public:
		UObject* Create(UFactory* Factory, const TCHAR* Name)
		{
			UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Anim/")) + Name));
			// The factory is asked for its own supported class, so one helper serves every factory
			// type.
			return Factory->FactoryCreateNew(Factory->GetSupportedClass(), Package, FName(Name), RF_Public | RF_Standalone | RF_Transactional, nullptr, nullptr);
		}

		// Factories live in the transient package, apart from the /Game/Anim packages that hold
		// the assets they make.
		template <typename T>
		T* MakeFactory() { return NewObject<T>(GetTransientPackage(), T::StaticClass()); }
	};

	TEST_F(FAnimationFactoryTest, EachFactoryNeedsASkeletonAndMakesItsClass)
	{
		struct FCase
		{
			const char* Name;
			// Builds a new factory on each call, so the run without a skeleton and the run with
			// one share no state.
			std::function<UFactory*(FAnimationFactoryTest&, USkeleton*)> Make;
			UClass* Expected;
		};
		// Each row pairs a factory with the exact class it should produce. The skeleton is passed
		// in as a parameter because every row runs twice, first with null and then with a real
		// one.
		const FCase Cases[] = {
			{ "sequence", [](FAnimationFactoryTest& T, USkeleton* S) { auto* F = T.MakeFactory<UAnimSequenceFactory>(); F->TargetSkeleton = S; return (UFactory*)F; }, UAnimSequence::StaticClass() },
			{ "montage", [](FAnimationFactoryTest& T, USkeleton* S) { auto* F = T.MakeFactory<UAnimMontageFactory>(); F->TargetSkeleton = S; return (UFactory*)F; }, UAnimMontage::StaticClass() },
			{ "composite", [](FAnimationFactoryTest& T, USkeleton* S) { auto* F = T.MakeFactory<UAnimCompositeFactory>(); F->TargetSkeleton = S; return (UFactory*)F; }, UAnimComposite::StaticClass() },
			{ "blend space", [](FAnimationFactoryTest& T, USkeleton* S) { auto* F = T.MakeFactory<UBlendSpaceFactoryNew>(); F->TargetSkeleton = S; return (UFactory*)F; }, UBlendSpace::StaticClass() },
			{ "blend space 1D", [](FAnimationFactoryTest& T, USkeleton* S) { auto* F = T.MakeFactory<UBlendSpaceFactory1D>(); F->TargetSkeleton = S; return (UFactory*)F; }, UBlendSpace1D::StaticClass() },
			{ "aim offset", [](FAnimationFactoryTest& T, USkeleton* S) { auto* F = T.MakeFactory<UAimOffsetBlendSpaceFactoryNew>(); F->TargetSkeleton = S; return (UFactory*)F; }, UAimOffsetBlendSpace::StaticClass() },
			{ "aim offset 1D", [](FAnimationFactoryTest& T, USkeleton* S) { auto* F = T.MakeFactory<UAimOffsetBlendSpaceFactory1D>(); F->TargetSkeleton = S; return (UFactory*)F; }, UAimOffsetBlendSpace1D::StaticClass() },
			{ "anim blueprint", [](FAnimationFactoryTest& T, USkeleton* S) { auto* F = T.MakeFactory<UAnimBlueprintFactory>(); F->TargetSkeleton = S; return (UFactory*)F; }, UAnimBlueprint::StaticClass() },
		};
		USkeleton* Skeleton = MakeSkeleton(TEXT("SK_Hero"));
		int32 Index = 0;
		for (const FCase& Case : Cases)
		{
			// The running number gives every row its own names, such as Asset0_NoSkeleton and
			// Asset0, so no two creations meet in one package.
			const FString Name = FString::Printf(TEXT("Asset%d"), Index++);
			// The blueprint row is refused as well, because its factory has a null skeleton and is
			// not marked as a template.
			EXPECT_EQ(Create(Case.Make(*this, nullptr), *(Name + TEXT("_NoSkeleton"))), nullptr) << Case.Name;
			UObject* Asset = Create(Case.Make(*this, Skeleton), *Name);
			// The checks below dereference the asset, so a failure here has to end the test.
			ASSERT_NE(Asset, nullptr) << Case.Name;
			// Comparing the class itself rather than casting tells an aim offset from the blend
			// space it derives from.
			EXPECT_EQ(Asset->GetClass(), Case.Expected) << Case.Name;
			EXPECT_EQ(Asset->GetFName(), FName(*Name)) << Case.Name;
			// The casts choose the check that fits. The first seven rows are animation assets with
			// GetSkeleton, while a blueprint is not one and keeps its skeleton in TargetSkeleton.
			if (const UAnimationAsset* Animation = Cast<UAnimationAsset>(Asset)) { EXPECT_EQ(Animation->GetSkeleton(), Skeleton) << Case.Name; }
			if (const UAnimBlueprint* Blueprint = Cast<UAnimBlueprint>(Asset)) { EXPECT_EQ(Blueprint->TargetSkeleton, Skeleton) << Case.Name; }
		}
	}

	TEST_F(FAnimationFactoryTest, MontageAndCompositeStartFromTheirSource)
	{
		USkeleton* Skeleton = MakeSkeleton(TEXT("SK_Hero"));
		UAnimSequenceFactory* SequenceFactory = MakeFactory<UAnimSequenceFactory>();
		SequenceFactory->TargetSkeleton = Skeleton;
		UAnimSequence* Source = Cast<UAnimSequence>(Create(SequenceFactory, TEXT("Swing")));
		ASSERT_NE(Source, nullptr);
		// A sequence fresh from its factory holds a single frame.
		EXPECT_EQ(Source->GetDataModel()->GetNumberOfFrames(), 1);

		UAnimMontageFactory* MontageFactory = MakeFactory<UAnimMontageFactory>();
		MontageFactory->SourceAnimation = Source; // the skeleton comes from the source
		UAnimMontage* Montage = Cast<UAnimMontage>(Create(MontageFactory, TEXT("AM_Swing")));
		ASSERT_NE(Montage, nullptr);
		EXPECT_EQ(Montage->GetSkeleton(), Skeleton);
		// A source animation gives the montage one slot track, one segment that plays the source,
		// and one section. The size checks are ASSERTs because the lines after them index into the
		// arrays.
		ASSERT_EQ(Montage->SlotAnimTracks.Num(), 1);
		EXPECT_EQ(Montage->SlotAnimTracks[0].SlotName, FName(TEXT("DefaultSlot")));
		ASSERT_EQ(Montage->SlotAnimTracks[0].AnimTrack.AnimSegments.Num(), 1);
		EXPECT_EQ(Montage->SlotAnimTracks[0].AnimTrack.AnimSegments[0].GetAnimReference(), Source);
		EXPECT_EQ(Montage->GetNumSections(), 1);

		// With only a skeleton the montage is still created, but it gets no slot and no section,
		// so code using such a montage cannot count on element 0.
		UAnimMontageFactory* EmptyFactory = MakeFactory<UAnimMontageFactory>();
		EmptyFactory->TargetSkeleton = Skeleton;
		UAnimMontage* Empty = Cast<UAnimMontage>(Create(EmptyFactory, TEXT("AM_Empty")));
		ASSERT_NE(Empty, nullptr);
		EXPECT_EQ(Empty->SlotAnimTracks.Num(), 0);
		EXPECT_EQ(Empty->GetNumSections(), 0);

		UAnimCompositeFactory* CompositeFactory = MakeFactory<UAnimCompositeFactory>();
		// The skeleton again comes from the source. A composite has no slots, so the segment goes
		// straight into its single animation track.
		CompositeFactory->SourceAnimation = Source;
		UAnimComposite* Composite = Cast<UAnimComposite>(Create(CompositeFactory, TEXT("AC_Swing")));
		ASSERT_NE(Composite, nullptr);
		EXPECT_EQ(Composite->AnimationTrack.AnimSegments.Num(), 1);
	}

	TEST_F(FAnimationFactoryTest, AnimBlueprintParentAndTemplate)
	{
		UAnimBlueprintFactory* Factory = MakeFactory<UAnimBlueprintFactory>();
		// No skeleton is set here; the template flag is what lets the creation succeed.
		Factory->bTemplate = true;
		UAnimBlueprint* Template = Cast<UAnimBlueprint>(Create(Factory, TEXT("ABP_Template")));
		ASSERT_NE(Template, nullptr);
		EXPECT_TRUE(Template->bIsTemplate);
		// The parent class was not set on the factory, so this is its default.
		EXPECT_EQ(Template->ParentClass.Get(), UAnimInstance::StaticClass());

		// The factory is reused with the template flag still on, so the missing skeleton is not
		// the reason for the null below; the parent class is.
		Factory->ParentClass = USkeleton::StaticClass(); // not an anim instance class
		EXPECT_EQ(Create(Factory, TEXT("ABP_BadParent")), nullptr);
	}
}
