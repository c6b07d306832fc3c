#pragma once
// The catalogue pictures kept on this device: one file per picture object of
// the file store, in the storage folder (Const::StoragePath), named after the
// MD5 hash that the file store reports for the object, holding the picture's
// bytes exactly as downloaded. A changed picture has a new hash and so a new
// file; old files are never deleted.
//
// The name is Utility::EncodeFileName of the hash followed by ".brovane",
// with every "/" of the encoding written as "_": the encoding is Base64, and
// a "/" would put the file into a folder (the hash comes from the server, so
// it must never choose the path).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ShopItemPictureCache {
public:
    static std::string FileName(std::string_view md5Hash);
    static std::string PathFor(std::string_view md5Hash);
    // The cached bytes; nothing when there is no file for that hash (or it
    // cannot be read, which is logged).
    static std::optional<std::vector<std::uint8_t>> Read(std::string_view md5Hash);
    // Stores the bytes under the hash (making the folder when it is missing);
    // false, with an error in the log, when the file cannot be written.
    static bool Write(std::string_view md5Hash, const std::vector<std::uint8_t>& bytes);
};
