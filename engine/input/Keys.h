#pragma once

namespace engine {

// The keys the UI reacts to. Escape is the phone's back key.
enum class Key { Backspace, Delete, Left, Right, Home, End, Tab, Enter, Escape, Up, Down, PageUp, PageDown };
inline constexpr int KeyCount = 13;

// The key of a lower-case name ("escape", "enter", "up", "page-down", ...); false when none has it.
bool KeyNamed(const char* name, Key& key);

} // namespace engine
