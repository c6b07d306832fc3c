#pragma once
// Secrets of this installation (the local-file encryption key, ...). Never in
// the code or the repository: from the environment, or from a private file
// created on first start with owner-only permissions.

#include <string>

struct Secrets {
    std::string EncryptionKey;

    // DUNMAREL_ENCRYPTION_KEY wins; otherwise <privateFolder>/secrets.json,
    // created with a fresh random key when missing. Throws on an unreadable file.
    static Secrets LoadOrCreate(const std::string& privateFolder);
};
