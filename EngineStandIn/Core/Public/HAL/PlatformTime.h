#pragma once

#include "GenericPlatform/GenericPlatformTime.h"

struct FLinuxPlatformTime : public FGenericPlatformTime
{
};

typedef FLinuxPlatformTime FPlatformTime;
