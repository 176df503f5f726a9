// Reflection of the runtime animation node structs. Metadata marks which members the graph nodes offer as
// optional pins (PinShownByDefault, PinHiddenByDefault) and which are always pins (AlwaysAsPin).
#include "AnimNodes/AnimNode_ConvertSpace.h"
#include "AnimNodes/AnimNode_Graph.h"
#include "AnimNodes/AnimNode_TwoWayBlend.h"
#include "Animation/AnimSequenceBase.h"
#include "Modules/ModuleManager.h"
#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, AnimGraphRuntime)

using UE::CoreUObject::Private::FNativeClassDescription;
using UE::CoreUObject::Private::FNativeStructRegistration;

#define IMPLEMENT_ANIMNODE_STRUCT(TStruct, PathText) \
	static FNativeStructRegistration GStructRegistration_##TStruct(TEXT(PathText), []() -> ICppStructOps* { return new TCppStructOps<TStruct>(); }, &Describe##TStruct); \
	UScriptStruct* TStruct::StaticStruct() { return GStructRegistration_##TStruct.GetStruct(); }

namespace
{
	void TouchPoseLinks()
	{
		FPoseLink::StaticStruct();
		FComponentSpacePoseLink::StaticStruct();
	}

	void DescribeFAnimNode_TwoWayBlend(FNativeClassDescription& D)
	{
		TouchPoseLinks();
		D.Property(TEXT("A"), &FAnimNode_TwoWayBlend::A, TEXT("FPoseLink"), CPF_Edit)
		 .Property(TEXT("B"), &FAnimNode_TwoWayBlend::B, TEXT("FPoseLink"), CPF_Edit)
		 .Property(TEXT("Alpha"), &FAnimNode_TwoWayBlend::Alpha, TEXT("float"), CPF_Edit, { { TEXT("PinShownByDefault"), TEXT("") } })
		 .Property(TEXT("bAlwaysUpdateChildren"), &FAnimNode_TwoWayBlend::bAlwaysUpdateChildren, TEXT("bool"), CPF_Edit, { { TEXT("PinHiddenByDefault"), TEXT("") } });
	}

	void DescribeFAnimNode_ConvertLocalToComponentSpace(FNativeClassDescription& D)
	{
		TouchPoseLinks();
		D.Property(TEXT("LocalPose"), &FAnimNode_ConvertLocalToComponentSpace::LocalPose, TEXT("FPoseLink"), CPF_Edit);
	}

	void DescribeFAnimNode_ConvertComponentToLocalSpace(FNativeClassDescription& D)
	{
		TouchPoseLinks();
		D.Property(TEXT("ComponentPose"), &FAnimNode_ConvertComponentToLocalSpace::ComponentPose, TEXT("FComponentSpacePoseLink"), CPF_Edit);
	}

	void DescribeFAnimNode_Root(FNativeClassDescription& D)
	{
		TouchPoseLinks();
		D.Property(TEXT("Result"), &FAnimNode_Root::Result, TEXT("FPoseLink"), CPF_Edit);
	}

	void DescribeFAnimNode_StateMachine(FNativeClassDescription& D)
	{
		D.Property(TEXT("StateMachineIndexInClass"), &FAnimNode_StateMachine::StateMachineIndexInClass, TEXT("int32"))
		 .Property(TEXT("MaxTransitionsPerFrame"), &FAnimNode_StateMachine::MaxTransitionsPerFrame, TEXT("int32"), CPF_Edit)
		 .Property(TEXT("bSkipFirstUpdateTransition"), &FAnimNode_StateMachine::bSkipFirstUpdateTransition, TEXT("bool"), CPF_Edit)
		 .Property(TEXT("bReinitializeOnBecomingRelevant"), &FAnimNode_StateMachine::bReinitializeOnBecomingRelevant, TEXT("bool"), CPF_Edit);
	}

	void DescribeFAnimNode_SaveCachedPose(FNativeClassDescription& D)
	{
		TouchPoseLinks();
		D.Property(TEXT("Pose"), &FAnimNode_SaveCachedPose::Pose, TEXT("FPoseLink"), CPF_Edit);
	}

	void DescribeFAnimNode_UseCachedPose(FNativeClassDescription& D)
	{
		D.Property(TEXT("CachePoseName"), &FAnimNode_UseCachedPose::CachePoseName, TEXT("FName"));
	}

	void DescribeFAnimNode_SequencePlayer(FNativeClassDescription& D)
	{
		UAnimSequenceBase::StaticClass();
		D.Property(TEXT("Sequence"), &FAnimNode_SequencePlayer::Sequence, TEXT("TObjectPtr<UAnimSequenceBase>"), CPF_Edit, { { TEXT("PinHiddenByDefault"), TEXT("") } })
		 .Property(TEXT("PlayRate"), &FAnimNode_SequencePlayer::PlayRate, TEXT("float"), CPF_Edit, { { TEXT("PinHiddenByDefault"), TEXT("") } })
		 .Property(TEXT("StartPosition"), &FAnimNode_SequencePlayer::StartPosition, TEXT("float"), CPF_Edit, { { TEXT("PinHiddenByDefault"), TEXT("") } })
		 .Property(TEXT("bLoopAnimation"), &FAnimNode_SequencePlayer::bLoopAnimation, TEXT("bool"), CPF_Edit, { { TEXT("PinHiddenByDefault"), TEXT("") } });
	}

	void DescribeFAnimNode_TransitionResult(FNativeClassDescription& D)
	{
		D.Property(TEXT("bCanEnterTransition"), &FAnimNode_TransitionResult::bCanEnterTransition, TEXT("bool"), CPF_Edit, { { TEXT("AlwaysAsPin"), TEXT("") } });
	}
}

IMPLEMENT_ANIMNODE_STRUCT(FAnimNode_TwoWayBlend, "/Script/AnimGraphRuntime.AnimNode_TwoWayBlend")
IMPLEMENT_ANIMNODE_STRUCT(FAnimNode_ConvertLocalToComponentSpace, "/Script/AnimGraphRuntime.AnimNode_ConvertLocalToComponentSpace")
IMPLEMENT_ANIMNODE_STRUCT(FAnimNode_ConvertComponentToLocalSpace, "/Script/AnimGraphRuntime.AnimNode_ConvertComponentToLocalSpace")
IMPLEMENT_ANIMNODE_STRUCT(FAnimNode_Root, "/Script/Engine.AnimNode_Root")
IMPLEMENT_ANIMNODE_STRUCT(FAnimNode_StateMachine, "/Script/Engine.AnimNode_StateMachine")
IMPLEMENT_ANIMNODE_STRUCT(FAnimNode_SaveCachedPose, "/Script/Engine.AnimNode_SaveCachedPose")
IMPLEMENT_ANIMNODE_STRUCT(FAnimNode_UseCachedPose, "/Script/Engine.AnimNode_UseCachedPose")
IMPLEMENT_ANIMNODE_STRUCT(FAnimNode_SequencePlayer, "/Script/Engine.AnimNode_SequencePlayer")
IMPLEMENT_ANIMNODE_STRUCT(FAnimNode_TransitionResult, "/Script/Engine.AnimNode_TransitionResult")
