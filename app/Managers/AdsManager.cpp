#include "app/Managers/AdsManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "app/Managers/GuiManager.h"
#include "engine/core/Scene.h"
#include "engine/json/Record.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/layout/SizeLimit.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "platform/host/Browser.h"
#include "platform/http/HttpClient.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

// What the backend says of one ad unit.
struct HouseBanner {
    std::string imageUrl;
    std::string targetUrl;

    template <class V>
    void Fields(V& v) {
        v("imageUrl", imageUrl);
        v("targetUrl", targetUrl);
    }
};

// The banner of a description reply, or why there is none.
std::shared_ptr<HouseBanner> ReadDescription(const platform::HttpResponse& response, std::string& why) {
    if (response.NetworkFailed()) {
        why = response.Error;
        return nullptr;
    }
    if (!response.IsSuccess()) {
        why = "HTTP " + std::to_string(response.Status);
        return nullptr;
    }
    std::shared_ptr<HouseBanner> banner;
    try {
        banner = engine::json::FromJsonText<HouseBanner>(response.Body);
    } catch (const std::exception& e) {
        why = std::string("the description is not JSON: ") + e.what();
        return nullptr;
    }
    if (!banner || banner->imageUrl.empty()) {
        why = "the description names no picture";
        return nullptr;
    }
    return banner;
}

} // namespace

void AdsManager::Initialize() {
    DebugLog(std::string("Init Status: {\"adapters\":[{\"name\":\"house banners\",\"state\":\"") +
             (AdsUrl.empty() ? "not configured" : "ready") + "\"}]}");
    Singleton::Initialize();
}

void AdsManager::ShowAds(const std::string& ads) {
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
    if (entry->AdType == AdTypeEnum::Video) throw std::runtime_error("Not Implemented Yet!");
    // A new banner view across the top of the screen, as tall as its picture's proportions make it.
    if (auto* old = BannerView.Get()) engine::Destroy(old);
    auto* banner = engine::Scene::Current()->Root().CreateChild("BannerView");
    banner->Rect().SetAnchors({0, 0}, {1, 0});
    banner->Rect().SetOffsetMin({0, 0});
    banner->Rect().SetOffsetMax({0, 50});
    // Its picture's proportions set its height, from the top edge down.
    banner->Rect().SetPivot({0.5f, 0});
    // A phone's width at most: on a wide window a full-width banner would be as tall as a screen's top third.
    banner->AddComponent<engine::SizeLimit>()->SetMaxSize(BannerMaxWidth, -1);
    banner->AddComponent<engine::Image>();
    engine::Ref<AdsManager> self(this);
    banner->AddComponent<engine::Button>()->OnClick.AddListener([self] {
        if (auto* manager = self.Get()) manager->OnBannerClicked();
    });
    banner->SetActive(false);
    BannerView = banner;
    ++_bannerGeneration;
    _bannerAdsId = entry->AdsId;
    _bannerTarget.clear();
    _bannerViewShowAt.reset();
    _loadAttempts = 0;
    _failureListening = true;
    LoadBanner();
}

void AdsManager::LoadBanner() {
    ++_loadAttempts;
    auto* http = platform::HttpClient::Current();
    if (AdsUrl.empty() || !http || !GuiManager::Instance()) {
        OnAdFailedToLoad(AdsUrl.empty() ? "no address for banners is set" : "no web client runs");
        return;
    }
    engine::Ref<AdsManager> self(this);
    const std::uint64_t generation = _bannerGeneration;
    // Is this answer still for the banner on screen?
    auto current = [self, generation]() -> AdsManager* {
        auto* manager = self.Get();
        return manager && manager->_bannerGeneration == generation && manager->BannerView.Get() ? manager : nullptr;
    };
    http->Start(platform::HttpRequest::Get(AdsUrl + "/" + platform::UrlEncode(_bannerAdsId)),
                [current](const platform::HttpResponse& response) {
                    auto* manager = current();
                    if (!manager) return;
                    std::string why;
                    auto description = ReadDescription(response, why);
                    auto* gui = GuiManager::Instance();
                    if (!description || !gui) {
                        manager->OnAdFailedToLoad(description ? "no web client runs" : why);
                        return;
                    }
                    gui->GetPictureFromUrl(description->imageUrl, [current, target = description->targetUrl](
                                                                      std::shared_ptr<engine::Texture> picture,
                                                                      const std::vector<std::uint8_t>&) {
                        auto* manager = current();
                        if (!manager) return;
                        if (picture) manager->OnBannerViewAdLoaded(std::move(picture), target);
                        else manager->OnAdFailedToLoad("the banner's picture did not arrive");
                    });
                });
}

