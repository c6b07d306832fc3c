// Engine frame costs: an idle frame of a screen-sized tree of 500 objects,
// 10,000 routines waiting on timers, the layout pass and a hit test.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Text.h"

using namespace engine;

namespace {

constexpr double Frame = 1.0 / 60;

// A shop-like screen: bars, a scrolling list of rows (picture, two texts,
// a button with its label) and a few inputs; 500 objects in all.
void BuildTree(Scene& scene, int objects) {
    Object* root = ui::Panel(scene.Root(), "Panel Parent");
    Object* top = ui::Panel(*root, "TopPanel", Color::White());
    ui::Place(*top).Top(56);
    ui::Text(*top, "CurrentStateText", "HOME", 20);
    auto* list = ui::ScrollView(*root, "ShopPanel", ui::ScrollAxis::Vertical, 8);
    ui::Place(*list->GetObject()).Stretch(0, 56, 0, 64);
    auto count = [&] {
        int n = 0;
        std::vector<Object*> stack{&scene.Root()};
        while (!stack.empty()) {
            Object* o = stack.back();
            stack.pop_back();
            ++n;
            for (auto& c : o->Children()) stack.push_back(c.get());
        }
        return n;
    };
    for (int i = 0; count() < objects; ++i) {
        Object* row = ui::Panel(*list->Content(), "ShopItem" + std::to_string(i), Color::White());
        ui::Element(*row, -1, 96);
        auto* picture = ui::Image(*row, "ItemIconImage");
        ui::Place(*picture->GetObject()).Left(96);
        auto* name = ui::Text(*row, "ItemNameText", "Kemeja batik lengan panjang " + std::to_string(i));
        ui::Place(*name->GetObject()).Top(40, 8).Inset(104, 8);
        auto* price = ui::Text(*row, "ItemPriceText", "Rp 150.000");
        ui::Place(*price->GetObject()).Top(24, 48).Inset(104, 8);
        auto* buy = ui::Button(*row, "AddToCartButton", "Beli");
        ui::Place(*buy->GetObject()).Fixed({1, 1}, {-8, -8}, {72, 32});
    }
}

struct Fixture {
    Scene scene;
    Fixture(int objects) {
        EventSystem::Of(scene);
        BuildTree(scene, objects);
        scene.Tick(Frame);
        scene.Tick(Frame);
    }
};

void BM_IdleFrame(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state) f.scene.Tick(Frame);
    state.SetLabel(std::to_string(f.scene.FindObjectsOfType<Widget>().size()) + " widgets");
}
BENCHMARK(BM_IdleFrame)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_LayoutPass(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (auto _ : state) layout::UpdateNow(f.scene);
}
BENCHMARK(BM_LayoutPass)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state) {
    Fixture f(500);
    auto& events = EventSystem::Of(f.scene);
    float y = 100;
    for (auto _ : state) {
        benchmark::DoNotOptimize(events.HitTest({300, y}));
        y = y > 700 ? 100 : y + 7;
    }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

struct Owner : Behaviour {};

// 10,000 routines on timers that are not due yet: a frame only checks them.
void BM_TimersWaiting(benchmark::State& state) {
    Scene scene;
    auto* owner = scene.Root().CreateChild("owner")->AddComponent<Owner>();
    auto waiter = []() -> Routine { co_await Wait(1e9); };
    for (int i = 0; i < state.range(0); ++i) owner->StartRoutine(waiter());
    for (auto _ : state) scene.Tick(Frame);
}
BENCHMARK(BM_TimersWaiting)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 routines whose timers all fall due every frame: each frame resumes
// every one of them and sets its next timer.
void BM_TimersFiring(benchmark::State& state) {
    Scene scene;
    auto* owner = scene.Root().CreateChild("owner")->AddComponent<Owner>();
    auto ticker = []() -> Routine {
        while (true) co_await Wait(0.01);
    };
    for (int i = 0; i < state.range(0); ++i) owner->StartRoutine(ticker());
    for (auto _ : state) scene.Tick(Frame);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TimersFiring)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TextMeasure(benchmark::State& state) {
    Scene scene;
    auto* text = ui::Text(scene.Root(), "Message", "Halo kak, apakah kemeja batik ini masih tersedia dalam ukuran L? Terima kasih.");
    ui::Place(*text->GetObject()).Fixed({0, 0}, {0, 0}, {240, 100});
    layout::UpdateNow(scene);
    float width = 240;
    for (auto _ : state) {
        width = width > 300 ? 200 : width + 1; // a new width each time, so nothing is cached
        text->GetObject()->Rect().SetLaidOutRect({0, 0, width, 100});
        benchmark::DoNotOptimize(text->Lines().size());
    }
}
BENCHMARK(BM_TextMeasure)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
