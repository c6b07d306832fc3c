#pragma once
// Implemented by scroll views: the layout pass asks them where their content
// goes once the content's own size on an axis is known. A scroll moves the
// content by a translation, so nothing below it is laid out again.

#include "engine/core/RectTransform.h"

namespace engine {

class Object;

class ContentPlacer {
public:
    virtual ~ContentPlacer() = default;
    // The placer's object is an ancestor of its content, or the content itself.
    virtual Object* PlacedContent() const = 0;
    // The object whose rect the content scrolls inside (an ancestor of the
    // content; the content itself when it scrolls inside its resting rect).
    virtual Object* PlacementViewport() const = 0;
    // start and size: the content's resolved extent on the axis; the placer
    // may change where it rests or how large it is. Returns how far the
    // content is moved from there along the axis (negative: left or up).
    virtual float PlaceContent(int axis, float& start, float& size, const Rect& viewport) = 0;
};

} // namespace engine
