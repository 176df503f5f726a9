#include "Modules/ModuleManager.h"
#include "JsonGlobals.h"

DEFINE_LOG_CATEGORY(LogJson);

IMPLEMENT_MODULE(FDefaultModuleImpl, Json);
