/*
 * Plays a DrawList back through an SDL renderer, turning logical rectangles into device pixels
 * with _scale. Draw clears the target if needed and then runs the commands in order, keeping a
 * stack of pixel clips whose top is the renderer's clip. Rounded corners come from white disc and
 * ring textures, made once per size, kept as long as the canvas and tinted at each use. Texts and
 * pictures come from two caches, which are told when the frame ends.
 */
#include "render/SdlCanvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <SDL2/SDL.h>

#include "render/DrawList.h"
#include "render/PixelRect.h"

namespace render {

namespace {

// The clamp keeps out-of-range values from wrapping in the cast; 0.5 becomes 128.
std::uint8_t Channel(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

SDL_Rect ToSdl(const PixelRect& r) { return {r.x, r.y, r.width, r.height}; }

// The tint is state of the texture, and cached textures are shared between commands, so it has to
// be set before each copy. A white texture takes on exactly this colour.
void Tint(SDL_Texture* texture, const engine::Color& color) {
    SDL_SetTextureColorMod(texture, Channel(color.r), Channel(color.g), Channel(color.b));
    SDL_SetTextureAlphaMod(texture, Channel(color.a));
}

} // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, FontFiles fonts)
    : _renderer(renderer), _texts(renderer, std::move(fonts)), _pictures(renderer) {}

// Destroys the textures but not the renderer, which the caller owns. The canvas has to go first,
// because destroying an SDL renderer frees its textures as well.
SdlCanvas::~SdlCanvas() {
    for (auto& [radius, texture] : _discs)
        if (texture) SDL_DestroyTexture(texture);
    for (auto& [key, texture] : _rings)
        if (texture) SDL_DestroyTexture(texture);
}

// A white disc of the radius with soft edges; its quarters are the corners of
// rounded rectangles.
SDL_Texture* SdlCanvas::Disc(int radius) {
    if (auto it = _discs.find(radius); it != _discs.end()) return it->second;
    int side = radius * 2;
    // B, G, R, A: white everywhere, the coverage in alpha.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4, 255);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Mirrors the other three quarters onto the top-left one: with radius 4, column 5
            // reads column 2 and column 7 reads column 0.
            int qx = x < radius ? x : side - 1 - x, qy = y < radius ? y : side - 1 - y;
            rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)) * 4 + 3] = CornerCoverage(qx, qy, radius);
        }
    SDL_Texture* texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, side, side);
    if (texture) {
        SDL_UpdateTexture(texture, nullptr, rgba.data(), side * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    // A failed creation is stored as null too, so it is not tried again every frame; Fill then
    // draws a plain rectangle.
    _discs[radius] = texture;
    return texture;
}

// A white ring of the outer radius and width with soft edges: the corners of
// rounded outlines.
SDL_Texture* SdlCanvas::Ring(int radius, int width) {
    // Packs both sizes into one int: radius 12 and width 2 give 12290. Keys stay distinct as long
    // as the width is below 1024.
    int key = radius * 1024 + width;
    if (auto it = _rings.find(key); it != _rings.end()) return it->second;
    int side = radius * 2, inner = radius - width;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4, 255);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int qx = x < radius ? x : side - 1 - x, qy = y < radius ? y : side - 1 - y;
            int outer = CornerCoverage(qx, qy, radius);
            // What the inner rounded rect covers of the pixel; its corner starts width further in.
            int hole = 0;
            // Pixels closer to the outside than the line width lie wholly in the ring: with width
            // 2, columns 0 and 1 keep the full outer coverage. Further in, the inner corner's
            // coverage is subtracted.
            if (qx >= width && qy >= width) hole = inner > 0 ? CornerCoverage(qx - width, qy - width, inner) : 255;
            rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)) * 4 + 3] =
                static_cast<std::uint8_t>(std::max(0, outer - hole));
        }
    SDL_Texture* texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, side, side);
    if (texture) {
        SDL_UpdateTexture(texture, nullptr, rgba.data(), side * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    _rings[key] = texture;
    return texture;
}

// The list's clips arrive already intersected, so applying the top one is enough, and after a pop
// this restores the surrounding clip.
void SdlCanvas::ApplyClip() {
    if (_clips.empty()) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    SDL_Rect r = ToSdl(_clips.back());
    if (r.w <= 0 || r.h <= 0) r = {-1, -1, 1, 1}; // SDL reads an empty rect as "no clip"
    SDL_RenderSetClipRect(_renderer, &r);
}

void SdlCanvas::Fill(const DrawCommand& c) {
    PixelRect p = ToPixels(c.rect, _scale);
    if (p.Empty()) return;
    // Capped at half the shorter side so that corners cannot overlap: a 40 x 20 box with radius 15
    // gets 10 and becomes a pill.
    int r = std::min({static_cast<int>(std::lround(c.radius * _scale)), p.width / 2, p.height / 2});
    std::uint8_t alpha = Channel(c.color.a);
    // Opaque fills replace what is below: the same picture as blending, at a fraction of the cost.
    SDL_SetRenderDrawBlendMode(_renderer, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(_renderer, Channel(c.color.r), Channel(c.color.g), Channel(c.color.b), alpha);
    SDL_Texture* disc = r > 0 ? Disc(r) : nullptr;
    if (!disc) {
        SDL_Rect rect = ToSdl(p);
        SDL_RenderFillRect(_renderer, &rect);
        return;
    }
    // Three bands and four corners that do not overlap, so alpha stays even.
    SDL_Rect bands[3] = {{p.x + r, p.y, p.width - 2 * r, p.height},
                         {p.x, p.y + r, r, p.height - 2 * r},
                         {p.Right() - r, p.y + r, r, p.height - 2 * r}};
    // In that pill the side bands have no height and are skipped, leaving a 20 x 20 middle between
    // the corners.
    for (auto& band : bands)
        if (band.w > 0 && band.h > 0) SDL_RenderFillRect(_renderer, &band);
    Tint(disc, c.color);
    SDL_Rect corners[4][2] = {{{0, 0, r, r}, {p.x, p.y, r, r}},
                              {{r, 0, r, r}, {p.Right() - r, p.y, r, r}},
                              {{0, r, r, r}, {p.x, p.Bottom() - r, r, r}},
                              {{r, r, r, r}, {p.Right() - r, p.Bottom() - r, r, r}}};
    // Source and target quarters have the same size, so the soft edge is copied pixel for pixel
    // without scaling.
    for (auto& [src, dst] : corners) SDL_RenderCopy(_renderer, disc, &src, &dst);
}

void SdlCanvas::Outline(const DrawCommand& c) {
    PixelRect p = ToPixels(c.rect, _scale);
    // At least one pixel, so a thin line does not vanish at a small scale. A box too small for two
    // opposite edges is not drawn.
    int w = std::max(1, static_cast<int>(std::lround(c.lineWidth * _scale)));
    if (p.Empty() || p.width < 2 * w || p.height < 2 * w) return;
    int r = std::min({static_cast<int>(std::lround(c.radius * _scale)), p.width / 2, p.height / 2});
    // A ring needs an inner radius above zero; with a radius no larger than the line width the
    // corners are square.
    r = r > w ? r : 0;
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(_renderer, Channel(c.color.r), Channel(c.color.g), Channel(c.color.b), Channel(c.color.a));
    // The side of the square each corner takes up. The edges start after it, so no pixel is
    // painted twice and a translucent line stays even.
    int corner = std::max(r, w);
    // Four edges between the corners, then the corners (square ones without a radius).
    SDL_Rect edges[4] = {{p.x + corner, p.y, p.width - 2 * corner, w},
                         {p.x + corner, p.Bottom() - w, p.width - 2 * corner, w},
                         {p.x, p.y + corner, w, p.height - 2 * corner},
                         {p.Right() - w, p.y + corner, w, p.height - 2 * corner}};
    for (auto& edge : edges)
        if (edge.w > 0 && edge.h > 0) SDL_RenderFillRect(_renderer, &edge);
    SDL_Texture* ring = r > 0 ? Ring(r, w) : nullptr;
    if (!ring) {
        SDL_Rect squares[4] = {{p.x, p.y, w, w}, {p.Right() - w, p.y, w, w}, {p.x, p.Bottom() - w, w, w}, {p.Right() - w, p.Bottom() - w, w, w}};
        for (auto& square : squares) SDL_RenderFillRect(_renderer, &square);
        return;
    }
    Tint(ring, c.color);
    SDL_Rect corners[4][2] = {{{0, 0, r, r}, {p.x, p.y, r, r}},
                              {{r, 0, r, r}, {p.Right() - r, p.y, r, r}},
                              {{0, r, r, r}, {p.x, p.Bottom() - r, r, r}},
                              {{r, r, r, r}, {p.Right() - r, p.Bottom() - r, r, r}}};
    for (auto& [src, dst] : corners) SDL_RenderCopy(_renderer, ring, &src, &dst);
}

void SdlCanvas::Picture(const DrawCommand& c) {
    PixelRect p = ToPixels(c.rect, _scale);
    if (p.Empty() || !c.texture) return;
    const auto& picture = *c.texture;
    int radius = 0;
    // The corners are cut in the picture itself before it is scaled, so the radius is converted to
    // its pixels: radius 8 on a 400 wide picture shown 100 wide becomes 32.
    if (c.radius > 0 && c.rect.width > 0) radius = static_cast<int>(std::lround(c.radius * static_cast<float>(picture.Width) / c.rect.width));
    SDL_Texture* texture = _pictures.Get(c.texture, radius);
    if (!texture) return;
    Tint(texture, c.color);
    // uv holds fractions of the picture: x 0.25 of a width of 200 starts at pixel 50. Sizes are at
    // least 1, so a very narrow part still yields a source pixel.
    SDL_Rect src{static_cast<int>(std::lround(c.uv.x * static_cast<float>(picture.Width))),
                 static_cast<int>(std::lround(c.uv.y * static_cast<float>(picture.Height))),
                 std::max(1, static_cast<int>(std::lround(c.uv.width * static_cast<float>(picture.Width)))),
                 std::max(1, static_cast<int>(std::lround(c.uv.height * static_cast<float>(picture.Height))))};
    SDL_Rect dst = ToSdl(p);
    SDL_RenderCopy(_renderer, texture, &src, &dst);
}

void SdlCanvas::Text(const DrawCommand& c) {
    // Asks for the line at its device size, so the copy below needs no scaling and the glyphs stay
    // sharp.
    const TextCache::Line* line = _texts.Get(c.text, c.fontSize * _scale, c.bold);
    if (!line) return;
    Tint(line->texture, c.color);
    // Positioned by the baseline, not by the top of the box: baseline 20.4 at scale 2 rounds to
    // 41, and an ascent of 18 puts the top at 23.
    SDL_Rect dst{static_cast<int>(std::lround(c.rect.x * _scale)), static_cast<int>(std::lround(c.baseline * _scale)) - line->ascent,
                 line->width, line->height};
    SDL_RenderCopy(_renderer, line->texture, nullptr, &dst);
}

void SdlCanvas::Draw(const DrawList& list, engine::Color background) {
    _clips.clear();
    SDL_RenderSetClipRect(_renderer, nullptr);
    // Screens usually start with an opaque panel over everything: then there is nothing to clear.
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(_renderer, &width, &height);
    bool covered = false;
    if (!list.commands.empty()) {
        const auto& first = list.commands.front();
        PixelRect p = ToPixels(first.rect, _scale);
        // A rounded first fill does not count, as old pixels would show at its corners. The alpha
        // test rounds the same way as Fill, so what is taken as opaque here is also painted
        // without blending.
        covered = first.kind == DrawKind::Fill && first.radius <= 0 && Channel(first.color.a) == 255 && p.x <= 0 && p.y <= 0 &&
                  p.Right() >= width && p.Bottom() >= height;
    }
    if (!covered) {
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, Channel(background.r), Channel(background.g), Channel(background.b), Channel(background.a));
        SDL_RenderClear(_renderer);
    }
    for (const auto& c : list.commands) {
        switch (c.kind) {
        case DrawKind::Fill: Fill(c); break;
        case DrawKind::Outline: Outline(c); break;
        case DrawKind::Picture: Picture(c); break;
        case DrawKind::Text: Text(c); break;
        case DrawKind::PushClip:
            // Snapped by the same ToPixels as the fills, so a clip and a panel with the same
            // rectangle end on the same pixel.
            _clips.push_back(ToPixels(c.rect, _scale));
            ApplyClip();
            break;
        case DrawKind::PopClip:
            if (!_clips.empty()) _clips.pop_back();
            ApplyClip();
            break;
        }
    }
    SDL_RenderSetClipRect(_renderer, nullptr);
    // Both caches are told after the last copy, so entries they drop now are no longer needed by
    // this frame's commands.
    _texts.EndFrame();
    _pictures.EndFrame();
}

} // namespace render
