#pragma once
// The id of this installation of the app (sent with remote-configuration
// fetches and analytics): 32 random lower-case hexadecimal digits, made on
// first use and kept in an owner-only file of the private folder.

#include <string>

#include "engine/tasks/Status.h"

namespace platform {

class InstallationId {
public:
    // A new id, kept nowhere.
    static engine::Status Fresh(std::string* id);
    // The id kept in <privateFolder>/app-instance-id, or a new one written
    // there. A new id that cannot be kept is still set: the status says why
    // it was not kept, and the next run makes another.
    static engine::Status LoadOrCreate(const std::string& privateFolder, std::string* id);
};

} // namespace platform
