#pragma once
// Reading the answer an authorization page sends to the client's redirect
// address. Only an answer that carries the state of the client's own pending
// request counts, and only once: a forged answer (another state, none) or a
// replayed one (the request already answered) is refused, and the request
// stays pending for its real answer.

#include <map>
#include <optional>
#include <string>

namespace platform::oauth {

struct AuthorizationAnswer {
    enum class Kind {
        Code,      // Code holds the authorization code
        Cancelled, // the person said no (error=access_denied)
        Failed,    // the provider refused the request (another error)
        Refused,   // not an answer to the pending request: ignore it
    };
    Kind Outcome = Kind::Refused;
    std::string Code;
    std::string Error; // the provider's error and description; why it was refused
};

class PendingAuthorization {
public:
    explicit PendingAuthorization(std::string state) : _state(std::move(state)) {}

    // The redirect's query, decoded. Anything but Refused ends the request.
    AuthorizationAnswer Accept(const std::map<std::string, std::string>& query);
    bool IsPending() const { return _state.has_value(); }

private:
    std::optional<std::string> _state;
};

} // namespace platform::oauth
