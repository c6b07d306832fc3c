#pragma once
// The shop's own banners in ads.sqlite of the data directory: one per ad
// unit, a picture and the address a click opens. The shop's verbs change the
// file directly (safe while a server runs on it).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace backend::sql {
class SqliteFile;
}

namespace backend::ads {

struct HouseAd {
    std::string unit;        // the ad unit id the client asks for
    std::string image;       // the picture's bytes
    std::string contentType; // "image/png", "image/jpeg"
    std::string targetUrl;   // absolute, or "/..." below the backend's address
};

class AdsStore {
public:
    static constexpr const char* kFileName = "ads.sqlite";

    explicit AdsStore(const std::filesystem::path& dataDir); // throws sql::SqlError
    ~AdsStore();

    // Replaces the unit's banner when it has one.
    void Put(const HouseAd& ad, std::int64_t nowMs);
    std::optional<HouseAd> Find(const std::string& unit);
    // False when the unit had no banner.
    bool Remove(const std::string& unit);
    // Without their pictures (image stays empty), by unit.
    std::vector<HouseAd> List();

private:
    std::unique_ptr<sql::SqliteFile> _file;
};

// The picture type of a banner file by its name's ending; empty when it is
// not a picture the client shows (PNG, JPEG).
std::string PictureTypeOf(const std::filesystem::path& file);

} // namespace backend::ads
