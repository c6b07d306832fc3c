// The shop panel with 1,000 and 10,000 tiles shown (pictures arrived, the
// bars around it) while the window is resized: each iteration gives the
// screen the next size of a drag of the window's corner and runs the layout
// pass the next frame runs, so the time per iteration is the layout part of
// a resized frame. The sizes step between 1920 x 1080 and 1280 x 800 (so the
// grid's column count changes on the way); the fixed variant lays the whole
// screen out again at 1920 x 1080 each time. The frame variant also draws
// the frame with SDL's software renderer at 1920 x 1080.

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "bench_catalogue_support.h"
#include "engine/layout/GridLayoutGroup.h"
#include "render/DrawList.h"
#include "render/SdlCanvas.h"

namespace {

void ShowAllTiles(bench_catalogue::CatalogueScene& catalogue) {
    for (const auto& record : FirebaseDatabaseManager::ShopItemDatabase().List) record->Show(true);
    catalogue.scene->SetScreenSize(1920, 1080);
    engine::layout::UpdateNow(*catalogue.scene);
}

// The next size of a corner dragged from 1920 x 1080 to 1280 x 800 and back, in 64 steps each way.
struct Drag {
    int step = 0;
    void Next(engine::Scene& scene) {
        int t = step % 128;
        float f = static_cast<float>(t < 64 ? t : 128 - t) / 64.0f;
        scene.SetScreenSize(1920 - 640 * f, 1080 - 280 * f);
        ++step;
    }
};

void Counters(benchmark::State& state, bench_catalogue::CatalogueScene& catalogue) {
    state.counters["tiles"] = static_cast<double>(state.range(0));
    state.counters["nodes_per_pass"] = static_cast<double>(engine::layout::LastPass(*catalogue.scene).NodesLaidOut);
    auto* grid = catalogue.Shop()->ShopItemDataParent->GetComponent<engine::GridLayoutGroup>();
    state.counters["columns"] = grid->ColumnCountAt(grid->GetObject()->Rect().LaidOutRect().width, static_cast<int>(state.range(0)));
}

void BM_ShopPanelResizeLayout(benchmark::State& state) {
    bench_catalogue::CatalogueScene catalogue(static_cast<int>(state.range(0)));
    ShowAllTiles(catalogue);
    Drag drag;
    for (auto _ : state) {
        drag.Next(*catalogue.scene);
        engine::layout::UpdateIfDirty(*catalogue.scene);
    }
    Counters(state, catalogue);
}
BENCHMARK(BM_ShopPanelResizeLayout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ShopPanelFullLayoutAt1920(benchmark::State& state) {
    bench_catalogue::CatalogueScene catalogue(static_cast<int>(state.range(0)));
    ShowAllTiles(catalogue);
    for (auto _ : state) engine::layout::UpdateNow(*catalogue.scene);
    Counters(state, catalogue);
}
BENCHMARK(BM_ShopPanelFullLayoutAt1920)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ShopPanelResizeFrameAt1920(benchmark::State& state) {
    bench_catalogue::CatalogueScene catalogue(static_cast<int>(state.range(0)));
    ShowAllTiles(catalogue);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_BGRA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    render::Theme theme;
    {
        render::SdlCanvas canvas(renderer, render::ResolveFonts(theme));
        render::DrawList list;
        bool wide = false;
        for (auto _ : state) {
            // One pixel narrower and back: a resize that keeps the columns.
            wide = !wide;
            catalogue.scene->SetScreenSize(wide ? 1920 : 1919, 1080);
            engine::layout::UpdateIfDirty(*catalogue.scene);
            render::BuildDrawList(*catalogue.scene, theme, {}, list);
            canvas.Draw(list, theme.background);
            SDL_RenderFlush(renderer);
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    Counters(state, catalogue);
}
BENCHMARK(BM_ShopPanelResizeFrameAt1920)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
