// The shop's work through the console's calls: orders listed, searched and
// moved on one state at a time, waybills, catalogue edits checked whole,
// pictures checked by their bytes, the chat and the outbox, and the
// console's own stream hearing each change.

#include <gtest/gtest.h>

#include "backend/common/Jpeg.h"
#include "console_test_support.h"

namespace backend::consoletest {
namespace {

using namespace std::chrono_literals;

// An order as the customer's app stores it. It holds no prices for its lines, just the courier
// cost of 18000, which is why each expected total ends in + 18000.
json Order(const std::string& id, const std::string& user, double createdOn, int state, json lines) {
    return {{"OrderStatus", state}, {"OrderId", id},          {"UserId", user},          {"Resi", ""},
            {"PaymentMethod", "BCA"}, {"CarrierMethod", "JNE"}, {"CreatedOn", createdOn}, {"Province", "Jawa Barat"},
            {"Address", "Jl. Melati 7"}, {"City", "Kota Bandung"}, {"Subdistrict", "Coblong"}, {"CourierCost", 18000},
            {"CartItemList", std::move(lines)}};
}

// The extra pair of braces makes CartItemSizeList an array holding one object, so a line made here
// has a single size.
json Line(const std::string& item, const std::string& size, int pieces) {
    return {{"ShopItemId", item}, {"CartItemSizeList", {{{"Size", size}, {"Total", pieces}}}}};
}

class ConsoleShop : public ::testing::Test {
protected:
    // The orders' creation times run A100, A300, A200, unlike their ids, so a list sorted by id
    // fails. A300 refers to an item that is not in the catalogue, and Item002 has no sizes and no
    // picture.
    void SetUp() override {
        shop.AdminPut("ShopItemData", {{"Item001", {{"ItemId", "Item001"}, {"ItemName", "Kaos Hitam"}, {"ItemPrice", 89000},
                                                    {"ItemCategory", "Male"}, {"ItemIconUrl", "/pic/1"},
                                                    {"SizeQuantity", {{{"Size", "M"}, {"Quantity", 4}}}}}},
                                       {"Item002", {{"ItemId", "Item002"}, {"ItemName", "Rok Plisket"}, {"ItemPrice", 149000},
                                                    {"ItemCategory", "Female"}, {"SizeQuantity", json::array()}}}});
        shop.AdminPut("ProfileData", {{"u1", {{"_email", "sari@example.com"}, {"_userName", "Sari Dewi"}, {"_phoneNumber", "0812"}}},
                                      {"u2", {{"_email", "budi@example.com"}, {"_userName", "Budi"}}}});
        shop.AdminPut("OrderData", {{"A100", Order("A100", "u1", 1000, 0, {Line("Item001", "M", 2), Line("Item002", "All Size", 1)})},
                                    {"A200", Order("A200", "u2", 3000, 1, {Line("Item001", "M", 1)})},
                                    {"A300", Order("A300", "u1", 2000, 3, {Line("Gone01", "L", 5)})}});
    }

    std::vector<std::string> Ids(const Reply& reply) {
        std::vector<std::string> ids;
        // The page needs a name: looping over a member of the temporary that Json() returns would
        // leave the loop reading a destroyed object.
        const json page = reply.Json();
        for (const auto& order : page["orders"]) ids.push_back(order["id"]);
        return ids;
    }

