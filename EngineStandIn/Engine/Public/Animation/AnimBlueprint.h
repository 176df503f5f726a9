// UAnimBlueprint lives with the other Blueprint classes (Engine/Blueprint.h).
#pragma once

#include "Engine/Blueprint.h"
