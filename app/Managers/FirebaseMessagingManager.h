#pragma once
// The chat between the customer and the shop over push messages.
//
// Sending: the message record is posted to the push service's send endpoint
// with the shop's device token as target; the reply carries the push
// message id, under which the message is then stored (Message/<MessageId>)
// and handed to the chat screen. A send that fails is told to the caller,
// which keeps the text. A store that fails is tried again a few times; a
// message still not stored is handed over marked as such.
//
// Receiving: a push message is looked up in the database by its id (three
// empty reads at most; a faulted read is logged and repeated); when it is not
// found it is built from the push payload. Either way the chat screen gets
// it. A push that arrives while nobody is signed in waits for the next
// sign-in on this device.
//
// The request goes out with "Authorization: key=<ServerKey>" when a server
// key is configured (a hosted project may keep one in its settings), and
// otherwise with the signed-in customer's ID token ("Bearer"), which the local
// push service accepts for messages to the shop's device only: the app then
// carries no key that could push to any device.
//
// Everything runs on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Bases/Singleton.h"
#include "app/Records/Message.h"
#include "engine/events/ListenerList.h"
#include "engine/routines/Routine.h"
#include "firebase/messaging/PushMessaging.h"

// Settings of section "FirebaseMessagingManager" (and the project's push
// endpoint address, which the push client posts to).
struct MessagingSettings {
    std::string ServerToken; // the shop's device token before the remote value replaces it
    std::string ApiUrl;      // the send endpoint, ".../fcm/send"
    std::string ServerKey;   // secret; empty: send with the customer's ID token
};

class FirebaseMessagingManager : public Singleton<FirebaseMessagingManager> {
public:
    static constexpr std::string_view FullTypeName = "FirebaseMessagingManager";
    using OnMessageSent = std::function<void(std::shared_ptr<Message>)>;
    // Why a send did not go out (the reply's error, or the network failure).
    using OnSendFailed = std::function<void(const std::string& reason)>;

    // How often a sent message's store is tried in all, and the wait (scaled
    // seconds) before the second try; each further wait is twice as long.
    static constexpr int kStoreAttempts = 3;
    static constexpr double kFirstStoreRetryDelay = 0.5;
    // How many empty reads of a received message make it be built from the push payload.
    static constexpr int kEmptyReadsBeforeFallback = 3;

    // --- fields, in declaration order ---
    engine::ListenerList<const std::string&> OnTokenRetrieved;
    std::string ServerToken;
    std::string RegistrationToken;
    std::string ApiUrl;
    std::string ServerKey;

    void Configure(const MessagingSettings& settings);

    // Subscribes to the push client (once, however often it runs), takes the
    // shop's token from the remote configuration ("server_messenger_token"),
    // asks for the notification permission and reports ready. Pushes the
    // client delivered before (those kept for this device while the app was
    // closed come as soon as it starts) are handled then, in their order.
    void Initialize() override;
    void Awake() override;

    // The push client handed over this device's token / a push message arrived.
    void OnTokenReceived(const firebase::messaging::PushMessaging* sender, const std::string& token);
    void OnMessageReceived(const firebase::messaging::PushMessaging* sender, const firebase::messaging::PushMessage& e);

    void SendNewMessage(std::string message, OnMessageSent onMessageSent, OnSendFailed onSendFailed = nullptr);
    engine::Routine SendNewMessageEnumerator(std::string message, OnMessageSent onSendMessageCompleted,
                                             OnSendFailed onSendFailed = nullptr);
    engine::Routine OnMessageRecievedEnumerator(firebase::messaging::PushMessage e);

    // The record a send posts for that text, before it has an id.
    std::shared_ptr<Message> NewOutgoingMessage(const std::string& text) const;
    // The first 25 characters (UTF-8 aware) and "..." when the text is longer.
    static std::string NotificationBody(const std::string& text);

private:
    engine::Routine InitializeEnumerator();

    bool _subscribed = false;
    std::vector<firebase::messaging::PushMessage> _arrivedBeforeStart;
};
