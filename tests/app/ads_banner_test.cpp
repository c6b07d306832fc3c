// The loading screen's banner against a banner server of the test's own: it
// shows the unit's picture, stays at least five seconds of app time, opens
// its target when clicked, and a banner that cannot load is tried four times
// and then left alone.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "AppTestRun.h"
#include "app/Managers/AdsManager.h"
#include "app/Managers/LoadingManager.h"
#include "backend/ads/AdsService.h"
#include "engine/core/Scene.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "platform/host/Browser.h"
#include "platform/http/HttpClient.h"
#include "tests/platform/LoopbackServer.h"
#include "tests/support/PumpUntil.h"

using testing_app::AppTestRun;

namespace {

constexpr const char* kTarget = "https://shop.example/sale";

// How the banner server answers; the description names the picture below it.
enum class Serving { Banner, ServerError, NotJson, NoPicture, PictureMissing, PictureNotAPicture };

// One handler serves both steps of a banner load: the JSON description and the picture it names.
// Both counters go up before the reply is chosen, so error replies count as requests too.
class BannerServer {
public:
    // The handler holds "this" and calls _server.Url only when a request arrives, by which time
    // the server member is fully built. The serving mode is copied into it, so it stays the same
    // for the server's life.
    explicit BannerServer(Serving serving)
        : _server([this, serving](const loopback::ReceivedRequest& request, loopback::Connection& connection) {
              // Only the exact target "/picture" counts as a picture request; any other path, such
              // as "/ads/u1", counts as a description.
              const bool picture = request.Target == "/picture";
              (picture ? _pictureRequests : _descriptionRequests)++;
              std::string reply;
              if (picture) {
                  // In the modes that spoil the description, "/picture" would still give a good
                  // picture, so a picture count of 0 there shows that the client never asked.
                  if (serving == Serving::PictureMissing) reply = loopback::Reply(404, "no such picture");
                  else if (serving == Serving::PictureNotAPicture) reply = loopback::Reply(200, "GIF? no", "image/jpeg");
                  else reply = loopback::Reply(200, backend::ads::DrawHouseBannerJpeg(), "image/jpeg");
              } else if (serving == Serving::ServerError) {
                  reply = loopback::Reply(500, "{\"error\":\"down\"}", "application/json");
              } else if (serving == Serving::NotJson) {
                  reply = loopback::Reply(200, "<html>", "text/html");
              } else if (serving == Serving::NoPicture) {
                  reply = loopback::Reply(200, "{\"unit\":\"u1\",\"targetUrl\":\"" + std::string(kTarget) + "\"}", "application/json");
              } else {
                  reply = loopback::Reply(200,
                                          "{\"unit\":\"u1\",\"imageUrl\":\"" + _server.Url("/picture") + "\",\"targetUrl\":\"" +
                                              kTarget + "\"}",
                                          "application/json");
              }
              connection.Write(reply);
          }) {}

    std::string AdsUrl() const { return _server.Url("/ads"); }
    int DescriptionRequests() const { return _descriptionRequests; }
    int PictureRequests() const { return _pictureRequests; }
    std::vector<loopback::ReceivedRequest> Requests() const { return _server.Requests(); }

private:
    // The counters are declared before the server, so they exist before its handler can run and
    // outlive it on destruction. They are atomic because the handler and the test may touch them
    // from different threads.
    std::atomic<int> _descriptionRequests{0}, _pictureRequests{0};
    loopback::Server _server;
};

struct AdsBannerTest : ::testing::Test {
    AppTestRun run;
    AdsManager* ads = nullptr;

    void SetUp() override {
        run.Scene().Root().CreateChild("LoadingManager")->AddComponent<LoadingManager>();
        ads = run.Scene().Root().CreateChild("AdsManager")->AddComponent<AdsManager>();
        // ShowAds looks an entry up by its first field, and the second ends up in the request
        // path, as in "/ads/u1". The video entry is there for the case that expects a throw.
        ads->AdList = {{"Loading Ads", "u1", AdTypeEnum::Banner}, {"Reward Video", "v1", AdTypeEnum::Video}};
        run.AddFrameworkPanels();
        run.InitializeGui();
        platform::HttpClient::ForScene(run.Scene());
        // Replaces the real opener so that a click launches no browser. The opener is static,
        // hence the reset in TearDown, which keeps it from leaking into later tests.
        platform::Browser::SetOpener([](const std::string&) { return engine::Status{}; });
    }
    void TearDown() override { platform::Browser::SetOpener(nullptr); }

