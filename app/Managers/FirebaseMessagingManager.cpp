#include "app/Managers/FirebaseMessagingManager.h"

#include <utility>

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/IChatScreen.h"
#include "app/Managers/PushMessagingService.h"
#include "app/Records/MessageCallback.h"
#include "app/Utilities/Utility.h"
#include "engine/json/Record.h"
#include "engine/text/Utf8.h"
#include "firebase/remoteconfig/RemoteConfigClient.h"
#include "platform/host/Vibration.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

constexpr std::size_t kBodyLength = 25;

FirebaseAuthenticationManager* Accounts() {
    return FirebaseAuthenticationManager::InstanceReady() ? FirebaseAuthenticationManager::Instance() : nullptr;
}

bool SomeoneSignedIn() {
    auto* auth = Accounts();
    return auth && auth->User;
}

// The first result's message id; empty when the reply names none.
std::string ReplyMessageId(const std::string& body) {
    try {
        auto reply = engine::json::FromJsonText<MessageCallback>(body);
        if (!reply || reply->results.empty()) return {};
        return reply->results.front().message_id;
    } catch (const std::exception&) {
        return {};
    }
}

// What a failed send reply says: the first result's error, else the status.
std::string SendFailureReason(const platform::HttpResponse& response) {
    if (!response.Error.empty()) return response.Error;
    try {
        auto reply = engine::json::ParseText(response.Body);
        if (reply.is_object()) {
            auto results = reply.find("results");
            if (results != reply.end() && results->is_array() && !results->empty()) {
                const auto& first = results->front();
                if (first.is_object() && first.contains("error") && first["error"].is_string()) return first["error"].get<std::string>();
            }
            auto error = reply.find("error");
            if (error != reply.end() && error->is_string()) return error->get<std::string>();
        }
    } catch (const std::exception&) {
    }
    return "the push service answered " + std::to_string(response.Status);
}

// One finished read of a message, shared with the callback so that a routine
// stopped while waiting leaves nothing dangling.
struct PendingRead {
    bool Done = false;
    std::optional<engine::Task<firebase::database::DataSnapshot>> Read;
};

} // namespace

void FirebaseMessagingManager::Configure(const MessagingSettings& settings) {
    ServerToken = settings.ServerToken;
    ApiUrl = settings.ApiUrl;
    ServerKey = settings.ServerKey;
}

void FirebaseMessagingManager::Awake() {
    Singleton::Awake();
    // The push client runs from the start of the app; what it delivers
    // before this service starts waits here.
    if (auto* push = push_messaging::Current())
        push->OnMessageReceived.AddListener(this, [this](const firebase::messaging::PushMessage& e) {
            if (!_subscribed) _arrivedBeforeStart.push_back(e);
        });
}

void FirebaseMessagingManager::Initialize() { StartRoutine(InitializeEnumerator()); }

engine::Routine FirebaseMessagingManager::InitializeEnumerator() {
    auto* push = push_messaging::Current();
    if (push && !_subscribed) {
        _subscribed = true;
        push->OnTokenReceived.AddListener(this, [this, push](const std::string& token) { OnTokenReceived(push, token); });
        push->OnMessageReceived.AddListener(this, [this, push](const firebase::messaging::PushMessage& e) { OnMessageReceived(push, e); });
        for (const auto& early : std::exchange(_arrivedBeforeStart, {})) OnMessageReceived(push, early);
    } else if (!push) {
        DebugLog("No push client in this run: no token, no messages");
    }
    if (FirebaseServices::IsConfigured()) ServerToken = FirebaseServices::RemoteConfig().GetString("server_messenger_token");
    if (push) {
        // Whatever the answer, the service goes on.
        auto permission = push->RequestPermission();
        co_await permission;
        // A token handed over before this service listened.
        if (RegistrationToken.empty() && !push->Token().empty()) OnTokenReceived(push, push->Token());
    }
    Singleton::Initialize();
}

void FirebaseMessagingManager::OnTokenReceived(const firebase::messaging::PushMessaging*, const std::string& token) {
    RegistrationToken = token;
    if (!OnTokenRetrieved.Empty()) OnTokenRetrieved.Invoke(RegistrationToken);
}

void FirebaseMessagingManager::OnMessageReceived(const firebase::messaging::PushMessaging*, const firebase::messaging::PushMessage& e) {
    const auto text = e.Data.find("message");
    if (text == e.Data.end()) {
        DebugLog("A push message without a \"message\" entry was dropped");
        return;
    }
    DebugLog("Recieve Message: " + text->second);
    StartRoutine(OnMessageRecievedEnumerator(e));
}

