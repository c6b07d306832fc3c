/*
 * Puts a banner at the top of the scene and takes it away again. ShowAds creates the banner hidden
 * and calls LoadBanner, which reports to OnBannerViewAdLoaded or OnAdFailedToLoad; the latter
 * calls LoadBanner again while tries remain. CloseAds starts a routine that first waits out the
 * banner's minimum time.
 */
#include "app/Managers/AdsManager.h"

#include <stdexcept>

#include "app/Managers/GuiManager.h"
#include "engine/core/Scene.h"
#include "engine/widgets/Image.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

void AdsManager::Initialize() {
    DebugLog("Init Status: {\"adapters\":[{\"name\":\"banner place\",\"state\":\"ready\"}]}");
    Singleton::Initialize();
}

void AdsManager::ShowAds(const std::string& ads) {
    // Counts retries, not attempts: with a picture that never turns up, LoadBanner runs once and
    // then three times more, so LoadAttempts() ends at 4.
    _tryCount = 3;
    const AdsData* entry = nullptr;
    for (auto& ad : AdList)
        if (ad.AdsName == ads) {
            entry = &ad;
            break;
        }
    if (!entry) {
        engine::Debug::LogError("There is no ads with name " + ads);
        return;
    }
    // Thrown before the old banner is touched, so a video entry leaves it on screen.
    if (entry->AdType == AdTypeEnum::Video) throw std::runtime_error("Not Implemented Yet!");
    // A new banner view at the top of the screen.
    if (auto* old = BannerView.Get()) engine::Destroy(old);
    auto* scene = engine::Scene::Current();
    auto* banner = scene->Root().CreateChild("BannerView");
    banner->Rect().SetAnchorMin({0, 0});
    banner->Rect().SetAnchorMax({1, 0});
    banner->Rect().SetOffsetMin({0, 0});
    banner->Rect().SetOffsetMax({0, 50});
    // Hidden until a picture is found, so a failed load shows nothing.
    banner->SetActive(false);
    BannerView = banner;
    _bannerAdsId = entry->AdsId;
    _loadAttempts = 0;
    _failureListening = true;
    LoadBanner();
}

void AdsManager::LoadBanner() {
    ++_loadAttempts;
    // The banner's picture is the configured sprite named by the ad unit id.
    auto* gui = GuiManager::Instance();
    // An empty ad unit id or a missing GuiManager counts as a failed load.
    auto picture = gui && !_bannerAdsId.empty() ? gui->GetSprite(_bannerAdsId) : nullptr;
    if (picture) {
        if (auto* banner = BannerView.Get()) {
            auto* image = banner->GetComponent<engine::Image>();
            if (!image) image = banner->AddComponent<engine::Image>();
            image->SetSprite(picture);
            image->RaycastTarget = false;
        }
        OnBannerViewAdLoaded();
    } else {
        OnAdFailedToLoad();
    }
}

void AdsManager::OnBannerViewAdLoaded() {
    _bannerViewShowAt = engine::Time::Now();
    if (auto* banner = BannerView.Get()) {
        banner->SetActive(true);
        // Drawn over its siblings, the panels included that were there before it.
        banner->SetAsLastSibling();
    }
}

void AdsManager::OnAdFailedToLoad() {
    if (!_failureListening) return;
    if (_tryCount <= 0) {
        _failureListening = false;
        return;
    }
    --_tryCount;
    // Retries follow at once within the same call, not on a later frame.
    LoadBanner();
}

void AdsManager::CloseAds(AdTypeEnum adType) { StartRoutine(CloseAfterMinimum(adType)); }

engine::Routine AdsManager::CloseAfterMinimum(AdTypeEnum adType) {
    if (_bannerViewShowAt) {
        // Whole seconds, rounded down, so the minimum is kept: after 3.7 seconds elapsed is 3 and
        // the wait 2, closing at 5.7.
        auto elapsed = static_cast<long long>(engine::Time::Now() - *_bannerViewShowAt);
        auto wait = 5 - elapsed;
        if (wait > 0) co_await engine::Wait(static_cast<double>(wait));
    }
    if (adType == AdTypeEnum::Video) throw std::runtime_error("Not Implemented Yet!");
    if (auto* banner = BannerView.Get()) engine::Destroy(banner);
}
