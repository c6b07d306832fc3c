// A catalogue record makes its tile and fetches its picture through the
// picture cache, against the local backend's file store with the demo shop.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "backend_fixture.h"

#include "app/Items/ShopItem.h"
#include "app/Layout/LayoutRegistry.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Records/ShopItemData.h"
#include "app/Stores/ShopItemPictureCache.h"
#include "app/Utilities/Const.h"
#include "engine/assets/Texture.h"
#include "engine/json/Record.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "firebase/storage/StorageClient.h"
#include "platform/files/Files.h"

using testing_app::BackendRunOptions;
using testing_app::BackendTestRun;
using testing_app::LinesMentioning;

namespace {

// Follows a record from catalogue JSON to a picture on its tile, and checks the cache folder and
// the log on the way. SetUp registers the layouts first, because Create looks up the "ShopItem"
// template in the registry. Record builds a new ShopItemData on each call, so an item can be
// created twice without sharing a picture in memory. Create then makes the tile and pumps the run
// until the record reports, and Md5Of asks the store's metadata for the hash that names the cached
// file. Log counts add up over a test, so a second creation is judged by whether the count has
// grown.
struct PictureCacheTest : ::testing::Test {
    // The options go in through the constructor, so a lambda called on the spot sets seedDemoShop
    // before the run exists.
    BackendTestRun run{[] {
        BackendRunOptions options;
        options.seedDemoShop = true;
        return options;
    }()};
    nlohmann::json catalogue;
    engine::Object* parent = nullptr;

    void SetUp() override {
        RegisterAllLayouts();
        catalogue = run.AdminGet("ShopItemData");
        parent = run.App().Scene().Root().CreateChild("Tiles");
    }
    std::shared_ptr<ShopItemData> Record(const std::string& id) {
        auto record = std::make_shared<ShopItemData>();
        // The entry goes through text so that the engine's own JSON parser builds the value
        // FromJson reads. For an id the catalogue lacks, at() throws and the test fails here.
        engine::json::FromJson(engine::json::Json::parse(catalogue.at(id).dump()), *record);
        return record;
    }
    std::string Md5Of(const std::string& id) {
        auto task = FirebaseServices::Storage().GetMetadata("ShopItemData/" + id + "/icon.jpg");
        EXPECT_TRUE(run.PumpUntil([&] { return task.IsCompleted(); }));
        // A failed request gives an empty string, which the callers rule out before they build a
        // path from it.
        return task.IsCompletedSuccessfully() ? task.Result().Md5Hash : std::string();
    }
    // Creates the record's tile and waits until it reports (false when it never does).
    bool Create(const std::shared_ptr<ShopItemData>& record, double seconds = 10) {
        // The count is shared with the callback because Create may give up waiting; a report that
        // came later would otherwise write to a local that is gone.
        auto reported = std::make_shared<int>(0);
        record->CreateShopItem(*engine::TemplateRegistry::Global().Find("ShopItem"), *parent, [reported] { ++*reported; });
        bool done = run.PumpUntil([&] { return *reported > 0; }, seconds);
        // Five further frames give a wrong second report time to arrive before the count is
        // checked.
        run.App().Frames(5);
        EXPECT_LE(*reported, 1) << "one report per tile";
        return done;
    }
    std::size_t CachedFiles() {
        // Files are counted whatever their name, so zero means that nothing was stored at all.
        auto list = platform::Files::ListFiles(Const::StoragePath());
        return list.Names.size();
    }
};

} // namespace

TEST_F(PictureCacheTest, APictureIsDownloadedOnceAndThenReadFromTheFileNamedByItsHash) {
    const std::string md5 = Md5Of("Item001");
    ASSERT_FALSE(md5.empty());
    auto first = Record("Item001");
    ASSERT_TRUE(Create(first));
    ASSERT_NE(first->ItemIcon, nullptr);
    // The same texture object is expected on both sides, not merely an equal picture.
    EXPECT_EQ(first->ShopItem->IconImage->GetSprite(), first->ItemIcon);
    EXPECT_EQ(first->ShopItem->TitleText->GetText(), first->ItemName);
    EXPECT_EQ(LinesMentioning(run.Log(), "Fetching picture from: "), 1u);
    auto cached = platform::Files::ReadFile(ShopItemPictureCache::PathFor(md5));
    ASSERT_TRUE(cached.Exists) << ShopItemPictureCache::PathFor(md5);
    auto decoded = engine::DecodePicture(cached.Bytes, "cached");
    ASSERT_NE(decoded, nullptr) << "the file holds the picture's bytes as downloaded";
    EXPECT_EQ(decoded->Width, first->ItemIcon->Width);
    // The store gives its hashes in base64, which can contain '/'. Left in the name, it would
    // split the path into a folder and a file.
    EXPECT_EQ(ShopItemPictureCache::FileName(md5).find('/'), std::string::npos);

    // The next creation of the same item reads the file.
    auto second = Record("Item001");
    // This record is new and holds no picture yet, so the one it ends up with has to come from the
    // file.
    ASSERT_TRUE(Create(second));
    ASSERT_NE(second->ItemIcon, nullptr);
    EXPECT_EQ(second->ItemIcon->Width, first->ItemIcon->Width);
    EXPECT_EQ(LinesMentioning(run.Log(), "Fetching picture from: "), 1u) << "no second download";
}

