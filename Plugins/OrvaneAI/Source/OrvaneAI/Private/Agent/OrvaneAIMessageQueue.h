// Messages typed while a run is busy, and the one steering message that is served before them.
#pragma once

#include "CoreMinimal.h"

struct FQueuedMessage
{
	FString Id;
	FString Text;
	/** Asset references and pasted images as the page sent them; stored and returned unchanged. */
	FString RefsJson;
	FString ImagesJson;
};

/** Game-thread only; no lock. Ids compare without regard to letter case; the pending steer has no id lookup. */
class FOrvaneAIMessageQueue
{
public:
	static FString MakeId();
	static FString EscapeJsonString(const FString& Text);

	int32 FindIndex(const FString& Id) const;
	FString Enqueue(const FString& Text, const FString& RefsJson, const FString& ImagesJson);
	bool Remove(const FString& Id);
	bool Move(const FString& Id, int32 NewIndex);
	bool Edit(const FString& Id, const FString& NewText);
	void PromoteToSteer(const FQueuedMessage& Message);
	bool PromoteQueuedToSteer(const FString& Id);
	TOptional<FQueuedMessage> PickNext();
	/** Puts a message that PickNext gave out but that could not start back at the head of the queue. */
	void ReturnUnlaunched(const FQueuedMessage& Message);
	bool IsEmpty() const { return !PendingSteer.IsSet() && Queue.Num() == 0; }
	bool HasPendingSteer() const { return PendingSteer.IsSet(); }
	/** [{"id","text"}...], the pending steer first; references and images are not written. */
	FString ToJson() const;

private:
	TArray<FQueuedMessage> Queue;
	TOptional<FQueuedMessage> PendingSteer;
};
