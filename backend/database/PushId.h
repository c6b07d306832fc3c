#pragma once
// Keys for POST: 20 characters, 8 of time (milliseconds) then 12 random ones,
// in an alphabet whose byte order is its value order, so keys sort by
// creation. Within one millisecond the random part is incremented, so keys
// made by one generator are strictly increasing.

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace backend::database {

class PushIdGenerator {
public:
    PushIdGenerator();
    std::string Next(std::int64_t nowMs);

private:
    std::int64_t _lastMs = -1;
    std::array<int, 12> _random{};
    std::mt19937_64 _engine;
};

} // namespace backend::database
