#pragma once
// Settings for a whole subtree: an alpha multiplied into everything drawn
// below, whether the controls below can be operated, and whether the pointer
// can hit anything below. A group with IgnoreParentGroups starts afresh.

#include "engine/core/Component.h"

namespace engine {

class Object;

class CanvasGroup : public Component {
public:
    float Alpha() const { return _alpha; }
    void SetAlpha(float alpha);
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool value);
    bool BlocksRaycasts() const { return _blocksRaycasts; }
    void SetBlocksRaycasts(bool value);
    bool IgnoreParentGroups() const { return _ignoreParentGroups; }
    void SetIgnoreParentGroups(bool value);

    // The product of the alphas of the groups on the object and above it.
    static float EffectiveAlpha(const Object& object);
    static bool AllowsInteraction(const Object& object);
    static bool AllowsRaycasts(const Object& object);

private:
    void Touch();
    float _alpha = 1;
    bool _interactable = true;
    bool _blocksRaycasts = true;
    bool _ignoreParentGroups = false;
};

} // namespace engine
