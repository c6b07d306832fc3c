#pragma once
// The desktop's clipboard through SDL (text only). Needs an open window.

#include <string>

namespace render {

void SetClipboardText(const std::string& text);
// The clipboard's text; empty when it holds none or cannot be read.
std::string ClipboardText();

} // namespace render
