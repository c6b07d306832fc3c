#pragma once
// The two chat bubbles, drawn at start-up so that no picture file has to
// ship: "BlueChatBubble" for the customer's own messages and
// "GreenChatBubble" for the shop's. A deployment can put pictures of the
// same names into the sprite list instead.

#include "engine/assets/Texture.h"

namespace ChatBubbles {
engine::Sprite Blue();
engine::Sprite Green();
} // namespace ChatBubbles
