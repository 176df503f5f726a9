// manage_animation: reads and edits montages, composites, sequences' notifies and blend spaces in one batch.
#include "Animation/OrvaneAIAnimationTools.h"
#include "Common/OrvaneAIRedirectors.h"
#include "Animation/OrvaneAIAnimationToolsShared.h"

#include "Animation/AnimationAsset.h"
#include "Animation/Skeleton.h"
#include "Animation/AnimComposite.h"
#include "Animation/AnimData/IAnimationDataModel.h"
#include "Animation/AnimMontage.h"
#include "Animation/AnimNotifies/AnimNotify.h"
#include "Animation/AnimNotifies/AnimNotifyState.h"
#include "Animation/AnimSequence.h"
#include "Animation/AnimSequenceBase.h"
#include "Animation/BlendSpace.h"
#include "Animation/BlendSpace1D.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HttpServerRequest.h"
#include "BlueprintStructure/OrvaneAIBlueprintStructureTools.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAINames.h"
#include "Common/OrvaneAIRequestValues.h"
#include "Common/OrvaneAIUtils.h"
#include "ScopedTransaction.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"

using AnimToolHelpers::AcceptName;
using AnimToolHelpers::FailOperation;
using AnimToolHelpers::TextField;

namespace
{
	// Segments and blend samples can lack an animation; a placeholder text keeps their "animation"
	// field present as a string, so a caller need not handle a missing key.
	FString AssetPathOr(const UObject* Object)
	{
		return Object ? Object->GetPathName() : FString(TEXT("(none)"));
	}

	// An asset without a skeleton gets no "skeleton" field at all, unlike a missing animation,
	// which is reported as a placeholder.
	void SetSkeletonField(FJsonObject& Record, const UAnimationAsset* Asset)
	{
		if (const USkeleton* Skeleton = Asset->GetSkeleton()) { Record.SetStringField(TEXT("skeleton"), Skeleton->GetPathName()); }
	}

	// The index written here is the segment's place in its own track, which is the number
	// remove_segment expects. It counts from 0 again in each slot.
	TSharedRef<FJsonObject> MontageSegmentRecord(const FAnimSegment& Segment, int32 Index)
	{
		TSharedRef<FJsonObject> Record = MakeShared<FJsonObject>();
		Record->SetNumberField(TEXT("index"), Index);
		Record->SetStringField(TEXT("animation"), AssetPathOr(Segment.GetAnimReference()));
		// start_pos is a position on the montage track, while anim_start and anim_end below are
		// times inside the source animation. The two scales differ as soon as a segment is
		// trimmed, looped or played at another rate.
		Record->SetNumberField(TEXT("start_pos"), Segment.StartPos);
		Record->SetNumberField(TEXT("anim_start"), Segment.AnimStartTime);
		Record->SetNumberField(TEXT("anim_end"), Segment.AnimEndTime);
		Record->SetNumberField(TEXT("play_rate"), Segment.AnimPlayRate);
		Record->SetNumberField(TEXT("loop_count"), Segment.LoopingCount);
		return Record;
	}

	void DescribeMontage(FJsonObject& Record, const UAnimMontage* Montage)
	{
		Record.SetStringField(TEXT("kind"), TEXT("montage"));
		Record.SetNumberField(TEXT("length"), Montage->GetPlayLength());
		SetSkeletonField(Record, Montage);
		Record.SetStringField(TEXT("sync_group"), Montage->SyncGroup.ToString());
		Record.SetNumberField(TEXT("sync_slot_index"), Montage->SyncSlotIndex);
		TArray<TSharedPtr<FJsonValue>> Slots;
		for (const FSlotAnimationTrack& Track : Montage->SlotAnimTracks)
		{
			TSharedRef<FJsonObject> Slot = MakeShared<FJsonObject>();
			Slot->SetStringField(TEXT("slot"), Track.SlotName.ToString());
			TArray<TSharedPtr<FJsonValue>> Segments;
			for (int32 Index = 0; Index < Track.AnimTrack.AnimSegments.Num(); ++Index)
			{
				Segments.Add(MakeShared<FJsonValueObject>(MontageSegmentRecord(Track.AnimTrack.AnimSegments[Index], Index)));
			}
			Slot->SetArrayField(TEXT("segments"), Segments);
			Slots.Add(MakeShared<FJsonValueObject>(Slot));
		}
		Record.SetArrayField(TEXT("slots"), Slots);
		TArray<TSharedPtr<FJsonValue>> Sections;
		for (const FCompositeSection& Section : Montage->CompositeSections)
		{
			TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("name"), Section.SectionName.ToString());
			// Sections are reported in absolute montage time, the same scale add_section takes in
			// "start_time", so a value read here can be sent back unchanged.
			Entry->SetNumberField(TEXT("start_time"), Section.GetTime(EAnimLinkMethod::Absolute));
			// An unset link is reported as an empty string rather than the text "None".
			// set_section_next reads an empty string the same way, as no following section.
			Entry->SetStringField(TEXT("next_section"), Section.NextSectionName.IsNone() ? FString() : Section.NextSectionName.ToString());
			Sections.Add(MakeShared<FJsonValueObject>(Entry));
		}
		Record.SetArrayField(TEXT("sections"), Sections);
	}

	// A composite has a single track and no slots or sections, so its segments sit directly on the
	// record instead of under a slot entry.
	void DescribeComposite(FJsonObject& Record, const UAnimComposite* Composite)
	{
		Record.SetStringField(TEXT("kind"), TEXT("composite"));
		Record.SetNumberField(TEXT("length"), Composite->GetPlayLength());
		SetSkeletonField(Record, Composite);
		TArray<TSharedPtr<FJsonValue>> Segments;
		for (int32 Index = 0; Index < Composite->AnimationTrack.AnimSegments.Num(); ++Index)
		{
			const FAnimSegment& Segment = Composite->AnimationTrack.AnimSegments[Index];
			TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetNumberField(TEXT("index"), Index);
			Entry->SetStringField(TEXT("animation"), AssetPathOr(Segment.GetAnimReference()));
			Entry->SetNumberField(TEXT("start_pos"), Segment.StartPos);
			Segments.Add(MakeShared<FJsonValueObject>(Entry));
		}
		Record.SetArrayField(TEXT("segments"), Segments);
	}

	void DescribeBlendSpace(FJsonObject& Record, const UBlendSpace* BlendSpace)
	{
		// UBlendSpace1D derives from UBlendSpace, so both kinds arrive here and the class test
		// tells them apart. The count then decides how many axes are listed and whether samples
		// carry a "y".
		const int32 Dimensions = BlendSpace->IsA<UBlendSpace1D>() ? 1 : 2;
		Record.SetStringField(TEXT("kind"), TEXT("blendspace"));
		SetSkeletonField(Record, BlendSpace);
		Record.SetNumberField(TEXT("dimensions"), Dimensions);
		TArray<TSharedPtr<FJsonValue>> Axes;
		for (int32 Axis = 0; Axis < Dimensions; ++Axis)
		{
			const FBlendParameter& Parameter = BlendSpace->GetBlendParameter(Axis);
			TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("axis"), Axis == 0 ? TEXT("x") : TEXT("y"));
			Entry->SetStringField(TEXT("name"), Parameter.DisplayName);
			Entry->SetNumberField(TEXT("min"), Parameter.Min);
			Entry->SetNumberField(TEXT("max"), Parameter.Max);
			Entry->SetNumberField(TEXT("grid_divisions"), Parameter.GridNum);
			Axes.Add(MakeShared<FJsonValueObject>(Entry));
		}
		Record.SetArrayField(TEXT("axes"), Axes);
		TArray<TSharedPtr<FJsonValue>> Samples;
		for (int32 Index = 0; Index < BlendSpace->GetNumberOfBlendSamples(); ++Index)
		{
			const FBlendSample& Sample = BlendSpace->GetBlendSample(Index);
			TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			// This index is what edit_sample and remove_sample take to name a sample.
			Entry->SetNumberField(TEXT("index"), Index);
			Entry->SetStringField(TEXT("animation"), AssetPathOr(Sample.Animation));
			Entry->SetNumberField(TEXT("x"), Sample.SampleValue.X);
			// A one-dimensional space has no second axis, so "y" is left out rather than reported
			// as a 0 that looks like a real coordinate.
			if (Dimensions == 2) { Entry->SetNumberField(TEXT("y"), Sample.SampleValue.Y); }
			Samples.Add(MakeShared<FJsonValueObject>(Entry));
		}
		Record.SetArrayField(TEXT("samples"), Samples);
	}

	void DescribeSequence(FJsonObject& Record, const UAnimSequenceBase* Sequence)
	{
		Record.SetStringField(TEXT("kind"), TEXT("sequence"));
		Record.SetNumberField(TEXT("length"), Sequence->GetPlayLength());
		SetSkeletonField(Record, Sequence);
		// The frame, key, track and curve counts come from the data model; without one the record
		// still holds length and skeleton, and these four fields are absent.
		if (const IAnimationDataModel* Model = Sequence->GetDataModel())
		{
			Record.SetNumberField(TEXT("frames"), Model->GetNumberOfFrames());
			Record.SetNumberField(TEXT("keys"), Model->GetNumberOfKeys());
			Record.SetNumberField(TEXT("bone_tracks"), Model->GetNumBoneTracks());
			Record.SetNumberField(TEXT("float_curves"), Model->GetNumberOfFloatCurves());
		}
	}

	// Entries follow the order of the Notifies array, and the index is the one remove_notify
	// accepts. Notifies added earlier in the same batch stand at the end, because sorting waits
	// until the batch is done.
	void DescribeNotifies(FJsonObject& Record, const UAnimSequenceBase* Sequence)
	{
		TArray<TSharedPtr<FJsonValue>> Notifies;
		for (int32 Index = 0; Index < Sequence->Notifies.Num(); ++Index)
		{
			const FAnimNotifyEvent& Event = Sequence->Notifies[Index];
			TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetNumberField(TEXT("index"), Index);
			Entry->SetNumberField(TEXT("time"), Event.GetTriggerTime());
			Entry->SetNumberField(TEXT("duration"), Event.GetDuration());
			Entry->SetNumberField(TEXT("track"), Event.TrackIndex);
			// An event takes one of three forms: an instanced notify, an instanced notify state,
			// or a bare name with no object. The field that is present (notify_class,
			// notify_state_class or name) tells the caller which form it is.
			if (Event.Notify) { Entry->SetStringField(TEXT("notify_class"), Event.Notify->GetClass()->GetName()); }
			else if (Event.NotifyStateClass) { Entry->SetStringField(TEXT("notify_state_class"), Event.NotifyStateClass->GetClass()->GetName()); }
			else { Entry->SetStringField(TEXT("name"), Event.NotifyName.ToString()); }
			Notifies.Add(MakeShared<FJsonValueObject>(Entry));
		}
		Record.SetArrayField(TEXT("notifies"), Notifies);
	}
}

