// The shop panel's search as the customer types, over a large catalogue with
// the shop panel shown: each keystroke goes through the search field (its
// change runs the search over every record of the selection) and is followed
// by the frame's layout pass, as in the app. One iteration types
// "kemeja biru" letter by letter and erases it again with Backspace: 22
// keystrokes. The names and descriptions are made of a few common words, so
// the early letters match thousands of tiles.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/Items/ShopItem.h"
#include "app/Panels/ShopPanel.h"
#include "bench_catalogue_support.h"
#include "engine/input/Keys.h"
#include "engine/widgets/InputField.h"

namespace {

const char* Kinds[] = {"Kemeja", "Kaos", "Celana", "Jaket", "Gaun", "Rok", "Blus", "Hoodie"};
const char* Materials[] = {"Katun", "Linen", "Flanel", "Denim", "Batik", "Satin"};
const char* Colours[] = {"Biru", "Merah", "Hitam", "Putih", "Hijau", "Krem", "Abu-abu"};

void Name(ShopItemData& item, int i) {
    const char* kind = Kinds[i % 8];
    const char* material = Materials[(i / 8) % 6];
    const char* colour = Colours[(i / 48) % 7];
    item.ItemName = std::string(kind) + " " + material + " " + colour + " " + std::to_string(i);
    item.ItemDescription = std::string("Bahan ") + material + " yang nyaman dipakai seharian, warna " + colour +
                           " yang mudah dipadukan. Cuci dengan air dingin.";
}

void BM_SearchAsTheCustomerTypes(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    bench_catalogue::CatalogueScene catalogue(items, Name);
    auto* shop = catalogue.Shop();
    shop->SetCategory("Male");
    engine::layout::UpdateNow(*catalogue.scene);
    auto& field = *shop->SearchInputField;
    field.Focus();
    const std::string query = "kemeja biru";
    std::vector<double> keystrokeMs;
    std::size_t shownAtEnd = 0;
    using Clock = std::chrono::steady_clock;
    auto keystroke = [&](auto&& press) {
        const auto start = Clock::now();
        press();
        engine::layout::UpdateNow(*catalogue.scene);
        keystrokeMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    };
    for (auto _ : state) {
        for (char c : query) keystroke([&] { field.OnTextInput(std::string(1, c)); });
        shownAtEnd = 0;
        for (const auto& ref : shop->ShopItemList)
            if (auto* tile = ref.Get(); tile && tile->GetObject()->ActiveSelf()) ++shownAtEnd;
        for (std::size_t i = 0; i < query.size(); ++i) keystroke([&] { field.OnKey(engine::Key::Backspace, {}); });
    }
    if (!shop->SearchText().empty() || shownAtEnd == 0) {
        state.SkipWithError("the search did not follow the keystrokes");
        return;
    }
    std::sort(keystrokeMs.begin(), keystrokeMs.end());
    auto at = [&](double q) { return keystrokeMs[std::min(keystrokeMs.size() - 1, static_cast<std::size_t>(q * static_cast<double>(keystrokeMs.size())))]; };
    state.counters["tiles"] = static_cast<double>(items);
    state.counters["found"] = static_cast<double>(shownAtEnd);
    state.counters["keystroke_p50_ms"] = at(0.50);
    state.counters["keystroke_p99_ms"] = at(0.99);
    state.counters["keystroke_max_ms"] = keystrokeMs.back();
}
BENCHMARK(BM_SearchAsTheCustomerTypes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
