#pragma once
// The accounts service's error replies turned into the numeric error codes:
// an exact match of the message, then its first word (before " " or ":"),
// then the special cases (TOO_MANY_ATTEMPTS_TRY_LATER, an invalid API key,
// a blocked referrer, WEAK_PASSWORD anywhere); anything else is Failure.

#include <string_view>

#include "engine/tasks/Failure.h"
#include "firebase/FirebaseError.h"
#include "platform/http/HttpResponse.h"

namespace firebase::auth {

ErrorCode AuthErrorCode(std::string_view message, std::string_view reason = {});
// The failure for a reply that is not a success: the error document's code
// and message, NetworkRequestFailed for no answer, TooManyRequests for a bare
// 429, Failure for a body that is no error document.
engine::Failure AuthFailure(const platform::HttpResponse& response);

} // namespace firebase::auth
