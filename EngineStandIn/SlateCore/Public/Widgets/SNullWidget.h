#pragma once
#include "Widgets/SWidget.h"