namespace AnimAssetHelpers
{
	// Builds the record for the "get" action. The asset must not be null, since its path and class
	// are read at once. The first matching cast picks one describer, which also sets "kind".
	TSharedPtr<FJsonObject> DescribeAsset(UObject* Asset)
	{
		TSharedRef<FJsonObject> Record = MakeShared<FJsonObject>();
		Record->SetStringField(TEXT("asset"), Asset->GetPathName());
		Record->SetStringField(TEXT("class"), Asset->GetClass()->GetName());
		if (const UAnimMontage* Montage = Cast<UAnimMontage>(Asset)) { DescribeMontage(*Record, Montage); }
		else if (const UAnimComposite* Composite = Cast<UAnimComposite>(Asset)) { DescribeComposite(*Record, Composite); }
		else if (const UBlendSpace* BlendSpace = Cast<UBlendSpace>(Asset)) { DescribeBlendSpace(*Record, BlendSpace); }
		else if (const UAnimSequence* Sequence = Cast<UAnimSequence>(Asset)) { DescribeSequence(*Record, Sequence); }
		// This test stands outside the chain above because montages and composites are sequence
		// bases too: they get their own description and their notifies. A blend space fails the
		// cast and has no "notifies" field.
		if (const UAnimSequenceBase* SequenceBase = Cast<UAnimSequenceBase>(Asset)) { DescribeNotifies(*Record, SequenceBase); }
		return Record;
	}
}

namespace AnimAssetHelpers
{
	// Turns a class name or path into a class that can be instanced as a notify, or null.
	// AddNotify relies on the result being concrete and derived from one of the two notify bases,
	// since it passes it straight to NewObject.
	UClass* ResolveNotifyClass(const FString& ClassName)
	{
		UClass* Class = InspectClassHelpers::ResolveClass(ClassName);
		// The text is first tried through the shared class lookup; if that finds nothing it is
		// loaded as an object path, which covers classes that are named by their full path.
		if (!Class) { Class = Cast<UClass>(StaticLoadObject(UClass::StaticClass(), nullptr, *ClassName)); }
		// An abstract class (the notify base classes themselves) cannot be instanced on the asset.
		if (!Class || Class->HasAnyClassFlags(CLASS_Abstract)) { return nullptr; }
		// UAnimNotify and UAnimNotifyState are separate bases, neither derived from the other, so
		// both must be tested. The caller checks again which of the two it got.
		return Class->IsChildOf(UAnimNotify::StaticClass()) || Class->IsChildOf(UAnimNotifyState::StaticClass()) ? Class : nullptr;
	}

	// Writes one axis of the blend space directly in memory. Name, Min and Max are written
	// unconditionally, so the caller must pass current values for those it does not mean to
	// change; grid, snap and wrap are written only when GivenFields names them. Samples are not
	// revalidated here: SetAxis does that afterwards.
	bool SetBlendAxis(UBlendSpace* BlendSpace, int32 AxisIndex, const FString& Name, float Min, float Max, int32 GridDivisions, bool bSnap, bool bWrap, const TSet<FString>& GivenFields)
	{
		// The axis array is reached through reflection by its property name. If the engine renamed
		// the property, this would still compile, and the lookup would give null and the function
		// false.
		const FStructProperty* Property = CastField<FStructProperty>(UBlendSpace::StaticClass()->FindPropertyByName(TEXT("BlendParameters")));
		// BlendParameters is a fixed-size array, so ArrayDim is its element count and bounds the
		// index before any pointer is computed from it.
		if (!BlendSpace || !Property || AxisIndex < 0 || AxisIndex >= Property->ArrayDim) { return false; }
		FBlendParameter* Axis = Property->ContainerPtrToValuePtr<FBlendParameter>(BlendSpace, AxisIndex);
		Axis->DisplayName = Name;
		Axis->Min = Min;
		Axis->Max = Max;
		// Compares without regard to case by walking the set, so the match does not depend on how
		// the set itself hashes and compares strings.
		const auto Given = [&GivenFields](const TCHAR* Field)
		{
			for (const FString& Entry : GivenFields) { if (Entry.Equals(Field, ESearchCase::IgnoreCase)) { return true; } }
			return false;
		};
		// A grid needs at least one division, so 0 or a negative number becomes 1.
		if (Given(TEXT("grid_divisions"))) { Axis->GridNum = FMath::Max(GridDivisions, 1); }
		if (Given(TEXT("snap"))) { Axis->bSnapToGrid = bSnap; }
		if (Given(TEXT("wrap"))) { Axis->bWrapInput = bWrap; }
		return true;
	}
}

