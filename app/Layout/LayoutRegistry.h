#pragma once
// The screen and row templates of the app. Each template lives in its own file
// in this folder (a Build function declared in Layouts.h); RegisterAllLayouts
// puts them into the engine's template registry by name. Settings name the
// templates a screen uses; GuiManager copies them from there.

#include "engine/widgets/Templates.h"

// Registers every template of this folder once (later calls do nothing).
void RegisterAllLayouts();
