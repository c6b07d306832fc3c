#include "platform/oauth/AuthorizationAnswer.h"

namespace platform::oauth {
namespace {

std::string Value(const std::map<std::string, std::string>& query, const char* name) {
    auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
}

// Compares without leaving how much matched in the time it takes.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

AuthorizationAnswer PendingAuthorization::Accept(const std::map<std::string, std::string>& query) {
    AuthorizationAnswer answer;
    if (!_state) {
        answer.Error = "no sign-in is waiting for an answer";
        return answer;
    }
    if (!SameText(Value(query, "state"), *_state)) {
        answer.Error = "the answer is not for this sign-in (its state differs)";
        return answer;
    }
    const std::string error = Value(query, "error");
    const std::string code = Value(query, "code");
    if (error.empty() && code.empty()) {
        answer.Error = "the answer holds neither a code nor an error";
        return answer;
    }
    _state.reset();
    if (!error.empty()) {
        answer.Outcome = error == "access_denied" ? AuthorizationAnswer::Kind::Cancelled : AuthorizationAnswer::Kind::Failed;
        const std::string description = Value(query, "error_description");
        answer.Error = description.empty() ? error : error + ": " + description;
        return answer;
    }
    answer.Outcome = AuthorizationAnswer::Kind::Code;
    answer.Code = code;
    return answer;
}

} // namespace platform::oauth
