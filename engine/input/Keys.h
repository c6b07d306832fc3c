#pragma once

namespace engine {

// The keys the UI reacts to. Escape is the phone's back key.
enum class Key { Backspace, Delete, Left, Right, Home, End, Tab, Enter, Escape };
inline constexpr int KeyCount = 9;

} // namespace engine
