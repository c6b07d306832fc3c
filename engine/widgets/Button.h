#pragma once
// A control that runs its OnClick listeners when it is clicked.

#include "engine/events/ListenerList.h"
#include "engine/widgets/Selectable.h"

namespace engine {

class Button : public Selectable {
public:
    const char* Kind() const override { return "Button"; }
    std::string DescribeValue() const override;
    std::optional<std::string> ReadableText() const override;

    ListenerList<> OnClick;

    // Runs OnClick as a click would, if the button is interactable.
    void Press();
    void OnPointerClick(const PointerEvent&) override { Press(); }
    bool Activate() override {
        Press();
        return true;
    }
};

} // namespace engine
