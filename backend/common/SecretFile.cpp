/*
 * Keeps a secret in a file across restarts: the first call makes and stores it, later calls read
 * it back. LoadOrCreate checks an existing file's permissions before its content, and replaces
 * neither a refused file nor a refused secret.
 */
#include "backend/common/SecretFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace backend::secrets {

std::string ReadFirstLine(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string line;
    std::getline(in, line);
    return line;
}

std::string LoadOrCreate(const std::filesystem::path& file, const std::function<std::string()>& make,
                         const std::function<bool(const std::string&)>& usable, const std::string& what) {
    struct stat info{};
    if (stat(file.c_str(), &info) == 0) {
        // 077 covers the group's and others' permission bits: 0640 leaves 040 and is refused, 0600
        // leaves 0.
        if ((info.st_mode & 077) != 0)
            throw std::runtime_error(file.string() + " may be read by others; make it owner-only (chmod 600)");
        std::string secret = ReadFirstLine(file);
        if (!usable(secret)) throw std::runtime_error(file.string() + " holds no " + what);
        return secret;
    }
    // Made before the file is opened, so a make() that throws leaves no empty file behind.
    const std::string secret = make();
    // O_EXCL makes the open fail if someone created the file since the stat, so another process's
    // secret is not overwritten.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(errno));
    const std::string text = secret + "\n";
    // The secret is returned only after a full write and an fsync; a short write counts as a
    // failure.
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    if (!ok) throw std::runtime_error("cannot write " + file.string());
    return secret;
}

} // namespace backend::secrets
