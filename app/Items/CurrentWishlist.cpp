/*
 * Answers wishlist questions from the signed-in profile, either by a linear search or, while a
 * Lookup lives, from one shared hash set. Toggle hands the change and the save to ProfileData.
 */
#include "app/Items/CurrentWishlist.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Records/ProfileData.h"
#include "app/Records/ShopItemData.h"

namespace {

const std::vector<std::string>* Wishlist() {
    // InstanceReady is asked first because Instance() would create the service when none exists.
    auto* auth = FirebaseAuthenticationManager::InstanceReady() ? FirebaseAuthenticationManager::Instance() : nullptr;
    return auth && auth->ProfileData ? &auth->ProfileData->WishlistItemId : nullptr;
}

// The set of the outermost live Lookup; empty while none lives.
std::optional<std::unordered_set<std::string_view>>& LookupSet() {
    static std::optional<std::unordered_set<std::string_view>> set;
    return set;
}

} // namespace

// Only the outermost Lookup fills and clears the set; a nested one leaves both to it.
CurrentWishlist::Lookup::Lookup() : _outermost(!LookupSet().has_value()) {
    if (!_outermost) return;
    // The set holds views into the wishlist's strings, so the list must stay unchanged until the
    // Lookup ends.
    auto& set = LookupSet().emplace();
    if (const auto* wishlist = Wishlist()) set.insert(wishlist->begin(), wishlist->end());
}

CurrentWishlist::Lookup::~Lookup() {
    if (_outermost) LookupSet().reset();
}

bool CurrentWishlist::Contains(const std::string& itemId) {
    if (const auto& set = LookupSet()) return set->contains(itemId);
    const auto* wishlist = Wishlist();
    return wishlist && std::find(wishlist->begin(), wishlist->end(), itemId) != wishlist->end();
}

void CurrentWishlist::Toggle(const std::shared_ptr<ShopItemData>& item, std::function<void()> onCompleted) {
    if (!item) return;
    ProfileData::WishlistItem(*item, std::move(onCompleted));
}
