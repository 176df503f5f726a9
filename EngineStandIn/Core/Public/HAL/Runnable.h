// FRunnable: the work of an FRunnableThread. Init runs first on the new thread; Run only when Init
// returned true; Exit always last. Stop is called from another thread (Kill) to ask Run to return early.
#pragma once

#include "CoreTypes.h"

class FSingleThreadRunnable;

class CORE_API FRunnable
{
public:
	virtual ~FRunnable() = default;
	virtual bool Init() { return true; }
	virtual uint32 Run() = 0;
	virtual void Stop() {}
	virtual void Exit() {}
	virtual FSingleThreadRunnable* GetSingleThreadInterface() { return nullptr; }
};
