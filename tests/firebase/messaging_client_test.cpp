// The push client against the local backend: registration and the kept
// token, pushes arriving in order and each once (also across runs and after
// the backend restarts), a token the backend no longer knows, refresh, and
// sends with a server key or the signed-in account's ID token.

#include <gtest/gtest.h>

#include <vector>

#include "backend/push/PushToken.h"
#include "backend/push/ServerKeyFile.h"
#include "firebase/FirebaseError.h"
#include "firebase/auth/AuthClient.h"
#include "firebase/messaging/MessagingClient.h"
#include "firebase/remoteconfig/RemoteConfigClient.h"
#include "tests/firebase/FirebaseTestRun.h"

using firebase::messaging::MessagingClient;
using firebase::messaging::PushMessage;
using namespace firebasetest;

namespace {

// Each ClientRun uses this same id, so a later run registers as the same installation.
constexpr const char* kInstallation = "00112233445566778899aabbccddeeff";

// One run of the app's push client: the tokens and messages it heard.
struct ClientRun {
    // The listeners are added before Start, so the first token and the first messages cannot be
    // missed. The lists they fill are already built by then, since all members are constructed
    // before this body runs.
    ClientRun(const LocalBackend& server, const std::string& folder)
        : client(server.Config(), run.Scene, nullptr, folder, kInstallation) {
        client.OnTokenReceived.AddListener([this](const std::string& token) { tokens.push_back(token); });
        client.OnMessageReceived.AddListener([this](const PushMessage& message) { messages.push_back(message); });
        client.Start();
    }
    // Connections counts up over the life of the client. Asking for 2 therefore waits for a stream
    // opened after a break, and is not fooled by the old one still looking connected.
    bool WaitConnected(int connections = 1) {
        return run.RunUntil([&] { return client.IsConnected() && client.Connections() >= connections; }, 30);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        // A push without a "message" entry gives an empty text instead of being left out, so the
        // list stays as long as messages.
        for (const auto& m : messages) texts.push_back(m.Data.count("message") ? m.Data.at("message") : "");
        return texts;
    }
    // Must stand before client, whose constructor takes run.Scene.
    SceneRun run;
    MessagingClient client;
    std::vector<std::string> tokens;
    std::vector<PushMessage> messages;
};

class MessagingClientTest : public ::testing::Test {
protected:
    // Read from the backend's data folder at each call, so it also works while the server is
    // stopped.
    std::string ServerKey() const { return backend::push::ReadServerKey(server.DataDir()); }
    // Sends from the shop's side, with the server key.
    void Push(SceneRun& run, const std::string& to, const std::string& text) {
        // This client is never started; it only sends, under an installation id of its own.
        MessagingClient shop(server.Config(), run.Scene, nullptr, "", "ffee");
        nlohmann::json message = {{"to", to}, {"from", "shop"}, {"data", {{"message", text}, {"sender", "shop-token"}}}};
        auto sent = run.Await(shop.Send(message.dump(), ServerKey()));
        ASSERT_TRUE(sent.IsCompletedSuccessfully()) << MessageOf(sent);
        auto reply = nlohmann::json::parse(sent.Result().Body);
        // A completed request is not enough: the reply's own count must say that one message was
        // accepted.
        ASSERT_EQ(reply.value("success", 0), 1) << sent.Result().Body;
    }
    // The same path within a test, so two runs one after the other share the kept token.
    std::string Folder() const { return (data.Path() / "private").string(); }

