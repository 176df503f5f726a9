// Helpers of the Blueprint text tools that other tool families share.
#pragma once

#include "CoreMinimal.h"

class UEdGraph;

/**
 * One warning per dead chain of execution nodes in the graph: nodes wired together that no execution wire from an
 * entry (a node without exec inputs) reaches. Lone unreached nodes without any link are not reported. Reads only.
 */
TArray<FString> DetectUnreachableExecNodes(const UEdGraph* Graph);
