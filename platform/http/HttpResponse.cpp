/*
 * Finds a response header by name, searching from the last one back.
 */
#include "platform/http/HttpResponse.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {
bool SameName(std::string_view a, std::string_view b) {
    // The unsigned char parameters matter, since std::tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}
} // namespace

// The view points into Headers and is valid only while they stay unchanged.
std::optional<std::string_view> HttpResponse::Header(std::string_view name) const {
    for (auto it = Headers.rbegin(); it != Headers.rend(); ++it)
        if (SameName(it->first, name)) return std::string_view(it->second);
    return std::nullopt;
}

} // namespace platform
