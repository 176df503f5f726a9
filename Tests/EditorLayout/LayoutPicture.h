// Pictures of formatted graphs: node boxes, comment frames, knots and wires (straight from pin to knot to pin),
// scaled to fit, written as PNG files under the build folder's LayoutArtifacts, for a person to look at.
#pragma once

#include "CoreMinimal.h"

#include <string>

class UEdGraph;

namespace OrvaneLayoutTest
{
	/** Writes the graph to <build>/LayoutArtifacts/<Name>.png, at most MaxSide pixels on its longer side; the path. */
	std::string WriteLayoutPicture(const UEdGraph* Graph, const std::string& Name, int32 MaxSide = 4000);
}
