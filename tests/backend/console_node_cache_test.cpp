// The console's copies of the shop's large nodes: read once, read again only
// after a write has touched them, whatever the write's shape.

#include <gtest/gtest.h>

#include "backend/console/NodeCache.h"
#include "backend/database/DbPath.h"

namespace backend::console {
namespace {

using database::WriteOp;

// Dereferences the parse result unchecked, so use it with well-formed paths.
database::DbPath Path(const std::string& text) { return *database::ParsePath(text); }

TEST(ConsoleNodeCache, AKeptNodeIsReadAgainOnlyAfterAWriteTouchesIt) {
    NodeCache cache({"OrderData", "ShopItemData"});
    int reads = 0;
    // Stamps each value with the number of the read that made it, so a returned copy shows whether
    // it was read again.
    auto read = [&](const std::string& path) {
        ++reads;
        return nlohmann::json{{"path", path}, {"read", reads}};
    };
    // Get takes the bare node name and hands the reader the path with its leading slash. The
    // second Get still carries read number 1, so it came from the copy.
    EXPECT_EQ(cache.Get("OrderData", read)["path"], "/OrderData");
    EXPECT_EQ(cache.Get("OrderData", read)["read"], 1);
    struct Case {
        const char* what;
        WriteOp op;
        bool ordersStale, catalogueStale;
    };
    const Case cases[] = {
        {"a field of one order", WriteOp::Set(Path("/OrderData/A1/OrderStatus"), 2), true, false},
        {"another node", WriteOp::Set(Path("/Cart/c1"), nlohmann::json::object()), false, false},
        {"an update below the orders", WriteOp::Update(Path("/OrderData"), {{Path("A1/Resi"), "JNE1"}}), true, false},
        {"an update at the root naming the catalogue", WriteOp::Update(Path("/"), {{Path("ShopItemData/I1/ItemPrice"), 5}}), false, true},
        {"the whole tree", WriteOp::Set(Path("/"), nlohmann::json::object()), true, true},
    };
    for (const Case& c : cases) {
        // Loads the catalogue before the baseline is taken; otherwise its very first read would
        // count as stale in the first row. Both nodes are then asked for once, so the whole-tree
        // row adds 2 reads and the cart row none.
        cache.Get("ShopItemData", read);
        const int before = reads;
        cache.OnWrite(c.op);
        cache.Get("OrderData", read);
        EXPECT_EQ(reads - before, c.ordersStale ? 1 : 0) << c.what;
        cache.Get("ShopItemData", read);
        EXPECT_EQ(reads - before, (c.ordersStale ? 1 : 0) + (c.catalogueStale ? 1 : 0)) << c.what;
    }
}

TEST(ConsoleNodeCache, AReadThatFailsIsTriedAgain) {
    NodeCache cache({"OrderData"});
    bool fail = true;
    auto read = [&](const std::string&) {
        if (fail) throw std::runtime_error("unreachable");
        return nlohmann::json("ok");
    };
    EXPECT_THROW(cache.Get("OrderData", read), std::runtime_error);
    fail = false;
    EXPECT_EQ(cache.Get("OrderData", read), "ok");
    // Message was not named when the cache was made. The reader would succeed by now, so the error
    // is the cache's own refusal.
    EXPECT_THROW(cache.Get("Message", read), std::logic_error);
}

} // namespace
} // namespace backend::console
