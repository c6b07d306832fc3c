// The shop's rules file (config/database.rules.json) against the requests the
// app makes and those it must never get through.

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/rules/RuleSet.h"

namespace backend::rules {
namespace {

using nlohmann::json;
using Path = std::vector<std::string>;

RuleSet LoadShopRules() {
    std::ifstream file(std::string(DUNMAREL_SOURCE_DIR) + "/config/database.rules.json");
    std::stringstream text;
    text << file.rdbuf();
    return RuleSet::Parse(text.str());
}

json Order(const std::string& id, const std::string& user, int status, const std::string& resi = "") {
    return {{"OrderStatus", status}, {"OrderId", id}, {"UserId", user}, {"Resi", resi},
            {"PaymentMethod", "Transfer"}, {"CarrierMethod", "JNE"}, {"CreatedOn", 1.7e12},
            {"CourierCost", 18000}, {"CartItemList", json::array()}, {"indexOn", "UserId"}};
}

json Cart(const std::string& id, const std::string& user) {
    return {{"CartId", id}, {"UserId", user}, {"CreatedOn", 1.7e12},
            {"ItemDataList", json::array({{{"ShopItemId", "i1"},
                                           {"CartItemSizeList", json::array({{{"Size", "M"}, {"Total", 2}}})}}})}};
}

class ShopRulesTest : public ::testing::Test {
protected:
    ShopRulesTest() {
        tree["ShopItemData"]["i1"] = {{"ItemId", "i1"}, {"ItemName", "Kemeja"}, {"ItemPrice", 150000}};
        tree["Cart"]["c1"] = Cart("c1", "u1");
        tree["Cart"]["c2"] = Cart("c2", "u2");
        tree["OrderData"]["o1"] = Order("o1", "u1", 0);
        tree["OrderData"]["o2"] = Order("o2", "u1", 1, "JNE123");
        tree["OrderData"]["o3"] = Order("o3", "u2", 0);
        tree["ProfileData"]["u1"] = {{"_email", "ana@example.com"}, {"_role", "user"}};
        tree["ProfileData"]["u2"] = {{"_email", "budi@example.com"}, {"_role", "user"}};
        tree["Message"]["m1"] = {{"MessageId", "m1"}, {"to", "t2"}, {"data", {{"sender", "t1"}, {"message", "Halo"}}}};
        for (const char* uid : {"u1", "u2"}) {
            AuthClaims c;
            c.uid = uid;
            c.email = std::string(uid) + "@example.com";
            users.push_back(c);
        }
    }

    // who: 0 signed out, 1 user u1, 2 user u2.
    bool Read(int who, const Path& path, const QueryInfo* query = nullptr) const {
        Context c;
        c.auth = who ? &users[static_cast<std::size_t>(who - 1)] : nullptr;
        c.root = &tree;
        c.query = query;
        return rules.CanRead(path, c);
    }
    bool Write(int who, const Path& path, const json& value) const {
        json after = tree;
        json* node = &after;
        for (std::size_t k = 0; k + 1 < path.size(); ++k)
            node = node->is_array() ? &(*node)[std::stoul(path[k])] : &(*node)[path[k]];
        if (node->is_array()) {
            (*node)[std::stoul(path.back())] = value;
        } else if (value.is_null()) {
            node->erase(path.back());
        } else {
            (*node)[path.back()] = value;
        }
        Context c;
        c.auth = who ? &users[static_cast<std::size_t>(who - 1)] : nullptr;
        c.root = &tree;
        c.newRoot = &after;
        return rules.CanWrite(path, c);
    }

    static QueryInfo ByChild(const std::string& child, json equalTo) {
        QueryInfo q;
        q.orderByChild = child;
        q.equalTo = std::move(equalTo);
        return q;
    }

