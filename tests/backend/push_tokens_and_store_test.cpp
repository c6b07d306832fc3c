// The forms of tokens, message ids and server keys, and the push service's
// kept state: tokens across restarts, refresh, the bound and the lifetime of
// kept pushes, acknowledgements.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "backend/push/PushStore.h"
#include "backend/push/PushToken.h"
#include "tests/support/TempDir.h"

namespace {

using namespace backend::push;

TEST(PushTokens, MadeTokensHaveTheHostedFormAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string token = MakeRegistrationToken();
        EXPECT_EQ(token.size(), 152u);
        EXPECT_TRUE(IsWellFormedToken(token)) << token;
        EXPECT_EQ(token.find(":APA91b"), 22u);
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 50u);
    const std::string key = MakeServerKey();
    EXPECT_EQ(key.rfind("AAAA", 0), 0u);
    EXPECT_EQ(key.find(":APA91b"), 11u);
}

TEST(PushTokens, OnlyTheLengthTheAlphabetAndOneColonMakeAToken) {
    const std::string good = MakeRegistrationToken();
    std::string twoColons = good;
    twoColons[3] = ':';
    std::string noColon = good;
    noColon[22] = 'x';
    std::string slash = good;
    slash[40] = '/';
    std::string dotted = good;
    dotted[40] = '.';
    struct Case {
        std::string token;
        bool wellFormed;
    } cases[] = {
        {good, true},
        {good.substr(1), false},
        {good + "A", false},
        {twoColons, false},
        {noColon, false},
        {slash, false},
        {dotted, false},
        {"", false},
        {std::string(151, 'a') + ":", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWellFormedToken(c.token), c.wellFormed) << c.token;
}

TEST(PushTokens, AMessageIdCarriesItsSendTimeInMicroseconds) {
    const std::string id = MakeMessageId(1579970411599831);
    EXPECT_TRUE(IsWellFormedMessageId(id)) << id;
    EXPECT_EQ(id.substr(0, 19), "0:1579970411599831%");
    EXPECT_EQ(id.size(), 35u);
    EXPECT_EQ(MakeMessageId(42).substr(2, 16), "0000000000000042");
    for (const char* bad : {"0:1579970411599831%8e9256aef9fd7ecd ", "1:1579970411599831%8e9256aef9fd7ecd",
                            "0:157997041159983x%8e9256aef9fd7ecd", "0:1579970411599831%8E9256AEF9FD7ECD",
                            "0:1579970411599831-8e9256aef9fd7ecd", ""})
        EXPECT_FALSE(IsWellFormedMessageId(bad)) << bad;
    EXPECT_TRUE(IsWellFormedMessageId("0:1579970411599831%8e9256aef9fd7ecd"));
}

class PushStoreTest : public ::testing::Test {
protected:
    PushStore Open() { return PushStore(dir.Path() / kPushFileName, [this] { return nowMs; }); }
    testsupport::TempDir dir;
    std::int64_t nowMs = 1'700'000'000'000;
};

TEST_F(PushStoreTest, AnInstallationKeepsItsTokenAcrossRestartsUntilItRefreshes) {
    std::string first;
    {
        auto store = Open();
        first = store.Register("a1");
        EXPECT_EQ(store.Register("a1"), first);
        EXPECT_NE(store.Register("b2"), first);
    }
    auto store = Open();
    EXPECT_EQ(store.Register("a1"), first);
    EXPECT_TRUE(store.IsRegistered(first));
    store.Keep(first, "{}", 60);
    const std::string second = store.Refresh("a1");
    EXPECT_NE(second, first);
    EXPECT_FALSE(store.IsRegistered(first));
    EXPECT_TRUE(store.PendingAfter(first, 0).empty());
    auto reopened = Open();
    EXPECT_FALSE(reopened.IsRegistered(first));
    EXPECT_EQ(reopened.Register("a1"), second);
    EXPECT_EQ(reopened.DeviceCount(), 2u);
}

TEST_F(PushStoreTest, KeptPushesComeBackInOrderAfterARestartAndGoOnceAcknowledged) {
    std::string token;
    std::vector<std::int64_t> seqs;
    {
        auto store = Open();
        token = store.Register("a1");
        const std::string other = store.Register("b2");
        for (int i = 0; i < 3; ++i) {
            seqs.push_back(store.Keep(token, "{\"n\":" + std::to_string(i) + "}", 60));
            store.Keep(other, "{}", 60);
        }
    }
    auto store = Open();
    auto pending = store.PendingAfter(token, 0);
    ASSERT_EQ(pending.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pending[i].seq, seqs[i]);
        EXPECT_EQ(pending[i].message, "{\"n\":" + std::to_string(i) + "}");
    }
    EXPECT_EQ(store.PendingAfter(token, seqs[0]).size(), 2u);
    store.Acknowledge(token, seqs[1]);
    EXPECT_EQ(store.PendingCount(token), 1u);
    ASSERT_EQ(store.PendingAfter(token, 0).size(), 1u);
    EXPECT_EQ(store.PendingAfter(token, 0)[0].seq, seqs[2]);
}

TEST_F(PushStoreTest, ADeviceKeepsAtMostTheBoundAndTheNewestWin) {
    auto store = Open();
    const std::string token = store.Register("a1");
    for (std::size_t i = 0; i < kMaxPendingPerDevice + 5; ++i) store.Keep(token, std::to_string(i), 60);
    EXPECT_EQ(store.PendingCount(token), kMaxPendingPerDevice);
    auto pending = store.PendingAfter(token, 0);
    ASSERT_EQ(pending.size(), kMaxPendingPerDevice);
    EXPECT_EQ(pending.front().message, "5");
    EXPECT_EQ(pending.back().message, std::to_string(kMaxPendingPerDevice + 4));
}

TEST_F(PushStoreTest, APushOutlivesItsTimeToLiveNeverAndFourWeeksAtMost) {
    auto store = Open();
    const std::string token = store.Register("a1");
    store.Keep(token, "short", 60);
    store.Keep(token, "forever", 100 * kMaxTimeToLiveSeconds);
    nowMs += 61'000;
    auto pending = store.PendingAfter(token, 0);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].message, "forever");
    nowMs += kMaxTimeToLiveSeconds * 1000;
    EXPECT_TRUE(store.PendingAfter(token, 0).empty());
    EXPECT_EQ(store.PendingCount(token), 0u);
}

TEST_F(PushStoreTest, AssigningATokenTakesItFromItsFormerHolder) {
    auto store = Open();
    const std::string token = store.Register("a1");
    store.Assign(kShopInstallation, token);
    EXPECT_EQ(store.TokenOf(kShopInstallation), token);
    EXPECT_FALSE(store.TokenOf("a1").has_value());
    EXPECT_NE(store.Register("a1"), token);
}

} // namespace
