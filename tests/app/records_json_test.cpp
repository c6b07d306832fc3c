// Every stored record and reply record, written and read back: the keys are
// the field names in declaration order, enumerations are integers.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/Records/Cart.h"
#include "app/Records/City.h"
#include "app/Records/Cost.h"
#include "app/Records/FunctionData.h"
#include "app/Records/Message.h"
#include "app/Records/MessageCallback.h"
#include "app/Records/OrderData.h"
#include "app/Records/ProfileData.h"
#include "app/Records/Province.h"
#include "app/Records/ShopItemData.h"
#include "app/Records/Subdistrict.h"
#include "app/Records/TwitterToken.h"
#include "app/Records/UserData.h"
#include "engine/json/Record.h"

namespace {

using engine::json::FromJsonText;
using engine::json::ToJsonText;

// Parses the text into a T and serialises the result. Each instantiation has the same signature
// whatever T is, which lets a single table hold a function for every record type.
template <class T>
std::string ReadAndWriteAgain(std::string_view text) {
    auto record = FromJsonText<T>(text);
    // A failed read gives a text that equals none of the expected JSON strings, so it appears as
    // an ordinary mismatch and no null record is dereferenced.
    return record ? ToJsonText(*record) : "no record";
}

// One row of the round-trip table: a label for failure messages, the conversion for one record
// type, and the text that must come back unchanged.
struct RoundTripCase {
    const char* Record;
    // A plain function pointer is enough, because the record type is already fixed by the template
    // argument chosen in the row.
    std::string (*RoundTrip)(std::string_view);
    // A skipped field would come back with its default and show up as a difference. For example, a
    // profile's "admin" role would return as "user", and a rating of 1 as 2.
    const char* Json; // compact, every value different from the default
};

// Reading a value into the wrong field, skipping one or writing the keys in
// another order all change the text.
const RoundTripCase kRoundTrips[] = {
    {"TwitterToken", ReadAndWriteAgain<TwitterToken>, R"({"AuthToken":"tok","AuthSecret":"sec"})"},
    {"UserData", ReadAndWriteAgain<UserData>,
     R"({"_email":"ana@example.com","_password":[112,196,129],"_facebookToken":"fb","_twitterToken":{"AuthToken":"t","AuthSecret":"s"}})"},
    {"UserData without tokens", ReadAndWriteAgain<UserData>,
     R"({"_email":"ana@example.com","_password":[],"_facebookToken":"","_twitterToken":null})"},
    {"ShopItemData", ReadAndWriteAgain<ShopItemData>,
     R"({"Favorite":true,"ItemId":"item7","ItemName":"Batik Shirt","ItemCategory":"Shirt","ItemIconUrl":"http://x/icon.jpg","ItemDescription":"Cotton","ItemPrice":150000,"SizeQuantity":[{"Size":"S","Quantity":4},{"Size":"M","Quantity":-1}]})"},
    {"Cart", ReadAndWriteAgain<Cart>,
     R"({"CartId":"Cart12","UserId":"u1","CreatedOn":1700000000123.0,"ItemDataList":[{"ShopItemId":"item7","CartItemSizeList":[{"Size":"S","Total":0},{"Size":"M","Total":2}]},{"ShopItemId":"item8","CartItemSizeList":[]}]})"},
    {"ProfileData", ReadAndWriteAgain<ProfileData>,
     R"({"_email":"ana@example.com","_userName":"Ana","_address":"Jl. Merdeka 1","_phoneNumber":"0812","_gender":1,"_profilePictureUrl":"http://p","_role":"admin","WishlistItemId":["item7","item3"],"MessengerRegistrationToken":"tokA","ProvinceId":6,"CityId":152,"SubdistrictId":2096,"ProvinceName":"DKI Jakarta","CityName":"Jakarta Pusat","SubdistrictName":"Gambir","PostalCode":"10540","Rating":1})"},
    {"OrderData", ReadAndWriteAgain<OrderData>,
     R"({"OrderStatus":2,"OrderId":"OrderData5","UserId":"u1","Resi":"JP123","PaymentMethod":"BCA","CarrierMethod":"JNE REG","CreatedOn":1700000000999.0,"Province":"DKI Jakarta","Address":"Jl. Merdeka 1","City":"Kota Jakarta Pusat","Subdistrict":"Gambir","CourierCost":18000,"CartItemList":[{"ShopItemId":"item7","CartItemSizeList":[{"Size":"M","Total":1}]}],"indexOn":"Other"})"},
    {"FunctionData", ReadAndWriteAgain<FunctionData>, R"({"Id":"OrderData1700000000999","CreatedOn":1700000000999.0})"},
    {"Message", ReadAndWriteAgain<Message>,
     R"({"MessageId":"0:1700000000123456%abc","data":{"message":"Halo","sender":"tokA"},"notification":{"title":"New message from Ana","body":"Halo","icon":"http://p"},"to":"tokShop","from":"u1","senderName":"Ana","targetId":"u2"})"},
    {"MessageCallback", ReadAndWriteAgain<MessageCallback>, R"({"results":[{"message_id":"0:1700000000123456%abc"}]})"},
    {"Province", ReadAndWriteAgain<Province>, R"({"rajaongkir":{"results":[{"province_id":6,"province":"DKI Jakarta"}]}})"},
    {"City", ReadAndWriteAgain<City>,
     R"({"rajaongkir":{"results":[{"city_id":152,"province_id":"6","province":"DKI Jakarta","type":"Kota","city_name":"Jakarta Pusat","postal_code":"10540"}]}})"},
    {"Subdistrict", ReadAndWriteAgain<Subdistrict>,
     R"({"rajaongkir":{"results":[{"subdistrict_id":2096,"province_id":"6","province":"DKI Jakarta","city_id":"152","city":"Jakarta Pusat","type":"Kota","subdistrict_name":"Gambir"}]}})"},
    {"Cost", ReadAndWriteAgain<Cost>,
     R"({"rajaongkir":{"results":[{"code":"jne","name":"JNE","costs":[{"service":"REG","description":"Layanan Reguler","cost":[{"value":18000,"etd":"1-2","note":"n"}]}]}]}})"},
};

// The comparison is on exact text, so key order, spacing and number format all count. A creation
// time such as 1700000000123.0 must keep its ".0", which it would lose if the field were written
// as an integer. To cover a further record type, add a row to the table.
TEST(RecordsJson, EveryRecordReadsAndWritesBackTheSameText) {
    // A mismatch does not end the loop, so one run reports every record that differs, each by its
    // label.
    for (const auto& c : kRoundTrips) EXPECT_EQ(c.RoundTrip(c.Json), c.Json) << c.Record;
}

// What a new record writes: its defaults, every key present.
TEST(RecordsJson, NewRecordsWriteTheirDefaults) {
    // Two defaults here are neither empty nor zero: the role is "user" and the rating is 2.
    // Changing either one changes what a newly created profile stores.
    EXPECT_EQ(ToJsonText(ProfileData{}),
              R"({"_email":"","_userName":"","_address":"","_phoneNumber":"","_gender":0,"_profilePictureUrl":"","_role":"user","WishlistItemId":[],"MessengerRegistrationToken":"","ProvinceId":0,"CityId":0,"SubdistrictId":0,"ProvinceName":"","CityName":"","SubdistrictName":"","PostalCode":"","Rating":2})");
    // The index field starts as "UserId", and the creation time is written as 0.0 because it is a
    // floating-point value, unlike the integer courier cost.
    EXPECT_EQ(ToJsonText(OrderData{}),
              R"({"OrderStatus":0,"OrderId":"","UserId":"","Resi":"","PaymentMethod":"","CarrierMethod":"","CreatedOn":0.0,"Province":"","Address":"","City":"","Subdistrict":"","CourierCost":0,"CartItemList":[],"indexOn":"UserId"})");
    // The nested data and notification parts are written as full objects with empty strings, not
    // as null.
    EXPECT_EQ(ToJsonText(Message{}),
              R"({"MessageId":"","data":{"message":"","sender":""},"notification":{"title":"","body":"","icon":""},"to":"","from":"","senderName":"","targetId":""})");
    // Here the absent token is written as null, in contrast to a message's nested parts, while an
    // empty password is an empty list. The "UserData without tokens" row checks that this null can
    // be read back.
    EXPECT_EQ(ToJsonText(UserData{}), R"({"_email":"","_password":[],"_facebookToken":"","_twitterToken":null})");
}

} // namespace
