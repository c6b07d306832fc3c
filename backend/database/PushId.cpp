/*
 * Builds time-ordered keys from a timestamp and a random tail, keeping the last time and tail in
 * the generator so that the next call can continue from them.
 */
#include "backend/database/PushId.h"

namespace backend::database {
namespace {
constexpr char kAlphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
}

PushIdGenerator::PushIdGenerator() : _engine(std::random_device{}()) {}

std::string PushIdGenerator::Next(std::int64_t nowMs) {
    if (nowMs < _lastMs) nowMs = _lastMs; // a clock stepping back keeps the order
    const bool sameMs = nowMs == _lastMs;
    _lastMs = nowMs;

    std::string id(20, '-');
    std::int64_t t = nowMs;
    for (int i = 7; i >= 0; --i) {
        id[static_cast<std::size_t>(i)] = kAlphabet[t % 64];
        t /= 64;
    }
    if (!sameMs) {
        std::uniform_int_distribution<int> digit(0, 63);
        for (auto& r : _random) r = digit(_engine);
    } else {
        int i = 11;
        // Adds one to the tail as a base-64 number, carrying from the right: a tail ending 5, 63,
        // 63 becomes 6, 0, 0.
        while (i >= 0 && _random[static_cast<std::size_t>(i)] == 63) {
            _random[static_cast<std::size_t>(i)] = 0;
            --i;
        }
        if (i >= 0) ++_random[static_cast<std::size_t>(i)];
    }
    for (std::size_t i = 0; i < 12; ++i) id[8 + i] = kAlphabet[_random[i]];
    return id;
}

} // namespace backend::database
