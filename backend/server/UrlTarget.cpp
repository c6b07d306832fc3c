#include "backend/server/UrlTarget.h"

#include "backend/common/Utf8.h"

namespace backend::server {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<UrlTarget> ParseTarget(std::string_view target) {
    if (target.empty() || target[0] != '/') return std::nullopt;
    UrlTarget result;
    std::size_t question = target.find('?');
    std::string_view rawPath = target.substr(0, question);
    std::size_t hash = rawPath.find('#');
    if (hash != std::string_view::npos) rawPath = rawPath.substr(0, hash);
    auto path = PercentDecode(rawPath, false);
    if (!path || !IsValidUtf8(*path)) return std::nullopt;
    result.path = std::move(*path);
    if (question == std::string_view::npos) return result;

    std::string_view query = target.substr(question + 1);
    if (std::size_t fragment = query.find('#'); fragment != std::string_view::npos) query = query.substr(0, fragment);
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        std::string_view pair = query.substr(start, end - start);
        if (!pair.empty()) {
            std::size_t equals = pair.find('=');
            auto name = PercentDecode(pair.substr(0, equals), true);
            auto value = PercentDecode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
            if (!name || !value || !IsValidUtf8(*name) || !IsValidUtf8(*value)) return std::nullopt;
            result.query.emplace(std::move(*name), std::move(*value));
        }
        start = end + 1;
    }
    return result;
}

} // namespace backend::server