    // Runs one frame per step until done() holds; false means the limit of 10 real seconds passed
    // first, so callers assert on the result.
    bool FramesUntil(const std::function<bool()>& done) {
        return testsupport::PumpUntil([this] { run.Frames(1); }, done, 10);
    }
    // Lines of the log that start with prefix.
    std::size_t LogLinesStarting(std::string_view prefix) {
        std::size_t n = 0;
        // With a start position of 0, rfind can match only at the beginning of the line, so the
        // comparison is a starts-with test that adds 0 or 1.
        for (auto& line : run.Log().Lines()) n += line.Text.rfind(prefix, 0) == 0;
        return n;
    }
    // A missing view and a view that exists but is inactive, itself or through a parent, both
    // count as not visible.
    bool BannerVisible() const {
        auto* banner = ads->BannerView.Get();
        return banner && banner->ActiveInHierarchy();
    }
    // Shows the banner and runs until it has loaded.
    void ShowLoaded(BannerServer& server) {
        ads->AdsUrl = server.AdsUrl();
        ads->ShowAds("Loading Ads");
        // ASSERT_TRUE needs a function that returns void, and on failure it ends this helper
        // rather than the calling test.
        ASSERT_TRUE(FramesUntil([this] { return BannerVisible(); })) << "the banner never showed";
    }
};

} // namespace

TEST_F(AdsBannerTest, ALoadingPassShowsTheUnitsBannerForFiveSecondsAndAClickOpensItsTarget) {
    BannerServer server(Serving::Banner);
    ads->AdsUrl = server.AdsUrl();
    bool completed = false;
    // ShowAds is not called here: the loading pass itself has to bring up the banner.
    LoadingManager::StartLoading([&] { completed = true; });
    ASSERT_TRUE(FramesUntil([this] { return BannerVisible(); }));
    ASSERT_TRUE(ads->BannerShownAt());
    const double shownAt = *ads->BannerShownAt();
    auto* banner = ads->BannerView.Get();
    auto* image = banner->GetComponent<engine::Image>();
    ASSERT_NE(image->GetSprite(), nullptr);
    EXPECT_EQ(image->GetSprite()->Width, 320);
    EXPECT_EQ(image->GetSprite()->Height, 50);
    // The last child of the root is drawn on top, so being last is what keeps the banner above the
    // panels.
    EXPECT_EQ(banner, run.Scene().Root().Children().back().get()) << "the banner is drawn above every screen";
    EXPECT_EQ(server.Requests().front().Target, "/ads/u1");

    banner->GetComponent<engine::Button>()->Press();
    EXPECT_EQ(platform::Browser::LastOpened(), kTarget);

    ASSERT_TRUE(FramesUntil([&] { return completed; }));
    // Completion of the pass and removal of the banner are separate events, so each has its own
    // wait before the time on screen is measured.
    ASSERT_TRUE(FramesUntil([this] { return !ads->BannerView.Get(); }));
    const double onScreen = run.Scene().Time() - shownAt;
    EXPECT_GE(onScreen, 5.0 - 1e-6); // the clock adds up frames of 1/60 s
    // The upper bound leaves room for a remaining wait counted in whole seconds, which can add
    // almost one second to the five, plus a margin of 0.1 s.
    EXPECT_LT(onScreen, 6.1);
    EXPECT_EQ(server.DescriptionRequests(), 1);
    EXPECT_EQ(server.PictureRequests(), 1);
}