namespace
{
	/** A track's length of one segment, with the animation's own rate scale; a near-zero rate counts as 1. */
	float SegmentTrackLength(const FAnimSegment& Segment)
	{
		const UAnimSequenceBase* Animation = Segment.GetAnimReference();
		// The absolute value makes reversed playback take as much track time as forward playback.
		// Example: a range of 0.5 to 2.5 looped 3 times at play rate 2, with a rate scale of 1,
		// takes 2 * 3 / 2 = 3 seconds.
		const float Rate = FMath::Abs((Animation ? Animation->RateScale : 1.0f) * Segment.AnimPlayRate);
		const float Divisor = Rate > 1e-8f ? Rate : 1.0f;
		return (Segment.AnimEndTime - Segment.AnimStartTime) * static_cast<float>(Segment.LoopingCount) / Divisor;
	}

	/**
	 * Whether the segments can follow one another: each one's length and the position where it ends are floats. The
	 * layout is computed from accepted numbers (lengths, play rates, loop counts) and is checked like them, before
	 * anything changes.
	 */
	bool CanLayOut(const TArray<FAnimSegment>& Segments, FString& OutProblem)
	{
		// The sum is kept in double so that a result too large for a float can still be seen and
		// reported, instead of already having become infinite.
		double Position = 0.0;
		for (int32 Index = 0; Index < Segments.Num(); ++Index)
		{
			const FAnimSegment& Segment = Segments[Index];
			const UAnimSequenceBase* Animation = Segment.GetAnimReference();
			// This repeats the formula of SegmentTrackLength in double. The two must stay in step,
			// or the check would approve a layout other than the one LayOutTrack writes.
			const double Rate = FMath::Abs(double(Animation ? Animation->RateScale : 1.0f) * double(Segment.AnimPlayRate));
			const double Length = (double(Segment.AnimEndTime) - double(Segment.AnimStartTime)) * double(Segment.LoopingCount) / (Rate > 1e-8 ? Rate : 1.0);
			Position += Length;
			// Both values are tested because lengths that fit one by one can still add up too far:
			// two segments of 2e38 each fit in a float, whose limit is about 3.4e38, but the
			// second would end at 4e38.
			if (!OrvaneAIRequestValues::IsFloatValue(Length) || !OrvaneAIRequestValues::IsFloatValue(Position))
			{
				OutProblem = FString::Printf(TEXT("segment %d would end at %g on the track, beyond float range: shorten it or loop it fewer times"), Index, Position);
				return false;
			}
		}
		return true;
	}

	/** Segments follow one another without gaps, in track order. */
	void LayOutTrack(FAnimTrack& Track)
	{
		// Start positions are rebuilt from 0 and earlier values are discarded, so gaps the track
		// had before are closed. Segments lasting 2, 1.5 and 1 seconds start at 0, 2 and 3.5.
		float Position = 0.0f;
		for (FAnimSegment& Segment : Track.AnimSegments)
		{
			Segment.StartPos = Position;
			Position += SegmentTrackLength(Segment);
		}
	}

	/** One request of manage_animation on one loaded asset. */
	class FAnimationBatch
	{
	public:
		// The casts sort the asset into kinds once, and a null pointer afterwards means the asset
		// is not of that kind. Dispatch tests these pointers before it calls a handler, so the
		// handlers use them without checking again.
		explicit FAnimationBatch(UObject* InAsset)
			: Asset(InAsset), Montage(Cast<UAnimMontage>(InAsset)), Composite(Cast<UAnimComposite>(InAsset)),
			  Skeleton(Cast<UAnimationAsset>(InAsset) ? Cast<UAnimationAsset>(InAsset)->GetSkeleton() : nullptr) {}

		// Runs the operations in order on the same asset, so a later one sees what earlier ones
		// changed, including shifted indices. A failure does not stop the batch or undo the
		// operations before it.
		void Run(const TArray<TSharedPtr<FJsonValue>>& Operations)
		{
			for (const TSharedPtr<FJsonValue>& Value : Operations)
			{
				const TSharedPtr<FJsonObject>* Operation = nullptr;
				// An entry that is not a JSON object is passed over: it adds no result and counts
				// neither as succeeded nor as failed, so the results can be fewer than the
				// operations sent.
				if (!Value.IsValid() || !Value->TryGetObject(Operation) || !Operation || !Operation->IsValid()) { continue; }
				TSharedRef<FJsonObject> Result = MakeShared<FJsonObject>();
				const FString Action = TextField(**Operation, TEXT("action"));
				Result->SetStringField(TEXT("action"), Action);
				Result->SetBoolField(TEXT("success"), true); // kept second; a failure overwrites it in place
				// The handlers write their details or their error into Result; the returned bool
				// only drives the two counters.
				const bool bSucceeded = Dispatch(Action, **Operation, *Result);
				(bSucceeded ? Succeeded : Failed)++;
				Results.Add(MakeShared<FJsonValueObject>(Result));
			}
		}

		bool Changed() const { return bChanged; }

		// Reports how the whole batch went. Call it after Run; the results stand in the order in
		// which the operations ran.
		TSharedRef<FJsonObject> Answer() const
		{
			TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
			Data->SetStringField(TEXT("asset"), Asset->GetPathName());
			Data->SetNumberField(TEXT("operations_succeeded"), Succeeded);
			Data->SetNumberField(TEXT("operations_failed"), Failed);
			Data->SetArrayField(TEXT("results"), Results);
			return Data;
		}

