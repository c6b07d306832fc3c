// One cart row: the article's picture, its name and the line's price, and
// the edit and delete buttons.

#include "app/Items/CartItem.h"
#include "app/Layout/CatalogueIcons.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"

// The row is 88 high. The picture fills 8 to 80 from the left and the texts start at 92; they also
// end 92 before the right edge, which clears the buttons, 76 wide and 8 from that edge.
engine::Object* BuildCartItem(engine::Object& parent) {
    const auto& theme = Theme::Current();
    auto* root = parent.CreateChild("CartItem");
    kit::Fill(*root, "Surface", theme.Size("ButtonRadius", 10));
    engine::ui::Element(*root, -1, 88, 1);
    auto* row = root->AddComponent<CartItem>();
    // The click listeners copy this reference instead of the bare pointer, so a click that arrives
    // when the row is gone finds nothing and does nothing.
    engine::Ref<CartItem> self(row);

    auto* frame = kit::At(*root, "PictureFrame", 8, 8, 72, 72);
    auto* picture = engine::ui::RawImage(*frame, "CartItemRawImage", CatalogueIcons::Placeholder());
    picture->RaycastTarget = false;
    engine::ui::Aspect(*picture->GetObject(), engine::AspectRatioFitter::AspectMode::FitInParent, 1);
    row->CartItemRawImage = picture;

    auto* name = kit::Box(*root, "Name", {0, 0}, {1, 0}, {92, 10}, {-92, 46});
    row->CartItemNameText = kit::Label(*name, "CartItemNameText", "", 15, "Text", engine::HorizontalAlign::Left, true);
    auto* price = kit::Box(*root, "Price", {0, 0}, {1, 0}, {92, 46}, {-92, 78});
    row->CartItemTotalPriceText = kit::Label(*price, "CartItemTotalPriceText", "", 15, "Primary", engine::HorizontalAlign::Left);

    auto* edit = kit::TextButton(*root, "EditButton", "Ubah", "Background", "Primary");
    edit->GetObject()->Rect().SetFixed({1, 0}, {-8, 8}, {76, 34});
    edit->OnClick.AddListener([self] {
        if (auto* r = self.Get()) r->EditItem();
    });
    auto* remove = kit::TextButton(*root, "DeleteButton", "Hapus", "Error", "OnPrimary");
    // The edit button covers 8 to 42 from the top and this one 46 to 80, which leaves 4 between
    // them and 8 below.
    remove->GetObject()->Rect().SetFixed({1, 0}, {-8, 46}, {76, 34});
    remove->OnClick.AddListener([self] {
        if (auto* r = self.Get()) r->DeleteItem();
    });
    return root;
}
