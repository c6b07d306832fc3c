/*
 * Drives one detail screen around two shared records: the shown item and, while a cart line is
 * being changed, that line. The static openers find the registered panel and go to Show or Edit;
 * Edit runs Show first and then adds what belongs to the line. Rows and stock figures are matched
 * by position, so the rows are built before the stock is filled in. A changed entry reaches the
 * total through the row's event, and AddToCart reads the entries back from the rows. Update picks
 * up a picture that arrives late.
 */
#include "app/Panels/ShopItemDetailPanel.h"

#include <map>

#include "app/Items/CurrentWishlist.h"
#include "app/Items/ShopItem.h"
#include "app/Items/SizeQuantityItem.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Records/ShopItemData.h"
#include "app/Stores/SizeAvailability.h"
#include "app/Utilities/Utility.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;
using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

ShopItemDetailPanel* Registered() {
    auto* gui = GuiManager::Instance();
    auto* panel = gui ? gui->GetPanel<ShopItemDetailPanel>() : nullptr;
    if (!panel) engine::Debug::LogError("[ShopItemDetailPanel] No item detail screen is registered");
    return panel;
}

} // namespace

// A null item also gives false, but without a log line; only the missing screen is logged.
bool ShopItemDetailPanel::Open(const std::shared_ptr<ShopItemData>& data) {
    auto* panel = Registered();
    if (!panel || !data) return false;
    panel->Show(data);
    return true;
}

bool ShopItemDetailPanel::OpenForEdit(const std::shared_ptr<CartItemData>& line) {
    auto* panel = Registered();
    if (!panel || !line) return false;
    panel->Edit(line);
    return true;
}

void ShopItemDetailPanel::Initialize() {
    _rowTemplate = GuiManager::Instance()->GetTemplate("SizeQuantityItem");
    if (!_rowTemplate) engine::Debug::LogError("[ShopItemDetailPanel] No template of the name SizeQuantityItem is configured");
    FirebaseDatabaseManager::ShopItemDatabase().OnDatabaseChanged.AddListener(
        this, [this](std::shared_ptr<ShopItemData> record, ChangeStatusEnum status) { OnCatalogueChanged(record, status); });
    BasePanel::Initialize();
}

// The order matters: _data is set before the helpers that read it, and BuildRows comes before
// UpdateQuantity, which fills only rows that exist. The edited line is dropped first, so a screen
// last used for a cart line starts again as a new choice.
void ShopItemDetailPanel::Show(const std::shared_ptr<ShopItemData>& data) {
    if (!data) return;
    if (auto* button = AddToCartButton.Get()) button->GetObject()->SetActive(true);
    SetButtonLabel("Add to Cart");
    _cartItemData = nullptr;
    _data = data;
    ShowTexts();
    OnWishlistCompleted();
    ShowPictures();
    BuildRows();
    UpdateQuantity();
    if (auto* text = TotalValueText.Get()) text->SetText(Utility::ToCurrencyFormat(0));
    BasePanel::SetActive(true);
}

void ShopItemDetailPanel::ShowTexts() {
    if (auto* text = ItemNameText.Get()) text->SetText(_data->ItemName);
    if (auto* text = ItemDescriptionText.Get()) text->SetText(_data->ItemDescription);
    if (auto* text = ItemPriceText.Get()) text->SetText(Utility::ToCurrencyFormat(_data->ItemPrice));
}

// Makes the rows in the order of the item's size list. UpdateQuantity and Pieces go by that order,
// so row i has to stay the row of size i.
void ShopItemDetailPanel::BuildRows() {
    for (auto& ref : _sizeQuantityItems)
        if (auto* row = ref.Get()) {
            // Gone from the layout and the driver's paths at once; destroyed at the frame's end.
            row->GetObject()->SetActive(false);
            engine::Destroy(row->GetObject());
        }
    // The old Refs must go at once: their objects may still exist until the frame ends and would
    // otherwise be counted as rows.
    _sizeQuantityItems.clear();
    if (!_rowTemplate || !SizeQuantityContentParent) return;
    for (const auto& size : _data->SizeQuantity) {
        auto* object = engine::Instantiate(*_rowTemplate, *SizeQuantityContentParent);
        auto* row = object ? object->GetComponent<SizeQuantityItem>() : nullptr;
        if (!row) {
            engine::Debug::LogError("[ShopItemDetailPanel] The template SizeQuantityItem does not make a size row");
            if (object) engine::Destroy(object);
            // The next size would use the same template and fail the same way, so one log line is
            // enough.
            break;
        }
        object->SetName(size.Size);
        row->SetData(size);
        row->OnValueChanged.AddListener(this, [this] { OnValueChanged(); });
        _sizeQuantityItems.emplace_back(row);
    }
}

