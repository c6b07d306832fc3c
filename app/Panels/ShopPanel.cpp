/*
 * Keeps the tiles of the catalogue records and decides which of them show. A load builds the tiles
 * and counts their picture reports until the busy panel can close; later catalogue changes add,
 * hand over or remove single tiles. Selection and search text together decide what shows:
 * SetCategory, SetSearch and ShowSearch change them and then run ApplyToAll over the list.
 * _tileRecords maps an item id to the record holding its tile and has to change together with
 * ShopItemList. While a search is active, the back key clears it.
 */
#include "app/Panels/ShopPanel.h"

#include <algorithm>

#include "app/Items/CurrentWishlist.h"
#include "app/Items/ItemDetail.h"
#include "app/Items/ShopItem.h"
#include "app/Items/Slideshow.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Panels/HomePanel.h"
#include "app/Panels/ShopItemDetailPanel.h"
#include "app/Panels/TopPanel.h"
#include "engine/input/EventSystem.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

// Folds only the letters A to Z; other bytes, such as those of accented letters in UTF-8, must
// match exactly.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal without regard to the case of letters.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

ShopItemDatabase& Catalogue() { return FirebaseDatabaseManager::ShopItemDatabase(); }

} // namespace

// Only the title is translated: the category itself stays "Male" in _category, which ApplyCategory
// compares with the records. Other names serve as their own title.
std::string ShopPanel::TitleFor(const std::string& category) {
    if (category == "Male") return "Men Wear";
    if (category == "Female") return "Women Wear";
    return category;
}

void ShopPanel::Initialize() {
    _shopItemTemplate = GuiManager::Instance()->GetTemplate("ShopItem");
    if (!_shopItemTemplate) engine::Debug::LogError("[ShopPanel] No template of the name ShopItem is configured");
    // The store's load listeners are one-shot: this hears the start-up load.
    Catalogue().OnDatabaseLoaded.AddListener(this, [this] { OnDatabaseLoaded(); });
    Catalogue().OnDatabaseChanged.AddListener(
        this, [this](std::shared_ptr<ShopItemData> record, ChangeStatusEnum status) { OnCatalogueChanged(record, status); });
    BasePanel::Initialize();
}

void ShopPanel::SetActive(bool value) {
    if (value)
        if (auto* top = GuiManager::Instance()->GetPanel<TopPanel>()) top->SetCurrentStateText("SHOP");
    BasePanel::SetActive(value);
}

void ShopPanel::OnDatabaseLoaded() {
    for (auto& ref : ShopItemList)
        if (auto* tile = ref.Get()) engine::Destroy(tile->GetObject());
    ShopItemList.clear();
    // The old records may live on, so each lets go of its destroyed tile before the map forgets
    // it.
    for (auto& [id, record] : _tileRecords) record->ShopItem = nullptr;
    _tileRecords.clear();
    _counter = 0;
    // Reports still under way from the previous build carry the old number and are ignored, so
    // they cannot advance the counter that has just gone back to 0.
    ++_build;
    const auto records = Catalogue().List; // a report below may not change the list under the loop
    for (const auto& record : records) {
        if (!record) continue;
        ListenTo(record);
        CreateTile(record, true);
    }
    for (const auto& record : records) ApplyCategory(record);
    ShowNoMatchWhenEmpty();
}

void ShopPanel::ListenTo(const std::shared_ptr<ShopItemData>& record) {
    record->OnWishlistButtonInteracted.AddListener(
        this, [this](engine::Ref<ShopItem> tile, std::shared_ptr<ShopItemData> data) { OnWishlistButtonInteracted(tile, data); });
    record->OnShopItemInteracted.AddListener(
        this, [this](engine::Ref<ShopItem> tile, std::shared_ptr<ShopItemData> data) { OnShopItemInteracted(tile, data); });
}

// Counted tiles belong to a load's series and report to CheckItemShop once; a tile made for a
// later change is not counted, as it would start a new series and bring up the busy panel.
void ShopPanel::CreateTile(const std::shared_ptr<ShopItemData>& record, bool counted) {
    std::function<void()> report;
    if (counted) {
        engine::Ref<ShopPanel> self(this);
        report = [self, build = _build] {
            if (auto* panel = self.Get(); panel && panel->_build == build) panel->CheckItemShop();
        };
    }
    if (_shopItemTemplate && ShopItemDataParent) record->CreateShopItem(*_shopItemTemplate, *ShopItemDataParent, report);
    if (auto* tile = record->ShopItem.Get()) {
        ShopItemList.emplace_back(tile);
        _tileRecords[record->ItemId] = record;
    }
    // A record without picture address (or without tile) has nothing to wait
    // for: it counts as reported at once, so the series always closes.
    if (counted && (record->ItemIconUrl.empty() || !record->ShopItem)) CheckItemShop();
}

