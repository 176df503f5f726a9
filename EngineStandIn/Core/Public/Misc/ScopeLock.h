// FScopeLock holds a critical section for the rest of the scope; FScopeUnlock releases a held one for a scope.
#pragma once

#include "HAL/CriticalSection.h"
#include "Misc/AssertionMacros.h"

class FScopeLock
{
public:
	explicit FScopeLock(FCriticalSection* InSynchObject) : SynchObject(InSynchObject)
	{
		check(SynchObject);
		SynchObject->Lock();
	}
	~FScopeLock() { Unlock(); }
	FScopeLock(const FScopeLock&) = delete;
	FScopeLock& operator=(const FScopeLock&) = delete;

	void Unlock()
	{
		if (SynchObject)
		{
			SynchObject->Unlock();
			SynchObject = nullptr;
		}
	}

private:
	FCriticalSection* SynchObject;
};

class FScopeUnlock
{
public:
	explicit FScopeUnlock(FCriticalSection* InSynchObject) : SynchObject(InSynchObject)
	{
		if (SynchObject) { SynchObject->Unlock(); }
	}
	~FScopeUnlock()
	{
		if (SynchObject) { SynchObject->Lock(); }
	}
	FScopeUnlock(const FScopeUnlock&) = delete;
	FScopeUnlock& operator=(const FScopeUnlock&) = delete;

private:
	FCriticalSection* SynchObject;
};
