#include "backend/push/ServerKeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "backend/push/PushToken.h"

namespace backend::push {

std::string ReadServerKey(const std::filesystem::path& dataDir) {
    std::ifstream in(dataDir / kServerKeyFileName, std::ios::binary);
    if (!in) return {};
    std::string key;
    std::getline(in, key);
    return key;
}

std::string LoadOrCreateServerKey(const std::filesystem::path& dataDir) {
    const auto file = dataDir / kServerKeyFileName;
    struct stat info{};
    if (stat(file.c_str(), &info) == 0) {
        if ((info.st_mode & 077) != 0)
            throw std::runtime_error(file.string() + " may be read by others; make it owner-only (chmod 600)");
        std::string key = ReadServerKey(dataDir);
        if (key.size() < 32) throw std::runtime_error(file.string() + " holds no usable server key");
        return key;
    }
    const std::string key = MakeServerKey();
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(errno));
    const std::string text = key + "\n";
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    if (!ok) throw std::runtime_error("cannot write " + file.string());
    return key;
}

} // namespace backend::push
