#pragma once
// The shop's clock: times are shown as they read in the shop's zone, UTC+7,
// whatever zone the device is set to.

#include "app/Utilities/DateTime.h"

namespace Dunmarel::Assets::Scripts::Utilities {

// The shop lies in UTC+7 (no summer time).
inline constexpr double ShopUtcOffsetHours = 7;

// Milliseconds since 1970-01-01 00:00 UTC as the shop's date and time.
// Throws std::out_of_range outside the years 1 to 9999 or for a non-finite value.
DateTime ShopDateTime(double unixMilliseconds);

} // namespace Dunmarel::Assets::Scripts::Utilities
