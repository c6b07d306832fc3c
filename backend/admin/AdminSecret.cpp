/*
 * Makes, reads and compares the admin secret. LoadOrCreateSecret checks an existing file before
 * reading it through ReadSecret, or writes a new one; ReadSecret alone neither creates the file
 * nor checks its mode.
 */
#include "backend/admin/AdminSecret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sodium.h>

namespace backend::admin {

std::string ReadSecret(const std::filesystem::path& dataDir) {
    std::ifstream in(dataDir / kSecretFileName, std::ios::binary);
    if (!in) return {};
    std::string secret;
    std::getline(in, secret);
    return secret;
}

std::string LoadOrCreateSecret(const std::filesystem::path& dataDir) {
    const auto file = dataDir / kSecretFileName;
    struct stat info{};
    if (stat(file.c_str(), &info) == 0) {
        // A single permission bit for group or others is enough to refuse: 0640 & 077 is 040,
        // while 0600 & 077 is 0.
        if ((info.st_mode & 077) != 0)
            throw std::runtime_error(file.string() + " may be read by others; make it owner-only (chmod 600)");
        std::string secret = ReadSecret(dataDir);
        if (secret.size() < 32) throw std::runtime_error(file.string() + " holds no usable secret");
        return secret;
    }
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // 32 bytes make 64 hex digits, plus the terminating null.
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    // O_EXCL makes the call fail if the file has appeared since the stat, so a secret made
    // meanwhile is not overwritten.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(errno));
    std::string text = std::string(hex) + "\n";
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    if (!ok) throw std::runtime_error("cannot write " + file.string());
    return hex;
}

bool SecretsEqual(std::string_view a, std::string_view b) {
    // sodium_memcmp needs equal lengths. Two empty texts count as different, so the empty result
    // of ReadSecret for a missing file matches nothing.
    if (a.size() != b.size() || a.empty()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace backend::admin
