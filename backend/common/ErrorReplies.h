#pragma once
// The error bodies that more than one part of the backend answers: the
// database's and those of the file store, which the server also uses when it
// refuses a request before any service sees it.

#include <string>

#include "backend/http/HttpMessage.h"

namespace backend {

// {"error" : "<message>"}, as the hosted database writes it.
HttpResponse DatabaseError(int status, const std::string& message);

// {"error":{"code":<status>,"message":"<message>","status":"<state>"}}, the
// "status" member only when a state is given.
HttpResponse CodedError(int status, const std::string& message, const std::string& state = "");

} // namespace backend
