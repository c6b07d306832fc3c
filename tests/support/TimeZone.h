#pragma once
// Sets the process's time zone for one test and restores it afterwards.

#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support {

class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) _previous = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (_previous) ::setenv("TZ", _previous->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> _previous;
};

} // namespace testing_support
