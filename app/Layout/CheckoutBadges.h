#pragma once
// The pictures of the payment and courier options: a wide badge in the
// option's colour (96 × 40, rounded) with a white icon in its middle ("bank",
// "truck", ...), drawn at start-up so that no picture file has to ship. A
// deployment can name pictures of the sprite list instead.

#include "engine/assets/Texture.h"
#include "engine/widgets/Color.h"

namespace CheckoutBadges {
// icon may be empty: the badge is then the colour alone.
engine::Sprite Badge(engine::Color color, const engine::Sprite& icon);
}
