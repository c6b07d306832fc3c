// The file picker on a folder of 5,000 pictures (and 50 folders): listing
// the folder alone; opening the picker on it until its rows are laid out
// (what the customer waits for); and one frame of scrolling the list by 8
// pixels, back and forth, with the layout pass and a draw with SDL's
// software renderer at 390 x 844, as the window does without a GPU
// (16.7 ms is 60 frames per second).

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/Layout/LayoutRegistry.h"
#include "app/Layout/Theme.h"
#include "app/Startup/AppSettings.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/text/TextMeasure.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Templates.h"
#include "platform/files/FolderListing.h"
#include "platform/host/FileBrowser.h"
#include "render/DrawList.h"
#include "render/SdlCanvas.h"

namespace {

namespace fs = std::filesystem;

// A folder of the benchmark's own, removed when the program ends.
struct BenchFolder {
    // Fills the folder with the mix the benchmarks need: 5,000 pictures that the "jpg" filter
    // should keep, 50 subfolders, and 500 text files that give the filter something to reject.
    BenchFolder() {
        // mkdtemp writes the unique name over the six X characters in place, so the string must be
        // writable and path is taken from it only after the call succeeds.
        std::string pattern = (fs::temp_directory_path() / "dunmarel-bench-picker-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
        for (int i = 0; i < 5000; ++i) {
            char name[48];
            // Zero padding makes name order match number order, from IMG_00000.jpg to
            // IMG_04999.jpg.
            std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
            // The temporary stream creates an empty file and closes it at the end of the
            // statement, so no picture data exists to be read.
            std::ofstream(path / name);
        }
        for (int i = 0; i < 50; ++i) fs::create_directory(path / ("Album " + std::to_string(i)));
        for (int i = 0; i < 500; ++i) std::ofstream(path / ("note" + std::to_string(i) + ".txt"));
    }
    ~BenchFolder() {
        // The error_code overload reports a failed removal through its argument, since a
        // filesystem exception must not leave a destructor.
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The static is built on the first call and shared by all three benchmarks. Each calls this before
// its loop, which keeps the creation of the files out of the timings.
const fs::path& PictureFolder() {
    static BenchFolder folder;
    return folder.path;
}

struct PickerScene {
    // The order matters: the current theme must be set before its font files are read, and the
    // FileBrowser template must be registered before Find, whose result is dereferenced at once.
    PickerScene() {
        auto settings = AppSettings::Load(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
        RegisterAllLayouts();
        Theme::SetCurrent(Theme::FromJson(settings.Section("Theme")));
        engine::text::SetFontFiles(Theme::Current().FontFile, Theme::Current().BoldFontFile);
        scene = std::make_unique<engine::Scene>();
        scene->SetScreenSize(390, 844);
        engine::layout::EnsureLayoutSystem(*scene);
        auto* built = engine::Instantiate(*engine::TemplateRegistry::Global().Find("FileBrowser"), scene->Root());
        picker = built->GetComponent<platform::FileBrowser>();
        scene->Tick(1.0 / 60);
    }
    // Goes from a closed picker to rows in place. RefreshRows runs between two layout passes, so
    // it works with up-to-date sizes, and what it changes is laid out before Open returns.
    void Open() {
        picker->SetupFileBrowser(platform::FileBrowserViewMode::Portrait, PictureFolder().string());
        picker->OpenFilePanel("jpg", [](const std::string&) {});
        engine::layout::UpdateNow(*scene);
        picker->RefreshRows();
        engine::layout::UpdateIfDirty(*scene);
    }
    std::unique_ptr<engine::Scene> scene;
    // Not owned: the component belongs to an object created under the scene's root, so it must not
    // be used after the scene is gone.
    platform::FileBrowser* picker = nullptr;
};

void BM_ListFolderOf5000Pictures(benchmark::State& state) {
    const std::string folder = PictureFolder().string();
    platform::FileFilter filter("jpg");
    std::size_t files = 0;
    for (auto _ : state) {
        auto listing = platform::ListFolder(folder, filter);
        files = listing.Files.size();
        benchmark::DoNotOptimize(listing);
    }
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_ListFolderOf5000Pictures)->Unit(benchmark::kMillisecond);

void BM_OpenPickerOn5000PicturesToRowsLaidOut(benchmark::State& state) {
    PictureFolder();
    PickerScene picker;
    for (auto _ : state) {
        picker.Open();
        state.PauseTiming();
        // Closing happens with the clock stopped, so each iteration pays for opening from a closed
        // picker and nothing else.
        picker.picker->Cancel();
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>(picker.picker->EntryCount());
    state.counters["rows"] = static_cast<double>(picker.picker->RowCount());
}
BENCHMARK(BM_OpenPickerOn5000PicturesToRowsLaidOut)->Unit(benchmark::kMillisecond);

void BM_PickerScrollFrame(benchmark::State& state) {
    PictureFolder();
    PickerScene picker;
    picker.Open();
    // This is the renderer's theme with its default values, a different type from the app Theme
    // that PickerScene loads from the settings.
    render::Theme theme;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 390, 844, 32, SDL_PIXELFORMAT_BGRA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    auto canvas = std::make_unique<render::SdlCanvas>(renderer, render::ResolveFonts(theme));
    render::DrawList list;
    auto* scroll = picker.picker->List.Get();
    float offset = 0, step = 8;
    for (auto _ : state) {
        offset += step;
        // The offset runs 8, 16, up to 4000 on frame 500, where the step turns to -8; it is back
        // at 0 on frame 1000 and turns again.
        if (offset >= 4000 || offset <= 0) step = -step;
        // The normalized position runs against the offset: offset 0 gives 1, and an offset equal
        // to the whole range gives 0.
        scroll->SetVerticalNormalizedPosition(1 - offset / scroll->ScrollRange().y);
        engine::layout::UpdateIfDirty(*picker.scene);
        picker.picker->RefreshRows();
        engine::layout::UpdateIfDirty(*picker.scene);
        render::BuildDrawList(*picker.scene, theme, {}, list);
        canvas->Draw(list, theme.background);
        // SDL may queue draw commands, so the flush makes the software renderer do its work inside
        // the measured frame.
        SDL_RenderFlush(renderer);
    }
    state.counters["draw_commands"] = static_cast<double>(list.commands.size());
    state.counters["scroll_range_px"] = scroll->ScrollRange().y;
    // Teardown runs in reverse order of creation: the canvas was given the renderer, and the
    // renderer draws into the surface.
    canvas.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_PickerScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
