/*
 * Turns lines of text into white textures and keeps them by text, quarter-pixel size and weight.
 * Get looks a line up and on a miss has Rasterise split it into runs by font, render them and
 * upload the result; fonts are opened on first use and stay open as long as the cache. EndFrame
 * must be called once per frame, since its counter is the clock by which old lines are dropped.
 */
#include "render/TextCache.h"

#include <cmath>
#include <functional>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include "engine/log/Debug.h"
#include "engine/text/Utf8.h"

namespace render {

namespace {
// Past this many lines, lines not drawn in the last few frames are dropped.
constexpr std::size_t KeepLines = 1024;
constexpr long long KeepFrames = 120;
// SDL2_ttf takes whole point sizes; at 18 dpi a point is a quarter pixel, so
// sizes land within a quarter pixel of the engine's measurement.
constexpr unsigned QuarterPixelDpi = 18;
} // namespace

// Key and KeyView both hash through here, so a lookup by view finds a stored key without building
// a string.
std::size_t TextCache::Hash::operator()(const KeyView& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.text);
    return h ^ (static_cast<std::size_t>(k.size) * 0x9E3779B97F4A7C15ull + (k.bold ? 1 : 0));
}

// A failed start is only logged; fonts then fail to open and Get returns null.
TextCache::TextCache(SDL_Renderer* renderer, FontFiles fonts) : _renderer(renderer), _fonts(std::move(fonts)) {
    if (!TTF_WasInit() && TTF_Init() != 0) engine::Debug::LogError(std::string("Text rendering unavailable: ") + TTF_GetError());
}

// The textures belong to the renderer, so the cache must be destroyed before it.
TextCache::~TextCache() {
    for (auto& [key, entry] : _lines)
        if (entry.line.texture) SDL_DestroyTexture(entry.line.texture);
    for (auto& [key, font] : _openFonts)
        if (font) TTF_CloseFont(font);
}

TTF_Font* TextCache::Font(std::uint32_t size, bool bold, std::size_t font) {
    // Bit 0 is the weight, the bits above it the font index, and the size starts at bit 16: size
    // 61, text font, bold gives 61 * 65536 + 1 = 3997697.
    std::uint64_t key = (static_cast<std::uint64_t>(size) << 16) | (static_cast<std::uint64_t>(font) << 1) | (bold ? 1 : 0);
    if (auto it = _openFonts.find(key); it != _openFonts.end()) return it->second;
    const std::string& file = font > 0 ? _fonts.symbols[font - 1] : bold ? _fonts.bold : _fonts.regular;
    TTF_Font* opened = file.empty() ? nullptr : TTF_OpenFontDPI(file.c_str(), static_cast<int>(size), QuarterPixelDpi, QuarterPixelDpi);
    if (opened) {
        // Light hinting keeps the horizontal advances of the outlines, the ones
        // the engine measures with, and still snaps the glyphs vertically.
        TTF_SetFontHinting(opened, TTF_HINTING_LIGHT);
        TTF_SetFontKerning(opened, 1);
    } else if (font == 0 && !_fontErrorLogged) {
        // One message covers all text font failures of this cache; a symbol font that fails is
        // passed over silently.
        _fontErrorLogged = true;
        engine::Debug::LogError("Cannot open the font " + (file.empty() ? std::string("(none found)") : file) + ": " + TTF_GetError());
    }
    // A failure is stored as null too, so the file is not tried again for every line.
    _openFonts[key] = opened;
    return opened;
}

namespace {

struct Run {
    std::size_t begin, end;
    TTF_Font* font;
};

SDL_Surface* RenderRun(TTF_Font* font, std::string_view text) {
    // SDL2_ttf wants a terminated string, which a view into a longer text is not.
    std::string owned(text);
    return TTF_RenderUTF8_Blended(font, owned.c_str(), SDL_Color{255, 255, 255, 255});
}

} // namespace

