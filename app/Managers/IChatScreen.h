#pragma once
// The chat screen as the messaging service sees it: every message sent or
// received goes there, whether the screen is open or not. By default the
// chat panel of the GUI manager (defined with the panels).

#include <memory>

#include "app/Bases/RunService.h"
#include "app/Records/Message.h"

class IChatScreen {
public:
    virtual ~IChatScreen() = default;
    virtual void OnGetNewMessage(std::shared_ptr<Message> message) = 0;

    static IChatScreen& Default();
};
