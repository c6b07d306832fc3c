// The shop moves an order on; how long until the customer's order row shows
// it. The shop writes the way its command-line verbs do (through the running
// backend's admin endpoint, each write returning once it is durable), from a
// thread of its own, out of step with the frames; the customer's app runs the
// real order list at 60 frames a second, its order store listening on the
// query for its own orders. Measured from just before the shop's write to the
// end of the frame whose row texts show the change.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/Items/OrderItem.h"
#include "app/Layout/PanelSettings.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/OrderPanel.h"
#include "app/Startup/AppSettings.h"
#include "backend/admin/ShopData.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"
#include "tests/app/backend_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kOrders = 20;
const char* const kTitles[] = {"Waiting", "On Process", "On Delivery", "Completed"};

nlohmann::json Order(const std::string& id, const std::string& userId) {
    return {{"OrderStatus", 0},           {"OrderId", id},          {"UserId", userId},          {"Resi", ""},
            {"PaymentMethod", "BCA"},     {"CarrierMethod", "JNE"}, {"CreatedOn", 1.7e12},       {"Province", "Jawa Barat"},
            {"Address", "Jl. Melati 7"},  {"City", "Kota Bandung"}, {"Subdistrict", "Coblong"},  {"CourierCost", 18000},
            {"CartItemList", {{{"ShopItemId", "Item001"}, {"CartItemSizeList", {{{"Size", "M"}, {"Total", 2}}}}}}},
            {"indexOn", "UserId"}};
}

// One change of the shop's: which order, which field, and the text its row
// shows once the change has arrived.
struct Change {
    int order = 0;
    bool status = false;
    nlohmann::json children;
    std::string shown;
    Clock::time_point sentAt;
    double writeMs = 0; // until the shop's write was durable
    bool sent = false;
    bool seen = false;
};

