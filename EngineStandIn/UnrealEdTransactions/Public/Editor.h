// GEditor: the editor engine (null when no editor runs; plugin code checks it).
#pragma once

#include "Editor/EditorEngine.h"

UNREALED_API extern UEditorEngine* GEditor;
