// The address step of the cart screen against the local backend's
// courier-cost service: from choosing a subdistrict to the chosen service's
// price and estimate on screen. The app runs the real cart screen at 60
// frames a second; each round chooses the other subdistrict of the city
// (which asks the courier's offers anew), waits for the offers, then chooses
// the regular service. Measured from just before the choice to the end of
// the frame whose texts show the price and the estimate. The busy overlay
// has no fade of its own: it shows and hides in the frame it is asked to.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "app/Managers/CourierManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Layout/LayoutRegistry.h"
#include "app/Layout/PanelSettings.h"
#include "app/Panels/CartPanel.h"
#include "app/Records/Cart.h"
#include "app/Records/CartItemData.h"
#include "app/Records/ShopItemData.h"
#include "app/Startup/AppSettings.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "tests/app/backend_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_SubdistrictChoiceToPriceShown(benchmark::State& state) {
    testing_app::BackendTestRun run;
    auto settings = AppSettings::Load(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
    RegisterAllLayouts();
    PanelSettings::SetForRun(settings.Root());
    auto& registry = engine::TemplateRegistry::Global();
    auto& gui = run.App().Gui();
    gui.TemplateList.push_back(*registry.Find("CartItem"));
    for (const char* name : {"CartPanel", "BusyPanel"}) gui.PanelTemplates.push_back(*registry.Find(name));
    run.App().InitializeGui();
    auto* courier = run.App().Scene().Root().CreateChild("CourierManager")->AddComponent<CourierManager>();
    courier->ApiKey = run.Server().CourierApiKey();
    courier->ApiLink = run.Server().BaseUrl() + "/courier";

    // Three pieces of one shirt in the cart.
    auto shirt = std::make_shared<ShopItemData>();
    shirt->ItemId = "Item001";
    shirt->ItemName = "Kaos Polos";
    shirt->ItemPrice = 89000;
    shirt->SizeQuantity = {{"M", 20}};
    auto& catalogue = FirebaseDatabaseManager::ShopItemDatabase();
    catalogue.List = {shirt};
    auto loaded = catalogue.OnDatabaseLoaded;
    catalogue.OnDatabaseLoaded.RemoveAllListeners();
    loaded.Invoke();
    auto cart = std::make_shared<Cart>();
    cart->CartId = "Cart1";
    auto line = std::make_shared<CartItemData>();
    line->ShopItemId = "Item001";
    line->CartItemSizeList = {{"M", 3}};
    cart->ItemDataList = {line};
    FirebaseDatabaseManager::CartItemDatabase().UserCart = cart;

    auto& panel = *gui.GetPanel<CartPanel>();
    panel.SetActive(true);
    panel.NextTab();
    panel.UseProfileAddress->SetIsOn(false);
    auto settle = [&](const std::function<bool()>& done) {
        if (!run.PumpUntil(done)) throw std::runtime_error("the courier-cost service did not answer");
    };
    settle([&] { return panel.ProvinceDropdown->Options().size() > 1; });
    panel.ProvinceDropdown->SetValue(1); // Bali
    settle([&] { return panel.CityDropdown->Options().size() > 4; });
    panel.CityDropdown->SetValue(4); // Kota Denpasar
    settle([&] { return panel.SubdistrictDropdown->Options().size() > 2; });

    std::vector<double> latencyMs;
    int subdistrict = 1;
    for (auto _ : state) {
        subdistrict = subdistrict == 1 ? 2 : 1;
        auto next = Clock::now();
        const auto start = next;
        panel.SubdistrictDropdown->SetValue(subdistrict);
        bool chosen = false;
        for (;;) {
            run.App().Frames(1);
            auto* services = panel.CarrierServiceDropDown.Get();
            if (!chosen && services->Options().size() > 2) {
                services->SetValue(2); // the regular service
                chosen = true;
            }
            if (chosen && panel.CarrierETAValueText->GetText() != "-" && panel.CourierCost() > 0) break;
            if (Clock::now() - start > std::chrono::seconds(5)) {
                state.SkipWithError("no price within 5 s");
                return;
            }
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        latencyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(latencyMs.begin(), latencyMs.end());
    auto at = [&](double q) { return latencyMs.empty() ? 0.0 : latencyMs[static_cast<std::size_t>(q * (latencyMs.size() - 1))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencyMs.empty() ? 0.0 : latencyMs.back();
}
BENCHMARK(BM_SubdistrictChoiceToPriceShown)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
