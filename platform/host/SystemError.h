#pragma once
// Statuses of failed system calls: the code from errno, the message from what
// was attempted on what.

#include <string>
#include <string_view>

#include "engine/tasks/Status.h"

namespace platform {

engine::StatusCode CodeOfErrno(int error);

// "<what> <subject>: <the system's text for error>" with the code of error.
engine::Status SystemError(std::string_view what, std::string_view subject, int error);

} // namespace platform
