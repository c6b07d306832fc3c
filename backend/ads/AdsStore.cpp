/*
 * Keeps the banners in one SQLite table, a row per ad unit. Opening the store creates the table if
 * needed, and each method then prepares its own statement, so the file connection is the only
 * state shared between calls.
 */
#include "backend/ads/AdsStore.h"

#include <algorithm>
#include <cctype>

#include "backend/common/SqliteFile.h"

namespace backend::ads {
namespace {

// The primary key on unit is what lets Put replace a row instead of adding a second one.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS house_ads(
    unit TEXT PRIMARY KEY,
    image BLOB NOT NULL,
    content_type TEXT NOT NULL,
    target_url TEXT NOT NULL,
    updated_ms INTEGER NOT NULL);
)sql";

} // namespace

AdsStore::AdsStore(const std::filesystem::path& dataDir) : _file(std::make_unique<sql::SqliteFile>(dataDir / kFileName)) {
    _file->Execute(kSchema);
}

// Defined here because destroying the unique_ptr needs the full SqliteFile type, which the header
// only declares.
AdsStore::~AdsStore() = default;

void AdsStore::Put(const HouseAd& ad, std::int64_t nowMs) {
    _file->Prepare("INSERT OR REPLACE INTO house_ads(unit, image, content_type, target_url, updated_ms) VALUES(?, ?, ?, ?, ?)")
        .Bind(1, ad.unit)
        .BindBlob(2, ad.image)
        .Bind(3, ad.contentType)
        .Bind(4, ad.targetUrl)
        .Bind(5, nowMs)
        .Run();
}

std::optional<HouseAd> AdsStore::Find(const std::string& unit) {
    auto query = _file->Prepare("SELECT unit, image, content_type, target_url FROM house_ads WHERE unit = ?");
    query.Bind(1, unit);
    if (!query.Step()) return std::nullopt;
    // Result columns count from 0, while bound parameters count from 1.
    return HouseAd{query.Text(0), query.Text(1), query.Text(2), query.Text(3)};
}

bool AdsStore::Remove(const std::string& unit) {
    _file->Prepare("DELETE FROM house_ads WHERE unit = ?").Bind(1, unit).Run();
    // Reads the count of the DELETE just run, so no other statement may come between.
    return _file->Changes() > 0;
}

std::vector<HouseAd> AdsStore::List() {
    auto query = _file->Prepare("SELECT unit, content_type, target_url FROM house_ads ORDER BY unit");
    // The picture is not selected, so column 1 is the content type here, not the image as in Find.
    std::vector<HouseAd> ads;
    while (query.Step()) ads.push_back({query.Text(0), "", query.Text(1), query.Text(2)});
    return ads;
}

std::string PictureTypeOf(const std::filesystem::path& file) {
    std::string ending = file.extension().string();
    // Lower-casing first makes "Banner.JPG" give "image/jpeg".
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ending == ".png") return "image/png";
    if (ending == ".jpg" || ending == ".jpeg") return "image/jpeg";
    return "";
}

} // namespace backend::ads
