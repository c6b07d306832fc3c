/*
 * Fills a paged strip with the favourite records of the shop database and turns its pages on a
 * timer. Initialize can be called again: it discards the old pages and builds new ones from the
 * list as it then stands. Auto starts or stops the Paging routine, whose handle is kept in
 * _routine, with 0 meaning that none runs.
 */
#include "app/Items/Slideshow.h"

#include "app/Items/SlideshowItem.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/GuiManager.h"
#include "engine/core/Object.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Templates.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

void Slideshow::Initialize() {
    if (!_itemTemplate) {
        if (auto* gui = GuiManager::Instance()) _itemTemplate = gui->GetTemplate("SlideshowItem");
        if (!_itemTemplate) engine::Debug::LogError("[Slideshow] No template of the name SlideshowItem is configured");
    }
    for (auto& page : _items)
        if (auto* item = page.Get()) {
            // Hidden at once, so the page count is right before the object goes at the end of the frame.
            item->GetObject()->SetActive(false);
            engine::Destroy(item->GetObject());
        }
    _items.clear();
    auto* parent = SlideshowContentParent.Get();
    if (!_itemTemplate || !parent) return;
    for (const auto& record : FirebaseDatabaseManager::ShopItemDatabase().List) {
        // The limit counts pages made, not records read, so records that are skipped do not use it
        // up.
        if (_items.size() >= MaxPages) break;
        if (!record || !record->Favorite) continue;
        auto* root = engine::Instantiate(*_itemTemplate, *parent);
        auto* item = root ? root->GetComponent<SlideshowItem>() : nullptr;
        if (!item) {
            engine::Debug::LogError("[Slideshow] The template " + _itemTemplate->Name + " does not make a slideshow page");
            if (root) engine::Destroy(root);
            return;
        }
        if (IsValidRecordKey(record->ItemId)) root->SetName(record->ItemId);
        item->SetData(record);
        _items.emplace_back(item);
    }
    MarkLayoutDirty();
}

void Slideshow::Auto(bool value) {
    // The running routine is stopped first, so calling Auto(true) twice does not leave two timers
    // turning pages.
    if (_routine) StopRoutine(_routine);
    _routine = 0;
    if (value) _routine = StartRoutine(Paging());
}

engine::Routine Slideshow::Paging() {
    for (;;) {
        // Waiting comes first, so the page on show gets its full time before the first turn.
        co_await engine::Wait(PageSeconds);
        // With three pages the order is 0, 1, 2 and then 0 again.
        if (CurrentPage() < PageCount() - 1) GoToPage(CurrentPage() + 1);
        else GoToPage(0);
    }
}
