#pragma once

namespace engine {

// The keys the UI reacts to. Escape is the phone's back key. SelectAll, Copy,
// Cut and Paste are the editing commands, whatever chord the host maps to them.
enum class Key {
    Backspace, Delete, Left, Right, Home, End, Tab, Enter, Escape, Up, Down, PageUp, PageDown,
    Space, SelectAll, Copy, Cut, Paste
};
inline constexpr int KeyCount = 18;

// Held with a key: Shift extends a text selection and turns Tab backwards.
struct KeyModifiers {
    bool Shift = false;
    bool operator==(const KeyModifiers&) const = default;
};

// The key of a lower-case name ("escape", "enter", "up", "page-down",
// "select-all", ...); false when none has it.
bool KeyNamed(const char* name, Key& key);
// A name with an optional "shift+" in front ("shift+tab", "shift+left").
bool KeyChordNamed(const char* name, Key& key, KeyModifiers& modifiers);
// The names KeyNamed knows, comma separated (for messages).
const char* KeyNames();

} // namespace engine
