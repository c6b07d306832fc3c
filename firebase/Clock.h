#pragma once
// Wall-clock time for token lifetimes, back-off and throttling, in
// milliseconds since 1970 UTC. Clients take a Clock so tests can move it.

#include <cstdint>
#include <functional>

namespace firebase {

using Clock = std::function<std::int64_t()>;
std::int64_t SystemNowMs();

} // namespace firebase
