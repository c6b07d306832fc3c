/*
 * Puts a text component straight on a positioned box, so that place and text share one object, and
 * colours it from the current theme.
 */
#include "app/Layout/OrderRowKit.h"

namespace kit {

engine::Text* TextBox(engine::Object& parent, std::string name, engine::Vec2 anchorMin, engine::Vec2 anchorMax, engine::Vec2 offsetMin,
                      engine::Vec2 offsetMax, float size, const std::string& colorName, bool bold, engine::HorizontalAlign align) {
    auto* box = Box(parent, std::move(name), anchorMin, anchorMax, offsetMin, offsetMax);
    auto* text = box->AddComponent<engine::Text>();
    text->SetFontSize(size);
    text->SetBold(bold);
    text->SetColor(Theme::Current().Color(colorName));
    text->SetAlignment(align, engine::VerticalAlign::Middle);
    // A text too long for its box is cut with dots instead of running into its neighbour.
    text->SetOverflow(engine::TextOverflow::Ellipsis);
    return text;
}

} // namespace kit
