/*
 * Turns queued pointer, wheel, text and key events into calls on the handlers and focus targets of
 * one scene. The public input methods only append to a queue; DispatchQueued, hooked into the
 * scene's input stage, drains it in order. Pointer events hit-test the object tree, then climb
 * from the hit object to the nearest handler, and the press, drag and hover handlers found are
 * remembered between events. Keys other than Escape are offered to the focused target first and
 * otherwise move the focus or scroll. Key presses and releases are stamped with a frame number,
 * which the per-frame queries compare with the current one.
 */
#include "engine/input/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/FocusOrder.h"
#include "engine/input/FocusTarget.h"
#include "engine/input/PointerHandlers.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/ComponentCast.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/RectMask.h"
#include "engine/widgets/SceneLocal.h"
#include "engine/widgets/ScrollIntoView.h"
#include "engine/widgets/ScrollRect.h"

namespace engine {

namespace {

// The nearest component of type T on the object or above it.
template <class T>
std::pair<Component*, T*> NearestHandler(Object* from) {
    // The climb stops at the first match even if that handler would refuse the input; callers ask
    // it themselves. A null start gives a pair of nulls. The component is returned too, so that
    // callers can track its lifetime with a Ref.
    for (Object* o = from; o; o = o->Parent())
        for (auto& component : o->Components())
            if (auto* handler = ComponentCast<T>(component.get())) return {component.get(), handler};
    return {nullptr, nullptr};
}

bool HasRaycastGraphic(const Object& object) {
    for (auto& component : object.Components())
        if (auto* graphic = ComponentCast<const Graphic>(component.get()); graphic && graphic->IsEnabled() && graphic->RaycastTarget)
            return true;
    return false;
}

// Depth-first search that returns the first hit. Children are tried before the object itself, and
// even when the point is outside its rect, so a child sticking out of an unmasked parent can still
// be hit.
Object* HitIn(Object& object, Vec2 point, bool raycastsAllowed) {
    bool allowed = raycastsAllowed;
    bool masks = false;
    for (auto& component : object.Components()) {
        // A group that ignores its parents starts afresh: below a blocked ancestor, one with
        // BlocksRaycasts true makes its subtree hittable again, while an ordinary group there
        // stays blocked.
        if (auto* group = ComponentCast<const CanvasGroup>(component.get()))
            allowed = group->IgnoreParentGroups() ? group->BlocksRaycasts() : allowed && group->BlocksRaycasts();
        else if (ComponentCast<const RectMask>(component.get()))
            masks = true;
    }
    bool inside = object.WorldRect().Contains(point);
    if (masks && !inside) return nullptr; // everything below is clipped away here
    auto& children = object.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Object& child = **it;
        if (!child.ActiveSelf() || child.IsDestroyed()) continue;
        if (auto* hit = HitIn(child, point, allowed)) return hit;
    }
    if (allowed && inside && HasRaycastGraphic(object)) return &object;
    return nullptr;
}

} // namespace

EventSystem::EventSystem(Scene& scene) : _scene(scene), _keyboard(scene) {
    // With the arrays' default of 0, each key would count as pressed and released while the frame
    // count is 0.
    _keyDownFrame.fill(-1);
    _keyUpFrame.fill(-1);
}

EventSystem::~EventSystem() = default;

EventSystem& EventSystem::Of(Scene& scene) {
    return SceneLocal<EventSystem>(scene, [](Scene& s, const std::shared_ptr<EventSystem>& events) {
        layout::EnsureLayoutSystem(s);
        // The hook holds a shared pointer, so the event system lives at least as long as the hook
        // does.
        s.AddHook(FrameStage::Input, [events] { events->DispatchQueued(); });
    });
}

EventSystem* EventSystem::Current() {
    auto* scene = Scene::Current();
    return scene ? &Of(*scene) : nullptr;
}

void EnsureUi(Scene& scene) { EventSystem::Of(scene); }

// --- queue --------------------------------------------------------------------

