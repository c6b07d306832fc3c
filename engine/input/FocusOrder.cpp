#include "engine/input/FocusOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/input/FocusTarget.h"
#include "engine/layout/GridLayoutGroup.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/ComponentCast.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/PagedScrollView.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/ScrollRect.h"

namespace engine {

namespace {

struct Stop {
    FocusTarget* target;
    Rect rect;
    std::vector<const Object*> chain; // the objects from the root down to the target's
    Rect shown;                       // the part of it inside the clips above it (may be empty)
    const Object* scroller = nullptr; // the nearest scroll view that can bring it into view
    Rect scrollerShown;
    // The scroll views above it (their depth in the chain, what shows of them), outermost first:
    // seen from outside one, it lies where that view shows.
    std::vector<std::pair<std::size_t, Rect>> views;
};

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool CoversScreen(const Rect& r, const Rect& screen) {
    constexpr float slack = 1;
    return r.x <= screen.x + slack && r.y <= screen.y + slack && r.x + r.width >= screen.x + screen.width - slack &&
           r.y + r.height >= screen.y + screen.height - slack;
}

bool HasRaycastGraphic(const Object& object) {
    for (auto& component : object.Components())
        if (auto* graphic = ComponentCast<const Graphic>(component.get()); graphic && graphic->IsEnabled() && graphic->RaycastTarget)
            return true;
    return false;
}

class Collector {
public:
    explicit Collector(Scene& scene) : _screen{0, 0, scene.ScreenWidth(), scene.ScreenHeight()} {}

    void Visit(const Object& object, bool raycasts, const Rect& clip, bool scrollable) { Visit(object, raycasts, clip, scrollable, nullptr, {}); }

    void Visit(const Object& object, bool raycasts, const Rect& clip, bool scrollable, const Object* scroller, Rect scrollerShown) {
        if (!object.ActiveSelf() || object.IsDestroyed()) return;
        _chain.push_back(&object);
        bool allowed = raycasts;
        bool masks = false;
        const ScrollRect* scroll = nullptr;
        for (auto& component : object.Components()) {
            if (auto* group = ComponentCast<const CanvasGroup>(component.get()))
                allowed = group->IgnoreParentGroups() ? group->BlocksRaycasts() : allowed && group->BlocksRaycasts();
            else if (ComponentCast<const RectMask>(component.get()))
                masks = true;
            else if (auto* view = ComponentCast<const ScrollRect>(component.get()); view && view->IsEnabled())
                scroll = view;
        }
        Rect rect = object.WorldRect();
        // Something the pointer cannot get past, over the whole screen: what lies beneath is out of reach.
        if (allowed && HasRaycastGraphic(object) && CoversScreen(rect, _screen)) _stops.clear();
        bool shown = scrollable || Overlap(rect, clip);
        if (allowed && shown && !CoversScreen(rect, _screen))
            for (auto& component : object.Components())
                if (auto* target = ComponentCast<FocusTarget>(component.get()); target && target->IsTabStop() && target->CanFocus())
                    _stops.push_back({target, rect, _chain, Intersect(rect, clip), scroller, scrollerShown, _views});
        Rect inner = masks ? Intersect(clip, rect) : clip;
        // What a visible scroll view holds can be scrolled into view.
        bool innerScrollable = scrollable || (scroll && Overlap(rect, clip));
        if (masks && !innerScrollable && (inner.width <= 0 || inner.height <= 0)) {
            _chain.pop_back();
            return;
        }
        bool scrolls = scroll && Overlap(rect, clip);
        if (scrolls) {
            scroller = &object, scrollerShown = Intersect(rect, clip);
            _views.push_back({_chain.size() - 1, scrollerShown});
        }
        // Of a paged view only the page shown takes part; the arrows turn the pages.
        if (auto* paged = dynamic_cast<const PagedScrollView*>(scroll); paged && paged->Content())
            _shownPages.push_back({paged->Content(), CurrentPage(*paged)});
        const Object* onlyChild = nullptr;
        for (auto& [content, page] : _shownPages)
            if (content == &object) onlyChild = page;
        for (auto& child : object.Children())
            if (!onlyChild || child.get() == onlyChild) Visit(*child, allowed, inner, innerScrollable, scroller, scrollerShown);
        if (scrolls) _views.pop_back();
        _chain.pop_back();
    }

    std::vector<Stop>& Stops() { return _stops; }

