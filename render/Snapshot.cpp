/*
 * Renders a scene into memory, without a window, and can save it as a PNG. RenderToPixels brings
 * the layout up to date, readies the shared offscreen surface and renderer, builds the draw list,
 * draws it and converts the surface to RGBA. The offscreen objects survive between calls and are
 * rebuilt only when the pixel size or the fonts change. Calls share that one instance without
 * locking, so they must not run at the same time.
 */
#include "render/Snapshot.h"

#include <cmath>
#include <memory>

#include <SDL2/SDL.h>

#include "engine/core/Scene.h"
#include "engine/layout/LayoutSystem.h"
#include "render/DrawList.h"
#include "render/SdlCanvas.h"

namespace render {

namespace {

// One memory surface and software renderer, kept between shots so that texts
// and pictures are not rasterised or uploaded again for every picture taken.
struct Offscreen {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlCanvas> canvas;
    FontFiles fonts;
    RenderCounters earlier; // of canvases already replaced

    ~Offscreen() { Release(); }
    // The order matters: counters are saved while the canvas still exists, the canvas destroys its
    // textures while the renderer lives, and the renderer goes before the surface it draws into. A
    // second call does nothing, as the pointers end up null.
    void Release() {
        if (canvas) {
            earlier.textRasterisations += canvas->Texts().Rasterisations();
            earlier.pictureUploads += canvas->Pictures().Uploads();
        }
        canvas.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        renderer = nullptr;
        surface = nullptr;
    }
    bool Prepare(int width, int height, const FontFiles& wanted, std::string* error) {
        if (surface && surface->w == width && surface->h == height && fonts == wanted) return true;
        Release();
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_BGRA32);
        if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
        if (!renderer) {
            if (error) *error = std::string("cannot create the offscreen renderer: ") + SDL_GetError();
            Release();
            return false;
        }
        fonts = wanted;
        canvas = std::make_unique<SdlCanvas>(renderer, fonts);
        return true;
    }
};

Offscreen& TheOffscreen() {
    static Offscreen offscreen;
    return offscreen;
}

} // namespace

bool RenderToPixels(engine::Scene& scene, Pixels& out, std::string* error, const SnapshotOptions& options) {
    engine::layout::UpdateIfDirty(scene);
    float scale = options.scale > 0 ? options.scale : 1;
    // An 800 x 600 screen at scale 1.5 becomes 1200 x 900 pixels.
    int width = static_cast<int>(std::lround(scene.ScreenWidth() * scale));
    int height = static_cast<int>(std::lround(scene.ScreenHeight() * scale));
    if (width <= 0 || height <= 0) {
        if (error) *error = "the screen has no size";
        return false;
    }
    auto& offscreen = TheOffscreen();
    if (!offscreen.Prepare(width, height, ResolveFonts(options.theme), error)) return false;

    DrawList list;
    BuildDrawList(scene, options.theme, DrawOptions{}, list);
    offscreen.canvas->SetScale(scale);
    offscreen.canvas->Draw(list, options.theme.background);
    // SDL may batch draw calls; the flush makes them reach the surface before its memory is read.
    SDL_RenderFlush(offscreen.renderer);

    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    SDL_LockSurface(offscreen.surface);
    // The surface's pitch may exceed width * 4, while the output rows are packed, so each side
    // passes its own.
    int rc = SDL_ConvertPixels(width, height, offscreen.surface->format->format, offscreen.surface->pixels, offscreen.surface->pitch,
                               SDL_PIXELFORMAT_RGBA32, out.rgba.data(), width * 4);
    SDL_UnlockSurface(offscreen.surface);
    if (rc != 0) {
        if (error) *error = std::string("cannot read the frame: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool RenderToPng(engine::Scene& scene, const std::string& pngPath, std::string* error, const SnapshotOptions& options) {
    Pixels pixels;
    // The && skips the write after a failed render, so error keeps the first reason.
    return RenderToPixels(scene, pixels, error, options) && WritePng(pixels, pngPath, error);
}

RenderCounters OffscreenCounters() {
    auto& offscreen = TheOffscreen();
    // Adds the counts of released canvases to those of the live one, so the totals do not fall
    // when the size changes.
    RenderCounters counters = offscreen.earlier;
    if (offscreen.canvas) {
        counters.textRasterisations += offscreen.canvas->Texts().Rasterisations();
        counters.pictureUploads += offscreen.canvas->Pictures().Uploads();
    }
    return counters;
}

} // namespace render
