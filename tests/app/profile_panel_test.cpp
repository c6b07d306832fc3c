// The profile screen's region lists against a recording loopback courier
// service: an answer for a province chosen before the current one does not
// replace the current one's cities, and a province list that did not come at
// the start is asked for again when the screen is shown.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "AppTestRun.h"
#include "app/Layout/Layouts.h"
#include "app/Managers/CourierManager.h"
#include "app/Panels/BusyPanel.h"
#include "app/Panels/ProfilePanel.h"
#include "engine/widgets/Dropdown.h"
#include "tests/platform/LoopbackServer.h"
#include "tests/support/PumpUntil.h"

using testing_app::AppTestRun;

namespace {

// The results are pasted in unquoted, so they must already be valid JSON; the two closing braces
// end the inner and the outer object.
std::string Envelope(const std::string& results) {
    return R"({"rajaongkir":{"query":{},"status":{"code":200,"description":"OK"},"results":)" + results + "}}";
}

// The ids 1 and 6 stand at dropdown positions 1 and 2, after the "-" entry. The second province
// therefore shows whether code uses the id or the position.
const std::string kProvinces = Envelope(R"([{"province_id":"1","province":"Bali"},{"province_id":"6","province":"DKI Jakarta"}])");
const std::string kBaliCities = Envelope(R"([{"city_id":"114","province_id":"1","type":"Kota","city_name":"Denpasar","postal_code":"80227"}])");
const std::string kJakartaCities =
    Envelope(R"([{"city_id":"152","province_id":"6","type":"Kota","city_name":"Jakarta Pusat","postal_code":"10540"}])");

std::vector<std::string> OptionsOf(const engine::Dropdown& dropdown) {
    std::vector<std::string> texts;
    for (const auto& option : dropdown.Options()) texts.push_back(option.Text);
    return texts;
}

// Runs the panel and a CourierManager against a local server whose answers each test sets through
// reply. The constructor body runs after all members are built, so the server's address is ready
// when the manager is pointed at it.
class ProfilePanelRegions : public ::testing::Test {
protected:
    ProfilePanelRegions() {
        run.AddFrameworkPanels();
        run.InitializeGui();
        courier = run.Scene().Root().CreateChild("CourierManager")->AddComponent<CourierManager>();
        courier->ApiKey = "0123456789abcdef0123456789abcdef";
        courier->ApiLink = server.Url("/api");
    }
    // The panel is built straight under the scene root and not through the registry, so Initialize
    // is called by hand. That call also sends the first province request, so a test sets reply
    // before it.
    ProfilePanel& BuildPanel() {
        auto* panel = BuildProfilePanel(run.Scene().Root())->GetComponent<ProfilePanel>();
        panel->Initialize();
        return *panel;
    }
    // Runs one frame between checks, because answers reach the panel only as the app's frames go
    // on.
    bool PumpUntil(const std::function<bool()>& done) {
        return testsupport::PumpUntil([this] { run.Frames(1); }, done, 20);
    }

    // Declared before the server, which calls it for each request, so it is built earlier and
    // destroyed later than its user.
    std::function<std::string(const loopback::ReceivedRequest&, loopback::Connection&)> reply =
        [](const loopback::ReceivedRequest&, loopback::Connection&) { return loopback::Reply(200, kProvinces, "application/json"); };
    AppTestRun run;
    loopback::Server server{[this](const loopback::ReceivedRequest& r, loopback::Connection& c) { c.Write(reply(r, c)); }};
    CourierManager* courier = nullptr;
};

TEST_F(ProfilePanelRegions, TheCitiesOfAProvinceChosenBeforeTheCurrentOneAreNotShown) {
    // Bali's cities are answered only after Jakarta's have been shown.
    std::atomic<bool> jakartaShown{false};
    // Atomic because the count goes up in the server's handler while the test reads it.
    std::atomic<int> cityRequests{0};
    reply = [&](const loopback::ReceivedRequest& r, loopback::Connection& c) {
        if (r.Target.find("province=1") != std::string::npos) {
            ++cityRequests;
            // Holds Bali's answer back until the test lets it go; the loop also ends once Sleep
            // returns false.
            while (!jakartaShown && c.Sleep(std::chrono::milliseconds(5))) {
            }
            return loopback::Reply(200, kBaliCities, "application/json");
        }
        if (r.Target.find("province=6") != std::string::npos) {
            ++cityRequests;
            return loopback::Reply(200, kJakartaCities, "application/json");
        }
        return loopback::Reply(200, kProvinces, "application/json");
    };
    auto& panel = BuildPanel();
    // Three options are the "-" entry and the two provinces.
    ASSERT_TRUE(PumpUntil([&] { return panel.ProvinceDropdown->Options().size() == 3; }));
    panel.EditProfile();
    panel.ProvinceDropdown->SetValue(1); // Bali
    panel.ProvinceDropdown->SetValue(2); // DKI Jakarta, before Bali's cities came
    ASSERT_TRUE(PumpUntil([&] { return OptionsOf(*panel.CityDropdown).size() == 2; }));
    EXPECT_EQ(OptionsOf(*panel.CityDropdown), (std::vector<std::string>{"-", "Kota Jakarta Pusat"}));
    jakartaShown = true;
    // Two city requests show that Bali was really asked for, and the hidden overlay that no wait
    // is left. Only then does an unchanged city list prove that the late answer was dropped.
    ASSERT_TRUE(PumpUntil([&] { return cityRequests == 2 && !run.Gui().GetPanel<BusyPanel>()->GetObject()->ActiveSelf(); }));
    run.Frames(5);
    EXPECT_EQ(OptionsOf(*panel.CityDropdown), (std::vector<std::string>{"-", "Kota Jakarta Pusat"}));
    // The province's id, not its position 2 in the dropdown.
    EXPECT_EQ(panel.ChosenProvinceId(), 6);
}

TEST_F(ProfilePanelRegions, AProvinceListThatDidNotComeIsAskedForAgainWhenTheScreenIsShown) {
    std::atomic<int> asked{0};
    reply = [&](const loopback::ReceivedRequest&, loopback::Connection&) {
        // Only the first request fails; from the second on the list is given.
        return ++asked == 1 ? loopback::Reply(500, "", "text/plain") : loopback::Reply(200, kProvinces, "application/json");
    };
    auto& panel = BuildPanel();
    ASSERT_TRUE(PumpUntil([&] { return asked == 1; }));
    // The count goes up when the request arrives, before the app has its answer, so a few frames
    // are run for the failure to be handled.
    run.Frames(10);
    EXPECT_EQ(OptionsOf(*panel.ProvinceDropdown), (std::vector<std::string>{"-"}));

    panel.SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return panel.ProvinceDropdown->Options().size() == 3; }));
    EXPECT_EQ(OptionsOf(*panel.ProvinceDropdown), (std::vector<std::string>{"-", "Bali", "DKI Jakarta"}));
    panel.SetActive(false);
    // A second showing would send a third request if the panel asked each time and not only while
    // the list is lacking.
    panel.SetActive(true);
    run.Frames(10);
    EXPECT_EQ(asked, 2) << "a list that came is not asked for again";
}

} // namespace
