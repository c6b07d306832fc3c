#pragma once
// Text lines rasterised with SDL2_ttf into textures, kept while they are drawn:
// a label that does not change is rasterised once, however many frames show
// it. Lines are rasterised white; the canvas tints them with the text colour,
// so a colour change costs no rasterisation either. Characters the text font
// lacks are drawn with the first symbol font that has them. Internal to render/.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "render/Theme.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace render {

class TextCache {
public:
    struct Line {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        int ascent = 0; // pixels from the texture's top to the baseline
    };

    TextCache(SDL_Renderer* renderer, FontFiles fonts);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The line at a size in device pixels; nothing for an empty text or when
    // no font can be opened.
    const Line* Get(std::string_view text, float pixelSize, bool bold);
    // Ends a frame: lines not drawn for a while are dropped once the cache is large.
    void EndFrame();

    long long Rasterisations() const { return _rasterisations; }
    std::size_t Size() const { return _lines.size(); }
    const FontFiles& Fonts() const { return _fonts; }

private:
    struct Key {
        std::string text;
        std::uint32_t size = 0; // quarter pixels
        bool bold = false;
        bool operator==(const Key&) const = default;
    };
    struct KeyView {
        std::string_view text;
        std::uint32_t size = 0;
        bool bold = false;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const KeyView& k) const;
        std::size_t operator()(const Key& k) const { return (*this)(KeyView{k.text, k.size, k.bold}); }
    };
    struct Equal {
        using is_transparent = void;
        static KeyView View(const Key& k) { return {k.text, k.size, k.bold}; }
        static KeyView View(const KeyView& k) { return k; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            auto x = View(a), y = View(b);
            return x.size == y.size && x.bold == y.bold && x.text == y.text;
        }
    };
    struct Entry {
        Line line;
        long long lastUsed = 0;
    };
    // font: 0 the text font, 1.. the symbol fonts.
    TTF_Font* Font(std::uint32_t size, bool bold, std::size_t font = 0);
    Line Rasterise(std::string_view text, std::uint32_t size, bool bold);

    SDL_Renderer* _renderer;
    FontFiles _fonts;
    std::unordered_map<std::uint64_t, TTF_Font*> _openFonts;
    std::unordered_map<Key, Entry, Hash, Equal> _lines;
    long long _frame = 0;
    long long _rasterisations = 0;
    bool _fontErrorLogged = false;
};

} // namespace render
