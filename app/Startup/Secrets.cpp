#include "app/Startup/Secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/Utilities/Utility.h"
#include "engine/log/Debug.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

void WriteOwnerOnly(const std::string& path, const std::string& content) {
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + temp);
    ssize_t written = ::write(fd, content.data(), content.size());
    ::fsync(fd);
    ::close(fd);
    if (written != static_cast<ssize_t>(content.size())) throw std::runtime_error("cannot write " + temp);
    std::filesystem::rename(temp, path);
}

} // namespace

Secrets Secrets::LoadOrCreate(const std::string& privateFolder) {
    Secrets secrets;
    std::filesystem::create_directories(privateFolder);
    std::filesystem::permissions(privateFolder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    std::string path = privateFolder + "/secrets.json";
    nlohmann::json stored = nlohmann::json::object();
    if (std::filesystem::exists(path)) {
        std::ifstream in(path);
        std::stringstream buffer;
        buffer << in.rdbuf();
        try {
            stored = nlohmann::json::parse(buffer.str());
        } catch (const nlohmann::json::parse_error&) {
            throw std::runtime_error(path + " is not valid JSON; move it away to create new secrets");
        }
    }
    bool changed = false;
    if (!stored.contains("EncryptionKey") || !stored["EncryptionKey"].is_string() || stored["EncryptionKey"].get<std::string>().empty()) {
        stored["EncryptionKey"] = Utility::GenerateRandomPW(24);
        changed = true;
    }
    if (changed) {
        WriteOwnerOnly(path, stored.dump(2));
        engine::Debug::Log("Created the private secrets file " + path);
    }
    secrets.EncryptionKey = stored["EncryptionKey"].get<std::string>();
    if (const char* fromEnv = std::getenv("DUNMAREL_ENCRYPTION_KEY"); fromEnv && *fromEnv) secrets.EncryptionKey = fromEnv;
    return secrets;
}
