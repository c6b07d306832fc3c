#pragma once
// Base of every visible or interactive component. What the renderer and the
// automation driver read is exposed through const accessors; every change that
// alters drawing calls Touch() (the window redraws) and every change that
// alters sizes or positions calls MarkLayoutDirty().

#include <optional>
#include <string>

#include "engine/core/Component.h"

namespace engine {

class Widget : public Behaviour {
public:
    // The widget kind shown by `dump`: "Text", "Image", "Button", ...
    virtual const char* Kind() const = 0;
    // Text, value or state for a `dump` line; empty when there is nothing to say.
    virtual std::string DescribeValue() const { return {}; }
    // True when a person can operate it now (graphics never can).
    virtual bool IsInteractable() const { return false; }
    // Which widget describes an object that has several: higher wins
    // (graphics 0, scroll views 1, controls 2).
    virtual int DescribePriority() const { return 0; }
    // The text a person reads on this widget (see WidgetText); nothing by default.
    virtual std::optional<std::string> ReadableText() const { return std::nullopt; }

    // Makes sure the scene runs the layout pass and the event system.
    void Awake() override;

    // A disabled widget is neither drawn nor hit nor operated; its object stays active.
    bool IsEnabled() const { return _enabled; }
    void SetEnabled(bool enabled);

protected:
    // Safe before the component is attached.
    void Touch() const;
    void MarkLayoutDirty() const;

private:
    bool _enabled = true;
};

} // namespace engine
