/*
 * Supplies the padding and alignment arithmetic of layout groups, and the row or column group
 * built on it. ChildSizes reduces a child to min, preferred and flexible; CalculateAxis adds these
 * up along the group's direction and takes the largest across it. ArrangeAxis calculates the same
 * totals again to divide the real size, so measuring and placing agree only while both go through
 * ChildSizes.
 */
#include "engine/layout/LayoutGroup.h"

#include <algorithm>

#include "engine/core/Object.h"

namespace engine {

void LayoutGroup::Dirty() const {
    if (GetObject()) GetObject()->MarkLayoutDirty();
}

void LayoutGroup::SetPadding(Padding padding) {
    _padding = padding;
    Dirty();
}

void LayoutGroup::SetChildAlignment(ChildAlignment alignment) {
    _alignment = alignment;
    Dirty();
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
    // Relies on the enum listing three columns per row: MiddleRight is 5, so 5 % 3 = 2 gives 1.0
    // across and 5 / 3 = 1 gives 0.5 down.
    int a = static_cast<int>(_alignment);
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::StartOffset(int axis, float rectSize, float requiredWithoutPadding) const {
    // With size 200, content 100 and padding 10 on both sides the surplus is 80, so centred
    // content starts at 10 + 40 = 50. A negative surplus moves centred or end-aligned content back
    // past the start padding.
    float surplus = rectSize - (requiredWithoutPadding + _padding.Along(axis));
    return _padding.Start(axis) + surplus * AlignmentOnAxis(axis);
}

// --- horizontal / vertical ------------------------------------------------------

void HorizontalOrVerticalLayoutGroup::SetSpacing(float spacing) {
    _spacing = spacing;
    Dirty();
}

void HorizontalOrVerticalLayoutGroup::SetChildControlSize(bool width, bool height) {
    _controlSize[0] = width;
    _controlSize[1] = height;
    Dirty();
}

void HorizontalOrVerticalLayoutGroup::SetChildForceExpand(bool width, bool height) {
    _forceExpand[0] = width;
    _forceExpand[1] = height;
    Dirty();
}

void HorizontalOrVerticalLayoutGroup::ChildSizes(const LayoutNode& child, int axis, float& min, float& preferred, float& flexible) const {
    if (!_controlSize[axis]) {
        // A child whose size is not controlled can neither shrink nor grow, so its own size serves
        // as both min and preferred.
        min = preferred = child.OwnSize[axis];
        flexible = 0;
    } else {
        min = child.Min[axis];
        preferred = std::max(child.Preferred[axis], min);
        flexible = std::max(child.Flexible[axis], 0.0f);
    }
    // Applies to uncontrolled children too: their slot grows and they are aligned inside it.
    if (_forceExpand[axis]) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalculateAxis(int axis, std::span<LayoutNode* const> children, float& totalMin, float& totalPreferred,
                                                     float& totalFlexible) const {
    float padding = GetPadding().Along(axis);
    bool across = _vertical != (axis == 1); // the axis the children do not follow each other on
    totalMin = totalPreferred = padding;
    totalFlexible = 0;
    for (auto* child : children) {
        float min, preferred, flexible;
        ChildSizes(*child, axis, min, preferred, flexible);
        if (across) {
            totalMin = std::max(totalMin, min + padding);
            totalPreferred = std::max(totalPreferred, preferred + padding);
            totalFlexible = std::max(totalFlexible, flexible);
        } else {
            totalMin += min + _spacing;
            totalPreferred += preferred + _spacing;
            totalFlexible += flexible;
        }
    }
    // The loop adds a spacing after each child, but n children have n - 1 gaps.
    if (!across && !children.empty()) {
        totalMin -= _spacing;
        totalPreferred -= _spacing;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
}

void HorizontalOrVerticalLayoutGroup::ArrangeAxis(int axis, const Rect& rect, std::span<LayoutNode* const> children) const {
    float size = axis == 0 ? rect.width : rect.height;
    bool across = _vertical != (axis == 1);
    float alignment = AlignmentOnAxis(axis);
    if (across) {
        float inner = size - GetPadding().Along(axis);
        for (auto* child : children) {
            float min, preferred, flexible;
            ChildSizes(*child, axis, min, preferred, flexible);
            // A flexible child fills the inner size, others stop at preferred; with too little
            // room the child keeps its min and overflows. The max with min keeps the clamp's
            // bounds in order.
            float space = std::clamp(inner, min, flexible > 0 ? std::max(size, min) : preferred);
            float start = StartOffset(axis, size, space);
            if (_controlSize[axis]) child->Place(axis, start, space);
            else child->Place(axis, start + (space - child->OwnSize[axis]) * alignment, child->OwnSize[axis]);
        }
        return;
    }
    float totalMin, totalPreferred, totalFlexible;
    CalculateAxis(axis, children, totalMin, totalPreferred, totalFlexible);
    float position = GetPadding().Start(axis);
    float flexibleShare = 0;
    float surplus = size - totalPreferred;
    if (surplus > 0) {
        // Nothing can take the surplus, so the whole run of children is shifted. StartOffset adds
        // the padding itself, hence it is taken off here.
        if (totalFlexible == 0) position = StartOffset(axis, size, totalPreferred - GetPadding().Along(axis));
        else flexibleShare = surplus / totalFlexible;
    }
    float minToPreferred = 0;
    // Between the totals each child grows by the same fraction: min 100, preferred 200 and size
    // 150 give 0.5. The check avoids dividing by zero.
    if (totalMin != totalPreferred) minToPreferred = std::clamp((size - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
    for (auto* child : children) {
        float min, preferred, flexible;
        ChildSizes(*child, axis, min, preferred, flexible);
        // A surplus of 90 over flexible sizes 1 and 2 adds 30 and 60.
        float childSize = min + (preferred - min) * minToPreferred + flexible * flexibleShare;
        if (_controlSize[axis]) child->Place(axis, position, childSize);
        else child->Place(axis, position + (childSize - child->OwnSize[axis]) * alignment, child->OwnSize[axis]);
        // Advances by the slot, not by the size placed, so an uncontrolled child keeps its share
        // of the space.
        position += childSize + _spacing;
    }
}

} // namespace engine