engine::Routine FirebaseMessagingManager::OnMessageRecievedEnumerator(firebase::messaging::PushMessage e) {
    platform::Vibration::Vibrate();
    auto message = std::make_shared<Message>();
    message->MessageId = e.MessageId;
    // Nobody signed in: the message waits for the next sign-in on this device.
    if (!SomeoneSignedIn()) {
        DebugLog("A message arrived while nobody is signed in; it is shown after the next sign-in");
        auto signedIn = engine::Until([] { return SomeoneSignedIn(); });
        co_await signedIn;
    }

    int tries = 0;
    std::optional<firebase::database::DataSnapshot> found;
    while (!found && tries < kEmptyReadsBeforeFallback) {
        auto pending = std::make_shared<PendingRead>();
        auto* database = FirebaseDatabaseManager::Instance();
        if (!database) co_return;
        database->LoadFromDatabase(
            *message,
            [pending](const engine::Task<firebase::database::DataSnapshot>* read) {
                pending->Done = true;
                if (read) pending->Read = *read;
            },
            nullptr);
        auto readDone = engine::Until([pending] { return pending->Done; });
        co_await readDone;
        if (!pending->Read) {
            // No reference could be made (an id that names no record): nothing to find.
            ++tries;
            continue;
        }
        const auto& read = *pending->Read;
        if (!read.IsCompletedSuccessfully()) {
            DebugLog(read.IsCanceled() ? std::string("Cancelled") : Utility::GetErrorString(read));
            // A faulted read is repeated; wait a frame so that a backend that
            // is down is not asked in a tight loop.
            co_await engine::NextFrame();
            continue;
        }
        if (read.Result().Exists()) found = read.Result();
        else DebugLog("Trying..." + std::to_string(tries++));
    }

    if (found) {
        try {
            engine::json::FromJson(found->Value(), *message);
        } catch (const std::exception& error) {
            DebugLog(std::string("The stored message does not read as JSON: ") + error.what());
        }
        DebugLog(engine::json::ToJsonText(*message));
    } else {
        message->MessageId = e.MessageId;
        message->from = e.From;
        message->senderName = e.From;
        message->data.message = e.Data["message"];
        message->data.sender = e.Data["sender"];
        if (auto* auth = Accounts(); auth && auth->ProfileData) message->targetId = auth->ProfileData->Id();
        message->to = RegistrationToken;
    }
    RunService<IChatScreen>::Current().OnGetNewMessage(message);
}

std::string FirebaseMessagingManager::NotificationBody(const std::string& text) {
    if (engine::utf8::Length(text) <= kBodyLength) return text;
    return text.substr(0, engine::utf8::OffsetOf(text, kBodyLength)) + "...";
}

std::shared_ptr<Message> FirebaseMessagingManager::NewOutgoingMessage(const std::string& text) const {
    auto message = std::make_shared<Message>();
    auto* auth = Accounts();
    const auto profile = auth ? auth->ProfileData : nullptr;
    const std::string name = profile ? profile->Username() : std::string("null");
    message->data.message = text;
    message->to = ServerToken;
    message->data.sender = RegistrationToken;
    message->notification.title = "New message from " + name;
    message->notification.body = NotificationBody(text);
    message->notification.icon = profile ? profile->ProfilePictureUrl() : std::string();
    message->from = profile ? profile->Id() : std::string("null");
    message->senderName = name;
    return message;
}

void FirebaseMessagingManager::SendNewMessage(std::string message, OnMessageSent onMessageSent, OnSendFailed onSendFailed) {
    StartRoutine(SendNewMessageEnumerator(std::move(message), std::move(onMessageSent), std::move(onSendFailed)));
}

engine::Routine FirebaseMessagingManager::SendNewMessageEnumerator(std::string text, OnMessageSent onSendMessageCompleted,
                                                                   OnSendFailed onSendFailed) {
    auto message = NewOutgoingMessage(text);
    const std::string json = engine::json::ToJsonText(*message);
    DebugLog(json);

    platform::HttpResponse response;
    auto* push = push_messaging::Current();
    if (!push) {
        response.Error = "there is no push service in this run";
    } else {
        auto request = push->Send(json, ServerKey);
        auto done = co_await request;
        if (done.IsCompletedSuccessfully()) response = done.Result();
        else response.Error = done.IsCanceled() ? std::string("Cancelled") : Utility::GetErrorString(done);
    }
    DebugLog(response.Error.empty() ? response.Body : response.Error);

    message->MessageId = response.Error.empty() ? ReplyMessageId(response.Body) : std::string();
    if (message->MessageId.empty()) {
        if (onSendFailed) onSendFailed(SendFailureReason(response));
        co_return;
    }

    // The message went out; its store is tried again a few times when it fails.
    double retryDelay = kFirstStoreRetryDelay;
    for (int attempt = 1;; ++attempt) {
        auto* database = FirebaseDatabaseManager::Instance();
        if (!database) break;
        auto stored = std::make_shared<std::optional<bool>>();
        database->SaveToDatabase(*message, [stored](const engine::Task<>& write) { *stored = write.IsCompletedSuccessfully(); });
        auto storeDone = engine::Until([stored] { return stored->has_value(); });
        co_await storeDone;
        if (**stored) {
            message->NotStored = false;
            break;
        }
        message->NotStored = true;
        if (attempt >= kStoreAttempts) {
            DebugLog("The message " + message->MessageId + " was sent but could not be stored after " + std::to_string(attempt) + " tries");
            break;
        }
        co_await engine::Wait(retryDelay);
        retryDelay *= 2;
    }
    if (onSendMessageCompleted) onSendMessageCompleted(message);
}
