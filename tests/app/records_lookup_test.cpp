// Values the records derive from their own fields: region positions, the
// send time carried in a message id, a picture's proportions.

#include <gtest/gtest.h>

#include <optional>

#include "app/Records/City.h"
#include "app/Records/Message.h"
#include "app/Records/Province.h"
#include "app/Records/ShopItemData.h"
#include "app/Records/Subdistrict.h"
#include "engine/assets/Texture.h"

namespace {

TEST(RegionLists, IndexIsTheFirstPositionOfTheIdOrMinusOne) {
    City city;
    for (int id : {151, 152, 153, 152}) city.rajaongkir.results.emplace_back().city_id = id;
    EXPECT_EQ(city.GetCityIndex(151), 0);
    EXPECT_EQ(city.GetCityIndex(152), 1);
    EXPECT_EQ(city.GetCityIndex(189), -1);

    Province province;
    EXPECT_EQ(province.GetProvinceIndex(0), -1); // an empty list holds nothing, not even the default id
    for (int id : {5, 6}) province.rajaongkir.results.emplace_back().province_id = id;
    EXPECT_EQ(province.GetProvinceIndex(6), 1);

    Subdistrict subdistrict;
    for (int id : {2095, 2096}) subdistrict.rajaongkir.results.emplace_back().subdistrict_id = id;
    EXPECT_EQ(subdistrict.GetSubdistrictIndex(2096), 1);
    EXPECT_EQ(subdistrict.GetSubdistrictIndex(-1), -1);
}

TEST(MessageRecord, SendTimeIsTheSixteenDigitsFromTheThirdCharacter) {
    struct Case {
        const char* Id;
        std::optional<std::int64_t> Micros;
    };
    const Case cases[] = {
        {"0:1700000000123456%2c5a8b7c", 1700000000123456},
        {"0:1700000000123456", 1700000000123456},
        {"1:0000000000000001", 1},
        {"0:170000000012345", std::nullopt},    // one digit short
        {"0:17000000001234x6%a", std::nullopt}, // not a number
        {"m:1700000000123456", std::nullopt},   // does not start with a digit
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        Message message;
        message.MessageId = c.Id;
        EXPECT_EQ(message.SendTimeMicroseconds(), c.Micros) << '"' << c.Id << '"';
    }
}

TEST(ShopItemRecord, ImageRatioIsWidthOverHeightOfThePicture) {
    ShopItemData item;
    EXPECT_FLOAT_EQ(item.ImageRatio(), 1.0f);
    item.ItemIcon = engine::SolidTexture(400, 600, 0xffffffff, "icon");
    EXPECT_NEAR(item.ImageRatio(), 0.667f, 0.001f);
}

} // namespace
