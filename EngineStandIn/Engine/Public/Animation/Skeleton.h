// USkeleton: the bone hierarchy animation assets are made for, with its slot names and notify names.
//
// IsCompatibleForEditor: the same skeleton, or a pair declared compatible by the fixture
// (UE::StandIn::DeclareSkeletonsCompatible, symmetric). The FAssetData form reads the asset's tag (by default
// "Skeleton"), an export text or a plain object path.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"
#include "UObject/Class.h"
#include "UObject/Object.h"

struct FAssetData;

struct ENGINE_API FAnimSlotGroup
{
	FName GroupName;
	TArray<FName> SlotNames;

	static UScriptStruct* StaticStruct();
};

class ENGINE_API USkeleton : public UObject
{
	DECLARE_CLASS(USkeleton, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	USkeleton() = default;

	static const FName DefaultSlotGroupName;

	TArray<FAnimSlotGroup> SlotGroups;
	TArray<FName> AnimationNotifies;

	bool IsCompatibleForEditor(const USkeleton* InSkeleton) const;
	bool IsCompatibleForEditor(const FString& SkeletonAssetString) const;
	bool IsCompatibleForEditor(const FAssetData& AssetData, const TCHAR* InTag = TEXT("Skeleton")) const;

	/** Adds the slot to the default group unless some group has it. */
	void RegisterSlotNode(const FName& InSlotName);
	bool ContainsSlotName(const FName& InSlotName) const;
	void AddNewAnimationNotify(FName NewAnimNotifyName);
	bool IsAsset() const override { return true; }
};
