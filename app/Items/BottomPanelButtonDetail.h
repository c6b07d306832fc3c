#pragma once
// One button of the bottom bar: its label, the screen it shows (named as
// GuiManager::ShowPanelOnly takes it: "Order Panel" means OrderPanel and
// not OrderDetailPanel; the label when no screen is configured), its icon, whether it carries a counter, and what a click does
// besides switching the screen (configured listeners). CreateButton builds it;
// ChangeColor makes it the selected button of the bar.

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/Texture.h"
#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"
#include "engine/widgets/Color.h"

namespace engine {
class Button;
class Image;
class Object;
class Text;
struct NamedTemplate;
} // namespace engine

// Held by a shared_ptr (the bar's list), so its button can reach it safely.
struct BottomPanelButtonDetail : std::enable_shared_from_this<BottomPanelButtonDetail> {
    std::string MenuName;
    std::string PanelName; // empty: MenuName
    engine::Sprite IconSprite;
    bool IsCounter = false;
    engine::Ref<engine::Text> CounterText; // found at creation
    engine::ListenerList<> OnClickEvent;

    // Builds the button from the bottom-bar button template under parent,
    // named after MenuName. A click first calls onClick(ScreenName()), then
    // invokes OnClickEvent (configured listeners, then ChangeColor).
    void CreateButton(engine::Object& parent, const engine::NamedTemplate& buttonTemplate, std::function<void(const std::string&)> onClick);
    // Selects this button: the one selected before gets the bar's default
    // colours, this one's icon and label the selected colour.
    void ChangeColor();
    void ResetColor();

    const std::string& ScreenName() const { return PanelName.empty() ? MenuName : PanelName; }
    engine::Button* Button() const { return _button.Get(); }
    engine::Image* Icon() const { return _icon.Get(); }

private:
    engine::Ref<engine::Button> _button;
    engine::Ref<engine::Image> _icon;
    engine::Ref<engine::Text> _label;
    void Colour(const engine::Color& icon, const engine::Color& label);
};
