/*
 * Turns a response into the exact bytes sent for it, header and body in one string. Fields are
 * first gathered in a list where a later one replaces an earlier one of the same name, then
 * written out in that order, so the order of the steps decides who wins.
 */
#include "backend/server/ReplyBytes.h"

#include <algorithm>
#include <ostream> // boost/beast/http/status.hpp needs it
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/beast/http/status.hpp>

namespace backend::server {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 127 can be,
               // hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string ReplyBytes(const HttpResponse& response, bool keepAlive) {
    namespace http = boost::beast::http;
    // Setting a field replaces the ones of that name; few fields, so a list.
    std::vector<std::pair<std::string_view, std::string_view>> fields;
    auto set = [&](std::string_view name, std::string_view value) {
        std::erase_if(fields, [&](const auto& field) { return SameName(field.first, name); });
        // Only views are kept, so the strings passed in must live until the output is built.
        fields.emplace_back(name, value);
    };
    set("Server", "dunmarel-backend");
    if (!response.contentType.empty()) set("Content-Type", response.contentType);
    for (const auto& [name, value] : response.headers) set(name, value);
    // The handler's framing fields are dropped, as the length must match the body written below: a
    // 5-byte body gives "Content-Length: 5".
    std::erase_if(fields, [](const auto& field) {
        return SameName(field.first, "Content-Length") || SameName(field.first, "Transfer-Encoding");
    });
    // Set after the handler's headers, so it overrides their Connection field.
    if (!keepAlive) set("Connection", "close");
    const std::string length = std::to_string(response.body.size());
    fields.emplace_back("Content-Length", length);

    const auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(response.status)));
    std::size_t size = 16 + reason.size() + response.body.size();
    for (const auto& [name, value] : fields) size += name.size() + value.size() + 4;
    std::string out;
    out.reserve(size);
    out.append("HTTP/1.1 ").append(std::to_string(response.status)).append(" ").append(reason.data(), reason.size());
    out.append("\r\n");
    for (const auto& [name, value] : fields) out.append(name).append(": ").append(value).append("\r\n");
    out.append("\r\n");
    out.append(response.body);
    return out;
}

} // namespace backend::server
