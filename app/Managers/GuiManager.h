#pragma once
// Owns the screens: builds the live panels from their templates under
// "Panel Parent", finds panels by class or name, switches between them,
// serves templates and pictures, downloads pictures and shows the busy overlay.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "app/Bases/Singleton.h"
#include "engine/core/Ref.h"
#include "engine/widgets/Templates.h"

class BasePanel;
namespace engine {
struct Texture;
}

// A named picture of the sprite list.
struct NamedSprite {
    std::string Name;
    std::shared_ptr<engine::Texture> Texture;
};

namespace Dunmarel::Assets::Scripts::Managers {

class GuiManager : public Singleton<GuiManager> {
public:
    static constexpr std::string_view FullTypeName = "Dunmarel.Assets.Scripts.Managers.GuiManager";

    // --- configured settings, in declaration order ---
    std::vector<engine::NamedTemplate> TemplateList;
    std::vector<NamedSprite> BaseSpriteList;
    // Before Initialize: the panel templates; after: the live panels, same order.
    std::vector<engine::NamedTemplate> PanelTemplates;
    std::vector<engine::Ref<BasePanel>> PanelList;
    // Addresses that start with "/" are fetched from this host (the file store's).
    std::string PictureBaseUrl;

    // The container "Panel Parent", looked up by name each time.
    engine::Object* PanelParent() const;

    void Initialize() override;
    BasePanel* CreatePanel(const engine::NamedTemplate& panel);

    // The first registered panel whose class is exactly T.
    template <class T>
    T* GetPanel() const {
        for (auto& ref : PanelList)
            if (auto* p = ref.Get(); p && typeid(*p) == typeid(T)) return static_cast<T*>(p);
        return nullptr;
    }
    template <class T>
    void ShowPanel(bool value, std::function<void()> onShowFinished) {
        ShowPanelObject(GetPanel<T>(), value, std::move(onShowFinished), typeid(T).name());
    }
    void ShowPanel(std::string_view panelName, bool value, std::function<void()> onShowFinished);
    // When no panel matches, nothing changes: the fault is logged and the
    // customer gets a message that the screen is not available yet.
    void ShowPanelOnly(std::string_view panelName, bool value, std::function<void()> onShowFinished);
    // Hides every visible panel and the bars with one fading hide: all of them
    // go together once the cover is opaque, then onDeactivated runs (at once
    // when nothing but the busy overlay and the loading screen is visible).
    void DeactivateAllPanel(std::function<void()> onDeactivated);

    std::shared_ptr<engine::Texture> GetSprite(std::string_view spriteName) const;
    const engine::NamedTemplate* GetTemplate(std::string_view templateName) const;

    // Downloads a picture; onPictureRetrieved gets the picture (or nothing)
    // and the bytes received.
    void GetPictureFromUrl(const std::string& url,
                           std::function<void(std::shared_ptr<engine::Texture>, const std::vector<std::uint8_t>&)> onPictureRetrieved);

    static void ShowBusyPanel(bool value);

private:
    void ShowPanelObject(BasePanel* panel, bool value, std::function<void()> onShowFinished, std::string_view asked);
    engine::Routine PictureDownload(std::string url,
                                    std::function<void(std::shared_ptr<engine::Texture>, const std::vector<std::uint8_t>&)> onPictureRetrieved);
};

} // namespace Dunmarel::Assets::Scripts::Managers
