// Stand-in for the header tool's output for OrvaneAISettings.h: the class body of UOrvaneAISettings.
#pragma once

#include "UObject/ObjectMacros.h"

#undef GENERATED_BODY
#define GENERATED_BODY(...) DECLARE_CLASS(UOrvaneAISettings, UDeveloperSettings, CLASS_Config | CLASS_DefaultConfig, CASTCLASS_None, TEXT("/Script/OrvaneAI"), NO_API) private:
