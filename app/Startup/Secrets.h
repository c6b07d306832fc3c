#pragma once
// Secrets of this installation (the local-file encryption key, ...). Never in
// the code or the repository: from the environment, or from a private file
// created on first start with owner-only permissions.

#include <string>

#include "engine/tasks/Status.h"

struct Secrets {
    std::string EncryptionKey;

    // DUNMAREL_ENCRYPTION_KEY wins; otherwise <privateFolder>/secrets.json,
    // created with a fresh random key when missing. A file that cannot be
    // read or written, or does not read as JSON (InvalidData, the file left
    // as it is), fails with its status and leaves secrets alone.
    static engine::Status LoadOrCreate(const std::string& privateFolder, Secrets* secrets);
};
