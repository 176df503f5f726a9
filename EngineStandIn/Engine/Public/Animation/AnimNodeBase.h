// Runtime animation node data: pose links connect the nodes of an animation graph. Local-space poses travel
// through FPoseLink, component-space poses through FComponentSpacePoseLink; pins of those struct types are the
// pose pins of animation graphs.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"

struct ENGINE_API FPoseLinkBase
{
	int32 LinkID = INDEX_NONE;
	static UScriptStruct* StaticStruct();
};

struct ENGINE_API FPoseLink : public FPoseLinkBase
{
	static UScriptStruct* StaticStruct();
};

struct ENGINE_API FComponentSpacePoseLink : public FPoseLinkBase
{
	static UScriptStruct* StaticStruct();
};

/** The base of every runtime animation node struct. */
struct ENGINE_API FAnimNode_Base
{
	virtual ~FAnimNode_Base() = default;
	static UScriptStruct* StaticStruct();
};