    ConsoleBackend shop;
    // Opened through shop, so it has to be declared after it. Both are ready before SetUp fills in
    // the data.
    ConsoleSession session = shop.Open();
};

TEST_F(ConsoleShop, OrdersAreListedNewestFirstFilteredSearchedAndPaged) {
    struct Case {
        std::string query;
        std::vector<std::string> ids;
        // Matches before limit and offset are applied, so that the page can tell how many there
        // are: with limit=2 it stays 3, and so it does past the end.
        int total;
    };
    // The search ignores case and looks at the customer's name or address (sari, BUDI@example),
    // the order id (a3) and the customer id (u2). Combined with a state, both must hold: sari has
    // two orders, one of them in state 3.
    const Case cases[] = {
        {"", {"A200", "A300", "A100"}, 3},
        {"?state=0", {"A100"}, 1},
        {"?state=2", {}, 0},
        {"?q=sari", {"A300", "A100"}, 2},
        {"?q=BUDI%40example", {"A200"}, 1},
        {"?q=a3", {"A300"}, 1},
        {"?q=u2", {"A200"}, 1},
        {"?q=sari&state=3", {"A300"}, 1},
        {"?limit=2", {"A200", "A300"}, 3},
        {"?limit=2&offset=2", {"A100"}, 3},
        {"?offset=9", {}, 3},
    };
    for (const Case& c : cases) {
        Reply reply = shop.Call(session, "GET", "orders" + c.query);
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(Ids(reply), c.ids) << c.query;
        EXPECT_EQ(reply.Json()["total"], c.total) << c.query;
    }
    // A change made elsewhere shows in the next listing.
    shop.AdminPut("OrderData/A200/OrderStatus", 0);
    // A200 joins A100 in state 0 and comes first, being newer. A listing built from an outdated
    // copy of the orders would miss it.
    EXPECT_EQ(Ids(shop.Call(session, "GET", "orders?state=0")), (std::vector<std::string>{"A200", "A100"}));
    // Put back so that A100 is again the single order in state 0 and therefore the first one
    // below.
    shop.AdminPut("OrderData/A200/OrderStatus", 1);
    const json first = shop.Call(session, "GET", "orders?state=0").Json()["orders"][0];
    EXPECT_EQ(first["customer"], json({{"id", "u1"}, {"name", "Sari Dewi"}, {"email", "sari@example.com"}}));
    // Two pieces of Item001 and one of Item002.
    EXPECT_EQ(first["pieces"], 3);
    // 178000 + 149000 + 18000 = 345000.
    EXPECT_EQ(first["total"], 2 * 89000 + 149000 + 18000);
    // State 2 above is valid and merely empty; 4 lies outside the states 0 to 3 and is refused, as
    // is text that is not a number.
    EXPECT_EQ(shop.Call(session, "GET", "orders?state=4").status, 400);
    EXPECT_EQ(shop.Call(session, "GET", "orders?state=x").status, 400);
}

TEST_F(ConsoleShop, AnOrdersPageShowsItsLinesAtTheCataloguesPrices) {
    Reply reply = shop.Call(session, "GET", "orders/A100");
    ASSERT_EQ(reply.status, 200) << reply.body;
    json order = reply.Json();
    EXPECT_EQ(order["customer"]["phone"], "0812");
    EXPECT_EQ(order["address"]["city"], "Kota Bandung");
    EXPECT_EQ(order["carrierMethod"], "JNE");
    EXPECT_EQ(order["paymentMethod"], "BCA");
    ASSERT_EQ(order["lines"].size(), 2u);
    EXPECT_EQ(order["lines"][0]["name"], "Kaos Hitam");
    // The order stores just the item id and sizes, so name and price are looked up in the
    // catalogue when the page is asked for.
    EXPECT_EQ(order["lines"][0]["unitPrice"], 89000);
    EXPECT_EQ(order["lines"][0]["sizes"], json::parse(R"([{"size":"M","pieces":2}])"));
    EXPECT_EQ(order["itemsTotal"], 2 * 89000 + 149000);
    EXPECT_EQ(order["total"], 2 * 89000 + 149000 + 18000);
    // A line whose item left the catalogue is worth nothing and says so.
    json gone = shop.Call(session, "GET", "orders/A300").Json();
    // Five pieces of a missing item add nothing, which leaves the courier cost as the total. The
    // page must still open.
    EXPECT_EQ(gone["lines"][0]["inCatalogue"], false);
    EXPECT_EQ(gone["lines"][0]["amount"], 0);
    EXPECT_EQ(gone["total"], 18000);
    EXPECT_EQ(shop.Call(session, "GET", "orders/NOPE").status, 404);
}

TEST_F(ConsoleShop, AnOrderMovesOnOneStateAtATime) {
    // stored is the state the database must hold after the request, whether it was granted or
    // refused.
    struct Step {
        json body;
        int status;
        int stored;
    };
    // The rows build on each other: each starts from the state the one before left. 409 is for a
    // move the order cannot make from where it stands, 400 for a body without a numeric state. The
    // text "3" is refused although the order is in state 3.
    const Step steps[] = {
        {{{"state", 2}}, 409, 0},    // no skipping
        {{{"state", 1}}, 200, 1},
        {{{"state", 1}}, 200, 1},    // a repeated click changes nothing
        {{{"state", 0}}, 409, 1},    // no way back
        {{{"state", 2}}, 200, 2},
        {{{"state", 3}}, 200, 3},
        {{{"state", 4}}, 409, 3},
        {{{"state", "3"}}, 400, 3},
        {json::object(), 400, 3},
    };
    for (const Step& step : steps) {
        Reply reply = shop.Call(session, "POST", "orders/A100/state", step.body);
        EXPECT_EQ(reply.status, step.status) << step.body.dump() << ": " << reply.body;
        EXPECT_EQ(shop.AdminGet("OrderData/A100/OrderStatus"), step.stored) << step.body.dump();
    }
    EXPECT_EQ(shop.Call(session, "POST", "orders/A100/state", std::string("not json")).status, 400);
    EXPECT_EQ(shop.Call(session, "POST", "orders/NOPE/state", json{{"state", 1}}).status, 404);
    // A write to the state of an unknown order would create a stub holding nothing else, so a
    // refusal must come before the write.
    EXPECT_TRUE(shop.AdminGet("OrderData/NOPE").is_null());
}

TEST_F(ConsoleShop, AWaybillNumberIsOneTrimmedLine) {
    struct Case {
        std::string resi;
        int status;
        std::string stored;
    };
    // The rows share one order, so the refused ones must leave the JNE0042 of the first row in
    // place. Spaces around the number are trimmed, but a line break inside it is an error. 64
    // characters are taken and 65 are not; the accepted 64 come last because they replace the
    // stored number.
    const Case cases[] = {
        {"  JNE0042 ", 200, "JNE0042"},
        {"", 400, "JNE0042"},
        {"   ", 400, "JNE0042"},
        {"JNE\n42", 400, "JNE0042"},
        {std::string(65, '9'), 400, "JNE0042"},
        {std::string(64, '9'), 200, std::string(64, '9')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shop.Call(session, "POST", "orders/A200/resi", json{{"resi", c.resi}}).status, c.status) << c.resi;
        EXPECT_EQ(shop.AdminGet("OrderData/A200/Resi"), c.stored) << c.resi;
    }
    EXPECT_EQ(shop.AdminGet("OrderData/A200/OrderStatus"), 1); // the rest of the order stays
}

TEST_F(ConsoleShop, CatalogueEditsAreCheckedWholeAndKeepThePicture) {
    // An edit that passes, and at the edges on purpose: spaces around the name to be trimmed, a
    // line break that is allowed in the description though not in the name, and a size with a
    // stock of 0.
    const json good = {{"name", " Kemeja Batik "}, {"category", "Male"}, {"price", 249000}, {"favorite", true},
                       {"description", "Dua baris.\nBaris kedua."},
                       {"sizes", {{{"size", "M"}, {"quantity", 6}}, {{"size", "L"}, {"quantity", 0}}}}};
    struct Case {
        const char* what;
        json patch;
        std::string problem;
    };
    // The numbers sit just past the limits or well beyond them: 121 bytes for a name of at most
    // 120, and a price of 3000000000, which is above the signed 32-bit maximum of 2147483647. An
    // empty size list is refused, while a size with no stock is fine.
    const Case refused[] = {
        {"no name", {{"name", "  "}}, "an item needs a name"},
        {"a name of two lines", {{"name", "a\nb"}}, "the name holds characters that are not text"},
        {"a long name", {{"name", std::string(121, 'n')}}, "the name holds at most 120 bytes"},
        {"no category", {{"category", nullptr}}, "an item needs a category"},
        {"a text price", {{"price", "249000"}}, "the price is a whole number of rupiah, 0 or more"},
        {"a negative price", {{"price", -1}}, "the price is a whole number of rupiah, 0 or more"},
        {"a price beyond 32 bits", {{"price", 3000000000LL}}, "the price is a whole number of rupiah, 0 or more"},
        {"a text flag", {{"favorite", "yes"}}, "the hot-offer flag is true or false"},
        {"no sizes", {{"sizes", json::array()}}, "an item needs at least one size"},
        {"a size twice", {{"sizes", {{{"size", "M"}, {"quantity", 1}}, {{"size", "M"}, {"quantity", 2}}}}}, "size M is listed twice"},
        {"negative stock", {{"sizes", {{{"size", "M"}, {"quantity", -3}}}}}, "the stock of size M is a whole number, 0 or more"},
        {"a fractional stock", {{"sizes", {{{"size", "M"}, {"quantity", 1.5}}}}}, "the stock of size M is a whole number, 0 or more"},
    };
    for (const Case& c : refused) {
        json edit = good;
        // Replaces whole top-level fields of the valid edit, so the patched field is the one thing
        // wrong and the message can be compared exactly.
        edit.update(c.patch);
        Reply reply = shop.Call(session, "PUT", "items/Item001", edit);
        EXPECT_EQ(reply.status, 400) << c.what;
        EXPECT_EQ(reply.Json().value("error", ""), c.problem) << c.what;
    }
    // Twelve refused edits later the first name is still there: a bad field stops the whole edit,
    // not just its own part.
    EXPECT_EQ(shop.AdminGet("ShopItemData/Item001/ItemName"), "Kaos Hitam");

    ASSERT_EQ(shop.Call(session, "PUT", "items/Item001", good).status, 200);
    const json stored = shop.AdminGet("ShopItemData/Item001");
    // The edit carried neither an id nor a picture, so ItemId and ItemIconUrl show that it is
    // merged into the stored item. The size list is replaced as a whole: the old stock of 4 is
    // gone.
    EXPECT_EQ(stored, json({{"Favorite", true}, {"ItemId", "Item001"}, {"ItemName", "Kemeja Batik"}, {"ItemCategory", "Male"},
                            {"ItemIconUrl", "/pic/1"}, {"ItemDescription", "Dua baris.\nBaris kedua."}, {"ItemPrice", 249000},
                            {"SizeQuantity", {{{"Size", "M"}, {"Quantity", 6}}, {{"Size", "L"}, {"Quantity", 0}}}}}));
    // A PUT changes existing items and creates none, even when the edit itself is valid.
    EXPECT_EQ(shop.Call(session, "PUT", "items/Item404", good).status, 404);
    EXPECT_TRUE(shop.AdminGet("ShopItemData/Item404").is_null());
}

TEST_F(ConsoleShop, AddedItemsTakeTheFirstFreeIdAndRemovedOnesGo) {
    // A price of 0 is allowed, and the favorite flag and description are left out, so the listing
    // has to supply false for the flag.
    const json item = {{"name", "<script>alert(1)</script>"}, {"category", "Female"}, {"price", 0},
                       {"sizes", {{{"size", "All Size"}, {"quantity", 3}}}}};
    Reply added = shop.Call(session, "POST", "items", item);
    ASSERT_EQ(added.status, 201) << added.body;
    // Item001 and Item002 are taken by SetUp.
    EXPECT_EQ(added.Json()["id"], "Item003");
    // Stored and listed as the text it is; the answer is JSON the browser never sniffs as a page.
    EXPECT_EQ(shop.AdminGet("ShopItemData/Item003/ItemName"), "<script>alert(1)</script>");
    Reply listed = shop.Call(session, "GET", "items");
    EXPECT_EQ(listed.headers["Content-Type"], "application/json; charset=utf-8");
    EXPECT_EQ(listed.headers["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(listed.Json()[2]["name"], "<script>alert(1)</script>");
    EXPECT_EQ(listed.Json()[2]["favorite"], false);

    EXPECT_EQ(shop.Call(session, "DELETE", "items/Item001").status, 200);
    EXPECT_TRUE(shop.AdminGet("ShopItemData/Item001").is_null());
    EXPECT_EQ(shop.Call(session, "DELETE", "items/Item001").status, 404);
    // The removal leaves a gap at 1 while 2 and 3 are in use. The new item fills that gap instead
    // of becoming Item004.
    EXPECT_EQ(shop.Call(session, "POST", "items", item).Json()["id"], "Item001");
}

std::string SmallJpeg() {
    // Three bytes for each of 8 by 6 pixels, 144 in all, every one 200: a plain light grey.
    std::vector<std::uint8_t> rgb(8 * 6 * 3, 200);
    return jpeg::Encode(8, 6, rgb);
}

// A 1x1 PNG.
const std::string kPng = std::string(
    "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90\x77\x53\xDE\0\0\0\x0CIDAT\x08\xD7\x63\xF8\xCF\xC0\0\0"
    "\x03\x01\x01\0\x18\xDD\x8D\xB0\0\0\0\0IEND\xAE\x42\x60\x82",
    69);

TEST_F(ConsoleShop, APictureIsTakenForWhatItsBytesAreNotForItsName) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string problem; // empty: taken
    };
    const std::string jpeg = SmallJpeg();
    // The refusals come in three kinds: no bytes, bytes that do not begin like a JPEG or PNG, and
    // bytes that begin like one but cannot be decoded. The cut PNG keeps 33 bytes, the 8-byte
    // signature and the 25-byte header chunk, so its size is known but there are no pixels.
    const Case cases[] = {
        {"a JPEG", jpeg, ""},
        {"a PNG", kPng, ""},
        {"nothing", "", "the picture is empty"},
        {"a page", "<html><script>alert(1)</script></html>", "not a JPEG or PNG picture"},
        {"a GIF", "GIF89a\x01\0\x01\0\0\0\0;", "not a JPEG or PNG picture"},
        {"a JPEG's first bytes and then text", "\xFF\xD8\xFF\xE0 not really a picture", "the picture cannot be read"},
        {"a JPEG cut short", jpeg.substr(0, jpeg.size() / 3), "the picture cannot be read"},
        {"a PNG cut after its header", kPng.substr(0, 33), "the picture cannot be read"},
    };
    for (const Case& c : cases) {
        // Each body is sent as image/png, the JPEG and the HTML page too, so the declared type
        // cannot be what decides. The cookie and form token go along by hand because the body is
        // raw bytes and not JSON.
        Reply reply = shop.client.Send("POST", "/console/api/items/Item002/picture", c.bytes,
                                       {{"cookie", session.cookie}, {console::kFormTokenHeader, session.formToken},
                                        {"content-type", "image/png"}});
        if (c.problem.empty()) {
            ASSERT_EQ(reply.status, 200) << c.what << ": " << reply.body;
            // The address comes from the stored item and must match the answer, so the picture is
            // fetched from where the app would look for it. That fetch sends no session headers,
            // and the bytes must come back unchanged.
            const std::string url = shop.AdminGet("ShopItemData/Item002/ItemIconUrl");
            EXPECT_EQ(url, reply.Json()["iconUrl"]);
            Reply picture = shop.client.Get(url);
            EXPECT_EQ(picture.status, 200) << url;
            EXPECT_EQ(picture.body, c.bytes) << c.what;
        } else {
            EXPECT_EQ(reply.status, 400) << c.what;
            EXPECT_EQ(reply.Json().value("error", ""), c.problem) << c.what;
        }
    }
    // Storing a picture's address must leave the item's other fields as they were.
    EXPECT_EQ(shop.AdminGet("ShopItemData/Item002/ItemName"), "Rok Plisket");
    // The picture itself is valid here, so the 404 is down to the missing item.
    Reply noItem = shop.client.Send("POST", "/console/api/items/Item404/picture", kPng,
                                    {{"cookie", session.cookie}, {console::kFormTokenHeader, session.formToken}});
    EXPECT_EQ(noItem.status, 404);
}

TEST_F(ConsoleShop, TheConsolesStreamHearsEachPartOfTheShopChange) {
    coretest::EventStream events(shop.backend.Port(), "/console/api/events", {{"Cookie", session.cookie}});
    ASSERT_EQ(events.Status(), 200);
    // Taking the opening event off first leaves the stream ready for the changes in the table.
    ASSERT_EQ(events.Next()->name, "open");
    struct Case {
        std::string path;
        json value;
        std::string event;
    };
    // A whole new order and a single field of an old one are both heard as "orders": the event
    // says which part of the shop changed, not what changed in it.
    const Case cases[] = {
        {"OrderData/A400", Order("A400", "u2", 5000, 0, json::array()), "orders"},
        {"OrderData/A100/Resi", "JNE1", "orders"},
        {"Message/m1", {{"from", "u1"}, {"data", {{"message", "halo"}}}}, "chat"},
        {"ShopItemData/Item002/ItemPrice", 1000, "catalogue"},
    };
    for (const Case& c : cases) {
        // Written before the real change, so an event for the cart would arrive first and fail the
        // comparison of names below.
        shop.AdminPut("Cart/c1", {{"UserId", "u1"}}); // heard by nobody
        shop.AdminPut(c.path, c.value);
        auto event = events.NextData(5s);
        ASSERT_TRUE(event) << c.path;
        EXPECT_EQ(event->name, c.event) << c.path;
    }
    // The console's own change is heard like any other.
    shop.Call(session, "POST", "orders/A100/state", json{{"state", 1}});
    auto event = events.NextData(5s);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->name, "orders");
}

TEST_F(ConsoleShop, ConversationsCountUnreadUntilOpenedAndAnswersNeedADevice) {
    // The ids carry the time: they differ in the last digit, so the message from u2 is the newest
    // and its conversation leads, although u1 has written more.
    shop.AdminPut("Message", {{"0:1767000000000001%aaaa", {{"from", "u1"}, {"data", {{"message", "Ada ukuran M?"}}}}},
                              {"0:1767000000000002%aaaa", {{"from", "u1"}, {"data", {{"message", "<b>halo</b>"}}}}},
                              {"0:1767000000000003%aaaa", {{"from", "u2"}, {"data", {{"message", "Terima kasih"}}}}}});
    json chats = shop.Call(session, "GET", "chats").Json();
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_EQ(chats[0]["customer"], "u2"); // the newest first
    EXPECT_EQ(chats[1]["customer"], "u1");
    EXPECT_EQ(chats[1]["unread"], 2);
    EXPECT_EQ(chats[1]["name"], "Sari Dewi");
    // Markup in a message comes back as the text it is, unescaped.
    EXPECT_EQ(chats[1]["lastText"], "<b>halo</b>");

    // Opening the conversation is what marks it read; the next listing shows 0 where there were 2.
    json conversation = shop.Call(session, "GET", "chats/u1").Json();
    ASSERT_EQ(conversation["lines"].size(), 2u);
    EXPECT_EQ(conversation["lines"][0]["text"], "Ada ukuran M?");
    // The profile of u1 has no registration token yet, so the page can tell beforehand that an
    // answer would fail.
    EXPECT_EQ(conversation["canReply"], false);
    EXPECT_EQ(shop.Call(session, "GET", "chats").Json()[1]["unread"], 0);

    // No device: the answer is not stored as sent.
    Reply reply = shop.Call(session, "POST", "chats/u1/reply", json{{"text", "Ada, kak."}});
    EXPECT_EQ(reply.status, 409);
    EXPECT_NE(reply.Json().value("error", "").find("has no device"), std::string::npos) << reply.body;
    // Still the three messages written above: the refused answer left none behind.
    EXPECT_EQ(shop.AdminGet("Message").size(), 3u);
    EXPECT_EQ(shop.Call(session, "POST", "chats/u1/reply", json{{"text", "  "}}).status, 400);
    EXPECT_EQ(shop.Call(session, "GET", "chats/nobody").status, 404);
}

TEST_F(ConsoleShop, AnAnswerIsStoredAndReachesTheCustomersDevice) {
    Reply registered = shop.client.Send("POST", "/push/v1/register?key=local-api-key", json{{"installationId", "00c6e1e11128ac37"}}.dump(),
                                        {{"content-type", "application/json"}});
    ASSERT_EQ(registered.status, 200) << registered.body;
    const std::string device = registered.Json()["token"];
    // The device becomes reachable once its token is in the customer's profile; registering alone
    // does not tie it to u1.
    shop.AdminPut("ProfileData/u1/MessengerRegistrationToken", device);
    coretest::EventStream pushes(shop.backend.Port(), "/push/v1/stream?token=" + coretest::Encode(device));
    ASSERT_EQ(pushes.Status(), 200);
    // The stream is open before the answer is sent, so the push can be awaited as a live event.
    ASSERT_EQ(pushes.Next()->name, "open");

    Reply reply = shop.Call(session, "POST", "chats/u1/reply", json{{"text", "Ada, kak. Ukuran M tinggal dua."}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    // One id ties the answer together: the reply returns it, the push carries it, and the message
    // is stored under it.
    const std::string id = reply.Json()["id"];
    auto pushed = pushes.NextData(5s);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->data["message_id"], id);
    EXPECT_EQ(pushed->data["data"]["message"], "Ada, kak. Ukuran M tinggal dua.");
    // The id goes into a URL path, so it is encoded; the ids used above hold a percent sign, which
    // would otherwise be read as an escape.
    json stored = shop.AdminGet("Message/" + coretest::Encode(id));
    EXPECT_EQ(stored["from"], "shop");
    EXPECT_EQ(stored["targetId"], "u1");
    json conversation = shop.Call(session, "GET", "chats/u1").Json();
    ASSERT_EQ(conversation["lines"].size(), 1u);
    EXPECT_EQ(conversation["lines"][0]["fromShop"], true);
    // The same field was false for u1 without a device.
    EXPECT_EQ(conversation["canReply"], true);
}

TEST_F(ConsoleShop, TheOutboxListsTheMailedLinksNewestFirst) {
    // An empty outbox is an empty list, not null or an error.
    EXPECT_EQ(shop.Call(session, "GET", "mail").Json(), json::array());
    // The reset links need an account to belong to. The count of 2 below also means that signing
    // up puts no mail in the outbox.
    coretest::SignUp(shop.client, "lupa@example.com");
    for (int n = 0; n < 2; ++n) {
        Reply sent = shop.client.Send("POST", "/identitytoolkit.googleapis.com/v1/accounts:sendOobCode?key=local-api-key",
                                      json{{"requestType", "PASSWORD_RESET"}, {"email", "lupa@example.com"}}.dump(),
                                      {{"content-type", "application/json"}});
        ASSERT_EQ(sent.status, 200) << sent.body;
        // Moves the server's clock between the two mails. Without it both could carry the same
        // time, and the strict comparison of createdAt below would fail.
        shop.clock->Advance(1s);
    }
    json mail = shop.Call(session, "GET", "mail").Json();
    ASSERT_EQ(mail.size(), 2u);
    EXPECT_EQ(mail[0]["to"], "lupa@example.com");
    EXPECT_GT(mail[0]["createdAt"], mail[1]["createdAt"]);
    EXPECT_NE(mail[0]["link"].get<std::string>().find("/__/auth/action"), std::string::npos) << mail[0].dump();
}

} // namespace
} // namespace backend::consoletest
