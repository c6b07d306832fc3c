/*
 * Pointer and focus callbacks set the pressed, hovered and focused flags and call Touch. State
 * ranks the first two together with interactability, and CurrentTint picks the matching colour
 * from the block. The control registers itself as tint source of its target graphic.
 */
#include "engine/widgets/Selectable.h"

#include "engine/core/Object.h"
#include "engine/input/EventSystem.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Graphic.h"

namespace engine {

bool Selectable::IsInteractable() const {
    return _interactable && IsEnabled() && GetObject() && CanvasGroup::AllowsInteraction(*GetObject());
}

void Selectable::SetInteractable(bool value) {
    if (_interactable == value) return;
    _interactable = value;
    // A press does not survive switching off, so the control doesn't come back looking pressed;
    // hovering is kept.
    if (!value) _pressed = false;
    Touch();
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    // The graphic given up must not keep this control as its tint source.
    if (auto* old = _targetGraphic.Get(); old && old != graphic) old->SetTintSource(nullptr);
    _targetGraphic = graphic;
    if (graphic) graphic->SetTintSource(this);
}

void Selectable::SetColors(const ColorBlock& colors) {
    _colors = colors;
    Touch();
}

SelectionState Selectable::State() const {
    // The order is the ranking: a control both held and hovered is Pressed, and one that can't be
    // used is Disabled whatever its flags.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (_pressed) return SelectionState::Pressed;
    if (_hovered) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Color Selectable::CurrentTint() const {
    switch (State()) {
    case SelectionState::Normal: return _colors.Normal;
    case SelectionState::Highlighted: return _colors.Highlighted;
    case SelectionState::Pressed: return _colors.Pressed;
    case SelectionState::Disabled: return _colors.Disabled;
    }
    return _colors.Normal;
}

void Selectable::Awake() {
    Widget::Awake();
    // A graphic chosen before Awake is kept.
    if (!_targetGraphic) SetTargetGraphic(GetObject()->GetComponent<Graphic>());
}

void Selectable::OnDisable() {
    _pressed = _hovered = false;
    // A hidden control lets the focus go.
    if (_focused && GetObject()) EventSystem::Of(GetScene()).ClearFocus(false);
}

void Selectable::Focus() {
    if (GetObject()) EventSystem::Of(GetScene()).SetFocus(this);
}

bool Selectable::ShowsFocus() const {
    if (!_focused || !GetObject()) return false;
    // A control that takes text shows its focus however it came.
    return TakesText() || EventSystem::Of(GetScene()).FocusVisible();
}

void Selectable::OnFocusGained() {
    _focused = true;
    Touch();
}

void Selectable::OnFocusLost(bool) {
    _focused = false;
    Touch();
}

bool Selectable::OnKey(Key key, KeyModifiers) {
    if (key != Key::Enter && key != Key::Space) return false;
    // False also when the control is disabled or Activate did nothing, so the caller can tell the
    // key went unused.
    return IsInteractable() && Activate();
}

void Selectable::OnPointerDown(const PointerEvent&) {
    _pressed = true;
    Touch();
}

void Selectable::OnPointerUp(const PointerEvent&) {
    _pressed = false;
    Touch();
}

void Selectable::OnPointerEnter() {
    _hovered = true;
    Touch();
}

void Selectable::OnPointerExit() {
    _hovered = false;
    Touch();
}

} // namespace engine
