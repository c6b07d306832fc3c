#pragma once
// The shop's side of the chat over its data: the conversations with their
// unread counts, marking one read, and answering a customer. The chat verbs
// and the console both work through these.
//
// A conversation is every stored message the customer wrote ("from" is their
// id) and every one the shop wrote to them ("from" is kShopSender, "targetId"
// their id), in the order of the send times their ids carry. What the shop
// has read is kept at ShopChatRead/<customer id> (the id of the newest
// message shown), a node no customer may read or write.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/admin/ShopData.h"
#include "backend/admin/ShopPush.h"

namespace backend::admin {

// The "from" of the shop's messages (no account id has this form).
inline constexpr const char* kShopSender = "shop";
// The longest answer, in bytes: with the notification it fits one push.
inline constexpr std::size_t kMaxChatText = 3500;

// Who the shop is in its messages: the backend settings' "shop" section
// ("name", "pictureUrl").
struct ChatSender {
    std::string name = "Dunmarel";
    std::string pictureUrl;
};
ChatSender ChatSenderOf(const nlohmann::json& settings);

struct ChatLine {
    std::string id;
    nlohmann::json message;
    bool fromShop = false;
};

struct Conversation {
    std::vector<ChatLine> lines; // oldest first
    int unread = 0;
};

// customer id -> their conversation.
std::map<std::string, Conversation> Conversations(ShopData& data);

// The account id of a customer named by id or by the e-mail of their
// profile; empty when there is none.
std::string ChatCustomerId(ShopData& data, const std::string& who);

// The send time a message id carries ("0:" + 16 digits of microseconds + ...); 0 when it carries none.
std::int64_t SentMicros(const std::string& id);
// The text of a stored message.
std::string ChatText(const nlohmann::json& message);
// The name a customer goes by: their profile's name, else its e-mail, else the id.
std::string CustomerName(const nlohmann::json& profile, const std::string& id);

void MarkChatRead(ShopData& data, const std::string& customer, const std::string& newestId);

// Why an answer cannot be sent as it is; empty when it can.
std::string ChatReplyProblem(const std::string& text);

struct ChatReplyOutcome {
    std::string messageId; // the stored and delivered message; empty when not sent
    std::string error;     // why not
};

// Stores the answer at Message/<id> first (so the customer's app finds it at
// its first look), then pushes it under that id to the customer's device
// (their profile's MessengerRegistrationToken); an answer the device never
// gets is removed again. The conversation is then read up to it.
ChatReplyOutcome SendChatReply(ShopData& data, ShopPush& push, const ChatSender& sender, const std::string& customer,
                               const std::string& text);

} // namespace backend::admin