    LocalBackend server;
    TempDir data;
};

TEST_F(MessagingClientTest, TheTokenIsHandedOverOnceKeptOwnerOnlyAndTheSameInTheNextRun) {
    std::string token;
    {
        // The block ends the first run before the second opens the same folder.
        ClientRun first(server, Folder());
        ASSERT_TRUE(first.run.RunUntil([&] { return !first.tokens.empty(); }));
        token = first.tokens[0];
        EXPECT_TRUE(backend::push::IsWellFormedToken(token)) << token;
        EXPECT_EQ(first.client.Token(), token);
        ASSERT_TRUE(first.WaitConnected());
        // Connecting must not hand the token over again.
        EXPECT_EQ(first.tokens.size(), 1u);
        // Readable and writable by the owner, with no rights for group or others.
        EXPECT_EQ(FileMode(std::filesystem::path(Folder()) / MessagingClient::kTokenFileName), 0600u);
    }
    server.Stop(); // the kept token is handed over even while the service is away
    ClientRun second(server, Folder());
    // With the server stopped, the token can only come from the folder the first run left behind.
    ASSERT_TRUE(second.run.RunUntil([&] { return !second.tokens.empty(); }));
    EXPECT_EQ(second.tokens, std::vector<std::string>{token});
    server.Start();
    ASSERT_TRUE(second.WaitConnected());
    // Leaves time for a second hand-over after the registration, which would make the list longer.
    second.run.RunFor(0.2);
    EXPECT_EQ(second.tokens, std::vector<std::string>{token}); // the same token is not handed over twice
}

TEST_F(MessagingClientTest, PushesArriveInOrderEachOnceAcrossRunsAndRestarts) {
    std::string token;
    {
        ClientRun first(server, Folder());
        ASSERT_TRUE(first.WaitConnected());
        token = first.client.Token();
        Push(first.run, token, "one");
        Push(first.run, token, "two");
        ASSERT_TRUE(first.run.RunUntil([&] { return first.messages.size() == 2; }));
        EXPECT_EQ(first.Texts(), (std::vector<std::string>{"one", "two"}));
        EXPECT_TRUE(backend::push::IsWellFormedMessageId(first.messages[0].MessageId)) << first.messages[0].MessageId;
        EXPECT_EQ(first.messages[0].From, "shop");
        EXPECT_EQ(first.messages[0].Data.at("sender"), "shop-token");
    }
    {
        // This scene only drives the sender. No client holds the token's stream, so the backend
        // has to keep both pushes until the next run.
        SceneRun away;
        Push(away, token, "three"); // while no client runs
        Push(away, token, "four");
    }
    ClientRun second(server, Folder());
    // Waits for at least two and then runs on, so that a repeated "one" or "two" from the earlier
    // run would show up in the comparison.
    ASSERT_TRUE(second.run.RunUntil([&] { return second.messages.size() >= 2; }));
    second.run.RunFor(0.2);
    EXPECT_EQ(second.Texts(), (std::vector<std::string>{"three", "four"}));

    server.Restart();
    ASSERT_TRUE(second.WaitConnected(2)) << "the stream reopens after the backend comes back";
    Push(second.run, token, "five");
    ASSERT_TRUE(second.run.RunUntil([&] { return second.messages.size() == 3; }));
    second.run.RunFor(0.2);
    // The earlier messages are not delivered again after the restart; only "five" is added.
    EXPECT_EQ(second.Texts(), (std::vector<std::string>{"three", "four", "five"}));
}

TEST_F(MessagingClientTest, ATokenTheServiceNoLongerKnowsIsReplacedAndHandedOver) {
    std::string token;
    {
        ClientRun first(server, Folder());
        ASSERT_TRUE(first.WaitConnected());
        token = first.client.Token();
    }
    LocalBackend other; // another backend: it never heard of the kept token
    ClientRun second(other, Folder());
    ASSERT_TRUE(second.WaitConnected());
    // The kept token is handed over first and the replacement second, so the app has to treat the
    // latest one as valid.
    ASSERT_EQ(second.tokens.size(), 2u);
    EXPECT_EQ(second.tokens[0], token);
    EXPECT_NE(second.tokens[1], token);
    EXPECT_EQ(second.client.Token(), second.tokens[1]);
}

TEST_F(MessagingClientTest, ARefreshHandsOverANewTokenAndTheOldOneStopsWorking) {
    ClientRun app(server, Folder());
    ASSERT_TRUE(app.WaitConnected());
    const std::string old = app.client.Token();
    auto refreshed = app.run.Await(app.client.RefreshToken());
    ASSERT_TRUE(refreshed.IsCompletedSuccessfully()) << MessageOf(refreshed);
    EXPECT_NE(refreshed.Result(), old);
    // The new token comes both as the task's result and through the listener.
    EXPECT_EQ(app.tokens.back(), refreshed.Result());
    // Makes sure that the client is connected after the refresh before something is pushed to the
    // new token.
    ASSERT_TRUE(app.run.RunUntil([&] { return app.client.IsConnected(); }));
    Push(app.run, refreshed.Result(), "to the new token");
    ASSERT_TRUE(app.run.RunUntil([&] { return app.messages.size() == 1; }));

    MessagingClient shop(server.Config(), app.run.Scene, nullptr, "", "ffee");
    auto toOld = app.run.Await(shop.Send(nlohmann::json{{"to", old}}.dump(), ServerKey()));
    ASSERT_TRUE(toOld.IsCompletedSuccessfully());
    // The send itself completes; the refusal of the old token stands in the entry for its
    // recipient.
    EXPECT_EQ(nlohmann::json::parse(toOld.Result().Body)["results"][0].value("error", ""), "NotRegistered");
}

TEST_F(MessagingClientTest, ACustomersIdTokenSendsToTheShopOnlyAndTheServerKeyAnywhere) {
    SceneRun run;
    firebase::auth::AuthClient auth(server.Config(), run.Scene, "");
    MessagingClient client(server.Config(), run.Scene, &auth, "", kInstallation);
    firebase::remoteconfig::RemoteConfigClient remote(server.Config(), run.Scene, "installation-1");
    ASSERT_TRUE(run.Await(remote.Fetch(0)).IsCompletedSuccessfully());
    run.Await(remote.Activate());
    // The shop's token comes from the remote config, which has to be fetched and activated before
    // it can be read.
    const std::string shop = remote.GetString("server_messenger_token");
    ASSERT_TRUE(backend::push::IsWellFormedToken(shop)) << shop;
    // A folder of its own gives this device a token of its own.
    ClientRun other(server, (data.Path() / "other").string());
    ASSERT_TRUE(other.WaitConnected());
    const std::string device = other.client.Token();

    auto to = [](const std::string& token) { return nlohmann::json{{"to", token}, {"data", {{"message", "hi"}}}}.dump(); };
    // Gives the entry for the single recipient, or a null value if the request failed or its
    // status is not 200.
    auto resultOf = [&](const engine::Task<platform::HttpResponse>& sent) {
        EXPECT_TRUE(sent.IsCompletedSuccessfully()) << MessageOf(sent);
        if (!sent.IsCompletedSuccessfully() || sent.Result().Status != 200) return nlohmann::json();
        return nlohmann::json::parse(sent.Result().Body)["results"][0];
    };

    // With neither a server key nor a signed-in account there is nothing to send with, so the call
    // fails with NoSignedInUser.
    EXPECT_EQ(CodeOf(run.Await(client.Send(to(shop), ""))), static_cast<int>(firebase::ErrorCode::NoSignedInUser));

    ASSERT_TRUE(run.Await(auth.SignUp("sender@example.com", "secret1")).IsCompletedSuccessfully());
    // The same call now goes through, because the empty key makes the client use the account's ID
    // token.
    auto toShop = resultOf(run.Await(client.Send(to(shop), "")));
    EXPECT_TRUE(backend::push::IsWellFormedMessageId(toShop.value("message_id", ""))) << toShop.dump();
    // The status is 200 here too, or resultOf would have given no entry; the refusal is in the
    // entry alone.
    auto toDevice = resultOf(run.Await(client.Send(to(device), "")));
    EXPECT_EQ(toDevice.value("error", ""), "MismatchSenderId") << toDevice.dump();
    // Gives a message that should not have been sent time to arrive.
    other.run.RunFor(0.2);
    EXPECT_TRUE(other.messages.empty()) << "a customer's ID token reaches no other device";

    auto withKey = resultOf(run.Await(client.Send(to(device), ServerKey())));
    EXPECT_TRUE(withKey.contains("message_id")) << withKey.dump();
    // The same text to the same device now arrives, so it was the credential that held it back
    // before.
    ASSERT_TRUE(other.run.RunUntil([&] { return other.messages.size() == 1; }));

    // A newly made key that this backend does not hold. The 401 comes back as a completed task
    // with its status, whereas a server that cannot be reached, as below, makes the task fail.
    auto wrongKey = run.Await(client.Send(to(device), backend::push::MakeServerKey()));
    ASSERT_TRUE(wrongKey.IsCompletedSuccessfully());
    EXPECT_EQ(wrongKey.Result().Status, 401);

    server.Stop();
    EXPECT_EQ(CodeOf(run.Await(client.Send(to(device), ServerKey()))),
              static_cast<int>(firebase::ErrorCode::NetworkRequestFailed));
}

TEST_F(MessagingClientTest, ThePermissionIsGrantedAtOnceOnTheDesktop) {
    SceneRun run;
    MessagingClient client(server.Config(), run.Scene, nullptr, "", kInstallation);
    auto permission = client.RequestPermission();
    // Checked without running a frame: the task must already be complete when the call returns.
    ASSERT_TRUE(permission.IsCompletedSuccessfully());
    EXPECT_TRUE(permission.Result());
}

} // namespace