// A new category starts without a search, so a caller that wants both has to set the search
// afterwards.
void ShopPanel::SetCategory(const std::string& category) {
    _category = category;
    _selection = category == "Wishlist" ? Selection::Wishlist : category == "Hot Offer" ? Selection::HotOffer : Selection::Category;
    if (auto* title = TitleText.Get()) title->SetText(TitleFor(category));
    TakeSearch("");
    ApplyToAll();
}

void ShopPanel::SetSearch(const std::string& text) {
    TakeSearch(text);
    ApplyToAll();
}

// Takes either a plain search or a category and a search split at the first bar. "Male|shirt"
// selects Male and then searches for shirt within it; "shirt" alone searches the whole catalogue.
void ShopPanel::ShowSearch(const std::string& argument) {
    const auto bar = argument.find('|');
    GuiManager::Instance()->ShowPanelOnly("Shop Panel", true, nullptr);
    if (bar == std::string::npos) {
        _selection = Selection::Everything;
        _category.clear();
        if (auto* title = TitleText.Get()) title->SetText(EverythingTitle);
        SetSearch(argument);
        return;
    }
    // The category goes first because SetCategory empties the search text.
    SetCategory(argument.substr(0, bar));
    SetSearch(argument.substr(bar + 1));
}

void ShopPanel::TakeSearch(const std::string& text) {
    _searchText = text;
    _query = search_text::SearchQuery(text);
    // The field is written only when it differs, as when the search came from elsewhere, and
    // without notifying, so that setting it does not start another search.
    if (auto* field = SearchInputField.Get(); field && field->GetText() != text) field->SetTextWithoutNotify(text);
    FollowBackKey();
}

void ShopPanel::ApplyToAll() {
    // The tiles shown refresh their hearts; nothing changes the wishlist meanwhile.
    CurrentWishlist::Lookup wishlist;
    for (const auto& record : Catalogue().List)
        if (record) ApplyCategory(record);
    ShowNoMatchWhenEmpty();
    ScrollToTop();
}

void ShopPanel::ScrollToTop() {
    // A new selection (or search) starts with its first row, not where the last list was left.
    for (auto* object = ShopItemDataParent.Get(); object; object = object->Parent())
        if (auto* scroll = object->GetComponent<engine::ScrollRect>()) {
            // Movement left over from a flick would carry the list away from the top again;
            // position 1 is the top.
            scroll->StopMovement();
            scroll->SetVerticalNormalizedPosition(1);
            return;
        }
}

void ShopPanel::ApplyCategory(const std::shared_ptr<ShopItemData>& record) const {
    bool shown = false;
    switch (_selection) {
    case Selection::None:
        // Before any selection every tile shows; a search still filters them.
        if (_query.Empty()) return;
        shown = true;
        break;
    case Selection::Everything: shown = true; break;
    case Selection::Wishlist: shown = CurrentWishlist::Contains(record->ItemId); break;
    case Selection::HotOffer: shown = record->Favorite; break;
    // A favourite shows under "Hot Offer" and not under its own category: a favourite of category
    // "male" is missing from "Male", while a plain one is listed there whatever the case of its
    // letters.
    case Selection::Category: shown = !record->Favorite && SameIgnoringCase(record->ItemCategory, _category); break;
    }
    // The search only narrows the selection. Its text is kept on the tile, so a record without a
    // tile cannot match.
    if (shown && !_query.Empty()) {
        const auto* tile = record->ShopItem.Get();
        shown = tile && _query.Matches(tile->SearchText);
    }
    record->Show(shown);
}

// The line appears only for a search that leaves no tile showing; an empty category without a
// search stays silent. The tiles' own active flags are read, so the answer also holds while the
// whole screen is hidden.
void ShopPanel::ShowNoMatchWhenEmpty() {
    auto* line = NoMatchText.Get();
    if (!line) return;
    bool show = !_query.Empty();
    if (show)
        for (const auto& ref : ShopItemList)
            if (const auto* tile = ref.Get(); tile && tile->GetObject()->ActiveSelf()) {
                show = false;
                break;
            }
    if (line->GetObject()->ActiveSelf() != show) line->GetObject()->SetActive(show);
}

void ShopPanel::OnEnable() { FollowBackKey(); }

void ShopPanel::OnDisable() { engine::EventSystem::Of(GetScene()).RemoveBackKeyConsumer(this); }

// Keeps the back key claimed exactly while there is a search text and the screen is active. It
// runs when the text changes and when the screen is enabled; OnDisable gives the key up.
void ShopPanel::FollowBackKey() {
    auto& events = engine::EventSystem::Of(GetScene());
    if (_searchText.empty() || !GetObject()->ActiveInHierarchy()) {
        events.RemoveBackKeyConsumer(this);
        return;
    }
    events.AddBackKeyConsumer(this, [this] {
        // The conditions are checked again at the key press, since focus or a screen on top may
        // have changed since the claim; false declines the key.
        if (!BackKeyClearsSearch()) return false;
        ClearSearch();
        return true;
    });
}

