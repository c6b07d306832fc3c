#include "engine/input/Keys.h"

#include <cstring>

namespace engine {

bool KeyNamed(const char* name, Key& key) {
    static const struct {
        const char* name;
        Key key;
    } names[] = {{"backspace", Key::Backspace}, {"delete", Key::Delete}, {"left", Key::Left},     {"right", Key::Right},
                 {"home", Key::Home},           {"end", Key::End},       {"tab", Key::Tab},       {"enter", Key::Enter},
                 {"escape", Key::Escape},       {"up", Key::Up},         {"down", Key::Down},     {"page-up", Key::PageUp},
                 {"page-down", Key::PageDown}};
    for (const auto& entry : names) {
        if (std::strcmp(entry.name, name) == 0) {
            key = entry.key;
            return true;
        }
    }
    return false;
}

} // namespace engine
