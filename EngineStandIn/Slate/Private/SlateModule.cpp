/*
 * Registers Slate with the module manager through the default module implementation, with no
 * startup code.
 */
#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, Slate)
