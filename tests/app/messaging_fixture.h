#pragma once
// The messaging service against the real local backend (database, accounts,
// remote configuration) with a push client of the test's own: it records
// what is posted, answers with a scripted reply, and hands over tokens and
// messages when the test says so. The chat screen is a list the test reads.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Managers/FirebaseMessagingManager.h"
#include "app/Managers/IChatScreen.h"
#include "backend_fixture.h"

class FirebaseRemoteConfigManager;

namespace testing_app {

class ScriptedPush final : public firebase::messaging::PushMessaging {
public:
    struct Post {
        std::string Json;
        std::string ServerKey;
    };
    std::string CurrentToken;
    std::vector<Post> Posts;
    // The reply of the next sends; a network failure when empty.
    std::optional<platform::HttpResponse> Reply;
    int PermissionRequests = 0;
    // Replies wait until ReleaseReplies, as those of a real service would.
    bool HoldReplies = false;
    void ReleaseReplies();

    const std::string& Token() const override { return CurrentToken; }
    engine::Task<bool> RequestPermission() override;
    engine::Task<platform::HttpResponse> Send(std::string messageJson, std::string serverKey) override;

    // The reply of a push service that accepted the message under that id.
    static platform::HttpResponse Accepted(const std::string& messageId);
    // The reply for a target it does not know.
    static platform::HttpResponse Refused(const std::string& error);

private:
    std::vector<std::pair<engine::TaskCompletionSource<platform::HttpResponse>, std::optional<platform::HttpResponse>>> _held;
};

class RecordingChatScreen final : public IChatScreen {
public:
    std::vector<std::shared_ptr<Message>> Shown;
    void OnGetNewMessage(std::shared_ptr<Message> message) override { Shown.push_back(std::move(message)); }
};

class MessagingTestRun {
public:
    explicit MessagingTestRun(BackendRunOptions options = {});
    ~MessagingTestRun();

    BackendTestRun& Backend() { return *_backend; }
    FirebaseMessagingManager& Messaging() { return *_messaging; }
    ScriptedPush Push;
    RecordingChatScreen Chat;

    // A new account with that name, signed in; returns its user id.
    std::string SignUp(const std::string& email, const std::string& userName);
    // Runs Initialize as the loading queue does; true once it reported ready.
    bool Initialize();

private:
    std::unique_ptr<BackendTestRun> _backend;
    FirebaseMessagingManager* _messaging = nullptr;
    FirebaseRemoteConfigManager* _remote = nullptr;
};

// A push message id carrying that send time (microseconds).
std::string PushIdAt(long long micros, const std::string& tail = "a1");

} // namespace testing_app
