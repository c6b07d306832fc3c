#include "app/Managers/GuiManager.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "app/Bases/NativeMessage.h"
#include "app/Panels/BasePanel.h"
#include "app/Panels/BusyPanel.h"
#include "app/Panels/DebuggerPanel.h"
#include "app/Panels/FaderPanel.h"
#include "app/Panels/HomePanel.h"
#include "app/Panels/LoadingPanel.h"
#include "app/Panels/TopPanel.h"
#include "app/Panels/BottomPanel.h"
#include "engine/assets/Texture.h"
#include "platform/http/HttpClient.h"

namespace Dunmarel::Assets::Scripts::Managers {

namespace {

// The file name an address ends in, with the file store's escaped "/" undone:
// ".../o/ShopItemData%2Fa1%2Ficon.jpg?alt=media" is named "icon.jpg".
std::string PictureNameOf(const std::string& url) {
    // The query goes first, so that a "/" inside it is not taken for the end of the path. Without
    // a "?" the whole address is kept.
    std::string path = url.substr(0, url.find('?'));
    std::string decoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Both digits must lie inside the text and be hexadecimal; a broken escape such as "%G1"
        // or a final "%2" is copied as it stands.
        if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
            decoded += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
            // For "%2F" the two digits give 47, which is "/". This skips the digits, and the
            // loop's own step skips the percent sign.
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    // Without a "/" the search gives npos, and adding 1 wraps to 0, so the whole text is the name.
    // An address ending in "/" gives an empty name.
    return decoded.substr(decoded.find_last_of('/') + 1);
}

// What the customer calls a screen: its name without the word "Panel"
// ("Order Panel" is Order).
std::string ScreenTitle(std::string_view panelName) {
    std::string title(panelName);
    constexpr std::string_view kSuffix = "Panel";
    // The strict comparison leaves a name that is just "Panel" whole. "Order Panel" becomes "Order
    // ", and the next line drops the space.
    if (title.size() > kSuffix.size() && title.ends_with(kSuffix)) title.resize(title.size() - kSuffix.size());
    while (!title.empty() && title.back() == ' ') title.pop_back();
    // A name such as " Panel" shrinks to nothing and is then returned unchanged, so the title is
    // empty only for an empty name.
    return title.empty() ? std::string(panelName) : title;
}

} // namespace

engine::Object* GuiManager::PanelParent() const {
    auto* scene = engine::Scene::Current();
    return scene ? scene->Find("Panel Parent") : nullptr;
}

void GuiManager::Initialize() {
    // Every panel exists before the first is initialised: the bars look each other up.
    PanelList.clear();
    // A template that fails still takes a place, as an empty reference. This keeps the order of
    // the templates and is why each search tests Get() before using a panel.
    for (auto& layout : PanelTemplates) PanelList.emplace_back(CreatePanel(layout));
    for (auto& ref : PanelList)
        if (auto* panel = ref.Get()) panel->Initialize();
    Singleton::Initialize();
}

BasePanel* GuiManager::CreatePanel(const engine::NamedTemplate& layout) {
    auto* parent = PanelParent();
    if (!parent) {
        engine::Debug::LogError("[GuiManager] There is no \"Panel Parent\" to place the panel " + layout.Name + " in");
        return nullptr;
    }
    auto* root = engine::Instantiate(layout, *parent);
    // Asking for the base class finds the panel whatever its own class is.
    auto* panel = root ? root->GetComponent<BasePanel>() : nullptr;
    if (!panel) {
        engine::Debug::LogError("[GuiManager] The template " + layout.Name + " does not make a panel");
        // The object is already under the parent at this point, so it must be destroyed or it
        // would stay there without a panel.
        if (root) engine::Destroy(root);
        return nullptr;
    }
    // The fade cover reaches 5 units beyond every edge; other panels fill their parent.
    float v = typeid(*panel) == typeid(FaderPanel) ? 5.0f : 0.0f;
    // The anchors span the parent from corner to corner, and the offsets then widen that: with 5
    // the panel is 10 units wider and higher than its parent, with 0 exactly as large.
    root->Rect().SetAnchors({0, 0}, {1, 1});
    root->Rect().SetOffsets({-v, -v}, {v, v});
    return panel;
}

void GuiManager::ShowPanelObject(BasePanel* panel, bool value, std::function<void()> onShowFinished, std::string_view asked) {
    if (!panel) {
        // A missing panel is a configuration fault; the caller's flow goes on.
        engine::Debug::LogError("[GuiManager] No registered panel matches " + std::string(asked));
        if (onShowFinished) onShowFinished();
        return;
    }
    if (value) panel->Activate(std::move(onShowFinished));
    else panel->Deactivate(std::move(onShowFinished));
}

void GuiManager::ShowPanel(std::string_view panelName, bool value, std::function<void()> onShowFinished) {
    BasePanel* match = nullptr;
    for (auto& ref : PanelList)
        if (auto* p = ref.Get(); p && p->ClassName().find(panelName) != std::string::npos) {
            match = p;
            break;
        }
    // A null match is passed on too, so that the error line and the caller's callback are handled
    // in one place.
    ShowPanelObject(match, value, std::move(onShowFinished), panelName);
}

void GuiManager::ShowPanelOnly(std::string_view panelName, bool /*value*/, std::function<void()> /*onShowFinished*/) {
    std::string name;
    for (char c : panelName)
        if (c != ' ') name += c;
    auto* top = GetPanel<TopPanel>();
    auto* bottom = GetPanel<BottomPanel>();
    auto matches = [&](BasePanel* panel) { return panel && panel != top && panel != bottom && panel->ClassName().find(name) != std::string::npos; };
    if (std::none_of(PanelList.begin(), PanelList.end(), [&](const engine::Ref<BasePanel>& ref) { return matches(ref.Get()); })) {
        // An entry whose screen is not built yet: the current screen stays and the customer is told.
        engine::Debug::LogError("[GuiManager] No registered panel matches \"" + std::string(panelName) + "\"; the screen stays as it is");
        const std::string what = ScreenTitle(panelName);
        ShowNativeMessage(what, what + " is not available yet", "OK");
        return;
    }
    for (auto& ref : PanelList) {
        auto* panel = ref.Get();
        if (!panel || panel == top || panel == bottom) continue;
        // The busy overlay is no screen: it stays while the waits that showed
        // it last, even those the new screen starts as it opens.
        if (dynamic_cast<BusyPanel*>(panel)) continue;
        if (!dynamic_cast<DebuggerPanel*>(panel) && panel->IsVisible()) panel->SetActive(false);
        if (panel->ClassName().find(name) != std::string::npos) panel->SetActive(true);
    }
    if (top && !top->IsVisible()) top->SetActive(true);
    if (bottom && !bottom->IsVisible()) bottom->SetActive(true);
}

void GuiManager::DeactivateAllPanel(std::function<void()> onDeactivated) {
    BasePanel* top = GetPanel<TopPanel>();
    BasePanel* bottom = GetPanel<BottomPanel>();
    if (auto* home = GetPanel<HomePanel>()) {
        top = home->TopPanel.Get();
        bottom = home->BottomPanel.Get();
    }
    std::vector<engine::Ref<BasePanel>> hideUnderCover;
    BasePanel* last = nullptr;
    for (auto& ref : PanelList) {
        auto* panel = ref.Get();
        if (!panel || !panel->IsVisible() || panel == top || panel == bottom) continue;
        if (dynamic_cast<BusyPanel*>(panel) || dynamic_cast<LoadingPanel*>(panel)) continue;
        if (last) hideUnderCover.emplace_back(last);
        last = panel;
    }
    if (top) hideUnderCover.emplace_back(top);
    if (bottom) hideUnderCover.emplace_back(bottom);
    auto hideRest = [hideUnderCover] {
        for (auto& ref : hideUnderCover)
            if (auto* panel = ref.Get()) panel->SetActive(false);
    };
    if (!last) {
        // Nothing to hide with a fade: the caller goes on at once.
        hideRest();
        if (onDeactivated) onDeactivated();
        return;
    }
    // The bars and the other panels go once the cover is opaque, with the
    // last one: no frame shows a screen with parts of it missing.
    last->Deactivate([hideRest, onDeactivated = std::move(onDeactivated)] {
        hideRest();
        if (onDeactivated) onDeactivated();
    });
}

std::shared_ptr<engine::Texture> GuiManager::GetSprite(std::string_view spriteName) const {
    for (auto& sprite : BaseSpriteList)
        if (sprite.Name.find(spriteName) != std::string::npos) return sprite.Texture;
    return nullptr;
}

const engine::NamedTemplate* GuiManager::GetTemplate(std::string_view templateName) const {
    // The first name containing the text wins, so list order matters when names overlap. The
    // pointer leads into TemplateList and is good only while that list is unchanged.
    for (auto& layout : TemplateList)
        if (layout.Name.find(templateName) != std::string::npos) return &layout;
    return nullptr;
}

void GuiManager::ShowBusyPanel(bool value) {
    auto* self = Instance();
    // Static callers may come before the manager exists; the request is then dropped without a log
    // line.
    if (!self) return;
    auto* busy = self->GetPanel<BusyPanel>();
    if (!busy) return;
    bool current = busy->GetObject()->ActiveInHierarchy();
    // Requests are not counted: after two calls with true, a single false hides the panel.
    // Repeating the current state does nothing and logs nothing.
    if (value == current) return;
    self->DebugLog(std::string("Busy panel: ") + (value ? "True" : "False"));
    busy->SetActive(value);
}

void GuiManager::GetPictureFromUrl(
    const std::string& url, std::function<void(std::shared_ptr<engine::Texture>, const std::vector<std::uint8_t>&)> onPictureRetrieved) {
    StartRoutine(PictureDownload(url, std::move(onPictureRetrieved)));
}

engine::Routine GuiManager::PictureDownload(
    std::string url, std::function<void(std::shared_ptr<engine::Texture>, const std::vector<std::uint8_t>&)> onPictureRetrieved) {
    DebugLog("Fetching picture from: " + url);
    // The file store may hand out addresses relative to its own host.
    std::string address = url.rfind('/', 0) == 0 && !PictureBaseUrl.empty() ? PictureBaseUrl + url : url;
    // The callback form keeps the bytes of a failed request too.
    auto response = std::make_shared<std::optional<platform::HttpResponse>>();
    // The slot is shared by the callback, the wait condition and this routine, so it lives as long
    // as any of them may touch it.
    platform::HttpClient::ForScene(GetScene()).Start(platform::HttpRequest::Get(address),
                                                     [response](const platform::HttpResponse& r) { *response = r; });
    auto received = engine::Until([response] { return response->has_value(); });
    co_await received;
    const auto& result = **response;
    std::shared_ptr<engine::Texture> picture;
    std::vector<std::uint8_t> bytes = result.BodyBytes();
    // A network failure is tested first because its text is in Error; the status is reported only
    // when the exchange itself worked.
    if (result.NetworkFailed()) {
        DebugLog("ERROR: " + result.Error);
    } else if (!result.IsSuccess()) {
        DebugLog("ERROR: HTTP/1.1 " + std::to_string(result.Status));
    } else {
        // Decoding may give nothing; the picture then stays null although the request succeeded.
        picture = engine::DecodePicture(bytes, PictureNameOf(url));
        if (picture) DebugLog("Texture Done: " + picture->Name);
        else DebugLog("ERROR: the picture at " + url + " cannot be decoded");
    }
    // Reached on each outcome, so a callback must test the picture for null. The bytes are passed
    // even then, such as the body of an error answer.
    if (onPictureRetrieved) onPictureRetrieved(picture, bytes);
}

} // namespace Dunmarel::Assets::Scripts::Managers
