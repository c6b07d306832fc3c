/*
 * Maps a picture's hash to one file in the storage folder and reads or writes its bytes there.
 * Reading and writing both go through PathFor(), so a change to the naming makes files stored
 * earlier unreachable.
 */
#include "app/Stores/ShopItemPictureCache.h"

#include <algorithm>

#include "app/Utilities/Const.h"
#include "app/Utilities/Utility.h"
#include "engine/log/Debug.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

std::string ShopItemPictureCache::FileName(std::string_view md5Hash) {
    std::string name = Utility::EncodeFileName(md5Hash, "");
    std::replace(name.begin(), name.end(), '/', '_');
    return name + ".brovane";
}

std::string ShopItemPictureCache::PathFor(std::string_view md5Hash) {
    return platform::Paths::Join(Const::StoragePath(), FileName(md5Hash));
}

std::optional<std::vector<std::uint8_t>> ShopItemPictureCache::Read(std::string_view md5Hash) {
    auto file = platform::Files::ReadFile(PathFor(md5Hash));
    if (!file.Ok()) {
        engine::Debug::LogError("[ShopItemPictureCache] " + file.Status.Message);
        return std::nullopt;
    }
    // A missing file is an ordinary miss, not an error, so nothing is logged.
    if (!file.Exists) return std::nullopt;
    // The move is needed: a member of a local is not moved implicitly, and the whole picture would
    // be copied.
    return std::move(file.Bytes);
}

bool ShopItemPictureCache::Write(std::string_view md5Hash, const std::vector<std::uint8_t>& bytes) {
    const std::string folder = Const::StoragePath();
    // Checked at each write, since the storage root can be changed during the run.
    if (!platform::Files::Exists(folder)) {
        if (auto made = platform::Files::CreateDirectories(folder); !made.Ok()) {
            engine::Debug::LogError("[ShopItemPictureCache] " + made.Message);
            return false;
        }
    }
    auto written = platform::Files::WriteFile(PathFor(md5Hash), std::span<const std::uint8_t>(bytes));
    if (!written.Ok()) {
        engine::Debug::LogError("[ShopItemPictureCache] " + written.Message);
        return false;
    }
    return true;
}
