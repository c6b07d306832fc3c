#include "app/Utilities/ShopTime.h"

#include <cmath>
#include <stdexcept>

namespace Dunmarel::Assets::Scripts::Utilities {

DateTime ShopDateTime(double unixMilliseconds) {
    // 1970-01-01 00:00 counted from 0001-01-01 00:00 of the same calendar.
    constexpr double UnixEpoch = 62'135'596'800'000.0;
    constexpr double ShopOffset = ShopUtcOffsetHours * 3'600'000.0;
    // Years 1 to 9999 as the shop reads them.
    constexpr double Latest = 315'537'897'599'999.0;
    const double shop = unixMilliseconds + UnixEpoch + ShopOffset;
    if (!std::isfinite(shop) || shop < 0 || shop > Latest) throw std::out_of_range("the time stamp lies outside the years 1 to 9999");
    // Counted from the epoch, not through the device's local time, so the
    // device's own zone plays no part.
    return DateTime::FromTotalMilliseconds(std::llround(shop));
}

} // namespace Dunmarel::Assets::Scripts::Utilities
