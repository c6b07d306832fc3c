#pragma once
// Class names as the app writes them in log lines: the full name with its
// namespace joined by "." and the short name after the last ".".

#include <string_view>

constexpr std::string_view ShortTypeName(std::string_view fullName) {
    auto dot = fullName.rfind('.');
    return dot == std::string_view::npos ? fullName : fullName.substr(dot + 1);
}
