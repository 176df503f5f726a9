// A timeline shown as a box: play controls in, `Update`, `Finished`, `Direction` out. Title: the timeline name.
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_Timeline : public UK2Node
{
	DECLARE_CLASS(UK2Node_Timeline, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_Timeline() = default;

	FName TimelineName;
	FGuid TimelineGuid;
	bool bAutoPlay = false;
	bool bLoop = false;
	bool bReplicated = false;
	bool bIgnoreTimeDilation = false;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
