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

// The path starts from a directory fixed at build time, so the tests find the rules file whatever
// directory they are run from. The text is parsed afresh on each call.
RuleSet LoadShopRules() {
    std::ifstream file(std::string(DUNMAREL_SOURCE_DIR) + "/config/database.rules.json");
    std::stringstream text;
    text << file.rdbuf();
    return RuleSet::Parse(text.str());
}

// Builds a complete order so that a case can spoil a single field and be sure that field decides
// the outcome. With status 0 and the default empty Resi it is accepted as a new order. The
// "indexOn" key belongs to the record: the rules refuse keys they do not know, such as "Paid"
// below, yet let this one pass.
json Order(const std::string& id, const std::string& user, int status, const std::string& resi = "") {
    return {{"OrderStatus", status}, {"OrderId", id}, {"UserId", user}, {"Resi", resi},
            {"PaymentMethod", "Transfer"}, {"CarrierMethod", "JNE"}, {"CreatedOn", 1.7e12},
            {"CourierCost", 18000}, {"CartItemList", json::array()}, {"indexOn", "UserId"}};
}

// The total is taken as json rather than int so that cases can pass 1.5 or the text "2" as well as
// whole numbers. The explicit json::array keeps the single size entry inside a list; bare nested
// braces could be read as an object.
json Line(const std::string& item, json total) {
    return {{"ShopItemId", item}, {"CartItemSizeList", json::array({{{"Size", "M"}, {"Total", std::move(total)}}})}};
}

// Two fields name a sender. "from" holds the user id, which has to match the signed-in account
// when a message is created, while "data/sender" holds a token that the chat queries filter by.
json Message(const std::string& id, const std::string& from) {
    return {{"MessageId", id},
            {"data", {{"message", "Halo"}, {"sender", "t1"}}},
            {"notification", {{"title", "New message from Ana"}, {"body", "Halo"}, {"icon", ""}}},
            {"to", "shop-token"}, {"from", from}, {"senderName", "Ana"}, {"targetId", ""}};
}

// One valid cart with a single line, two pieces of size M. Id and owner are parameters because the
// rules compare the first with the key the cart is stored under and the second with the signed-in
// user.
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
        tree["Message"]["m1"] = Message("m1", "u1");
        tree["ShopDevice"]["Token"] = "shop-token";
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
        // Signed out is a null auth pointer, not claims with an empty uid. The pointer goes into
        // the users vector, which is not changed after construction and so stays valid during the
        // check.
        c.auth = who ? &users[static_cast<std::size_t>(who - 1)] : nullptr;
        c.root = &tree;
        c.query = query;
        return rules.CanRead(path, c);
    }
    // Judges a write by its result: it applies the value to a copy of the tree and gives the rules
    // both states. The path needs at least one segment, because the last one names the child to
    // set.
    bool Write(int who, const Path& path, const json& value) const {
        // Working on a copy leaves the stored tree as it was, so the cases of a table do not
        // influence one another even when one of them is an allowed delete.
        json after = tree;
        json* node = &after;
        // Stops one segment early, at the parent of the target. For
        // Cart/c1/ItemDataList/0/ShopItemId it ends at the first cart line; the "0" is converted
        // to a number because its parent is an array. Segments missing from an object are created
        // on the way.
        for (std::size_t k = 0; k + 1 < path.size(); ++k)
            node = node->is_array() ? &(*node)[std::stoul(path[k])] : &(*node)[path[k]];
        if (node->is_array()) {
            (*node)[std::stoul(path.back())] = value;
        } else if (value.is_null()) {
            // Writing null means deleting. The key is erased rather than set to null, so the new
            // state holds no trace of it; erasing an absent key such as o404 does nothing.
            node->erase(path.back());
        } else {
            (*node)[path.back()] = value;
        }
        Context c;
        c.auth = who ? &users[static_cast<std::size_t>(who - 1)] : nullptr;
        c.root = &tree;
        // Rules about a change need both sides: root still shows who owned the record and its old
        // status, newRoot shows what would be stored.
        c.newRoot = &after;
        return rules.CanWrite(path, c);
    }

    // Fills in just an equality query and leaves the range fields at their defaults, which is the
    // form the order rules accept.
    static QueryInfo ByChild(const std::string& child, json equalTo) {
        QueryInfo q;
        q.orderByChild = child;
        q.equalTo = std::move(equalTo);
        return q;
    }

    RuleSet rules = LoadShopRules();
    // Starts as JSON null and becomes an object when the constructor first indexes it with a
    // string key.
    json tree;
    std::vector<AuthClaims> users;
};

