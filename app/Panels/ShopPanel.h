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
//
// The search field at the top filters the tiles of the selection as the
// customer types, by item name and description (app/Utilities/SearchText.h);
// when nothing matches, a line says so. A new selection starts without a
// search. The back key first closes the keyboard, then clears the search. A
// configured entry opens the panel on a search (ShowSearch): "kemeja" looks
// through the whole catalogue, "Male|kemeja" within the selection "Male".

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Panels/BasePanel.h"
#include "app/Utilities/SearchText.h"

class ShopItem;
enum class ChangeStatusEnum : int; // app/Bases/Database.h
struct ShopItemData;
namespace engine {
class InputField;
class Text;
struct NamedTemplate;
} // namespace engine

class ShopPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(ShopPanel)

    engine::Ref<engine::Object> ShopItemDataParent;
    engine::Ref<engine::Text> TitleText;
    std::vector<engine::Ref<ShopItem>> ShopItemList;
    engine::Ref<engine::InputField> SearchInputField;
    // "Tidak ada barang yang cocok": shown while a search finds no tile.
    engine::Ref<engine::Text> NoMatchText;
    // The title of a search over the whole catalogue.
    std::string EverythingTitle = "Semua Barang";

    void Initialize() override;
    // Shown: the top bar's title reads "SHOP".
    void SetActive(bool value) override;
    // Builds the tiles of the loaded catalogue.
    void OnDatabaseLoaded();
    // Shows the tiles of a selection, scrolled to the top.
    void SetCategory(const std::string& category);
    // Filters the tiles of the selection by the typed text; the field shows it.
    void SetSearch(const std::string& text);
    void ClearSearch() { SetSearch(""); }
    const std::string& SearchText() const { return _searchText; }
    // Shows this panel on a search: "query" over the whole catalogue,
    // "selection|query" within that selection.
    void ShowSearch(const std::string& argument);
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

    void OnEnable() override;
    void OnDisable() override;

private:
    void ScrollToTop();
    void CreateTile(const std::shared_ptr<ShopItemData>& record, bool counted);
    // Shows the record's tile when the selection and the search take it.
    void ApplyCategory(const std::shared_ptr<ShopItemData>& record) const;
    void ListenTo(const std::shared_ptr<ShopItemData>& record);
    void TakeSearch(const std::string& text);
    void ApplyToAll();
    void ShowNoMatchWhenEmpty();
    // While a search is shown, the back key clears it (BackKeyClearsSearch).
    void FollowBackKey();
    bool BackKeyClearsSearch() const;

    const engine::NamedTemplate* _shopItemTemplate = nullptr;
    int _counter = 0;
    // Reports of tiles of an earlier build are not counted.
    int _build = 0;
    enum class Selection { None, Everything, Wishlist, HotOffer, Category };
    Selection _selection = Selection::None;
    std::string _category;
    std::string _searchText;
    search_text::SearchQuery _query;
    // The record each tile was made for (or taken over by), by item id.
    std::map<std::string, std::shared_ptr<ShopItemData>, std::less<>> _tileRecords;
};
