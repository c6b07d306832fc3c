#pragma once
// The shop's side of the chat, as command-line verbs:
//   chat list                    one line per customer: id, name, unread, last message
//   chat show CUSTOMER           the conversation, oldest first (it is read then)
//   chat reply CUSTOMER TEXT...  answer: the message is stored at Message/<id>
//                                first, then pushed under that id to the
//                                customer's device (their profile's
//                                MessengerRegistrationToken)
// CUSTOMER is an account id or the e-mail of a profile.
//
// A conversation is every stored message the customer wrote ("from" is their
// id) and every one the shop wrote to them ("from" is kShopSender, "targetId"
// their id), in the order of the send times their ids carry. What the shop
// has read is kept at ShopChatRead/<customer id> (the id of the newest
// message shown), a node no customer may read or write.

#include <iosfwd>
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

bool IsChatVerb(const std::string& verb);
// words: "chat" and what follows. 0 when done, 1 when it could not be done, 2 for a wrong use.
int RunChatVerb(ShopData& data, ShopPush& push, const ChatSender& sender, const std::vector<std::string>& words,
                std::ostream& out, std::ostream& err);

} // namespace backend::admin
