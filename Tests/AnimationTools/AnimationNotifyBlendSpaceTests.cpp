// manage_animation on notifies (named and by class, tracks, removal) and on blend-space axes and samples.
#include "../BlueprintTools/BlueprintToolsTestSupport.h"

#include "Animation/AnimMontage.h"
#include "Animation/AnimSequence.h"
#include "Animation/BlendSpace.h"
#include "Animation/BlendSpace1D.h"
#include "Animation/Skeleton.h"
#include "Animation/OrvaneAIAnimationTools.h"
#include "Animation/AnimNotifies/AnimNotify.h"
#include "Animation/AnimNotifies/AnimNotifyState.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/Package.h"

// Sends lists of JSON operations to the animation tool's handler and checks both the answer and
// the asset it changed. Two small notify classes give the handler something to find by class name,
// one for a moment and one for a span of time. The fixture makes a skeleton, a sequence and a
// montage, and its helpers run a list on one asset and read the result at an operation's position.
// A call can succeed as a whole while single operations in it are refused, so the tests read the
// error codes one by one.
class UAnimNotify_TestStep : public UAnimNotify
{
	DECLARE_CLASS(UAnimNotify_TestStep, UAnimNotify, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimationToolsTests"), NO_API)
public:
	UAnimNotify_TestStep() = default;
};

// The kind of notify that lasts for a time. It is used without a duration to show the length that
// is filled in.
class UAnimNotifyState_TestTrail : public UAnimNotifyState
{
	// Written by hand in place of a generated header. The macro gives the class its StaticClass
	// and package, and needs the matching IMPLEMENT_CLASS below.
	DECLARE_CLASS(UAnimNotifyState_TestTrail, UAnimNotifyState, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimationToolsTests"), NO_API)
public:
	UAnimNotifyState_TestTrail() = default;
};

IMPLEMENT_CLASS(UAnimNotify_TestStep)
IMPLEMENT_CLASS(UAnimNotifyState_TestTrail)

using namespace BlueprintToolsTest;

namespace
{
	class FAnimationEditTest : public FBlueprintToolsTest
	{
	protected:
		void SetUp() override
		{
			FBlueprintToolsTest::SetUp();
			Skeleton = Make<USkeleton>(TEXT("SK_Hero"));
			Walk = Make<UAnimSequence>(TEXT("A_Walk"));
			Walk->SetSkeleton(Skeleton);
			Walk->SetPlayLength(2.0f);
			Montage = Make<UAnimMontage>(TEXT("AM_Attack"));
			Montage->SetSkeleton(Skeleton);
			// Three seconds, so the notify times of 1.5 and 2 used below lie inside the montage.
			Montage->SetPlayLength(3.0f);
		}

		template <typename Type>
		Type* Make(const TCHAR* Name)
		{
			// Package and object get the same name, which gives paths such as
			// /Game/Anim/A_Walk.A_Walk. The table of montage rows spells that path out, so the
			// folder cannot change here alone.
			return NewObject<Type>(CreatePackage(*(FString(TEXT("/Game/Anim/")) + Name)), Type::StaticClass(), FName(Name), RF_Public | RF_Standalone | RF_Transactional);
		}

		// Operations is pasted into the request as it stands, so it must be a complete JSON array.
		// The asset is passed by its path, not by pointer.
		FToolAnswer Run(const UObject* Asset, const FString& Operations)
		{
			return CallWithText(&FOrvaneAIModule::HandleManageAnimation,
				FString::Printf(TEXT("{\"asset\": \"%s\", \"operations\": %s}"), *Asset->GetPathName(), *Operations));
		}

		static TSharedPtr<FJsonObject> ResultAt(const FToolAnswer& Answer, int32 Index)
		{
			// Results stand in the order of the operations. Index is not checked here, so it must
			// lie inside the list that was sent.
			return Answer.Data->GetArrayField(TEXT("results"))[Index]->AsObject();
		}

		static std::string Code(const FToolAnswer& Answer, int32 Index)
		{
			// An accepted operation gives an empty string, and the row tables use "" to mean
			// success.
			return Utf8(ResultAt(Answer, Index)->GetStringField(TEXT("error_code")));
		}

