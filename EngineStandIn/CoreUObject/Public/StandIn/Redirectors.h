// Following redirectors (see UObject/ObjectRedirector.h), for the stand-in's modules (not engine API).
#pragma once

#include "CoreMinimal.h"

class UObject;

namespace UE::StandIn
{
	/** The object at the end of Object's chain of redirectors (Object itself when it is not one); null when a
	 *  redirector of the chain leads nowhere or the chain loops. Loads nothing. */
	COREUOBJECT_API UObject* FollowRedirectors(UObject* Object);
}
