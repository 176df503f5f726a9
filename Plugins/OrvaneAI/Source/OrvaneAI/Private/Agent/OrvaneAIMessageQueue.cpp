/*
 * Keeps waiting messages in an ordered list, with a separate slot for one steering message.
 * Enqueue appends to the list, while Remove, Move, Edit and PromoteQueuedToSteer first turn an id
 * into an index through FindIndex and return false when the list does not hold it. PickNext
 * empties the steering slot before it takes from the head of the list, and the message it hands
 * out is no longer held here. A caller that cannot start that message gives it back through
 * ReturnUnlaunched.
 */
#include "Agent/OrvaneAIMessageQueue.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/Guid.h"
#include "Agent/OrvaneAIAgent.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

FString FOrvaneAIMessageQueue::MakeId()
{
	return FGuid::NewGuid().ToString(EGuidFormats::Digits);
}

FString FOrvaneAIMessageQueue::EscapeJsonString(const FString& Text)
{
	return FOrvaneAIAgent::EscapeEventText(Text);
}

int32 FOrvaneAIMessageQueue::FindIndex(const FString& Id) const
{
	for (int32 Index = 0; Index < Queue.Num(); ++Index)
	{
		if (Queue[Index].Id.Equals(Id, ESearchCase::IgnoreCase)) { return Index; }
	}
	return INDEX_NONE;
}

FString FOrvaneAIMessageQueue::Enqueue(const FString& Text, const FString& RefsJson, const FString& ImagesJson)
{
	FQueuedMessage Message{ MakeId(), Text, RefsJson, ImagesJson };
	Queue.Add(Message);
	return Message.Id;
}

bool FOrvaneAIMessageQueue::Remove(const FString& Id)
{
	const int32 Index = FindIndex(Id);
	if (Index == INDEX_NONE) { return false; }
	Queue.RemoveAt(Index);
	return true;
}

bool FOrvaneAIMessageQueue::Move(const FString& Id, int32 NewIndex)
{
	const int32 Index = FindIndex(Id);
	if (Index == INDEX_NONE) { return false; }
	// NewIndex is the place in the finished list, so an index past the end means last. With [A, B,
	// C], moving A to 9 clamps to 2; removal leaves [B, C] and the insert at 2 gives [B, C, A].
	const int32 Target = FMath::Clamp(NewIndex, 0, Queue.Num() - 1);
	if (Target == Index) { return true; }
	const FQueuedMessage Message = Queue[Index];
	Queue.RemoveAt(Index);
	Queue.Insert(Message, Target);
	return true;
}

bool FOrvaneAIMessageQueue::Edit(const FString& Id, const FString& NewText)
{
	const int32 Index = FindIndex(Id);
	if (Index == INDEX_NONE) { return false; }
	Queue[Index].Text = NewText;
	return true;
}

void FOrvaneAIMessageQueue::PromoteToSteer(const FQueuedMessage& Message)
{
	// A second steer never replaces the first: it is served right after it.
	if (!PendingSteer.IsSet()) { PendingSteer = Message; }
	else { Queue.Insert(Message, 0); }
}

bool FOrvaneAIMessageQueue::PromoteQueuedToSteer(const FString& Id)
{
	const int32 Index = FindIndex(Id);
	if (Index == INDEX_NONE) { return false; }
	// This must be a copy: RemoveAt destroys the element, and PromoteToSteer may insert into the
	// same array.
	const FQueuedMessage Message = Queue[Index];
	Queue.RemoveAt(Index);
	PromoteToSteer(Message);
	return true;
}

void FOrvaneAIMessageQueue::ReturnUnlaunched(const FQueuedMessage& Message)
{
	Queue.Insert(Message, 0);
}

TOptional<FQueuedMessage> FOrvaneAIMessageQueue::PickNext()
{
	if (PendingSteer.IsSet())
	{
		TOptional<FQueuedMessage> Steer = MoveTemp(PendingSteer);
		// Moving out of a TOptional leaves it set, so without this reset the next call would serve
		// an emptied message.
		PendingSteer.Reset();
		return Steer;
	}
	if (Queue.Num() == 0) { return TOptional<FQueuedMessage>(); }
	FQueuedMessage Next = Queue[0];
	Queue.RemoveAt(0);
	return Next;
}

FString FOrvaneAIMessageQueue::ToJson() const
{
	TArray<TSharedPtr<FJsonValue>> Objects;
	// The steering message is marked: it is not in the queue's order, which moves count in.
	auto Write = [&Objects](const FQueuedMessage& Message, bool bSteer)
	{
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("id"), Message.Id);
		Object->SetStringField(TEXT("text"), Message.Text);
		if (bSteer) { Object->SetBoolField(TEXT("steer"), true); }
		Objects.Add(MakeShared<FJsonValueObject>(Object));
	};
	if (PendingSteer.IsSet()) { Write(PendingSteer.GetValue(), true); }
	for (const FQueuedMessage& Message : Queue) { Write(Message, false); }
	FString Text;
	FJsonSerializer::Serialize(Objects, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	return Text;
}
