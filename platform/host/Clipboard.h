#pragma once
// The device clipboard (text only): the engine's clipboard, which the text
// inputs share. Headless it is a text held in the process; the window puts in
// place the system's clipboard.

#include "engine/input/Clipboard.h"

namespace platform {

using Clipboard = engine::Clipboard;

} // namespace platform
