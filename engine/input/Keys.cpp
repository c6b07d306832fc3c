/*
 * Turns key names into Key values by a linear search of one table; a chord first sheds a leading
 * "shift+" and then goes through the same lookup.
 */
#include "engine/input/Keys.h"

#include <cstring>

namespace engine {

namespace {

const struct {
    const char* name;
    Key key;
} kNames[] = {{"backspace", Key::Backspace}, {"delete", Key::Delete},     {"left", Key::Left},   {"right", Key::Right},
              {"home", Key::Home},           {"end", Key::End},           {"tab", Key::Tab},     {"enter", Key::Enter},
              {"escape", Key::Escape},       {"up", Key::Up},             {"down", Key::Down},   {"page-up", Key::PageUp},
              {"page-down", Key::PageDown},  {"space", Key::Space},       {"select-all", Key::SelectAll},
              {"copy", Key::Copy},           {"cut", Key::Cut},           {"paste", Key::Paste}};

// Compares counts only, and KeyNames below is a separate hand-written list, so a new key needs its
// name in both.
static_assert(sizeof kNames / sizeof kNames[0] == KeyCount, "every key has a name");

} // namespace

// The match is exact and case-sensitive; key keeps its value when nothing matches.
bool KeyNamed(const char* name, Key& key) {
    for (const auto& entry : kNames) {
        if (std::strcmp(entry.name, name) == 0) {
            key = entry.key;
            return true;
        }
    }
    return false;
}

// Only one prefix is taken off, and modifiers is written even on failure: "shift+foo" returns
// false with Shift set.
bool KeyChordNamed(const char* name, Key& key, KeyModifiers& modifiers) {
    modifiers = {};
    constexpr const char* kShift = "shift+";
    if (std::strncmp(name, kShift, std::strlen(kShift)) == 0) {
        modifiers.Shift = true;
        name += std::strlen(kShift);
    }
    return KeyNamed(name, key);
}

const char* KeyNames() {
    return "escape, enter, tab, space, up, down, left, right, page-up, page-down, home, end, backspace, delete, "
           "select-all, copy, cut, paste; shift+ in front holds Shift";
}

} // namespace engine