    RuleSet rules = LoadShopRules();
    json tree;
    std::vector<AuthClaims> users;
};

TEST_F(ShopRulesTest, SignedOutReadsOnlyTheCatalogue) {
    EXPECT_TRUE(Read(0, {"ShopItemData"}));
    EXPECT_TRUE(Read(0, {"ShopItemData", "i1"}));
    for (const Path& path : std::vector<Path>{{}, {"Cart"}, {"Cart", "c1"}, {"OrderData"}, {"OrderData", "o1"},
                                              {"ProfileData", "u1"}, {"Message"}, {"Message", "m1"}}) {
        EXPECT_FALSE(Read(0, path)) << (path.empty() ? "/" : path[0]);
    }
    QueryInfo own = ByChild("UserId", "u1");
    EXPECT_FALSE(Read(0, {"OrderData"}, &own));
}

TEST_F(ShopRulesTest, SignedOutWritesNothing) {
    EXPECT_FALSE(Write(0, {"ShopItemData", "i1"}, {{"ItemPrice", 1}}));
    EXPECT_FALSE(Write(0, {"Cart", "c9"}, Cart("c9", "")));
    EXPECT_FALSE(Write(0, {"OrderData", "o9"}, Order("o9", "", 0)));
    EXPECT_FALSE(Write(0, {"ProfileData", "device-1"}, {{"_role", "user"}}));
    EXPECT_FALSE(Write(0, {"Message", "m2"}, {{"MessageId", "m2"}}));
}

TEST_F(ShopRulesTest, CustomersReadTheCatalogueAndAllCartsButWriteOnlyTheirOwnCart) {
    EXPECT_TRUE(Read(1, {"ShopItemData"}));
    EXPECT_TRUE(Read(1, {"Cart"}));
    EXPECT_TRUE(Read(1, {"Cart", "c2"}));
    EXPECT_FALSE(Read(1, {}));
    EXPECT_FALSE(Write(1, {"ShopItemData", "i1", "ItemPrice"}, 1));

    struct Case {
        const char* what;
        Path path;
        json value;
        bool allowed;
    };
    json otherAsMine = Cart("c2", "u1");
    json mineRenamed = Cart("c1", "u1");
    mineRenamed["CartId"] = "c7";
    const Case cases[] = {
        {"own cart saved", {"Cart", "c1"}, Cart("c1", "u1"), true},
        {"own new cart", {"Cart", "c9"}, Cart("c9", "u1"), true},
        {"own cart handed to another user", {"Cart", "c1"}, Cart("c1", "u2"), false},
        {"another user's cart taken over", {"Cart", "c2"}, otherAsMine, false},
        {"a new cart in another user's name", {"Cart", "c9"}, Cart("c9", "u2"), false},
        {"a cart stored under another cart's id", {"Cart", "c1"}, mineRenamed, false},
        {"a cart without owner", {"Cart", "c9"}, {{"CartId", "c9"}}, false},
        {"a line changed in one's own cart", {"Cart", "c1", "ItemDataList", "0", "ShopItemId"}, "i2", true},
        {"a line changed in another user's cart", {"Cart", "c2", "ItemDataList", "0", "ShopItemId"}, "i2", false},
        {"own cart removed", {"Cart", "c1"}, nullptr, true},
        {"another user's cart removed", {"Cart", "c2"}, nullptr, false},
        {"the whole cart node replaced (a cart without id)", {"Cart"}, {{"CartId", ""}, {"UserId", "u1"}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write(1, c.path, c.value), c.allowed) << c.what;
    }
}

TEST_F(ShopRulesTest, ProfilesArePrivateToTheirAccount) {
    EXPECT_TRUE(Read(1, {"ProfileData", "u1"}));
    EXPECT_FALSE(Read(1, {"ProfileData", "u2"}));
    EXPECT_FALSE(Read(1, {"ProfileData"}));
    EXPECT_TRUE(Write(1, {"ProfileData", "u1"}, {{"_email", "ana@example.com"}, {"_userName", "Ana"}}));
    EXPECT_FALSE(Write(1, {"ProfileData", "u2"}, {{"_userName", "Ana"}}));
    EXPECT_FALSE(Write(2, {"ProfileData", "u1", "_address"}, "Jalan Mawar 1"));
}

TEST_F(ShopRulesTest, OrdersAreQueriedOnlyByOnesOwnUserId) {
    QueryInfo own = ByChild("UserId", "u1");
    QueryInfo other = ByChild("UserId", "u2");
    QueryInfo otherChild = ByChild("OrderStatus", "u1");
    QueryInfo ownRange;
    ownRange.orderByChild = "UserId";
    ownRange.startAt = "u1";
    EXPECT_TRUE(Read(1, {"OrderData"}, &own));
    EXPECT_TRUE(Read(2, {"OrderData"}, &other));
    EXPECT_FALSE(Read(1, {"OrderData"}, &other));
    EXPECT_FALSE(Read(1, {"OrderData"}, &otherChild));
    EXPECT_FALSE(Read(1, {"OrderData"}, &ownRange));
    EXPECT_FALSE(Read(1, {"OrderData"}));
    EXPECT_TRUE(Read(1, {"OrderData", "o1"}));
    EXPECT_FALSE(Read(1, {"OrderData", "o3"}));
    EXPECT_FALSE(Read(1, {"OrderData", "o404"}));
}

TEST_F(ShopRulesTest, CustomersCreateWaitingOrdersAndDeleteOnlyTheirWaitingOnes) {
    struct Case {
        const char* what;
        int who;
        Path path;
        json value;
        bool allowed;
    };
    json wrongKey = Order("o8", "u1", 0);
    json noStatus = Order("o9", "u1", 0);
    noStatus.erase("OrderStatus");
    json textStatus = Order("o9", "u1", 0);
    textStatus["OrderStatus"] = "0";
    const Case cases[] = {
        {"a new waiting order", 1, {"OrderData", "o9"}, Order("o9", "u1", 0), true},
        {"an order created in state 2", 1, {"OrderData", "o9"}, Order("o9", "u1", 2), false},
        {"an order created in state \"0\"", 1, {"OrderData", "o9"}, textStatus, false},
        {"an order created with a Resi", 1, {"OrderData", "o9"}, Order("o9", "u1", 0, "JNE123"), false},
        {"an order without status", 1, {"OrderData", "o9"}, noStatus, false},
        {"an order in another user's name", 1, {"OrderData", "o9"}, Order("o9", "u2", 0), false},
        {"an order stored under another id", 1, {"OrderData", "o9"}, wrongKey, false},
        {"an existing order overwritten", 1, {"OrderData", "o1"}, Order("o1", "u1", 0), false},
        {"the status of an order moved on", 1, {"OrderData", "o1", "OrderStatus"}, 3, false},
        {"a Resi entered by the customer", 1, {"OrderData", "o1", "Resi"}, "X1", false},
        {"deleting one's own waiting order", 1, {"OrderData", "o1"}, nullptr, true},
        {"deleting one's own order in state 1", 1, {"OrderData", "o2"}, nullptr, false},
        {"deleting another user's waiting order", 1, {"OrderData", "o3"}, nullptr, false},
        {"deleting an order that does not exist", 1, {"OrderData", "o404"}, nullptr, false},
        {"a signed-out order", 0, {"OrderData", "o9"}, Order("o9", "", 0), false},
        {"the whole order node replaced", 1, {"OrderData"}, json{{"o9", Order("o9", "u1", 0)}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write(c.who, c.path, c.value), c.allowed) << c.what;
    }
}

TEST_F(ShopRulesTest, SignedInCustomersReadAndWriteChatMessages) {
    QueryInfo sent = ByChild("data/sender", "t1");
    QueryInfo received = ByChild("to", "t1");
    EXPECT_TRUE(Read(1, {"Message"}, &sent));
    EXPECT_TRUE(Read(1, {"Message"}, &received));
    EXPECT_TRUE(Read(2, {"Message", "m1"}));
    EXPECT_TRUE(Write(1, {"Message", "0:1700000000000000%abc"}, {{"MessageId", "0:1700000000000000%abc"}}));
}

TEST_F(ShopRulesTest, DeclaresTheIndexesOfTheAppsQueries) {
    EXPECT_EQ(rules.IndexOn({"OrderData"}), std::vector<std::string>{"UserId"});
    EXPECT_EQ(rules.IndexOn({"Cart"}), std::vector<std::string>{"UserId"});
    EXPECT_EQ(rules.IndexOn({"Message"}), (std::vector<std::string>{"data/sender", "to"}));
    EXPECT_TRUE(rules.IndexOn({"ShopItemData"}).empty());
}

} // namespace
} // namespace backend::rules
