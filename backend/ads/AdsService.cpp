/*
 * Answers the two banner routes from the store and draws the demo shop's banner. The first route's
 * reply names the second as the picture's address, so a client normally asks twice, and each
 * request looks the unit up afresh.
 */
#include "backend/ads/AdsService.h"

#include <cmath>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/common/Encoding.h"
#include "backend/common/Jpeg.h"

namespace backend::ads {
namespace {

HttpResponse NotFound(const std::string& unit) {
    return HttpResponse::Json(404, nlohmann::ordered_json{{"error", "There is no banner for the ad unit " + unit}}.dump());
}

} // namespace

// The context is held by reference and must outlive the service. The clock only stamps the seeded
// banner.
AdsService::AdsService(const ServiceContext& context, std::function<std::int64_t()> clockMs)
    : _context(context), _clockMs(std::move(clockMs)), _store(context.dataDir) {}

std::vector<Route> AdsService::Routes() {
    // The handlers capture this, so the routes must not be used after the service is gone.
    return {
        {.methods = {"GET"}, .pattern = "/ads/{unit}", .handler = AnswerHandler([this](const HttpRequest& r) { return Describe(r); })},
        {.methods = {"GET"}, .pattern = "/ads/{unit}/image", .handler = AnswerHandler([this](const HttpRequest& r) { return Image(r); })},
    };
}

HttpResponse AdsService::Describe(const HttpRequest& request) {
    const std::string unit = request.Param("unit");
    auto ad = _store.Find(unit);
    if (!ad) return NotFound(unit);
    std::string target = ad->targetUrl;
    // The stored target stays relative and is completed per reply, so it follows publicBaseUrl.
    // The empty test comes first because front() on an empty string is undefined.
    if (!target.empty() && target.front() == '/') target = _context.publicBaseUrl + target;
    nlohmann::ordered_json reply{{"unit", ad->unit},
                                 {"imageUrl", _context.publicBaseUrl + "/ads/" + encoding::PercentEncode(unit) + "/image"},
                                 {"targetUrl", target}};
    HttpResponse response = HttpResponse::Json(200, reply.dump());
    // Keeps clients from reusing an old description after the unit's banner has changed.
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

HttpResponse AdsService::Image(const HttpRequest& request) {
    const std::string unit = request.Param("unit");
    auto ad = _store.Find(unit);
    if (!ad) return NotFound(unit);
    HttpResponse response;
    response.contentType = ad->contentType;
    response.body = std::move(ad->image);
    return response;
}

void AdsService::SeedHouseBanner() {
    // Put replaces, so seeding overwrites a banner already stored for this unit. Describe later
    // expands the "/" target.
    _store.Put({kLoadingBannerUnit, DrawHouseBannerJpeg(), "image/jpeg", "/"}, _clockMs());
}

std::string DrawHouseBannerJpeg() {
    constexpr int width = 320, height = 50;
    // The shop's brown with an accent stripe and a row of buttons, like a label.
    const std::uint8_t brown[3] = {123, 75, 42}, accent[3] = {217, 130, 43}, cream[3] = {247, 243, 238};
    // Three bytes per pixel, row by row: 320 * 50 * 3 = 48000. Pixel (2, 1) starts at (1 * 320 +
    // 2) * 3 = 966.
    std::vector<std::uint8_t> pixels(width * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* colour = brown;
            if (y >= 40 && y < 44) colour = accent;
            // Measures the distance to the centre of a 40-pixel cell at height 20. From x = 200
            // on, this gives three discs of radius 8, centred at x = 220, 260 and 300.
            const double dx = std::fmod(x, 40.0) - 20, dy = y - 20.0;
            if (x >= 200 && dx * dx + dy * dy < 64) colour = cream;
            if (x >= 16 && x < 180 && y >= 14 && y < 26) colour = cream;
            for (int c = 0; c < 3; ++c) pixels[(y * width + x) * 3 + c] = colour[c];
        }
    }
    return jpeg::Encode(width, height, pixels);
}

} // namespace backend::ads