bool ShopPanel::BackKeyClearsSearch() const {
    if (_searchText.empty() || !GetObject()->ActiveInHierarchy()) return false;
    // Like a phone: the keyboard closes first.
    if (const auto* field = SearchInputField.Get(); field && field->IsFocused()) return false;
    // What lies over this screen hears the key itself.
    auto* gui = GuiManager::Instance();
    if (const auto* detail = gui ? gui->GetPanel<ShopItemDetailPanel>() : nullptr; detail && detail->IsVisible()) return false;
    if (const auto* top = gui ? gui->GetPanel<TopPanel>() : nullptr; top && top->IsMenuOpen()) return false;
    return true;
}

// Closes the busy panel with the last report of a series. With 3 records the first two reports
// raise the counter to 1 and 2 and keep the panel up; the third hides it, starts the home
// slideshow and sets the counter back to 0. With one record the first report already closes it.
void ShopPanel::CheckItemShop() {
    const int records = static_cast<int>(Catalogue().List.size());
    if (_counter < records - 1) {
        GuiManager::ShowBusyPanel(true);
        ++_counter;
        return;
    }
    GuiManager::ShowBusyPanel(false);
    if (auto* home = GuiManager::Instance()->GetPanel<HomePanel>())
        if (auto* slideshow = home->Slideshow.Get()) slideshow->Initialize();
    _counter = 0;
}

void ShopPanel::OnShopItemInteracted(engine::Ref<ShopItem>, std::shared_ptr<ShopItemData> data) { ItemDetail::Show(data); }

void ShopPanel::OnWishlistButtonInteracted(engine::Ref<ShopItem> shopItem, std::shared_ptr<ShopItemData> data) {
    if (!data) return;
    CurrentWishlist::Toggle(data, [shopItem] {
        if (auto* tile = shopItem.Get()) tile->Refresh();
    });
}

void ShopPanel::OnCatalogueChanged(const std::shared_ptr<ShopItemData>& record, ChangeStatusEnum status) {
    // Before the first load there are no tiles to follow; that load builds them from the full
    // list.
    if (!record || _build == 0) return;
    auto it = _tileRecords.find(record->ItemId);
    if (status == ChangeStatusEnum::Removed) {
        if (it == _tileRecords.end()) return;
        if (auto* tile = it->second->ShopItem.Get()) {
            // The list entry goes before the tile is destroyed, and the tile is switched off at
            // once because destruction waits for the frame's end. ShowNoMatchWhenEmpty then no
            // longer counts it.
            std::erase_if(ShopItemList, [tile](const engine::Ref<ShopItem>& ref) { return ref.Get() == tile; });
            tile->GetObject()->SetActive(false);
            engine::Destroy(tile->GetObject());
        }
        it->second->ShopItem = nullptr;
        _tileRecords.erase(it);
        ShowNoMatchWhenEmpty();
        return;
    }
    // Only a record that is in the catalogue list is shown.
    if (Catalogue().GetItemById(record->ItemId) != record) return;
    // The listeners sit on the record, not on the tile, so a replacing record needs its own even
    // when it takes over an existing tile.
    ListenTo(record);
    ::ShopItem* tile = nullptr;
    std::shared_ptr<ShopItemData> previous;
    if (it != _tileRecords.end()) {
        previous = it->second;
        tile = previous->ShopItem.Get();
        // The replaced record keeps fetching (and reporting), but no longer into the tile.
        previous->ShopItem = nullptr;
    }
    if (!tile) {
        // Reached by a new item and by one whose earlier tile is gone. CreateTile enters it in
        // both the list and the map.
        CreateTile(record, false);
        if (record->ShopItem) ApplyCategory(record);
        ShowNoMatchWhenEmpty();
        return;
    }
    // The tile keeps its place in the layout and in ShopItemList; only the record behind it
    // changes.
    it->second = record;
    record->TakeTile(tile);
    // A picture already loaded from the same address is passed on, so a change of price or stock
    // costs no download; a new address, or a picture that has not arrived, is fetched for the new
    // record.
    if (previous->ItemIcon && previous->ItemIconUrl == record->ItemIconUrl) record->OnPictureRetrieved(previous->ItemIcon);
    else if (!record->ItemIconUrl.empty()) record->FetchPicture(nullptr);
    // The change may have moved the item into or out of the selection or the search, so its tile
    // is judged again.
    ApplyCategory(record);
    tile->Refresh();
    ShowNoMatchWhenEmpty();
}
