#pragma once
// Draws a DrawList with an SDL renderer: fills and outlines (rounded, with alpha),
// pictures, text lines through the text cache, and nested clip rectangles.
// Logical pixels are multiplied by the scale, so high-density screens get
// sharp text rasterised at their own resolution. Internal to render/.

#include <unordered_map>
#include <vector>

#include "engine/widgets/Color.h"
#include "render/PictureCache.h"
#include "render/PixelRect.h"
#include "render/TextCache.h"
#include "render/Theme.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace render {

struct DrawCommand;
struct DrawList;

class SdlCanvas {
public:
    // The renderer stays the caller's; it must outlive the canvas.
    SdlCanvas(SDL_Renderer* renderer, FontFiles fonts);
    ~SdlCanvas();
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    void SetScale(float scale) { _scale = scale; }
    float Scale() const { return _scale; }
    // Clears to the background and draws the list (no present).
    void Draw(const DrawList& list, engine::Color background);

    TextCache& Texts() { return _texts; }
    PictureCache& Pictures() { return _pictures; }

private:
    SDL_Texture* Disc(int radius);
    SDL_Texture* Ring(int radius, int width);
    void Fill(const DrawCommand& c);
    void Outline(const DrawCommand& c);
    void Picture(const DrawCommand& c);
    void Text(const DrawCommand& c);
    void ApplyClip();

    SDL_Renderer* _renderer;
    float _scale = 1;
    TextCache _texts;
    PictureCache _pictures;
    std::unordered_map<int, SDL_Texture*> _discs;
    std::unordered_map<int, SDL_Texture*> _rings; // by radius * 1024 + width
    std::vector<PixelRect> _clips;
};

} // namespace render