    static const Object* CurrentPage(const PagedScrollView& view) {
        int index = 0;
        for (auto& page : view.Content()->Children()) {
            if (!page->ActiveSelf() || page->IsDestroyed()) continue;
            if (index++ == view.CurrentPage()) return page.get();
        }
        return nullptr;
    }

private:
    std::vector<std::pair<const Object*, const Object*>> _shownPages; // a paged view's content, its page shown
    Rect _screen;
    std::vector<const Object*> _chain;
    std::vector<std::pair<std::size_t, Rect>> _views;
    std::vector<Stop> _stops;
};

// Where a stop lies for ordering groups keyed at this depth: where the
// outermost scroll view inside the group shows, else where it is.
const Rect& OrderRect(const Stop& stop, std::size_t depth) {
    for (const auto& [viewDepth, shown] : stop.views)
        if (viewDepth >= depth) return shown;
    return stop.rect;
}

// Puts stops[begin, end) (all below chain[depth - 1]) in reading order.
void Order(std::vector<Stop>& stops, std::size_t begin, std::size_t end, std::size_t depth) {
    if (end - begin < 2) return;
    // The stop of the object at this depth itself comes first, then the groups below it.
    struct Group {
        std::size_t begin, end;
        Rect box;
    };
    std::vector<Group> groups;
    for (std::size_t i = begin; i < end;) {
        const Object* key = stops[i].chain.size() > depth ? stops[i].chain[depth] : nullptr;
        std::size_t j = i + 1;
        // Consecutive in tree order: all stops below one object are next to each other.
        while (j < end && key && stops[j].chain.size() > depth && stops[j].chain[depth] == key) ++j;
        Rect box = OrderRect(stops[i], depth);
        for (std::size_t k = i + 1; k < j; ++k) {
            const Rect& r = OrderRect(stops[k], depth);
            float right = std::max(box.x + box.width, r.x + r.width), bottom = std::max(box.y + box.height, r.y + r.height);
            box.x = std::min(box.x, r.x);
            box.y = std::min(box.y, r.y);
            box.width = right - box.x;
            box.height = bottom - box.y;
        }
        groups.push_back({i, j, box});
        i = j;
    }
    for (auto& group : groups) {
        std::size_t first = group.begin;
        // Inside a group, a stop on the group's own object goes before those below it.
        while (first < group.end && stops[first].chain.size() == depth + 1) ++first;
        Order(stops, first, group.end, depth + 1);
    }
    if (groups.size() < 2) return;
    // The one that starts higher goes first; two that start within half the
    // lower one's height of each other are in one row, the left one first. An
    // insertion sort: stable, and sound for an order that need not be transitive.
    auto above = [](const Group& a, const Group& b) {
        float row = std::min(a.box.height, b.box.height) / 2;
        return std::abs(a.box.y - b.box.y) <= row ? a.box.x < b.box.x : a.box.y < b.box.y;
    };
    for (std::size_t i = 1; i < groups.size(); ++i) {
        Group g = groups[i];
        std::size_t j = i;
        while (j > 0 && above(g, groups[j - 1])) {
            groups[j] = groups[j - 1];
            --j;
        }
        groups[j] = g;
    }
    std::vector<Stop> ordered;
    ordered.reserve(end - begin);
    for (auto& group : groups)
        for (std::size_t k = group.begin; k < group.end; ++k) ordered.push_back(std::move(stops[k]));
    std::move(ordered.begin(), ordered.end(), stops.begin() + static_cast<std::ptrdiff_t>(begin));
}

bool Empty(const Rect& r) { return r.width <= 0 || r.height <= 0; }

// Whether the pointer gets to the stop: nothing else lies over the middle of
// what shows of it; one scrolled out of view counts when nothing lies over
// its scroll view.
// Nothing else is hit there: the object itself, something inside it, what it lies on, or nothing.
bool Uncovered(EventSystem& events, const Object& object, Vec2 at) {
    const Object* hit = events.HitTest(at);
    return !hit || hit == &object || hit->IsDescendantOf(&object) || object.IsDescendantOf(hit);
}

bool PointerReaches(EventSystem& events, const Object& object, const Rect& shown, const Object* scroller, const Rect& scrollerShown) {
    if (!Empty(shown)) return Uncovered(events, object, shown.Center());
    return scroller && !Empty(scrollerShown) && Uncovered(events, *scroller, scrollerShown.Center());
}

bool PointerReaches(EventSystem& events, const Stop& stop) {
    return PointerReaches(events, *stop.chain.back(), stop.shown, stop.scroller, stop.scrollerShown);
}

std::vector<Stop> CollectStops(Scene& scene) {
    layout::UpdateIfDirty(scene);
    Collector collector(scene);
    collector.Visit(scene.Root(), true, {0, 0, scene.ScreenWidth(), scene.ScreenHeight()}, false);
    auto& stops = collector.Stops();
    auto& events = EventSystem::Of(scene);
    // Stops scrolled out of view are judged by their scroll view: once for each view.
    std::vector<std::pair<const Object*, bool>> views;
    std::erase_if(stops, [&](const Stop& stop) {
        if (!Empty(stop.shown) || !stop.scroller) return !PointerReaches(events, stop);
        for (auto& [view, reached] : views)
            if (view == stop.scroller) return !reached;
        bool reached = PointerReaches(events, stop);
        views.push_back({stop.scroller, reached});
        return !reached;
    });
    Order(stops, 0, stops.size(), 0);
    return std::move(stops);
}

} // namespace

bool PointerReaches(Scene& scene, const Object& object) {
    layout::UpdateIfDirty(scene);
    const Rect screen{0, 0, scene.ScreenWidth(), scene.ScreenHeight()};
    Rect shown = Intersect(object.WorldRect(), screen);
    const Object* scroller = nullptr;
    for (const Object* o = object.Parent(); o; o = o->Parent()) {
        if (o->GetComponent<RectMask>()) shown = Intersect(shown, o->WorldRect());
        if (auto* view = o->GetComponent<ScrollRect>(); !scroller && view && view->IsEnabled() && view->Content() &&
                                                        object.IsDescendantOf(view->Content()))
            scroller = o;
    }
    Rect scrollerShown = scroller ? Intersect(scroller->WorldRect(), screen) : Rect{};
    return PointerReaches(EventSystem::Of(scene), object, shown, scroller, scrollerShown);
}

std::vector<FocusTarget*> TabStops(Scene& scene) {
    std::vector<FocusTarget*> out;
    for (auto& stop : CollectStops(scene)) out.push_back(stop.target);
    return out;
}

FocusTarget* GridNeighbour(Scene& scene, FocusTarget& from, Key arrow) {
    float dx = arrow == Key::Left ? -1.0f : arrow == Key::Right ? 1.0f : 0.0f;
    float dy = arrow == Key::Up ? -1.0f : arrow == Key::Down ? 1.0f : 0.0f;
    Component* component = from.FocusComponent();
    if ((dx == 0 && dy == 0) || !component || !component->GetObject()) return nullptr;
    // The cell: the child of the nearest grid on the way up.
    const Object* grid = nullptr;
    const Object* cell = nullptr;
    for (const Object* o = component->GetObject(); o->Parent() && !grid; o = o->Parent())
        if (o->Parent()->GetComponent<GridLayoutGroup>()) grid = o->Parent(), cell = o;
    if (!grid) return nullptr;
    auto stops = CollectStops(scene);
    Rect at = cell->WorldRect();
    float cx = at.x + at.width / 2, cy = at.y + at.height / 2;
    FocusTarget* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    const Object* seen = nullptr;
    for (auto& stop : stops) {
        auto it = std::find(stop.chain.begin(), stop.chain.end(), grid);
        if (it == stop.chain.end() || it + 1 == stop.chain.end()) continue;
        const Object* other = *(it + 1);
        // A cell is reached at its first stop in reading order.
        if (other == cell || other == seen) continue;
        seen = other;
        Rect r = other->WorldRect();
        float ox = r.x + r.width / 2 - cx, oy = r.y + r.height / 2 - cy;
        float along = ox * dx + oy * dy;
        if (along <= 0.5f) continue;
        float across = std::abs(dx != 0 ? oy : ox);
        // The nearest that way, those in line first.
        float score = along + across * 4;
        if (score < bestScore) bestScore = score, best = stop.target;
    }
    return best;
}

FocusTarget* PageNeighbour(Scene& scene, FocusTarget& from, Key arrow) {
    if (arrow != Key::Left && arrow != Key::Right) return nullptr;
    Component* component = from.FocusComponent();
    if (!component || !component->GetObject()) return nullptr;
    const Object* object = component->GetObject();
    PagedScrollView* view = nullptr;
    for (const Object* o = object->Parent(); o && !view; o = o->Parent())
        if (auto* paged = o->GetComponent<PagedScrollView>(); paged && paged->Content() && object->IsDescendantOf(paged->Content())) view = paged;
    if (!view || view->PageCount() < 2) return nullptr;
    if (arrow == Key::Right) view->NextPage();
    else view->PreviousPage();
    // The first stop of the page turned to.
    for (auto& stop : CollectStops(scene))
        if (std::find(stop.chain.begin(), stop.chain.end(), view->Content()) != stop.chain.end()) return stop.target;
    return nullptr;
}

} // namespace engine
