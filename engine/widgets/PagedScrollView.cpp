/*
 * Lays pages side by side, each as wide as the viewport, and brings the scroll to rest on one of
 * them. Buttons, wheel steps, swipes and Reveal end in SlideTo, which makes the page current and
 * either jumps or starts a slide that Update carries on frame by frame. PlaceContent sizes the
 * content to fit the page count and keeps the scroll or the slide's end in line with the current
 * page when sizes change.
 */
#include "engine/widgets/PagedScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {

// --- page layout ------------------------------------------------------------------------

void PageLayout::CalculateAxis(int, std::span<LayoutNode* const>, float& min, float& preferred, float& flexible) const {
    min = preferred = 0;
    flexible = -1;
}

void PageLayout::ArrangeAxis(int axis, const Rect& rect, std::span<LayoutNode* const> children) const {
    if (children.empty()) return;
    // PlaceContent makes the content one viewport wide per page, so an equal share is one
    // viewport: 960 over three pages puts them at 0, 320 and 640.
    float pageWidth = rect.width / static_cast<float>(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (axis == 0) children[i]->Place(0, pageWidth * static_cast<float>(i), pageWidth);
        else children[i]->Place(1, 0, rect.height);
    }
}

// --- paged view -----------------------------------------------------------------------------

PagedScrollView::PagedScrollView() {
    SetDirections(true, false);
    // The slide decides where a released drag comes to rest.
    Inertia = false;
}

std::string PagedScrollView::DescribeValue() const {
    return "page " + std::to_string(_current + 1) + "/" + std::to_string(PageCount());
}

void PagedScrollView::SetPagesContent(Object* content) {
    if (content && !content->GetComponent<PageLayout>()) content->AddComponent<PageLayout>();
    SetContent(content);
}

int PagedScrollView::PageCount() const {
    Object* content = Content();
    if (!content) return 0;
    int count = 0;
    // Inactive or destroyed children take no page, so hiding one lowers the count and moves later
    // pages forward.
    for (auto& child : content->Children())
        if (child->ActiveSelf() && !child->IsDestroyed()) ++count;
    return count;
}

float PagedScrollView::PageWidth() const {
    Object* viewport = Viewport();
    return viewport ? viewport->Rect().LaidOutRect().width : 0;
}

void PagedScrollView::GoToPage(int page) {
    int count = PageCount();
    page = count == 0 ? 0 : std::clamp(page, 0, count - 1);
    SlideTo(page);
}

void PagedScrollView::NextPage() {
    int count = PageCount();
    // Wraps from the last page to the first, unlike ScrollPages, where GoToPage's clamp stops at
    // the ends.
    GoToPage(count == 0 || _current >= count - 1 ? 0 : _current + 1);
}

void PagedScrollView::PreviousPage() {
    int count = PageCount();
    GoToPage(count == 0 ? 0 : _current <= 0 ? count - 1 : _current - 1);
}

void PagedScrollView::ScrollPages(float pages) {
    // Only the sign counts: 3 moves one page, just as 0.5 does.
    if (pages != 0) GoToPage(_current + (pages > 0 ? 1 : -1));
}

void PagedScrollView::ScrollToEnd(bool end) { GoToPage(end ? PageCount() - 1 : 0); }

void PagedScrollView::SlideTo(int page) {
    bool changed = page != _current;
    _current = page;
    // Starts from wherever the scroll is now, so a slide interrupted halfway goes on without a
    // jump.
    _from = _scroll[0];
    _to = PageWidth() * static_cast<float>(page);
    _elapsed = 0;
    // A duration of 0 jumps at once, which also keeps Update from dividing by it.
    _animating = _from != _to && PageDuration > 0;
    if (!_animating) SetScroll(0, _to);
    ContentMoved();
    // Runs when the slide starts, not when it ends; _current is already the new page.
    if (changed) OnPageChanged.Invoke(page);
}

void PagedScrollView::OnBeginDrag(const PointerEvent& e) {
    _animating = false;
    ScrollRect::OnBeginDrag(e);
}

void PagedScrollView::OnEndDrag(const PointerEvent& e) {
    float moved = e.Position.x - e.PressPosition.x;
    float width = PageWidth();
    // Read before the base call and StopMovement, which may change the velocity.
    bool flick = std::abs(_velocity[0]) > 800;
    ScrollRect::OnEndDrag(e);
    StopMovement();
    int target = _current;
    // A drag to the left shows the next page. With a width of 320 it must pass 64, unless it was
    // fast enough to be a flick; GoToPage stops it at the first and last page.
    if (moved < -width * 0.2f || (flick && moved < 0)) target = _current + 1;
    else if (moved > width * 0.2f || (flick && moved > 0)) target = _current - 1;
    GoToPage(target);
    // A swipe back to the same page still slides it home.
    if (!_animating) SlideTo(_current);
}

void PagedScrollView::Update() {
    ScrollRect::Update();
    if (!_animating) return;
    float dt = static_cast<float>(GetScene().DeltaTime());
    _elapsed += dt;
    float t = std::clamp(_elapsed / PageDuration, 0.0f, 1.0f);
    // Fast at first, then slowing: halfway through the time, 0.875 of the way is done. At t = 1 it
    // is exactly 1, so the slide ends on _to.
    float eased = 1 - (1 - t) * (1 - t) * (1 - t);
    SetScroll(0, _from + (_to - _from) * eased);
    if (t >= 1) _animating = false;
}

bool PagedScrollView::Reveal(const Rect& target) {
    Object* content = Content();
    float width = PageWidth();
    int count = PageCount();
    if (!content || width <= 0 || count == 0) return false;
    float along = target.x + target.width / 2 - content->WorldRect().x;
    // The page under the target's centre: with a width of 320, content at -320 and the centre at
    // 480, 800 / 320 is 2.5, so page 2.
    int page = std::clamp(static_cast<int>(std::floor(along / width)), 0, count - 1);
    if (page == _current && !_animating) return false;
    float duration = PageDuration;
    // Makes SlideTo jump, so the target is in view on return.
    PageDuration = 0;
    SlideTo(page);
    PageDuration = duration;
    return true;
}

float PagedScrollView::PlaceContent(int axis, float& start, float& size, const Rect& viewport) {
    if (axis == 0) {
        int count = PageCount();
        // Pages may have gone since the last layout; this correction doesn't run OnPageChanged.
        if (_current >= count) _current = std::max(0, count - 1);
        // When the width goes from 320 to 400 on page 2, a resting scroll moves from 640 to 800.
        // During a slide only its end moves, and during a drag the scroll is left to the pointer.
        size = viewport.width * static_cast<float>(count);
        start = viewport.x;
        // At rest the view sits exactly on its page, also after a resize.
        if (!_animating && !_dragging) _scroll[0] = viewport.width * static_cast<float>(_current);
        else if (_animating) _to = viewport.width * static_cast<float>(_current);
    } else {
        start = viewport.y;
        size = viewport.height;
    }
    return ScrollRect::PlaceContent(axis, start, size, viewport);
}

} // namespace engine
