#pragma once
// The home screen's strip of featured items: a paged horizontal scroll view
// whose pages are the first five hot offers of the catalogue, in catalogue
// order. While it runs automatically it moves on one page every five seconds,
// from the last page back to the first. A row of dots, one per page, shows
// which page is on screen.

#include <vector>

#include "engine/core/Ref.h"
#include "engine/widgets/Color.h"
#include "engine/widgets/PagedScrollView.h"

class SlideshowItem;
namespace engine {
struct NamedTemplate;
}

class Slideshow : public engine::PagedScrollView {
public:
    static constexpr int MaxPages = 5;
    static constexpr double PageSeconds = 5.0;

    engine::Ref<engine::Object> SlideshowContentParent;
    // Holds the page dots (made by Initialize); may be empty.
    engine::Ref<engine::Object> PageDots;
    engine::Color DotColor{0.48f, 0.29f, 0.16f, 0.3f};
    engine::Color CurrentDotColor{0.48f, 0.29f, 0.16f, 1};

    // Rebuilds the pages from the catalogue (ShopItemDatabase.List).
    void Initialize();
    // true: (re)starts the paging routine; false: stops it.
    void Auto(bool value);
    bool IsAuto() const { return _routine != 0; }

    const std::vector<engine::Ref<SlideshowItem>>& Items() const { return _items; }

private:
    engine::Routine Paging();
    void BuildDots();
    void ShowCurrentDot();

    const engine::NamedTemplate* _itemTemplate = nullptr;
    std::vector<engine::Ref<SlideshowItem>> _items;
    engine::RoutineHandle _routine = 0;
    bool _followingPages = false;
};
