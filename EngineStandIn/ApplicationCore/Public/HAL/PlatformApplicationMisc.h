#pragma once

#include "GenericPlatform/GenericPlatformApplicationMisc.h"

typedef FGenericPlatformApplicationMisc FPlatformApplicationMisc;
