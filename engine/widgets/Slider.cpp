/*
 * Turns a number, a fraction or a pointer position into one stored value and mirrors it in the
 * anchors of the fill and handle. Changes of value all go through Set, which clamps, rounds and
 * drops repeats before it updates the visuals and tells the listeners.
 */
#include "engine/widgets/Slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Object.h"

namespace engine {

std::string Slider::DescribeValue() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(_value));
    return buffer;
}

void Slider::SetRange(float min, float max) {
    _min = min;
    _max = std::max(min, max);
    Set(_value, true);
    // Needed even when Set found nothing to change, because the same value sits at another
    // fraction of the new range: 5 is 0.5 of 0..10 but 0.25 of 0..20.
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
    _wholeNumbers = whole;
    Set(_value, true);
}

void Slider::SetValue(float value) { Set(value, true); }
void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

float Slider::NormalizedValue() const { return _max > _min ? (_value - _min) / (_max - _min) : 0.0f; }

void Slider::SetNormalizedValue(float normalized) { SetValue(_min + (_max - _min) * normalized); }

void Slider::Set(float value, bool notify) {
    // NaN compares false with both bounds, so the clamp would let it through.
    if (std::isnan(value)) return;
    value = std::clamp(value, _min, _max);
    if (_wholeNumbers) value = std::round(value);
    // A drag that keeps rounding to the same whole number stops here and stays silent.
    if (value == _value) return;
    _value = value;
    UpdateVisuals();
    if (notify) OnValueChanged.Invoke(_value);
}

void Slider::SetFillRect(Object* fill) {
    _fill = fill;
    UpdateVisuals();
}

void Slider::SetHandleRect(Object* handle) {
    _handle = handle;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    float t = NormalizedValue();
    if (auto* fill = _fill.Get()) {
        RectTransform& rt = fill->Rect();
        rt.SetAnchors({0, rt.AnchorMin().y}, {t, rt.AnchorMax().y});
    }
    if (auto* handle = _handle.Get()) {
        RectTransform& rt = handle->Rect();
        rt.SetAnchors({t, rt.AnchorMin().y}, {t, rt.AnchorMax().y});
    }
    Touch();
}

void Slider::SetFromPointer(Vec2 position) {
    Rect r = GetObject()->WorldRect();
    if (r.width <= 0) return;
    // With x 100 and width 200, a pointer at 150 gives 0.25; over 0..10 that is 2.5, or 3 with
    // whole numbers.
    SetNormalizedValue(std::clamp((position.x - r.x) / r.width, 0.0f, 1.0f));
}

void Slider::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    SetFromPointer(e.Position);
}

void Slider::OnDrag(const PointerEvent& e) { SetFromPointer(e.Position); }

} // namespace engine
