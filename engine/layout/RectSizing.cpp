/*
 * Rewrites an object's anchors and offsets to give it a new size around a fixed pivot, and works
 * out the size they currently yield. Both measure against the parent's last laid-out rect, or the
 * object's own when it has no parent.
 */
#include "engine/layout/RectSizing.h"

namespace engine::layout {

void SetSizeKeepingPivot(Object& object, Vec2 size) {
    RectTransform& rt = object.Rect();
    Rect parent = object.Parent() ? object.Parent()->Rect().LaidOutRect() : rt.LaidOutRect();
    Vec2 pivot = rt.Pivot();
    Vec2 offsetMin;
    if (rt.AnchorMin() != rt.AnchorMax()) {
        // Collapse the anchors onto the pivot's place inside the parent.
        Rect current = rt.Resolve(parent);
        Vec2 pivotAt{current.x + current.width * pivot.x, current.y + current.height * pivot.y};
        Vec2 anchor{parent.width > 0 ? (pivotAt.x - parent.x) / parent.width : 0.5f,
                    parent.height > 0 ? (pivotAt.y - parent.y) / parent.height : 0.5f};
        // Differs from pivotAt when the parent has no extent; the offsets then carry the remaining
        // distance.
        Vec2 anchorPoint{parent.x + parent.width * anchor.x, parent.y + parent.height * anchor.y};
        rt.SetAnchors(anchor, anchor);
        offsetMin = {pivotAt.x - anchorPoint.x - size.x * pivot.x, pivotAt.y - anchorPoint.y - size.y * pivot.y};
    } else {
        Vec2 old = rt.SizeDelta();
        // Growing from 100 to 160 with pivot 0.5 moves the minimum offset by -30.
        offsetMin = {rt.OffsetMin().x + (old.x - size.x) * pivot.x, rt.OffsetMin().y + (old.y - size.y) * pivot.y};
    }
    rt.SetOffsets(offsetMin, {offsetMin.x + size.x, offsetMin.y + size.y});
}

Vec2 ResolvedSize(const Object& object) {
    const RectTransform& rt = object.Rect();
    Rect parent = object.Parent() ? object.Parent()->Rect().LaidOutRect() : rt.LaidOutRect();
    Rect r = rt.Resolve(parent);
    return {r.width, r.height};
}

} // namespace engine::layout
