/*
 * Builds the signed-in frame for the catalogue tests and gives them short ways to fill it, look
 * into it and press its buttons. The constructor registers layouts and settings, hands the
 * templates to the GUI and initializes it last; the panel accessors and path lookups depend on
 * that order. Tests then make records with Item and pass them to LoadCatalogue, whose listeners
 * bring the panels up to date. The records live in the shared catalogue store, from which
 * VisibleTiles reads back what is shown.
 */
#include "catalogue_fixture.h"

#include <stdexcept>

#include "app/Items/ShopItem.h"
#include "app/Layout/PanelSettings.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/BottomPanel.h"
#include "app/Panels/HomePanel.h"
#include "app/Panels/ShopPanel.h"
#include "app/Panels/TopPanel.h"
#include "app/Records/ShopItemData.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Templates.h"

namespace testing_app {

// Tests rely on the names, the positions and the counts in this text: object paths use ItemName
// and MenuName, and some tests change entries by index. The ordered JSON type keeps object keys in
// the order written here.
nlohmann::ordered_json CatalogueSettings() {
    return nlohmann::ordered_json::parse(R"({
      "MoreDetailPanel": {"MoreDetailItemList": [
        {"ItemName": "Men Wear", "OnClickEvent": [{"Action": "TopPanel.ShowShopPanel", "Argument": "Male"}]},
        {"ItemName": "Wishlist", "OnClickEvent": [{"Action": "TopPanel.ShowWishlistPanel"}]},
        {"ItemName": "Chat", "IsCounter": true, "OnClickEvent": [{"Action": "TopPanel.ShowMessenger"}]},
        {"ItemName": "My Orders", "OnClickEvent": [{"Action": "TopPanel.ShowOrder"}]}
      ]},
      "BottomPanel": {"DefaultButtonColor": "#111111", "SelectedButtonColor": "#EE0000", "ButtonList": [
        {"MenuName": "Home", "IconSprite": "home"},
        {"MenuName": "Shop", "IconSprite": "hot", "OnClickEvent": [{"Action": "BottomPanel.ShowHotOffer"}]},
        {"MenuName": "Cart", "IconSprite": "cart", "IsCounter": true}
      ]},
      "HomePanel": {"ContentItemTemplateName": "ContentItem", "ContentItemDataList": [
        {"Title": "Women", "Icon": "women", "OnContentInteracted": [{"Action": "HomePanel.ShowShopPanel", "Argument": "Female"}]},
        {"Title": "Wishlist", "Icon": "heart", "OnContentInteracted": [{"Action": "HomePanel.ShowWishlistPanel"}]}
      ]}
    })");
}

// The favorite flag is what marks a hot offer. The name follows from the id, so "M1" becomes "Item
// M1".
std::shared_ptr<ShopItemData> Item(const std::string& id, const std::string& category, bool favorite, int price) {
    auto item = std::make_shared<ShopItemData>();
    item->ItemId = id;
    item->ItemName = "Item " + id;
    item->ItemCategory = category;
    item->Favorite = favorite;
    item->ItemPrice = price;
    return item;
}

// The steps depend on each other: layouts must be registered before their templates can be looked
// up, and settings, templates and extra panels must be in place before InitializeGui.
CatalogueRun::CatalogueRun(nlohmann::ordered_json settings, std::function<void(AppTestRun&)> addPanels) {
    RegisterAllLayouts();
    PanelSettings::SetForRun(settings);
    auto& registry = engine::TemplateRegistry::Global();
    // Each name here and in the next list must be one that RegisterAllLayouts provides, because
    // the result of Find is dereferenced at once.
    for (const char* name : {"ShopItem", "ContentItem", "SlideshowItem", "MoreDetailButton", "BottomPanelButton"})
        _app.Gui().TemplateList.push_back(*registry.Find(name));
    for (const char* name : {"HomePanel", "ShopPanel", "BottomPanel", "TopPanel", "BusyPanel", "FaderPanel"})
        _app.Gui().PanelTemplates.push_back(*registry.Find(name));
    // Calling an empty std::function would throw, and the default argument is an empty one.
    if (addPanels) addPanels(_app);
    _app.InitializeGui();
}

TopPanel& CatalogueRun::Top() { return *_app.Gui().GetPanel<TopPanel>(); }
BottomPanel& CatalogueRun::Bottom() { return *_app.Gui().GetPanel<BottomPanel>(); }
HomePanel& CatalogueRun::Home() { return *_app.Gui().GetPanel<HomePanel>(); }
ShopPanel& CatalogueRun::Shop() { return *_app.Gui().GetPanel<ShopPanel>(); }

// Paths are relative to "Panel Parent", for example "BottomPanel/ButtonParent/Shop". A wrong path
// throws with the full path in the message, so callers may use the reference without a check.
engine::Object& CatalogueRun::Find(const std::string& path) {
    auto* object = _app.Scene().Find("Panel Parent/" + path);
    if (!object) throw std::runtime_error("no object at Panel Parent/" + path);
    return *object;
}

// The list is replaced first, so that listeners see the new records. The listeners are copied and
// cleared before the call, so each is told once, and one that registers again while running is
// kept for the next load instead of being wiped.
void CatalogueRun::LoadCatalogue(std::vector<std::shared_ptr<ShopItemData>> records) {
    auto& store = FirebaseDatabaseManager::ShopItemDatabase();
    store.List = std::move(records);
    auto listeners = store.OnDatabaseLoaded;
    store.OnDatabaseLoaded.RemoveAllListeners();
    listeners.Invoke();
}

// A record without a tile is skipped. Only the tile's own active flag counts, so a tile inside a
// hidden panel is still listed.
std::vector<std::string> CatalogueRun::VisibleTiles() {
    std::vector<std::string> ids;
    for (const auto& record : FirebaseDatabaseManager::ShopItemDatabase().List)
        if (auto* tile = record->ShopItem.Get(); tile && tile->GetObject()->ActiveSelf()) ids.push_back(record->ItemId);
    return ids;
}

// Presses the button object directly, without any pointer position. A path that leads to something
// other than a button throws, so a test cannot carry on as if it had clicked.
void CatalogueRun::Click(const std::string& path) {
    auto* button = Find(path).GetComponent<engine::Button>();
    if (!button) throw std::runtime_error(path + " is not a button");
    button->Press();
}

} // namespace testing_app
