/*
 * Collects the scroll views around an object and scrolls them from the inside out, so each outer
 * view works with the place the inner ones gave the object.
 */
#include "engine/widgets/ScrollIntoView.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/widgets/ScrollRect.h"

namespace engine {

std::vector<ScrollRect*> ScrollViewsAround(const Object& object) {
    std::vector<ScrollRect*> views;
    for (const Object* o = &object; o; o = o->Parent())
        for (auto& component : o->Components()) {
            auto* scroll = dynamic_cast<ScrollRect*>(component.get());
            if (!scroll || !scroll->IsEnabled()) continue;
            const Object* content = scroll->Content();
            // A view whose content doesn't hold the object is skipped, since scrolling it would
            // not move the object.
            if (content && (content == &object || object.IsDescendantOf(content))) views.push_back(scroll);
        }
    return views;
}

bool ScrollIntoView(const Object& object, float margin) {
    bool moved = false;
    for (ScrollRect* scroll : ScrollViewsAround(object)) {
        layout::UpdateIfDirty(object.GetScene());
        // Read afresh for each view, because scrolling an inner one moves the object.
        Rect r = object.WorldRect();
        if (scroll->Reveal({r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin})) {
            layout::UpdateNow(object.GetScene());
            moved = true;
        }
    }
    return moved;
}

} // namespace engine
