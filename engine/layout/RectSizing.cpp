#include "engine/layout/RectSizing.h"

namespace engine::layout {

void SetSizeKeepingPivot(Object& object, Vec2 size) {
    RectTransform& rt = object.Rect();
    Rect parent = object.Parent() ? object.Parent()->Rect().worldRect : rt.worldRect;
    if (rt.anchorMin != rt.anchorMax) {
        // Collapse the anchors onto the pivot's place inside the parent.
        Rect current = rt.Resolve(parent);
        Vec2 pivotAt{current.x + current.width * rt.pivot.x, current.y + current.height * rt.pivot.y};
        Vec2 anchor{parent.width > 0 ? (pivotAt.x - parent.x) / parent.width : 0.5f,
                    parent.height > 0 ? (pivotAt.y - parent.y) / parent.height : 0.5f};
        Vec2 anchorPoint{parent.x + parent.width * anchor.x, parent.y + parent.height * anchor.y};
        rt.anchorMin = rt.anchorMax = anchor;
        rt.offsetMin = {pivotAt.x - anchorPoint.x - size.x * rt.pivot.x, pivotAt.y - anchorPoint.y - size.y * rt.pivot.y};
    } else {
        Vec2 old = rt.SizeDelta();
        rt.offsetMin = {rt.offsetMin.x + (old.x - size.x) * rt.pivot.x, rt.offsetMin.y + (old.y - size.y) * rt.pivot.y};
    }
    rt.offsetMax = {rt.offsetMin.x + size.x, rt.offsetMin.y + size.y};
    object.MarkLayoutDirty();
}

Vec2 ResolvedSize(const Object& object) {
    const RectTransform& rt = object.Rect();
    Rect parent = object.Parent() ? object.Parent()->Rect().worldRect : rt.worldRect;
    Rect r = rt.Resolve(parent);
    return {r.width, r.height};
}

} // namespace engine::layout
