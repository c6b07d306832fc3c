#pragma once
// One catalogue item in full: its picture, name, description and unit
// price, one row per size with the pieces still to be had and an entry for
// the pieces wanted, the running total, and the button that puts the choice
// into the cart ("Add to Cart") or changes the cart line it was opened for
// ("Update Cart"). Opened from a shop tile or a slideshow page (Show) and
// from a cart row (Edit); the back key closes it.
//
// Until the item's picture has arrived the picture areas show the
// placeholder; the picture takes its place as soon as it is there.

#include <memory>
#include <string>
#include <vector>

#include "app/Panels/BasePanel.h"
#include "engine/assets/Texture.h"

class CartItemData;
class SizeQuantityItem;
struct ShopItemData;
namespace engine {
class Button;
class Image;
class Text;
struct NamedTemplate;
} // namespace engine

enum class ChangeStatusEnum : int; // app/Bases/Database.h

class ShopItemDetailPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(ShopItemDetailPanel)

    engine::Ref<engine::Text> ItemNameText;
    engine::Ref<engine::Text> ItemDescriptionText;
    engine::Ref<engine::Text> ItemPriceText;
    engine::Ref<engine::Text> TotalValueText;
    engine::Ref<engine::Button> WishlistButton;
    engine::Ref<engine::Button> AddToCartButton;
    engine::Sprite NormalWishlistSprite;
    engine::Sprite WishlistedSprite;
    // What the picture areas show while the item has no picture.
    engine::Sprite PlaceholderSprite;
    std::vector<engine::Ref<engine::Image>> IconImageList;
    engine::Ref<engine::Object> SizeQuantityContentParent;

    void Initialize() override;
    // Shows the item for a new choice.
    void Show(const std::shared_ptr<ShopItemData>& data);
    // Shows the cart line's item with the line's pieces, for a change of them.
    void Edit(const std::shared_ptr<CartItemData>& data);
    // The rows' stock becomes what is still to be had (see SizeAvailability).
    void UpdateQuantity();
    // Refreshes the total text.
    void OnValueChanged();
    void OnWishlistButtonInteracted();
    // The wishlist button's look follows the current profile's wishlist.
    void OnWishlistCompleted();
    // Puts the entries into the cart; nothing when they come to 0.
    void AddToCart();
    // The back key closes the screen at once.
    void Update() override;

    const std::shared_ptr<ShopItemData>& Data() const { return _data; }
    const std::shared_ptr<CartItemData>& EditedLine() const { return _cartItemData; }
    const std::vector<engine::Ref<SizeQuantityItem>>& Rows() const { return _sizeQuantityItems; }
    // The entries' pieces times the unit price.
    int TotalPrice() const;

    // Opens the detail of an item on the registered screen; false (logged)
    // when there is no such screen.
    static bool Open(const std::shared_ptr<ShopItemData>& data);
    static bool OpenForEdit(const std::shared_ptr<CartItemData>& line);

private:
    // A pushed change of the shown item: its texts, sizes and what is left
    // follow at once, the customer's entries stay (within what is left); a
    // removed item closes the screen.
    void OnCatalogueChanged(const std::shared_ptr<ShopItemData>& record, ChangeStatusEnum status);
    void ShowTexts();
    void BuildRows();
    // What is left per size, and in an edited cart line its own pieces too.
    void ShowAvailability();
    void ShowPictures();
    void SetButtonLabel(const std::string& label);
    std::vector<int> Pieces() const;

    const engine::NamedTemplate* _rowTemplate = nullptr;
    std::shared_ptr<ShopItemData> _data;
    std::vector<engine::Ref<SizeQuantityItem>> _sizeQuantityItems;
    std::shared_ptr<CartItemData> _cartItemData;
    // The picture the picture areas show now.
    engine::Sprite _shownPicture;
};
