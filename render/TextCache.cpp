#include "render/TextCache.h"

#include <cmath>
#include <functional>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include "engine/log/Debug.h"

namespace render {

namespace {
// Past this many lines, lines not drawn in the last few frames are dropped.
constexpr std::size_t KeepLines = 1024;
constexpr long long KeepFrames = 120;
// SDL2_ttf takes whole point sizes; at 18 dpi a point is a quarter pixel, so
// sizes land within a quarter pixel of the engine's measurement.
constexpr unsigned QuarterPixelDpi = 18;
} // namespace

std::size_t TextCache::Hash::operator()(const KeyView& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.text);
    return h ^ (static_cast<std::size_t>(k.size) * 0x9E3779B97F4A7C15ull + (k.bold ? 1 : 0));
}

TextCache::TextCache(SDL_Renderer* renderer, FontFiles fonts) : _renderer(renderer), _fonts(std::move(fonts)) {
    if (!TTF_WasInit() && TTF_Init() != 0) engine::Debug::LogError(std::string("Text rendering unavailable: ") + TTF_GetError());
}

TextCache::~TextCache() {
    for (auto& [key, entry] : _lines)
        if (entry.line.texture) SDL_DestroyTexture(entry.line.texture);
    for (auto& [key, font] : _openFonts)
        if (font) TTF_CloseFont(font);
}

TTF_Font* TextCache::Font(std::uint32_t size, bool bold) {
    std::uint64_t key = (static_cast<std::uint64_t>(size) << 1) | (bold ? 1 : 0);
    if (auto it = _openFonts.find(key); it != _openFonts.end()) return it->second;
    const std::string& file = bold ? _fonts.bold : _fonts.regular;
    TTF_Font* font = file.empty() ? nullptr : TTF_OpenFontDPI(file.c_str(), static_cast<int>(size), QuarterPixelDpi, QuarterPixelDpi);
    if (font) {
        // Light hinting keeps the horizontal advances of the outlines, the ones
        // the engine measures with, and still snaps the glyphs vertically.
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        TTF_SetFontKerning(font, 1);
    } else if (!_fontErrorLogged) {
        _fontErrorLogged = true;
        engine::Debug::LogError("Cannot open the font " + (file.empty() ? std::string("(none found)") : file) + ": " + TTF_GetError());
    }
    _openFonts[key] = font;
    return font;
}

const TextCache::Line* TextCache::Get(std::string_view text, float pixelSize, bool bold) {
    if (text.empty() || pixelSize <= 0) return nullptr;
    auto size = static_cast<std::uint32_t>(std::max(1l, std::lround(pixelSize * 4)));
    KeyView view{text, size, bold};
    if (auto it = _lines.find(view); it != _lines.end()) {
        it->second.lastUsed = _frame;
        return it->second.line.texture ? &it->second.line : nullptr;
    }
    Entry entry;
    entry.lastUsed = _frame;
    if (TTF_Font* font = Font(size, bold)) {
        std::string owned(text);
        ++_rasterisations;
        if (SDL_Surface* surface = TTF_RenderUTF8_Blended(font, owned.c_str(), SDL_Color{255, 255, 255, 255})) {
            entry.line.texture = SDL_CreateTextureFromSurface(_renderer, surface);
            entry.line.width = surface->w;
            entry.line.height = surface->h;
            entry.line.ascent = TTF_FontAscent(font);
            SDL_FreeSurface(surface);
            if (entry.line.texture) SDL_SetTextureBlendMode(entry.line.texture, SDL_BLENDMODE_BLEND);
        }
    }
    auto [it, inserted] = _lines.emplace(Key{std::string(text), size, bold}, entry);
    return it->second.line.texture ? &it->second.line : nullptr;
}

void TextCache::EndFrame() {
    ++_frame;
    if (_lines.size() <= KeepLines) return;
    for (auto it = _lines.begin(); it != _lines.end();) {
        if (_frame - it->second.lastUsed > KeepFrames) {
            if (it->second.line.texture) SDL_DestroyTexture(it->second.line.texture);
            it = _lines.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace render
