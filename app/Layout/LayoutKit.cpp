/*
 * Creates child objects under a given parent and dresses them with colours and sizes from the
 * current theme. Stretch and Box do the placing: At and Band only work out anchors and offsets for
 * Box, and Label puts its text on a stretched child. TextButton and ProgressBar build on these
 * together with Fill. The theme is read during each call, so it has to be set up before a screen
 * is built.
 */
#include "app/Layout/LayoutKit.h"

#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Slider.h"

namespace kit {

engine::Object* Stretch(engine::Object& parent, std::string name) {
    auto* o = parent.CreateChild(std::move(name));
    o->Rect().StretchToParent();
    return o;
}

engine::Object* Box(engine::Object& parent, std::string name, engine::Vec2 anchorMin, engine::Vec2 anchorMax, engine::Vec2 offsetMin,
                    engine::Vec2 offsetMax) {
    auto* o = parent.CreateChild(std::move(name));
    o->Rect().SetAnchors(anchorMin, anchorMax);
    o->Rect().SetOffsets(offsetMin, offsetMax);
    return o;
}

engine::Object* At(engine::Object& parent, std::string name, float x, float y, float width, float height) {
    // Both anchors sit on the parent's top-left corner, so the offsets are plain pixel corners and
    // the parent's size has no effect. For example, x 10, y 20, width 100, height 40 gives the
    // corners {10, 20} and {110, 60}.
    return Box(parent, std::move(name), {0, 0}, {0, 0}, {x, y}, {x + width, y + height});
}

engine::Object* Band(engine::Object& parent, std::string name, float height) {
    // A height of 0 also lands here and gives an empty band at the top.
    if (height >= 0) return Box(parent, std::move(name), {0, 0}, {1, 0}, {0, 0}, {0, height});
    // The height stays negative and serves as the upper offset: -64 makes a band from 64 pixels
    // above the parent's bottom edge down to that edge.
    return Box(parent, std::move(name), {0, 1}, {1, 1}, {0, height}, {0, 0});
}

// Each call adds an Image to the object, so call it once per object and keep the result for later
// changes.
engine::Image* Fill(engine::Object& object, const std::string& colorName, float cornerRadius) {
    auto* image = object.AddComponent<engine::Image>();
    image->SetColor(Theme::Current().Color(colorName));
    if (cornerRadius > 0) image->SetCornerRadius(cornerRadius);
    return image;
}

engine::Text* Label(engine::Object& parent, std::string name, std::string text, float size, const std::string& colorName,
                    engine::HorizontalAlign align, bool bold) {
    // The text fills the whole parent, so its room is set by the parent's rectangle; size the
    // parent, not the label.
    auto* o = Stretch(parent, std::move(name));
    auto* label = o->AddComponent<engine::Text>();
    label->SetText(std::move(text));
    label->SetFontSize(size);
    label->SetBold(bold);
    label->SetColor(Theme::Current().Color(colorName));
    label->SetAlignment(align, engine::VerticalAlign::Middle);
    return label;
}

engine::Button* TextButton(engine::Object& parent, std::string name, std::string label, const std::string& fillColor,
                           const std::string& textColor) {
    // The button's own rectangle is not set here: the caller or a layout group on the parent has
    // to place it.
    auto* o = parent.CreateChild(std::move(name));
    auto* background = Fill(*o, fillColor, Theme::Current().Size("ButtonRadius", 10));
    auto* button = o->AddComponent<engine::Button>();
    button->SetTargetGraphic(background);
    Label(*o, "Text", std::move(label), Theme::Current().Size("ButtonText", 16), textColor, engine::HorizontalAlign::Center, true);
    return button;
}

engine::Slider* ProgressBar(engine::Object& parent, std::string name) {
    auto* o = parent.CreateChild(std::move(name));
    float radius = Theme::Current().Size("BarRadius", 3);
    // Neither the track nor the fill takes pointer hits. Both use the same radius so that their
    // corners match.
    Fill(*o, "Line", radius)->RaycastTarget = false;
    auto* fill = Stretch(*o, "Fill");
    Fill(*fill, "Primary", radius)->RaycastTarget = false;
    auto* slider = o->AddComponent<engine::Slider>();
    slider->SetFillRect(fill);
    slider->SetInteractable(false);
    return slider;
}

void StyleDropdownList(engine::Dropdown& dropdown) {
    const auto& theme = Theme::Current();
    dropdown.ListColor = theme.Color("Surface");
    dropdown.ItemTextColor = theme.Color("Text");
    dropdown.SelectedItemColor = theme.Color("Highlight");
    dropdown.ListBorderColor = theme.Color("Line");
    dropdown.ListShadowColor = theme.Color("Shadow");
}

} // namespace kit
