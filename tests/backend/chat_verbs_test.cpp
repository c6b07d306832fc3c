// The shop's chat verbs: conversations with their unread counts, a
// conversation shown (and read), and answers stored at Message/<id> before
// they are pushed to the customer's device, kept for it while no server runs
// and delivered at once to its open stream while one does.

#include <gtest/gtest.h>

#include <sstream>

#include "backend/admin/ChatVerbs.h"
#include "backend/admin/ShopData.h"
#include "backend/admin/ShopPush.h"
#include "backend/push/PushStore.h"
#include "backend/push/PushToken.h"
#include "tests/backend/server_test_support.h"

namespace backend::coretest {
namespace {

struct Outcome {
    int code;
    std::string out, err;
};

// The ids are made from this time, and the expected listings spell it out as text, so changing it
// means changing those strings too.
constexpr std::int64_t kT0 = 1798876800000000; // 2027-01-02 08:00:00 UTC, in microseconds

// MakeMessageId is given microseconds, hence the factor of a million. The test messages have no
// time field, so the times in the listings come from their ids: IdAt(90) shows as 08:01:30.
std::string IdAt(std::int64_t secondsAfter) { return push::MakeMessageId(kT0 + secondsAfter * 1000000); }

// A customer's message names its writer in "from" and leaves targetId empty. The shop's answers
// are the other way round: "from" is kShopSender and targetId names the customer, which is how an
// answer is put into the right conversation.
json CustomerMessage(const std::string& id, const std::string& uid, const std::string& text) {
    return {{"MessageId", id}, {"data", {{"message", text}, {"sender", "customer-device"}}}, {"to", "shop-device"},
            {"from", uid}, {"senderName", "Sari"}, {"targetId", ""}};
}

class ChatVerbsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sari's phone registered with an earlier server.
        push::PushStore store(dir.Path() / push::kPushFileName, [] { return kT0 / 1000; });
        // The same token goes into Sari's profile below; a reply finds the device through the
        // profile, and the push store has to know that token for the reply to be kept.
        sariDevice = store.Register("5a51");
        data = admin::OpenShopData(dir.Path());
        data->Set("/ProfileData/u1", json{{"_email", "sari@example.com"}, {"_userName", "Sari"},
                                           {"MessengerRegistrationToken", sariDevice}});
        // Budi has neither a name nor a device: the listing has to fall back to his address, and a
        // reply to him has to be refused.
        data->Set("/ProfileData/u2", json{{"_email", "budi@example.com"}});
        push = admin::OpenShopPush(dir.Path(), json::object(), "");
    }
    // Puts "chat" in front, so a test writes just the words after it. In the table of refusals,
    // words[1] is therefore the text or customer and not the subcommand.
    Outcome Chat(std::vector<std::string> words) {
        words.insert(words.begin(), "chat");
        std::ostringstream out, err;
        int code = admin::RunChatVerb(*data, *push, admin::ChatSender{"Dunmarel Shop", "http://pic/shop.png"}, words,
                                      out, err);
        return {code, out.str(), err.str()};
    }
    // Closes the push handle that Chat dereferences, so no Chat call may follow this one in a
    // test. Asking for what comes after 0 returns the pushes kept from the start.
    std::vector<push::PendingPush> KeptForSari() {
        push.reset(); // the verb's handle on the push file goes first
        push::PushStore store(dir.Path() / push::kPushFileName, [] { return kT0 / 1000; });
        return store.PendingAfter(sariDevice, 0);
    }

    // Declared before the handles that work inside it, so they are closed before the directory is
    // removed.
    TempDir dir;
    std::string sariDevice;
    std::unique_ptr<admin::ShopData> data;
    std::unique_ptr<admin::ShopPush> push;
};