		USkeleton* Skeleton = nullptr;
		UAnimSequence* Walk = nullptr;
		UAnimMontage* Montage = nullptr;
	};
}

TEST_F(FAnimationEditTest, NamedAndClassNotifiesOnTracks)
{
	// Seven operations, of which 0, 1, 2 and 6 are accepted. Number 3 gives a duration to a notify
	// without one, 4 names a class that is no notify, and 5 names the abstract base.
	const FToolAnswer Answer = Run(Montage, TEXT("[{\"action\":\"add_notify\",\"name\":\"Footstep\",\"time\":1.5,\"track\":1},")
		TEXT("{\"action\":\"add_notify\",\"name\":\"Footstep\",\"time\":0.5,\"track\":0},")
		TEXT("{\"action\":\"add_notify\",\"notify_class\":\"AnimNotifyState_TestTrail\",\"name\":\"Ignored\"},")
		TEXT("{\"action\":\"add_notify\",\"notify_class\":\"AnimNotify_TestStep\",\"duration\":0.5},")
		TEXT("{\"action\":\"add_notify\",\"notify_class\":\"Actor\"},")
		TEXT("{\"action\":\"add_notify\",\"notify_class\":\"AnimNotify\"},")
		TEXT("{\"action\":\"add_notify\",\"notify_class\":\"AnimNotify_TestStep\",\"time\":2}]"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_succeeded")), 4) << Utf8(Answer.Raw);
	// For a notify made by class the given name "Ignored" is dropped. The name comes from the
	// class, without its AnimNotifyState_ prefix.
	EXPECT_EQ(Utf8(ResultAt(Answer, 2)->GetStringField(TEXT("name"))), "TestTrail");
	EXPECT_EQ(Code(Answer, 5), "NOTIFY_CLASS_NOT_FOUND") << "the abstract base class cannot be instanced";
	EXPECT_EQ(Utf8(ResultAt(Answer, 6)->GetStringField(TEXT("name"))), "TestStep");
	EXPECT_FALSE(ResultAt(Answer, 0)->HasField(TEXT("duration")));
	// A named notify is also entered in the skeleton's list of names.
	EXPECT_TRUE(Skeleton->AnimationNotifies.Contains(FName(TEXT("Footstep"))));
	// No duration was given, so a state notify gets 0.1 seconds. The tolerance allows for the
	// value having been stored as a float.
	EXPECT_NEAR(ResultAt(Answer, 2)->GetNumberField(TEXT("duration")), 0.1, 1e-6);
	EXPECT_EQ(Code(Answer, 3), "NOTIFY_CLASS_MISMATCH");
	EXPECT_EQ(Code(Answer, 4), "NOTIFY_CLASS_NOT_FOUND");
	// Asking for track 1 on a montage with fewer tracks adds the missing one. Track names count
	// from 1, so index 1 is called "2".
	EXPECT_EQ(Montage->AnimNotifyTracks.Num(), 2);
	EXPECT_EQ(Montage->AnimNotifyTracks[1].TrackName, FName(TEXT("2")));
	ASSERT_EQ(Montage->Notifies.Num(), 4);
	EXPECT_FLOAT_EQ(Montage->Notifies[0].GetTriggerTime(), 0.0f) << "sorted by time after the batch";
	// Sorted by time the list is the trail at 0, Footstep at 0.5, Footstep at 1.5 and TestStep at
	// 2. Index 2 is therefore the one placed on track 1.
	EXPECT_EQ(Montage->Notifies[2].TrackIndex, 1);
	// The asset is refreshed once for the whole list, not once for each operation.
	EXPECT_EQ(Montage->StandInGetRefreshCount(), 1);

	const TArray<TSharedPtr<FJsonValue>> Described = AnimAssetHelpers::DescribeAsset(Montage)->GetArrayField(TEXT("notifies"));
	// A state notify is described under its own key and carries no name, so a reader can tell the
	// kinds apart by the field.
	EXPECT_TRUE(Described[0]->AsObject()->HasField(TEXT("notify_state_class")));
	EXPECT_FALSE(Described[0]->AsObject()->HasField(TEXT("name")));
	EXPECT_EQ(Utf8(Described[1]->AsObject()->GetStringField(TEXT("name"))), "Footstep");
	EXPECT_EQ(Utf8(Described[3]->AsObject()->GetStringField(TEXT("notify_class"))), "AnimNotify_TestStep");

	// Time 1.0 matches neither Footstep, while 1.505 is near enough to 1.5. That removal leaves
	// three notifies, so index 3 is out of range, even with a name that still exists. The last
	// operation takes the Footstep at 0.5.
	const FToolAnswer Removal = Run(Montage, TEXT("[{\"action\":\"remove_notify\",\"name\":\"footstep\",\"time\":1.0},")
		TEXT("{\"action\":\"remove_notify\",\"name\":\"FOOTSTEP\",\"time\":1.505},{\"action\":\"remove_notify\",\"index\":3,\"name\":\"Footstep\"},")
		TEXT("{\"action\":\"remove_notify\",\"name\":\"Footstep\"}]"));
	EXPECT_EQ(Utf8(ResultAt(Removal, 0)->GetStringField(TEXT("error"))), "No notify named 'footstep' at that time");
	EXPECT_EQ(ResultAt(Removal, 1)->GetNumberField(TEXT("removed")), 1);
	EXPECT_EQ(Code(Removal, 2), "INDEX_OUT_OF_RANGE");
	EXPECT_EQ(ResultAt(Removal, 3)->GetNumberField(TEXT("removed")), 1);
	// Four notifies less the two removed. The two made by class remain.
	EXPECT_EQ(Montage->Notifies.Num(), 2);
}

TEST_F(FAnimationEditTest, BlendSpaceAxesAndSamples)
{
	UBlendSpace* Space = Make<UBlendSpace>(TEXT("BS_Move"));
	Space->SetSkeleton(Skeleton);
	USkeleton* Other = Make<USkeleton>(TEXT("SK_Other"));
	UAnimSequence* Foreign = Make<UAnimSequence>(TEXT("A_Foreign"));
	Foreign->SetSkeleton(Other);
	// A copy by value, so that it still holds the old axis after the call.
	const FBlendParameter YBefore = Space->BlendParameters[1];
	const FToolAnswer Answer = Run(Space, FString::Printf(TEXT("[{\"action\":\"set_axis\",\"axis\":\"x\",\"name\":\"Speed\",\"min\":0,\"max\":600,\"grid_divisions\":0},")
		TEXT("{\"action\":\"add_sample\",\"animation\":\"%s\",\"x\":300},{\"action\":\"edit_sample\",\"index\":0,\"x\":450},")
		TEXT("{\"action\":\"add_sample\",\"animation\":\"%s\",\"x\":100},{\"action\":\"remove_sample\",\"index\":1},")
		TEXT("{\"action\":\"add_notify\",\"name\":\"X\"},{\"action\":\"set_axis\",\"axis\":\"Y\"}]"), *Walk->GetPathName(), *Foreign->GetPathName()));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Utf8(ResultAt(Answer, 0)->GetStringField(TEXT("axis"))), "x");
	EXPECT_EQ(Utf8(Space->BlendParameters[0].DisplayName), "Speed");
	EXPECT_FLOAT_EQ(Space->BlendParameters[0].Max, 600.0f);
	// Zero divisions were asked for, and the grid is raised to at least one.
	EXPECT_EQ(Space->BlendParameters[0].GridNum, 1);
	EXPECT_EQ(ResultAt(Answer, 1)->GetNumberField(TEXT("index")), 0);
	EXPECT_TRUE(ResultAt(Answer, 2)->GetBoolField(TEXT("success"))) << Utf8(Answer.Raw);
	ASSERT_EQ(Space->GetNumberOfBlendSamples(), 1);
	// The sample was added at 300 and moved to 450 by the edit in the same list, so later
	// operations see the work of earlier ones.
	EXPECT_DOUBLE_EQ(Space->GetBlendSample(0).SampleValue.X, 450.0);
	EXPECT_EQ(Code(Answer, 3), "SKELETON_MISMATCH");
	// The foreign sample was refused, so only index 0 exists when the removal of index 1 runs.
	EXPECT_EQ(Code(Answer, 4), "INDEX_OUT_OF_RANGE");
	EXPECT_EQ(Utf8(ResultAt(Answer, 5)->GetStringField(TEXT("error"))), "notify ops apply to anim sequences and montages");
	// An axis update that names nothing changes nothing of the axis.
	EXPECT_TRUE(ResultAt(Answer, 6)->GetBoolField(TEXT("success")));
	EXPECT_EQ(Space->BlendParameters[1].DisplayName, YBefore.DisplayName);
	EXPECT_FLOAT_EQ(Space->BlendParameters[1].Min, YBefore.Min);
	EXPECT_FLOAT_EQ(Space->BlendParameters[1].Max, YBefore.Max);
	EXPECT_EQ(Space->BlendParameters[1].GridNum, 4);

	// An axis spans a range: a minimum at or above its maximum (given, or kept from before) is refused and changes nothing.
	for (const TCHAR* Empty : { TEXT("\"min\":10,\"max\":10"), TEXT("\"min\":700"), TEXT("\"max\":-1"), TEXT("\"min\":-3e38,\"max\":3e38") })
	{
		// The axis is 0 to 600 at this point. 10 to 10 is empty, 700 lies above the kept maximum
		// and -1 below the kept minimum. In the last case both ends fit in a float but their
		// distance, 6e38, does not.
		EXPECT_EQ(Code(Run(Space, FString::Printf(TEXT("[{\"action\":\"set_axis\",\"axis\":\"x\",%s}]"), Empty)), 0), "INVALID_VALUE") << Utf8(Empty);
	}
	EXPECT_FLOAT_EQ(Space->BlendParameters[0].Min, 0.0f);
	EXPECT_FLOAT_EQ(Space->BlendParameters[0].Max, 600.0f);

	UBlendSpace1D* Line = Make<UBlendSpace1D>(TEXT("BS_Line"));
	// A one-dimensional blend space has only the x axis.
	EXPECT_EQ(Code(Run(Line, TEXT("[{\"action\":\"set_axis\",\"axis\":\"y\"}]")), 0), "INVALID_AXIS");
	const FToolAnswer OnMontage = Run(Montage, TEXT("[{\"action\":\"add_sample\"}]"));
	EXPECT_EQ(Utf8(ResultAt(OnMontage, 0)->GetStringField(TEXT("error"))), "'add_sample' applies to a blend space (this asset is a AnimMontage)");
}

// Each row is one operation on the montage; a refused row leaves the asset as it was.
TEST_F(FAnimationEditTest, MontageInputIsBoundedAndNamesMustExist)
{
	// Loop and Outro both lead on to Intro, so the removal of Intro in the last row has two links
	// to clear.
	ASSERT_TRUE(Run(Montage, TEXT("[{\"action\":\"add_section\",\"name\":\"Intro\"},{\"action\":\"add_section\",\"name\":\"Loop\",\"start_time\":1,\"next_section\":\"Intro\"},")
		TEXT("{\"action\":\"add_section\",\"name\":\"Outro\",\"start_time\":2,\"next_section\":\"Intro\"}]")).bSuccess);
	// Code is the expected error code, or empty when the operation must be accepted.
	struct FRow { const TCHAR* Operation; const char* Code; };
	const FRow Rows[] = {
		// A far notify track would add every track up to it (300000 tracks: seconds of work and a 22 MB package).
		{ TEXT("{\"action\":\"add_notify\",\"name\":\"Hit\",\"track\":300000}"), "INVALID_VALUE" },
		// A negative track is the first one.
		{ TEXT("{\"action\":\"add_notify\",\"name\":\"Hit\",\"track\":-1}"), "" },
		{ TEXT("{\"action\":\"add_notify\",\"name\":\"Hit\",\"track\":1e20}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"add_notify\",\"name\":\"Hit\",\"track\":1}"), "" },
		// Whole numbers out of range are refused, never stored or converted with undefined behaviour.
		{ TEXT("{\"action\":\"set_sync_group\",\"group\":\"Feet\",\"slot_index\":-1}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"add_segment\",\"animation\":\"/Game/Anim/A_Walk.A_Walk\",\"loop_count\":1e20}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"remove_notify\",\"index\":1e20,\"name\":\"Hit\"}"), "INVALID_VALUE" },
		// A position computed from accepted numbers is checked like them: 3.4e38 played twice ends past float range.
		{ TEXT("{\"action\":\"add_segment\",\"animation\":\"/Game/Anim/A_Walk.A_Walk\",\"end_time\":3.4e38,\"loop_count\":2}"), "INVALID_VALUE" },
		// The empty name (also spelt None) names no section: nothing is added, so nothing succeeds.
		{ TEXT("{\"action\":\"add_section\",\"name\":\"\"}"), "INVALID_NAME" },
		{ TEXT("{\"action\":\"add_section\",\"name\":\"None\"}"), "INVALID_NAME" },
		{ TEXT("{\"action\":\"add_section\",\"name\":\"nOnE\"}"), "INVALID_NAME" },
		// Sections link only to sections that exist.
		{ TEXT("{\"action\":\"add_section\",\"name\":\"Dead\",\"next_section\":\"Missing\"}"), "SECTION_NOT_FOUND" },
		{ TEXT("{\"action\":\"set_section_next\",\"section\":\"Loop\",\"next_section\":\"Missing\"}"), "SECTION_NOT_FOUND" },
		{ TEXT("{\"action\":\"remove_section\",\"name\":\"Intro\"}"), "" },
	};
	for (const FRow& Row : Rows)
	{
		// The rows run one by one on the same montage, so accepted rows add up. The call itself
		// succeeds even when its single operation is refused, and the error code shows the
		// outcome.
		const FToolAnswer Answer = Run(Montage, FString::Printf(TEXT("[%s]"), Row.Operation));
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		const TSharedPtr<FJsonObject> Result = ResultAt(Answer, 0);
		EXPECT_EQ(Utf8(Result->GetStringField(TEXT("error_code"))), Row.Code) << Utf8(Row.Operation) << "\n" << Utf8(Answer.Raw);
	}
	// Track -1 became track 0 and track 1 was added for the other Hit, which makes two. The
	// refused far tracks added none.
	EXPECT_EQ(Montage->AnimNotifyTracks.Num(), 2);
	ASSERT_EQ(Montage->Notifies.Num(), 2);
	// Neither Hit gives a time, so both have the same one, and the sort must keep them in the
	// order they were added.
	EXPECT_EQ(Montage->Notifies[0].TrackIndex, 0);
	EXPECT_EQ(Montage->Notifies[1].TrackIndex, 1);
	EXPECT_EQ(Montage->SyncSlotIndex, 0);
	// Either no slot track or an empty one will do. The count is tested first, so the index is
	// used only when a track exists.
	EXPECT_TRUE(Montage->SlotAnimTracks.Num() == 0 || Montage->SlotAnimTracks[0].AnimTrack.AnimSegments.Num() == 0);
	// Three sections were made and Intro was removed. The refused names, and "Dead" with its
	// missing link, must not have left a section behind.
	ASSERT_EQ(Montage->CompositeSections.Num(), 2);
	for (const FCompositeSection& Section : Montage->CompositeSections)
	{
		EXPECT_TRUE(Section.NextSectionName.IsNone()) << "a removed section is no section's next: " << Utf8(Section.SectionName.ToString());
	}
}

// A partial update of a blend space keeps every value that it does not name.
TEST_F(FAnimationEditTest, BlendSpacePartialUpdatesKeepWhatTheyDoNotName)
{
	UBlendSpace* Space = Make<UBlendSpace>(TEXT("BS_Partial"));
	// The skeleton is set first because a sample must have the same skeleton as its blend space.
	Space->SetSkeleton(Skeleton);
	ASSERT_TRUE(Run(Space, FString::Printf(TEXT("[{\"action\":\"set_axis\",\"axis\":\"x\",\"name\":\"Speed\",\"min\":-100,\"max\":600},")
		TEXT("{\"action\":\"set_axis\",\"axis\":\"y\",\"name\":\"Direction\",\"min\":-180,\"max\":180},")
		TEXT("{\"action\":\"add_sample\",\"animation\":\"%s\",\"x\":300,\"y\":90}]"), *Walk->GetPathName())).bSuccess);
	struct FRow { const TCHAR* Operation; };
	const FRow Rows[] = {
		{ TEXT("{\"action\":\"edit_sample\",\"index\":0,\"x\":450}") },
		{ TEXT("{\"action\":\"set_axis\",\"axis\":\"x\",\"max\":900}") },
		{ TEXT("{\"action\":\"set_axis\",\"axis\":\"y\",\"name\":\"Heading\"}") },
		{ TEXT("{\"action\":\"edit_sample\",\"index\":1e20,\"x\":1}") },
	};
	for (const FRow& Row : Rows)
	{
		const FToolAnswer Answer = Run(Space, FString::Printf(TEXT("[%s]"), Row.Operation));
		// The last row asks for index 1e20 and is refused, yet the call still succeeds. Its x of 1
		// must not reach the sample.
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	}
	// 450 comes from the first row. A value of 1 would mean that the out-of-range index had been
	// turned into 0.
	EXPECT_DOUBLE_EQ(Space->GetBlendSample(0).SampleValue.X, 450.0);
	EXPECT_DOUBLE_EQ(Space->GetBlendSample(0).SampleValue.Y, 90.0) << "y stays where it was";
	EXPECT_EQ(Utf8(Space->BlendParameters[0].DisplayName), "Speed");
	// The second row names only the maximum, which goes from 600 to 900 while the minimum stays at
	// -100.
	EXPECT_FLOAT_EQ(Space->BlendParameters[0].Min, -100.0f);
	EXPECT_FLOAT_EQ(Space->BlendParameters[0].Max, 900.0f);
	EXPECT_EQ(Utf8(Space->BlendParameters[1].DisplayName), "Heading");
	// Renaming the axis to "Heading" must leave its range of -180 to 180 as it was.
	EXPECT_FLOAT_EQ(Space->BlendParameters[1].Min, -180.0f);
	EXPECT_FLOAT_EQ(Space->BlendParameters[1].Max, 180.0f);
}
