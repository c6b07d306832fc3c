#pragma once
// The current profile's wishlist as the catalogue screens use it: the
// profile that the authentication service holds for the signed-in customer.

#include <functional>
#include <memory>
#include <string>

struct ShopItemData;

namespace CurrentWishlist {

// Whether the current profile's wishlist holds the item id; false while
// there is no current profile.
bool Contains(const std::string& itemId);
// While a Lookup lives, Contains answers from a set made once from the
// wishlist: for a pass over many tiles (a selection), which changes nothing
// on the wishlist.
class Lookup {
public:
    Lookup();
    ~Lookup();
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

private:
    bool _outermost;
};
// Adds the item to the current profile's wishlist or removes it, and saves
// the profile under the busy overlay; onCompleted runs once the save has
// finished.
void Toggle(const std::shared_ptr<ShopItemData>& item, std::function<void()> onCompleted);

} // namespace CurrentWishlist
