// The platform's physical file layer is reached through IPlatformFile::GetPlatformPhysical(), or the
// current top layer through FPlatformFileManager::Get().GetPlatformFile().
#pragma once

#include "GenericPlatform/GenericPlatformFile.h"
