/*
 * Passes changes on to the owner: anchors, offsets and pivot mark its layout dirty, a translation
 * only notifies the scene.
 */
#include "engine/core/RectTransform.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {

void RectTransform::MarkOwner() {
    if (_owner) _owner->MarkLayoutDirty();
}

void RectTransform::SetTranslation(Vec2 value) {
    if (_translation == value) return;
    _translation = value;
    if (_owner) _owner->GetScene().TranslationsChanged();
}

} // namespace engine
