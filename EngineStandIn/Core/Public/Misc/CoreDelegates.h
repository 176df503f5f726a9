// Engine-wide events. The host broadcasts them on the game thread: OnFEngineLoopInitComplete and
// OnPostEngineInit once start-up (plugin modules included) is done; OnEnginePreExit then OnPreExit when
// it begins to stop, before any module shuts down; OnExit after every module has shut down.
#pragma once

#include "CoreMinimal.h"

class CORE_API FCoreDelegates
{
public:
	static FSimpleMulticastDelegate OnPostEngineInit;
	static FSimpleMulticastDelegate OnFEngineLoopInitComplete;
	static FSimpleMulticastDelegate OnEnginePreExit;
	static FSimpleMulticastDelegate OnPreExit;
	static FSimpleMulticastDelegate OnExit;
};
