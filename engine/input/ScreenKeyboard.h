#pragma once
// The on-screen keyboard of a phone, as a model: it opens when a text input
// takes the focus and closes when the input loses it or is submitted. It covers
// the lower HeightRatio of the screen; screens that must stay visible above it
// read Height(). The headless model does not catch the pointer.

#include "engine/core/RectTransform.h"
#include "engine/events/ListenerList.h"

namespace engine {

class Scene;

class ScreenKeyboard {
public:
    explicit ScreenKeyboard(Scene& scene) : _scene(scene) {}

    bool IsVisible() const { return _visible; }
    // Pixels covered at the bottom of the screen; 0 while hidden.
    float Height() const;
    // The screen area it covers (empty while hidden).
    Rect Area() const;
    float HeightRatio() const { return _heightRatio; }
    void SetHeightRatio(float ratio) { _heightRatio = ratio; }
    // Whether the keyboard shows its own line of the typed text above the keys.
    bool HideInput() const { return _hideInput; }
    void SetHideInput(bool hide) { _hideInput = hide; }

    ListenerList<bool> OnVisibilityChanged;

    void Open();
    void Close();

private:
    Scene& _scene;
    bool _visible = false;
    bool _hideInput = false;
    float _heightRatio = 0.4f;
};

} // namespace engine