TEST_F(AdsBannerTest, TheScreensMakeRoomForTheBannerWhileItIsShown) {
    auto& panels = *run.Scene().Find("Panel Parent");
    panels.Rect().StretchToParent();
    // This layer sits directly under the root, outside "Panel Parent", and so checks that the room
    // is made for other root layers as well.
    auto& dialogs = *run.Scene().Root().CreateChild("Dialog Layer");
    dialogs.Rect().StretchToParent();
    BannerServer server(Serving::Banner);
    // On a phone the banner spans the width; on a wide window it keeps its largest width.
    for (auto [width, height] : {std::pair{390.0f, 844.0f}, std::pair{320.0f, 568.0f}, std::pair{1280.0f, 800.0f}}) {
        SCOPED_TRACE(width);
        run.Scene().SetScreenSize(width, height);
        ShowLoaded(server);
        run.Frames(1);
        const engine::Rect banner = ads->BannerView->WorldRect(), screens = panels.WorldRect();
        EXPECT_EQ(banner.y, 0.0f);
        // The banner keeps the picture's 320 to 50 shape: a width of 390 gives 390 * 50 / 320 =
        // 60.9, and 320 gives 50. At 1280 the result is capped through BannerMaxWidth. The
        // tolerance of 1 allows for rounding.
        EXPECT_NEAR(banner.height, std::min(width, ads->BannerMaxWidth) * 50 / 320, 1.0f);
        EXPECT_NEAR(screens.y, banner.y + banner.height, 1.0f) << "the screens start below the banner";
        EXPECT_NEAR(screens.y + screens.height, height, 1e-3) << "and still reach the bottom";
        EXPECT_EQ(dialogs.WorldRect().y, screens.y) << "so do the dialogs";

        ads->CloseAds(AdTypeEnum::Banner);
        // The close comes right after the banner showed, so this wait covers nearly the full five
        // seconds of app time. The banner must be gone before the next size, which starts from
        // full-height screens.
        ASSERT_TRUE(FramesUntil([this] { return !ads->BannerView.Get(); }));
        run.Frames(1);
        EXPECT_EQ(panels.WorldRect().y, 0.0f) << "the room goes with the banner";
        EXPECT_EQ(panels.WorldRect().height, height);
        EXPECT_EQ(dialogs.WorldRect().y, 0.0f);
    }
}

TEST_F(AdsBannerTest, CloseWaitsOnlyForWhatIsLeftOfTheFiveSeconds) {
    struct Case {
        double shownBeforeClose;
        double removedWithin; // app seconds after CloseAds
        double stillThereAt;  // app seconds after CloseAds; negative: not checked
    };
    // The limits fit a remaining time rounded up to whole seconds. After 2.5 s, 2.5 s are left,
    // which becomes 3: still there at 2.9, gone by 3.1. After 4.5 s, 0.5 becomes 1. After 10 s
    // nothing is left, so the banner goes almost at once.
    const std::vector<Case> cases = {{2.5, 3.1, 2.9}, {10.0, 0.1, -1}, {4.5, 1.1, 0.9}};
    BannerServer server(Serving::Banner);
    for (const Case& c : cases) {
        ShowLoaded(server);
        run.Seconds(c.shownBeforeClose);
        const double closedAt = run.Scene().Time();
        ads->CloseAds(AdTypeEnum::Banner);
        if (c.stillThereAt >= 0) {
            run.Seconds(c.stillThereAt);
            EXPECT_TRUE(ads->BannerView.Get()) << "shown " << c.shownBeforeClose << " s before the close";
        }
        // Subtracts the time already spent on the check above, so that the total since CloseAds is
        // removedWithin: in the first case about 3.1 - 2.9 = 0.2 s more.
        run.Seconds(c.removedWithin - (run.Scene().Time() - closedAt));
        run.Frames(1);
        EXPECT_FALSE(ads->BannerView.Get()) << "shown " << c.shownBeforeClose << " s before the close";
    }
}

