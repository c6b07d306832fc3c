#pragma once
// Shows a banner advertisement while the loading screen is up and removes it
// once it has been on screen for at least five seconds. On this desktop the
// banner is the shop's own banner place at the top of the screen: a banner
// "loads" when its picture is available.

#include <optional>
#include <string>
#include <vector>

#include "app/Bases/Singleton.h"
#include "app/Records/AdsData.h"
#include "engine/core/Ref.h"

class AdsManager : public Singleton<AdsManager> {
public:
    static constexpr std::string_view FullTypeName = "AdsManager";

    std::vector<AdsData> AdList;
    // The banner created by the last ShowAds; empty before the first.
    engine::Ref<engine::Object> BannerView;

    void Initialize() override;
    void ShowAds(const std::string& ads);
    void CloseAds(AdTypeEnum adType);
    void OnAdFailedToLoad();
    void OnBannerViewAdLoaded();

    // App time (seconds) at which the current banner was shown; empty until one has been shown.
    std::optional<double> BannerShownAt() const { return _bannerViewShowAt; }
    int LoadAttempts() const { return _loadAttempts; }

private:
    void LoadBanner();
    engine::Routine CloseAfterMinimum(AdTypeEnum adType);

    std::optional<double> _bannerViewShowAt;
    int _tryCount = 0;
    int _loadAttempts = 0;
    bool _failureListening = false;
    std::string _bannerAdsId;
};