void EventSystem::Queue(Event event) { _queue.push_back(std::move(event)); }
void EventSystem::PointerDown(Vec2 p) { Queue({Event::Kind::Down, p, {}, {}, {}, {}}); }
void EventSystem::PointerMove(Vec2 p) { Queue({Event::Kind::Move, p, {}, {}, {}, {}}); }
void EventSystem::PointerUp(Vec2 p) { Queue({Event::Kind::Up, p, {}, {}, {}, {}}); }
void EventSystem::Click(Vec2 p) {
    PointerDown(p);
    PointerUp(p);
}
void EventSystem::Wheel(Vec2 p, Vec2 delta) { Queue({Event::Kind::Wheel, p, delta, {}, {}, {}}); }
void EventSystem::TextInput(std::string utf8) { Queue({Event::Kind::Text, {}, {}, std::move(utf8), {}, {}}); }
void EventSystem::KeyDown(Key key, KeyModifiers modifiers) { Queue({Event::Kind::KeyDown, {}, {}, {}, key, modifiers}); }
void EventSystem::KeyUp(Key key) { Queue({Event::Kind::KeyUp, {}, {}, {}, key, {}}); }
void EventSystem::PressKey(Key key, KeyModifiers modifiers) {
    KeyDown(key, modifiers);
    KeyUp(key);
}

void EventSystem::DispatchQueued() {
    // A handler may call DispatchQueued itself. The nested call returns at once, and the loop
    // already running picks up whatever the handler queued.
    if (_dispatching) return;
    _dispatching = true;
    while (!_queue.empty()) {
        // Taken off the queue before it is dispatched, so input queued by a handler lands behind
        // the events still waiting.
        Event event = std::move(_queue.front());
        _queue.pop_front();
        Dispatch(event);
    }
    _dispatching = false;
}

long long EventSystem::CurrentFrame() const { return _scene.FrameCount(); }

// Keys dispatched between frames count for the next frame, the one whose
// updates will see them.
long long EventSystem::EventFrame() const { return _scene.InFrame() ? _scene.FrameCount() : _scene.FrameCount() + 1; }

void EventSystem::Dispatch(const Event& event) {
    switch (event.kind) {
    case Event::Kind::Down: OnDown(event.position); break;
    case Event::Kind::Move: OnMove(event.position); break;
    case Event::Kind::Up: OnUp(event.position); break;
    case Event::Kind::Wheel: OnWheel(event.position, event.delta); break;
    case Event::Kind::Text:
        // Text is dropped when no target has the focus or something covers it.
        if (auto* target = KeyTarget()) target->OnTextInput(event.text);
        break;
    case Event::Kind::KeyDown: OnKeyDown(event.key, event.modifiers); break;
    case Event::Kind::KeyUp:
        _keyUpFrame[static_cast<std::size_t>(event.key)] = EventFrame();
        // Only an Escape press that became the back key sets _backHeld. The release after a press
        // that closed a list or ended text editing is therefore not reported as a back key
        // release.
        if (event.key == Key::Escape && _backHeld) {
            _backHeld = false;
            _backUpFrame = EventFrame();
        }
        break;
    }
}

// --- hit testing -----------------------------------------------------------------

Object* EventSystem::HitTest(Vec2 point) {
    layout::UpdateIfDirty(_scene);
    return HitIn(_scene.Root(), point, true);
}

Object* EventSystem::PressTargetAt(Vec2 point, bool* interactable) {
    auto [component, handler] = NearestHandler<PointerPressHandler>(HitTest(point));
    // Also set to false when the press reaches no handler, so the caller's variable is written
    // either way.
    if (interactable) *interactable = handler && handler->AcceptsPointer();
    return component ? component->GetObject() : nullptr;
}

// --- pointer ------------------------------------------------------------------------

void EventSystem::OnDown(Vec2 position) {
    // A second press without a release first ends the earlier one at the last known position,
    // which may complete a click there.
    if (_down) OnUp(_lastPosition);
    _pointerSeen = true;
    Object* hit = HitTest(position);
    _down = true;
    _dragging = false;
    _pressPosition = _lastPosition = position;

    auto [pressComponent, press] = NearestHandler<PointerPressHandler>(hit);
    if (press && !press->AcceptsPointer()) pressComponent = nullptr, press = nullptr;
    auto [dragComponent, drag] = NearestHandler<PointerDragHandler>(hit);
    if (drag && !drag->AcceptsDrag()) dragComponent = nullptr, drag = nullptr;
    // Stored before any handler is called. Get returns null once the component is gone, so code
    // after a callback fetches the handler again. The pointer is kept untyped, so it must be read
    // back as the same handler type it was stored as.
    _press = {Ref<Component>(pressComponent), press};
    _drag = {Ref<Component>(dragComponent), drag};
    _pressedObject = hit;

    // Pressing anything but the focused input takes the focus away from it.
    if (_focus && _focus.Get() != pressComponent) ClearFocus(false);

    PointerEvent e{position, position, {}};
    if (auto* handler = _press.Get<PointerPressHandler>()) handler->OnPointerDown(e);
    // Such a handler starts dragging without the threshold. A different pressed control is
    // released right away and forgotten, so it gets no click.
    if (auto* handler = _drag.Get<PointerDragHandler>(); handler && handler->DragsAtOnce()) {
        _dragging = true;
        if (auto* pressed = _press.Get<PointerPressHandler>(); pressed && _press.component.Get() != _drag.component.Get()) {
            pressed->OnPointerUp(e);
            _press = {};
        }
        handler->OnBeginDrag(e);
    }
}

