/*
 * Passes text to and from SDL's clipboard, copying the buffer SDL hands out before freeing it.
 */
#include "render/SystemClipboard.h"

#include <SDL2/SDL.h>

namespace render {

void SetClipboardText(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

std::string ClipboardText() {
    char* text = SDL_GetClipboardText();
    if (!text) return "";
    std::string copy = text;
    SDL_free(text);
    return copy;
}

} // namespace render
