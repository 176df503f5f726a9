#include "Animation/Skeleton.h"
#include "AssetRegistry/AssetData.h"
#include "AnimationSeamState.h"

namespace
{
	/** The object path inside an export text (Class'/Path.Name'), or the text itself. */
	FString ObjectPathFromText(const FString& Text)
	{
		int32 Open = INDEX_NONE;
		if (Text.FindChar(TEXT('\''), Open) && Text.EndsWith(TEXT("'")) && Open < Text.Len() - 1)
		{
			return Text.Mid(Open + 1, Text.Len() - Open - 2).TrimQuotes();
		}
		return Text.TrimQuotes();
	}
}

const FName USkeleton::DefaultSlotGroupName(TEXT("DefaultGroup"));

bool USkeleton::IsCompatibleForEditor(const USkeleton* InSkeleton) const
{
	return InSkeleton && IsCompatibleForEditor(InSkeleton->GetPathName());
}

bool USkeleton::IsCompatibleForEditor(const FString& SkeletonAssetString) const
{
	const FString Other = ObjectPathFromText(SkeletonAssetString);
	const FString Mine = GetPathName();
	if (Other.Equals(Mine, ESearchCase::IgnoreCase)) { return true; }
	for (const TPair<FString, FString>& Pair : UE::Animation::Private::CompatibleSkeletonPairs())
	{
		const bool bForward = Pair.Key.Equals(Mine, ESearchCase::IgnoreCase) && Pair.Value.Equals(Other, ESearchCase::IgnoreCase);
		const bool bBackward = Pair.Value.Equals(Mine, ESearchCase::IgnoreCase) && Pair.Key.Equals(Other, ESearchCase::IgnoreCase);
		if (bForward || bBackward) { return true; }
	}
	return false;
}

bool USkeleton::IsCompatibleForEditor(const FAssetData& AssetData, const TCHAR* InTag) const
{
	FString Value;
	return AssetData.GetTagValue(FName(InTag ? InTag : TEXT("Skeleton")), Value) && IsCompatibleForEditor(Value);
}

void USkeleton::RegisterSlotNode(const FName& InSlotName)
{
	if (InSlotName.IsNone() || ContainsSlotName(InSlotName)) { return; }
	for (FAnimSlotGroup& Group : SlotGroups)
	{
		if (Group.GroupName == DefaultSlotGroupName) { Group.SlotNames.Add(InSlotName); return; }
	}
	FAnimSlotGroup& Group = SlotGroups.AddDefaulted_GetRef();
	Group.GroupName = DefaultSlotGroupName;
	Group.SlotNames.Add(InSlotName);
}

bool USkeleton::ContainsSlotName(const FName& InSlotName) const
{
	for (const FAnimSlotGroup& Group : SlotGroups)
	{
		if (Group.SlotNames.Contains(InSlotName)) { return true; }
	}
	return false;
}

void USkeleton::AddNewAnimationNotify(FName NewAnimNotifyName)
{
	if (!NewAnimNotifyName.IsNone()) { AnimationNotifies.AddUnique(NewAnimNotifyName); }
}