void EventSystem::OnMove(Vec2 position) {
    Vec2 delta{position.x - _lastPosition.x, position.y - _lastPosition.y};
    _lastPosition = position;
    _pointerSeen = true;
    if (!_down) {
        UpdateHover(position);
        return;
    }
    PointerEvent e{position, _pressPosition, delta};
    auto* drag = _drag.Get<PointerDragHandler>();
    if (!_dragging && drag) {
        float dx = position.x - _pressPosition.x, dy = position.y - _pressPosition.y;
        // Measured in a straight line from the press, not along the path. With the default
        // threshold of 10, a move by (6, 8) is exactly 10 and starts the drag; (6, 7) is about 9.2
        // and does not.
        if (std::sqrt(dx * dx + dy * dy) >= DragThreshold) {
            // The drag goes to the nearest handler that moves in its direction.
            Vec2 movement{dx, dy};
            // If no handler on the way up accepts this direction, _drag keeps the one chosen at
            // the press.
            for (Object* o = _pressedObject.Get(); o; o = o->Parent()) {
                auto [component, handler] = NearestHandler<PointerDragHandler>(o);
                if (!handler) break;
                if (handler->AcceptsDrag() && handler->AcceptsDragDirection(movement)) {
                    _drag = {Ref<Component>(component), handler};
                    break;
                }
                // NearestHandler may have climbed several levels. Continuing from the object it
                // found lets the loop step go above it instead of finding the same handler again.
                o = component->GetObject();
            }
            drag = _drag.Get<PointerDragHandler>();
            _dragging = true;
            // The press becomes a drag: the pressed control is released without a click.
            if (auto* pressed = _press.Get<PointerPressHandler>(); pressed && _press.component.Get() != _drag.component.Get())
                pressed->OnPointerUp(e);
            // A component that handles both press and drag stays pressed, and gets its OnPointerUp
            // after OnEndDrag.
            if (_press.component.Get() != _drag.component.Get()) _press = {};
            drag->OnBeginDrag(e);
        }
    }
    // The move that starts a drag also delivers the first OnDrag, whose delta covers only that
    // last move, not the whole way from the press.
    if (_dragging && drag) drag->OnDrag(e);
    UpdateHover(position);
}

void EventSystem::OnUp(Vec2 position) {
    if (!_down) return;
    // A release at a new place is played as a move first, while _down is still set. A press at (0,
    // 0) released at (50, 0) over a drag handler thus becomes a full drag and not a click.
    if (position.x != _lastPosition.x || position.y != _lastPosition.y) OnMove(position);
    _down = false;
    PointerEvent e{position, _pressPosition, {}};
    if (_dragging) {
        _dragging = false;
        if (auto* drag = _drag.Get<PointerDragHandler>()) drag->OnEndDrag(e);
        if (auto* pressed = _press.Get<PointerPressHandler>()) pressed->OnPointerUp(e);
    } else if (auto* pressed = _press.Get<PointerPressHandler>()) {
        // Kept only for comparison, because OnPointerUp may destroy the component. The test below
        // checks through _press that it is still alive before using the handler.
        Component* pressedComponent = _press.component.Get();
        pressed->OnPointerUp(e);
        // A click: released over the control that was pressed, which still accepts it.
        auto [releasedOver, handler] = NearestHandler<PointerPressHandler>(HitTest(position));
        if (releasedOver == pressedComponent && _press.component && pressed->AcceptsPointer()) {
            // A clicked control takes the focus, unseen, before its action runs (which may
            // move it on). A text input takes it itself, with the caret where it was clicked.
            if (auto* target = ComponentCast<FocusTarget>(pressedComponent); target && !target->TakesText()) SetFocus(target);
            // Checked again because the focus callbacks run by SetFocus may have destroyed the
            // control.
            if (_press.component) pressed->OnPointerClick(e);
        }
    }
    _press = {};
    _drag = {};
    _pressedObject = nullptr;
}

