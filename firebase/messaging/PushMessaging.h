#pragma once
// What the app uses of the push service: this device's registration token,
// the notifications of a new token and of an arrived push message, the
// permission request and the send endpoint. Every notification is invoked on
// the main thread in the task step of a frame, never from inside a call of
// this class.
//
// The client behind it (MessagingClient) registers this installation with
// the push service at Start, keeps the token in the private folder, holds
// one delivery stream open and reopens it with back-off when it drops. Tests
// of the app may put any implementation of this interface in its place.

#include <map>
#include <string>

#include "engine/events/ListenerList.h"
#include "engine/tasks/Task.h"
#include "platform/http/HttpResponse.h"

namespace firebase::messaging {

// One delivered push message.
struct PushMessage {
    std::string MessageId;                    // "0:<16 digits>%<hex>", as the send reply gave it
    std::string From;                         // the message's "from"; "" when it had none
    std::map<std::string, std::string> Data;  // the message's "data" entries (texts)
};

class PushMessaging {
public:
    virtual ~PushMessaging() = default;

    // This device's registration token; "" until the service has handed one over.
    virtual const std::string& Token() const = 0;

    // Asks to show notifications; on the desktop it completes at once with true.
    virtual engine::Task<bool> RequestPermission() = 0;

    // Posts messageJson (the message as the legacy send endpoint takes it:
    // "to", "data", "notification", ...) to the send endpoint. It carries
    // "Authorization: key=<serverKey>" when serverKey is not empty, else
    // "Authorization: Bearer <ID token>" of the signed-in account (the local
    // backend takes that for sends to the shop's device). Completes with the
    // reply whatever its status (the app reads results[0].message_id from a
    // 200 body); faults with NetworkRequestFailed when no answer came, with
    // NoSignedInUser when there is neither a key nor a signed-in account.
    virtual engine::Task<platform::HttpResponse> Send(std::string messageJson, std::string serverKey) = 0;

    // A token was handed over: at every start once registered, and again
    // after every refresh. Carries the token.
    engine::ListenerList<const std::string&> OnTokenReceived;
    // A push message for this device arrived. Each message arrives once, in
    // the order it was sent, also those sent while the device was away.
    engine::ListenerList<const PushMessage&> OnMessageReceived;
};

} // namespace firebase::messaging
