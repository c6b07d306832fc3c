#pragma once
// A log line that can come thousands of times a second (every refusal while
// the server is full): the first of a burst is written at once, the rest are
// counted, and Tick (once a second) writes one line with how many more came.
// A burst ends at a tick that found none. Safe to call from any thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace backend {

class BurstLog {
public:
    // summary: what the counted lines were, as in "3 more <summary>".
    BurstLog(std::function<void(const std::string&)> log, std::string summary)
        : _log(std::move(log)), _summary(std::move(summary)) {}

    // line is formatted only when it is written.
    void Note(const std::function<std::string()>& line) {
        {
            std::lock_guard lock(_mutex);
            if (_inBurst) {
                ++_held;
                return;
            }
            _inBurst = true;
        }
        if (_log) _log(line());
    }

    void Tick() {
        std::uint64_t held = 0;
        {
            std::lock_guard lock(_mutex);
            held = _held;
            _held = 0;
            if (held == 0) _inBurst = false;
        }
        if (held > 0 && _log) _log(std::to_string(held) + " more " + _summary + " in the last second");
    }

private:
    std::function<void(const std::string&)> _log;
    std::string _summary;
    std::mutex _mutex;
    bool _inBurst = false;
    std::uint64_t _held = 0;
};

} // namespace backend
