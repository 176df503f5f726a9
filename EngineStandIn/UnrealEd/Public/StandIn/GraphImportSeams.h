// Test seams of the node import (not engine API; plugin code never includes this).
#pragma once

#include "CoreMinimal.h"

class UEdGraphNode;

namespace UE::StandIn
{
	/** What an imported pin's link to a pin of a node that was already in the graph becomes. */
	enum class ET3DExistingLinkMode : uint8
	{
		/** The new pin lists the existing pin; the existing pin does not list it back (default). */
		OneSided,
		/** The entry is dropped. */
		Dropped,
		/** The entry stays as a null entry. */
		Stale,
	};

	UNREALED_API void SetT3DExistingLinkMode(ET3DExistingLinkMode Mode);
	UNREALED_API ET3DExistingLinkMode GetT3DExistingLinkMode();

	/** A node outside any graph that entries naming it resolve to, one-sided (to exercise link repair); null clears. */
	UNREALED_API void SetT3DOutsideLinkTargetForTest(UEdGraphNode* Node);
}