void EventSystem::OnWheel(Vec2 position, Vec2 delta) {
    // Remembered so that Page Up, Page Down, Home and End can later find the scroll view under the
    // pointer.
    _lastPosition = position;
    _pointerSeen = true;
    auto [component, handler] = NearestHandler<PointerScrollHandler>(HitTest(position));
    if (handler) handler->OnScroll({position, position, {}}, delta);
}

void EventSystem::UpdateHover(Vec2 position) {
    auto [component, handler] = NearestHandler<PointerPressHandler>(HitTest(position));
    // Nothing is sent while the pointer stays on one component. AcceptsPointer is not asked, so a
    // handler that refuses presses still gets enter and exit.
    if (component == _hover.component.Get()) return;
    if (auto* old = _hover.Get<PointerPressHandler>()) old->OnPointerExit();
    _hover = {Ref<Component>(component), handler};
    if (handler) handler->OnPointerEnter();
}

// --- focus and keys ---------------------------------------------------------------

FocusTarget* EventSystem::Focused() const { return _focus ? _focusTarget : nullptr; }

FocusTarget* EventSystem::KeyTarget() {
    FocusTarget* target = Focused();
    if (!target || target->TakesKeysWhenCovered()) return target;
    // Keys do not get past what the pointer cannot get past (a dialog, the busy cover).
    Component* component = target->FocusComponent();
    // The target keeps the focus while covered; it just gets no keys until the pointer can reach
    // it again.
    return component && component->GetObject() && PointerReaches(_scene, *component->GetObject()) ? target : nullptr;
}

FocusTarget* EventSystem::TextFocused() const {
    FocusTarget* target = Focused();
    return target && target->TakesText() ? target : nullptr;
}

void EventSystem::SetFocus(FocusTarget* target, bool visible) {
    // A target that cannot take the focus leaves the present focus untouched.
    if (target && !target->CanFocus()) return;
    // Focusing the same target again sends no lost or gained calls; only the ring may change, as
    // when a click hides the ring Tab had shown.
    if (target && Focused() == target) {
        if (_focusVisible != visible) {
            _focusVisible = visible;
            _scene.Touch();
        }
        return;
    }
    // Moving between inputs keeps the keyboard up.
    ClearFocus(false, !target || !target->TakesText());
    if (!target) return;
    _focus = Ref<Component>(target->FocusComponent());
    _focusTarget = target;
    _focusVisible = visible;
    if (target->TakesText()) _keyboard.Open();
    // Called last, so the target already sees itself as focused and may move the focus on. Callers
    // that go on working with the target compare Focused() with it first.
    target->OnFocusGained();
}

void EventSystem::ClearFocus(bool submitted, bool closeKeyboard) {
    FocusTarget* old = Focused();
    // The state is cleared before OnFocusLost runs, so a callback that clears the focus again does
    // not cause a second notification.
    _focus = nullptr;
    _focusTarget = nullptr;
    _focusVisible = false;
    if (closeKeyboard) _keyboard.Close();
    if (old) old->OnFocusLost(submitted);
}

void EventSystem::FocusNext() { MoveFocus(1); }
void EventSystem::FocusPrevious() { MoveFocus(-1); }

void EventSystem::MoveFocus(int step) {
    std::vector<FocusTarget*> stops = TabStops(_scene);
    if (stops.empty()) return;
    auto count = static_cast<long long>(stops.size());
    auto at = std::find(stops.begin(), stops.end(), Focused());
    // Adding count keeps the left side of % from going negative. With 5 stops, stepping back from
    // 0 gives (0 - 1 + 5) % 5 = 4, and forward from 4 gives 10 % 5 = 0. A focus that is not among
    // the stops counts as none.
    long long next = at == stops.end() ? (step > 0 ? 0 : count - 1) : ((at - stops.begin()) + step + count) % count;
    FocusTarget* target = stops[static_cast<std::size_t>(next)];
    SetFocus(target, true);
    if (Focused() == target)
        if (Component* component = target->FocusComponent(); component && component->GetObject()) ScrollIntoView(*component->GetObject(), FocusRevealMargin);
}

void EventSystem::AddBackKeyConsumer(const Trackable* owner, std::function<bool()> consume) {
    // Each owner has at most one consumer, and adding it again moves it to the back, where it is
    // asked first. The owner must not be null.
    RemoveBackKeyConsumer(owner);
    _backConsumers.push_back({owner, owner->AliveToken(), std::move(consume)});
}

