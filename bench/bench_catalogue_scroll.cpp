// The shop panel with 1,000 and 10,000 tiles (pictures arrived, the bars
// around it) scrolling: each frame moves the list by 4 pixels, back and forth
// over 2,000 pixels, runs the layout pass and draws the frame with SDL's
// software renderer at 390 x 844, as the window does without a GPU. The time
// per iteration is the frame time; 16.7 ms is 60 frames per second. The
// layout-only benchmark times the layout pass of the same scroll steps.

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "bench_catalogue_support.h"
#include "engine/widgets/ScrollRect.h"
#include "render/DrawList.h"
#include "render/SdlCanvas.h"

namespace {

class SoftwareFrame {
public:
    SoftwareFrame() {
        _surface = SDL_CreateRGBSurfaceWithFormat(0, 390, 844, 32, SDL_PIXELFORMAT_BGRA32);
        _renderer = SDL_CreateSoftwareRenderer(_surface);
        _canvas = std::make_unique<render::SdlCanvas>(_renderer, render::ResolveFonts(_theme));
    }
    ~SoftwareFrame() {
        _canvas.reset();
        SDL_DestroyRenderer(_renderer);
        SDL_FreeSurface(_surface);
    }
    void Draw(engine::Scene& scene) {
        render::BuildDrawList(scene, _theme, {}, _list);
        _canvas->Draw(_list, _theme.background);
        SDL_RenderFlush(_renderer);
    }
    std::size_t Commands() const { return _list.commands.size(); }

private:
    render::Theme _theme;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<render::SdlCanvas> _canvas;
    render::DrawList _list;
};

// Every tile in the list: the selection of all hot offers and categories at once is not one the app has, so show them all.
engine::ScrollRect* ShowAllTiles(bench_catalogue::CatalogueScene& catalogue) {
    for (const auto& record : FirebaseDatabaseManager::ShopItemDatabase().List) record->Show(true);
    engine::layout::UpdateNow(*catalogue.scene);
    return catalogue.Shop()->ShopItemDataParent->Parent()->Parent()->GetComponent<engine::ScrollRect>();
}

void BM_ShopPanelScrollFrame(benchmark::State& state) {
    bench_catalogue::CatalogueScene catalogue(static_cast<int>(state.range(0)));
    auto* scroll = ShowAllTiles(catalogue);
    SoftwareFrame frame;
    frame.Draw(*catalogue.scene);
    float offset = 0, step = 4;
    for (auto _ : state) {
        offset += step;
        if (offset >= 2000 || offset <= 0) step = -step;
        scroll->SetVerticalNormalizedPosition(1 - offset / scroll->ScrollRange().y);
        engine::layout::UpdateIfDirty(*catalogue.scene);
        frame.Draw(*catalogue.scene);
    }
    state.counters["tiles"] = static_cast<double>(state.range(0));
    state.counters["draw_commands"] = static_cast<double>(frame.Commands());
    state.counters["scroll_range_px"] = scroll->ScrollRange().y;
}
BENCHMARK(BM_ShopPanelScrollFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ShopPanelScrollLayout(benchmark::State& state) {
    bench_catalogue::CatalogueScene catalogue(static_cast<int>(state.range(0)));
    auto* scroll = ShowAllTiles(catalogue);
    float offset = 0, step = 4;
    for (auto _ : state) {
        offset += step;
        if (offset >= 2000 || offset <= 0) step = -step;
        scroll->SetVerticalNormalizedPosition(1 - offset / scroll->ScrollRange().y);
        engine::layout::UpdateIfDirty(*catalogue.scene);
    }
    state.counters["tiles"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ShopPanelScrollLayout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
