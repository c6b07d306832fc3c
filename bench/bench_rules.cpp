// Access checks of the shop's rules file on a tree of realistic size: a cart
// save, the order query and a catalogue read, each against 2,000 carts and
// orders. The rules are parsed once; every check walks the trees in place.

#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "backend/rules/RuleSet.h"

namespace {

using nlohmann::json;
using backend::rules::Context;
using backend::rules::QueryInfo;
using backend::rules::RuleSet;

// The source tree, from this file's own path (…/bench/bench_rules.cpp).
std::string SourceDir() {
    std::string file = __FILE__;
    // The last "/bench/" is the one cut at, so a checkout that itself lies below a directory of
    // that name still resolves: /w/bench/shop/bench/bench_rules.cpp gives /w/bench/shop.
    return file.substr(0, file.rfind("/bench/"));
}

std::string ShopRulesText() {
    std::ifstream file(SourceDir() + "/config/database.rules.json");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Three lines per cart, each with one S and no M. The item ids ShopItemData0 to ShopItemData2 also
// exist in the catalogue that Shop builds.
json Cart(int i) {
    json lines = json::array();
    for (int k = 0; k < 3; ++k)
        lines.push_back({{"ShopItemId", "ShopItemData" + std::to_string(k)},
                         {"CartItemSizeList", {{{"Size", "S"}, {"Total", 1}}, {{"Size", "M"}, {"Total", 0}}}}});
    return {{"CartId", "Cart" + std::to_string(i)}, {"UserId", "u" + std::to_string(i)},
            {"CreatedOn", 1.7e12 + i}, {"ItemDataList", lines}};
}

// The fixture of the three access benchmarks: tree is the data before the cart write and after is
// the data as it would stand once written. The uid u1000 is the owner of Cart1000, because Cart(i)
// gives cart i to user "u" + i.
struct Shop {
    Shop() : rules(RuleSet::Parse(ShopRulesText())) {
        for (int i = 0; i < 2000; ++i) {
            tree["Cart"]["Cart" + std::to_string(i)] = Cart(i);
            // i % 500 spreads the orders over u0 to u499, four each, so u1000 owns a cart but no
            // order.
            tree["OrderData"]["OrderData" + std::to_string(i)] = {
                {"OrderStatus", 0}, {"OrderId", "OrderData" + std::to_string(i)}, {"UserId", "u" + std::to_string(i % 500)},
                {"Resi", ""}, {"CartItemList", Cart(i)["ItemDataList"]}};
            if (i < 500) tree["ShopItemData"]["ShopItemData" + std::to_string(i)] = {{"ItemPrice", 150000}};
        }
        claims.uid = "u1000";
        // The copy is taken once the tree is complete and before the edit, so the two trees differ
        // in Cart1000 alone.
        after = tree;
        json changed = Cart(1000);
        // Index 1 is size M, whose total goes from 0 to 2 in the first line.
        changed["ItemDataList"][0]["CartItemSizeList"][1]["Total"] = 2;
        after["Cart"]["Cart1000"] = changed;
    }
    RuleSet rules;
    json tree, after;
    backend::AuthClaims claims;
};

// Built on the first call and then kept, so repeated runs of a benchmark don't rebuild 2,000
// carts. The callers fetch it ahead of their timed loop, which keeps the building out of the
// measurement.
Shop& TheShop() {
    static Shop shop;
    return shop;
}

void BM_RulesCartWrite(benchmark::State& state) {
    Shop& shop = TheShop();
    Context context;
    context.auth = &shop.claims;
    context.root = &shop.tree;
    context.newRoot = &shop.after;
    const std::vector<std::string> path{"Cart", "Cart1000"};
    for (auto _ : state) {
        bool allowed = shop.rules.CanWrite(path, context);
        // A refusal is reported as an error, since its time would not be that of an accepted
        // write.
        if (!allowed) state.SkipWithError("the cart write was refused");
        benchmark::DoNotOptimize(allowed);
    }
}
BENCHMARK(BM_RulesCartWrite);

void BM_RulesOrderQuery(benchmark::State& state) {
    Shop& shop = TheShop();
    QueryInfo query;
    query.orderByChild = "UserId";
    // The value asked for equals the uid in the claims: a customer listing their own orders.
    query.equalTo = "u1000";
    Context context;
    context.auth = &shop.claims;
    context.root = &shop.tree;
    context.query = &query;
    const std::vector<std::string> path{"OrderData"};
    for (auto _ : state) {
        bool allowed = shop.rules.CanRead(path, context);
        if (!allowed) state.SkipWithError("the order query was refused");
        benchmark::DoNotOptimize(allowed);
    }
}
BENCHMARK(BM_RulesOrderQuery);

void BM_RulesCatalogueRead(benchmark::State& state) {
    Shop& shop = TheShop();
    Context context;
    // auth is left unset here, so the catalogue is read without a signed-in user.
    context.root = &shop.tree;
    const std::vector<std::string> path{"ShopItemData"};
    for (auto _ : state) benchmark::DoNotOptimize(shop.rules.CanRead(path, context));
}
BENCHMARK(BM_RulesCatalogueRead);

void BM_RulesParse(benchmark::State& state) {
    // Read before the loop, so the timing covers parsing and not file access.
    const std::string text = ShopRulesText();
    for (auto _ : state) benchmark::DoNotOptimize(RuleSet::Parse(text));
}
BENCHMARK(BM_RulesParse);

} // namespace

BENCHMARK_MAIN();
