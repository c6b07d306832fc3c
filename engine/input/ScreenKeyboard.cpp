/*
 * Keeps one shown flag and works out the covered area from it on each call, so a new screen size
 * or ratio shows up without any notice to the keyboard.
 */
#include "engine/input/ScreenKeyboard.h"

#include "engine/core/Scene.h"

namespace engine {

float ScreenKeyboard::Height() const { return _visible ? _scene.ScreenHeight() * _heightRatio : 0; }

Rect ScreenKeyboard::Area() const {
    float height = Height();
    return {0, _scene.ScreenHeight() - height, _visible ? _scene.ScreenWidth() : 0, height};
}

void ScreenKeyboard::Open() {
    // Opening twice is silent, so listeners hear only real changes.
    if (_visible) return;
    _visible = true;
    _scene.Touch();
    OnVisibilityChanged.Invoke(true);
}

void ScreenKeyboard::Close() {
    if (!_visible) return;
    _visible = false;
    _scene.Touch();
    OnVisibilityChanged.Invoke(false);
}

} // namespace engine
