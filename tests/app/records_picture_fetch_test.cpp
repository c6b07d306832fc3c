// A catalogue record's picture fetch with the catalogue pictures of the run
// replaced by a fake that answers when the test says so.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppTestRun.h"
#include "app/Records/ICataloguePictures.h"
#include "app/Records/ShopItemData.h"
#include "engine/assets/Texture.h"

namespace {

// Stores each request with its callback instead of answering, so the test decides when a fetch
// ends.
class FakePictures : public ICataloguePictures {
public:
    struct Asked {
        std::string itemId, iconUrl;
        OnPictureFetched answer;
    };
    // A stored callback also keeps alive whatever it captured, so emptying this list is what
    // releases a record.
    std::vector<Asked> asked;

    void FetchPicture(const std::string& itemId, const std::string& iconUrl, OnPictureFetched onPictureFetched) override {
        asked.push_back({itemId, iconUrl, std::move(onPictureFetched)});
    }
};

class PictureFetch : public ::testing::Test {
protected:
    testing_app::AppTestRun run;
    FakePictures pictures;

    void SetUp() override { RunService<ICataloguePictures>::Install(&pictures); }
    // The service was given a plain pointer to a fixture member, so it is withdrawn before that
    // member is destroyed.
    void TearDown() override { RunService<ICataloguePictures>::Install(nullptr); }

    // Creates the record through make_shared, because FetchPicture asks for a picture only when
    // the record has a shared owner.
    static std::shared_ptr<ShopItemData> Record(const std::string& id) {
        auto record = std::make_shared<ShopItemData>();
        record->ItemId = id;
        record->ItemIconUrl = "/v0/b/shop/o/" + id;
        return record;
    }
};

} // namespace

TEST_F(PictureFetch, ARecordNobodyHoldsAnyMoreStillTakesItsPictureAndReports) {
    int reports = 0;
    std::weak_ptr<ShopItemData> weak;
    {
        auto record = Record("A1");
        // The weak pointer observes the record without owning it. Once the block ends, only the
        // pending fetch can be holding the record.
        weak = record;
        record->FetchPicture([&] { ++reports; });
    }
    ASSERT_EQ(pictures.asked.size(), 1u);
    EXPECT_EQ(pictures.asked[0].itemId, "A1");
    EXPECT_EQ(pictures.asked[0].iconUrl, "/v0/b/shop/o/A1");
    ASSERT_FALSE(weak.expired()) << "the fetch keeps the record alive";

    pictures.asked[0].answer(engine::SolidTexture(300, 150, 0xff00ff00, "icon.jpg"));
    EXPECT_EQ(reports, 1);
    ASSERT_FALSE(weak.expired());
    // The ratio of 300 to 150 shows that the picture reached the record itself.
    EXPECT_NEAR(weak.lock()->ImageRatio(), 2.0f, 1e-6);
    // The answered callback still sits in the list and holds the last reference, so clearing the
    // list ends the record's life.
    pictures.asked.clear();
    EXPECT_TRUE(weak.expired()) << "and lets it go once the fetch has ended";
}

// A record on the stack has no shared owner that a pending fetch could hold on to. The call
// therefore logs the reason and reports immediately, and the picture service receives no request.
TEST_F(PictureFetch, ARecordThatIsNotSharedReportsAtOnceAndAsksForNothing) {
    ShopItemData record;
    record.ItemId = "A3";
    int reports = 0;
    record.FetchPicture([&] { ++reports; });
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(pictures.asked.empty());
    EXPECT_TRUE(run.Log().Contains("[ShopItemData] The picture of A3 cannot be fetched: the record is not shared"));
}
