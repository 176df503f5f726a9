// UAnimationAsset: the base of every animation asset; each is made for one skeleton. Its registry tag
// "Skeleton" names that skeleton (export text), which lets skeleton checks work on unloaded assets.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"
#include "UObject/Class.h"
#include "UObject/Object.h"

class USkeleton;

class ENGINE_API UAnimationAsset : public UObject
{
	DECLARE_CLASS(UAnimationAsset, UObject, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UAnimationAsset() = default;

	USkeleton* GetSkeleton() const { return Skeleton; }
	void SetSkeleton(USkeleton* NewSkeleton) { Skeleton = NewSkeleton; }
	virtual float GetPlayLength() const { return 0.0f; }
	bool IsAsset() const override { return true; }
	void GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const override;

	TObjectPtr<USkeleton> Skeleton;
};
