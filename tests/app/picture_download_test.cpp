/*
 * Downloads pictures over HTTP from a backend running within the test and checks what the GUI's
 * callback receives on success and on failure. The fixture starts the backend on a temporary
 * directory, and the test learns a real picture address from the catalogue before fetching it.
 * Replies arrive asynchronously, so each request sets a flag and frames are run until that flag is
 * seen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "AppTestRun.h"
#include "backend/Backend.h"
#include "engine/assets/Texture.h"
#include "engine/json/Record.h"
#include "platform/http/HttpClient.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempDir.h"

using testing_app::AppTestRun;

namespace {

// Runs frames until done() or ten seconds of wall time: the backend answers
// on its own threads, at whatever speed a loaded machine gives it.
bool FramesUntil(AppTestRun& run, const std::function<bool()>& done) {
    return testsupport::PumpUntil([&] { run.Frames(1); }, done, 10);
}

struct PictureDownloadTest : ::testing::Test {
    // Declared before the server, so it is destroyed after it and the directory outlives the
    // backend that uses it.
    testsupport::TempDir dataDir{"dunmarel-picture"};
    std::unique_ptr<backend::Backend> server;
    void SetUp() override {
        backend::BackendOptions options;
        options.dataDir = dataDir.Path();
        // An empty log function keeps backend messages out of the test output.
        options.log = [](const std::string&) {};
        server = std::make_unique<backend::Backend>(options);
        server->Start();
    }
    void TearDown() override { server->Stop(); }
};

} // namespace

TEST_F(PictureDownloadTest, DownloadsAndDecodesAPictureAndReportsAFailedOne) {
    AppTestRun run;
    run.Gui().PictureBaseUrl = server->BaseUrl();
    // The demo shop's first picture, by the address its catalogue record names.
    bool listed = false;
    std::string iconUrl;
    platform::HttpClient::ForScene(run.Scene()).Start(platform::HttpRequest::Get(server->BaseUrl() + "/ShopItemData.json"),
                                                       [&](const platform::HttpResponse& response) {
                                                           auto node = engine::json::ParseText(response.Body);
                                                           // Takes the first entry by position, so the test
                                                           // does not depend on a particular item id.
                                                           iconUrl = node.begin()->at("ItemIconUrl").get<std::string>();
                                                           listed = true;
                                                       });
    // A fatal check, because the address is still empty if no reply came.
    ASSERT_TRUE(FramesUntil(run, [&] { return listed; }));

    std::shared_ptr<engine::Texture> picture;
    std::size_t byteCount = 0;
    // Completion needs its own flag, since a null picture is also a valid result.
    bool called = false;
    run.Gui().GetPictureFromUrl(iconUrl, [&](std::shared_ptr<engine::Texture> p, const std::vector<std::uint8_t>& bytes) {
        picture = std::move(p);
        byteCount = bytes.size();
        called = true;
    });
    ASSERT_TRUE(FramesUntil(run, [&] { return called; }));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width, 256);
    EXPECT_GT(byteCount, 0u);
    EXPECT_TRUE(run.Log().Contains("[GuiManager] Fetching picture from: " + iconUrl));
    EXPECT_TRUE(run.Log().Contains("[GuiManager] Texture Done: icon.jpg"));

    // A missing picture: an error line, nothing as picture, the bytes that came back.
    called = false;
    run.Gui().GetPictureFromUrl(server->BaseUrl() + "/v0/b/none/o/missing.jpg?alt=media", [&](std::shared_ptr<engine::Texture> p,
                                                                                              const std::vector<std::uint8_t>&) {
        // The variable still holds the first texture at this point, so finding null afterwards
        // proves that the callback delivered null.
        picture = std::move(p);
        called = true;
    });
    ASSERT_TRUE(FramesUntil(run, [&] { return called; }));
    EXPECT_EQ(picture, nullptr);
    bool errorLogged = false;
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test.
    for (auto& line : run.Log().Lines()) errorLogged |= line.Text.rfind("[GuiManager] ERROR: ", 0) == 0;
    EXPECT_TRUE(errorLogged);
}
