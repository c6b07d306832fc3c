#pragma once
// The shop panel's search field and the line that says a search found
// nothing, with their texts from the settings ("ShopPanel": "SearchPlaceholder",
// "NoMatchText", "EverythingTitle").

class ShopPanel;
namespace engine {
class Object;
}

// The field fills the band of that height at `top` of the content; the line
// sits under it. Returns the height the band takes.
float BuildShopSearchBar(engine::Object& content, ShopPanel& panel, float top);