TEST_F(PictureCacheTest, AFileOfAnotherHashIsLeftAloneAndADamagedOneIsReplaced) {
    const std::string md5 = Md5Of("Item003");
    ASSERT_FALSE(md5.empty());
    // No tile has been created yet, so the test makes the folder itself before it writes into it.
    ASSERT_TRUE(platform::Files::CreateDirectories(Const::StoragePath()).Ok());
    // The item's picture changed in the file store: the file of its old hash stays, the new hash is downloaded.
    const std::string stale = ShopItemPictureCache::PathFor("b2xkIGhhc2ggb2YgdGhlIHBpY3R1cmU=");
    ASSERT_TRUE(platform::Files::WriteFile(stale, std::string_view("old picture")).Ok());
    // The lookup goes by the current hash, so the file already in the folder is no hit and one
    // download follows.
    ASSERT_TRUE(Create(Record("Item003")));
    EXPECT_EQ(LinesMentioning(run.Log(), "Fetching picture from: "), 1u);
    EXPECT_TRUE(platform::Files::Exists(ShopItemPictureCache::PathFor(md5)));
    EXPECT_EQ(platform::Files::ReadFile(stale).Text(), "old picture");

    // A file under the current hash that is no picture is downloaded again and rewritten.
    ASSERT_TRUE(platform::Files::WriteFile(ShopItemPictureCache::PathFor(md5), std::string_view("not a picture")).Ok());
    auto again = Record("Item003");
    ASSERT_TRUE(Create(again));
    EXPECT_NE(again->ItemIcon, nullptr);
    // The first creation logged one download; the file that does not decode causes the second.
    EXPECT_EQ(LinesMentioning(run.Log(), "Fetching picture from: "), 2u);
    // The file is read and decoded once more because a picture on the record alone would not show
    // that the file was rewritten.
    EXPECT_NE(engine::DecodePicture(platform::Files::ReadFile(ShopItemPictureCache::PathFor(md5)).Bytes, "again"), nullptr);
}

TEST_F(PictureCacheTest, WithoutMetadataThePictureIsDownloadedWithoutCachingAndStillReported) {
    auto record = Record("Item005");
    record->ItemId = "NoSuchItem"; // no picture object at its path; the address still names a picture
    ASSERT_TRUE(Create(record));
    EXPECT_NE(record->ItemIcon, nullptr);
    EXPECT_GE(LinesMentioning(run.Log(), "\nShopItemData/NoSuchItem/icon.jpg"), 1u) << "message, line break, path";
    // Without metadata there is no hash to name a file by, so nothing may be stored.
    EXPECT_EQ(CachedFiles(), 0u);
}

TEST_F(PictureCacheTest, AFailedDownloadStillReportsAndTheTileKeepsThePlaceholder) {
    auto record = Record("Item002");
    auto url = record->ItemIconUrl;
    // The address is kept up to and including "/o/", hence the 3, and only the object name is
    // exchanged. The request still goes to the same store and fails there.
    record->ItemIconUrl = url.substr(0, url.find("/o/") + 3) + "nothing-here.jpg?alt=media";
    ASSERT_TRUE(Create(record));
    EXPECT_EQ(record->ItemIcon, nullptr);
    // "null" is the name of the placeholder sprite.
    EXPECT_EQ(record->ShopItem->IconImage->GetSprite()->Name, "null");
    EXPECT_EQ(CachedFiles(), 0u);

    // A record without picture address: a tile with its texts, and no report.
    auto bare = Record("Item004");
    bare->ItemIconUrl.clear();
    // No report is expected, so the wait always runs to its end; half a second replaces the
    // default ten.
    EXPECT_FALSE(Create(bare, 0.5));
    ASSERT_NE(bare->ShopItem, nullptr);
    EXPECT_EQ(bare->ShopItem->ShopDataId, "Item004");
    EXPECT_FALSE(bare->ShopItem->PriceText->GetText().empty());
}
