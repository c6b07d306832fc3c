// The records read from what really arrives: courier replies with ids and
// postal codes as texts, stored children with unknown or missing keys, empty
// replies.

#include <gtest/gtest.h>

#include "app/Records/Cart.h"
#include "app/Records/City.h"
#include "app/Records/Cost.h"
#include "app/Records/FunctionData.h"
#include "app/Records/Message.h"
#include "app/Records/OrderData.h"
#include "app/Records/ProfileData.h"
#include "app/Records/Province.h"
#include "app/Records/Subdistrict.h"
#include "app/Records/UserData.h"
#include "engine/json/Record.h"

namespace {

using engine::json::FromJsonText;
using engine::json::JsonError;

// The replies quote their ids. Each record turns its own id into a number, so "6" becomes 6 in
// Province, while ids that point to another region stay text, as province_id does in City. The
// query is an empty list in one reply and an object in the others, and reading must accept both.
TEST(RecordsWire, CourierRegionRepliesReadTextIdsAsNumbers) {
    auto province = FromJsonText<Province>(
        R"({"rajaongkir":{"query":[],"status":{"code":200,"description":"OK"},
            "results":[{"province_id":"1","province":"Bali"},{"province_id":"6","province":"DKI Jakarta"}]}})");
    ASSERT_NE(province, nullptr);
    ASSERT_EQ(province->rajaongkir.results.size(), 2u);
    EXPECT_EQ(province->rajaongkir.results[1].province_id, 6);
    EXPECT_EQ(province->rajaongkir.results[1].province, "DKI Jakarta");

    auto city = FromJsonText<City>(
        R"({"rajaongkir":{"query":{"province":"6"},"status":{"code":200,"description":"OK"},
            "results":[{"city_id":"152","province_id":"6","province":"DKI Jakarta","type":"Kota",
                        "city_name":"Jakarta Pusat","postal_code":"10540"}]}})");
    ASSERT_NE(city, nullptr);
    ASSERT_EQ(city->rajaongkir.results.size(), 1u);
    const auto& c = city->rajaongkir.results[0];
    EXPECT_EQ(c.city_id, 152);
    EXPECT_EQ(c.province_id, "6");
    EXPECT_EQ(c.type, "Kota");
    EXPECT_EQ(c.city_name, "Jakarta Pusat");
    // Postal codes stay text, so a leading zero would survive.
    EXPECT_EQ(c.postal_code, "10540");

    auto subdistrict = FromJsonText<Subdistrict>(
        R"({"rajaongkir":{"query":{"city":"152"},"status":{"code":200,"description":"OK"},
            "results":[{"subdistrict_id":"2095","province_id":"6","province":"DKI Jakarta","city_id":"152",
                        "city":"Jakarta Pusat","type":"Kota","subdistrict_name":"Cempaka Putih"},
                       {"subdistrict_id":"2096","province_id":"6","province":"DKI Jakarta","city_id":"152",
                        "city":"Jakarta Pusat","type":"Kota","subdistrict_name":"Gambir"}]}})");
    ASSERT_NE(subdistrict, nullptr);
    ASSERT_EQ(subdistrict->rajaongkir.results.size(), 2u);
    // The second of two entries, so a reader that kept just the first would fail here.
    const auto& s = subdistrict->rajaongkir.results[1];
    EXPECT_EQ(s.subdistrict_id, 2096);
    EXPECT_EQ(s.city_id, "152");
    EXPECT_EQ(s.city, "Jakarta Pusat");
    EXPECT_EQ(s.subdistrict_name, "Gambir");
}

TEST(RecordsWire, CostReplyKeepsCouriersServicesAndPrices) {
    // The raw string needs its json delimiter: the courier name ends in (JNE) followed by a quote,
    // and a closing bracket plus quote would end a plain raw string there.
    auto cost = FromJsonText<Cost>(R"json({"rajaongkir":{
        "query":{"origin":"152","originType":"city","destination":"2096","destinationType":"subdistrict","weight":3000,"courier":"jne"},
        "status":{"code":200,"description":"OK"},
        "origin_details":{"city_id":"152","province_id":"6","province":"DKI Jakarta","type":"Kota","city_name":"Jakarta Pusat","postal_code":"10540"},
        "destination_details":{"subdistrict_id":"2096","province_id":"6","province":"DKI Jakarta","city_id":"152","city":"Jakarta Pusat","type":"Kota","subdistrict_name":"Gambir"},
        "results":[{"code":"jne","name":"Jalur Nugraha Ekakurir (JNE)","costs":[
            {"service":"OKE","description":"Ongkos Kirim Ekonomis","cost":[{"value":26000,"etd":"6-7","note":""}]},
            {"service":"REG","cost":[{"value":30000,"etd":"4-5","note":""}]}]},
          {"code":"J&T","name":"J&T Express","costs":[]}]}})json");
    ASSERT_NE(cost, nullptr);
    const auto& results = cost->rajaongkir.results;
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].code, "jne");
    // Prices sit three lists deep: a courier has services, a service has cost entries, an entry
    // has the value. REG lacks its description, which must not disturb the price beside it.
    ASSERT_EQ(results[0].costs.size(), 2u);
    EXPECT_EQ(results[0].costs[0].service, "OKE");
    ASSERT_EQ(results[0].costs[0].cost.size(), 1u);
    EXPECT_EQ(results[0].costs[0].cost[0].value, 26000);
    // A range like 6-7 is no number, so etd stays text while value is numeric.
    EXPECT_EQ(results[0].costs[0].cost[0].etd, "6-7");
    EXPECT_EQ(results[0].costs[1].description, ""); // a service without a description
    EXPECT_EQ(results[0].costs[1].cost[0].value, 30000);
    EXPECT_EQ(results[1].code, "J&T");
    EXPECT_TRUE(results[1].costs.empty());
}

