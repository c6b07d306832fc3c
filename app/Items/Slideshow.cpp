/*
 * Builds the pages of featured items, the dots under them and the timed paging. Initialize
 * replaces the old pages with new ones from the catalogue and then has BuildDots make a matching
 * row of dots. ShowCurrentDot recolours that row after a rebuild and on each OnPageChanged. Auto
 * starts or stops the Paging routine, whose handle also tells whether paging is on.
 */
#include "app/Items/Slideshow.h"

#include "app/Items/SlideshowItem.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/GuiManager.h"
#include "engine/core/Object.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Templates.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

void Slideshow::Initialize() {
    // The template is kept once found; while it is missing, each call looks again.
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
        // The limit counts pages made, not records seen, so records that are not favourites use up
        // none of the places.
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
    BuildDots();
    MarkLayoutDirty();
}

void Slideshow::BuildDots() {
    auto* row = PageDots.Get();
    if (!row) return;
    // Initialize can run many times, but the listener must be added only once, or each page change
    // would recolour the dots repeatedly.
    if (!_followingPages) {
        _followingPages = true;
        OnPageChanged.AddListener(this, [this](int) { ShowCurrentDot(); });
    }
    // Hidden at once; the objects go at the end of the frame (outside one, at once).
    std::vector<engine::Ref<engine::Object>> old;
    // The dots are gathered before any is destroyed, since a destroy that takes effect at once
    // would change the list being walked.
    for (auto& dot : row->Children())
        if (!dot->IsDestroyed()) old.emplace_back(dot.get());
    for (auto& ref : old)
        if (auto* dot = ref.Get()) {
            dot->SetActive(false);
            engine::Destroy(dot);
        }
    constexpr float kDot = 7, kGap = 7, kPadding = 8;
    const int pages = static_cast<int>(_items.size());
    // No dots for a single page: there is nowhere else to go.
    row->SetActive(pages > 1);
    // Three pages give 3 * 7 + 2 * 7 = 35. With the padding the row then runs from -25.5 to 25.5
    // around its centre.
    const float width = pages > 1 ? pages * kDot + (pages - 1) * kGap : 0;
    // The row (with its backdrop, when the template gives it one) just holds the dots.
    auto& rect = row->Rect();
    // Only the horizontal placement is replaced; the vertical anchors and offsets stay as the
    // template set them.
    rect.SetAnchors({0.5f, rect.AnchorMin().y}, {0.5f, rect.AnchorMax().y});
    rect.SetOffsets({-width / 2 - kPadding, rect.OffsetMin().y}, {width / 2 + kPadding, rect.OffsetMax().y});
    for (int i = 0; pages > 1 && i < pages; ++i) {
        auto* dot = row->CreateChild("Dot" + std::to_string(i + 1));
        dot->Rect().SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        // For a width of 35 the dots start at -17.5, -3.5 and 10.5, and the last ends at 17.5,
        // level with the row's inner edge.
        const float x = -width / 2 + i * (kDot + kGap);
        dot->Rect().SetOffsets({x, -kDot / 2}, {x + kDot, kDot / 2});
        auto* image = dot->AddComponent<engine::Image>();
        // Half the side as corner radius turns the square into a circle.
        image->SetCornerRadius(kDot / 2);
        image->RaycastTarget = false;
    }
    ShowCurrentDot();
}

void Slideshow::ShowCurrentDot() {
    auto* row = PageDots.Get();
    if (!row) return;
    int i = 0;
    for (auto& child : row->Children()) {
        // Dots destroyed in this frame may still be among the children. Counting them would shift
        // the index, and the wrong dot would be marked.
        if (child->IsDestroyed()) continue;
        if (auto* image = child->GetComponent<engine::Image>()) image->SetColor(i == CurrentPage() ? CurrentDotColor : DotColor);
        ++i;
    }
}

void Slideshow::Auto(bool value) {
    // Any running routine is stopped first, so a second Auto(true) restarts the wait instead of
    // leaving two loops turning pages.
    if (_routine) StopRoutine(_routine);
    _routine = 0;
    if (value) _routine = StartRoutine(Paging());
}

// Never finishes by itself; it runs until Auto stops it. The wait comes first, so the page on
// screen gets its full time before the first move.
engine::Routine Slideshow::Paging() {
    for (;;) {
        co_await engine::Wait(PageSeconds);
        // Page indices start at 0: with five pages, 3 moves on to 4, and 4 goes back to 0.
        if (CurrentPage() < PageCount() - 1) GoToPage(CurrentPage() + 1);
        else GoToPage(0);
    }
}
