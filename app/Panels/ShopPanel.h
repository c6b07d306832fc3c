#pragma once
// The catalogue screen: one tile per catalogue record, built when the
// catalogue has loaded, filtered by the selection chosen from the home
// screen, the side menu or the bottom bar:
//   "Wishlist"  - the items on the current profile's wishlist
//   "Hot Offer" - the hot offers (Favorite)
//   any other   - the items of that category (compared without regard to
//                 case) that are not hot offers
// The busy overlay covers the screen while the tiles' pictures arrive; once
// every tile has reported, the home screen's slideshow is built.
//
// Pushed changes after the tiles were built: a changed record takes over the
// tile of its id (texts refreshed, picture fetched again when its address
// changed) and the current selection is applied to it; a removed record's
// tile goes; a record that has no tile yet gets one at the end.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Panels/BasePanel.h"

class ShopItem;
enum class ChangeStatusEnum : int; // app/Bases/Database.h
struct ShopItemData;
namespace engine {
class Text;
struct NamedTemplate;
} // namespace engine

class ShopPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(ShopPanel)

    engine::Ref<engine::Object> ShopItemDataParent;
    engine::Ref<engine::Text> TitleText;
    std::vector<engine::Ref<ShopItem>> ShopItemList;

    void Initialize() override;
    // Shown: the top bar's title reads "SHOP".
    void SetActive(bool value) override;
    // Builds the tiles of the loaded catalogue.
    void OnDatabaseLoaded();
    // Shows the tiles of a selection, scrolled to the top.
    void SetCategory(const std::string& category);
    // One report of a tile whose picture fetch has ended.
    void CheckItemShop();
    void OnShopItemInteracted(engine::Ref<ShopItem> shopItem, std::shared_ptr<ShopItemData> data);
    void OnWishlistButtonInteracted(engine::Ref<ShopItem> shopItem, std::shared_ptr<ShopItemData> data);
    // A pushed change or removal of a catalogue record.
    void OnCatalogueChanged(const std::shared_ptr<ShopItemData>& record, ChangeStatusEnum status);

    const std::string& Category() const { return _category; }
    int Counter() const { return _counter; }
    // The title shown for a selection: "Men Wear" for exactly "Male", "Women
    // Wear" for exactly "Female", otherwise the selection itself.
    static std::string TitleFor(const std::string& category);

private:
    void ScrollToTop();
    void CreateTile(const std::shared_ptr<ShopItemData>& record, bool counted);
    void ApplyCategory(const std::shared_ptr<ShopItemData>& record) const;
    void ListenTo(const std::shared_ptr<ShopItemData>& record);

    const engine::NamedTemplate* _shopItemTemplate = nullptr;
    int _counter = 0;
    // Reports of tiles of an earlier build are not counted.
    int _build = 0;
    enum class Selection { None, Wishlist, HotOffer, Category };
    Selection _selection = Selection::None;
    std::string _category;
    // The record each tile was made for (or taken over by), by item id.
    std::map<std::string, std::shared_ptr<ShopItemData>, std::less<>> _tileRecords;
};
