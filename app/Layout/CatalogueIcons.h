#pragma once
// The app's own pictures, drawn at start-up so that no picture file has to
// ship: white icons meant to be tinted ("home", "hot", "cart", "order",
// "profile", "menu", "heart", "heart-outline", "men", "women", "chat",
// "contact", "logout", "bank", "truck") and the grey placeholder for a missing
// catalogue picture ("null"). A deployment can put pictures of the same
// names into the sprite list instead.

#include <string_view>

#include "engine/assets/Texture.h"

namespace CatalogueIcons {
// The picture of that name; nothing for an unknown name. The same object every call.
engine::Sprite Get(std::string_view name);
// The placeholder of a catalogue picture that is not there.
engine::Sprite Placeholder();
} // namespace CatalogueIcons
