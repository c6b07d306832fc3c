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
            if (content && (content == &object || object.IsDescendantOf(content))) views.push_back(scroll);
        }
    return views;
}

bool ScrollIntoView(const Object& object) {
    bool moved = false;
    for (ScrollRect* scroll : ScrollViewsAround(object)) {
        layout::UpdateIfDirty(object.GetScene());
        if (scroll->Reveal(object.WorldRect())) {
            layout::UpdateNow(object.GetScene());
            moved = true;
        }
    }
    return moved;
}

} // namespace engine
