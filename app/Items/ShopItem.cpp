/*
 * Keeps a tile's wishlist button in step with the profile: Refresh asks CurrentWishlist and picks
 * one of two looks, and both paths end in ShowWishlistLook.
 */
#include "app/Items/ShopItem.h"

#include "app/Items/CurrentWishlist.h"
#include "engine/core/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"

void ShopItem::Refresh() {
    if (CurrentWishlist::Contains(ShopDataId)) ActivateWishlistButton();
    else DeactivateWishlistButton();
}

void ShopItem::ActivateWishlistButton() {
    _wishlisted = true;
    ShowWishlistLook(WishlistedSprite);
}

void ShopItem::DeactivateWishlistButton() {
    _wishlisted = false;
    ShowWishlistLook(NormalWishlistSprite);
}

void ShopItem::ShowWishlistLook(const engine::Sprite& sprite) {
    // Looked up on first use and then kept; while no button is wired, the next call tries again.
    if (!_wishlistImage)
        if (auto* button = WishlistButton.Get()) _wishlistImage = button->GetObject()->GetComponent<engine::Image>();
    if (auto* image = _wishlistImage.Get(); image && image->GetSprite() != sprite) image->SetSprite(sprite);
}

// Changes the look alone, so the next Refresh puts back what the profile's wishlist says.
void ShopItem::ToggleWishlist() {
    if (_wishlisted) DeactivateWishlistButton();
    else ActivateWishlistButton();
}

engine::Button* ShopItem::TileButton() const { return GetObject()->GetComponent<engine::Button>(); }
