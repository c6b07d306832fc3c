#include "app/Utilities/Const.h"

#include <filesystem>
#include <stdexcept>

namespace {

std::string& ExternalStorageRoot() {
    static std::string root;
    return root;
}

std::string& PrivateFolder() {
    static std::string folder;
    return folder;
}

const std::string& Required(const std::string& value, const char* what) {
    if (value.empty()) throw std::logic_error(std::string("the ") + what + " is not set; the app sets it at start-up from its data directory");
    return value;
}

} // namespace

std::string Const::RootPath() { return Required(ExternalStorageRoot(), "external storage root"); }

std::string Const::StoragePath() { return (std::filesystem::path(RootPath()) / "Storage").string(); }

std::string Const::PrivateDataFolder() { return Required(PrivateFolder(), "private data folder"); }

void Const::SetExternalStorageRoot(std::string path) { ExternalStorageRoot() = std::move(path); }

void Const::SetPrivateDataFolder(std::string path) { PrivateFolder() = std::move(path); }
