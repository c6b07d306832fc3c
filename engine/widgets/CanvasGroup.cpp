/*
 * Works out what an object inherits from canvas groups by walking from the object itself up
 * through its parents. Nothing is cached, so a changed setting counts at the next query.
 */
#include "engine/widgets/CanvasGroup.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {

void CanvasGroup::Touch() {
    if (GetObject()) GetScene().Touch();
}

void CanvasGroup::SetAlpha(float alpha) {
    if (_alpha == alpha) return;
    _alpha = alpha;
    Touch();
}

void CanvasGroup::SetInteractable(bool value) {
    if (_interactable == value) return;
    _interactable = value;
    Touch();
}

// Unlike the other setters this leaves the scene untouched; AllowsRaycasts reads the flag afresh.
void CanvasGroup::SetBlocksRaycasts(bool value) { _blocksRaycasts = value; }

void CanvasGroup::SetIgnoreParentGroups(bool value) {
    _ignoreParentGroups = value;
    Touch();
}

float CanvasGroup::EffectiveAlpha(const Object& object) {
    float alpha = 1;
    for (const Object* o = &object; o; o = o->Parent()) {
        if (auto* group = o->GetComponent<CanvasGroup>()) {
            alpha *= group->_alpha;
            // Tested after the group's own alpha is multiplied in: 0.5 below an ignoring 0.8 gives
            // 0.4, whatever lies above.
            if (group->_ignoreParentGroups) break;
        }
    }
    return alpha;
}

bool CanvasGroup::AllowsInteraction(const Object& object) {
    for (const Object* o = &object; o; o = o->Parent()) {
        if (auto* group = o->GetComponent<CanvasGroup>()) {
            // Checked before the ignore flag, so a group's own block holds even when it ignores
            // its parents.
            if (!group->_interactable) return false;
            if (group->_ignoreParentGroups) break;
        }
    }
    return true;
}

bool CanvasGroup::AllowsRaycasts(const Object& object) {
    for (const Object* o = &object; o; o = o->Parent()) {
        if (auto* group = o->GetComponent<CanvasGroup>()) {
            if (!group->_blocksRaycasts) return false;
            if (group->_ignoreParentGroups) break;
        }
    }
    return true;
}

} // namespace engine