void EventSystem::RemoveBackKeyConsumer(const Trackable* owner) {
    std::erase_if(_backConsumers, [owner](const BackConsumer& c) { return c.owner == owner || c.alive.expired(); });
}

void EventSystem::OnKeyDown(Key key, KeyModifiers modifiers) {
    // Stamped before anyone handles the key, so KeyDownThisFrame reports it even when a consumer
    // or the focused target takes it.
    _keyDownFrame[static_cast<std::size_t>(key)] = EventFrame();
    if (key == Key::Escape) {
        // Like a phone: the back key first closes an open list, then the keyboard.
        std::erase_if(_backConsumers, [](const BackConsumer& c) { return c.alive.expired() || !*c.alive.lock(); });
        if (!_backConsumers.empty()) {
            // Copied because consume may add or remove consumers, which would change the vector
            // while the function runs. Only this latest one is asked; if it declines, the press
            // goes on to the text input, not to the next consumer.
            auto consumer = _backConsumers.back();
            if (consumer.consume && consumer.consume()) return;
        }
        if (TextFocused()) {
            ClearFocus(false);
            return;
        }
        _backDownFrame = EventFrame();
        _backHeld = true;
        return;
    }
    FocusTarget* focused = KeyTarget();
    if (focused && focused->OnKey(key, modifiers)) return;
    switch (key) {
    case Key::Tab: MoveFocus(modifiers.Shift ? -1 : 1); return;
    case Key::Up:
    case Key::Down:
    case Key::Left:
    case Key::Right:
        // PageNeighbour turns the page as part of its search, so it is asked only after the grid
        // offers no neighbour. Without a target that keys can reach, arrows do nothing.
        if (focused)
            if (FocusTarget* next = GridNeighbour(_scene, *focused, key); next || (next = PageNeighbour(_scene, *focused, key))) {
                SetFocus(next, true);
                if (Focused() == next && next->FocusComponent()) ScrollIntoView(*next->FocusComponent()->GetObject(), FocusRevealMargin);
            }
        return;
    case Key::PageUp:
    case Key::PageDown:
    case Key::Home:
    case Key::End: ScrollByKey(key); return;
    default: return;
    }
}

bool EventSystem::ScrollByKey(Key key) {
    // The scroll view of a control the keyboard moved to, else the one under the pointer.
    Object* from = nullptr;
    // Focus gained by a click shows no ring, so once the pointer has been used the view under it
    // is preferred. If Tab moved the focus, the focused control decides.
    if (Component* focused = FocusedComponent(); focused && (_focusVisible || !_pointerSeen)) from = focused->GetObject();
    if (!from && _pointerSeen) from = HitTest(_lastPosition);
    if (!from) return false;
    ScrollRect* view = nullptr;
    // Disabled scroll views and those without content are passed over in favour of one further
    // out.
    for (Object* o = from; o && !view; o = o->Parent())
        if (auto* scroll = o->GetComponent<ScrollRect>(); scroll && scroll->IsEnabled() && scroll->Content()) view = scroll;
    if (!view) return false;
    // When the search started from the focused control, no hit test has brought the layout up to
    // date here.
    layout::UpdateIfDirty(_scene);
    switch (key) {
    case Key::PageUp: view->ScrollPages(-1); break;
    case Key::PageDown: view->ScrollPages(1); break;
    case Key::Home: view->ScrollToEnd(false); break;
    case Key::End: view->ScrollToEnd(true); break;
    default: return false;
    }
    return true;
}

// Stamps are not reset; they stop matching when the frame count moves on. PressKey dispatched in
// one go makes both queries true in the same frame.
bool EventSystem::KeyDownThisFrame(Key key) const { return _keyDownFrame[static_cast<std::size_t>(key)] == CurrentFrame(); }
bool EventSystem::KeyUpThisFrame(Key key) const { return _keyUpFrame[static_cast<std::size_t>(key)] == CurrentFrame(); }

// --- Input ----------------------------------------------------------------------------

bool Input::BackKeyDown() {
    auto* events = EventSystem::Current();
    return events && events->BackKeyDown();
}

bool Input::BackKeyUp() {
    auto* events = EventSystem::Current();
    return events && events->BackKeyUp();
}

void Input::PressBackKey() {
    // Without a current scene the press is dropped, not kept for a later one.
    if (auto* events = EventSystem::Current()) events->PressKey(Key::Escape);
}

} // namespace engine
