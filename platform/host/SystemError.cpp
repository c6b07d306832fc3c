/*
 * Turns an errno value into a status: CodeOfErrno picks the code and SystemError adds a readable
 * message. For example, ENOENT with "Cannot read" and "a.txt" gives NotFound and "Cannot read
 * a.txt: " followed by the system's text.
 */
#include "platform/host/SystemError.h"

#include <cerrno>
#include <cstring>

namespace platform {

// Several errno values share one code where callers need no finer distinction; a value not listed
// becomes IoFailure. Only 0 maps to Ok, which SystemError replaces.
engine::StatusCode CodeOfErrno(int error) {
    using engine::StatusCode;
    switch (error) {
    case 0: return StatusCode::Ok;
    case ENOENT: return StatusCode::NotFound;
    case EACCES:
    case EPERM:
    case EROFS: return StatusCode::PermissionDenied;
    case EEXIST:
    case ENOTEMPTY: return StatusCode::AlreadyExists;
    case EISDIR:
    case ENOTDIR: return StatusCode::WrongKind;
    case EAGAIN:
    case ENOSYS: return StatusCode::Unavailable;
    default: return StatusCode::IoFailure;
    }
}

engine::Status SystemError(std::string_view what, std::string_view subject, int error) {
    std::string message(what);
    message += ' ';
    message += subject;
    message += ": ";
    message += std::strerror(error);
    // A failure whose errno was lost still reads as a failure.
    engine::StatusCode code = CodeOfErrno(error);
    if (code == engine::StatusCode::Ok) code = engine::StatusCode::IoFailure;
    return engine::Status::Error(code, std::move(message));
}

} // namespace platform
