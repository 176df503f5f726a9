// FRunnableThread: an OS thread running an FRunnable. Create returns once the runnable's Init has run on
// the new thread. Kill asks the runnable to Stop and, when told to, waits for the thread to end; deleting
// the thread object does Kill(true). No thread is ever terminated forcibly.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/UnrealTemplate.h"

class FRunnable;

enum EThreadPriority
{
	TPri_Normal,
	TPri_AboveNormal,
	TPri_BelowNormal,
	TPri_Highest,
	TPri_Lowest,
	TPri_SlightlyBelowNormal,
	TPri_TimeCritical,
	TPri_Num,
};

enum class EThreadCreateFlags : int8
{
	None = 0,
	SMTExclusive = 1 << 0,
};
ENUM_CLASS_FLAGS(EThreadCreateFlags)

class CORE_API FRunnableThread
{
public:
	/** Starts InRunnable on a new thread named ThreadName; null when InRunnable is null or no thread starts. */
	static FRunnableThread* Create(FRunnable* InRunnable, const TCHAR* ThreadName, uint32 InStackSize = 0,
		EThreadPriority InThreadPri = TPri_Normal, uint64 InThreadAffinityMask = 0,
		EThreadCreateFlags InCreateFlags = EThreadCreateFlags::None);
	/** The FRunnableThread running the calling code, or null (game thread, pool workers). */
	static FRunnableThread* GetRunnableThread();

	virtual ~FRunnableThread();

	virtual void SetThreadPriority(EThreadPriority NewPriority) { ThreadPriority = NewPriority; }
	/** Calls the runnable's Stop; with bShouldWait, also waits until the thread has ended. Returns true. */
	virtual bool Kill(bool bShouldWait = true);
	/** Blocks until the thread has ended (returns at once when called on the thread itself). */
	virtual void WaitForCompletion();

	uint32 GetThreadID() const { return ThreadID; }
	const FString& GetThreadName() const { return ThreadName; }
	EThreadPriority GetThreadPriority() const { return ThreadPriority; }

protected:
	FRunnableThread() = default;

private:
	struct FImpl;
	FImpl* Impl = nullptr;
	FRunnable* Runnable = nullptr;
	FString ThreadName;
	uint32 ThreadID = 0;
	EThreadPriority ThreadPriority = TPri_Normal;
};
