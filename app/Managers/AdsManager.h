#pragma once
// Shows a banner advertisement while the loading screen is up and removes it
// once it has been on screen for at least five seconds. The banner lies
// across the top of the window and what fills the window (the screens, the
// file picker, the dialogs) makes room for it, so during those seconds over
// the first screen after a loading pass it covers none of its controls. The banners are the
// shop's own, served by the backend: AdsUrl + "/" + the ad unit id describes
// one ({"imageUrl", "targetUrl"}); a banner has loaded when its picture has
// arrived, and a click on it opens its target in the browser.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Bases/Singleton.h"
#include "app/Records/AdsData.h"
#include "engine/assets/Texture.h"
#include "engine/core/Ref.h"

class AdsManager : public Singleton<AdsManager> {
public:
    static constexpr std::string_view FullTypeName = "AdsManager";
    static constexpr int kMinimumSecondsOnScreen = 5;

    std::vector<AdsData> AdList;
    // Where the banners are described (the settings' "adsUrl"); no banner loads without it.
    std::string AdsUrl;
    // The banner is as wide as the screen up to this width, centred.
    float BannerMaxWidth = 390;
    // The banner created by the last ShowAds; empty before the first.
    engine::Ref<engine::Object> BannerView;

    void Initialize() override;
    // Raises "Not Implemented Yet!" for a video entry.
    void ShowAds(const std::string& ads);
    // Raises "Not Implemented Yet!" for Video.
    void CloseAds(AdTypeEnum adType);
    void OnAdFailedToLoad(const std::string& reason);
    void OnBannerViewAdLoaded(std::shared_ptr<engine::Texture> picture, std::string targetUrl);
    void LateUpdate() override;
    // The height the screens leave free at the top for the banner: 0 while none is shown.
    float BannerRoom() const;

    // App time (seconds) at which the current banner was shown; empty until it has been.
    std::optional<double> BannerShownAt() const { return _bannerViewShowAt; }
    // Loads tried for the current banner: the first and the reloads.
    int LoadAttempts() const { return _loadAttempts; }
    // What a click on the current banner opens; empty until it has loaded.
    const std::string& BannerTarget() const { return _bannerTarget; }

private:
    void LoadBanner();
    void OnBannerClicked();
    engine::Routine CloseAfterMinimum();

    void KeepRoomForBanner();

    std::optional<double> _bannerViewShowAt;
    float _bannerAspect = 0;
    int _tryCount = 0;
    int _loadAttempts = 0;
    bool _failureListening = false;
    std::string _bannerAdsId;
    std::string _bannerTarget;
    // Answers to the loads of an earlier banner are dropped.
    std::uint64_t _bannerGeneration = 0;
};
