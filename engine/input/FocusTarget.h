#pragma once
// A component that takes the keyboard focus: every control (buttons, toggles,
// drop-downs, text inputs). The event system sends the focused one the keys
// it does not keep for itself, and text inputs the typed text.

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
    // Whether Tab stops here (false keeps it for the pointer and for code).
    virtual bool IsTabStop() const { return true; }
    // A text target takes typed text: the on-screen keyboard opens for it, its
    // focus always shows, and the back key first ends its editing.
    virtual bool TakesText() const { return false; }
    virtual void OnFocusGained() = 0;
    // submitted: ended by Enter rather than by leaving it.
    virtual void OnFocusLost(bool submitted) = 0;
    virtual void OnTextInput(std::string_view /*utf8*/) {}
    // Whether it still gets the keys while something above it keeps the pointer
    // from it (a drop-down under its own open list); otherwise a covered target
    // (under a dialog, the busy cover) gets neither keys nor text.
    virtual bool TakesKeysWhenCovered() const { return false; }
    // True when the key was used; the event system then does nothing more with it.
    virtual bool OnKey(Key key, KeyModifiers modifiers) = 0;
};

} // namespace engine
