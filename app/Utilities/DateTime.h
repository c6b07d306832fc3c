#pragma once
// A calendar date and time of day as a plain value (the local time of the
// device, as Utility::UnixTimeStampToDateTime gives it). Years run from 1 to
// 9999; arithmetic outside that range throws std::out_of_range.

#include <compare>
#include <cstdint>
#include <string>

namespace Dunmarel::Assets::Scripts::Utilities {

enum class DayOfWeekEnum : int { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

struct DateTime {
    int Year = 1;
    int Month = 1;  // 1..12
    int Day = 1;    // 1..31
    int Hour = 0;   // 0..23
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;

    DayOfWeekEnum DayOfWeek() const;

    // Calendar arithmetic on the fields (no time-zone rules), rounded to
    // whole milliseconds.
    DateTime AddMilliseconds(double milliseconds) const;
    DateTime AddHours(double hours) const { return AddMilliseconds(hours * 3'600'000.0); }

    // "Tuesday, 05 March 2024" (dddd, dd MMMM yyyy; names in English).
    std::string ToLongDateString() const;
    // "14:03:09" (HH:mm:ss).
    std::string ToLongTimeString() const;

    // Milliseconds since 0001-01-01 00:00:00.000 of the same calendar.
    std::int64_t TotalMilliseconds() const;
    static DateTime FromTotalMilliseconds(std::int64_t milliseconds);

    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

} // namespace Dunmarel::Assets::Scripts::Utilities
