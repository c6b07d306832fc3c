#pragma once
// The operating system's random source, for keys, passwords and ids.

#include <cstdint>
#include <span>

#include "engine/tasks/Status.h"

namespace platform {

class Random {
public:
    // Fills bytes whole, or fails with the status of the source.
    static engine::Status Fill(std::span<std::uint8_t> bytes);
};

} // namespace platform
