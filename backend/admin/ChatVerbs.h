#pragma once
// The shop's side of the chat, as command-line verbs:
//   chat list                    one line per customer: id, name, unread, last message
//   chat show CUSTOMER           the conversation, oldest first (it is read then)
//   chat reply CUSTOMER TEXT...  answer: the message is stored at Message/<id>
//                                first, then pushed under that id to the
//                                customer's device (their profile's
//                                MessengerRegistrationToken)
// CUSTOMER is an account id or the e-mail of a profile. What is shown and
// sent follows ShopChat.

#include <iosfwd>
#include <string>
#include <vector>

#include "backend/admin/ShopChat.h"

namespace backend::admin {

bool IsChatVerb(const std::string& verb);
// words: "chat" and what follows. 0 when done, 1 when it could not be done, 2 for a wrong use.
int RunChatVerb(ShopData& data, ShopPush& push, const ChatSender& sender, const std::vector<std::string>& words,
                std::ostream& out, std::ostream& err);

} // namespace backend::admin
