// Property kinds are declared together in UnrealType.h.
#pragma once

#include "UObject/UnrealType.h"
