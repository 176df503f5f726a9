// Factories of animation assets.
#include "Factories/AimOffsetBlendSpaceFactory1D.h"
#include "Factories/AimOffsetBlendSpaceFactoryNew.h"
#include "Factories/AnimBlueprintFactory.h"
#include "Factories/AnimCompositeFactory.h"
#include "Factories/AnimMontageFactory.h"
#include "Factories/AnimSequenceFactory.h"
#include "Factories/BlendSpaceFactory1D.h"
#include "Factories/BlendSpaceFactoryNew.h"
#include "Animation/AimOffsetBlendSpace.h"
#include "Animation/AimOffsetBlendSpace1D.h"
#include "Animation/AnimBlueprint.h"
#include "Animation/AnimComposite.h"
#include "Animation/AnimInstance.h"
#include "Animation/AnimMontage.h"
#include "Animation/AnimSequence.h"
#include "Animation/BlendSpace1D.h"
#include "Animation/Skeleton.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "UObject/GeneratedCppIncludes.h"

DEFINE_LOG_CATEGORY_STATIC(LogAnimationFactories, Log, All);

using UE::CoreUObject::Private::FNativeClassDescription;

namespace
{
	/** The class to make: the asked class when it is the factory's class or a child, else the factory's class. */
	UClass* ClassToMake(const UFactory* Factory, UClass* InClass)
	{
		return (InClass && Factory->GetSupportedClass() && InClass->IsChildOf(Factory->GetSupportedClass())) ? InClass : Factory->GetSupportedClass();
	}

	// Shared gate for the factories below: they call it before making any object, so a refusal
	// leaves nothing half built in the parent package. The factory is passed only to name its
	// class in the warning.
	bool RequireSkeleton(const USkeleton* Skeleton, const UFactory* Factory)
	{
		if (!Skeleton)
		{
			UE_LOG(LogAnimationFactories, Warning, TEXT("%s: no target skeleton, nothing created"), *Factory->GetClass()->GetName());
			return false;
		}
		return true;
	}

	// Wraps one sequence as a track segment, for both the montage and the composite factory. The
	// true argument makes SetAnimReference initialise the segment's timing from the source as well
	// as storing the reference.
	FAnimSegment MakeSegment(UAnimSequence* Source)
	{
		FAnimSegment Segment;
		Segment.SetAnimReference(Source, true);
		return Segment;
	}
}

UAnimBlueprintFactory::UAnimBlueprintFactory()
{
	SupportedClass = UAnimBlueprint::StaticClass();
	bCreateNew = true;
	bEditAfterNew = true;
}

// Unlike the other factories here, this one ignores the asked class: the result is a
// UAnimBlueprint, and the choice left to the user is ParentClass. It returns null when the
// skeleton is missing, the parent does not fit, or the Blueprint could not be made.
UObject* UAnimBlueprintFactory::FactoryCreateNew(UClass*, UObject* InParent, FName InName, EObjectFlags Flags, UObject*, FFeedbackContext*)
{
	// A template may go without a skeleton, so the check, and its warning, runs only for ordinary
	// Blueprints.
	if (!bTemplate && !RequireSkeleton(TargetSkeleton, this))
	{
		return nullptr;
	}
	// An unset parent means plain UAnimInstance. ParentClass is declared as a
	// TSubclassOf<UObject>, so its type alone admits classes that are not anim instances, hence
	// the test that follows.
	UClass* Parent = ParentClass.Get() ? ParentClass.Get() : UAnimInstance::StaticClass();
	if (!Parent->IsChildOf(UAnimInstance::StaticClass()))
	{
		UE_LOG(LogAnimationFactories, Warning, TEXT("Anim Blueprint parent %s is not an anim instance class"), *Parent->GetName());
		return nullptr;
	}
	UAnimBlueprint* Blueprint = Cast<UAnimBlueprint>(FKismetEditorUtilities::CreateBlueprint(Parent, InParent, InName, BlueprintType,
		UAnimBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass()));
	if (!Blueprint)
	{
		return nullptr;
	}
	// CreateBlueprint takes no object flags, so the caller's flags are added once the Blueprint
	// exists.
	Blueprint->SetFlags(Flags);
	Blueprint->TargetSkeleton = TargetSkeleton;
	// A skeleton wins over the template choice: with bTemplate on and a skeleton set, the
	// Blueprint keeps the skeleton and bIsTemplate becomes false. Only bTemplate with no skeleton
	// gives a template.
	Blueprint->bIsTemplate = bTemplate && !TargetSkeleton;
	return Blueprint;
}

