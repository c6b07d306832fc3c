/*
 * Checks the conversion of Unix milliseconds to local calendar fields, the arithmetic on those
 * fields, and their weekday and long text forms. Dates are mostly compared as text made by Show,
 * so a failure prints the full date. Tests that compare a converted time set a TimeZone first,
 * because the result depends on the local zone; the DateTime tests work on the fields alone and
 * need none. The limits, years 1 and 9999, are tested from both sides.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "app/Utilities/Utility.h"
#include "tests/support/TimeZone.h"

using Dunmarel::Assets::Scripts::Utilities::DateTime;
using Dunmarel::Assets::Scripts::Utilities::DayOfWeekEnum;
using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

using testing_support::TimeZone;

DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) { return DateTime{y, mo, d, h, mi, s, ms}; }

std::string Show(const DateTime& t) {
    char buffer[64];
    // Every field has a fixed width, so for years up to 9999 the text takes 23 characters and fits
    // the buffer easily.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                  t.Second, t.Millisecond);
    return buffer;
}

struct StampCase {
    const char* tz;
    double milliseconds;
    const char* local;
};

// gtest prints a failing parameter with this. Fixed notation keeps large stamps readable as whole
// numbers instead of exponents.
std::ostream& operator<<(std::ostream& out, const StampCase& c) { return out << c.tz << " " << std::fixed << c.milliseconds; }

class UnixTimeStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(UnixTimeStamp, IsThatInstantInLocalTime) {
    // Must stay alive during the conversion below. POSIX offsets count westwards, so WIB-7 is
    // seven hours ahead of UTC and stamp 0 reads 07:00.
    TimeZone zone(GetParam().tz);
    EXPECT_EQ(Show(Utility::UnixTimeStampToDateTime(GetParam().milliseconds)), GetParam().local);
}

// POSIX zone rules, so the cases need no time-zone database.
INSTANTIATE_TEST_SUITE_P(
    Utility, UnixTimeStamp,
    ::testing::Values(StampCase{"UTC0", 0, "1970-01-01 00:00:00.000"},
                      StampCase{"WIB-7", 0, "1970-01-01 07:00:00.000"},
                      StampCase{"WIB-7", 1700000000000.0, "2023-11-15 05:13:20.000"},
                      StampCase{"WIB-7", 1700000000123.4, "2023-11-15 05:13:20.123"},
                      // rounded to whole milliseconds
                      StampCase{"WIB-7", 1700000000999.6, "2023-11-15 05:13:21.000"},
                      StampCase{"UTC0", -1, "1969-12-31 23:59:59.999"},
                      StampCase{"UTC0", -1500, "1969-12-31 23:59:58.500"},
                      // either side of a daylight-saving change
                      StampCase{"EST5EDT,M3.2.0,M11.1.0", 1710053999000.0, "2024-03-10 01:59:59.000"},
                      StampCase{"EST5EDT,M3.2.0,M11.1.0", 1710054000000.0, "2024-03-10 03:00:00.000"}));

TEST(Utility, UnixTimeStampAgreesWithCalendarArithmeticOverTheWholeRange) {
    TimeZone zone("UTC0");
    // The second route to the same date: adding the stamp to 1970 by calendar arithmetic. The
    // values include a leap day, 29 February 2000, and the last millisecond of 28 February 2100, a
    // year without one.
    const DateTime epoch = At(1970, 1, 1);
    for (double ms : {-62135596800000.0, -30610224000000.0, -2208988800001.0, 951782400000.0, 4107542399999.0,
                      253402300799999.0}) {
        EXPECT_EQ(Show(Utility::UnixTimeStampToDateTime(ms)), Show(epoch.AddMilliseconds(ms))) << ms;
    }
    // Agreement alone would pass if both routes erred alike, so the two ends are also compared
    // with fixed text.
    EXPECT_EQ(Show(Utility::UnixTimeStampToDateTime(-62135596800000.0)), "0001-01-01 00:00:00.000");
    EXPECT_EQ(Show(Utility::UnixTimeStampToDateTime(253402300799999.0)), "9999-12-31 23:59:59.999");
}

TEST(Utility, UnixTimeStampOutsideTheCalendarFails) {
    // The last two values lie one millisecond beyond either end. NaN needs its own case because it
    // compares false with both limits.
    for (double ms : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300,
                      253402300800000.0, -62135596800001.0})
        EXPECT_THROW(Utility::UnixTimeStampToDateTime(ms), std::out_of_range) << ms;
}

TEST(DateTime, AddingCrossesDaysMonthsYearsAndLeapDays) {
    // 20 + 7 gives hour 27, which carries into 03:00 on the next day, month and year.
    EXPECT_EQ(Show(At(2023, 12, 31, 20).AddHours(7)), "2024-01-01 03:00:00.000");
    EXPECT_EQ(Show(At(2024, 2, 28, 23).AddHours(1)), "2024-02-29 00:00:00.000");
    EXPECT_EQ(Show(At(2023, 2, 28, 23).AddHours(1)), "2023-03-01 00:00:00.000");
    // 2100 divides by 100 but not by 400, so it has no 29 February.
    EXPECT_EQ(Show(At(2100, 2, 28, 12).AddHours(24)), "2100-03-01 12:00:00.000");
    EXPECT_EQ(Show(At(2024, 3, 1).AddMilliseconds(-1)), "2024-02-29 23:59:59.999");
    EXPECT_THROW(At(9999, 12, 31, 23).AddHours(1), std::out_of_range);
    EXPECT_THROW(At(1, 1, 1).AddMilliseconds(-1), std::out_of_range);
}

TEST(DateTime, DayOfWeekAndLongForms) {
    EXPECT_EQ(At(1, 1, 1).DayOfWeek(), DayOfWeekEnum::Monday);
    EXPECT_EQ(At(1970, 1, 1).DayOfWeek(), DayOfWeekEnum::Thursday);
    EXPECT_EQ(At(2024, 3, 5).DayOfWeek(), DayOfWeekEnum::Tuesday);
    EXPECT_EQ(At(9999, 12, 31).DayOfWeek(), DayOfWeekEnum::Friday);

    EXPECT_EQ(At(2024, 3, 5, 14, 3, 9).ToLongDateString(), "Tuesday, 05 March 2024");
    EXPECT_EQ(At(2023, 12, 31).ToLongDateString(), "Sunday, 31 December 2023");
    // The 870 milliseconds are dropped, not rounded up to 14:03:10.
    EXPECT_EQ(At(2024, 3, 5, 14, 3, 9, 870).ToLongTimeString(), "14:03:09");
    EXPECT_EQ(At(2024, 3, 5).ToLongTimeString(), "00:00:00");
}

} // namespace
