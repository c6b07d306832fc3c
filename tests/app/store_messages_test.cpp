// The conversation store against the real local backend: the messages sent
// from and to this device's token, in the order of their send times; the
// changes and removals it hears; a failed load that still lets the loading
// pass go on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Bases/NativeMessage.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "backend_fixture.h"
#include "device_token_session.h"

using testing_app::BackendTestRun;
using testing_app::DeviceTokenSession;

namespace {

// A push message id carrying that send time (microseconds).
std::string IdAt(long long micros, const std::string& tail = "a1") {
    std::string digits = std::to_string(micros);
    return "0:" + std::string(16 - digits.size(), '0') + digits + "%" + tail;
}

nlohmann::json MessageJson(const std::string& id, const std::string& sender, const std::string& to, const std::string& text) {
    return {{"MessageId", id},
            {"data", {{"message", text}, {"sender", sender}}},
            {"notification", {{"title", "New message from Ana"}, {"body", text}, {"icon", ""}}},
            {"to", to},
            {"from", "someone"},
            {"senderName", "Ana"},
            {"targetId", ""}};
}

std::vector<std::string> Texts(const std::vector<std::shared_ptr<Message>>& list) {
    std::vector<std::string> texts;
    for (auto& message : list) texts.push_back(message->data.message);
    return texts;
}

class MessageStoreTest : public ::testing::Test {
protected:
    BackendTestRun run;
    const std::string me = "device-token-me";
    DeviceTokenSession session{me};
    std::vector<std::string> dialogs;
    const std::string shop = "device-token-shop";

    void SetUp() override {
        SetNativeMessagePresenter([this](const std::string& title, const std::string&, const std::string&) { dialogs.push_back(title); });
        run.InitializeDatabaseManager();
    }
    void TearDown() override { SetNativeMessagePresenter(nullptr); }
    MessageDatabase& Messages() { return FirebaseDatabaseManager::MessageDatabase(); }
    void Put(long long micros, const std::string& sender, const std::string& to, const std::string& text) {
        const std::string id = IdAt(micros);
        run.AdminPut("Message/" + id, MessageJson(id, sender, to, text));
    }
    // Runs the store's job as the loading queue does; true once it reported ready.
    bool InitializeMessages() {
        bool ready = false;
        Messages().OnInitialized().AddListener([&] { ready = true; });
        Messages().Initialize();
        return run.PumpUntil([&] { return ready; });
    }
};

} // namespace

TEST_F(MessageStoreTest, SentAndReceivedMessagesLoadAsOneConversationInSendTimeOrder) {
    run.SignUp("chat@example.com");
    // Stored out of order, with another device's conversation beside it.
    Put(1583482847000005, me, shop, "fifth");
    Put(1583482847000001, shop, me, "first");
    Put(1583482847000004, shop, me, "fourth");
    Put(1583482847000002, me, shop, "second");
    Put(1583482847000003, me, shop, "third");
    Put(1583482847000000, "other-device", shop, "not mine");
    Put(1583482847000006, shop, "other-device", "not mine either");

    ASSERT_TRUE(InitializeMessages());
    EXPECT_EQ(Texts(Messages().List), (std::vector<std::string>{"first", "second", "third", "fourth", "fifth"}));
    EXPECT_TRUE(Messages().IsLoaded);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(MessageStoreTest, OnlySentMessagesKeepTheQueryOrderAndStillReportLoaded) {
    run.SignUp("sent@example.com");
    Put(1583482847000002, me, shop, "second");
    Put(1583482847000001, me, shop, "first");
    ASSERT_TRUE(InitializeMessages());
    // The query gives them by key, which for push ids is their send time.
    EXPECT_EQ(Texts(Messages().List), (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(Messages().IsLoaded);
}

TEST_F(MessageStoreTest, AMessageFromAndToThisDeviceIsInBothHalves) {
    run.SignUp("self@example.com");
    Put(1583482847000001, me, me, "note to self");
    ASSERT_TRUE(InitializeMessages());
    EXPECT_EQ(Texts(Messages().List), (std::vector<std::string>{"note to self", "note to self"}));
}

TEST_F(MessageStoreTest, WithoutATokenNoConversationIsFound) {
    run.SignUp("early@example.com");
    session.Token.clear();
    Put(1583482847000001, shop, me, "for the device");
    ASSERT_TRUE(InitializeMessages());
    EXPECT_TRUE(Messages().List.empty());
}

TEST_F(MessageStoreTest, ARefusedQueryEndsTheLoadButTheStoreStillReportsReady) {
    // Nobody signed in: the rules refuse the queries.
    Put(1583482847000001, shop, me, "hidden");
    ASSERT_TRUE(InitializeMessages()) << "the loading pass would wait for ever";
    EXPECT_TRUE(Messages().List.empty());
    EXPECT_FALSE(Messages().IsLoaded);
    EXPECT_EQ(dialogs.size(), 1u) << "the customer is told once";
}

TEST_F(MessageStoreTest, ChangesReplaceLoadedMessagesAndRemovalsTakeThemOut) {
    run.SignUp("changes@example.com");
    Put(1583482847000001, shop, me, "hello");
    Put(1583482847000002, me, shop, "hi");
    std::vector<std::pair<std::string, ChangeStatusEnum>> changes;
    Messages().OnDatabaseChanged.AddListener(
        [&](std::shared_ptr<Message> message, ChangeStatusEnum status) { changes.emplace_back(message->data.message, status); });
    ASSERT_TRUE(InitializeMessages());
    ASSERT_EQ(Messages().List.size(), 2u);
    auto kept = Messages().List[1];

    Put(1583482847000001, shop, me, "hello, edited");
    ASSERT_TRUE(run.PumpUntil([&] { return !changes.empty(); }));
    EXPECT_EQ(Texts(Messages().List), (std::vector<std::string>{"hello, edited", "hi"}));
    EXPECT_EQ(Messages().List[1], kept) << "the other record is the very same object";

    run.AdminDelete("Message/" + IdAt(1583482847000002));
    ASSERT_TRUE(run.PumpUntil([&] { return changes.size() >= 2; }));
    EXPECT_EQ(changes[1], (std::pair<std::string, ChangeStatusEnum>{"hi", ChangeStatusEnum::Removed}));
    EXPECT_EQ(Texts(Messages().List), (std::vector<std::string>{"hello, edited"}));

    // A new message is not taken in by the listeners: the chat screen adds it.
    // (The edit after it, on the same stream, tells when the new one has come by.)
    Put(1583482847000003, shop, me, "new");
    Put(1583482847000001, shop, me, "hello again");
    ASSERT_TRUE(run.PumpUntil([&] { return changes.size() >= 3; }));
    EXPECT_EQ(Texts(Messages().List), (std::vector<std::string>{"hello again"}));
}
