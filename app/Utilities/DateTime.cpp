/*
 * Converts between calendar fields and a linear count of milliseconds, and does arithmetic and
 * weekdays on the count. The two day functions are inverses that count from 1970-01-01; DayZero
 * shifts this to the 0001-01-01 origin of the millisecond totals.
 */
#include "app/Utilities/DateTime.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace Dunmarel::Assets::Scripts::Utilities {

namespace {

constexpr std::int64_t MillisecondsPerDay = 86'400'000;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is taken to start in March, so January and February belong to the year before and a
    // leap day falls at the end.
    y -= m <= 2;
    // Division truncates towards zero; subtracting 399 first rounds negative years down.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Gives the day within the March year: 1 March is 0, 1 April is (153 + 2) / 5 = 31, 1 January
    // is 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
    int Year;
    int Month;
    int Day;
};

constexpr CivilDate CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing: day 1460 ends the fourth year, and (1460 - 1) / 365
    // = 3 keeps it there.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

constexpr std::int64_t DayZero = DaysFromCivil(1, 1, 1);
// The last millisecond of 9999-12-31: one day more to include that day, then one millisecond less.
constexpr std::int64_t MaxTotal = (DaysFromCivil(9999, 12, 31) - DayZero + 1) * MillisecondsPerDay - 1;

constexpr std::array<const char*, 7> DayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> MonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                    "July",    "August",   "September", "October", "November", "December"};

} // namespace

std::int64_t DateTime::TotalMilliseconds() const {
    std::int64_t days = DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) - DayZero;
    return days * MillisecondsPerDay + ((Hour * 60LL + Minute) * 60 + Second) * 1000 + Millisecond;
}

DateTime DateTime::FromTotalMilliseconds(std::int64_t milliseconds) {
    if (milliseconds < 0 || milliseconds > MaxTotal) throw std::out_of_range("the date lies outside the years 1 to 9999");
    std::int64_t days = milliseconds / MillisecondsPerDay;
    std::int64_t rest = milliseconds % MillisecondsPerDay;
    // DayZero is negative and moves the count back to the 1970 origin.
    CivilDate date = CivilFromDays(days + DayZero);
    DateTime out;
    out.Year = date.Year;
    out.Month = date.Month;
    out.Day = date.Day;
    out.Millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    out.Second = static_cast<int>(rest % 60);
    rest /= 60;
    out.Minute = static_cast<int>(rest % 60);
    // Needs no remainder, because less than one day is left.
    out.Hour = static_cast<int>(rest / 60);
    return out;
}

DayOfWeekEnum DateTime::DayOfWeek() const {
    // Adding 7 lifts negative remainders: 1969-12-31 is day -1, and (-1 + 7 + 4) % 7 = 3,
    // Wednesday.
    std::int64_t days = DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day));
    // 1970-01-01 was a Thursday.
    std::int64_t weekday = (days % 7 + 7 + 4) % 7;
    return static_cast<DayOfWeekEnum>(weekday);
}

DateTime DateTime::AddMilliseconds(double milliseconds) const {
    // Checked before rounding, since llround has no defined result for NaN or huge values; the
    // bound also keeps the sum from overflowing.
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > static_cast<double>(MaxTotal))
        throw std::out_of_range("the date lies outside the years 1 to 9999");
    return FromTotalMilliseconds(TotalMilliseconds() + std::llround(milliseconds));
}

std::string DateTime::ToLongDateString() const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d", DayNames[static_cast<int>(DayOfWeek())],
                  Day, MonthNames[static_cast<std::size_t>(Month - 1) % 12], Year);
    return buffer;
}

std::string DateTime::ToLongTimeString() const {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", Hour, Minute, Second);
    return buffer;
}

} // namespace Dunmarel::Assets::Scripts::Utilities
