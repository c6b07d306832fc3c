#pragma once
// The outcome of an operation that finishes at once (a file written, random
// bytes drawn): a code and a message. A caller tells failures apart by the
// code; the message names what failed and why, for people.
//
// The codes share one numeric space with Failure::Code: the service clients
// put the positive numbers of their error enumeration there, the host's own
// failures below are negative, so a status carried into a task's failure
// keeps a code that means one thing only.

#include <string>
#include <utility>

namespace engine {

enum class StatusCode : int {
    Ok = 0,
    NotFound = -1,         // no such file or folder
    PermissionDenied = -2, // the host refuses the access
    AlreadyExists = -3,
    WrongKind = -4,   // a folder where a file is wanted, or a file in a path of folders
    InvalidData = -5, // content that does not read as what it should be
    Unavailable = -6, // the host cannot give the service now (no random source, ...)
    IoFailure = -7,   // any other failure of the host: a full disk, a read error
    NotConfigured = -8, // a setting the operation needs is missing or empty
};

struct Status {
    StatusCode Code = StatusCode::Ok;
    std::string Message; // empty on success

    bool Ok() const { return Code == StatusCode::Ok; }

    static Status Success() { return {}; }
    static Status Error(StatusCode code, std::string message) { return {code, std::move(message)}; }
};

} // namespace engine
