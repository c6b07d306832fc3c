// The item detail's UpdateQuantity on the real screen: an item with five
// sizes whose pieces are held in 10,000 loaded carts of 5 lines each (one
// line of every cart names the shown item) and in 200 waiting orders of 5
// lines, the customer's own cart among the carts. Each run turns the rows'
// stock into what is left and shows it in the five rows.

#include <benchmark/benchmark.h>

#include "app/Items/SizeQuantityItem.h"
#include "app/Panels/ShopItemDetailPanel.h"
#include "app/Records/OrderData.h"
#include "app/Stores/OrderDatabase.h"
#include "bench_catalogue_support.h"
#include "engine/json/Record.h"

namespace {

constexpr const char* kSizes[] = {"S", "M", "L", "XL", "XXL"};

std::shared_ptr<CartItemData> LineOf(const std::string& itemId, int seed) {
    auto line = std::make_shared<CartItemData>();
    line->ShopItemId = itemId;
    for (int s = 0; s < 5; ++s) line->CartItemSizeList.emplace_back(kSizes[s], (seed + s) % 3);
    return line;
}

void BM_UpdateQuantity(benchmark::State& state) {
    const int carts = static_cast<int>(state.range(0));
    const int orders = static_cast<int>(state.range(1));
    bench_catalogue::CatalogueScene scene(100);
    auto& catalogue = FirebaseDatabaseManager::ShopItemDatabase().List;
    auto shown = catalogue[0];
    shown->SizeQuantity.clear();
    for (const char* size : kSizes) shown->SizeQuantity.push_back({size, 1000000});

    auto& cartStore = FirebaseDatabaseManager::CartItemDatabase();
    for (int c = 0; c < carts; ++c) {
        auto cart = std::make_shared<Cart>();
        cart->CartId = "Cart" + std::to_string(100000 + c);
        cart->UserId = "user" + std::to_string(c);
        for (int l = 0; l < 5; ++l) cart->Add(LineOf(l == c % 5 ? shown->ItemId : catalogue[static_cast<std::size_t>(1 + (c + l) % 99)]->ItemId, c + l));
        cartStore.List.push_back(cart);
    }
    cartStore.UserCart = cartStore.List[static_cast<std::size_t>(carts / 2)];
    auto& orderStore = FirebaseDatabaseManager::OrderDatabase();
    for (int o = 0; o < orders; ++o) {
        auto order = std::make_shared<OrderData>();
        order->OrderId = "OrderData" + std::to_string(100000 + o);
        order->OrderStatus = OrderStatusEnum::Waiting;
        for (int l = 0; l < 5; ++l) order->CartItemList.push_back(LineOf(l == 0 ? shown->ItemId : catalogue[static_cast<std::size_t>(1 + l)]->ItemId, o));
        orderStore.List.push_back(order);
    }

    auto* panel = scene.gui->GetPanel<ShopItemDetailPanel>();
    if (!panel) {
        state.SkipWithError("no item detail screen");
        return;
    }
    panel->Show(shown);
    for (auto _ : state) {
        panel->UpdateQuantity();
        benchmark::ClobberMemory();
    }
    auto* first = panel->Rows().empty() ? nullptr : panel->Rows()[0].Get();
    state.counters["rows"] = static_cast<double>(panel->Rows().size());
    state.counters["S_left"] = first ? first->Data().Quantity : -1;
    state.counters["lines"] = static_cast<double>(carts * 5 + orders * 5);
    cartStore.UserCart = nullptr;
    cartStore.List.clear();
    orderStore.List.clear();
}
BENCHMARK(BM_UpdateQuantity)->Args({10000, 200})->Args({1000, 20})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
