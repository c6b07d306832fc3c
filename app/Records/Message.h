#pragma once
// A chat message. The same record is the body of the push request that
// delivers it and the JSON stored at Message/<MessageId>; its keys are the
// field names. Texts without a value are written as the empty text.

#include <cstdint>
#include <optional>
#include <string>

// The chat content.
struct MessageData {
    std::string message;
    std::string sender; // push registration token of the sending device

    template <class V>
    void Fields(V& v) {
        v("message", message);
        v("sender", sender);
    }
};

// The texts of the system notification on the receiving phone.
struct NotificationData {
    std::string title;
    std::string body;
    std::string icon; // the sender's profile picture address, or empty

    template <class V>
    void Fields(V& v) {
        v("title", title);
        v("body", body);
        v("icon", icon);
    }
};

struct Message {
    std::string MessageId; // given by the push service when the message was sent
    MessageData data;
    NotificationData notification;
    std::string to; // push registration token of the receiving device
    std::string from; // user id of the sending customer
    std::string senderName;
    std::string targetId; // user id of the receiving customer, for messages from a push payload

    // Not stored: a message that was sent but whose store kept failing. Not
    // part of the record's JSON.
    bool NotStored = false;

    const std::string& Id() const { return MessageId; }
    // The send time carried in the id, microseconds since 1970-01-01 UTC: the
    // id starts with a digit and its 16 characters from the third on are the
    // time in decimal. Nothing for an id not of that form.
    std::optional<std::int64_t> SendTimeMicroseconds() const;

    template <class V>
    void Fields(V& v) {
        v("MessageId", MessageId);
        v("data", data);
        v("notification", notification);
        v("to", to);
        v("from", from);
        v("senderName", senderName);
        v("targetId", targetId);
    }
};
