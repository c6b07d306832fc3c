#pragma once
// What came back. A network failure (no connection, time-out, a reply cut
// short or unreadable) sets Error to the transport's message; an error status
// is no network failure: Status carries it and Error stays empty.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/HttpRequest.h"

namespace platform {

struct HttpResponse {
    long Status = 0;      // 0 when no response head arrived
    HttpHeaders Headers;  // of the final response, in arrival order
    std::string Body;     // the bytes received (also the part received before a failure)
    std::string Error;    // the network failure; empty when the exchange finished

    bool NetworkFailed() const { return !Error.empty(); }
    bool IsSuccess() const { return Error.empty() && Status >= 200 && Status < 300; }
    // The value of the last header of that name (names compare without case).
    std::optional<std::string_view> Header(std::string_view name) const;
    std::vector<std::uint8_t> BodyBytes() const { return {Body.begin(), Body.end()}; }
};

} // namespace platform
