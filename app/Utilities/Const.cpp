/*
 * Answers each storage root from an override if one is set, otherwise from the platform; an empty
 * override means none.
 */
#include "app/Utilities/Const.h"

#include "platform/files/Paths.h"

namespace {

// A static inside a function is built on first use, so a setter may run during static
// initialisation.
std::string& ExternalStorageRootOverride() {
    static std::string root;
    return root;
}

std::string& PrivateFolderOverride() {
    static std::string folder;
    return folder;
}

} // namespace

std::string Const::RootPath() {
    const auto& root = ExternalStorageRootOverride();
    return root.empty() ? platform::Paths::ExternalStorageRoot() : root;
}

// Derived at each call, so it follows a changed root.
std::string Const::StoragePath() { return platform::Paths::Join(RootPath(), "Storage"); }

std::string Const::PrivateDataFolder() {
    const auto& folder = PrivateFolderOverride();
    return folder.empty() ? platform::Paths::PrivateDataFolder() : folder;
}

void Const::SetExternalStorageRoot(std::string path) { ExternalStorageRootOverride() = std::move(path); }

void Const::SetPrivateDataFolder(std::string path) { PrivateFolderOverride() = std::move(path); }
