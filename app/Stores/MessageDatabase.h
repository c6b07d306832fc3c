#pragma once
// The chat messages: the synchronised collection of the node Message. Push
// message ids ("0:<16 digits>%...") order the conversation by send time.

#include "app/Bases/Database.h"
#include "app/Records/Message.h"

class MessageDatabase : public Database<Message> {
public:
    std::string_view ClassName() const override { return "MessageDatabase"; }
    std::string_view DisplayName() const override { return "your messages"; }
};
