#pragma once

#include "GenericPlatform/GenericPlatformProcess.h"

struct FLinuxPlatformProcess : public FGenericPlatformProcess
{
};

typedef FLinuxPlatformProcess FPlatformProcess;
