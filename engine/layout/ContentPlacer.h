#pragma once
// Implemented by scroll views: the layout pass asks them where their content
// goes once the content's own size on an axis is known.

#include "engine/core/RectTransform.h"

namespace engine {

class Object;

class ContentPlacer {
public:
    virtual ~ContentPlacer() = default;
    virtual Object* PlacedContent() const = 0;
    // The object whose rect the content scrolls inside (an ancestor of the content).
    virtual Object* PlacementViewport() const = 0;
    // start and size: the content's resolved extent on the axis; the placer
    // may move it (scrolling) or resize it.
    virtual void PlaceContent(int axis, float& start, float& size, const Rect& viewport) = 0;
};

} // namespace engine
