// Stand-in for the header tool's output for OrvaneAIBridge.h: the class body of UOrvaneAIBridge.
#pragma once

#include "UObject/ObjectMacros.h"

#undef GENERATED_BODY
#define GENERATED_BODY(...) DECLARE_CLASS(UOrvaneAIBridge, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/OrvaneAI"), NO_API) private:
