/*
 * Passes a widget's changes on: Touch goes to the scene, MarkLayoutDirty to the object. Both do
 * nothing while the widget has no object.
 */
#include "engine/widgets/Widget.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"

namespace engine {

void Widget::Awake() { EnsureUi(GetScene()); }

void Widget::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    Touch();
    MarkLayoutDirty();
}

void Widget::Touch() const {
    if (GetObject()) GetScene().Touch();
}

void Widget::MarkLayoutDirty() const {
    if (GetObject()) GetObject()->MarkLayoutDirty();
}

} // namespace engine