TEST_F(AdsBannerTest, ABannerThatCannotLoadIsTriedFourTimesAndRemovedAtOnce) {
    struct Case {
        const char* name;
        Serving serving;
        bool picturesAsked;
    };
    const std::vector<Case> cases = {
        {"server error", Serving::ServerError, false},        {"not JSON", Serving::NotJson, false},
        {"no picture named", Serving::NoPicture, false},      {"picture missing", Serving::PictureMissing, true},
        {"picture not a picture", Serving::PictureNotAPicture, true},
    };
    for (const Case& c : cases) {
        BannerServer server(c.serving);
        ads->AdsUrl = server.AdsUrl();
        // Without this, the "load 4 failed" line of the previous case would end the wait below at
        // once.
        run.Log().Clear();
        ads->ShowAds("Loading Ads");
        ASSERT_TRUE(FramesUntil([&] { return LogLinesStarting("[AdsManager] Banner load 4 failed") == 1; })) << c.name;
        run.Seconds(3.0); // nothing more is tried
        EXPECT_EQ(server.DescriptionRequests(), 4) << c.name;
        // Each attempt starts again from the description, so a bad picture costs four requests of
        // both kinds, while a bad description never gets as far as the picture.
        EXPECT_EQ(server.PictureRequests(), c.picturesAsked ? 4 : 0) << c.name;
        // The manager is the same for all the cases, so a count of 4 each time also shows that
        // ShowAds starts the count afresh.
        EXPECT_EQ(ads->LoadAttempts(), 4) << c.name;
        EXPECT_FALSE(BannerVisible()) << c.name;
        EXPECT_FALSE(ads->BannerShownAt()) << c.name;
        // A banner that never showed has no five seconds to serve, so a single frame after the
        // close is enough to remove it.
        ads->CloseAds(AdTypeEnum::Banner);
        run.Frames(1);
        EXPECT_FALSE(ads->BannerView.Get()) << c.name;
    }
}

TEST_F(AdsBannerTest, WithoutAnAddressOrAServerTheBannerIsGivenUpAfterFourLoads) {
    for (std::string address : {std::string(), std::string("http://127.0.0.1:1/ads")}) {
        ads->AdsUrl = address;
        run.Log().Clear();
        ads->ShowAds("Loading Ads");
        ASSERT_TRUE(FramesUntil([&] { return LogLinesStarting("[AdsManager] Banner load 4 failed") == 1; })) << address;
        run.Seconds(1.0);
        EXPECT_EQ(ads->LoadAttempts(), 4) << address;
        // The prefix stops before the attempt number and so matches the lines of all attempts: one
        // line for each of the four loads and no fifth.
        EXPECT_EQ(LogLinesStarting("[AdsManager] Banner load "), 4u) << address;
        EXPECT_FALSE(BannerVisible()) << address;
    }
}

TEST_F(AdsBannerTest, TheCloseOfOnePassLeavesTheNextPassesBannerAlone) {
    BannerServer server(Serving::Banner);
    ShowLoaded(server);
    ads->CloseAds(AdTypeEnum::Banner); // due five seconds after the first banner showed
    run.Seconds(1.0);
    ShowLoaded(server);
    auto* second = ads->BannerView.Get();
    // Counted from the first banner, this ends at about 1.0 + 4.5 = 5.5 s, past the moment its
    // close was due. The second banner was never closed, so the same view must still be there.
    run.Seconds(4.5);
    EXPECT_EQ(ads->BannerView.Get(), second);
    EXPECT_TRUE(BannerVisible());
}

TEST_F(AdsBannerTest, VideoIsNotImplementedAndAnUnknownNameShowsNothing) {
    // Two lambdas have different types, so both are wrapped in std::function to share one list.
    for (auto call : {std::function<void()>([this] { ads->ShowAds("Reward Video"); }),
                      std::function<void()>([this] { ads->CloseAds(AdTypeEnum::Video); })}) {
        try {
            call();
            ADD_FAILURE() << "no failure raised";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Not Implemented Yet!");
        }
    }
    // The name matches no entry in AdList on purpose; unlike the video calls this is logged, not
    // thrown, and no view is made.
    ads->ShowAds("Lodaing Ads");
    EXPECT_TRUE(run.Log().Contains("There is no ads with name Lodaing Ads"));
    EXPECT_FALSE(ads->BannerView.Get());
}