// Error documents and replies of another shape give a record with no results.
TEST(RecordsWire, CourierRepliesWithoutAListGiveEmptyResults) {
    // All five are well-formed JSON, so none of them throws. They lack results, hold an object
    // where the list belongs, hold null under the top key, or are no object at all.
    const char* replies[] = {
        R"({"rajaongkir":{"status":{"code":400,"description":"Invalid key. API key tidak ditemukan di database RajaOngkir."}}})",
        R"({"rajaongkir":{"query":{"id":"12"},"status":{"code":200,"description":"OK"},"results":{"province_id":"12","province":"Kalimantan Barat"}}})",
        R"({"rajaongkir":null})",
        R"([1,2,3])",
        R"("text")",
    };
    for (const char* reply : replies) {
        auto province = FromJsonText<Province>(reply);
        // A record comes back even for [1,2,3] or "text"; a null pointer is kept for empty text
        // and a bare null, as the last test shows.
        ASSERT_NE(province, nullptr) << reply;
        EXPECT_TRUE(province->rajaongkir.results.empty()) << reply;
        // The second reply does hold province 12, but as a single object. It isn't treated as a
        // list of one, so the search gives -1.
        EXPECT_EQ(province->GetProvinceIndex(12), -1) << reply;
        auto cost = FromJsonText<Cost>(reply);
        ASSERT_NE(cost, nullptr) << reply;
        EXPECT_TRUE(cost->rajaongkir.results.empty()) << reply;
    }
}

TEST(RecordsWire, UnknownKeysAreIgnoredAndMissingKeysKeepDefaults) {
    // A stored message child lacking some keys, with one the record does not know.
    auto message = FromJsonText<Message>(R"({"MessageId":"0:1700000000123456%a","data":{"message":"Halo"},"extra":{"x":1},"to":"tokShop"})");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->data.message, "Halo");
    EXPECT_EQ(message->data.sender, "");
    // The text has no notification at all, so the nested record is there with its own defaults.
    EXPECT_EQ(message->notification.title, "");
    EXPECT_EQ(message->to, "tokShop");
    EXPECT_EQ(message->targetId, "");

    // An order written by the shop's side, with its status moved on and a key of its own.
    auto order = FromJsonText<OrderData>(R"({"OrderId":"OrderData9","OrderStatus":3,"Resi":"JP99","shopNote":"packed",
        "CartItemList":[{"ShopItemId":"item7","CartItemSizeList":[{"Size":"M","Total":"2"}]}]})");
    ASSERT_NE(order, nullptr);
    // The status is stored as its number: 3 is Completed.
    EXPECT_EQ(order->OrderStatus, OrderStatusEnum::Completed);
    EXPECT_EQ(order->Resi, "JP99");
    // The text gives no indexOn, so this value is the record's default.
    EXPECT_EQ(order->indexOn, "UserId");
    EXPECT_EQ(order->CourierCost, 0);
    ASSERT_EQ(order->CartItemList.size(), 1u);
    // The list holds pointers, so an entry can be null even when the size is right.
    ASSERT_NE(order->CartItemList[0], nullptr);
    // Total arrives as the text "2" and is read as the number 2.
    EXPECT_EQ(order->CartItemList[0]->GetTotal("M"), 2);

    // A profile stored before the region fields existed keeps the new profile's defaults.
    auto profile = FromJsonText<ProfileData>(R"({"_email":"ana@example.com","_userName":"Ana","_gender":1})");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->Email(), "ana@example.com");
    // _gender is stored as 1, which is Female. A new profile has Male, so this shows that the
    // value was read.
    EXPECT_EQ(profile->Gender(), Dunmarel::GenderEnum::Female);
    EXPECT_EQ(profile->Rating, RatingEnum::NotRated);
    EXPECT_EQ(profile->ProvinceId, 0);
    EXPECT_TRUE(profile->WishlistItemId.empty());

    // The cloud function's reply, read as the id record.
    auto id = FromJsonText<FunctionData>(R"({"Id":"Cart1700000000123","CreatedOn":1700000000123.5,"status":"ok"})");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->Id, "Cart1700000000123");
    // The half survives, which an integer field would lose; a double holds 1700000000123.5
    // exactly.
    EXPECT_DOUBLE_EQ(id->CreatedOn, 1700000000123.5);
}

TEST(RecordsWire, EmptyTextGivesNoRecordAndMalformedTextFails) {
    // A text of just blanks and a bare null are treated like no text: a null pointer, no
    // exception. Callers must check for it, and malformed text has to be caught separately as
    // JsonError.
    for (const char* text : {"", "  \n", "null"}) {
        EXPECT_EQ(FromJsonText<UserData>(text), nullptr) << '"' << text << '"';
        EXPECT_EQ(FromJsonText<ProfileData>(text), nullptr) << '"' << text << '"';
        EXPECT_EQ(FromJsonText<FunctionData>(text), nullptr) << '"' << text << '"';
    }
    // A foreign or wrongly decrypted saved file, or an HTML error page.
    EXPECT_THROW(FromJsonText<UserData>("\x8f\x12{garbage"), JsonError);
    EXPECT_THROW(FromJsonText<FunctionData>("<html>502 Bad Gateway</html>"), JsonError);
}

} // namespace
