// One frame of a scroll view full of tiles, drawn with SDL's software
// renderer at 390 x 844: 250 tiles in view, each a rounded picture and a
// caption, so 500 visible pictures and texts. The caches are warm, as in a
// running window; "Scrolling" moves the view a pixel per frame (layout pass
// included), "Still" redraws an unchanged tree (also at twice the density),
// "Snapshot" adds reading the frame back into memory the way a headless shot
// does.

#include <string>

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "engine/assets/Texture.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Text.h"
#include "render/DrawList.h"
#include "render/SdlCanvas.h"
#include "render/Snapshot.h"

namespace {

using namespace engine;

constexpr int Columns = 10;
constexpr int Rows = 40; // 25 in view
constexpr float RowHeight = 33;

// A picture with some detail, so scaling it down is real work.
Sprite Picture(int seed) {
    auto texture = std::make_shared<Texture>();
    texture->Width = texture->Height = 64;
    texture->Name = "tile" + std::to_string(seed);
    texture->Rgba.resize(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            auto* p = &texture->Rgba[static_cast<std::size_t>((y * 64 + x) * 4)];
            p[0] = static_cast<std::uint8_t>(x * 4 + seed * 17);
            p[1] = static_cast<std::uint8_t>(y * 4);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 4 + seed);
            p[3] = 255;
        }
    return texture;
}

struct TileScene {
    Scene scene;
    ScrollRect* scroll = nullptr;

    TileScene() {
        EnsureUi(scene);
        ui::Panel(scene.Root(), "Background", Color{0.96f, 0.95f, 0.93f, 1});
        scroll = ui::ScrollView(scene.Root(), "Tiles");
        Sprite pictures[8];
        for (int i = 0; i < 8; ++i) pictures[i] = Picture(i);
        for (int r = 0; r < Rows; ++r) {
            Object* row = ui::Panel(*scroll->Content(), "Row" + std::to_string(r));
            ui::Element(*row, -1, RowHeight);
            for (int c = 0; c < Columns; ++c) {
                Object* tile = row->CreateChild("Tile");
                tile->Rect().SetFixed({0, 0}, {static_cast<float>(c) * 39.0f, 0}, {39, RowHeight});
                auto* image = ui::Image(*tile, "Picture", pictures[(r + c) % 8]);
                image->GetObject()->Rect().SetFixed({0.5f, 0}, {0, 1}, {20, 20});
                image->SetCornerRadius(4);
                auto* caption = ui::Text(*tile, "Caption", "#" + std::to_string(r * Columns + c), 9);
                caption->GetObject()->Rect().SetFixed({0, 0}, {0, 21}, {39, 12});
                caption->SetAlignment(HorizontalAlign::Center, VerticalAlign::Middle);
                caption->SetWrap(false);
            }
        }
        layout::UpdateNow(scene);
    }
};

// The drawing itself: tree -> draw list -> software renderer on a memory surface.
class SoftwareFrame {
public:
    explicit SoftwareFrame(int scale = 1) {
        _surface = SDL_CreateRGBSurfaceWithFormat(0, 390 * scale, 844 * scale, 32, SDL_PIXELFORMAT_BGRA32);
        _renderer = SDL_CreateSoftwareRenderer(_surface);
        _canvas = std::make_unique<render::SdlCanvas>(_renderer, render::ResolveFonts(_theme));
        _canvas->SetScale(static_cast<float>(scale));
    }
    ~SoftwareFrame() {
        _canvas.reset();
        SDL_DestroyRenderer(_renderer);
        SDL_FreeSurface(_surface);
    }
    void Draw(Scene& scene) {
        render::BuildDrawList(scene, _theme, {}, _list);
        _canvas->Draw(_list, _theme.background);
        SDL_RenderFlush(_renderer);
    }
    std::size_t Visible(render::DrawKind kind) const {
        std::size_t n = 0;
        for (const auto& c : _list.commands) n += c.kind == kind;
        return n;
    }

private:
    render::Theme _theme;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<render::SdlCanvas> _canvas;
    render::DrawList _list;
};

void Count(benchmark::State& state, const SoftwareFrame& frame) {
    state.counters["pictures"] = static_cast<double>(frame.Visible(render::DrawKind::Picture));
    state.counters["texts"] = static_cast<double>(frame.Visible(render::DrawKind::Text));
}

void BM_FrameScrolling(benchmark::State& state) {
    TileScene tiles;
    SoftwareFrame frame;
    frame.Draw(tiles.scene);
    float offset = 0, step = 1;
    for (auto _ : state) {
        // Back and forth over 100 pixels, so the set of tiles in view changes too.
        offset += step;
        if (offset >= 100 || offset <= 0) step = -step;
        tiles.scroll->SetVerticalNormalizedPosition(1 - offset / tiles.scroll->ScrollRange().y);
        layout::UpdateIfDirty(tiles.scene);
        frame.Draw(tiles.scene);
    }
    Count(state, frame);
}
BENCHMARK(BM_FrameScrolling)->Unit(benchmark::kMillisecond);

void BM_FrameStill(benchmark::State& state) {
    TileScene tiles;
    SoftwareFrame frame(static_cast<int>(state.range(0)));
    frame.Draw(tiles.scene);
    for (auto _ : state) frame.Draw(tiles.scene);
    Count(state, frame);
}
// At 1 and at 2 device pixels per logical pixel (a high-density screen without a GPU).
BENCHMARK(BM_FrameStill)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Snapshot(benchmark::State& state) {
    TileScene tiles;
    render::Pixels pixels;
    std::string error;
    render::RenderToPixels(tiles.scene, pixels, &error);
    for (auto _ : state) {
        render::RenderToPixels(tiles.scene, pixels, &error);
        benchmark::DoNotOptimize(pixels.rgba.data());
    }
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
