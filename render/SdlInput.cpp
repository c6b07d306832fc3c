/*
 * Turns SDL events, one at a time, into calls on the engine's event system and into flags for the
 * window. Mouse motion is not passed on at once: the latest position waits in _pendingMove until
 * another kind of event or Flush sends it, so a caller must Flush after its last Feed. A pressed
 * key is tried as an editing command first and as a plain key second, while ordinary characters
 * arrive separately as text input. The composition text is shared state too, because key presses
 * are withheld while it is not empty.
 */
#include "render/SdlInput.h"

#include <SDL2/SDL.h>

#include "engine/input/EventSystem.h"

namespace render {

std::optional<engine::Key> KeyFor(int keycode) {
    switch (keycode) {
    case SDLK_BACKSPACE: return engine::Key::Backspace;
    case SDLK_DELETE: return engine::Key::Delete;
    case SDLK_LEFT: return engine::Key::Left;
    case SDLK_RIGHT: return engine::Key::Right;
    case SDLK_HOME: return engine::Key::Home;
    case SDLK_END: return engine::Key::End;
    case SDLK_TAB: return engine::Key::Tab;
    case SDLK_SPACE: return engine::Key::Space;
    case SDLK_UP: return engine::Key::Up;
    case SDLK_DOWN: return engine::Key::Down;
    case SDLK_PAGEUP: return engine::Key::PageUp;
    case SDLK_PAGEDOWN: return engine::Key::PageDown;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return engine::Key::Enter;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return engine::Key::Escape;
    default: return std::nullopt;
    }
}

std::optional<engine::Key> CommandFor(int keycode, int modifiers) {
    // Alt rules a command out, because AltGr can be reported as Ctrl with Alt while it types a
    // character. Shift is not looked at, so Ctrl+Shift+C is still Copy.
    if (!(modifiers & (KMOD_CTRL | KMOD_GUI)) || (modifiers & KMOD_ALT)) return std::nullopt;
    switch (keycode) {
    case SDLK_a: return engine::Key::SelectAll;
    case SDLK_c: return engine::Key::Copy;
    case SDLK_x: return engine::Key::Cut;
    case SDLK_v: return engine::Key::Paste;
    default: return std::nullopt;
    }
}

namespace {
// Keys whose held-down repeats mean nothing more than the first press.
bool RepeatIgnored(engine::Key key) { return key == engine::Key::Escape || key == engine::Key::Tab || key == engine::Key::Enter; }
} // namespace

void SdlInput::Flush(engine::EventSystem& events) {
    if (!_pendingMove) return;
    events.PointerMove(*_pendingMove);
    _pendingMove.reset();
}

// Flags in effects are only ever set here, so one WindowEffects can gather a whole queue of
// events.
void SdlInput::Feed(const SDL_Event& event, engine::EventSystem& events, WindowEffects& effects) {
    // Motion merges into one move; anything else first sends the held move, so order is kept.
    if (event.type != SDL_MOUSEMOTION) Flush(events);
    switch (event.type) {
    case SDL_QUIT: effects.quit = true; break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: effects.resized = true; break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: effects.exposed = true; break;
        // Flush has already sent the last real position, so the app gets that before the far one.
        // During a drag no far move is made and the pointer stays where it was last seen.
        case SDL_WINDOWEVENT_LEAVE:
            // Hover ends when the pointer leaves the window (far outside the screen).
            if (!_leftDown) _pendingMove = engine::Vec2{-1e6f, -1e6f};
            break;
        default: break;
        }
        break;
    case SDL_RENDER_DEVICE_RESET:
    // A reset also counts as exposed, since the picture has to be drawn again with new textures.
    case SDL_RENDER_TARGETS_RESET: effects.deviceReset = effects.exposed = true; break;
    case SDL_MOUSEMOTION:
        // This overwrites any earlier position still waiting. At a UI scale of 2, window point
        // (300, 100) becomes (150, 50).
        _pendingMove = ToScene(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        effects.input = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT) break;
        _leftDown = true;
        events.PointerDown(ToScene(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
        effects.input = true;
        break;
    case SDL_MOUSEBUTTONUP:
        // A release counts only after a press seen here, which keeps PointerUp paired with
        // PointerDown.
        if (event.button.button != SDL_BUTTON_LEFT || !_leftDown) break;
        _leftDown = false;
        events.PointerUp(ToScene(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
        effects.input = true;
        break;
    case SDL_MOUSEWHEEL: {
        // With flipped scrolling SDL reports the opposite sign, so a preciseY of -1.5 is passed on
        // as 1.5.
        float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        events.Wheel(ToScene(static_cast<float>(event.wheel.mouseX), static_cast<float>(event.wheel.mouseY)),
                     {event.wheel.preciseX * flip, event.wheel.preciseY * flip});
        effects.input = true;
        break;
    }
    case SDL_TEXTEDITING:
        // An empty text means nothing is being composed any more, which lets key presses through
        // again.
        _composition = event.edit.text;
        effects.input = true;
        break;
    case SDL_TEXTINPUT:
        _composition.clear();
        events.TextInput(event.text.text);
        effects.input = true;
        break;
    case SDL_KEYDOWN: {
        SDL_Keycode code = event.key.keysym.sym;
        int modifiers = event.key.keysym.mod;
        auto key = CommandFor(code, modifiers);
        if (!key) key = KeyFor(code);
        // A held Backspace goes on deleting, while a held Enter counts once.
        if (!key || (event.key.repeat && RepeatIgnored(*key))) break;
        // While an input method composes, its own keys edit the composition.
        if (!_composition.empty()) break;
        events.KeyDown(*key, {(modifiers & KMOD_SHIFT) != 0});
        effects.input = true;
        break;
    }
    case SDL_KEYUP: {
        auto key = CommandFor(event.key.keysym.sym, event.key.keysym.mod);
        if (!key) key = KeyFor(event.key.keysym.sym);
        if (!key) break;
        events.KeyUp(*key);
        effects.input = true;
        break;
    }
    default: break;
    }
}

} // namespace render