	private:
		// Finds the handler for an action by name, ignoring case, and checks that the asset is of
		// the right kind before calling it. The edit handlers go through MarkChanged, so success
		// alone marks the batch as having changed something.
		bool Dispatch(const FString& Action, const FJsonObject& Operation, FJsonObject& Result)
		{
			const auto Is = [&Action](const TCHAR* Name) { return Action.Equals(Name, ESearchCase::IgnoreCase); };
			if (Is(TEXT("get")))
			{
				// Reading returns before any MarkChanged, so a batch of nothing but "get" does not
				// lead to a save.
				Result.SetObjectField(TEXT("structure"), AnimAssetHelpers::DescribeAsset(Asset));
				return true;
			}
			using FMontageAction = bool (FAnimationBatch::*)(const FJsonObject&, FJsonObject&);
			// A new montage action needs just a row here and a handler with the same signature.
			// Handlers reached through this table may assume Montage is set, except the segment
			// ones described below.
			const TPair<const TCHAR*, FMontageAction> MontageActions[] = {
				{TEXT("add_slot_track"), &FAnimationBatch::AddSlotTrack},
				{TEXT("add_segment"), &FAnimationBatch::AddSegment},
				{TEXT("remove_segment"), &FAnimationBatch::RemoveSegment},
				{TEXT("add_section"), &FAnimationBatch::AddSection},
				{TEXT("set_section_next"), &FAnimationBatch::SetSectionNext},
				{TEXT("remove_section"), &FAnimationBatch::RemoveSection},
				{TEXT("set_sync_group"), &FAnimationBatch::SetSyncGroup},
			};
			for (const TPair<const TCHAR*, FMontageAction>& Entry : MontageActions)
			{
				if (!Is(Entry.Key)) { continue; }
				// add_segment and remove_segment also work on a composite, which has a track of
				// segments but no slots. With a composite, Montage is null in those two handlers,
				// so they must go through TargetTrack.
				const bool bTrackAction = Is(TEXT("add_segment")) || Is(TEXT("remove_segment"));
				if (!Montage && !(bTrackAction && Composite))
				{
					return FailOperation(Result, TEXT("WRONG_ASSET_TYPE"), FString::Printf(TEXT("'%s' applies to a montage (this asset is a %s)"), *Action, *Asset->GetClass()->GetName()));
				}
				return MarkChanged((this->*Entry.Value)(Operation, Result));
			}
			if (Is(TEXT("add_notify")) || Is(TEXT("remove_notify")))
			{
				// Montages and composites pass this test as well, since all of them derive from
				// UAnimSequenceBase and hold the same Notifies array.
				if (!SequenceBase) { return FailOperation(Result, TEXT("WRONG_ASSET_TYPE"), TEXT("notify ops apply to anim sequences and montages")); }
				const bool bSucceeded = MarkChanged(Is(TEXT("add_notify")) ? AddNotify(Operation, Result) : RemoveNotify(Operation, Result));
				// Kept apart from the general changed flag, so RefreshNotifies sorts and rebuilds
				// only when the notify list itself was edited.
				bNotifiesChanged |= bSucceeded;
				return bSucceeded;
			}
			using FBlendSpaceAction = bool (FAnimationBatch::*)(const FJsonObject&, FJsonObject&);
			const TPair<const TCHAR*, FBlendSpaceAction> BlendSpaceActions[] = {
				{TEXT("set_axis"), &FAnimationBatch::SetAxis},
				{TEXT("add_sample"), &FAnimationBatch::AddSample},
				{TEXT("edit_sample"), &FAnimationBatch::EditSample},
				{TEXT("remove_sample"), &FAnimationBatch::RemoveSample},
			};
			for (const TPair<const TCHAR*, FBlendSpaceAction>& Entry : BlendSpaceActions)
			{
				if (!Is(Entry.Key)) { continue; }
				if (!BlendSpace)
				{
					return FailOperation(Result, TEXT("WRONG_ASSET_TYPE"), FString::Printf(TEXT("'%s' applies to a blend space (this asset is a %s)"), *Action, *Asset->GetClass()->GetName()));
				}
				return MarkChanged((this->*Entry.Value)(Operation, Result));
			}
			return FailOperation(Result, TEXT("UNKNOWN_ACTION"), FString::Printf(TEXT("Unknown action: '%s'"), *Action));
		}

		/** Reads a whole-number field into Out (left as it is when absent); false after failing the result when it is unusable. */
		static bool ReadWhole(const FJsonObject& Operation, const TCHAR* Field, int32 Min, int32 Max, int32& Out, FJsonObject& Result)
		{
			FString Error;
			// An absent field counts as success and leaves Out alone, so the caller's initial
			// value acts as the default. Refusal alone turns into an error.
			if (OrvaneAIRequestValues::ReadInt32Field(Operation, Field, Min, Max, Out, Error) != OrvaneAIRequestValues::EWholeNumber::Refused) { return true; }
			return FailOperation(Result, TEXT("INVALID_VALUE"), Error);
		}

		/** Reads a number for a float field into Out (left as it is when absent); false after failing the result when it is unusable. */
		static bool ReadFloat(const FJsonObject& Operation, const TCHAR* Field, float& Out, FJsonObject& Result)
		{
			FString Error;
			if (OrvaneAIRequestValues::ReadFloatField(Operation, Field, Out, Error) != OrvaneAIRequestValues::EFieldValue::Refused) { return true; }
			return FailOperation(Result, TEXT("INVALID_VALUE"), Error);
		}

		// Passes the outcome through while recording it. The flag is only ever raised, so one
		// success is enough and a later failure does not clear it.
		bool MarkChanged(bool bSucceeded)
		{
			bChanged |= bSucceeded;
			return bSucceeded;
		}

		// FName comparison ignores case, so "upperbody" finds "UpperBody". The pointer leads into
		// SlotAnimTracks and does not survive adding a slot, which can move the array. Montage
		// must be set.
		FSlotAnimationTrack* FindSlot(FName Name) const
		{
			for (FSlotAnimationTrack& Track : Montage->SlotAnimTracks)
			{
				if (Track.SlotName == Name) { return &Track; }
			}
			return nullptr;
		}

		// Registers the slot name on the skeleton as well as adding the track, because montage
		// slots are looked up by names the skeleton holds. This changes a second asset, which the
		// request handler saves separately.
		FSlotAnimationTrack& AddRegisteredSlot(FName Name)
		{
			if (Skeleton)
			{
				// Modify comes before the registration so that the transaction records the
				// skeleton's earlier state and undo can restore it.
				Skeleton->Modify();
				Skeleton->RegisterSlotNode(Name);
			}
			return Montage->AddSlot(Name);
		}

		FCompositeSection* FindSection(FName Name) const
		{
			for (FCompositeSection& Section : Montage->CompositeSections)
			{
				if (Section.SectionName == Name) { return &Section; }
			}
			return nullptr;
		}

		bool AddSlotTrack(const FJsonObject& Operation, FJsonObject& Result)
		{
			const FString NameText = TextField(Operation, TEXT("slot_name"));
			if (!AcceptName(NameText, TEXT("slot_name"), OrvaneAINames::ENameKind::Label, Result, true)) { return false; }
			const FName Name(*NameText);
			// Checked before AddRegisteredSlot, so a duplicate request leaves both the montage and
			// its skeleton untouched.
			if (FindSlot(Name)) { return FailOperation(Result, TEXT("SLOT_EXISTS"), FString::Printf(TEXT("Slot '%s' already exists"), *Name.ToString())); }
			AddRegisteredSlot(Name);
			Result.SetStringField(TEXT("slot"), Name.ToString());
			return true;
		}

		/** The track a segment action works on; null after failing the result. */
		FAnimTrack* TargetTrack(const FJsonObject& Operation, FJsonObject& Result, bool bCreateDefaultSlot, FName& OutSlotName)
		{
			// A composite has just one track, so "slot" is ignored and OutSlotName stays unset;
			// AddSegment therefore reports a slot for montages only.
			if (Composite) { return &Composite->AnimationTrack; }
			OutSlotName = FName(*TextField(Operation, TEXT("slot")));
			// With no slot named, adding goes to the first track whatever its name is, and creates
			// "DefaultSlot" if the montage has none. Removal passes false here and must name its
			// slot, so that it does not delete from a track the caller did not choose.
			if (OutSlotName.IsNone() && bCreateDefaultSlot)
			{
				if (Montage->SlotAnimTracks.Num() == 0) { AddRegisteredSlot(FName(TEXT("DefaultSlot"))); }
				OutSlotName = Montage->SlotAnimTracks[0].SlotName;
				return &Montage->SlotAnimTracks[0].AnimTrack;
			}
			if (FSlotAnimationTrack* Track = FindSlot(OutSlotName)) { return &Track->AnimTrack; }
			FailOperation(Result, TEXT("SLOT_NOT_FOUND"), FString::Printf(TEXT("slot '%s' not found"), *OutSlotName.ToString()));
			return nullptr;
		}