TEST_F(ShopRulesTest, SignedOutReadsOnlyTheCatalogue) {
    EXPECT_TRUE(Read(0, {"ShopItemData"}));
    EXPECT_TRUE(Read(0, {"ShopItemData", "i1"}));
    // The first path is empty and stands for the root of the database. The failure label checks
    // for it, since path[0] does not exist there.
    for (const Path& path : std::vector<Path>{{}, {"Cart"}, {"Cart", "c1"}, {"OrderData"}, {"OrderData", "o1"},
                                              {"ProfileData", "u1"}, {"Message"}, {"Message", "m1"}}) {
        EXPECT_FALSE(Read(0, path)) << (path.empty() ? "/" : path[0]);
    }
    // This same query succeeds for u1 when signed in, so the refusal here comes from the missing
    // account and not from the form of the query.
    QueryInfo own = ByChild("UserId", "u1");
    EXPECT_FALSE(Read(0, {"OrderData"}, &own));
}

TEST_F(ShopRulesTest, SignedOutWritesNothing) {
    EXPECT_FALSE(Write(0, {"ShopItemData", "i1"}, {{"ItemPrice", 1}}));
    // The owner is an empty string on purpose: a missing account must not count as equal to an
    // empty UserId. The order below probes the same.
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
    // The new value names u1 as owner, but the stored cart belongs to u2. A rule that looked at
    // the new data alone would let u1 take the cart over, so the old owner has to count too.
    json otherAsMine = Cart("c2", "u1");
    // The owner is right and the id is wrong: it would be stored under c1 while its CartId says
    // c7.
    json mineRenamed = Cart("c1", "u1");
    mineRenamed["CartId"] = "c7";
    // Between them the cases cover both ends of a change: giving a cart away fails on the new
    // owner, taking one over fails on the old. The paths that reach into a line show that
    // ownership is also enforced for writes below the cart itself.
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
        // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong case by
        // its description.
        EXPECT_EQ(Write(1, c.path, c.value), c.allowed) << c.what;
    }
}

TEST_F(ShopRulesTest, ProfilesArePrivateToTheirAccount) {
    EXPECT_TRUE(Read(1, {"ProfileData", "u1"}));
    EXPECT_FALSE(Read(1, {"ProfileData", "u2"}));
    // Rules do not filter a list down to its readable entries: reading the parent is refused
    // although u1 may read one child of it.
    EXPECT_FALSE(Read(1, {"ProfileData"}));
    // The value replaces the whole profile, so the stored _role is gone afterwards, and the write
    // is still accepted.
    EXPECT_TRUE(Write(1, {"ProfileData", "u1"}, {{"_email", "ana@example.com"}, {"_userName", "Ana"}}));
    EXPECT_FALSE(Write(1, {"ProfileData", "u2"}, {{"_userName", "Ana"}}));
    EXPECT_FALSE(Write(2, {"ProfileData", "u1", "_address"}, "Jalan Mawar 1"));
}

