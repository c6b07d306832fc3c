#pragma once
// Pointer, wheel, text and key input of one scene. Input is queued and
// dispatched in the input stage of the next frame (or at once with
// DispatchQueued).
//
// The pointer hits the topmost active object with an enabled raycast-target
// graphic under it, in drawing order (later siblings above earlier ones,
// children above their parent), inside the clip rects of masks above it and
// not below a canvas group that lets raycasts through. The press goes to the
// nearest press handler from that object up to the root; when that handler is
// not interactable nothing happens. So a full-screen overlay image blocks
// everything beneath it.
//
// A press that moves more than DragThreshold pixels becomes a drag of the
// nearest drag handler (a scroll view, a slider) and clicks nothing.
//
// The keyboard: a click gives a control the focus (unseen: no ring), Tab and
// Shift+Tab move it through the Tab stops of the screen on top in reading
// order (see FocusOrder.h) and show it. The focused control gets the keys
// first (a text input edits, Enter and Space press a button, ...); what it
// leaves, the event system uses: arrows move between the tiles of a grid and
// Left and Right turn the pages of a paged view;
// Page Up, Page Down, Home and End scroll the scroll view of the focused
// control, or the one under the pointer. Escape goes to the back-key
// consumers, then ends the editing of a text input, then is the back key.
// Keys and text do not reach a focused control that something covers (a
// dialog, the busy cover), as the pointer does not.

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RectTransform.h"
#include "engine/input/Keys.h"
#include "engine/input/ScreenKeyboard.h"

namespace engine {

class Component;
class FocusTarget;
class Object;
class PointerDragHandler;
class PointerPressHandler;
class Scene;

class EventSystem {
public:
    explicit EventSystem(Scene& scene);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The scene's event system (made on first use, with the layout pass).
    static EventSystem& Of(Scene& scene);
    // The event system of the current scene; nothing without a scene.
    static EventSystem* Current();

    // --- queued input ---
    void PointerDown(Vec2 position);
    void PointerMove(Vec2 position);
    void PointerUp(Vec2 position);
    void Click(Vec2 position); // down and up at one place
    // delta in wheel steps; y > 0 scrolls towards the top.
    void Wheel(Vec2 position, Vec2 delta);
    void TextInput(std::string utf8);
    void KeyDown(Key key, KeyModifiers modifiers = {});
    void KeyUp(Key key);
    void PressKey(Key key, KeyModifiers modifiers = {}); // down and up
    void DispatchQueued();
    bool HasQueued() const { return !_queue.empty(); }

    // --- queries ---
    // The topmost hit object at the point (runs the layout pass first if it is dirty).
    Object* HitTest(Vec2 point);
    // The object of the handler a press at the point reaches, and whether that
    // handler is interactable; nothing when the press reaches no handler.
    Object* PressTargetAt(Vec2 point, bool* interactable = nullptr);

    // --- focus ---
    FocusTarget* Focused() const;
    Component* FocusedComponent() const { return Focused() ? _focus.Get() : nullptr; }
    // The focused target when it takes text (a text input), else nothing.
    FocusTarget* TextFocused() const;
    // Whether the focus ring shows: the focus came from the keyboard.
    bool FocusVisible() const { return Focused() && _focusVisible; }
    // Moves the focus (nothing: no focus). The old target loses it first.
    // visible: shown with the focus ring (moved by the keyboard).
    void SetFocus(FocusTarget* target, bool visible = false);
    void ClearFocus(bool submitted = false, bool closeKeyboard = true);
    // The next (previous) Tab stop after the focused one, wrapping; without
    // a focus the first (last). The focus shows, and comes into view.
    void FocusNext();
    void FocusPrevious();
    ScreenKeyboard& Keyboard() { return _keyboard; }

    // --- keys ---
    // True during the frame in which the key went down / up.
    bool KeyDownThisFrame(Key key) const;
    bool KeyUpThisFrame(Key key) const;
    // The back key (Escape) as the panels see it: a press that no open list
    // or focused input took for itself.
    bool BackKeyDown() const { return _backDownFrame == CurrentFrame(); }
    bool BackKeyUp() const { return _backUpFrame == CurrentFrame(); }
    // Something that wants the back key before the panels (an open drop-down
    // list). The latest live one is asked first; true takes the press.
    // A consumer whose owner is gone is skipped.
    void AddBackKeyConsumer(const Trackable* owner, std::function<bool()> consume);
    void RemoveBackKeyConsumer(const Trackable* owner);

    float DragThreshold = 10;
    // Room kept round a control the keyboard scrolls into view (for its focus ring).
    float FocusRevealMargin = 6;

private:
    struct Event {
        enum class Kind { Down, Move, Up, Wheel, Text, KeyDown, KeyUp } kind;
        Vec2 position;
        Vec2 delta;
        std::string text;
        Key key = Key::Escape;
        KeyModifiers modifiers;
    };
    struct Handler {
        Ref<Component> component;
        void* handler = nullptr;
        template <class T>
        T* Get() const { return component ? static_cast<T*>(handler) : nullptr; }
    };
    void Queue(Event event);
    void Dispatch(const Event& event);
    void OnDown(Vec2 position);
    void OnMove(Vec2 position);
    void OnUp(Vec2 position);
    void OnWheel(Vec2 position, Vec2 delta);
    void OnKeyDown(Key key, KeyModifiers modifiers);
    // The focused target when keys may reach it: nothing while something the
    // pointer cannot get past covers it.
    FocusTarget* KeyTarget();
    void MoveFocus(int step);
    // Page Up / Page Down / Home / End on the scroll view the keys are meant for.
    bool ScrollByKey(Key key);
    void UpdateHover(Vec2 position);
    long long CurrentFrame() const;
    long long EventFrame() const;

    Scene& _scene;
    ScreenKeyboard _keyboard;
    std::deque<Event> _queue;
    bool _dispatching = false;

    bool _down = false;
    bool _dragging = false;
    Vec2 _pressPosition, _lastPosition;
    Handler _press, _drag, _hover;
    Ref<Object> _pressedObject; // what the press hit, where a drag handler is looked for

    Ref<Component> _focus;
    FocusTarget* _focusTarget = nullptr;
    bool _focusVisible = false;
    bool _pointerSeen = false;

    std::array<long long, KeyCount> _keyDownFrame{}, _keyUpFrame{};
    long long _backDownFrame = -1, _backUpFrame = -1;
    bool _backHeld = false;
    struct BackConsumer {
        const Trackable* owner;
        std::weak_ptr<Trackable*> alive;
        std::function<bool()> consume;
    };
    std::vector<BackConsumer> _backConsumers;
};

// The back key of the current scene, the way panels poll it in Update.
struct Input {
    static bool BackKeyDown();
    static bool BackKeyUp();
    // Presses and releases the back key (dispatched in the next frame's input stage).
    static void PressBackKey();
};

// Registers the layout pass and the event system with the scene (idempotent).
void EnsureUi(Scene& scene);

} // namespace engine
