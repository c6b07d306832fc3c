/*
 * Fills a storage service in a temporary directory with the demo catalogue and checks both the
 * records it returns and the pictures it stores. Seeding yields a JSON object of items keyed by
 * id; the picture address in each item is then turned into a GET request to the same service, so
 * the pictures are read back through its request handling without a running server. The bytes
 * received are decoded with stb_image, whose implementation is compiled in here, to prove that
 * they are images of the expected size. A last test draws one picture without any storage and
 * samples its pixels.
 */
#include <set>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "backend/seed/DemoShop.h"
#include "backend/seed/GarmentPicture.h"
#include "tests/backend/accounts_test_support.h"

namespace backend::testing {
namespace {

class SeedTest : public ::testing::Test {
protected:
    SeedTest() {
        // The directory has to be set before the service is built from the context, which is why
        // the service is created in the body and held by pointer.
        context_.dataDir = dir_.Path();
        storage_ = std::make_unique<storage::StorageService>(context_);
    }

    // Turns an address as stored in a record into a request. The raw target keeps the encoded
    // form, while the path is decoded, so %2F becomes a slash; if decoding fails, the path is used
    // as it stands.
    HttpResponse Get(const std::string& address) {
        std::string path = address.substr(0, address.find('?'));
        HttpRequest request = Request("GET", "");
        request.rawTarget = address;
        auto decoded = encoding::PercentDecode(path);
        request.path = decoded.value_or(path);
        std::string query = address.substr(address.find('?') + 1);
        request.query = encoding::ParseFormBody(query).value_or(std::map<std::string, std::string>{});
        return Call(*storage_, request);
    }

    // Declared first and therefore destroyed last, so the directory outlives the service that
    // works in it.
    TempDir dir_;
    ServiceContext context_;
    std::unique_ptr<storage::StorageService> storage_;
};

TEST_F(SeedTest, CatalogueRecordsHaveTheRecordFieldsInOrder) {
    // The ordered JSON type keeps keys as they were inserted. The plain type would sort them, and
    // the comparison of field order below would mean nothing.
    nlohmann::ordered_json node = seed::SeedDemoShop(*storage_);
    ASSERT_GE(node.size(), 24u);
    EXPECT_EQ(node.size(), seed::DemoItemCount());

    const std::vector<std::string> fields = {"Favorite",        "ItemId",    "ItemName",    "ItemCategory",
                                             "ItemIconUrl",     "ItemDescription", "ItemPrice", "SizeQuantity"};
    std::map<std::string, int> perCategory;
    int favorites = 0;
    std::set<std::string> names;
    for (const auto& [id, item] : node.items()) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : item.items()) keys.push_back(key);
        EXPECT_EQ(keys, fields) << id;
        EXPECT_EQ(item["ItemId"], id);
        EXPECT_TRUE(item["Favorite"].is_boolean());
        EXPECT_TRUE(item["ItemPrice"].is_number_integer());
        EXPECT_GE(item["ItemPrice"].get<int>(), 10000) << "whole rupiah";
        EXPECT_GE(item["ItemDescription"].get<std::string>().size(), 40u);
        // insert reports false in second when the name is already in the set, so a duplicate fails
        // at the item that repeats it.
        EXPECT_TRUE(names.insert(item["ItemName"]).second) << "names are distinct";
        ASSERT_TRUE(item["SizeQuantity"].is_array());
        ASSERT_FALSE(item["SizeQuantity"].empty());
        for (const auto& size : item["SizeQuantity"]) {
            std::vector<std::string> sizeKeys;
            for (const auto& [key, value] : size.items()) sizeKeys.push_back(key);
            EXPECT_EQ(sizeKeys, (std::vector<std::string>{"Size", "Quantity"}));
            EXPECT_TRUE(size["Quantity"].is_number_integer());
        }
        ++perCategory[item["ItemCategory"]];
        favorites += item["Favorite"].get<bool>();
    }
    // Counted before the lookups by name, because indexing the map with a missing category would
    // add it and change the size.
    EXPECT_EQ(perCategory.size(), 2u);
    EXPECT_GE(perCategory["Male"], 10);
    EXPECT_GE(perCategory["Female"], 10);
    EXPECT_GE(favorites, 3);
    EXPECT_LE(favorites, 8);
}

TEST_F(SeedTest, EveryItemHasASmallJpegAtItsPicturePathThatItsAddressOpens) {
    nlohmann::ordered_json node = seed::SeedDemoShop(*storage_);
    for (const auto& [id, item] : node.items()) {
        std::string address = item["ItemIconUrl"];
        // rfind with position 0 tests for a prefix. The token that follows is left out of the
        // comparison, as its value is not known beforehand.
        ASSERT_EQ(address.rfind("/v0/b/dunmarel-local.appspot.com/o/ShopItemData%2F" + id + "%2Ficon.jpg?alt=media&token=", 0),
                  0u)
            << address;

        // Metadata at the picture path, readable signed out.
        HttpResponse metadata = Get("/v0/b/dunmarel-local.appspot.com/o/ShopItemData%2F" + id + "%2Ficon.jpg");
        ASSERT_EQ(metadata.status, 200) << id;
        EXPECT_EQ(Json(metadata)["contentType"], "image/jpeg");
        EXPECT_EQ(Json(metadata)["name"], "ShopItemData/" + id + "/icon.jpg");

        HttpResponse picture = Get(address);
        ASSERT_EQ(picture.status, 200) << id;
        EXPECT_LE(picture.body.size(), 20u * 1024u) << id;
        int width = 0, height = 0, channels = 0;
        // The last argument asks for three channels per pixel whatever the file holds. A null
        // result means that the bytes could not be decoded, and then there is nothing to free.
        unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(picture.body.data()),
                                                      static_cast<int>(picture.body.size()), &width, &height, &channels, 3);
        ASSERT_NE(pixels, nullptr) << id;
        stbi_image_free(pixels);
        EXPECT_EQ(width, seed::kPictureSize);
        EXPECT_EQ(height, seed::kPictureSize);
    }
}

TEST_F(SeedTest, AbsoluteAddressesWhenABaseIsGiven) {
    nlohmann::ordered_json node = seed::SeedDemoShop(*storage_, "http://127.0.0.1:8123");
    std::string address = node.begin().value()["ItemIconUrl"];
    EXPECT_EQ(address.rfind("http://127.0.0.1:8123/v0/b/dunmarel-local.appspot.com/o/ShopItemData%2F", 0), 0u) << address;
}

TEST(GarmentPictureTest, PictureShowsTheGarmentInItsColourOnALightGround) {
    std::string jpeg = seed::DrawGarmentJpeg(seed::GarmentShape::TShirt, {200, 30, 30}, seed::FabricPattern::Plain);
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(jpeg.data()),
                                                  static_cast<int>(jpeg.size()), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    // Pixels lie row by row with three bytes each, so the offset is the row times the width plus
    // the column, times three.
    auto at = [&](int x, int y) { return pixels + (y * width + x) * 3; };
    const unsigned char* middle = at(128, 150);
    // JPEG is lossy, so the fabric colour is matched within 12 steps: red may lie between 188 and
    // 212 for the requested 200.
    EXPECT_NEAR(middle[0], 200, 12);
    EXPECT_NEAR(middle[1], 30, 12);
    const unsigned char* corner = at(4, 4);
    EXPECT_GT(corner[0], 225);
    EXPECT_GT(corner[1], 225);
    stbi_image_free(pixels);
}

} // namespace
} // namespace backend::testing
