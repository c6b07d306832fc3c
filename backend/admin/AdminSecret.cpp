/*
 * Makes, reads and compares the secret; the file work goes to the shared helper, which gets a
 * generator for a new secret and a test for a stored one.
 */
#include "backend/admin/AdminSecret.h"

#include <stdexcept>

#include <sodium.h>

#include "backend/common/SecretFile.h"

namespace backend::admin {

std::string ReadSecret(const std::filesystem::path& dataDir) { return secrets::ReadFirstLine(dataDir / kSecretFileName); }

std::string LoadOrCreateSecret(const std::filesystem::path& dataDir) {
    return secrets::LoadOrCreate(
        dataDir / kSecretFileName,
        [] {
            if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
            unsigned char bytes[32];
            randombytes_buf(bytes, sizeof bytes);
            // Two digits for each of the 32 bytes and a closing zero: 65.
            char hex[65];
            sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
            return std::string(hex);
        },
        [](const std::string& secret) { return secret.size() >= 32; }, "usable secret");
}

bool SecretsEqual(std::string_view a, std::string_view b) {
    // sodium_memcmp takes one length for both, and an empty secret must match nothing, not even
    // another empty one.
    if (a.size() != b.size() || a.empty()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace backend::admin