TEST_F(ShopRulesTest, OrdersAreQueriedOnlyByOnesOwnUserId) {
    QueryInfo own = ByChild("UserId", "u1");
    QueryInfo other = ByChild("UserId", "u2");
    // Has the right value under the wrong child. It shows that the rule checks which field is
    // compared, not just that the value equals the user's id.
    QueryInfo otherChild = ByChild("OrderStatus", "u1");
    // Starts at u1 but has no equality, so it would also return orders of u2, which sorts after
    // u1. That is why a range is refused even when it begins at one's own id.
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
    // Nothing is stored under this id, and the read is refused just like that of another user's
    // order.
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
    // The record says o8 but is written to o9, so OrderId and key disagree.
    json wrongKey = Order("o8", "u1", 0);
    json noStatus = Order("o9", "u1", 0);
    noStatus.erase("OrderStatus");
    // A status of text "0" must not pass for the number 0.
    json textStatus = Order("o9", "u1", 0);
    textStatus["OrderStatus"] = "0";
    // Creating and deleting are the two changes a customer may make. Writing o1 again is refused
    // although an equal order under the unused key o9 is accepted, because o1 already exists.
    // Deleting looks at the stored status: o1 in state 0 may go, o2 in state 1 may not. Replacing
    // the whole node is refused even though the new order in it is valid, as it would also drop o1
    // to o3.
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

TEST_F(ShopRulesTest, CartsHoldOnlyWellFormedBoundedLines) {
    // Repeats one valid line, so that the number of lines is the sole difference between the cart
    // of 50 and the cart of 51.
    auto withLines = [](std::size_t count) {
        json cart = Cart("c9", "u1");
        cart["ItemDataList"] = json::array();
        for (std::size_t k = 0; k < count; ++k) cart["ItemDataList"].push_back(Line("i1", 1));
        return cart;
    };
    // Sets one key of a valid cart. A key the cart lacks, such as "Discount", is added, which is
    // how the unknown-key case is made.
    auto with = [](const char* key, json value) {
        json cart = Cart("c9", "u1");
        cart[key] = std::move(value);
        return cart;
    };
    auto withLine = [&](json line) { return with("ItemDataList", json::array({std::move(line)})); };
    // Line already brings one size, so twenty more make 21. The added totals of 0 are valid by
    // themselves, which leaves the length of the list as the reason for refusal.
    json twentyOneSizes = Line("i1", 1);
    for (int k = 0; k < 20; ++k) twentyOneSizes["CartItemSizeList"].push_back({{"Size", "S"}, {"Total", 0}});
    json sizeAsNumber = Line("i1", 1);
    sizeAsNumber["CartItemSizeList"][0]["Size"] = 40;
    json articleAsNumber = Line("i1", 1);
    articleAsNumber["ShopItemId"] = 7;
    json lineWithExtra = Line("i1", 1);
    lineWithExtra["Price"] = 1;

    struct Case {
        const char* what;
        json cart;
        bool allowed;
    };
    // The limits are tested on both sides: 50 lines pass and 51 fail, totals of 0 and 1000 pass
    // while -50 and 1001 fail. A total of 1.5 lies within the range and fails for not being whole.
    const Case cases[] = {
        {"a cart of 50 lines", withLines(50), true},
        {"a cart of 51 lines", withLines(51), false},
        {"an empty cart", withLines(0), true},
        {"1000 pieces of a size", withLine(Line("i1", 1000)), true},
        {"no pieces of a size", withLine(Line("i1", 0)), true},
        {"1001 pieces of a size", withLine(Line("i1", 1001)), false},
        {"-50 pieces", withLine(Line("i1", -50)), false},
        {"half a piece", withLine(Line("i1", 1.5)), false},
        {"pieces as text", withLine(Line("i1", "2")), false},
        {"a size that is a number", withLine(sizeAsNumber), false},
        {"21 sizes in a line", withLine(twentyOneSizes), false},
        {"a line without article", withLine({{"CartItemSizeList", Line("i1", 1)["CartItemSizeList"]}}), false},
        {"an article id that is a number", withLine(articleAsNumber), false},
        {"a line with a key of its own", withLine(lineWithExtra), false},
        {"lines that are a text", with("ItemDataList", "many"), false},
        {"lines keyed by name", with("ItemDataList", {{"a", Line("i1", 1)}}), false},
        {"a cart with a key of its own", with("Discount", 100), false},
        {"a negative creation time", with("CreatedOn", -1), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write(1, {"Cart", "c9"}, c.cart), c.allowed) << c.what;
    }
    // Writes a single number deep inside a stored cart. The limits have to hold here as well,
    // otherwise a valid cart could be saved first and its total made negative afterwards.
    EXPECT_TRUE(Write(1, {"Cart", "c1", "ItemDataList", "0", "CartItemSizeList", "0", "Total"}, 3));
    EXPECT_FALSE(Write(1, {"Cart", "c1", "ItemDataList", "0", "CartItemSizeList", "0", "Total"}, -3));
}

TEST_F(ShopRulesTest, OrdersHoldOnlyWellFormedValues) {
    // Order has no Address, so for that case the key is added rather than replaced; for the others
    // an existing value is exchanged.
    auto with = [](const char* key, json value) {
        json order = Order("o9", "u1", 0);
        order[key] = std::move(value);
        return order;
    };
    struct Case {
        const char* what;
        json order;
        bool allowed;
    };
    // CourierCost has to be a whole number from 0 up to 100,000,000, so 100000001 misses by one
    // and 18000.5 fails although it is in range. The order lines obey the same limits as those of
    // a cart, as -50 pieces and 51 lines show.
    const Case cases[] = {
        {"an order with its lines", with("CartItemList", json::array({Line("i1", 2), Line("i2", 0)})), true},
        {"a free delivery", with("CourierCost", 0), true},
        {"a courier cost of -5,000,000", with("CourierCost", -5000000), false},
        {"a courier cost of 18000.5", with("CourierCost", 18000.5), false},
        {"a courier cost as text", with("CourierCost", "18000"), false},
        {"a courier cost above 100,000,000", with("CourierCost", 100000001), false},
        {"-50 pieces", with("CartItemList", json::array({Line("i1", -50)})), false},
        {"51 lines", with("CartItemList", json(std::vector<json>(51, Line("i1", 1)))), false},
        {"an address as a number", with("Address", 12), false},
        {"an address of 1001 characters", with("Address", std::string(1001, 'a')), false},
        {"a payment method as an object", with("PaymentMethod", {{"bank", "x"}}), false},
        {"an order with a key of its own", with("Paid", true), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write(1, {"OrderData", "o9"}, c.order), c.allowed) << c.what;
    }
}

TEST_F(ShopRulesTest, ChatMessagesAreQueriedByADevicesTokenAndOnlyCreatedForTheShop) {
    struct ReadCase {
        const char* what;
        int who;
        Path path;
        std::optional<QueryInfo> query;
        bool allowed;
    };
    const ReadCase reads[] = {
        {"the device's sent messages", 1, {"Message"}, ByChild("data/sender", "t1"), true},
        {"the device's received messages", 1, {"Message"}, ByChild("to", "t1"), true},
        {"one message by its id", 2, {"Message", "m1"}, std::nullopt, true},
        {"one message, signed out", 0, {"Message", "m1"}, std::nullopt, false},
        {"every message", 1, {"Message"}, std::nullopt, false},
        {"the shop's inbox", 1, {"Message"}, ByChild("to", "shop-token"), false},
        {"the shop's answers to everyone", 1, {"Message"}, ByChild("data/sender", "shop-token"), false},
        {"messages to no device", 1, {"Message"}, ByChild("to", ""), false},
        {"a customer's messages by their id", 2, {"Message"}, ByChild("from", "u1"), false},
        {"the device queries, signed out", 0, {"Message"}, ByChild("to", "t1"), false},
        {"the shop's device", 1, {"ShopDevice"}, std::nullopt, false},
        {"what the shop has read", 1, {"ShopChatRead"}, std::nullopt, false},
    };
    for (const ReadCase& c : reads) {
        EXPECT_EQ(Read(c.who, c.path, c.query ? &*c.query : nullptr), c.allowed) << c.what;
    }

    const std::string id = "0:1700000000000000%abc";
    auto with = [&](const char* key, json value) {
        json message = Message(id, "u1");
        message[key] = std::move(value);
        return message;
    };
    json withoutData = Message(id, "u1");
    withoutData.erase("data");
    json edited = Message("m1", "u1");
    edited["data"]["message"] = "Halo!";
    struct Case {
        const char* what;
        int who;
        Path path;
        json value;
        bool allowed;
    };
    const Case cases[] = {
        {"a new message from oneself", 1, {"Message", id}, Message(id, "u1"), true},
        {"a new message in another's name", 2, {"Message", id}, Message(id, "u1"), false},
        {"a new message to another device", 1, {"Message", id}, with("to", "t2"), false},
        {"the shop's device replaced", 1, {"ShopDevice", "Token"}, "t1", false},
        {"a message from the text null", 1, {"Message", id}, Message(id, "null"), false},
        {"a message under another id", 1, {"Message", "0:17"}, Message(id, "u1"), false},
        {"a message without content", 1, {"Message", id}, withoutData, false},
        {"a message text as a number", 1, {"Message", id}, with("data", {{"message", 5}, {"sender", "t1"}}), false},
        {"a content with a key of its own", 1, {"Message", id},
         with("data", {{"message", "a"}, {"sender", "t1"}, {"x", 1}}), false},
        {"a notification that is a text", 1, {"Message", id}, with("notification", "ping"), false},
        {"a message with a key of its own", 1, {"Message", id}, with("priority", "high"), false},
        {"one's own message rewritten", 1, {"Message", "m1"}, edited, false},
        {"one's own message text edited", 1, {"Message", "m1", "data", "message"}, "Halo!", false},
        {"one's own message deleted", 1, {"Message", "m1"}, nullptr, false},
        {"every message deleted", 1, {"Message"}, nullptr, false},
        {"the message node replaced", 1, {"Message"}, json{{id, Message(id, "u1")}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write(c.who, c.path, c.value), c.allowed) << c.what;
    }
}

TEST_F(ShopRulesTest, DeclaresTheIndexesOfTheAppsQueries) {
    EXPECT_EQ(rules.IndexOn({"OrderData"}), std::vector<std::string>{"UserId"});
    EXPECT_EQ(rules.IndexOn({"Cart"}), std::vector<std::string>{"UserId"});
    // The two entries correspond to the two chat queries tested above, and their order is compared
    // too. The extra parentheses keep the comma inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(rules.IndexOn({"Message"}), (std::vector<std::string>{"data/sender", "to"}));
    EXPECT_TRUE(rules.IndexOn({"ShopItemData"}).empty());
}

} // namespace
} // namespace backend::rules
