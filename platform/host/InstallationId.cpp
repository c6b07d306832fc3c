/*
 * Makes a random id as hexadecimal text and keeps it in a file so that later runs read the same
 * one. LoadOrCreate reads the file first and turns to Fresh only when no usable text comes back.
 */
#include "platform/host/InstallationId.h"

#include <array>
#include <cstdint>

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/host/Random.h"

namespace platform {

engine::Status InstallationId::Fresh(std::string* id) {
    std::array<std::uint8_t, 16> bytes{};
    if (auto drawn = Random::Fill(bytes); !drawn.Ok()) return drawn;
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    // Each byte gives two digits, high half first: 0x3a becomes "3a", so 16 bytes make 32
    // characters.
    for (std::uint8_t byte : bytes) {
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    *id = std::move(text);
    return engine::Status::Success();
}

engine::Status InstallationId::LoadOrCreate(const std::string& privateFolder, std::string* id) {
    const std::string path = Paths::Join(privateFolder, "app-instance-id");
    auto stored = Files::ReadFile(path);
    std::string text = stored.Ok() && stored.Exists ? stored.Text() : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // Text left after trimming is taken as it is, without a check of its length or digits. A file
    // with only spaces and line breaks counts as having no id.
    if (!text.empty()) {
        *id = std::move(text);
        return engine::Status::Success();
    }
    if (auto fresh = Fresh(id); !fresh.Ok()) return fresh;
    // The folder must exist before the file can be written. *id is already set here, so a failure
    // from either step still leaves the caller an id.
    if (auto made = Files::CreatePrivateFolder(privateFolder); !made.Ok()) return made;
    return Files::WriteFile(path, *id, FileAccess::OwnerOnly);
}

} // namespace platform