		bool AddSegment(const FJsonObject& Operation, FJsonObject& Result)
		{
			const FString AnimationText = TextField(Operation, TEXT("animation"));
			// The path is tested for being empty before loading, and the cast ensures that a plain
			// sequence is what goes into the segment.
			UAnimSequence* Animation = AnimationText.IsEmpty() ? nullptr : Cast<UAnimSequence>(StaticLoadObject(UAnimSequence::StaticClass(), nullptr, *AnimationText));
			if (!Animation) { return FailOperation(Result, TEXT("ANIM_NOT_FOUND"), FString::Printf(TEXT("animation not found: '%s'"), *AnimationText)); }
			// The compatibility test runs only when both sides have a skeleton; if either is
			// missing, the animation is accepted.
			if (Skeleton && Animation->GetSkeleton() && !Skeleton->IsCompatibleForEditor(Animation->GetSkeleton()))
			{
				return FailOperation(Result, TEXT("SKELETON_MISMATCH"), FString::Printf(TEXT("'%s' uses an incompatible skeleton"), *AnimationText));
			}
			FName SlotName;
			FAnimTrack* Track = TargetTrack(Operation, Result, true, SlotName);
			if (!Track) { return false; }

			float StartTime = 0.0f;
			// The initial values are the defaults for fields the request leaves out: the whole
			// animation, once, at normal speed, placed after the last segment.
			float EndTime = Animation->GetPlayLength();
			float PlayRate = 1.0f;
			int32 LoopCount = 1;
			int32 Position = Track->AnimSegments.Num();
			if (!ReadFloat(Operation, TEXT("start_time"), StartTime, Result) || !ReadFloat(Operation, TEXT("end_time"), EndTime, Result) || !ReadFloat(Operation, TEXT("play_rate"), PlayRate, Result)
				|| !ReadWhole(Operation, TEXT("loop_count"), MIN_int32, MAX_int32, LoopCount, Result) || !ReadWhole(Operation, TEXT("insert_at"), MIN_int32, MAX_int32, Position, Result))
			{
				return false;
			}
			// The defaults take part in this test too. For a 2 second animation, a "start_time" of
			// 2.5 without an "end_time" is refused, because the end is then 2.
			if (EndTime <= StartTime)
			{
				return FailOperation(Result, TEXT("INVALID_VALUE"), FString::Printf(TEXT("'end_time' (%g) must be after 'start_time' (%g): a segment ends after it starts"), EndTime, StartTime));
			}

			FAnimSegment Segment;
			// The reference is set first, so that the assignments below decide the range, rate and
			// loop count, whatever this call fills in from the animation.
			Segment.SetAnimReference(Animation, true);
			Segment.StartPos = 0.0f;
			Segment.AnimStartTime = StartTime;
			Segment.AnimEndTime = EndTime;
			Segment.AnimPlayRate = PlayRate;
			Segment.LoopingCount = 1;
			// A segment plays at least once: a loop count of 0 or below becomes 1, which also
			// keeps its length on the track above zero.
			Segment.LoopingCount = FMath::Max(LoopCount, 1);
			// An insert position outside the track is moved to the nearest end rather than
			// refused. With 3 segments, -1 becomes 0 and 99 becomes 3, which appends.
			Position = FMath::Clamp(Position, 0, Track->AnimSegments.Num());
			// The new layout is tried on a copy, because inserting moves all later segments and
			// any of them could end out of range. The real track is changed only once the copy
			// passes.
			TArray<FAnimSegment> LaidOut = Track->AnimSegments;
			LaidOut.Insert(Segment, Position);
			FString LayoutProblem;
			if (!CanLayOut(LaidOut, LayoutProblem)) { return FailOperation(Result, TEXT("INVALID_VALUE"), LayoutProblem); }
			Track->AnimSegments.Insert(Segment, Position);
			LayOutTrack(*Track);

			Result.SetNumberField(TEXT("index"), Position);
			if (Montage) { Result.SetStringField(TEXT("slot"), SlotName.ToString()); }
			// Read back from the track, not from the local Segment, whose StartPos is still 0: the
			// layout just computed the real position.
			Result.SetNumberField(TEXT("start_pos"), Track->AnimSegments[Position].StartPos);
			return true;
		}

		bool RemoveSegment(const FJsonObject& Operation, FJsonObject& Result)
		{
			FName SlotName;
			FAnimTrack* Track = TargetTrack(Operation, Result, false, SlotName);
			if (!Track) { return false; }
			// The default of -1 makes a request without an "index" fail the range test below
			// instead of removing the first segment.
			int32 Index = -1;
			if (!ReadWhole(Operation, TEXT("index"), MIN_int32, MAX_int32, Index, Result)) { return false; }
			if (Index < 0 || Index >= Track->AnimSegments.Num())
			{
				return FailOperation(Result, TEXT("INDEX_OUT_OF_RANGE"), FString::Printf(TEXT("segment index %d out of range (0..%d)"), Index, Track->AnimSegments.Num() - 1));
			}
			Track->AnimSegments.RemoveAt(Index);
			// Closes the gap: the segments after the removed one move forward, and their indices
			// drop by one for later operations in the batch.
			LayOutTrack(*Track);
			Result.SetNumberField(TEXT("removed_index"), Index);
			return true;
		}

		bool AddSection(const FJsonObject& Operation, FJsonObject& Result)
		{
			// A section is found by its name: the empty name (also spelt None) names none, and the engine adds no such section.
			const FString NameText = TextField(Operation, TEXT("name"));
			if (!AcceptName(NameText, TEXT("name"), OrvaneAINames::ENameKind::Label, Result)) { return false; }
			const FName Name(*NameText);
			if (Name.IsNone()) { return FailOperation(Result, TEXT("INVALID_NAME"), TEXT("'name' is not a valid section name: None is the engine's empty name")); }
			if (FindSection(Name)) { return FailOperation(Result, TEXT("SECTION_EXISTS"), FString::Printf(TEXT("A section named '%s' already exists"), *Name.ToString())); }
			const FString Next = TextField(Operation, TEXT("next_section"));
			// A section may name itself as the next one, which makes it loop. It does not exist
			// yet at this point, so FindSection cannot find it and its name has to be compared
			// separately.
			if (!Next.IsEmpty() && !FindSection(FName(*Next)) && FName(*Next) != Name) { return FailNextSectionNotFound(Next, Result); }
			float StartTime = 0.0f;
			if (!ReadFloat(Operation, TEXT("start_time"), StartTime, Result)) { return false; }
			const int32 Index = Montage->AddAnimCompositeSection(Name, StartTime);
			if (Index == INDEX_NONE) { return FailOperation(Result, TEXT("SECTION_ADD_FAILED"), FString::Printf(TEXT("The montage did not add the section '%s'"), *Name.ToString())); }
			// The link can be set only now, because the section does not exist before the call
			// above returns its index.
			if (!Next.IsEmpty() && Montage->CompositeSections.IsValidIndex(Index)) { Montage->CompositeSections[Index].NextSectionName = FName(*Next); }
			Result.SetStringField(TEXT("section"), Name.ToString());
			Result.SetNumberField(TEXT("index"), Index);
			return true;
		}

