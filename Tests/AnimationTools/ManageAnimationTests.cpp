// manage_animation and the animation asset record: montage slots, segments, sections and sync group, composite
// segments, and the JSON description of each asset kind.
#include "../BlueprintTools/BlueprintToolsTestSupport.h"

#include "Animation/AnimComposite.h"
#include "Animation/AnimMontage.h"
#include "Animation/AnimSequence.h"
#include "Animation/BlendSpace.h"
#include "Animation/BlendSpace1D.h"
#include "Animation/Skeleton.h"
#include "Animation/OrvaneAIAnimationTools.h"
#include "UObject/Package.h"

using namespace BlueprintToolsTest;

namespace
{
	// Fixture with a skeleton, a two-second sequence and an empty montage bound to that skeleton.
	// Tests send operations to the handler as JSON, then check both the answer and the asset
	// object itself, so a result that reports success without changing the asset is caught.
	class FManageAnimationTest : public FBlueprintToolsTest
	{
	protected:
		void SetUp() override
		{
			FBlueprintToolsTest::SetUp();
			Skeleton = Make<USkeleton>(TEXT("SK_Hero"));
			Walk = Make<UAnimSequence>(TEXT("A_Walk"));
			Walk->SetSkeleton(Skeleton);
			// Expected start positions derive from this length: a whole segment at rate 1 lasts 2
			// seconds, so one appended after it starts at 2.0.
			Walk->SetPlayLength(2.0f);
			Montage = Make<UAnimMontage>(TEXT("AM_Attack"));
			Montage->SetSkeleton(Skeleton);
		}

		// Gives each asset a package named after it, so that GetPathName yields a full object path
		// such as /Game/Anim/A_Walk.A_Walk, which the requests use to name the asset.
		template <typename Type>
		Type* Make(const TCHAR* Name)
		{
			return NewObject<Type>(CreatePackage(*(FString(TEXT("/Game/Anim/")) + Name)), Type::StaticClass(), FName(Name), RF_Public | RF_Standalone | RF_Transactional);
		}

		// Operations is pasted in unquoted, so it must be the text of a whole JSON array. Asset is
		// dereferenced for its path and must not be null.
		FToolAnswer Run(const UObject* Asset, const FString& Operations)
		{
			return CallWithText(&FOrvaneAIModule::HandleManageAnimation,
				FString::Printf(TEXT("{\"asset\": \"%s\", \"operations\": %s}"), *Asset->GetPathName(), *Operations));
		}

		// Index counts results, not request entries: an entry that is no JSON object gets no
		// result, and later ones move up by one. An index past the end trips the array's bounds
		// check instead of failing a single expectation.
		static TSharedPtr<FJsonObject> ResultAt(const FToolAnswer& Answer, int32 Index)
		{
			return Answer.Data->GetArrayField(TEXT("results"))[Index]->AsObject();
		}

		// Joins the keys in the map's own order, so comparing with one string checks which fields
		// exist and also the order in which they were written.
		static std::string Keys(const TSharedPtr<FJsonObject>& Object)
		{
			TArray<FString> Names;
			Object->Values.GetKeys(Names);
			return Utf8(FString::Join(Names, TEXT(",")));
		}

		// The garbage collector does not see plain pointers like these; the objects rely on the
		// RF_Standalone flag given in Make.
		USkeleton* Skeleton = nullptr;
		UAnimSequence* Walk = nullptr;
		UAnimMontage* Montage = nullptr;
	};
}

// Calls DescribeAsset directly, without a request. Adding, dropping or moving a field in a record
// changes its key string and has to be matched here.
TEST_F(FManageAnimationTest, DescribesEachAssetKind)
{
	const TSharedPtr<FJsonObject> MontageRecord = AnimAssetHelpers::DescribeAsset(Montage);
	EXPECT_EQ(Keys(MontageRecord), "asset,class,kind,length,skeleton,sync_group,sync_slot_index,slots,sections,notifies");
	EXPECT_EQ(Utf8(MontageRecord->GetStringField(TEXT("sync_group"))), "None");
	EXPECT_EQ(MontageRecord->GetArrayField(TEXT("slots")).Num(), 0);

	EXPECT_EQ(Keys(AnimAssetHelpers::DescribeAsset(Walk)), "asset,class,kind,length,skeleton,frames,keys,bone_tracks,float_curves,notifies");

	UBlendSpace1D* Speed = Make<UBlendSpace1D>(TEXT("BS_Speed"));
	Speed->AddSample(Walk, FVector(10.0, 0.0, 0.0));
	// A default sample has no animation. It must still be listed, with "(none)" as its animation,
	// so that a listed index matches the position in SampleData.
	Speed->SampleData.Add(FBlendSample());
	const TSharedPtr<FJsonObject> SpaceRecord = AnimAssetHelpers::DescribeAsset(Speed);
	EXPECT_EQ(Keys(SpaceRecord), "asset,class,kind,dimensions,axes,samples");
	EXPECT_EQ(SpaceRecord->GetNumberField(TEXT("dimensions")), 1);
	ASSERT_EQ(SpaceRecord->GetArrayField(TEXT("axes")).Num(), 1);
	const TArray<TSharedPtr<FJsonValue>>& Samples = SpaceRecord->GetArrayField(TEXT("samples"));
	ASSERT_EQ(Samples.Num(), 2);
	EXPECT_EQ(Keys(Samples[0]->AsObject()), "index,animation,x");
	EXPECT_EQ(Utf8(Samples[1]->AsObject()->GetStringField(TEXT("animation"))), "(none)");

	// A skeleton is none of the described animation kinds, so its record stops after the two
	// common fields.
	EXPECT_EQ(Keys(AnimAssetHelpers::DescribeAsset(Skeleton)), "asset,class");
}

