#include "backend/courier/CourierKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "backend/common/Encoding.h"

namespace backend::courier {
namespace {

bool IsKey(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace

std::string LoadOrCreateCourierKey(const std::filesystem::path& dataDir, const nlohmann::json& settings) {
    if (settings.is_object()) {
        auto it = settings.find("courierApiKey");
        if (it != settings.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
    }
    const auto file = dataDir / kCourierKeyFileName;
    struct stat info{};
    if (stat(file.c_str(), &info) == 0) {
        if ((info.st_mode & 077) != 0)
            throw std::runtime_error(file.string() + " may be read by others; make it owner-only (chmod 600)");
        std::ifstream in(file);
        std::string key;
        std::getline(in, key);
        if (!IsKey(key)) throw std::runtime_error(file.string() + " holds no 32-character hexadecimal key");
        return key;
    }
    const std::string key = encoding::ToHex(encoding::RandomBytes(16));
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(errno));
    const std::string text = key + "\n";
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    if (!ok) throw std::runtime_error("cannot write " + file.string());
    return key;
}

} // namespace backend::courier
