/*
 * Cuts a request target at its separators first and percent-decodes the pieces afterwards, so an
 * escaped separator stays data: "/a%3Fb?c=1" has the path "/a?b" and one parameter. A piece that
 * fails to decode or is not UTF-8 discards the whole target, not just that piece.
 */
#include "backend/server/UrlTarget.h"

#include "backend/common/Encoding.h"
#include "backend/common/Utf8.h"

namespace backend::server {
std::optional<UrlTarget> ParseTarget(std::string_view target) {
    if (target.empty() || target[0] != '/') return std::nullopt;
    UrlTarget result;
    std::size_t question = target.find('?');
    std::string_view rawPath = target.substr(0, question);
    std::size_t hash = rawPath.find('#');
    if (hash != std::string_view::npos) rawPath = rawPath.substr(0, hash);
    auto path = encoding::PercentDecode(rawPath, false);
    if (!path || !IsValidUtf8(*path)) return std::nullopt;
    result.path = std::move(*path);
    if (question == std::string_view::npos) return result;

    std::string_view query = target.substr(question + 1);
    if (std::size_t fragment = query.find('#'); fragment != std::string_view::npos) query = query.substr(0, fragment);
    std::size_t start = 0;
    // After the last pair start is query.size() + 1, which ends the loop. Empty pairs, as in
    // "a=1&&b=2", are skipped.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        std::string_view pair = query.substr(start, end - start);
        if (!pair.empty()) {
            std::size_t equals = pair.find('=');
            // Only the first '=' splits: "a=b=c" gives "a" and "b=c". Without one, substr(0, npos)
            // takes the whole pair as the name and the value is empty.
            auto name = encoding::PercentDecode(pair.substr(0, equals), true);
            auto value = encoding::PercentDecode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
            if (!name || !value || !IsValidUtf8(*name) || !IsValidUtf8(*value)) return std::nullopt;
            result.query.emplace(std::move(*name), std::move(*value));
        }
        start = end + 1;
    }
    return result;
}

} // namespace backend::server
