#pragma once
// One entry of the side menu: its label, whether it shows a counter, and what
// a click does (configured listeners). Create builds its button.

#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"

namespace engine {
class Button;
class Object;
class Text;
struct NamedTemplate;
} // namespace engine

// Held by a shared_ptr (the menu's list), so its button can reach it safely.
struct MoreDetailItem : std::enable_shared_from_this<MoreDetailItem> {
    std::string ItemName = "No Name";
    bool IsCounter = false;
    engine::ListenerList<> OnClickEvent;

    // Creates the entry's button from the side-menu button template under
    // parent, named after ItemName: a click invokes OnClickEvent, the first
    // text inside shows ItemName, and the child "Counter" (whose first child's
    // text is the counter) is visible only when IsCounter is true.
    void Create(const engine::NamedTemplate& buttonTemplate, engine::Object& parent);
    // Sets the counter text, if the entry has a counter.
    void SetCounter(const std::string& count);

    engine::Button* Button() const { return _button.Get(); }
    engine::Text* CounterText() const { return _counterText.Get(); }

private:
    engine::Ref<engine::Button> _button;
    engine::Ref<engine::Text> _counterText;
};