		// Shared by add_section and set_section_next. The message lists the sections that do
		// exist, so a caller can correct the name without another "get".
		bool FailNextSectionNotFound(const FString& Next, FJsonObject& Result) const
		{
			TArray<FString> Names;
			for (const FCompositeSection& Section : Montage->CompositeSections) { Names.Add(Section.SectionName.ToString()); }
			return FailOperation(Result, TEXT("SECTION_NOT_FOUND"), FString::Printf(TEXT("next_section '%s' is not a section of this montage (sections: %s)"),
				*Next, Names.Num() > 0 ? *FString::Join(Names, TEXT(", ")) : TEXT("none")));
		}

		bool SetSectionNext(const FJsonObject& Operation, FJsonObject& Result)
		{
			const FName Name(*TextField(Operation, TEXT("section")));
			FCompositeSection* Section = FindSection(Name);
			if (!Section) { return FailOperation(Result, TEXT("SECTION_NOT_FOUND"), FString::Printf(TEXT("Section not found: '%s'"), *Name.ToString())); }
			const FString Next = TextField(Operation, TEXT("next_section"));
			if (!Next.IsEmpty() && !FindSection(FName(*Next))) { return FailNextSectionNotFound(Next, Result); }
			// An empty "next_section" gives the empty FName, which is NAME_None, so the same
			// assignment also clears the link and lets the montage end after this section.
			Section->NextSectionName = FName(*Next);
			Result.SetStringField(TEXT("section"), Name.ToString());
			Result.SetStringField(TEXT("next_section"), Next);
			return true;
		}

		bool RemoveSection(const FJsonObject& Operation, FJsonObject& Result)
		{
			const FName Name(*TextField(Operation, TEXT("name")));
			const int32 Index = Montage->CompositeSections.IndexOfByPredicate([&Name](const FCompositeSection& Section) { return Section.SectionName == Name; });
			if (Index == INDEX_NONE) { return FailOperation(Result, TEXT("SECTION_NOT_FOUND"), FString::Printf(TEXT("Section not found: '%s'"), *Name.ToString())); }
			Montage->CompositeSections.RemoveAt(Index);
			// No section may go on to one that is gone: the montage would jump to nothing.
			for (FCompositeSection& Section : Montage->CompositeSections)
			{
				if (Section.NextSectionName == Name) { Section.NextSectionName = NAME_None; }
			}
			Result.SetStringField(TEXT("removed_section"), Name.ToString());
			return true;
		}

		bool SetSyncGroup(const FJsonObject& Operation, FJsonObject& Result)
		{
			int32 SlotIndex = Montage->SyncSlotIndex;
			// The upper limit follows the current number of slot tracks: 3 tracks allow 0 to 2.
			// With no tracks the limit is held at 0, so the range does not become 0 to -1.
			if (!ReadWhole(Operation, TEXT("slot_index"), 0, FMath::Max(Montage->SlotAnimTracks.Num() - 1, 0), SlotIndex, Result)) { return false; }
			const FString Group = TextField(Operation, TEXT("group"));
			if (!AcceptName(Group, TEXT("group"), OrvaneAINames::ENameKind::Label, Result, true)) { return false; }
			// Both fields are written after both inputs have been accepted, so a bad group name
			// does not leave a new slot index behind.
			Montage->SyncGroup = FName(*Group);
			Montage->SyncSlotIndex = SlotIndex;
			Result.SetStringField(TEXT("sync_group"), Montage->SyncGroup.ToString());
			Result.SetNumberField(TEXT("sync_slot_index"), Montage->SyncSlotIndex);
			return true;
		}

		/** Notify tracks up to the index exist afterwards, named by their 1-based position. */
		void EnsureNotifyTrack(int32 TrackIndex)
		{
			if (SequenceBase->AnimNotifyTracks.Num() == 0) { SequenceBase->InitializeNotifyTrack(); }
			// Example: with 2 tracks and index 2 the loop runs once and adds a track named "3". An
			// index that already exists adds nothing.
			while (TrackIndex >= SequenceBase->AnimNotifyTracks.Num())
			{
				SequenceBase->AnimNotifyTracks.Add(FAnimNotifyTrack(FName(*FString::FromInt(SequenceBase->AnimNotifyTracks.Num() + 1)), FLinearColor::White));
			}
		}

		bool AddNotify(const FJsonObject& Operation, FJsonObject& Result)
		{
			// One new track at most: a far index would add every track up to it. A negative track is the first.
			int32 TrackIndex = 0;
			if (!ReadWhole(Operation, TEXT("track"), MIN_int32, FMath::Max(SequenceBase->AnimNotifyTracks.Num(), 1), TrackIndex, Result)) { return false; }
			// The reader lets negative numbers through, and they are raised to 0 here before the
			// value is used as an array index.
			TrackIndex = FMath::Max(TrackIndex, 0);
			float Time = 0.0f;
			float Duration = 0.0f;
			const FString NameText = TextField(Operation, TEXT("name"));
			if (!ReadFloat(Operation, TEXT("time"), Time, Result) || !ReadFloat(Operation, TEXT("duration"), Duration, Result)
				|| !AcceptName(NameText, TEXT("name"), OrvaneAINames::ENameKind::Label, Result, true))
			{
				return false;
			}

			EnsureNotifyTrack(TrackIndex);
			FAnimNotifyEvent Event;
			// The event is tied to its sequence before the time is set, and the time is absolute,
			// measured from the start of the asset.
			Event.Link(SequenceBase, Time);
			Event.SetTime(Time, EAnimLinkMethod::Absolute);
			Event.TrackIndex = TrackIndex;
			const FString ClassText = TextField(Operation, TEXT("notify_class"));
			// Without a class the notify is just a name. The skeleton keeps the list of such
			// names, so the name is added there as well and the skeleton becomes part of what has
			// to be saved.
			if (ClassText.IsEmpty())
			{
				const FName Name(*NameText);
				if (Skeleton)
				{
					Skeleton->Modify();
					Skeleton->AddNewAnimationNotify(Name);
				}
				Event.NotifyName = Name;
			}
			else
			{
				UClass* NotifyClass = AnimAssetHelpers::ResolveNotifyClass(ClassText);
				if (!NotifyClass)
				{
					return FailOperation(Result, TEXT("NOTIFY_CLASS_NOT_FOUND"), FString::Printf(TEXT("Could not resolve notify class '%s' (must derive from AnimNotify or AnimNotifyState)"), *ClassText));
				}
				const bool bStateClass = NotifyClass->IsChildOf(UAnimNotifyState::StaticClass());
				// A state class always takes this branch, even with no duration. A plain notify
				// class gets here only with a duration above 0, and is refused because it marks a
				// moment and has no end.
				if (bStateClass || Duration > 0.0f)
				{
					if (!bStateClass)
					{
						return FailOperation(Result, TEXT("NOTIFY_CLASS_MISMATCH"), FString::Printf(TEXT("duration>0 requires a UAnimNotifyState class; '%s' is a UAnimNotify"), *ClassText));
					}
					// The sequence is the outer of the new object, so the instance belongs to the
					// asset and is saved with it. RF_Transactional lets undo follow later edits to
					// the instance.
					Event.NotifyStateClass = NewObject<UAnimNotifyState>(SequenceBase, NotifyClass, NAME_None, RF_Transactional);
					// The usual class prefix is cut from the displayed name: a class called
					// AnimNotifyState_Trail gives "Trail". The same is done below for plain
					// notifies, and remove_notify matches against this shortened name.
					Event.NotifyName = FName(*NotifyClass->GetName().Replace(TEXT("AnimNotifyState_"), TEXT(""), ESearchCase::IgnoreCase));
					// A state needs some extent, so a duration that is absent, zero or negative
					// becomes 0.1 seconds. The end link must match it: a state triggered at 1.5
					// then ends at 1.6.
					const float StateDuration = Duration > 0.0f ? Duration : 0.1f;
					Event.SetDuration(StateDuration);
					Event.EndLink.Link(SequenceBase, Event.GetTriggerTime() + StateDuration);
				}
				else
				{
					Event.Notify = NewObject<UAnimNotify>(SequenceBase, NotifyClass, NAME_None, RF_Transactional);
					Event.NotifyName = FName(*NotifyClass->GetName().Replace(TEXT("AnimNotify_"), TEXT(""), ESearchCase::IgnoreCase));
				}
			}
			// The event joins the list last, after its class, name and links are complete, because
			// the array stores a copy. It goes to the end; time order is restored by
			// RefreshNotifies.
			SequenceBase->Notifies.Add(Event);
			Result.SetStringField(TEXT("name"), Event.NotifyName.ToString());
			Result.SetNumberField(TEXT("time"), Event.GetTriggerTime());
			if (Event.NotifyStateClass) { Result.SetNumberField(TEXT("duration"), Event.GetDuration()); }
			return true;
		}

