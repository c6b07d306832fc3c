/*
 * Supplies the two bubble pictures. Each getter asks the GUI manager for a sprite of its name and
 * falls back to a single opaque pixel of plain colour. The fallback is built once and shared,
 * while the lookup is repeated on each call, so a sprite that becomes available later still takes
 * over.
 */
#include "app/Layout/ChatBubbles.h"

#include <memory>
#include <string>

#include "app/Managers/GuiManager.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

engine::Sprite Plain(std::string name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto texture = std::make_shared<engine::Texture>();
    texture->Width = 1;
    texture->Height = 1;
    texture->Rgba = {r, g, b, 255};
    texture->Name = std::move(name);
    return texture;
}

engine::Sprite Configured(const char* name) {
    auto* gui = GuiManager::InstanceReady() ? GuiManager::Instance() : nullptr;
    return gui ? gui->GetSprite(name) : nullptr;
}

} // namespace

namespace ChatBubbles {

engine::Sprite Blue() {
    static const engine::Sprite drawn = Plain("BlueChatBubble", 0xD6, 0xE8, 0xFF);
    auto configured = Configured("BlueChatBubble");
    return configured ? configured : drawn;
}

engine::Sprite Green() {
    static const engine::Sprite drawn = Plain("GreenChatBubble", 0xDD, 0xF3, 0xDF);
    auto configured = Configured("GreenChatBubble");
    return configured ? configured : drawn;
}

} // namespace ChatBubbles
