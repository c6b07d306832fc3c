#pragma once
// Shared pieces of the clients: the frame hook, addresses, and reading
// replies that come from outside (never trusted to be well-formed).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json/Record.h"
#include "engine/tasks/Failure.h"
#include "platform/http/HttpResponse.h"

namespace engine {
class Scene;
}

namespace firebase::auth {
class AuthClient;
}

namespace firebase::detail {

// Runs fn in the scene's pump stage of every frame until it returns false.
void EveryFrame(engine::Scene& scene, std::function<bool()> fn);

// "a/b/" -> "a/b"; "/" -> "".
std::string TrimSlashes(std::string_view path);
// Each segment percent-encoded, joined with "/".
std::string EncodePath(std::string_view path);
// base + "/" + rest without doubling the slash.
std::string JoinUrl(std::string_view base, std::string_view rest);

// The reply as a JSON object; nothing for any other text (never throws).
std::optional<engine::json::Json> ParseObject(std::string_view body);
// A short printable excerpt of outside text for messages.
std::string Excerpt(std::string_view text, std::size_t max = 160);
// "HTTP 500" plus an excerpt of the body, for messages.
std::string DescribeStatus(const platform::HttpResponse& response);

// The Google API error document {"error":{"code","message","errors":[{"reason"}]}}.
struct ApiError {
    int Code = 0;
    std::string Message;
    std::string Reason;
};
std::optional<ApiError> ReadApiError(std::string_view body);

// NetworkRequestFailed, naming what failed and the transport's reason.
engine::Failure NetworkFailure(std::string_view what, const platform::HttpResponse& response);

// Calls send with the ID token to go with a request: at once when it is
// fresh, after a refresh when it is due (or forced); "" when nobody is
// signed in. A failed refresh sends the token still held, if any.
void WithIdToken(auth::AuthClient* auth, bool forceRefresh, std::function<void(const std::string&)> send);

} // namespace firebase::detail