		bool RemoveNotify(const FJsonObject& Operation, FJsonObject& Result)
		{
			int32 Index = INDEX_NONE;
			FString IndexError;
			// Reads the field directly instead of through ReadWhole, because three outcomes matter
			// here: a refused index is an error, a given one selects a single notify, and an
			// absent one falls through to removal by name.
			const OrvaneAIRequestValues::EWholeNumber IndexRead = OrvaneAIRequestValues::ReadInt32Field(Operation, TEXT("index"), MIN_int32, MAX_int32, Index, IndexError);
			if (IndexRead == OrvaneAIRequestValues::EWholeNumber::Refused) { return FailOperation(Result, TEXT("INVALID_VALUE"), IndexError); }
			if (IndexRead == OrvaneAIRequestValues::EWholeNumber::Read)
			{
				if (!SequenceBase->Notifies.IsValidIndex(Index)) { return FailOperation(Result, TEXT("INDEX_OUT_OF_RANGE"), FString::Printf(TEXT("notify index %d out of range"), Index)); }
				SequenceBase->Notifies.RemoveAt(Index);
				Result.SetNumberField(TEXT("removed_index"), Index);
				return true;
			}
			const FName Name(*TextField(Operation, TEXT("name")));
			double Number = 0.0;
			const bool bTimed = Operation.TryGetNumberField(TEXT("time"), Number);
			const float Time = static_cast<float>(Number);
			// Removal by name takes out all matches, not just the first; adding "time" narrows it
			// to those within 0.01 seconds. For a time of 1.0, a notify at 1.005 goes and one at
			// 1.02 stays.
			const int32 Removed = SequenceBase->Notifies.RemoveAll([&](const FAnimNotifyEvent& Event)
			{
				return Event.NotifyName == Name && (!bTimed || FMath::Abs(Event.GetTriggerTime() - Time) <= 0.01f);
			});
			if (Removed == 0)
			{
				return FailOperation(Result, TEXT("NOTIFY_NOT_FOUND"), FString::Printf(TEXT("No notify named '%s'%s"), *Name.ToString(), bTimed ? TEXT(" at that time") : TEXT("")));
			}
			Result.SetNumberField(TEXT("removed"), Removed);
			return true;
		}

		/**
		 * A sample position from "x" and "y", each kept from Current when not given; the y of a one-dimensional space
		 * is always 0. False after failing the result when a coordinate is no float.
		 */
		bool ReadSampleValue(const FJsonObject& Operation, FJsonObject& Result, FVector& OutValue, const FVector& Current = FVector(0.0, 0.0, 0.0)) const
		{
			// Starting from the current position lets an edit change one coordinate: a sample at
			// (50, 20) given only "x" of 80 ends up at (80, 20).
			float X = static_cast<float>(Current.X);
			float Y = static_cast<float>(Current.Y);
			if (!ReadFloat(Operation, TEXT("x"), X, Result) || !ReadFloat(Operation, TEXT("y"), Y, Result)) { return false; }
			OutValue = FVector(X, BlendSpace->IsA<UBlendSpace1D>() ? 0.0f : Y, 0.0f);
			return true;
		}

		bool SetAxis(const FJsonObject& Operation, FJsonObject& Result)
		{
			const FString AxisText = TextField(Operation, TEXT("axis"));
			const int32 AxisIndex = AxisText.Equals(TEXT("y"), ESearchCase::IgnoreCase) ? 1 : 0;
			// Checked here because the underlying array has room for more axes than a 1D space
			// uses, so the bounds test in SetBlendAxis would let index 1 through.
			if (AxisIndex == 1 && BlendSpace->IsA<UBlendSpace1D>()) { return FailOperation(Result, TEXT("INVALID_AXIS"), TEXT("1D blend spaces have only an x axis")); }
			TSet<FString> Given;
			// Only these three are tracked by presence. Name, min and max need no tracking,
			// because they start from the axis's current values and can be written back unchanged.
			for (const TCHAR* Field : {TEXT("grid_divisions"), TEXT("snap"), TEXT("wrap")})
			{
				if (Operation.HasField(Field)) { Given.Add(Field); }
			}
			// A partial update keeps every value of the axis that it does not name.
			const FBlendParameter& Current = BlendSpace->GetBlendParameter(AxisIndex);
			FString Name = Current.DisplayName;
			float Min = Current.Min;
			float Max = Current.Max;
			// These are placeholders, not the current settings. SetBlendAxis ignores each one
			// unless its field is in Given, so an absent "snap" does not switch snapping off.
			int32 Grid = 0;
			bool bSnap = false;
			bool bWrap = false;
			Operation.TryGetStringField(TEXT("name"), Name);
			if (!ReadFloat(Operation, TEXT("min"), Min, Result) || !ReadFloat(Operation, TEXT("max"), Max, Result)
				|| !ReadWhole(Operation, TEXT("grid_divisions"), MIN_int32, MAX_int32, Grid, Result))
			{
				return false;
			}
			Operation.TryGetBoolField(TEXT("snap"), bSnap);
			Operation.TryGetBoolField(TEXT("wrap"), bWrap);
			// An axis spans a range: its samples are placed by their share of Max - Min, which must be a float above 0.
			if (!(Min < Max) || !OrvaneAIRequestValues::IsFloatValue(double(Max) - double(Min)))
			{
				return FailOperation(Result, TEXT("INVALID_VALUE"), FString::Printf(TEXT("'min' (%g) must be below 'max' (%g), and the range between them within float range"), Min, Max));
			}
			if (!AnimAssetHelpers::SetBlendAxis(BlendSpace, AxisIndex, Name, Min, Max, Grid, bSnap, bWrap, Given))
			{
				return FailOperation(Result, TEXT("AXIS_SET_FAILED"), TEXT("Failed to set blend-space axis"));
			}
			// Runs after the axis is written, because whether samples are valid depends on the
			// range and grid that just changed.
			BlendSpace->ValidateSampleData();
			Result.SetStringField(TEXT("axis"), AxisText);
			return true;
		}

