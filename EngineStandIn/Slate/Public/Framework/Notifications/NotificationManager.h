// FSlateNotificationManager: shows notifications. Headless: each one becomes a recorded item (journaled
// "FSlateNotificationManager::AddNotification" with its text); items stay listed until a test clears them.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Notifications/SNotificationList.h"

class SLATE_API FSlateNotificationManager
{
public:
	static FSlateNotificationManager& Get();

	/** The new item, or null while notifications are switched off (test seam). */
	TSharedPtr<SNotificationItem> AddNotification(const FNotificationInfo& Info);
	void SetAllowNotifications(bool bInAllowNotifications) { bAllowNotifications = bInAllowNotifications; }

	/** Stand-in: the notifications added, with the info each was made from. */
	struct FStandInRecord
	{
		FNotificationInfo Info;
		TSharedRef<SNotificationItem> Item;
	};
	const TArray<FStandInRecord>& GetStandInNotifications() const { return Records; }
	void ResetStandIn() { Records.Reset(); bAllowNotifications = true; }

private:
	TArray<FStandInRecord> Records;
	bool bAllowNotifications = true;
};
