/*
 * Decides where user data is kept and caches the decision in two function-local statics: the data
 * directory and the private folder last prepared. The directory is picked on first use unless
 * SetDataDirectory ran before, and changing it makes PrivateDataFolder prepare its folder again.
 * The statics have no lock of their own.
 */
#include "platform/files/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/log/Debug.h"
#include "platform/files/Files.h"

namespace platform {

namespace {

std::string& DataDirectoryValue() {
    static std::string value;
    return value;
}

// The private folder already prepared (or reported) for this data directory.
std::string& PreparedPrivateFolder() {
    static std::string value;
    return value;
}

std::string HomeDirectory() {
    // An empty HOME counts as unset; the account entry comes next and /tmp is the last resort.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/tmp";
}

} // namespace

void Paths::SetDataDirectory(std::string_view directory) {
    std::string chosen = directory.empty() ? DefaultDataDirectory() : std::string(directory);
    std::error_code ec;
    auto absolute = std::filesystem::absolute(chosen, ec);
    // From /home/a, "x/../save/" becomes /home/a/save/, and the loop below drops the final slash.
    // A lone "/" is kept.
    if (!ec) chosen = absolute.lexically_normal().string();
    while (chosen.size() > 1 && chosen.back() == '/') chosen.pop_back();
    DataDirectoryValue() = chosen;
    PreparedPrivateFolder().clear();
}

std::string Paths::DefaultDataDirectory() { return HomeDirectory() + "/.local/share/dunmarel"; }

const std::string& Paths::DataDirectory() {
    if (DataDirectoryValue().empty()) SetDataDirectory({});
    return DataDirectoryValue();
}

std::string Paths::PrivateDataFolder() {
    std::string folder = Join(DataDirectory(), "private");
    // Repeated calls for the same directory end here, without touching the disk or logging again.
    if (PreparedPrivateFolder() == folder) return folder;
    // Made earlier, or by hand, with a wider mode: narrowed.
    auto status = Files::CreatePrivateFolder(folder);
    if (!status.Ok()) engine::Debug::LogError("[Paths] The private data folder is not usable: " + status.Message);
    PreparedPrivateFolder() = folder; // tried once per data directory
    return folder;
}

std::string Paths::ExternalStorageRoot() { return DataDirectory(); }

std::string Paths::Join(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    std::string out(a);
    // One slash is dropped on each side of the joint, so "a/" and "/b" give "a/b", and "/" with
    // "private" gives "/private".
    if (out.back() == '/') out.pop_back();
    if (b.front() == '/') b.remove_prefix(1);
    return out + "/" + std::string(b);
}

} // namespace platform
