#pragma once
// A horizontal scroll view that shows one page at a time. The pages are the
// active children of its content; each gets the viewport's size and they sit
// side by side. GoToPage slides to a page (PageDuration seconds, easing out);
// a swipe of more than a fifth of the width, or a quick flick, goes to the
// neighbouring page, a shorter one slides back. Pages added or removed are
// picked up by the next layout pass; the current page stays in range.

#include "engine/events/ListenerList.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/widgets/ScrollRect.h"

namespace engine {

// Lays out the pages of a paged scroll view (added to its content).
class PageLayout : public LayoutGroup {
public:
    void CalculateAxis(int axis, std::span<LayoutNode* const> children, float& min, float& preferred, float& flexible) const override;
    void ArrangeAxis(int axis, const Rect& rect, std::span<LayoutNode* const> children) const override;
    bool UsesChildSizes() const override { return false; }
};

class PagedScrollView : public ScrollRect {
public:
    PagedScrollView();
    const char* Kind() const override { return "PagedScrollView"; }
    std::string DescribeValue() const override;

    // The content's children are the pages; it gets a PageLayout.
    void SetPagesContent(Object* content);
    int PageCount() const;
    int CurrentPage() const { return _current; }
    void GoToPage(int page);
    // The next page, after the last one the first.
    void NextPage();
    // The previous page, before the first one the last.
    void PreviousPage();
    bool IsMoving() const { return _animating; }

    float PageDuration = 0.3f;
    ListenerList<int> OnPageChanged;

    void OnBeginDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;
    void Update() override;
    float PlaceContent(int axis, float& start, float& size, const Rect& viewport) override;
    // Turns at once to the page that holds the rect's middle.
    bool Reveal(const Rect& worldRect) override;
    // The paging keys go page by page: the next or previous, the first or last.
    void ScrollPages(float pages) override;
    void ScrollToEnd(bool end) override;

private:
    void SlideTo(int page);
    float PageWidth() const;
    int _current = 0;
    bool _animating = false;
    float _from = 0, _to = 0, _elapsed = 0;
};

} // namespace engine
