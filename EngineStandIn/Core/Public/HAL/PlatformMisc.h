#pragma once

#include "GenericPlatform/GenericPlatformMisc.h"

struct FLinuxPlatformMisc : public FGenericPlatformMisc
{
};

typedef FLinuxPlatformMisc FPlatformMisc;
