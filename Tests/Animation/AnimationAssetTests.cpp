// The animation asset model: notifies, montage sections and segments, blend-space samples, skeleton
// compatibility, data models and the reflected members tools reach by name.
#include "AnimationTestSupport.h"

#include "AlphaBlend.h"
#include "Animation/AnimComposite.h"
#include "Animation/AnimMontage.h"
#include "Animation/AnimNotifies/AnimNotifyState.h"
#include "Animation/AnimSequence.h"
#include "Animation/BlendSpace1D.h"
#include "Animation/Skeleton.h"
#include "AssetRegistry/AssetData.h"
#include "StandIn/AnimationSeams.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	// Adds asset builders to the shared fixture. They create objects directly with NewObject
	// instead of going through a factory, so a test starts from an asset holding only its class
	// defaults, a skeleton and, for sequence types, a length.
	class FAnimationAssetTest : public FAnimationTest
	{
	protected:
		template <typename T>
		T* MakeAsset(const TCHAR* Name, USkeleton* Skeleton, float Length = 1.0f)
		{
			// The package takes the asset's name, so "Walk" ends up as /Game/Anim/Walk.Walk.
			// MakeSkeleton uses the same folder, so a name should be used once per test across
			// skeletons and assets.
			UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Anim/")) + Name));
			T* Asset = NewObject<T>(Package, T::StaticClass(), FName(Name), RF_Public | RF_Standalone | RF_Transactional);
			Asset->SetSkeleton(Skeleton);
			// Blend spaces have no play length, and the compile-time branch drops a call that
			// would not build for them. Length is therefore ignored for any type not derived from
			// UAnimSequenceBase.
			if constexpr (std::is_base_of_v<UAnimSequenceBase, T>) { Asset->SetPlayLength(Length); }
			return Asset;
		}

		/** A concrete notify-state class (the engine's base is abstract), registered once per process. */
		static UClass* NotifyStateFixtureClass()
		{
			const TCHAR* Path = TEXT("/Script/AnimationTestFixtures.AnimNotifyState_Trail");
			// Looking the class up first keeps a second call from loading the same catalogue entry
			// again.
			if (UClass* Existing = FindObject<UClass>(nullptr, Path)) { return Existing; }
			FString Error;
			// EXPECT is used because the ASSERT macros only work in functions returning void.
			// After a failed load the function carries on, and the lookup below decides what the
			// caller gets.
			EXPECT_TRUE(LoadCatalogueText(TEXT(R"({ "package": "/Script/AnimationTestFixtures", "types": [
				{ "kind": "class", "name": "AnimNotifyState_Trail", "super": "AnimNotifyState" } ] })"), &Error)) << Utf8(Error);
			return FindObject<UClass>(nullptr, Path);
		}

		// The event is linked to the asset but not added to its Notifies array; the caller does
		// that. The asset is needed here because the link ties the time to it.
		static FAnimNotifyEvent MakeNotify(UAnimSequenceBase* Asset, const TCHAR* Name, float Time, int32 Track)
		{
			FAnimNotifyEvent Event;
			Event.Link(Asset, Time);
			Event.NotifyName = FName(Name);
			Event.TrackIndex = Track;
			return Event;
		}
	};

	TEST_F(FAnimationAssetTest, SortNotifiesOrdersByTriggerTimeThenTrackAndKeepsTies)
	{
		UAnimSequence* Sequence = MakeAsset<UAnimSequence>(TEXT("Walk"), MakeSkeleton(TEXT("SK")));
		// The input covers each sorting rule: TrackOne stands before TrackZero at the same 0.2,
		// and the two events at 0.5 on track 0 differ only in their insertion order.
		Sequence->Notifies = { MakeNotify(Sequence, TEXT("Late"), 0.9f, 0), MakeNotify(Sequence, TEXT("TrackOne"), 0.2f, 1),
			MakeNotify(Sequence, TEXT("TrackZero"), 0.2f, 0), MakeNotify(Sequence, TEXT("TieFirst"), 0.5f, 0), MakeNotify(Sequence, TEXT("TieSecond"), 0.5f, 0) };
		Sequence->SortNotifies();
		std::vector<std::string> Names;
		for (const FAnimNotifyEvent& Event : Sequence->Notifies) { Names.push_back(Utf8(Event.NotifyName.ToString())); }
		// Time decides first, then track, so 0.2 on track 0 precedes 0.2 on track 1. TieFirst
		// stays ahead of TieSecond only if the sort is stable.
		EXPECT_EQ(Names, (std::vector<std::string>{ "TrackZero", "TrackOne", "TieFirst", "TieSecond", "Late" }));

		// The refresh after a notify change is only counted.
		Sequence->RefreshCacheData();
		// A count of exactly 1 also shows that making the asset and sorting its notifies did not
		// count as refreshes.
		EXPECT_EQ(Sequence->StandInGetRefreshCount(), 1);
	}

	TEST_F(FAnimationAssetTest, NotifyStateDurationFollowsItsTriggerTime)
	{
		UAnimSequence* Sequence = MakeAsset<UAnimSequence>(TEXT("Run"), MakeSkeleton(TEXT("SK")));
		FAnimNotifyEvent Event = MakeNotify(Sequence, TEXT("Trail"), 0.25f, 0);
		EXPECT_FLOAT_EQ(Event.GetDuration(), 0.0f); // a plain notify has no duration
		// Setting a state class is what turns the event into one with a duration. It has to come
		// before SetDuration for the value to be read back.
		Event.NotifyStateClass = NewObject<UAnimNotifyState>(Sequence, NotifyStateFixtureClass());
		Event.SetDuration(0.5f);
		EXPECT_FLOAT_EQ(Event.GetDuration(), 0.5f);
		// Moving the start carries the end along: the duration stays 0.5, so the end goes from
		// 0.75 to 1.25.
		Event.SetTime(0.75f);
		EXPECT_FLOAT_EQ(Event.GetTriggerTime(), 0.75f);
		EXPECT_FLOAT_EQ(Event.GetDuration(), 0.5f);
		// The sequence is only 1.0 long, so the end link is not clamped to the play length.
		EXPECT_FLOAT_EQ(Event.EndLink.GetTime(), 1.25f);

		// The second call has to leave the existing track alone; one that always appended would
		// give two tracks.
		Sequence->InitializeNotifyTrack();
		Sequence->InitializeNotifyTrack();
		ASSERT_EQ(Sequence->AnimNotifyTracks.Num(), 1);
		EXPECT_EQ(Sequence->AnimNotifyTracks[0].TrackName, FName(TEXT("1")));
	}

	TEST_F(FAnimationAssetTest, MontageSlotsSectionsAndSegmentLengths)
	{
		USkeleton* Skeleton = MakeSkeleton(TEXT("SK"));
		UAnimMontage* Montage = MakeAsset<UAnimMontage>(TEXT("AM_Attack"), Skeleton);
		UAnimSequence* Swing = MakeAsset<UAnimSequence>(TEXT("Swing"), Skeleton, 2.0f);
		EXPECT_EQ(Montage->SlotAnimTracks.Num(), 0);
		FSlotAnimationTrack& Track = Montage->AddSlot(FName(TEXT("UpperBody")));
		EXPECT_EQ(Track.SlotName, FName(TEXT("UpperBody")));

		// The return value is the index of the new section, or INDEX_NONE when the name is
		// refused.
		EXPECT_EQ(Montage->AddAnimCompositeSection(FName(TEXT("Start")), 0.0f), 0);
		EXPECT_EQ(Montage->AddAnimCompositeSection(FName(TEXT("Loop")), 1.5f), 1);
		EXPECT_EQ(Montage->AddAnimCompositeSection(FName(TEXT("start")), 2.0f), INDEX_NONE); // names compare without case
		EXPECT_EQ(Montage->AddAnimCompositeSection(NAME_None, 2.0f), INDEX_NONE);
		EXPECT_FLOAT_EQ(Montage->CompositeSections[1].GetTime(), 1.5f);
		EXPECT_TRUE(Montage->CompositeSections[0].NextSectionName.IsNone()); // no automatic chaining

		FAnimSegment Segment;
		// Setting the reference also fills in the segment's range, so the end time becomes the 2.0
		// length of Swing.
		Segment.SetAnimReference(Swing, true);
		EXPECT_FLOAT_EQ(Segment.AnimEndTime, 2.0f);
		Segment.LoopingCount = 3;
		Segment.AnimPlayRate = 2.0f;
		// The length is the range times the loops, divided by the rate: 2.0 * 3 / 2.0 = 3.0, with
		// the sequence's own rate scale still at its default.
		EXPECT_FLOAT_EQ(Segment.GetLength(), 3.0f);
		Swing->RateScale = 0.0f; // a zero rate does not divide by zero
		// The segment rate and the sequence rate multiply to 2.0 * 0.0 = 0, and the whole product
		// is then treated as 1. The segment's own rate of 2.0 drops out as well, which leaves 2.0
		// * 3 = 6.0.
		EXPECT_FLOAT_EQ(Segment.GetLength(), 6.0f);
	}

	TEST_F(FAnimationAssetTest, BlendSpaceSamplesRespectRangesAndDuplicates)
	{
		USkeleton* Skeleton = MakeSkeleton(TEXT("SK"));
		UBlendSpace* Space = MakeAsset<UBlendSpace>(TEXT("BS_Move"), Skeleton);
		UAnimSequence* Walk = MakeAsset<UAnimSequence>(TEXT("Walk"), Skeleton);
		// Only the x range is widened. The y axis keeps its default range, which admits 50 and 60
		// but not -1.
		Space->BlendParameters[0].Max = 600.0f;

		EXPECT_EQ(Space->AddSample(Walk, FVector(300.0, 50.0, 0.0)), 0);
		EXPECT_EQ(Space->AddSample(Walk, FVector(300.0, 50.0, 0.0)), INDEX_NONE) << "duplicate position";
		EXPECT_EQ(Space->AddSample(Walk, FVector(700.0, 0.0, 0.0)), INDEX_NONE) << "outside x range";
		EXPECT_EQ(Space->AddSample(Walk, FVector(0.0, -1.0, 0.0)), INDEX_NONE) << "outside y range";
		// A different y is enough to make a new position in a 2D space. The index is 1 because the
		// three refused samples took no slot.
		EXPECT_EQ(Space->AddSample(Walk, FVector(300.0, 60.0, 0.0)), 1);

		EXPECT_FALSE(Space->EditSampleValue(1, FVector(300.0, 50.0, 0.0))) << "onto another sample";
		EXPECT_TRUE(Space->EditSampleValue(1, FVector(450.0, 0.0, 0.0)));
		EXPECT_TRUE(Space->EditSampleValue(1, FVector(450.0, 0.0, 0.0))) << "a sample may stay where it is";
		// An index past the end makes the edit fail and return false.
		EXPECT_FALSE(Space->EditSampleValue(5, FVector(1.0, 1.0, 0.0)));
		EXPECT_FALSE(Space->IsValidBlendSampleIndex(-1));
		// Two samples exist, at 0 and 1, so 2 is the first invalid index.
		EXPECT_FALSE(Space->DeleteSample(2));
		// Deleting sample 0 moves the other one down, so the sample at x 450 is now index 0.
		// Indices kept from before a deletion are stale.
		EXPECT_TRUE(Space->DeleteSample(0));
		ASSERT_EQ(Space->GetNumberOfBlendSamples(), 1);
		EXPECT_DOUBLE_EQ(Space->GetBlendSample(0).SampleValue.X, 450.0);

		// A 1D space looks at x only: a different y is still the same position.
		UBlendSpace1D* Line = MakeAsset<UBlendSpace1D>(TEXT("BS_Line"), Skeleton);
		EXPECT_EQ(Line->AddSample(Walk, FVector(10.0, 0.0, 0.0)), 0);
		EXPECT_EQ(Line->AddSample(Walk, FVector(10.0, 500.0, 0.0)), INDEX_NONE);
	}

	TEST_F(FAnimationAssetTest, BlendParametersAreAReflectedFixedArray)
	{
		UBlendSpace* Space = MakeAsset<UBlendSpace>(TEXT("BS_Aim"), MakeSkeleton(TEXT("SK")));
		FStructProperty* Property = CastField<FStructProperty>(UBlendSpace::StaticClass()->FindPropertyByName(FName(TEXT("BlendParameters"))));
		ASSERT_NE(Property, nullptr);
		EXPECT_EQ(Property->ArrayDim, 3);
		// The second argument selects the array element. The pointer leads into Space itself, so
		// the write below is visible through GetBlendParameter(1).
		FBlendParameter* Second = Property->ContainerPtrToValuePtr<FBlendParameter>(Space, 1);
		Second->DisplayName = TEXT("Pitch");
		EXPECT_EQ(Utf8(Space->GetBlendParameter(1).DisplayName), "Pitch");
	}

	TEST_F(FAnimationAssetTest, SkeletonCompatibilityIsSameOrDeclaredBothWays)
	{
		USkeleton* Hero = MakeSkeleton(TEXT("SK_Hero"));
		USkeleton* Villain = MakeSkeleton(TEXT("SK_Villain"));
		USkeleton* Other = MakeSkeleton(TEXT("SK_Other"));
		EXPECT_TRUE(Hero->IsCompatibleForEditor(Hero));
		EXPECT_FALSE(Hero->IsCompatibleForEditor(Villain));
		EXPECT_FALSE(Hero->IsCompatibleForEditor(static_cast<const USkeleton*>(nullptr)));
		// One declaration covers both directions, as the next two checks show, and leaves Other
		// unrelated.
		DeclareSkeletonsCompatible(Hero, Villain);
		EXPECT_TRUE(Hero->IsCompatibleForEditor(Villain));
		EXPECT_TRUE(Villain->IsCompatibleForEditor(Hero));
		EXPECT_FALSE(Villain->IsCompatibleForEditor(Other));

		// Assets are checked through their registry tag, which names the skeleton in export form.
		UAnimSequence* Walk = NewObject<UAnimSequence>(CreatePackage(TEXT("/Game/Anim/Walk")), UAnimSequence::StaticClass(), FName(TEXT("Walk")), RF_Public | RF_Standalone);
		// The skeleton has to be set before the FAssetData is built, since the tags are gathered
		// from the object at that moment.
		Walk->SetSkeleton(Villain);
		const FAssetData Data(Walk);
		// Walk uses Villain's skeleton, so Hero accepts it only through the declaration above,
		// while Other has none.
		EXPECT_TRUE(Hero->IsCompatibleForEditor(Data));
		EXPECT_FALSE(Other->IsCompatibleForEditor(Data));
		EXPECT_FALSE(Hero->IsCompatibleForEditor(FAssetData())) << "an asset without a skeleton tag";
	}

	TEST_F(FAnimationAssetTest, SkeletonSlotsAndNotifyNames)
	{
		USkeleton* Skeleton = MakeSkeleton(TEXT("SK"));
		EXPECT_FALSE(Skeleton->ContainsSlotName(FName(TEXT("UpperBody"))));
		Skeleton->RegisterSlotNode(FName(TEXT("UpperBody")));
		// Registering a name twice must not add it twice: one group holding one slot name remains.
		Skeleton->RegisterSlotNode(FName(TEXT("UpperBody")));
		EXPECT_TRUE(Skeleton->ContainsSlotName(FName(TEXT("UpperBody"))));
		ASSERT_EQ(Skeleton->SlotGroups.Num(), 1);
		EXPECT_EQ(Skeleton->SlotGroups[0].SlotNames.Num(), 1);
		Skeleton->AddNewAnimationNotify(FName(TEXT("Footstep")));
		Skeleton->AddNewAnimationNotify(FName(TEXT("Footstep")));
		EXPECT_EQ(Skeleton->AnimationNotifies.Num(), 1);
	}

	TEST_F(FAnimationAssetTest, DataModelCanBeSwitchedOffByTheFixture)
	{
		UAnimSequence* Sequence = MakeAsset<UAnimSequence>(TEXT("Idle"), MakeSkeleton(TEXT("SK")), 2.0f);
		ASSERT_NE(Sequence->GetDataModel(), nullptr);
		// Two seconds give 60 frames, which is 30 frames per second.
		EXPECT_EQ(Sequence->GetDataModel()->GetNumberOfFrames(), 60);
		// The switch is not tied to one sequence: the object that returned a model just above now
		// returns null.
		SetAnimationDataModelAvailable(false);
		EXPECT_EQ(Sequence->GetDataModel(), nullptr);
	}

	TEST_F(FAnimationAssetTest, AlphaBlendOptionIsFoundByShortAndQualifiedName)
	{
		UEnum* Enum = StaticEnum<EAlphaBlendOption>();
		ASSERT_NE(Enum, nullptr);
		// The lookup accepts the bare name as well as the one prefixed with the enum type, and
		// gives INDEX_NONE for an unknown name. The reverse lookup returns the bare form.
		EXPECT_EQ(Enum->GetValueByNameString(TEXT("Cubic")), (int64)EAlphaBlendOption::Cubic);
		EXPECT_EQ(Enum->GetValueByNameString(TEXT("EAlphaBlendOption::HermiteCubic")), (int64)EAlphaBlendOption::HermiteCubic);
		EXPECT_EQ(Enum->GetValueByNameString(TEXT("NoSuchCurve")), INDEX_NONE);
		EXPECT_EQ(Utf8(Enum->GetNameStringByValue((int64)EAlphaBlendOption::Linear)), "Linear");
	}
}
