// SGraphNodeK2Base: base of the Blueprint node widgets.
#pragma once

#include "SGraphNode.h"

class GRAPHEDITOR_API SGraphNodeK2Base : public SGraphNode
{
};