TEST_F(FManageAnimationTest, MontageSlotsSegmentsAndSections)
{
	// Operations run in order on the same montage and a failed one does not stop the rest. Later
	// entries depend on earlier ones: the segments need the UpperBody track, and the second "Loop"
	// fails only because the first was added.
	const FToolAnswer Answer = Run(Montage, FString::Printf(TEXT("[{\"action\":\"add_slot_track\",\"slot_name\":\"UpperBody\"},")
		TEXT("{\"action\":\"add_slot_track\",\"slot_name\":\"upperbody\"},")
		TEXT("{\"action\":\"add_segment\",\"slot\":\"UpperBody\",\"animation\":\"%s\"},")
		TEXT("{\"action\":\"add_segment\",\"slot\":\"UpperBody\",\"animation\":\"%s\",\"play_rate\":2,\"loop_count\":0},")
		TEXT("{\"action\":\"add_segment\",\"slot\":\"UpperBody\",\"animation\":\"%s\",\"insert_at\":-4,\"end_time\":1},")
		TEXT("{\"action\":\"remove_segment\",\"index\":0},")
		TEXT("{\"action\":\"remove_segment\",\"slot\":\"UpperBody\",\"index\":5},")
		TEXT("{\"action\":\"ADD_SECTION\",\"name\":\"Loop\",\"next_section\":\"Loop\"},")
		TEXT("{\"action\":\"add_section\",\"name\":\"Loop\"},")
		TEXT("{\"action\":\" get\"},7,")
		TEXT("{\"action\":\"set_sync_group\",\"group\":\"Locomotion\",\"slot_index\":0}]"),
		*Walk->GetPathName(), *Walk->GetPathName(), *Walk->GetPathName()));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// Twelve entries give eleven results, because the bare 7 is not an object and is skipped. The
	// sync group operation is therefore result 10.
	EXPECT_EQ(Answer.Data->GetArrayField(TEXT("results")).Num(), 11);
	// Results 0, 2, 3, 4, 7 and 10 succeed. Number 7 shows that the case of an action name is
	// ignored.
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_succeeded")), 6) << Utf8(Answer.Raw);
	EXPECT_TRUE(Skeleton->ContainsSlotName(TEXT("UpperBody")));
	// "upperbody" clashes with "UpperBody", since slot names are compared without regard to case.
	EXPECT_EQ(Utf8(ResultAt(Answer, 1)->GetStringField(TEXT("error_code"))), "SLOT_EXISTS");
	EXPECT_EQ(Keys(ResultAt(Answer, 2)), "action,success,index,slot,start_pos");
	// This is the position at the time of the operation: the first segment fills 0 to 2. The
	// insertion that follows moves this segment to 3.0.
	EXPECT_EQ(ResultAt(Answer, 3)->GetNumberField(TEXT("start_pos")), 2.0);
	// An insert_at of -4 is brought up to 0 and not refused.
	EXPECT_EQ(ResultAt(Answer, 4)->GetNumberField(TEXT("index")), 0);
	// Without a slot, remove_segment fails even though the montage has a single track it could
	// have meant.
	EXPECT_EQ(Utf8(ResultAt(Answer, 5)->GetStringField(TEXT("error"))), "slot 'None' not found");
	EXPECT_EQ(Utf8(ResultAt(Answer, 6)->GetStringField(TEXT("error"))), "segment index 5 out of range (0..2)");
	EXPECT_EQ(Utf8(ResultAt(Answer, 8)->GetStringField(TEXT("error_code"))), "SECTION_EXISTS");
	// The blank in " get" is not trimmed, so it matches no action.
	EXPECT_EQ(Utf8(ResultAt(Answer, 9)->GetStringField(TEXT("error_code"))), "UNKNOWN_ACTION");

	// Inserted first with one second of animation: the others follow it without gaps (2 s, then 2 s at rate 2).
	const TArray<FAnimSegment>& Segments = Montage->SlotAnimTracks[0].AnimTrack.AnimSegments;
	ASSERT_EQ(Segments.Num(), 3);
	EXPECT_FLOAT_EQ(Segments[1].StartPos, 1.0f);
	EXPECT_FLOAT_EQ(Segments[2].StartPos, 3.0f);
	// The request asked for a loop count of 0, which is raised to 1.
	EXPECT_EQ(Segments[2].LoopingCount, 1);
	EXPECT_EQ(Montage->CompositeSections[0].NextSectionName, FName(TEXT("Loop")));
	EXPECT_EQ(Montage->SyncGroup, FName(TEXT("Locomotion")));

	// Leaving out the group clears the one set before. Removing the only section must leave the
	// three segments alone.
	const FToolAnswer Cleared = Run(Montage, TEXT("[{\"action\":\"set_sync_group\"},{\"action\":\"remove_section\",\"name\":\"Loop\"},{\"action\":\"get\"}]"));
	EXPECT_EQ(Utf8(ResultAt(Cleared, 0)->GetStringField(TEXT("sync_group"))), "None");
	const TSharedPtr<FJsonObject> Structure = ResultAt(Cleared, 2)->GetObjectField(TEXT("structure"));
	EXPECT_EQ(Utf8(Structure->GetStringField(TEXT("kind"))), "montage");
	EXPECT_EQ(Structure->GetArrayField(TEXT("sections")).Num(), 0);
	EXPECT_EQ(Structure->GetArrayField(TEXT("slots"))[0]->AsObject()->GetArrayField(TEXT("segments")).Num(), 3);
}

