// While a provider's sign-in page is open in the browser the app's clock
// stands still, as it would under a provider's window on a phone, and it
// runs again however the page is answered.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Managers/SocialMediaManager.h"
#include "backend/admin/ClientConfig.h"
#include "backend/providers/ProviderStore.h"
#include "backend_fixture.h"
#include "engine/core/Scene.h"
#include "platform/host/Browser.h"
#include "platform/oauth/SignInPageScript.h"

namespace {

// Takes one manager through a cancelled and then an allowed sign-in, so the second round also
// shows that a cancel leaves it able to start again.
TEST(SocialSignInClock, TheClockStopsWhileTheProvidersPageIsOpenAndRunsAgainAfterItsAnswer) {
    struct Case {
        const char* button;
        bool cancelled;
    };
    const std::vector<Case> cases = {{"Cancel", true}, {"Allow", false}};
    testing_app::BackendTestRun run;
    // The account has to be in the server's store before the page is answered for that address.
    backend::providers::ProviderStore(run.Folder() / "backend").AddAccount("facebook", "rina@example.com", "Rina", "", 0);
    auto* social = run.App().Scene().Root().CreateChild("SocialMediaManager")->AddComponent<SocialMediaManager>();
    social->Settings = SocialSettings::FromJson(backend::admin::ClientConfig(run.Server().BaseUrl(), nlohmann::json::object()));
    for (const Case& c : cases) {
        // The second round starts with the first round's page still recorded, so a new page is
        // recognised by the change.
        const std::string before = platform::Browser::LastOpened();
        std::optional<FacebookLoginResult> result;
        social->SignInViaFacebook([&](const FacebookLoginResult& r) { result = r; });
        ASSERT_TRUE(run.PumpUntil([&] { return platform::Browser::LastOpened() != before; })) << c.button;
        EXPECT_EQ(engine::Time::TimeScale(), 0.0) << c.button;
        const double stoppedAt = run.App().Scene().Time();
        run.App().Frames(30);
        // Frames still run, but at a time scale of 0 they add nothing, so the two times are
        // compared exactly.
        EXPECT_EQ(run.App().Scene().Time(), stoppedAt) << c.button;

        // The app needs frames while the page is being answered, so the second argument runs one
        // at a time.
        std::string failed = platform::oauth::AnswerSignInPage({platform::Browser::LastOpened(), "facebook", "rina@example.com",
                                                                c.button},
                                                               [&] { run.App().Frames(1); });
        ASSERT_EQ(failed, "") << c.button;
        ASSERT_TRUE(run.PumpUntil([&] { return result.has_value(); })) << c.button;
        EXPECT_EQ(result->Cancelled, c.cancelled) << c.button;
        // A token comes only with "Allow"; a cancelled result carries none.
        EXPECT_EQ(result->AccessToken.empty(), c.cancelled) << c.button;
        EXPECT_EQ(engine::Time::TimeScale(), 1.0) << c.button;
        run.App().Frames(30);
        // Checks the running clock itself, as well as the restored scale.
        EXPECT_GT(run.App().Scene().Time(), stoppedAt) << c.button;
    }
}

} // namespace