UAnimSequenceFactory::UAnimSequenceFactory()
{
	SupportedClass = UAnimSequence::StaticClass();
	bCreateNew = true;
}

UObject* UAnimSequenceFactory::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject*, FFeedbackContext*)
{
	if (!RequireSkeleton(TargetSkeleton, this))
	{
		return nullptr;
	}
	UAnimSequence* Sequence = NewObject<UAnimSequence>(InParent, ClassToMake(this, InClass), InName, Flags);
	Sequence->SetSkeleton(TargetSkeleton);
	// A new sequence has no source to take a length from, so it starts at 1/30 of a second, about
	// 0.033, rather than at zero.
	Sequence->SetPlayLength(1.0f / 30.0f);
	return Sequence;
}

UAnimMontageFactory::UAnimMontageFactory()
{
	SupportedClass = UAnimMontage::StaticClass();
	bCreateNew = true;
}

UObject* UAnimMontageFactory::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject*, FFeedbackContext*)
{
	// The chosen skeleton comes first, and the source animation's is used only when none is set.
	// With neither, Skeleton stays null and RequireSkeleton refuses, so picking a source animation
	// alone is enough to make a montage.
	USkeleton* Skeleton = TargetSkeleton ? TargetSkeleton.Get() : (SourceAnimation ? SourceAnimation->GetSkeleton() : nullptr);
	if (!RequireSkeleton(Skeleton, this))
	{
		return nullptr;
	}
	UAnimMontage* Montage = NewObject<UAnimMontage>(InParent, ClassToMake(this, InClass), InName, Flags);
	Montage->SetSkeleton(Skeleton);
	// Without a source the montage is returned with a skeleton but with no slot, section or length
	// set here. With one, the three steps belong together: the segment fills the slot's track, a
	// section starts at time 0, and the montage lasts as long as the source, so a 2.5 second
	// sequence gives a 2.5 second montage.
	if (SourceAnimation)
	{
		Montage->AddSlot(FName(TEXT("DefaultSlot"))).AnimTrack.AnimSegments.Add(MakeSegment(SourceAnimation));
		Montage->AddAnimCompositeSection(FName(TEXT("Default")), 0.0f);
		Montage->SetPlayLength(SourceAnimation->GetPlayLength());
	}
	return Montage;
}

UAnimCompositeFactory::UAnimCompositeFactory()
{
	SupportedClass = UAnimComposite::StaticClass();
	bCreateNew = true;
}

UObject* UAnimCompositeFactory::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject*, FFeedbackContext*)
{
	// Same order of choice as in the montage factory: the target skeleton, then the source's, then
	// null and a refusal.
	USkeleton* Skeleton = TargetSkeleton ? TargetSkeleton.Get() : (SourceAnimation ? SourceAnimation->GetSkeleton() : nullptr);
	if (!RequireSkeleton(Skeleton, this))
	{
		return nullptr;
	}
	UAnimComposite* Composite = NewObject<UAnimComposite>(InParent, ClassToMake(this, InClass), InName, Flags);
	Composite->SetSkeleton(Skeleton);
	// A composite has a single track of its own, so the segment goes straight into it, with no
	// slot or section to add. The length is copied from the source so that it matches that one
	// segment.
	if (SourceAnimation)
	{
		Composite->AnimationTrack.AnimSegments.Add(MakeSegment(SourceAnimation));
		Composite->SetPlayLength(SourceAnimation->GetPlayLength());
	}
	return Composite;
}

UBlendSpaceFactoryNew::UBlendSpaceFactoryNew()
{
	SupportedClass = UBlendSpace::StaticClass();
	bCreateNew = true;
}

