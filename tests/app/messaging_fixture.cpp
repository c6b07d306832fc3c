#include "messaging_fixture.h"

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseRemoteConfigManager.h"
#include "app/Managers/PushMessagingService.h"
#include "firebase/FirebaseError.h"

namespace testing_app {

engine::Task<bool> ScriptedPush::RequestPermission() {
    ++PermissionRequests;
    engine::TaskCompletionSource<bool> answer;
    answer.SetResult(true);
    return answer.GetTask();
}

engine::Task<platform::HttpResponse> ScriptedPush::Send(std::string messageJson, std::string serverKey) {
    // Recorded before the reply is chosen, so held and failed posts are listed too.
    Posts.push_back({std::move(messageJson), std::move(serverKey)});
    if (HoldReplies) {
        _held.emplace_back(engine::TaskCompletionSource<platform::HttpResponse>(), Reply);
        return _held.back().first.GetTask();
    }
    // With no Reply set, the post fails as a lost network would, instead of getting a response.
    if (!Reply) return engine::Task<platform::HttpResponse>::FromFailure(firebase::MakeFailure(firebase::ErrorCode::NetworkRequestFailed, "no answer"));
    engine::TaskCompletionSource<platform::HttpResponse> reply;
    reply.SetResult(*Reply);
    return reply.GetTask();
}

void ScriptedPush::ReleaseReplies() {
    // The list is emptied before any task completes. Should completing one lead to another Send,
    // that post joins the fresh list and waits for the next release, and this loop is not
    // disturbed.
    auto held = std::move(_held);
    _held.clear();
    for (auto& [source, reply] : held) {
        if (reply) source.SetResult(*reply);
        else source.SetFailure(firebase::MakeFailure(firebase::ErrorCode::NetworkRequestFailed, "no answer"));
    }
}

platform::HttpResponse ScriptedPush::Accepted(const std::string& messageId) {
    platform::HttpResponse response;
    response.Status = 200;
    response.Body = R"({"multicast_id":1,"success":1,"failure":0,"results":[{"message_id":")" + messageId + R"("}]})";
    return response;
}

platform::HttpResponse ScriptedPush::Refused(const std::string& error) {
    platform::HttpResponse response;
    // A refusal also has status 200; only the body tells it from an accepted post.
    response.Status = 200;
    response.Body = R"({"multicast_id":1,"success":0,"failure":1,"results":[{"error":")" + error + R"("}]})";
    return response;
}

MessagingTestRun::MessagingTestRun(BackendRunOptions options) : _backend(std::make_unique<BackendTestRun>(std::move(options))) {
    _backend->InitializeDatabaseManager();
    push_messaging::Install(&Push);
    RunService<IChatScreen>::Install(&Chat);
    _backend->App().Scene().Root().CreateChild("FirebaseMessagingManager")->AddComponent<FirebaseMessagingManager>();
    // Found (and registered as the run's one) the way the app's services find it.
    _messaging = FirebaseMessagingManager::Instance();
}

MessagingTestRun::~MessagingTestRun() {
    // Push and Chat are members of this run, so the global pointers are cleared before they are
    // destroyed.
    push_messaging::Install(nullptr);
    RunService<IChatScreen>::Install(nullptr);
}

std::string MessagingTestRun::SignUp(const std::string& email, const std::string& userName) {
    const std::string id = _backend->SignUp(email);
    ProfileUpdate update;
    update.UserName = userName;
    update.ProfilePictureUrl = "https://pictures.example/" + userName + ".png";
    FirebaseAuthenticationManager::Instance()->ProfileData->ApplyUpdate(update);
    return id;
}

// Remote config is fetched first and messaging starts only after it; false means one of the two
// did not report in time. Each listener is added before its Initialize, so an event raised at once
// is still heard.
bool MessagingTestRun::Initialize() {
    if (!_remote) _remote = _backend->App().Scene().Root().CreateChild("FirebaseRemoteConfigManager")->AddComponent<FirebaseRemoteConfigManager>();
    auto* remote = _remote;
    bool fetched = false;
    remote->OnInitialized().AddListener([&] { fetched = true; });
    remote->Initialize();
    if (!_backend->PumpUntil([&] { return fetched; })) return false;
    bool ready = false;
    _messaging->OnInitialized().AddListener([&] { ready = true; });
    _messaging->Initialize();
    return _backend->PumpUntil([&] { return ready; });
}

std::string PushIdAt(long long micros, const std::string& tail) {
    // Padded with zeros to 16 digits: 5 gives 0:0000000000000005% and the tail. The number must
    // not be longer than 16 digits.
    std::string digits = std::to_string(micros);
    return "0:" + std::string(16 - digits.size(), '0') + digits + "%" + tail;
}

} // namespace testing_app
