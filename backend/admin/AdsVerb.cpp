/*
 * Checks the words of an ads command, then lists, removes or stores banners through an AdsStore
 * opened on the data directory. Everything about the words is checked before the picture is read,
 * so a wrong use stores nothing. Results go to out and complaints to err.
 */
#include "backend/admin/AdsVerb.h"

#include <chrono>
#include <fstream>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "backend/ads/AdsStore.h"

namespace backend::admin {
namespace {

constexpr const char* kUse = "use: ads add UNIT IMAGE URL  |  ads list  |  ads remove UNIT\n";

bool IsTarget(const std::string& url) {
    return (url.rfind("http://", 0) == 0 && url.size() > 7) || (url.rfind("https://", 0) == 0 && url.size() > 8) ||
           (!url.empty() && url.front() == '/');
}

} // namespace

int RunAdsVerb(const std::filesystem::path& dataDir, const std::vector<std::string>& words, std::ostream& out,
               std::ostream& err) {
    const std::string action = words.size() > 1 ? words[1] : "";
    // The counts are exact and include "ads" itself, so a spare or missing word gives the usage
    // text, and the indexes up to words[4] below are in range.
    const bool add = action == "add" && words.size() == 5;
    const bool list = action == "list" && words.size() == 2;
    const bool remove = action == "remove" && words.size() == 3;
    if (!add && !list && !remove) {
        err << kUse;
        return 2;
    }
    std::filesystem::create_directories(dataDir);
    ads::AdsStore store(dataDir);
    if (list) {
        auto all = store.List();
        if (all.empty()) out << "no banners\n";
        for (const auto& ad : all)
            out << nlohmann::ordered_json{{"unit", ad.unit}, {"contentType", ad.contentType}, {"targetUrl", ad.targetUrl}}.dump()
                << "\n";
        return 0;
    }
    if (remove) {
        if (!store.Remove(words[2])) {
            err << "there is no banner for the ad unit " << words[2] << "\n";
            return 1;
        }
        out << "removed " << words[2] << "\n";
        return 0;
    }
    const std::filesystem::path image = words[3];
    // The type comes from the path, before the file is opened; an empty type means a picture of no
    // accepted kind.
    const std::string type = ads::PictureTypeOf(image);
    if (type.empty()) {
        err << "the banner must be a .png or .jpg file: " << image.string() << "\n";
        return 2;
    }
    if (!IsTarget(words[4])) {
        err << "the target must be an http or https address, or a path starting with /: " << words[4] << "\n";
        return 2;
    }
    std::ifstream in(image, std::ios::binary);
    if (!in) {
        err << "cannot read " << image.string() << "\n";
        return 1;
    }
    // The whole picture is held in memory, as Put takes its bytes as one string.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    store.Put({words[2], bytes.str(), type, words[4]}, nowMs);
    out << "added " << words[2] << "\n";
    return 0;
}

} // namespace backend::admin