void ShopItemDetailPanel::OnCatalogueChanged(const std::shared_ptr<ShopItemData>& record, ChangeStatusEnum status) {
    // Only a change of the item on a visible screen matters; a hidden screen reads its stock
    // afresh in the next Show.
    if (!record || !_data || record->ItemId != _data->ItemId || !IsVisible()) return;
    if (status == ChangeStatusEnum::Removed) {
        BasePanel::SetActive(false);
        return;
    }
    // The entries are saved by size name before the rows are rebuilt or refilled, since positions
    // may differ afterwards.
    std::map<std::string, int> entries;
    for (const auto& ref : _sizeQuantityItems)
        if (auto* row = ref.Get()) entries[row->Data().Size] = row->Pieces();
    // The rows are kept only when count and order of the sizes agree. S, M against S, M, L differs
    // in count and S, M against M, S in order; both lead to a rebuild.
    bool sameSizes = record->SizeQuantity.size() == _sizeQuantityItems.size();
    for (std::size_t i = 0; sameSizes && i < _sizeQuantityItems.size(); ++i)
        sameSizes = _sizeQuantityItems[i].Get() && _sizeQuantityItems[i].Get()->Data().Size == record->SizeQuantity[i].Size;
    _data = record;
    ShowTexts();
    if (!sameSizes) BuildRows();
    ShowAvailability();
    // An entry is held within what is left by the row's own check.
    for (auto& ref : _sizeQuantityItems) {
        auto* row = ref.Get();
        auto* field = row ? row->TotalOrderInputField.Get() : nullptr;
        auto entry = row ? entries.find(row->Data().Size) : entries.end();
        // Rebuilt rows have lost their entries, so the saved ones are written back by size. A size
        // no longer in the item has no row and its entry is dropped; a row whose field is locked
        // is left alone.
        if (field && entry != entries.end() && entry->second != 0 && field->IsInteractable())
            field->SetText(std::to_string(entry->second));
    }
    // The unit price may have changed too, so the total is worked out again even when no entry
    // did.
    OnValueChanged();
}

// Works out what is left from the item's sizes, all carts, the customer's own cart and the orders,
// then gives row i the result i. The shorter of the two lists ends the loop.
void ShopItemDetailPanel::UpdateQuantity() {
    if (!_data) return;
    auto& carts = FirebaseDatabaseManager::CartItemDatabase();
    const auto sizes = AvailableSizes(*_data, carts.List, carts.UserCart.get(), FirebaseDatabaseManager::OrderDatabase().List);
    for (std::size_t i = 0; i < _sizeQuantityItems.size() && i < sizes.size(); ++i)
        if (auto* row = _sizeQuantityItems[i].Get()) row->SetData(sizes[i]);
}

void ShopItemDetailPanel::Edit(const std::shared_ptr<CartItemData>& data) {
    auto item = data ? data->Data() : nullptr;
    if (!item) {
        engine::Debug::LogError("[ShopItemDetailPanel] The cart line's article is not in the catalogue");
        return;
    }
    // Show clears _cartItemData, so the line is set after it. ShowAvailability then adds the
    // line's own pieces to the stock before the entries are written, because a row holds its entry
    // within what it has.
    Show(item);
    _cartItemData = data;
    ShowAvailability();
    for (auto& ref : _sizeQuantityItems)
        if (auto* row = ref.Get())
            if (auto* field = row->TotalOrderInputField.Get()) field->SetText(std::to_string(data->GetTotal(row->Data().Size)));
    SetButtonLabel("Update Cart");
}

// UpdateQuantity first puts plain stock back into the rows, so repeated calls do not add the
// line's pieces twice. With 2 pieces left and 3 in the line, the row offers 5.
void ShopItemDetailPanel::ShowAvailability() {
    UpdateQuantity();
    if (!_cartItemData) return;
    // Rows and the line's entries pair by size: a size the catalogue added
    // after the line was made has no entry and starts at 0.
    for (auto& ref : _sizeQuantityItems) {
        auto* row = ref.Get();
        if (!row) continue;
        SizeQuantity size = row->Data();
        size.Quantity += _cartItemData->GetTotal(size.Size); // the line's own pieces are the customer's to change
        row->SetData(size);
    }
}

