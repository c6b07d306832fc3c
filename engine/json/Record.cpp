/*
 * Lets malformed text surface as JsonError instead of the parser's own exception type, and spots
 * blank text, which would not parse.
 */
#include "engine/json/Record.h"

#include <cctype>

namespace engine::json {

bool IsBlank(std::string_view text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

Json ParseText(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        throw JsonError(std::string("Malformed JSON: ") + e.what());
    }
}

} // namespace engine::json