void BM_ShopChangeReachesOrderRow(benchmark::State& state) {
    const int changes = static_cast<int>(state.range(0));
    testing_app::BackendTestRun run;
    auto settings = AppSettings::Load(std::string(DUNMAREL_SOURCE_DIR) + "/config/dunmarel.json");
    RegisterAllLayouts();
    PanelSettings::SetForRun(settings.Root());
    auto& registry = engine::TemplateRegistry::Global();
    auto& gui = run.App().Gui();
    for (const char* name : {"OrderItem", "OrderDetailItem", "OrderSizeQuantity"}) gui.TemplateList.push_back(*registry.Find(name));
    for (const char* name : {"OrderPanel", "OrderDetailPanel", "BusyPanel"}) gui.PanelTemplates.push_back(*registry.Find(name));
    run.App().InitializeGui();
    run.InitializeDatabaseManager();
    const std::string me = run.SignUp("bench-orders@example.com");
    std::vector<std::string> ids;
    for (int i = 0; i < kOrders; ++i) {
        ids.push_back("OrderData" + std::to_string(1000 + i));
        run.AdminPut("OrderData/" + ids.back(), Order(ids.back(), me));
    }
    // Another customer's orders live in the same node; the query leaves them out.
    for (int i = 0; i < kOrders; ++i) run.AdminPut("OrderData/OrderData" + std::to_string(5000 + i), Order("x", "someone-else"));
    for (ILoadable* store : std::initializer_list<ILoadable*>{&FirebaseDatabaseManager::ShopItemDatabase(), &FirebaseDatabaseManager::OrderDatabase()}) {
        bool ready = false;
        store->OnInitialized().AddListener([&] { ready = true; });
        store->Initialize();
        if (!run.PumpUntil([&] { return ready; })) throw std::runtime_error("the stores did not load");
    }
    auto& list = *gui.GetPanel<OrderPanel>();
    list.SetActive(true);
    if (list.OrderItemList.size() != static_cast<std::size_t>(kOrders)) throw std::runtime_error("the order list is not complete");

    std::vector<Change> plan(static_cast<std::size_t>(changes));
    std::vector<int> status(kOrders, 0);
    for (int i = 0; i < changes; ++i) {
        auto& change = plan[static_cast<std::size_t>(i)];
        change.order = i % kOrders;
        change.status = (i / kOrders) % 2 == 0;
        if (change.status) {
            status[change.order] = (status[change.order] + 1) % 4;
            change.children = {{"OrderStatus", status[change.order]}};
            change.shown = kTitles[status[change.order]];
        } else {
            change.children = {{"Resi", "JNE" + std::to_string(100000 + i)}};
            change.shown = "JNE" + std::to_string(100000 + i);
        }
    }
    auto rowOf = [&](int order) -> OrderItem* {
        for (auto& ref : list.OrderItemList)
            if (auto* row = ref.Get(); row && row->OrderDataId == ids[static_cast<std::size_t>(order)]) return row;
        return nullptr;
    };

    std::mutex mutex;
    std::vector<double> latencyMs;
    auto shop = backend::admin::OpenShopData(run.Folder() / "backend");
    for (auto _ : state) {
        std::atomic<bool> failed{false};
        std::string failure;
        // The shop: one change every 50 ms or so, from its own thread.
        std::thread writer([&] {
            try {
                for (auto& change : plan) {
                    {
                        std::lock_guard lock(mutex);
                        change.sentAt = Clock::now();
                        change.sent = true;
                    }
                    shop->Update("/OrderData/" + ids[static_cast<std::size_t>(change.order)], change.children);
                    const double took = std::chrono::duration<double, std::milli>(Clock::now() - change.sentAt).count();
                    {
                        std::lock_guard lock(mutex);
                        change.writeMs = took;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(47 + change.order % 7));
                }
            } catch (const std::exception& e) {
                std::lock_guard lock(mutex);
                failure = e.what();
                failed = true;
            }
        });
        // The customer's frame loop at 60 frames a second.
        auto next = Clock::now();
        std::size_t first = 0;
        std::optional<Clock::time_point> lastSent;
        // Waits up to 5 s after the shop's last write for the rows.
        while (first < plan.size() && !failed && (!lastSent || Clock::now() < *lastSent + std::chrono::seconds(5))) {
            run.App().Frames(1);
            const auto now = Clock::now();
            {
                // Held only while looking, never over the sleep: the shop must not wait for the frames.
                std::lock_guard lock(mutex);
                for (std::size_t i = first; i < plan.size() && plan[i].sent; ++i) {
                    auto& change = plan[i];
                    if (change.seen) continue;
                    auto* row = rowOf(change.order);
                    auto* text = row ? (change.status ? row->OrderStatusText.Get() : row->OrderResiText.Get()) : nullptr;
                    if (text && text->GetText() == change.shown) {
                        change.seen = true;
                        latencyMs.push_back(std::chrono::duration<double, std::milli>(now - change.sentAt).count());
                    }
                }
                while (first < plan.size() && plan[first].seen) ++first;
                if (!lastSent && plan.back().writeMs > 0) lastSent = now;
            }
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        writer.join();
        if (failed || latencyMs.size() != plan.size()) {
            failure = failure.empty() ? "only " + std::to_string(latencyMs.size()) + " of " + std::to_string(plan.size()) + " changes reached their rows" : "the shop's write failed: " + failure;
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    std::vector<double> writeMs;
    for (const auto& change : plan) writeMs.push_back(change.writeMs);
    std::sort(writeMs.begin(), writeMs.end());
    state.counters["write_p50_ms"] = writeMs[writeMs.size() / 2];
    std::sort(latencyMs.begin(), latencyMs.end());
    auto at = [&](double q) { return latencyMs[std::min(latencyMs.size() - 1, static_cast<std::size_t>(q * static_cast<double>(latencyMs.size())))]; };
    state.counters["changes"] = static_cast<double>(latencyMs.size());
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencyMs.back();
    state.counters["p99_frames"] = at(0.99) / 16.667; // in frames of 1/60 s
}
BENCHMARK(BM_ShopChangeReachesOrderRow)->Arg(300)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
