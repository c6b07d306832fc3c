// The loading screen's banner through the real dunmarel program, headless,
// against a backend of the test's own: the shop's house banner shows during
// the start-up pass, opens its target when clicked and stays at least five
// seconds of app time; without a banner for the unit the client tries four
// loads and starts as usual.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "backend/Backend.h"
#include "backend/ads/AdsService.h"
#include "backend/ads/AdsStore.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

class E2EAds : public ::testing::Test {
protected:
    E2EAds() {
        backend::BackendOptions options;
        options.dataDir = dir / "backend";
        options.log = [](const std::string&) {};
        server = std::make_unique<backend::Backend>(options);
        server->Start();
    }
    testsupport::ProgramResult Run(const std::string& script) {
        return testsupport::RunHeadless(dir, script + "log\n", "--backend " + server->BaseUrl());
    }
    static int Count(const std::string& text, const std::regex& pattern) {
        return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
    }

    testsupport::TempDir temp{"dunmarel-e2e-ads"};
    const std::filesystem::path& dir = temp.Path();
    std::unique_ptr<backend::Backend> server;
};

TEST_F(E2EAds, TheHouseBannerShowsDuringStartUpOpensItsTargetAndStaysFiveSeconds) {
    auto r = Run("waitfor //BannerView visible 10\n"
                 "expect //LoadingPanel visible\n"
                 "click //BannerView\n"
                 "waitfor @browser text=\"" + server->BaseUrl() + "/\" 2\n"
                 "waitfor //LoginPanel visible 30\n"
                 "wait 7\n");
    ASSERT_EQ(r.status, 0) << r.output;
    std::smatch removed;
    ASSERT_TRUE(std::regex_search(r.output, removed, std::regex(R"(\[AdsManager\] Banner removed after ([0-9.]+) s on screen)")))
        << r.output;
    EXPECT_GE(std::stod(removed[1]), 5.0) << r.output;
    EXPECT_EQ(Count(r.output, std::regex(R"(\[AdsManager\] Banner load \d+ failed)")), 0) << r.output;
}

TEST_F(E2EAds, WithoutABannerForTheUnitFourLoadsAreTriedAndStartUpGoesOn) {
    backend::ads::AdsStore(dir / "backend").Remove(backend::ads::kLoadingBannerUnit);
    auto r = Run("waitfor //LoginPanel visible 30\n"
                 "waitfor //LoadingPanel hidden 10\n"
                 "wait 6\n");
    ASSERT_EQ(r.status, 0) << r.output;
    // Warnings reach the standard error as they happen too; the run's whole log starts with its first line.
    const std::string log = r.output.substr(r.output.find("Talking to the backend at"));
    for (int load = 1; load <= 4; ++load)
        EXPECT_EQ(Count(log, std::regex("\\[AdsManager\\] Banner load " + std::to_string(load) + " failed: HTTP 404")), 1)
            << load << "\n" << r.output;
    EXPECT_EQ(Count(log, std::regex(R"(\[AdsManager\] Banner load \d+ failed)")), 4) << r.output;
    EXPECT_EQ(r.output.find("Banner removed after"), std::string::npos) << r.output;
}

} // namespace
