#pragma once
// A value between a minimum and a maximum, shown by a fill rect (stretched
// from the left to the value) and a handle (placed at the value). Pressing or
// dragging on the slider sets the value under the pointer.

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"
#include "engine/widgets/Selectable.h"

namespace engine {

class Object;

class Slider : public Selectable, public PointerDragHandler {
public:
    const char* Kind() const override { return "Slider"; }
    std::string DescribeValue() const override;

    float MinValue() const { return _min; }
    float MaxValue() const { return _max; }
    void SetRange(float min, float max);
    bool WholeNumbers() const { return _wholeNumbers; }
    void SetWholeNumbers(bool whole);

    float Value() const { return _value; }
    // Clamped to the range; OnValueChanged runs when the value changes.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);

    Object* FillRect() const { return _fill.Get(); }
    void SetFillRect(Object* fill);
    Object* HandleRect() const { return _handle.Get(); }
    void SetHandleRect(Object* handle);

    ListenerList<float> OnValueChanged;

    void OnPointerDown(const PointerEvent& e) override;
    bool AcceptsDrag() const override { return IsInteractable(); }
    bool DragsAtOnce() const override { return true; }
    void OnDrag(const PointerEvent& e) override;

private:
    void Set(float value, bool notify);
    void SetFromPointer(Vec2 position);
    void UpdateVisuals();
    float _min = 0, _max = 1, _value = 0;
    bool _wholeNumbers = false;
    Ref<Object> _fill, _handle;
};

} // namespace engine
