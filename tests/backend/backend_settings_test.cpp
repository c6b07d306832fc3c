/*
 * Feeds JSON texts to ParseBackendSettings and compares the result with the settings expected for
 * each. A value of the wrong type, or a text that is no object, leaves the defaults standing.
 * Numbers out of range are treated in two ways: the byte sizes fall back to their default, while
 * keepAliveSeconds and streamThreads are moved to the nearest allowed value.
 */
#include <climits>

#include <gtest/gtest.h>

#include "backend/BackendSettings.h"

namespace backend {
namespace {

TEST(BackendSettingsTest, EachKeyIsTakenWhenValidAndKeepsItsDefaultOtherwise) {
    const BackendSettings defaults;
    struct Case {
        const char* settings;
        BackendSettings expected;
    };
    // Builds an expected value from a copy of the defaults, so a row states just the fields that
    // differ and the rest are still checked against their defaults.
    auto with = [&defaults](auto change) {
        BackendSettings s = defaults;
        change(s);
        return s;
    };
    const Case cases[] = {
        {R"({})", defaults},
        {R"([1, 2])", defaults},
        {R"({"rulesFile": "/etc/rules.json"})", with([](auto& s) { s.rulesFile = "/etc/rules.json"; })},
        {R"({"rulesFile": 7})", defaults},
        {R"({"maxBodyBytes": 1024, "databaseCheckpointBytes": 4096})", with([](auto& s) {
             s.maxBodyBytes = 1024;
             s.databaseCheckpointBytes = 4096;
         })},
        {R"({"maxBodyBytes": 0, "databaseCheckpointBytes": -5})", defaults},
        {R"({"maxBodyBytes": 1.5, "databaseCheckpointBytes": "4096"})", defaults},
        {R"({"keepAliveSeconds": 5, "streamThreads": 8})", with([](auto& s) {
             s.keepAliveSeconds = 5;
             s.streamThreads = 8;
         })},
        {R"({"keepAliveSeconds": 0, "streamThreads": 0})", with([](auto& s) {
             // Zero is raised to the minimum of 1 here, not replaced by the default.
             s.keepAliveSeconds = 1;
             s.streamThreads = 1;
         })},
        {R"({"keepAliveSeconds": 9999999999, "streamThreads": 1000})", with([](auto& s) {
             // 9999999999 does not fit in an int, so it must be capped before it is narrowed; 1000
             // threads become 64.
             s.keepAliveSeconds = INT_MAX;
             s.streamThreads = 64;
         })},
        {R"({"keepAliveSeconds": "5", "streamThreads": null})", defaults},
        {R"({"databaseSync": "normal"})", with([](auto& s) { s.databaseSync = database::SyncMode::Normal; })},
        {R"({"databaseSync": "fast"})", defaults},
        {R"({"databaseSync": 1})", defaults},
    };
    for (const Case& c : cases) {
        BackendSettings parsed = ParseBackendSettings(nlohmann::json::parse(c.settings));
        // Compared field by field, so a new setting needs its own line here or its rows prove
        // nothing.
        EXPECT_EQ(parsed.rulesFile, c.expected.rulesFile) << c.settings;
        EXPECT_EQ(parsed.maxBodyBytes, c.expected.maxBodyBytes) << c.settings;
        EXPECT_EQ(parsed.keepAliveSeconds, c.expected.keepAliveSeconds) << c.settings;
        EXPECT_EQ(parsed.streamThreads, c.expected.streamThreads) << c.settings;
        EXPECT_EQ(parsed.databaseSync, c.expected.databaseSync) << c.settings;
        EXPECT_EQ(parsed.databaseCheckpointBytes, c.expected.databaseCheckpointBytes) << c.settings;
    }
}

} // namespace
} // namespace backend
