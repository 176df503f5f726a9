// The Json module's log category: failed typed reads (JSON-3) report here at Error.
#pragma once

#include "CoreMinimal.h"

#ifndef JSON_API
#define JSON_API
#endif

JSON_API DECLARE_LOG_CATEGORY_EXTERN(LogJson, Log, All);
