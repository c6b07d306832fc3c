/*
 * Builds JSON error replies in two layouts, a flat one and a nested one with a code.
 */
#include "backend/common/ErrorReplies.h"

#include <nlohmann/json.hpp>

namespace backend {

HttpResponse DatabaseError(int status, const std::string& message) {
    // dump() adds the quotes and escapes the message, so quotes inside it cannot break the body.
    return HttpResponse::Json(status, "{\n  \"error\" : " + nlohmann::json(message).dump() + "\n}\n");
}

HttpResponse CodedError(int status, const std::string& message, const std::string& state) {
    // The ordered type keeps the members in this order; plain json would sort them by name.
    nlohmann::ordered_json error = {{"code", status}, {"message", message}};
    if (!state.empty()) error["status"] = state;
    return HttpResponse::Json(status, nlohmann::ordered_json{{"error", error}}.dump());
}

} // namespace backend