TextCache::Line TextCache::Rasterise(std::string_view text, std::uint32_t size, bool bold) {
    Line line;
    TTF_Font* main = Font(size, bold);
    if (!main) return line;
    // Runs of characters by the font that has them (the text font whenever it does).
    std::vector<Run> runs;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        char32_t cp = engine::utf8::Next(text, i);
        TTF_Font* font = main;
        // ASCII stays with the text font without a lookup. A character that no font has also stays
        // with it.
        if (cp > 0x7F && !TTF_GlyphIsProvided32(main, static_cast<Uint32>(cp))) {
            for (std::size_t f = 1; f <= _fonts.symbols.size(); ++f) {
                TTF_Font* symbols = Font(size, false, f);
                if (symbols && TTF_GlyphIsProvided32(symbols, static_cast<Uint32>(cp))) {
                    font = symbols;
                    break;
                }
            }
        }
        // Neighbouring characters with the same font share a run: "ab→c" with the arrow from a
        // symbol font gives the byte ranges 0-2, 2-5 and 5-6.
        if (!runs.empty() && runs.back().font == font) runs.back().end = i;
        else runs.push_back({at, i, font});
    }
    SDL_Surface* surface = nullptr;
    int ascent = TTF_FontAscent(main);
    if (runs.size() == 1) {
        surface = RenderRun(runs[0].font, text);
        ascent = TTF_FontAscent(runs[0].font);
    } else {
        // Each run rendered on its own, then set side by side on one baseline.
        std::vector<SDL_Surface*> parts;
        int width = 0, descent = 0;
        for (const auto& run : runs) {
            parts.push_back(RenderRun(run.font, text.substr(run.begin, run.end - run.begin)));
            if (!parts.back()) continue;
            width += parts.back()->w;
            // The surface must hold the tallest part above and the deepest part below the
            // baseline. Ascents 12 and 14 with heights 15 and 18 give 14 + 4 = 18 rows, and the
            // first run starts at row 14 - 12 = 2.
            ascent = std::max(ascent, TTF_FontAscent(run.font));
            descent = std::max(descent, parts.back()->h - TTF_FontAscent(run.font));
        }
        surface = width > 0 ? SDL_CreateRGBSurfaceWithFormat(0, width, ascent + descent, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
        int x = 0;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (!parts[k]) continue;
            if (surface) {
                // Copies the pixels with their alpha; blending onto the transparent surface would
                // darken the soft glyph edges.
                SDL_SetSurfaceBlendMode(parts[k], SDL_BLENDMODE_NONE);
                SDL_Rect to{x, ascent - TTF_FontAscent(runs[k].font), parts[k]->w, parts[k]->h};
                SDL_BlitSurface(parts[k], nullptr, surface, &to);
            }
            x += parts[k]->w;
            SDL_FreeSurface(parts[k]);
        }
    }
    if (!surface) return line;
    line.texture = SDL_CreateTextureFromSurface(_renderer, surface);
    line.width = surface->w;
    line.height = surface->h;
    line.ascent = ascent;
    SDL_FreeSurface(surface);
    if (line.texture) SDL_SetTextureBlendMode(line.texture, SDL_BLENDMODE_BLEND);
    return line;
}

// The returned pointer stays valid until EndFrame drops the line, because adding entries to the
// map does not move existing ones.
const TextCache::Line* TextCache::Get(std::string_view text, float pixelSize, bool bold) {
    if (text.empty() || pixelSize <= 0) return nullptr;
    // Sizes round to quarter pixels, so 15.3 becomes 61 (15.25 pixels) and close sizes share a
    // texture. The minimum of 1 keeps tiny sizes from becoming zero.
    auto size = static_cast<std::uint32_t>(std::max(1l, std::lround(pixelSize * 4)));
    KeyView view{text, size, bold};
    if (auto it = _lines.find(view); it != _lines.end()) {
        it->second.lastUsed = _frame;
        return it->second.line.texture ? &it->second.line : nullptr;
    }
    Entry entry;
    entry.lastUsed = _frame;
    ++_rasterisations;
    entry.line = Rasterise(text, size, bold);
    // A line without a texture is stored as well, so a failure is not repeated each frame.
    auto [it, inserted] = _lines.emplace(Key{std::string(text), size, bold}, entry);
    return it->second.line.texture ? &it->second.line : nullptr;
}

void TextCache::EndFrame() {
    ++_frame;
    if (_lines.size() <= KeepLines) return;
    for (auto it = _lines.begin(); it != _lines.end();) {
        // Once the cache is over its limit, a line last used in frame 10 goes when the counter
        // reaches 131.
        if (_frame - it->second.lastUsed > KeepFrames) {
            if (it->second.line.texture) SDL_DestroyTexture(it->second.line.texture);
            it = _lines.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace render