		bool AddSample(const FJsonObject& Operation, FJsonObject& Result)
		{
			const FString AnimationText = TextField(Operation, TEXT("animation"));
			UAnimSequence* Animation = AnimationText.IsEmpty() ? nullptr : Cast<UAnimSequence>(StaticLoadObject(UAnimSequence::StaticClass(), nullptr, *AnimationText));
			if (!Animation) { return FailOperation(Result, TEXT("ANIM_NOT_FOUND"), FString::Printf(TEXT("animation not found: '%s'"), *AnimationText)); }
			if (Skeleton && Animation->GetSkeleton() && !Skeleton->IsCompatibleForEditor(Animation->GetSkeleton()))
			{
				return FailOperation(Result, TEXT("SKELETON_MISMATCH"), FString::Printf(TEXT("'%s' uses an incompatible skeleton"), *AnimationText));
			}
			FVector Value;
			if (!ReadSampleValue(Operation, Result, Value)) { return false; }
			const int32 Index = BlendSpace->AddSample(Animation, Value);
			// The blend space itself decides whether a position is acceptable and answers -1 if
			// not, so nothing has been added when this error is returned.
			if (Index == -1) { return FailOperation(Result, TEXT("SAMPLE_REJECTED"), TEXT("Blend space rejected the sample (out of axis range, or duplicate position)")); }
			BlendSpace->ValidateSampleData();
			Result.SetNumberField(TEXT("index"), Index);
			return true;
		}

		bool EditSample(const FJsonObject& Operation, FJsonObject& Result)
		{
			int32 Index = -1;
			if (!ReadWhole(Operation, TEXT("index"), MIN_int32, MAX_int32, Index, Result)) { return false; }
			if (!BlendSpace->IsValidBlendSampleIndex(Index)) { return FailOperation(Result, TEXT("INDEX_OUT_OF_RANGE"), FString::Printf(TEXT("sample index %d out of range"), Index)); }
			FVector Value;
			// The index has to be checked before this line, since the sample's present position is
			// fetched by it to fill in any coordinate not given.
			if (!ReadSampleValue(Operation, Result, Value, BlendSpace->GetBlendSample(Index).SampleValue)) { return false; }
			if (!BlendSpace->EditSampleValue(Index, Value)) { return FailOperation(Result, TEXT("EDIT_REJECTED"), TEXT("Blend space rejected the new sample position")); }
			BlendSpace->ValidateSampleData();
			Result.SetNumberField(TEXT("index"), Index);
			return true;
		}

		bool RemoveSample(const FJsonObject& Operation, FJsonObject& Result)
		{
			int32 Index = -1;
			if (!ReadWhole(Operation, TEXT("index"), MIN_int32, MAX_int32, Index, Result)) { return false; }
			if (!BlendSpace->IsValidBlendSampleIndex(Index)) { return FailOperation(Result, TEXT("INDEX_OUT_OF_RANGE"), FString::Printf(TEXT("sample index %d out of range"), Index)); }
			if (!BlendSpace->DeleteSample(Index)) { return FailOperation(Result, TEXT("DELETE_FAILED"), TEXT("Failed to delete sample")); }
			// After a deletion, other samples can be found under different indices, so later
			// operations in the same batch must not rely on indices read before it.
			BlendSpace->ValidateSampleData();
			Result.SetNumberField(TEXT("removed_index"), Index);
			return true;
		}

	public:
		/** The skeleton when the batch registered slot or notify names on it (they live in its package), else null. */
		USkeleton* ChangedSkeleton() const { return Skeleton && Skeleton->GetOutermost()->IsDirty() ? Skeleton : nullptr; }

		/** Notify order and the asset's notify caches follow the list after the batch changed it. */
		void RefreshNotifies() const
		{
			if (!bNotifiesChanged || !SequenceBase) { return; }
			SequenceBase->SortNotifies();
			SequenceBase->RefreshCacheData();
		}

	private:
		// Must stay declared before SequenceBase and BlendSpace: members are initialised in
		// declaration order, and their initialisers cast from Asset.
		UObject* Asset;
		UAnimMontage* Montage;
		UAnimComposite* Composite;
		UAnimSequenceBase* SequenceBase = Cast<UAnimSequenceBase>(Asset);
		UBlendSpace* BlendSpace = Cast<UBlendSpace>(Asset);
		// Null for an asset that has no skeleton; the handlers then skip registering names and
		// checking compatibility.
		USkeleton* Skeleton;
		bool bNotifiesChanged = false;
		TArray<TSharedPtr<FJsonValue>> Results;
		int32 Succeeded = 0;
		int32 Failed = 0;
		// Set by any successful edit, including notify edits. The request handler reads it to
		// decide whether to notify the editor and save.
		bool bChanged = false;
	};
}

// Validates the request, then runs all operations as one batch under one transaction. It returns
// true on every path, since each has already sent its answer, errors included.
bool FOrvaneAIModule::HandleManageAnimation(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid()) { SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON")); return true; }
	FString AssetText;
	if (!Body->TryGetStringField(TEXT("asset"), AssetText) || AssetText.IsEmpty())
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'asset' field is required"));
		return true;
	}
	// A path may lead to a redirector left behind by a rename or move; it is resolved first so the
	// type checks and edits below work on the real asset.
	UObject* Asset = OrvaneAIRedirectors::Resolve(StaticLoadObject(UObject::StaticClass(), nullptr, *AssetText));
	if (!Asset)
	{
		SendError(OnComplete, TEXT("ASSET_NOT_FOUND"), FString::Printf(TEXT("Animation asset not found: %s"), *AssetText),
			{TEXT("Pass the full path to a montage, composite, anim sequence, or blend space."), TEXT("Create it first with create_asset.")});
		return true;
	}
	// Two base classes cover all supported kinds: montages, composites and sequences derive from
	// the first, 1D spaces and aim offsets from the second.
	if (!Asset->IsA<UAnimSequenceBase>() && !Asset->IsA<UBlendSpace>())
	{
		SendError(OnComplete, TEXT("UNSUPPORTED_ASSET"), FString::Printf(TEXT("manage_animation does not support '%s' (a %s)"), *AssetText, *Asset->GetClass()->GetName()),
			{TEXT("Supported: AnimMontage, AnimComposite, AnimSequence, BlendSpace (and 1D / aim offset variants).")});
		return true;
	}
	const TArray<TSharedPtr<FJsonValue>>* Operations = nullptr;
	if (!Body->TryGetArrayField(TEXT("operations"), Operations) || !Operations || Operations->Num() == 0)
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'operations' must be a non-empty array"));
		return true;
	}

	// One transaction spans the batch, so a single undo takes back all its operations. It closes
	// when the function returns, after saving.
	FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "ManageAnimation", "Orvane: Manage Animation"));
	// Must come before the batch runs: the transaction keeps the state at the moment of this call,
	// and undo returns to that.
	Asset->Modify();
	FAnimationBatch Batch(Asset);
	Batch.Run(*Operations);
	// Done before the change notification and the save, so both see the notifies sorted and the
	// caches up to date.
	Batch.RefreshNotifies();
	// Partial success counts as a change: the operations that worked are kept and saved even if
	// others in the batch failed.
	if (Batch.Changed())
	{
		// The asset reacts to its edits first and is saved afterwards, so whatever it updates in
		// response is part of what gets written.
		Asset->PostEditChange();
		Asset->MarkPackageDirty();
		AutoSaveAsset(Asset);
		// The asset now uses names the skeleton holds: saved alone, it would name slots and notifies that a restart loses.
		if (USkeleton* Skeleton = Batch.ChangedSkeleton()) { AutoSaveAsset(Skeleton); }
	}
	// The answer is a success even when operations failed, because the request itself was carried
	// out. Callers must look at operations_failed and the individual results.
	SendSuccess(OnComplete, Batch.Answer());
	return true;
}
