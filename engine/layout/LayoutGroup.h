#pragma once
// Layout groups place the active children of their object (those not
// ignoring layout). Sizes flow up in CalculateAxis, placements down in
// ArrangeAxis; horizontal first, then vertical, so texts know their width
// before they say how tall they are.

#include <span>

#include "engine/core/Component.h"
#include "engine/core/RectTransform.h"
#include "engine/layout/LayoutNode.h"

namespace engine {

enum class ChildAlignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
    float Along(int axis) const { return axis == 0 ? left + right : top + bottom; }
    float Start(int axis) const { return axis == 0 ? left : top; }
    bool operator==(const Padding&) const = default;
};

class LayoutGroup : public Component {
public:
    const Padding& GetPadding() const { return _padding; }
    void SetPadding(Padding padding);
    ChildAlignment GetChildAlignment() const { return _alignment; }
    void SetChildAlignment(ChildAlignment alignment);

    // The group's own min, preferred and flexible size on the axis.
    virtual void CalculateAxis(int axis, std::span<LayoutNode* const> children, float& min, float& preferred, float& flexible) const = 0;
    // Places the children on the axis inside rect (the group object's rect).
    virtual void ArrangeAxis(int axis, const Rect& rect, std::span<LayoutNode* const> children) const = 0;
    // Whether the group's sizes or placements depend on its children's sizes.
    // When they do not (cells of one size), a change inside a child lays out
    // that child alone.
    virtual bool UsesChildSizes() const { return true; }

protected:
    void Dirty() const;
    float AlignmentOnAxis(int axis) const;
    // Where content of the given size starts inside a rect of rectSize, by the alignment.
    float StartOffset(int axis, float rectSize, float requiredWithoutPadding) const;

private:
    Padding _padding;
    ChildAlignment _alignment = ChildAlignment::UpperLeft;
};

// Children one after another along one axis, sharing the spare space by
// their flexible sizes.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float Spacing() const { return _spacing; }
    void SetSpacing(float spacing);
    // Whether the group sets its children's widths / heights (or only places them).
    void SetChildControlSize(bool width, bool height);
    // Whether children take a share of spare space even with no flexible size.
    void SetChildForceExpand(bool width, bool height);
    bool ChildControlSize(int axis) const { return _controlSize[axis]; }
    bool ChildForceExpand(int axis) const { return _forceExpand[axis]; }

    void CalculateAxis(int axis, std::span<LayoutNode* const> children, float& min, float& preferred, float& flexible) const override;
    void ArrangeAxis(int axis, const Rect& rect, std::span<LayoutNode* const> children) const override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : _vertical(vertical) {}

private:
    void ChildSizes(const LayoutNode& child, int axis, float& min, float& preferred, float& flexible) const;
    bool _vertical;
    float _spacing = 0;
    bool _controlSize[2] = {true, true};
    bool _forceExpand[2] = {true, true};
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

} // namespace engine