TEST_F(ChatVerbsTest, ConversationsNewestFirstWithWhatTheShopHasNotRead) {
    EXPECT_EQ(Chat({"list"}).out, "no conversations\n");
    data->Set("/Message/" + IdAt(0), CustomerMessage(IdAt(0), "u1", "Is the batik shirt in M?"));
    json answer = CustomerMessage(IdAt(60), admin::kShopSender, "Yes, two left");
    answer["targetId"] = "u1";
    answer["senderName"] = "Dunmarel Shop";
    data->Set("/Message/" + IdAt(60), answer);
    // Written before Budi's earlier message at 90 seconds, yet u1 must be listed first: the order
    // goes by the time of the last message, not by which was stored last.
    data->Set("/Message/" + IdAt(120), CustomerMessage(IdAt(120), "u1", "Great,\tI will order one this evening after work"));
    data->Set("/Message/" + IdAt(90), CustomerMessage(IdAt(90), "u2", "Hello"));

    auto listed = Chat({"list"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    // Sari's unread count is 2 because the shop's own answer is not counted. The tab in her last
    // message becomes a space, since tabs separate the columns, and the text is cut after 40
    // characters.
    EXPECT_EQ(listed.out,
              "Customer\tName\tUnread\tLast message\n"
              "u1\tSari\t2\t2027-01-02 08:02:00 UTC customer: Great, I will order one this evening aft...\n"
              "u2\tbudi@example.com\t1\t2027-01-02 08:01:30 UTC customer: Hello\n");

    auto shown = Chat({"show", "sari@example.com"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    // Unlike the list, a shown conversation keeps the whole text, tab included, and runs oldest
    // first.
    EXPECT_EQ(shown.out,
              "conversation with Sari (u1)\n"
              "2027-01-02 08:00:00 UTC  Sari: Is the batik shirt in M?\n"
              "2027-01-02 08:01:00 UTC  Dunmarel Shop: Yes, two left\n"
              "2027-01-02 08:02:00 UTC  Sari: Great,\tI will order one this evening after work\n");
    EXPECT_NE(Chat({"list"}).out.find("u1\tSari\t0\t"), std::string::npos) << "shown is read";

    // Showing marks the conversation read up to that moment; a message that comes later counts
    // again, so the number is 1 and not 3 or 0.
    data->Set("/Message/" + IdAt(180), CustomerMessage(IdAt(180), "u1", "Thanks"));
    EXPECT_NE(Chat({"list"}).out.find("u1\tSari\t1\t2027-01-02 08:03:00 UTC customer: Thanks\n"), std::string::npos);
    // An id without a profile can still be shown, with the id standing in for the name. A reply to
    // such an id is refused.
    EXPECT_EQ(Chat({"show", "u3"}).out, "conversation with u3 (u3)\nno messages\n");
}

TEST_F(ChatVerbsTest, AnAnswerIsStoredAsTheAppsMessagesAreAndKeptForTheCustomersDevice) {
    struct Case {
        std::string text, body;
    };
    std::string accents;
    // Twenty-six characters of two bytes each, 52 bytes in all. The notice keeps 25 characters, so
    // the expected cut is at byte 50; a cut at byte 25 would split a character.
    for (int i = 0; i < 26; ++i) accents += "\xC3\xA9"; // é
    const std::vector<Case> cases = {
        {"Your order ships tomorrow", "Your order ships tomorrow"},          // 25 characters: as it is
        {"Your order ships tomorrow!", "Your order ships tomorrow..."},      // 26: cut
        {accents, accents.substr(0, 50) + "..."},                           // characters, not bytes
    };
    std::vector<std::string> ids;
    for (const auto& c : cases) {
        auto sent = Chat({"reply", "sari@example.com", c.text});
        ASSERT_EQ(sent.code, 0) << sent.err;
        // The output starts with "sent " and then the id, so the id begins at position 5 and runs
        // to the next space.
        const std::string id = sent.out.substr(5, sent.out.find(' ', 5) - 5);
        ASSERT_TRUE(push::IsWellFormedMessageId(id)) << sent.out;
        ids.push_back(id);
        // Just the notification's body is cut; data.message holds the full text. The address is
        // the token from the customer's profile, and the sender is the shop's own token.
        const json stored = data->Read("/Message/" + id);
        EXPECT_EQ(stored, (json{{"MessageId", id},
                                {"data", {{"message", c.text}, {"sender", push->ShopToken()}}},
                                {"notification", {{"title", "New message from Dunmarel Shop"}, {"body", c.body},
                                                  {"icon", "http://pic/shop.png"}}},
                                {"to", sariDevice},
                                {"from", admin::kShopSender},
                                {"senderName", "Dunmarel Shop"},
                                {"targetId", "u1"}}));
    }
    // Words after the customer are joined with a space, so an unquoted answer works too.
    EXPECT_EQ(Chat({"reply", "u1", "two", "words"}).code, 0);
    EXPECT_NE(Chat({"show", "u1"}).out.find("Dunmarel Shop: two words\n"), std::string::npos);

    // Three answers from the table and "two words" make four. The loop checks the first three,
    // whose ids were collected. Keep this after the last Chat call, because the push handle is
    // gone afterwards.
    auto kept = KeptForSari();
    ASSERT_EQ(kept.size(), 4u);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto delivery = json::parse(kept[i].message);
        EXPECT_EQ(delivery.value("message_id", ""), ids[i]) << "pushed under the id it is stored at";
        EXPECT_EQ(delivery["data"].value("message", ""), cases[i].text);
        EXPECT_EQ(delivery.value("from", ""), admin::kShopSender);
    }
}

TEST_F(ChatVerbsTest, AnAnswerThatCannotBeDeliveredIsNotStored) {
    // A well-formed token that no device has registered: the reply gets past the check for a
    // device and fails at the push itself.
    data->Set("/ProfileData/u3", json{{"_email", "gone@example.com"}, {"MessengerRegistrationToken", push::MakeRegistrationToken()}});
    struct Case {
        std::vector<std::string> words;
        int code;
        std::string err;
    };
    // Code 1 means the customer cannot be reached, 2 that the words are wrong. A blank text counts
    // as missing, and the long one is a single byte over the limit.
    const std::vector<Case> cases = {
        {{"reply", "nobody@example.com", "hi"}, 1, "no customer nobody@example.com\n"},
        {{"reply", "u9", "hi"}, 1, "no customer u9\n"},
        {{"reply", "u2", "hi"}, 1, "customer u2 has no device to reach yet (they have not signed in on one)\n"},
        {{"reply", "u3", "hi"}, 1, "not delivered to u3: NotRegistered\n"},
        {{"reply", "u1", "  "}, 2, "an answer needs a text\n"},
        {{"reply", "u1", std::string(admin::kMaxChatText + 1, 'a')}, 2, "an answer holds at most 3500 bytes\n"},
        {{"reply", "u1"}, 2, "usage: chat list | chat show CUSTOMER | chat reply CUSTOMER TEXT...\n"},
        {{"send"}, 2, "usage: chat list | chat show CUSTOMER | chat reply CUSTOMER TEXT...\n"},
    };
    for (const auto& c : cases) {
        auto outcome = Chat(c.words);
        EXPECT_EQ(outcome.code, c.code) << c.words[1];
        EXPECT_EQ(outcome.err, c.err) << c.words[1];
    }
    // Checked after the whole table: a message stored before its delivery was known to work would
    // be left behind here.
    EXPECT_TRUE(data->Read("/Message").is_null());
    EXPECT_TRUE(KeptForSari().empty());
}

// Against a running server: the answer reaches the device's open stream at
// once, and the customer finds it stored when the push arrives.
TEST(ChatVerbsOnServer, AnAnswerArrivesOnTheOpenStreamAlreadyStored) {
    TempDir dir;
    const auto data = dir.Path() / "data";
    RunningBackend backend(data, std::filesystem::path(DUNMAREL_SOURCE_DIR) / "config/database.rules.json");
    HttpClient client(backend.Port());
    auto [uid, idToken] = SignUp(client, "sari@example.com");
    auto registered = client.Send("POST", "/push/v1/register?key=local-api-key", json{{"installationId", "5a51"}}.dump());
    const std::string device = registered.Json().value("token", "");
    ASSERT_TRUE(push::IsWellFormedToken(device)) << registered.body;
    auto saved = client.Send("PUT", "/ProfileData/" + uid + ".json?auth=" + idToken,
                             json{{"_email", "sari@example.com"}, {"_userName", "Sari"}, {"MessengerRegistrationToken", device}}.dump());
    ASSERT_EQ(saved.status, 200) << saved.body;
    EventStream stream(backend.Port(), "/push/v1/stream?token=" + Encode(device));
    // Taking the opening event off first makes the next data on the stream the answer itself. The
    // stream has to be open before the reply for the push to arrive live.
    ASSERT_EQ(stream.NextData()->name, "open");

    auto shop = admin::OpenShopData(data);
    // OpenShopData was given just the data directory, so the running server has to be found from
    // there.
    ASSERT_FALSE(shop->ServerUrl().empty()) << "the verb goes through the running server";
    auto push = admin::OpenShopPush(data, json::object(), shop->ServerUrl());
    auto fetched = client.Send("POST", "/v1/projects/p/namespaces/firebase:fetch?key=local-api-key", "{}");
    // The shop's token must be the one the server hands to the app in its remote config, or
    // customers would write to a different device than the shop answers from.
    EXPECT_EQ(push->ShopToken(), fetched.Json()["entries"].value("server_messenger_token", ""));
    // A setting that is no token is ignored here as by the server.
    EXPECT_EQ(admin::OpenShopPush(data, json{{"remoteConfig", {{"server_messenger_token", "shop-phone"}}}}, shop->ServerUrl())->ShopToken(),
              push->ShopToken());

    std::ostringstream out, err;
    // A default ChatSender leaves the shop's name at Dunmarel, which the title and senderName
    // below rely on.
    ASSERT_EQ(admin::RunChatVerb(*shop, *push, admin::ChatSender{}, {"chat", "reply", uid, "Ready to ship"}, out, err), 0)
        << err.str();
    auto arrived = stream.NextData();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->name, "message");
    const std::string id = arrived->data.value("message_id", "");
    EXPECT_EQ(out.str(), "sent " + id + " to " + uid + "\n");
    EXPECT_EQ(arrived->data["data"].value("message", ""), "Ready to ship");
    EXPECT_EQ(arrived->data["notification"].value("title", ""), "New message from Dunmarel");

    // Read with the customer's own token, so the access rules must let them see an answer
    // addressed to them. The id is encoded because it can hold characters with a meaning in a URL.
    auto read = client.Send("GET", "/Message/" + Encode(id) + ".json?auth=" + idToken, "");
    ASSERT_EQ(read.status, 200) << read.body;
    EXPECT_EQ(read.Json().value("senderName", ""), "Dunmarel");
    EXPECT_EQ(read.Json().value("targetId", ""), uid);
}

} // namespace
} // namespace backend::coretest
