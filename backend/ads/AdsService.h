#pragma once
// House banners, the shop's own advertising, for the client's banner place:
//   GET /ads/{unit}        {"unit", "imageUrl", "targetUrl"}; 404 when the
//                          unit has no banner
//   GET /ads/{unit}/image  the banner's picture
// A target written "/..." is below this backend's address.

#include <cstdint>
#include <functional>

#include "backend/ServiceContext.h"
#include "backend/ads/AdsStore.h"
#include "backend/http/Route.h"

namespace backend::ads {

// The ad unit of the loading screen's banner, which the demo shop fills.
constexpr const char* kLoadingBannerUnit = "loading-banner";

class AdsService final : public Service {
public:
    AdsService(const ServiceContext& context, std::function<std::int64_t()> clockMs);

    std::vector<Route> Routes() override;

    // The demo shop's banner for kLoadingBannerUnit, opening the shop's web page.
    void SeedHouseBanner();

private:
    HttpResponse Describe(const HttpRequest& request);
    HttpResponse Image(const HttpRequest& request);

    const ServiceContext& _context;
    std::function<std::int64_t()> _clockMs;
    AdsStore _store;
};

// JPEG bytes of the demo shop's banner (320 x 50).
std::string DrawHouseBannerJpeg();

} // namespace backend::ads
