#pragma once
// A component that takes keyboard focus (text inputs). The event system sends
// it typed text and editing keys while it has the focus.

#include <string_view>

#include "engine/input/Keys.h"

namespace engine {

class Component;

class FocusTarget {
public:
    virtual ~FocusTarget() = default;
    virtual Component* FocusComponent() = 0;
    // False when it cannot take the focus now (not interactable, hidden).
    virtual bool CanFocus() const = 0;
    virtual void OnFocusGained() = 0;
    // submitted: ended by Enter rather than by leaving it.
    virtual void OnFocusLost(bool submitted) = 0;
    virtual void OnTextInput(std::string_view utf8) = 0;
    virtual void OnKey(Key key) = 0;
};

} // namespace engine