void AdsManager::OnBannerViewAdLoaded(std::shared_ptr<engine::Texture> picture, std::string targetUrl) {
    auto* banner = BannerView.Get();
    if (!banner) return;
    _bannerViewShowAt = engine::Time::Now();
    _bannerTarget = std::move(targetUrl);
    auto* fitter = banner->GetComponent<engine::AspectRatioFitter>();
    if (!fitter) fitter = banner->AddComponent<engine::AspectRatioFitter>();
    fitter->SetMode(engine::AspectRatioFitter::AspectMode::WidthControlsHeight);
    fitter->SetAspectRatio(picture->AspectRatio());
    _bannerAspect = picture->AspectRatio();
    banner->GetComponent<engine::Image>()->SetSprite(std::move(picture));
    banner->SetActive(true);
    banner->SetAsLastSibling();
    KeepRoomForBanner();
}

float AdsManager::BannerRoom() const {
    auto* banner = BannerView.Get();
    if (!banner || banner->IsDestroyed() || !banner->ActiveSelf() || _bannerAspect <= 0) return 0;
    // As the aspect-ratio keeper sizes it: the window's width up to the banner's largest.
    float width = std::min(GetScene().ScreenWidth(), BannerMaxWidth);
    return std::round(width / _bannerAspect);
}

void AdsManager::LateUpdate() { KeepRoomForBanner(); }

void AdsManager::KeepRoomForBanner() {
    // Each frame before the layout pass: the banner coming, going or the
    // window changing width. Everything that spans the window's height (the
    // screens, the file picker, the dialogs) starts below the banner.
    const float room = BannerRoom();
    auto* banner = BannerView.Get();
    for (auto& child : GetScene().Root().Children()) {
        auto& rect = child->Rect();
        if (child.get() == banner || rect.AnchorMin().y != 0 || rect.AnchorMax().y != 1) continue;
        if (rect.OffsetMin().y != room) rect.SetOffsetMin({rect.OffsetMin().x, room});
    }
}

void AdsManager::OnAdFailedToLoad(const std::string& reason) {
    if (!_failureListening) return;
    engine::Debug::LogWarning("[AdsManager] Banner load " + std::to_string(_loadAttempts) + " failed: " + reason);
    if (_tryCount <= 0) {
        _failureListening = false;
        return;
    }
    --_tryCount;
    LoadBanner();
}

void AdsManager::OnBannerClicked() {
    if (_bannerTarget.empty()) return;
    if (auto status = platform::Browser::Open(_bannerTarget); !status.Ok())
        engine::Debug::LogError("[AdsManager] The banner's page cannot be opened: " + status.Message);
}

void AdsManager::CloseAds(AdTypeEnum adType) {
    // Raised to the caller rather than inside the routine, where nobody would hear it.
    if (adType == AdTypeEnum::Video) throw std::runtime_error("Not Implemented Yet!");
    StartRoutine(CloseAfterMinimum());
}

engine::Routine AdsManager::CloseAfterMinimum() {
    // The banner of this pass: a later pass's banner has its own close.
    engine::Ref<engine::Object> banner = BannerView;
    if (_bannerViewShowAt) {
        auto elapsed = static_cast<long long>(engine::Time::Now() - *_bannerViewShowAt);
        auto wait = kMinimumSecondsOnScreen - elapsed;
        if (wait > 0) co_await engine::Wait(static_cast<double>(wait));
    }
    if (auto* view = banner.Get()) {
        if (_bannerViewShowAt) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.1f", engine::Time::Now() - *_bannerViewShowAt);
            DebugLog(std::string("Banner removed after ") + seconds + " s on screen");
        }
        engine::Destroy(view);
        KeepRoomForBanner();
    }
}