// Entries of 2, 0 and 1 at a unit price of 50000 give 3 pieces and 150000. Without an item the
// total is 0.
int ShopItemDetailPanel::TotalPrice() const {
    if (!_data) return 0;
    long long pieces = 0;
    for (int value : Pieces()) pieces += value;
    return static_cast<int>(pieces * _data->ItemPrice);
}

// A row that is gone counts as 0 instead of being skipped, so the later sizes keep their
// positions.
std::vector<int> ShopItemDetailPanel::Pieces() const {
    std::vector<int> pieces;
    pieces.reserve(_sizeQuantityItems.size());
    for (const auto& ref : _sizeQuantityItems) pieces.push_back(ref.Get() ? ref.Get()->Pieces() : 0);
    return pieces;
}

void ShopItemDetailPanel::OnValueChanged() {
    auto* text = TotalValueText.Get();
    if (!text) return;
    std::string total = Utility::ToCurrencyFormat(TotalPrice());
    if (text->GetText() != total) text->SetText(std::move(total));
}

void ShopItemDetailPanel::OnWishlistCompleted() {
    auto* button = WishlistButton.Get();
    auto* image = button ? button->GetObject()->GetComponent<engine::Image>() : nullptr;
    if (!image || !_data) return;
    image->SetSprite(CurrentWishlist::Contains(_data->ItemId) ? WishlistedSprite : NormalWishlistSprite);
}

void ShopItemDetailPanel::OnWishlistButtonInteracted() {
    if (!_data) return;
    engine::Ref<ShopItemDetailPanel> self(this);
    // The callback holds the item weakly: a record dropped from the catalogue meanwhile is not
    // kept alive for a refresh of its tile.
    std::weak_ptr<ShopItemData> item = _data;
    CurrentWishlist::Toggle(_data, [self, item] {
        if (auto* panel = self.Get()) panel->OnWishlistCompleted();
        // An item whose record has no tile has only this look to follow.
        if (auto record = item.lock())
            if (auto* tile = record->ShopItem.Get()) tile->Refresh();
    });
}

void ShopItemDetailPanel::AddToCart() {
    if (!_data || TotalPrice() <= 0) return;
    engine::Ref<ShopItemDetailPanel> self(this);
    const auto pieces = Pieces();
    // _cartItemData is null for a new choice and set for a line opened through Edit, which is how
    // one call serves both button labels.
    FirebaseDatabaseManager::CartItemDatabase().AddCart(_data->ItemId, _cartItemData, pieces, [self](bool saved) {
        // A refused save keeps the screen, with the choice, for another try.
        if (auto* panel = self.Get(); panel && saved) panel->BasePanel::SetActive(false);
    });
}

void ShopItemDetailPanel::Update() {
    if (!IsVisible()) return;
    if (engine::Input::BackKeyUp()) {
        SetObjectActive(false);
        return;
    }
    // Nothing announces the picture to this screen, so each frame compares the item's picture with
    // the one shown. ShowPictures stores the new one, which ends the difference.
    if (_data && _data->ItemIcon && _data->ItemIcon != _shownPicture) ShowPictures();
}

void ShopItemDetailPanel::ShowPictures() {
    _shownPicture = _data ? _data->ItemIcon : nullptr;
    const engine::Sprite& sprite = _shownPicture ? _shownPicture : PlaceholderSprite;
    // The placeholder is shown square; the item's own ratio is used only once its picture is
    // there.
    const float ratio = _shownPicture ? _data->ImageRatio() : 1.0f;
    for (auto& ref : IconImageList) {
        auto* image = ref.Get();
        if (!image) continue;
        image->SetSprite(sprite);
        image->SetNativeSize();
        if (auto* keeper = image->GetObject()->GetComponent<engine::AspectRatioFitter>()) keeper->SetAspectRatio(ratio);
    }
}

void ShopItemDetailPanel::SetButtonLabel(const std::string& label) {
    auto* button = AddToCartButton.Get();
    auto* text = button ? button->GetObject()->GetComponentInChildren<engine::Text>(true) : nullptr;
    if (text) text->SetText(label);
}