UObject* UBlendSpaceFactoryNew::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject*, FFeedbackContext*)
{
	if (!RequireSkeleton(TargetSkeleton, this))
	{
		return nullptr;
	}
	UBlendSpace* BlendSpace = NewObject<UBlendSpace>(InParent, ClassToMake(this, InClass), InName, Flags);
	// Only the skeleton is filled in; no samples or axis settings are written here.
	BlendSpace->SetSkeleton(TargetSkeleton);
	return BlendSpace;
}

// These three constructors change only SupportedClass. ClassToMake reads that value at creation
// time, which is how one FactoryCreateNew body can yield different blend space classes.
UBlendSpaceFactory1D::UBlendSpaceFactory1D() { SupportedClass = UBlendSpace1D::StaticClass(); }
UAimOffsetBlendSpaceFactoryNew::UAimOffsetBlendSpaceFactoryNew() { SupportedClass = UAimOffsetBlendSpace::StaticClass(); }
UAimOffsetBlendSpaceFactory1D::UAimOffsetBlendSpaceFactory1D() { SupportedClass = UAimOffsetBlendSpace1D::StaticClass(); }

IMPLEMENT_CLASS_DESCRIBED(UAnimBlueprintFactory)
void UAnimBlueprintFactory::StandInDescribeNative(FNativeClassDescription& D)
{
	// The returned class is dropped; the call is made so that the USkeleton class exists before a
	// property whose type names it is described.
	USkeleton::StaticClass();
	D.Property(TEXT("BlueprintType"), &UAnimBlueprintFactory::BlueprintType, TEXT("TEnumAsByte<EBlueprintType>"), CPF_Edit)
	 .Property(TEXT("ParentClass"), &UAnimBlueprintFactory::ParentClass, TEXT("TSubclassOf<UObject>"), CPF_Edit)
	 .Property(TEXT("TargetSkeleton"), &UAnimBlueprintFactory::TargetSkeleton, TEXT("TObjectPtr<USkeleton>"), CPF_Edit)
	 .Property(TEXT("bTemplate"), &UAnimBlueprintFactory::bTemplate, TEXT("bool"), CPF_Edit);
}

// For factories whose one editable property is TargetSkeleton. The macro writes the whole function
// body, so its uses take no closing semicolon.
#define DESCRIBE_SKELETON_FACTORY(TClass) \
	IMPLEMENT_CLASS_DESCRIBED(TClass) \
	void TClass::StandInDescribeNative(FNativeClassDescription& D) \
	{ \
		USkeleton::StaticClass(); \
		D.Property(TEXT("TargetSkeleton"), &TClass::TargetSkeleton, TEXT("TObjectPtr<USkeleton>"), CPF_Edit); \
	}

// For factories that can also start from an animation: it describes SourceAnimation too, and so
// touches the UAnimSequence class beforehand as well. A property added to such a factory needs its
// own line here to be described.
#define DESCRIBE_SOURCE_FACTORY(TClass) \
	IMPLEMENT_CLASS_DESCRIBED(TClass) \
	void TClass::StandInDescribeNative(FNativeClassDescription& D) \
	{ \
		USkeleton::StaticClass(); \
		UAnimSequence::StaticClass(); \
		D.Property(TEXT("TargetSkeleton"), &TClass::TargetSkeleton, TEXT("TObjectPtr<USkeleton>"), CPF_Edit) \
		 .Property(TEXT("SourceAnimation"), &TClass::SourceAnimation, TEXT("TObjectPtr<UAnimSequence>"), CPF_Edit); \
	}

DESCRIBE_SKELETON_FACTORY(UAnimSequenceFactory)
DESCRIBE_SOURCE_FACTORY(UAnimMontageFactory)
DESCRIBE_SOURCE_FACTORY(UAnimCompositeFactory)
DESCRIBE_SKELETON_FACTORY(UBlendSpaceFactoryNew)
IMPLEMENT_CLASS(UBlendSpaceFactory1D)
IMPLEMENT_CLASS(UAimOffsetBlendSpaceFactoryNew)
IMPLEMENT_CLASS(UAimOffsetBlendSpaceFactory1D)
