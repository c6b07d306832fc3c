#pragma once
// SDL events turned into engine input: the mouse (and the touches SDL reports
// as mouse events) as the pointer, the wheel, typed and composed text, the
// editing keys (Shift held with them), Escape and the phone's back key as the
// back key, Ctrl (or Cmd) with A, C, X and V as the editing commands. Window coordinates are divided by the UI scale into the
// engine's logical pixels. Internal to render/.

#include <optional>
#include <string>

#include "engine/core/RectTransform.h"
#include "engine/input/Keys.h"

union SDL_Event;

namespace engine {
class EventSystem;
}

namespace render {

// What an event meant for the window rather than for the app.
struct WindowEffects {
    bool quit = false;
    bool resized = false;
    bool exposed = false;     // the picture on screen was lost or uncovered
    bool deviceReset = false; // the renderer lost its textures
    bool input = false;       // something was fed to the app
};

class SdlInput {
public:
    explicit SdlInput(float uiScale) : _uiScale(uiScale) {}

    void Feed(const SDL_Event& event, engine::EventSystem& events, WindowEffects& effects);
    // Sends a pointer move held back to merge a run of motion events.
    void Flush(engine::EventSystem& events);

    // Text an input method is composing (shown at the caret until it is committed).
    const std::string& Composition() const { return _composition; }
    // A composition ends with the focus of its input.
    void ClearComposition() { _composition.clear(); }

private:
    engine::Vec2 ToScene(float x, float y) const { return {x / _uiScale, y / _uiScale}; }

    float _uiScale;
    bool _leftDown = false;
    std::optional<engine::Vec2> _pendingMove;
    std::string _composition;
};

// The engine key for an SDL key code; nothing for keys the UI does not use.
std::optional<engine::Key> KeyFor(int sdlKeycode);
// The editing command of a key with its modifiers (Ctrl+C: Copy); nothing for others.
std::optional<engine::Key> CommandFor(int sdlKeycode, int sdlModifiers);

} // namespace render