TEST_F(FManageAnimationTest, DefaultSlotAndCompositeTrack)
{
	// The montage has no tracks yet and no slot is named, so the first operation has to create
	// DefaultSlot and register it on the skeleton too.
	const FToolAnswer Answer = Run(Montage, FString::Printf(TEXT("[{\"action\":\"add_segment\",\"animation\":\"%s\"},{\"action\":\"add_segment\",\"animation\":\"/Game/Nope.Nope\"}]"), *Walk->GetPathName()));
	EXPECT_EQ(Utf8(ResultAt(Answer, 0)->GetStringField(TEXT("slot"))), "DefaultSlot") << Utf8(Answer.Raw);
	EXPECT_TRUE(Skeleton->ContainsSlotName(TEXT("DefaultSlot")));
	EXPECT_EQ(Utf8(ResultAt(Answer, 1)->GetStringField(TEXT("error_code"))), "ANIM_NOT_FOUND");

	UAnimComposite* Composite = Make<UAnimComposite>(TEXT("AC_Combo"));
	const FToolAnswer OnComposite = Run(Composite, FString::Printf(TEXT("[{\"action\":\"add_segment\",\"animation\":\"%s\"},{\"action\":\"add_section\",\"name\":\"A\"}]"), *Walk->GetPathName()));
	EXPECT_TRUE(ResultAt(OnComposite, 0)->GetBoolField(TEXT("success"))) << Utf8(OnComposite.Raw);
	// A composite has one track and no slots, so its answer carries no slot field.
	EXPECT_FALSE(ResultAt(OnComposite, 0)->HasField(TEXT("slot")));
	EXPECT_EQ(Composite->AnimationTrack.AnimSegments.Num(), 1);
	EXPECT_EQ(Utf8(ResultAt(OnComposite, 1)->GetStringField(TEXT("error"))), "'add_section' applies to a montage (this asset is a AnimComposite)");
}

// These errors concern the request as a whole and appear on the answer itself, not in a results
// array.
TEST_F(FManageAnimationTest, RequestFrameErrors)
{
	EXPECT_EQ(Utf8(CallWithText(&FOrvaneAIModule::HandleManageAnimation, TEXT("{\"operations\":[{}]}")).Message), "'asset' field is required");
	const FToolAnswer Missing = CallWithText(&FOrvaneAIModule::HandleManageAnimation, TEXT("{\"asset\":\"/Game/Nope.Nope\",\"operations\":[{\"action\":\"get\"}]}"));
	EXPECT_EQ(Utf8(Missing.ErrorCode), "ASSET_NOT_FOUND");
	EXPECT_EQ(Missing.Suggestions.Num(), 2);
	// The skeleton is found, so this is refused for its class and not as a missing asset.
	const FToolAnswer Unsupported = Run(Skeleton, TEXT("[{\"action\":\"get\"}]"));
	EXPECT_EQ(Utf8(Unsupported.ErrorCode), "UNSUPPORTED_ASSET");
	EXPECT_EQ(Utf8(Unsupported.Message), Utf8(FString::Printf(TEXT("manage_animation does not support '%s' (a Skeleton)"), *Skeleton->GetPathName())));
	// An empty operations array is treated like an absent field.
	EXPECT_EQ(Utf8(Run(Montage, TEXT("[]")).ErrorCode), "MISSING_FIELD");
}
