// The messaging service: what a send posts and stores, what a refused or
// failed send leaves, how a received push message is looked up (and built
// from its payload when the database never has it), the tokens, and the
// start-up with the shop's token from the remote configuration.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/PushTokenAccess.h"
#include "backend/push/PushToken.h"
#include "messaging_fixture.h"

using testing_app::BackendRunOptions;
using testing_app::LinesMentioning;
using testing_app::MessagingTestRun;
using testing_app::PushIdAt;
using testing_app::ScriptedPush;

namespace {

// name is returned as the suffix of the generated test's name, so it has to be unique in the list
// and made of letters, digits or underscores. text goes in and body is the exact string expected
// back.
struct BodyCase {
    const char* name;
    std::string text;
    std::string body;
};

// Appends the piece whole each time, so a letter that takes two bytes is never split; the
// std::string(count, char) constructor can repeat single bytes only. A count of zero gives an
// empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

class NotificationBody : public ::testing::TestWithParam<BodyCase> {};

} // namespace

// NotificationBody is static, so these cases need no MessagingTestRun and no backend.
TEST_P(NotificationBody, CutsAfterTwentyFiveCharacters) { EXPECT_EQ(FirebaseMessagingManager::NotificationBody(GetParam().text), GetParam().body); }

// The dots appear only when something was cut: 25 letters come back unchanged, 26 come back as the
// first 25 plus "...". For 26 accented letters, 52 bytes go in and 50 bytes plus the dots are
// expected. The 30 spaces show that blanks count like other characters and are not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Messaging, NotificationBody,
    ::testing::Values(BodyCase{"Empty", "", ""}, BodyCase{"TwentyFive", "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxy"},
                      BodyCase{"TwentySix", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxy..."},
                      // Characters, not bytes: 25 two-byte letters are not cut, 26 are cut between letters.
                      BodyCase{"TwentyFiveAccented", Repeat("é", 25), Repeat("é", 25)},
                      BodyCase{"TwentySixAccented", Repeat("é", 26), Repeat("é", 25) + "..."},
                      BodyCase{"Spaces", std::string(30, ' '), std::string(25, ' ') + "..."}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

// The id exists only once the push service has replied, so the posted record carries an empty
// MessageId while the stored one, and the message handed to the callback, carry the id from the
// reply.
TEST(MessagingSend, PostsTheWholeRecordInFieldOrderThenStoresItUnderTheReplysId) {
    MessagingTestRun run;
    const std::string me = run.SignUp("ana@example.com", "Ana");
    run.Backend().AdminPut("ShopDevice/Token", "shop-token"); // the rules take messages to the shop's device only
    run.Messaging().ServerToken = "shop-token";
    // Set by hand because this test does not run Initialize. It ends up as data.sender in the
    // post, while ServerToken becomes "to".
    run.Messaging().RegistrationToken = "my-token";
    const std::string id = PushIdAt(1583482847219043);
    run.Push.Reply = ScriptedPush::Accepted(id);

    std::shared_ptr<Message> sent;
    run.Messaging().SendNewMessage("Is the linen shirt in M?", [&](std::shared_ptr<Message> message) { sent = std::move(message); });
    // Sending is asynchronous, so the callback fires only while the run is pumped. The ASSERT ends
    // the test here if it never does, before sent is dereferenced below.
    ASSERT_TRUE(run.Backend().PumpUntil([&] { return sent != nullptr; }));

    ASSERT_EQ(run.Push.Posts.size(), 1u);
    // Compared as raw text rather than as parsed JSON, so the order of the fields is part of the
    // check: a reordered or additional field fails it. The account's picture becomes the icon, its
    // user id "from" and its name both the title and senderName.
    EXPECT_EQ(run.Push.Posts[0].Json, R"({"MessageId":"","data":{"message":"Is the linen shirt in M?","sender":"my-token"},)"
                                      R"("notification":{"title":"New message from Ana","body":"Is the linen shirt in M?",)"
                                      R"("icon":"https://pictures.example/Ana.png"},"to":"shop-token","from":")" +
                                          me + R"(","senderName":"Ana","targetId":""})");
    EXPECT_EQ(run.Push.Posts[0].ServerKey, "") << "without a server key the push client sends the ID token";
    EXPECT_EQ(sent->MessageId, id);
    EXPECT_FALSE(sent->NotStored);
    auto stored = run.Backend().AdminGet("Message/" + id);
    EXPECT_EQ(stored["MessageId"], id);
    EXPECT_EQ(stored["data"]["message"], "Is the linen shirt in M?");
    EXPECT_EQ(stored["from"], me);
    EXPECT_EQ(LinesMentioning(run.Backend().Log(), R"([FirebaseMessagingManager] {"MessageId":"","data")"), 1u) << "the posted JSON is logged";
}

// With no profile record the sender fields are filled with the word "null" as a string, not a JSON
// null, and the icon stays empty.
TEST(MessagingSend, WithoutAProfileRecordTheSenderIsNullAndAConfiguredKeyGoesAlong) {
    MessagingTestRun run;
    run.SignUp("nobody@example.com", "");
    // Cleared after SignUp, so that whatever record the sign-up left is gone by the time the
    // message is built.
    FirebaseAuthenticationManager::Instance()->ProfileData = nullptr;
    run.Messaging().ServerKey = "server-key";
    run.Push.Reply = ScriptedPush::Refused("NotRegistered");
    run.Messaging().SendNewMessage("hi", nullptr);
    // Waits for the post itself, because the refused reply brings no completed message to wait
    // for. It also guards the access to Posts[0] below.
    ASSERT_TRUE(run.Backend().PumpUntil([&] { return !run.Push.Posts.empty(); }));
    auto posted = nlohmann::json::parse(run.Push.Posts[0].Json);
    EXPECT_EQ(posted["from"], "null");
    EXPECT_EQ(posted["senderName"], "null");
    EXPECT_EQ(posted["notification"]["title"], "New message from null");
    EXPECT_EQ(posted["notification"]["icon"], "");
    EXPECT_EQ(run.Push.Posts[0].ServerKey, "server-key");
}

// Four ways to fail: two errors reported by the push service, a 401 with its own text, and no
// reply at all. Each must reach the failure callback with its reason and leave the Message node
// empty.
TEST(MessagingSend, ARefusedOrFailedSendStoresNothingAndTellsWhy) {
    struct Case {
        std::optional<platform::HttpResponse> reply;
        std::string reason;
    };
    platform::HttpResponse denied;
    denied.Status = 401;
    denied.Body = R"({"error":"the ID token may send to the shop only"})";
    for (const auto& c : {Case{ScriptedPush::Refused("NotRegistered"), "NotRegistered"},
                          Case{ScriptedPush::Refused("InvalidRegistration"), "InvalidRegistration"},
                          Case{denied, "the ID token may send to the shop only"}, Case{std::nullopt, "Network Request Failed"}}) {
        SCOPED_TRACE(c.reason);
        // A new run for each case, so that a post or a stored message of one case cannot be taken
        // for that of the next.
        MessagingTestRun run;
        run.SignUp("ana@example.com", "Ana");
        run.Push.Reply = c.reply;
        bool completed = false;
        // An optional tells "not called yet" apart from a failure with an empty text.
        std::optional<std::string> failure;
        run.Messaging().SendNewMessage(
            "hello", [&](std::shared_ptr<Message>) { completed = true; }, [&](const std::string& why) { failure = why; });
        ASSERT_TRUE(run.Backend().PumpUntil([&] { return failure.has_value(); }));
        // The failure has been heard by now; another second is run so that a late completion or
        // store would still be caught by the checks below.
        run.Backend().Seconds(1);
        EXPECT_FALSE(completed);
        // Only searched for, so the service may put other words around the reason.
        EXPECT_NE(failure->find(c.reason), std::string::npos) << *failure;
        EXPECT_TRUE(run.Backend().AdminGet("Message").is_null()) << "nothing is stored";
    }
}

// A message that was posted but could not be stored still goes to the completion callback, here
// with NotStored set. Callers have to look at that flag, as completion alone does not mean the
// database has the message.
TEST(MessagingSend, AStoreThatKeepsFailingIsTriedThreeTimesAndTheMessageMarked) {
    MessagingTestRun run;
    run.SignUp("ana@example.com", "Ana");
    const std::string id = PushIdAt(1583482847219043);
    // The id is taken already: the rules refuse to overwrite a message.
    run.Backend().AdminPut("Message/" + id, {{"MessageId", id}, {"data", {{"message", "older"}, {"sender", "x"}}}, {"to", "y"}, {"from", "z"}});
    run.Push.Reply = ScriptedPush::Accepted(id);
    std::shared_ptr<Message> sent;
    run.Messaging().SendNewMessage("hello", [&](std::shared_ptr<Message> message) { sent = std::move(message); });
    // The explicit limit of 30 leaves room for the repeated attempts, as the callback comes only
    // after the last of them.
    ASSERT_TRUE(run.Backend().PumpUntil([&] { return sent != nullptr; }, 30));
    EXPECT_TRUE(sent->NotStored);
    EXPECT_EQ(LinesMentioning(run.Backend().Log(), "Saving Message/" + id + " failed"), std::size_t(FirebaseMessagingManager::kStoreAttempts));
    // The older text is still there, so no attempt overwrote the message that held the id first.
    EXPECT_EQ(run.Backend().AdminGet("Message/" + id)["data"]["message"], "older");
}

// The push carries only an id, a sender and the data entries. The name, the icon and "shop" as
// sender can come only from the stored record, since the push itself says "shop-token", and that
// tells the two sources apart.
TEST(MessagingReceive, AMessageStoredBeforeItsPushIsShownFromTheDatabase) {
    MessagingTestRun run;
    run.SignUp("ana@example.com", "Ana");
    const std::string id = PushIdAt(1583482847219043);
    run.Backend().AdminPut("Message/" + id, {{"MessageId", id},
                                             {"data", {{"message", "Yes, M is in stock"}, {"sender", "shop-token"}}},
                                             {"notification", {{"title", "New message from Dunmarel"}, {"body", "Yes"}, {"icon", "https://shop.example/logo.png"}}},
                                             {"to", "my-token"},
                                             {"from", "shop"},
                                             {"senderName", "Dunmarel"}});
    run.Messaging().OnMessageReceived(&run.Push, {id, "shop-token", {{"message", "Yes, M is in stock"}, {"sender", "shop-token"}}});
    ASSERT_TRUE(run.Backend().PumpUntil([&] { return !run.Chat.Shown.empty(); }));
    const auto& shown = *run.Chat.Shown[0];
    EXPECT_EQ(shown.senderName, "Dunmarel");
    EXPECT_EQ(shown.notification.icon, "https://shop.example/logo.png");
    EXPECT_EQ(shown.from, "shop");
    EXPECT_TRUE(run.Backend().Log().Contains("[FirebaseMessagingManager] Recieve Message: Yes, M is in stock"));
    // The first read finds the record, so no retry line is written.
    EXPECT_EQ(LinesMentioning(run.Backend().Log(), "Trying..."), 0u);
    EXPECT_EQ(LinesMentioning(run.Backend().Log(), "[Vibration] Vibrate"), 1u);
}

// Nothing is stored under the id, so the reads come back empty and the message is put together
// from the push. The lines are numbered from 0, so 0, 1 and 2 present once each and 3 absent make
// exactly three tries.
TEST(MessagingReceive, AMessageTheDatabaseNeverHasIsBuiltFromThePushAfterThreeEmptyReads) {
    MessagingTestRun run;
    const std::string me = run.SignUp("ana@example.com", "Ana");
    run.Messaging().RegistrationToken = "my-token";
    const std::string id = PushIdAt(1583482847219043);
    run.Messaging().OnMessageReceived(&run.Push, {id, "shop-sender", {{"message", "Only in the push"}, {"sender", "shop-token"}}});
    ASSERT_TRUE(run.Backend().PumpUntil([&] { return !run.Chat.Shown.empty(); }));
    for (const char* line : {"Trying...0", "Trying...1", "Trying...2"}) EXPECT_EQ(LinesMentioning(run.Backend().Log(), line), 1u) << line;
    EXPECT_EQ(LinesMentioning(run.Backend().Log(), "Trying...3"), 0u);
    const auto& shown = *run.Chat.Shown[0];
    EXPECT_EQ(shown.MessageId, id);
    EXPECT_EQ(shown.from, "shop-sender");
    // The push has no name for the sender, so its "from" value serves as both. The receiving side
    // is filled from this device: targetId is the signed-in user and "to" is its registration
    // token.
    EXPECT_EQ(shown.senderName, "shop-sender");
    EXPECT_EQ(shown.data.message, "Only in the push");
    EXPECT_EQ(shown.data.sender, "shop-token");
    EXPECT_EQ(shown.targetId, me);
    EXPECT_EQ(shown.to, "my-token");
}

// The data holds a sender but no "message" key. Such a push leaves no log line, no vibration and
// no row in the chat.
TEST(MessagingReceive, APushWithoutAMessageEntryIsDropped) {
    MessagingTestRun run;
    run.SignUp("ana@example.com", "Ana");
    run.Messaging().OnMessageReceived(&run.Push, {PushIdAt(1583482847219043), "shop", {{"sender", "shop-token"}}});
    // There is no event to wait for when nothing should happen, so a fixed time is run before
    // looking.
    run.Backend().Seconds(2);
    EXPECT_TRUE(run.Chat.Shown.empty());
    EXPECT_EQ(LinesMentioning(run.Backend().Log(), "Recieve Message"), 0u);
    EXPECT_EQ(LinesMentioning(run.Backend().Log(), "[Vibration] Vibrate"), 0u);
}

// The message has to be kept until someone signs in. No record is stored under its id, so the text
// shown afterwards comes from the push that arrived earlier.
TEST(MessagingReceive, AMessageArrivingWhileNobodyIsSignedInIsShownAfterTheNextSignIn) {
    MessagingTestRun run;
    const std::string id = PushIdAt(1583482847219043);
    run.Messaging().OnMessageReceived(&run.Push, {id, "shop", {{"message", "While you were away"}, {"sender", "shop-token"}}});
    run.Backend().Seconds(2);
    EXPECT_TRUE(run.Chat.Shown.empty());
    run.SignUp("ana@example.com", "Ana");
    ASSERT_TRUE(run.Backend().PumpUntil([&] { return !run.Chat.Shown.empty(); }));
    EXPECT_EQ(run.Chat.Shown[0]->data.message, "While you were away");
}

// Listens in two ways, on the manager's own event and through push_token, and both must hear each
// token. The later token replaces the earlier one.
TEST(MessagingTokens, EveryTokenIsKeptAndToldToTheListenersAlsoARefreshedOne) {
    MessagingTestRun run;
    std::vector<std::string> heard;
    run.Messaging().OnTokenRetrieved.AddListener([&](const std::string& token) { heard.push_back(token); });
    int profileSaves = 0;
    ASSERT_TRUE(push_token::AddTokenListener(run.Messaging(), [&] { ++profileSaves; })) << "the accounts service can listen";
    ASSERT_TRUE(run.Initialize());
    run.Push.OnTokenReceived.Invoke("first-token");
    run.Push.OnTokenReceived.Invoke("refreshed-token");
    // CurrentToken is empty in this run, so start-up adds no entry of its own and the two invoked
    // tokens are the whole list.
    EXPECT_EQ(heard, (std::vector<std::string>{"first-token", "refreshed-token"}));
    EXPECT_EQ(profileSaves, 2);
    EXPECT_EQ(run.Messaging().RegistrationToken, "refreshed-token");
    EXPECT_EQ(push_token::CurrentRegistrationToken(), "refreshed-token");
}

TEST(MessagingStartUp, TakesTheShopsTokenFromTheRemoteConfigurationAndHearsThePushClient) {
    BackendRunOptions options;
    const std::string shopToken = backend::push::MakeRegistrationToken();
    // Has to be filled in before the run is constructed, because the options are handed over in
    // its constructor.
    options.backendSettings = {{"remoteConfig", {{"server_messenger_token", shopToken}}}};
    MessagingTestRun run(options);
    // Present before start-up without OnTokenReceived being raised, so Initialize has to ask the
    // push client for it.
    run.Push.CurrentToken = "handed-over-before";
    // A differing value, to show that the remote configuration replaces the one already set.
    run.Messaging().ServerToken = "from-the-settings";
    ASSERT_TRUE(run.Initialize());
    EXPECT_EQ(run.Messaging().ServerToken, shopToken);
    EXPECT_EQ(run.Push.PermissionRequests, 1);
    EXPECT_EQ(run.Messaging().RegistrationToken, "handed-over-before");

    run.SignUp("ana@example.com", "Ana");
    // Raised on the push client's event instead of calling the manager directly, so it arrives
    // only if Initialize subscribed.
    run.Push.OnMessageReceived.Invoke({PushIdAt(1583482847219043), "shop", {{"message", "pushed"}, {"sender", "shop-token"}}});
    ASSERT_TRUE(run.Backend().PumpUntil([&] { return !run.Chat.Shown.empty(); }));
    EXPECT_EQ(run.Chat.Shown[0]->data.message, "pushed");
}

// Two pushes come before the service starts and one after it was started twice. All three must be
// shown, and a double subscription would show the third one twice.
TEST(MessagingStartUp, PushesDeliveredBeforeTheServiceStartsAreHandledOnceWhenItStartsAgainAndAgain) {
    MessagingTestRun run;
    run.SignUp("ana@example.com", "Ana");
    // Kept for this device while the app was closed, delivered as the push client connects.
    run.Push.OnMessageReceived.Invoke({PushIdAt(1583482847000001), "shop", {{"message", "first"}, {"sender", "shop-token"}}});
    run.Push.OnMessageReceived.Invoke({PushIdAt(1583482847000002), "shop", {{"message", "second"}, {"sender", "shop-token"}}});
    run.Backend().Seconds(1);
    EXPECT_TRUE(run.Chat.Shown.empty()) << "nothing is handled before the service starts";
    ASSERT_TRUE(run.Initialize());
    ASSERT_TRUE(run.Initialize()) << "a second start (the chat screen's test mode) subscribes no second time";
    run.Push.OnMessageReceived.Invoke({PushIdAt(1583482847000003), "shop", {{"message", "third"}, {"sender", "shop-token"}}});
    ASSERT_TRUE(run.Backend().PumpUntil([&] { return run.Chat.Shown.size() >= 3; }, 30));
    // The wait above ends at the third message; the extra time lets a duplicate arrive and spoil
    // the comparison.
    run.Backend().Seconds(2);
    std::vector<std::string> texts;
    for (const auto& shown : run.Chat.Shown) texts.push_back(shown->data.message);
    // The order is left open, but the matcher also checks the number of elements, so a repeated
    // text fails.
    EXPECT_THAT(texts, ::testing::UnorderedElementsAre("first", "second", "third")) << "each once";
}
