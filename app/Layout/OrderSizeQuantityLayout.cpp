// A size line of an order detail row: the size on the left, the pieces on the right.

#include "app/Items/OrderSizeQuantity.h"
#include "app/Layout/Layouts.h"
#include "app/Layout/OrderRowKit.h"
#include "engine/widgets/Builders.h"

engine::Object* BuildOrderSizeQuantity(engine::Object& parent) {
    auto* root = parent.CreateChild("OrderSizeQuantity");
    engine::ui::Element(*root, -1, 22);
    auto* line = root->AddComponent<OrderSizeQuantity>();
    line->OrderSizeText = kit::TextBox(*root, "OrderSizeText", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, 13, "MutedText");
    line->OrderTotalText =
        kit::TextBox(*root, "OrderTotalText", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0}, 13, "Text", false, engine::HorizontalAlign::Right);
    return root;
}
